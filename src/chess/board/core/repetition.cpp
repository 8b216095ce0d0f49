// Detection of a position that repeats an earlier one of the line of play; the search uses it
// to cut cycles.
#include "chess/board/core/chessboard.h"

#include <cstring>

#include "chess/board/core/repetition_line.h"
#include "chess/problems/problem.h"

namespace {

using repetition::IsReversibleFrom;

bool IsReversible(const TChessboard& node)
{
    return IsReversibleFrom(node, *node.m_pParent);
}

// Black's two castling rights of the node, as bits: 1 kingside, 2 queenside.
unsigned BlackCastlingRights(const TChessboard& node)
{
    unsigned rights = 0;
    if (node.m_arBoard[60] != BK || !node.HasKeptCastlingRight(60)) return 0;
    if (node.m_arBoard[63] == BR && node.HasKeptCastlingRight(63)) rights |= 1;
    if (node.m_arBoard[56] == BR && node.HasKeptCastlingRight(56)) rights |= 2;
    return rights;
}

// Whether Black's castling rights could differ: the black king on e8 and a rook in a corner.
bool BlackMayCastle(const TChessboard& node)
{
    return node.m_arBoard[60] == BK && (node.m_arBoard[56] == BR || node.m_arBoard[63] == BR);
}

}  // namespace

namespace repetition {

int DecideOnEqualBoard(const TChessboard& node, const TChessboard& earlier)
{
    if (BlackMayCastle(node) && BlackMayCastle(earlier) && BlackCastlingRights(node) != BlackCastlingRights(earlier))
        return kGoOn;
    if (earlier.IsWhiteToMove() != node.IsWhiteToMove()) return 0;
    if (node.m_pProblem && earlier.m_nPliesLeft > node.m_pProblem->m_nHalfMoves) return 0;
    return earlier.m_nPliesLeft;
}

namespace {

[[gnu::always_inline]] inline uint16_t Walk(const TChessboard& node, const TChessboard* from)
{
    for (;;) {
        from = TwoReversiblePliesUp(from);
        if (!from) return 0;
        if (const int v = MatchEarlier(node, *from); v != kGoOn) return (uint16_t)v;
    }
}

}  // namespace

uint16_t WalkOn(const TChessboard& node, const TChessboard* from)
{
    return Walk(node, from);
}

void TLine::Prepare()
{
    m_prepared = true;
    const TChessboard* parent = m_node.m_pParent;
    if (!parent || !IsReversibleFrom(m_node, *parent)) return;
    const TChessboard* earlier = parent;
    while (m_count < kKept) {
        earlier = TwoReversiblePliesUp(earlier);
        if (!earlier) return;
        m_earlier[m_count++] = earlier;
    }
    m_more = earlier;
}

}  // namespace repetition

uint16_t TChessboard::CheckPositionRepetition() const
{
    // Walk back two plies at a time over reversible moves only; boards from four plies back
    // on are compared, and the first match decides.
    const TChessboard* node = repetition::TwoReversiblePliesUp(this);
    return node ? repetition::Walk(*this, node) : 0;
}

namespace {

// Black's castling rights of two nodes agree for a tempo-loss repetition: only with the black
// king on e8 (also at the search's root) and a rook in a corner do they count, and an earlier
// node without any right matches whatever the later one keeps.
bool SameBlackCastling(const TChessboard& later, const TChessboard& earlier)
{
    if (!BlackMayCastle(later)) return true;
    const TChessboard* root = later.GetRootChessboard();
    if (!root || root->m_arBoard[60] != BK) return true;
    const unsigned before = BlackCastlingRights(earlier);
    return before == 0 || before == BlackCastlingRights(later);
}

}  // namespace

uint16_t TChessboard::CheckPositionRepetitionTempoLoss() const
{
    // Below the root the node's own move must be quiet too.
    if (!IsRoot() && (!m_pParent || !IsReversible(*this))) return 0;
    const TChessboard* p1 = m_pParent;
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;
    const TChessboard* earlier = p2 ? p2->m_pParent : nullptr;
    // Boards 3, 5, 7 and 9 plies back; every move in between quiet.
    for (int distance = 3; earlier; distance += 2) {
        if (!IsReversible(*p1) || !IsReversible(*p2)) return 0;
        if (std::memcmp(earlier->m_arBoard, m_arBoard, sizeof m_arBoard) == 0 &&
            SameBlackCastling(*this, *earlier)) {
            const bool otherSide = ((m_nPliesLeft ^ earlier->m_nPliesLeft) & 1) != 0;
            if (otherSide &&
                (!m_pProblem || earlier->m_nPliesLeft <= m_pProblem->m_nHalfMoves))
                return earlier->m_nPliesLeft;
            return 0;
        }
        if (distance + 2 >= 11) return 1;
        p1 = earlier;
        p2 = p1->m_pParent;
        earlier = p2 ? p2->m_pParent : nullptr;
    }
    return 0;
}

bool TChessboard::HasBlackFigureImprovedItsPosition() const
{
    if (!m_pParent) return false;
    const unsigned char from = m_lastMove.from, to = m_lastMove.to;
    if (!OnEdge(from) || OnEdge(to)) return false;
    const unsigned char piece = m_arBoard[to];
    if (piece != BN && piece != BB) return false;
    if (m_pParent->IsSquareAttackedByBlack<true>((char)(from & 7), (char)(from >> 3))) return false;
    if (!IsSquareAttackedByBlack<true>((char)(to & 7), (char)(to >> 3))) return false;
    if (piece == BN) return true;
    // A bishop: from a square with one open diagonal to one with at least two.
    const auto open = [](const TChessboard& node, unsigned char s) {
        int n = 0;
        for (int df = -1; df <= 1; df += 2)
            for (int dr = -1; dr <= 1; dr += 2) {
                const int f = (s & 7) + df, r = (s >> 3) + dr;
                if (!OnBoard(f, r)) continue;
                if (!(node.m_arBoard[r * 8 + f] & BLACK)) ++n;
            }
        return n;
    };
    return open(*m_pParent, from) == 1 && open(*this, to) >= 2;
}
