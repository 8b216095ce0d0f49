#pragma once
// Private helpers shared by the short-mate finders and the register-based mate proofs.

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"

namespace short_mates {

// Black's replies: the evasions in check, else every piece's moves from a1 upwards and the
// pass (from = to = the black king's square) when the node allows one-colour play.
inline unsigned char GenerateReplies(const TChessboard& node, TMove* moves)
{
    unsigned char n = mate_search::GenerateBlackMoves(node, moves);
    if (node.m_chBlackKingChecker == NO_SQUARE && (node.m_byFlags & 3))
        moves[n++] = TMove{node.BlackKingSquare(), node.BlackKingSquare(), 0, 0};
    return n;
}

// White to move: whether White mates in at most two moves, never looking deeper than three
// plies: the mate in one with one ply left, the mate in two on the node with two or three,
// and beyond that the mate in two on a copy cut to three plies that otherwise looks like the
// node (same parent), built in the stack slot of the node's children.
inline bool MateInTwoWithinThreePlies(const TChessboard& node)
{
    if (node.m_nPliesLeft <= 1) return node.FindMoveThatMates<0, 0, true>() != 0;
    if (node.m_nPliesLeft <= 3) return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    TChessboard local;
    TChessboard* cut = node.m_pStack ? &node.m_pStack->m_pBoards[node.m_nPliesLeft] : &local;
    *cut = node;
    cut->m_nPliesLeft = 3;
    return cut->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
}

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

}  // namespace short_mates
