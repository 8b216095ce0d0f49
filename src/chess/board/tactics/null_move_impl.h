#pragma once
// White's pass before a question about Black: the counts and capture tests that speak about
// Black first let White pass when White is to move, on a copy of the node in its child slot
// of the node stack. Included only by the .cpp files of those tests.

#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

// White's pass on a copy already linked to its parent (the copy's squares are the parent's):
// the last move becomes the null move on the white king's square, the plies left drop by one
// and the thread's per-ply counter of the new ply is cleared. Both check states stay as they
// were, so a copy made while White is in check still says so.
inline void MakeWhiteNullMoveOnCopy(TChessboard& copy)
{
    const unsigned char king = copy.WhiteKingSquare();
    copy.m_lastMove.from = king;
    copy.m_lastMove.to = king;
    copy.m_lastMove.promotion = 0;
    --copy.m_nPliesLeft;
    if (copy.m_pStack && copy.m_nPliesLeft < TChessboard::TChessboardStack::SLOTS)
        copy.GetThreadInfo().m_arRepetitionDepth[copy.m_nPliesLeft] = 0;
}

// Copies the node into its child slot (or into `local` when the node has no stack) and lets
// White pass there.
inline TChessboard* PushWhiteNullMove(const TChessboard& node, TChessboard& local)
{
    TChessboard* copy = node.MakeChildCopy(local);
    MakeWhiteNullMoveOnCopy(*copy);
    return copy;
}

// The node itself when Black is to move, else White's pass on a copy.
inline const TChessboard* BlackToMove(const TChessboard& node, TChessboard& local)
{
    return node.IsWhiteToMove() ? PushWhiteNullMove(node, local) : &node;
}

// Whether the node comes from White's pass while White was in check: the black piece on the
// parent's checker square could then take the white king.
inline bool IsPassInCheck(const TChessboard& node)
{
    return node.m_pParent && node.m_lastMove.from == node.m_lastMove.to &&
           node.m_pParent->m_chWhiteKingChecker != NO_SQUARE;
}

// Makes Black's move on a copy of the node in its child slot (or in `local`): 0 refused, 1
// made, negative made and the position reached is a sure defence; the copy in `child`.
inline signed char TryBlackMove(const TChessboard& node, TMove move, TChessboard& local,
                                TChessboard*& child)
{
    child = node.MakeChildCopy(local);
    return child->MakeBlackMove<0, false, false>(move, false);
}

}  // namespace
