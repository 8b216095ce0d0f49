// Tests over every defence and Black's own short mates. The first family asks, with Black to
// move, whether every legal black move leaves White a mate of a given length; the second asks
// whether Black mates (at once or in two) by answering the question for White on a copy with
// the colours swapped. Every move is made on a copy; the node is left as it was.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace mate_search;
using namespace short_mates;

namespace {

// Black to move: whether every legal black move leads to a position where `answered` holds.
// Without a legal move: whether Black is mated. A move after which White cannot mate (the
// move maker's negative verdict) fails the test.
template <class Answered>
bool AfterEveryDefence(const TChessboard& node, Answered answered)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateReplies(node, moves);
    bool anyLegal = false;
    if (n && !EveryReplyAnswered(node, moves, n, anyLegal, answered)) return false;
    return anyLegal || node.m_chBlackKingChecker != NO_SQUARE;
}

bool MateInOne(const TChessboard& next) { return next.FindMoveThatMates<0, 0, true>() != 0; }
bool MateInFour(const TChessboard& next) { return next.FindMoveThatMatesInFourMoves<false, false>(); }

// A copy of the position with the colours swapped and its derived fields rebuilt, so that
// White's finders answer for Black. The heuristics of the real position do not apply to it.
void SwapColours(TChessboard& copy)
{
    copy.SwapBlackAndWhite();
    copy.FillKingInfo<false, false>(true);
}

// Keeps the stack slots that the children of a copy cut to `plies` are made in, when the node
// itself or one of its ancestors may live there (a node near the leaves), and puts them back.
class TSlotGuard {
public:
    TSlotGuard(const TChessboard& node, uint16_t plies)
    {
        if (!node.m_pStack || node.m_nPliesLeft >= plies) return;
        m_slots = node.m_pStack->m_pBoards;
        m_first = node.m_nPliesLeft + 1;
        m_last = plies;
        for (int s = m_first; s <= m_last; ++s) m_saved[s - m_first] = m_slots[s];
    }
    ~TSlotGuard()
    {
        for (int s = m_first; s <= m_last; ++s) m_slots[s] = m_saved[s - m_first];
    }
    TSlotGuard(const TSlotGuard&) = delete;
    TSlotGuard& operator=(const TSlotGuard&) = delete;

private:
    TChessboard* m_slots = nullptr;
    int m_first = 1, m_last = 0;
    TChessboard m_saved[3];
};

}  // namespace

bool TChessboard::IsImmediateMateAfterAnyDefence() const { return AfterEveryDefence(*this, MateInOne); }

bool TChessboard::IsImmediateMateAfterAnyAnswer() const { return AfterEveryDefence(*this, MateInOne); }

template <unsigned char MateLevel>
bool TChessboard::IsImmediateMateAfterAnyBlackAnswer() const
{
    if constexpr (MateLevel == 0)
        return AfterEveryDefence(*this, MateInOne);
    else
        return AfterEveryDefence(*this, MateInTwoWithinThreePlies);
}

bool TChessboard::FindMoveThatMatesInTwoMovesAfterAnyDefence() const
{
    return AfterEveryDefence(*this, MateInTwoWithinThreePlies);
}

template <unsigned char Reserved>
bool TChessboard::IsShortMateAfterAnyDefence() const
{
    return AfterEveryDefence(*this, MateInTwoWithinThreePlies);
}

template <bool Reserved>
bool TChessboard::FindMoveThatMatesInFourMovesAfterAnyDefence() const
{
    return AfterEveryDefence(*this, MateInFour);
}

bool TChessboard::IsMateInFourMovesAfterAnyBlackAnswer() const { return AfterEveryDefence(*this, MateInFour); }

template <bool WithExtension>
signed char TChessboard::FindMoveThatMates4Black() const
{
    // With White in check the swapped position would not be legal.
    if (m_chWhiteKingChecker != NO_SQUARE) return -1;
    TChessboard local;
    TChessboard* work;
    if (m_nPliesLeft & 1) {
        // White to move: would Black mate at once if it were Black's turn?
        work = &local;
        local = *this;
    } else {
        // Black to move: a checked king answers the check first.
        if (m_chBlackKingChecker != NO_SQUARE) return 0;
        work = MakeChildCopy(local);
        PassTurn(*work);
    }
    // The swapped copy asks White's finder.
    SwapColours(*work);
    if constexpr (WithExtension)
        return work->FindMoveThatMates<0, 1, true>() ? 1 : 0;
    else
        return work->FindMoveThatMates<0, 0, true>() ? 1 : 0;
}

