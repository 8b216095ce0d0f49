#pragma once
// Private helpers shared by the position-type tests of the white ordering.

#include <algorithm>

#include "chess/board/core/chessboard.h"

namespace position_types {

// The white pawns on files two left to two right of the black king and ranks two below to one
// above it, within files a-h and ranks 2-7: the pawns that can still reach the king's field.
inline int WhitePawnsNearBlackKing(const TChessboard& n)
{
    const int kf = n.m_posBlackKing.x, kr = n.m_posBlackKing.y;
    int count = 0;
    for (int f = std::max(0, kf - 2); f <= std::min(7, kf + 2); ++f)
        for (int r = std::max(1, kr - 2); r <= std::min(6, kr + 1); ++r)
            if (n.m_arBoard[r * 8 + f] == WP) ++count;
    return count;
}

// The black pieces on the up to eight squares next to `square` (the square itself not counted).
inline int BlackPiecesNextTo(const TChessboard& n, int square)
{
    const int kf = square & 7, kr = square >> 3;
    int count = 0;
    for (int f = std::max(0, kf - 1); f <= std::min(7, kf + 1); ++f)
        for (int r = std::max(0, kr - 1); r <= std::min(7, kr + 1); ++r)
            if ((f != kf || r != kr) && (n.m_arBoard[r * 8 + f] & BLACK)) ++count;
    return count;
}

}  // namespace position_types
