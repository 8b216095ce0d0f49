#pragma once
// Private helpers shared by the short-mate finders and the register-based mate proofs.

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

namespace short_mates {

// Black's replies: the evasions in check, else every piece's moves from a1 upwards and the
// pass (from = to = the black king's square) when the node allows one-colour play. The pass
// is appended only while the list has room for it, as every list of moves here is bounded: the
// count is a byte, and a 256th entry would wrap it to 0. No position the set-up accepts (at
// most 16 men a side, no more promoted pieces than pawns missing) comes near: the most moves
// any position has is 218.
inline unsigned char GenerateReplies(const TChessboard& node, TMove* moves)
{
    unsigned char n = mate_search::GenerateBlackMoves(node, moves);
    if (node.m_chBlackKingChecker == NO_SQUARE && (node.m_byFlags & 3) && n < mate_search::MOVE_LIST_CAPACITY)
        moves[n++] = TMove{node.BlackKingSquare(), node.BlackKingSquare(), 0, 0};
    return n;
}

// White's second move of the deeper two-move tests, made from `before` to `after` without
// giving check: a queen promotion counts as forcing when, with the queen on its square, no black
// piece but the king attacks the square (a pinned one does not count: a line piece behind the
// pawn that the pawn's move uncovered does) and, with the black king next to it, White defends
// it.
bool SafeQueenPromotion(const TChessboard& before, const TChessboard& after);

// White to move: the two-move test of the given switches on the node when it has at most
// `cap` plies left, else on a scratch copy in the node's child slot cut to `cap` plies (its
// parent the node's parent).
template <signed char RegisterMode, signed char CandidateSet, unsigned char DepthForm>
bool TwoMoveTestWithin(const TChessboard& node, uint16_t cap)
{
    const uint16_t r = node.m_nPliesLeft;
    if (r <= cap) return node.__FindMoveThatMatesInTwoMoves<RegisterMode, CandidateSet, DepthForm, false>() != 0;
    TChessboard local;
    TChessboard* cut = node.m_pStack ? &node.m_pStack->m_pBoards[r] : &local;
    *cut = node;
    cut->m_nPliesLeft = cap;
    return cut->__FindMoveThatMatesInTwoMoves<RegisterMode, CandidateSet, DepthForm, false>() != 0;
}

// White to move: the two-move probe capped at `cap` plies (3, 5 or 9): the mate in one with
// one ply left, the plain two-move test on the node below four plies, and from four plies up
// the two-move test of the given switches within the cap. Below four plies the plain test
// tries every white move whatever the switches: on so short a horizon it costs little more and
// finds every mate a narrower set of candidates would.
template <signed char RegisterMode, signed char CandidateSet, unsigned char DepthForm>
bool CappedTwoMoveProbe(const TChessboard& node, uint16_t cap)
{
    const uint16_t r = node.m_nPliesLeft;
    if (r <= 1) return node.FindMoveThatMates<0, 0, true>() != 0;
    if (r < 4) return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    return TwoMoveTestWithin<RegisterMode, CandidateSet, DepthForm>(node, cap);
}

// White to move: whether White mates in at most two moves, never looking deeper than three
// plies.
inline bool MateInTwoWithinThreePlies(const TChessboard& node) { return CappedTwoMoveProbe<0, 0, 0>(node, 3); }

// Plays Black's replies on copies of the node until one is not answered: a reply the move maker
// refuses is skipped, one that reaches a position without a mate refutes at once, and every
// other must satisfy `answered` on the position after it. Returns whether every legal reply
// was answered; `anyLegal` tells whether Black had one.
template <class Answered>
bool EveryReplyAnswered(const TChessboard& node, const TMove* replies, int count, bool& anyLegal,
                        Answered answered)
{
    anyLegal = false;
    const TReplySweep sweep = SweepBlackReplies(node, replies, count, [&](TChessboard& next, int) {
        anyLegal = true;
        return !answered(next);
    });
    if (sweep == TReplySweep::SureDefence) anyLegal = true;
    return sweep == TReplySweep::Exhausted;
}

// Whether a small position met during a deep black-move ordering is looked up in the global
// registers even though the move makers found no register for it: the thread is inside a
// black-move ordering whose outermost node has at least 16 plies left, and at most six men
// (the kings included) stand on the board. Such a register is worth waiting for while it loads:
// the ordering's proofs save a deep search.
inline bool SmallPositionInDeepBlackOrdering(const TChessboard& node)
{
    if (!node.m_pStack) return false;
    const TChessboard::TThreadInfo& info = node.GetThreadInfo();
    if (!info.m_nSortBlackMovesNesting || !info.m_pSortBlackMovesOuterBoard ||
        info.m_pSortBlackMovesOuterBoard->m_nPliesLeft < 16)
        return false;
    // A pawn held by the no-advance mark stands on the board though the piece counts leave it
    // out: left out here too, a seven-man position would be taken for six and wait for the
    // register of the six-man type its counts give, which holds another position (one without
    // that pawn) and which the position may not use anyway.
    int men = 2 + node.HeldBlackPawnCount();
    for (unsigned char count : node.m_arPieceCount) men += count;
    return men <= 6;
}

}  // namespace short_mates
