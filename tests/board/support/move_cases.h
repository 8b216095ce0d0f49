#pragma once
// Moves and en-passant set-ups for the tables of the attack and capture tests.

#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

// The move from -> to given as square names ("e2", "e4").
inline TMove MoveOf(const char* from, const char* to, unsigned char promotion = 0)
{
    return TMove{SquareOf(from), SquareOf(to), promotion, 0};
}

// The node of the placement right after the pawn double step from -> to, the other side to
// move, with a parent node (en passant needs one) unless asked otherwise.
TChessboard AfterDoubleStep(const char* placement, const char* from, const char* to,
                            bool withParent = true);

// Expects the same position in both nodes: board, piece counts, king squares and both check
// states.
void ExpectSamePosition(const TChessboard& got, const TChessboard& expected);
