#pragma once
// Private helpers of the tests and searches that play moves on the thread's node stack: passing
// a side's turn with a null move, the move buffers they use and the sweeps that make each move
// of a list on a child copy. Included only by .cpp files.

#include <cstring>

#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Room of a move buffer that takes the checking moves or the replies of a whole side: more
// than the legal moves of any position, so the generators never write past it.
constexpr int kSideMoves = 320;

// Turns a copy of a node (made with MakeChildCopy) into the position after the side to move
// has passed: the last move becomes the null move on that side's king square, one ply less
// remains, and the thread's per-ply word of the new ply is cleared as a made move clears it.
// The check states stay as they were. The last move's ranking byte is cleared too: the move
// makers keep their en-passant flag in it, and a pass captures nothing, so a flag copied from
// the parent's last move (an en-passant capture) would tell the pass's readers that it took a
// pawn en passant.
inline void PassTurn(TChessboard& copy)
{
    const unsigned char king = copy.IsWhiteToMove() ? copy.WhiteKingSquare() : copy.BlackKingSquare();
    copy.m_lastMove = TMove{king, king, 0, 0};
    --copy.m_nPliesLeft;
    if (copy.m_pStack && copy.m_nPliesLeft < TChessboard::TChessboardStack::SLOTS)
        copy.m_pStack->m_threadInfo.m_arRepetitionDepth[copy.m_nPliesLeft] = 0;
}

// The prepared move list of the node's stack, as a move ordering left it: the array, with the
// number of moves in `count`; null and 0 for a node without a stack or without a list.
inline const TMove* PreparedMoves(const TChessboard& b, int& count)
{
    count = b.m_pStack && b.m_pStack->m_pPreparedMoves ? b.m_pStack->m_nPreparedMoves : 0;
    return count ? b.m_pStack->m_pPreparedMoves : nullptr;
}

// Keeps the node's next two stack slots: a fact of the node first read inside a move loop may
// try moves on them, where the loop's child (and a trial position after it) already stand.
class TNextSlotsKept {
public:
    explicit TNextSlotsKept(const TChessboard& node)
    {
        if (!node.m_pStack) return;
        for (int i = 0; i < 2; ++i) {
            const int slot = node.m_nPliesLeft - i;
            if (slot < 0 || slot >= TChessboard::TChessboardStack::SLOTS) continue;
            m_pSlots[i] = &node.m_pStack->m_pBoards[slot];
            std::memcpy(m_arSaved[i], static_cast<const void*>(m_pSlots[i]), sizeof(TChessboard));
        }
    }
    ~TNextSlotsKept()
    {
        for (int i = 0; i < 2; ++i)
            if (m_pSlots[i]) std::memcpy(static_cast<void*>(m_pSlots[i]), m_arSaved[i], sizeof(TChessboard));
    }
    TNextSlotsKept(const TNextSlotsKept&) = delete;
    TNextSlotsKept& operator=(const TNextSlotsKept&) = delete;

private:
    TChessboard* m_pSlots[2] = {nullptr, nullptr};
    unsigned char m_arSaved[2][sizeof(TChessboard)] = {};
};

// Keeps the thread's repetition mark of the ply below the node while the scope lives: a pass
// of the side to move on the node's first slot clears that mark as a made move does.
class TRepetitionMarkKept {
public:
    explicit TRepetitionMarkKept(const TChessboard& node)
    {
        if (node.m_pStack && node.m_nPliesLeft >= 1 && node.m_nPliesLeft <= TChessboard::TChessboardStack::SLOTS)
            m_pMark = &node.m_pStack->m_threadInfo.m_arRepetitionDepth[node.m_nPliesLeft - 1];
        if (m_pMark) m_nSaved = *m_pMark;
    }
    ~TRepetitionMarkKept()
    {
        if (m_pMark) *m_pMark = m_nSaved;
    }
    TRepetitionMarkKept(const TRepetitionMarkKept&) = delete;
    TRepetitionMarkKept& operator=(const TRepetitionMarkKept&) = delete;

private:
    uint16_t* m_pMark = nullptr;
    uint16_t m_nSaved = 0;
};

// Publishes White's moves of the position being judged as the node stack's prepared move list
// for the checking-move questions asked while the scope lives; the list published before (an
// ordering further up the line) comes back at its end, so no question ever reads a list of
// another position. A node without a stack publishes nothing.
class TPreparedMovesScope {
public:
    TPreparedMovesScope(const TChessboard& node, TMove* moves, int count) : m_pStack(node.m_pStack)
    {
        if (!m_pStack) return;
        m_pSaved = m_pStack->m_pPreparedMoves;
        m_nSaved = m_pStack->m_nPreparedMoves;
        m_pStack->m_pPreparedMoves = moves;
        SetCount(count);
    }
    ~TPreparedMovesScope()
    {
        if (!m_pStack) return;
        m_pStack->m_pPreparedMoves = m_pSaved;
        m_pStack->m_nPreparedMoves = m_nSaved;
    }
    TPreparedMovesScope(const TPreparedMovesScope&) = delete;
    TPreparedMovesScope& operator=(const TPreparedMovesScope&) = delete;

