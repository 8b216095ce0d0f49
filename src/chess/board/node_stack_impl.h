#pragma once
// Private helpers of the tactical tests that play moves on the thread's node stack: passing a
// side's turn with a null move and the move buffers they use. Included only by the .cpp files
// of those tests.

#include "chess/board/chessboard.h"
#include "chess/search/thread_info.h"

namespace {

// Room of a move buffer that takes the checking moves or the replies of a whole side: more
// than the legal moves of any position, so the generators never write past it.
constexpr int kSideMoves = 320;

// Turns a copy of a node (made with MakeChildCopy) into the position after the side to move
// has passed: the last move becomes the null move on that side's king square, one ply less
// remains, and the thread's per-ply word of the new ply is cleared as a made move clears it.
// The check states stay as they were.
inline void PassTurn(TChessboard& copy)
{
    const unsigned char king = copy.IsWhiteToMove() ? copy.WhiteKingSquare() : copy.BlackKingSquare();
    copy.m_lastMove = TMove{king, king, 0, 0};
    --copy.m_nPliesLeft;
    if (copy.m_pStack && copy.m_nPliesLeft < TChessboard::TChessboardStack::SLOTS)
        copy.m_pStack->m_threadInfo.m_arPlyCounters[copy.m_nPliesLeft] = 0;
}

// The prepared move list of the node's stack, as a move ordering left it: the array, with the
// number of moves in `count`; null and 0 for a node without a stack or without a list.
inline const TMove* PreparedMoves(const TChessboard& b, int& count)
{
    count = b.m_pStack && b.m_pStack->m_pPreparedMoves ? b.m_pStack->m_nPreparedMoves : 0;
    return count ? b.m_pStack->m_pPreparedMoves : nullptr;
}

}  // namespace
