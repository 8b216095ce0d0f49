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

// Whether a square strictly between two squares of one rank, file or diagonal is occupied
// (false when they share no line).
inline bool LineBetweenOccupied(const TChessboard& b, int from, int to)
{
    const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = (from & 7) + sf, r = (from >> 3) + sr; f != (to & 7) || r != (to >> 3); f += sf, r += sr)
        if (b.m_arBoard[r * 8 + f]) return true;
    return false;
}

// The king distance of the ordering's key, in which a square's file is its value & 7 and its
// rank its value shifted right with sign: -1 counts as file 7, rank -1.
inline int KeyDistance(int a, int b)
{
    return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3)));
}

}  // namespace sea_snake