bool TChessboard::FindMove4BlackThatMatesInTwoMoves() const
{
    // The copy cut to three plies makes its moves in the slots below 3; a node near the leaves
    // may live there itself.
    TSlotGuard guard(*this, 3);
    TChessboard copy = *this;
    copy.SwapBlackAndWhite();
    copy.m_nPliesLeft = 3;
    copy.FillKingInfo<false, false>(true);
    // The blocked-figure heuristic of the real position means nothing on the swapped board.
    copy.m_wState2 &= (uint16_t)~0x0800;
    copy.m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETFIGUREUNBLOCK;
    copy.m_nHeuristicsParams = copy.CalcHeuristicsParams<false>();
    return copy.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
}

bool TChessboard::CanBlackMate() const
{
    // The heuristics are off for the test and come back on every return.
    TChessboard& self = const_cast<TChessboard&>(*this);
    THeuristicsWordScope restore(self);
    self.m_nSpecialHeuristics = 0;
    self.m_nHeuristicsParams = 0;
    // A check without a legal white answer mates; so does a move to a sure defence.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateReplies(*this, moves);
    return SweepBlackReplies(*this, moves, n, [](TChessboard& next, int) {
               if (next.m_chWhiteKingChecker == NO_SQUARE) return false;
               TMove evasions[MOVE_LIST_CAPACITY + 1];
               const unsigned char count = next.FindMoves4WhiteWhenChecked(evasions);
               return !AnyWhiteMovePicked(next, evasions, count,
                                          [](TChessboard&, int) { return true; });
           }) != TReplySweep::Exhausted;
}

namespace {

// White to move: every legal White move in order, each made on a copy; `verdict` on the
// position after it returns true to stop with true. `anyLegal` tells whether White had one.
template <class Verdict>
bool AnyWhiteMove(const TChessboard& node, bool& anyLegal, Verdict verdict)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(node, moves);
    anyLegal = false;
    return AnyWhiteMovePicked(node, moves, n, [&](TChessboard& next, int) {
        anyLegal = true;
        return verdict(next);
    });
}

}  // namespace

bool TChessboard::CanBlackMateAfterAnyResponse() const
{
    bool anyLegal = false;
    // A move after which Black does not mate at once escapes.
    if (AnyWhiteMove(*this, anyLegal, [](const TChessboard& next) { return next.FindMoveThatMates4Black<false>() == 0; }))
        return false;
    return anyLegal || m_chWhiteKingChecker != NO_SQUARE;
}

bool TChessboard::CanWhiteAvoidImmediateMate() const
{
    bool anyLegal = false;
    return AnyWhiteMove(*this, anyLegal, [](const TChessboard& next) {
        TMove checks[MOVE_LIST_CAPACITY + 1];
        const unsigned char n = next.FindMovesThatCheck4Black<true>(checks);
        return SweepBlackReplies(next, checks, n, [](TChessboard& after, int) {
                   return after.m_chWhiteKingChecker != NO_SQUARE &&
                          !after.FindOneValidMove4WhiteWhenChecked<true>();
               }) == TReplySweep::Exhausted;
    });
}

bool TChessboard::CanWhiteAvoidMateInTwoMoves() const
{
    bool anyLegal = false;
    return AnyWhiteMove(*this, anyLegal, [](const TChessboard& next) { return !next.FindMove4BlackThatMatesInTwoMoves(); });
}

template bool TChessboard::IsImmediateMateAfterAnyBlackAnswer<0>() const;
template bool TChessboard::IsImmediateMateAfterAnyBlackAnswer<1>() const;
template bool TChessboard::IsShortMateAfterAnyDefence<2>() const;
template bool TChessboard::FindMoveThatMatesInFourMovesAfterAnyDefence<false>() const;
template signed char TChessboard::FindMoveThatMates4Black<false>() const;
template signed char TChessboard::FindMoveThatMates4Black<true>() const;