    // The list keeps its first `count` moves (a question compacted its answer into it).
    void SetCount(int count)
    {
        if (m_pStack) m_pStack->m_nPreparedMoves = (unsigned char)(count < 255 ? count : 255);
    }

private:
    TChessboard::TChessboardStack* m_pStack;
    TMove* m_pSaved = nullptr;
    unsigned char m_nSaved = 0;
};

// A copy of a node in its child slot (or in a board of its own when the node has no stack)
// with one of Black's replies made on it as the search makes it; `legal` as for the move
// maker. Made() is the maker's answer: 0 for a reply it refuses, negative for one that
// reaches a sure defence. The copy is used through -> and *.
class TBlackReplyOnCopy {
public:
    TBlackReplyOnCopy(const TChessboard& node, TMove reply, bool legal = false)
        : m_pChild(node.MakeChildCopy(m_local)),
          m_cMade(m_pChild->MakeBlackMove<0, false, false>(reply, legal))
    {
    }
    TBlackReplyOnCopy(const TBlackReplyOnCopy&) = delete;
    TBlackReplyOnCopy& operator=(const TBlackReplyOnCopy&) = delete;

    signed char Made() const { return m_cMade; }
    TChessboard* operator->() const { return m_pChild; }
    TChessboard& operator*() const { return *m_pChild; }

private:
    TChessboard m_local;
    TChessboard* m_pChild;
    signed char m_cMade;
};

// How a sweep over Black's replies ended.
enum class TReplySweep : unsigned char {
    Exhausted,    // no reply reached a sure defence or was picked out
    SureDefence,  // a reply reached a sure defence
    Picked,       // `pick` picked out a reply
};

// The sweeps below make each of a side's `count` moves in turn on a copy of the node in its
// child slot (or in a local board when the node has no stack) and skip the moves the maker
// refuses; Black's moves are made as in the search, White's with the maker's template arguments
// (by default those of the search) and, with PlainPromotion, with the marker bits of the
// promotion byte cleared first, as lists that carry them need. `wanted(i)`, asked before move i
// is made, leaves out the moves not worth making. The move as made (with the maker's flags) is
// the child's m_lastMove.

// Asks `pick(child, i)` about the position after Black's move i. The sweep stops at the first
// reply that reaches a sure defence or that `pick` picks out.
template <class Pick, class Wanted>
TReplySweep SweepBlackReplies(const TChessboard& node, const TMove* moves, int count, Pick&& pick,
                              Wanted&& wanted)
{
    for (int i = 0; i < count; ++i) {
        if (!wanted(i)) continue;
        const TBlackReplyOnCopy child(node, moves[i]);
        if (child.Made() == 0) continue;
        if (child.Made() < 0) return TReplySweep::SureDefence;
        if (pick(*child, i)) return TReplySweep::Picked;
    }
    return TReplySweep::Exhausted;
}

template <class Pick>
TReplySweep SweepBlackReplies(const TChessboard& node, const TMove* moves, int count, Pick&& pick)
{
    return SweepBlackReplies(node, moves, count, pick, [](int) { return true; });
}

// Answers whether `pick(child, i)` picks out one of White's legal moves; the first it picks
// ends the sweep.
template <unsigned char Mode = 0, bool GlobalRegister = false, bool LookOnly = false,
          bool PlainPromotion = false, class Pick, class Wanted>
bool AnyWhiteMovePicked(const TChessboard& node, const TMove* moves, int count, Pick&& pick,
                        Wanted&& wanted)
{
    for (int i = 0; i < count; ++i) {
        if (!wanted(i)) continue;
        TChessboard local;
        TChessboard* child = node.MakeChildCopy(local);
        TMove move = moves[i];
        if constexpr (PlainPromotion) move.promotion &= 0x1F;
        if (!child->MakeWhiteMove<Mode, GlobalRegister, LookOnly>(move)) continue;
        if (pick(*child, i)) return true;
    }
    return false;
}

template <unsigned char Mode = 0, bool GlobalRegister = false, bool LookOnly = false,
          bool PlainPromotion = false, class Pick>
bool AnyWhiteMovePicked(const TChessboard& node, const TMove* moves, int count, Pick&& pick)
{
    return AnyWhiteMovePicked<Mode, GlobalRegister, LookOnly, PlainPromotion>(
        node, moves, count, pick, [](int) { return true; });
}

// Hands the position after each of White's legal moves to `visit(child, i)` and returns how
// many of the moves were legal.
template <unsigned char Mode = 0, bool GlobalRegister = false, bool LookOnly = false,
          bool PlainPromotion = false, class Visit>
int VisitWhiteMoves(const TChessboard& node, const TMove* moves, int count, Visit&& visit)
{
    int legal = 0;
    const auto counted = [&](TChessboard& child, int i) {
        ++legal;
        visit(child, i);
        return false;
    };
    AnyWhiteMovePicked<Mode, GlobalRegister, LookOnly, PlainPromotion>(node, moves, count, counted);
    return legal;
}

}  // namespace
