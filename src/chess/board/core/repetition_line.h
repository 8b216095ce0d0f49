#pragma once
// The walk of the repetition test, and the same test for the children of one node: the earlier
// boards a child may repeat lie above the node on a line of reversible moves that every child
// shares, so the line is walked once per node and each child only compares its board with the
// boards found there.

#include <cstdint>
#include <cstring>

#include "chess/board/core/chessboard.h"

namespace repetition {

// Whether the move that led from `parent` to the node can be taken back: not a pawn move, and
// onto an empty square (or the null move). The parent's to-square is asked first: empty there,
// as for nearly every move, only the pawn test is left.
[[gnu::always_inline]] inline bool IsReversibleFrom(const TChessboard& node, const TChessboard& parent)
{
    const TMove& move = node.m_lastMove;
    const bool notPawn = (node.m_arBoard[move.to] & PT_MASK) != PT_PAWN;
    if (parent.m_arBoard[move.to] == 0) return notPawn;
    return notPawn && move.from == move.to;
}

// The node two plies above `node` when both moves between can be taken back, else null.
[[gnu::always_inline]] inline const TChessboard* TwoReversiblePliesUp(const TChessboard* node)
{
    const TChessboard* mid = node->m_pParent;
    if (!mid || !IsReversibleFrom(*node, *mid)) return nullptr;
    const TChessboard* up = mid->m_pParent;
    if (!up || !IsReversibleFrom(*mid, *up)) return nullptr;
    return up;
}

// The walk goes on past an earlier board (MatchEarlier).
constexpr int kGoOn = -1;

// The answer on an earlier board with the same squares: castling rights aside, the first such
// board decides.
int DecideOnEqualBoard(const TChessboard& node, const TChessboard& earlier);

// kGoOn when `earlier` is another position than the node's; else the test's answer.
[[gnu::always_inline]] inline int MatchEarlier(const TChessboard& node, const TChessboard& earlier)
{
    if (std::memcmp(earlier.m_arBoard, node.m_arBoard, sizeof node.m_arBoard) != 0) return kGoOn;
    return DecideOnEqualBoard(node, earlier);
}

// The test's answer from the earlier board `from` on (itself compared already): every second
// board above it over reversible moves, compared with the node's.
uint16_t WalkOn(const TChessboard& node, const TChessboard* from);

// CheckPositionRepetition of the children of one node, whose parent link is that node. The
// line above the node is walked at the first child that needs it; the node and the line above
// it must stay as they are while the object is used.
class TLine {
public:
    explicit TLine(const TChessboard& node) : m_node(node) {}

    [[gnu::always_inline]] uint16_t Check(const TChessboard& child)
    {
        if (child.m_pParent != &m_node) return child.CheckPositionRepetition();
        if (!IsReversibleFrom(child, m_node)) return 0;
        if (!m_prepared) Prepare();
        for (int i = 0; i < m_count; ++i)
            if (const int v = MatchEarlier(child, *m_earlier[i]); v != kGoOn) return (uint16_t)v;
        return m_more ? WalkOn(child, m_more) : 0;
    }

private:
    // The earlier boards kept: four, six, ... plies above a child, as far as the moves between
    // can be taken back; a longer line goes on from the last one kept.
    static constexpr int kKept = 16;
    void Prepare();

    const TChessboard& m_node;
    bool m_prepared = false;
    int m_count = 0;
    const TChessboard* m_more = nullptr;  // the last board kept where the line goes on past it
    const TChessboard* m_earlier[kKept];
};

}  // namespace repetition
