#pragma once
// The neighbours of a square in the standard order and the flight-square test of the black
// king, shared by the counts of its room. Included only by .cpp files.

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/chessboard.h"

namespace {

// Visits the neighbours of (file, rank) on the board in the order file -1, 0, +1 and, within
// each file, rank -1, 0, +1; stops when the visitor returns true and reports that.
template <class TVisit>
bool ForEachNeighbour(int file, int rank, TVisit visit)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            const int x = file + dx, y = rank + dy;
            if (OnBoard(x, y) && visit(x, y)) return true;
        }
    return false;
}

// Whether the square holds no black piece and White does not attack it (the white king
// counting); the caller has lifted whatever must be lifted.
inline bool OpenAndUnattacked(const TChessboard& b, int file, int rank)
{
    return !(b.m_arBoard[Sq(file, rank)] & BLACK) &&
           !b.IsSquareAttackedByWhite<true>((char)file, (char)rank);
}

}  // namespace
