#pragma once
// Small square helpers of the white king's walk in a sea-snake configuration. Included only
// by the .cpp files of the walk, its record and the cache.

#include <cstdlib>

#include "chess/board/core/chessboard.h"

namespace sea_snake {

inline bool IsSquare(int square) { return square >= 0 && square < 64; }

// The square of scan position `i` when a scan runs file by file: a1, a2, ..., a8, b1, ..., h8.
inline constexpr int FileMajorSquare(int i) { return (i & 7) * 8 + (i >> 3); }

// A black knight, bishop, rook or queen (by type: a pawn that may not advance has a code above
// the figures' lowest).
inline bool IsBlackFigure(unsigned char code)
{
    if (!(code & BLACK)) return false;
    const unsigned char type = code & PT_MASK;
    return type == PT_QUEEN || type == PT_ROOK || type == PT_BISHOP || type == PT_KNIGHT;
}

// Whether every black pawn attacking the square (one rank above it, one file to either side)
// stands on one of the first n squares of the chain; a square of the eighth rank has none.
inline bool PawnAttackersPassed(const unsigned char* board, int square, const signed char* chain, int n)
{
    const int file = square & 7, rank = square >> 3;
    if (rank == 7) return true;
    for (int df : {-1, 1}) {
        if (!OnBoard(file + df, rank + 1)) continue;
        const int pawn = (rank + 1) * 8 + file + df;
        if (!IsBlackPawnCode(board[pawn])) continue;
        bool passed = false;
        for (int i = 0; i < n && !passed; ++i) passed = chain[i] == pawn;
        if (!passed) return false;
    }
    return true;
}

// The eight neighbours in the order file - 1 (rank - 1, rank, rank + 1), same file (rank - 1,
// rank + 1), file + 1 (rank - 1, rank, rank + 1).
inline constexpr int kNeighbourOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

}  // namespace sea_snake
