#pragma once
// The legal moves of a node, gathered and filtered as the search gathers them: the check
// evasions when the side to move is in check, else every piece's moves; then the legality
// filter. Header-only, so that the benchmarks use it without the test framework.

#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"

inline int LegalMoves(const TChessboard& node, TMove* moves)
{
    const bool white = node.IsWhiteToMove();
    int n = 0;
    if ((white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker) != NO_SQUARE) {
        n = white ? node.FindMoves4WhiteWhenChecked(moves) : node.FindMoves4BlackWhenChecked(moves);
    } else {
        for (uint64_t own = SquaresWithAnyBit(node.m_arBoard, white ? WHITE : BLACK); own;) {
            const unsigned char sq = (unsigned char)PopLowestSquare(own);
            n += white ? node.FindMoves4WhiteByIndex<false, false>(sq, moves + n)
                       : node.FindMoves4BlackByIndex<false>(sq, moves + n);
        }
    }
    return white ? node.FilterOutIllegalWhiteMoves(moves, (unsigned char)n)
                 : node.FilterOutIllegalBlackMoves<false>(moves, (unsigned char)n);
}
