#pragma once
// Helpers shared by the sea-snake move ordering and the king-walk measures. Included only by
// their .cpp files.

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"

struct TSeaSnakeAvailableSquares;

namespace sea_snake {

// A black pawn that can still move: going down its file from the square below it, over
// further black pawns, the first other square is empty or holds the white king.
bool IsMovableBlackPawn(const TChessboard& b, int square);
// A black pawn on (file, rank) with another black pawn of its file on ranks rank + 2 to 6, on
// whose square the white king could be caught.
bool IsTrapExposedBlackPawn(const TChessboard& b, int file, int rank);
// The record of the board's family in the problem's cache (look-up only); null when none.
const TSeaSnakeAvailableSquares* CurrentSeaSnakeRecord(const TChessboard& b);

// The king distance of the ordering's key, in which a square's file is its value & 7 and its
// rank its value shifted right with sign: -1 counts as file 7, rank -1.
inline int KeyDistance(int a, int b)
{
    return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3)));
}

}  // namespace sea_snake
