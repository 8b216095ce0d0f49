#pragma once
// A quick test for black pieces that cannot move, read from the board bytes and a mask of the
// black squares, so that a reply loop skips them without calling the per-piece generator.

#include <cstdint>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/chess_types.h"

// The squares a black king, bishop, rook, queen or knight reaches first from each square (the
// row is the piece type shifted right by two: king 0, bishop 1, rook 2, queen 3, knight 4; the
// rows of codes that are no piece stay empty, and the generator moves no such piece). The
// king's row holds every square for e8, where it may castle, so it never counts as stuck there.
struct TFirstReachMasks {
    uint64_t squares[8][64];
};

inline constexpr TFirstReachMasks MakeFirstReachMasks()
{
    TFirstReachMasks t{};
    for (int s = 0; s < 64; ++s) {
        const uint64_t steps = kKingStepMasks.squares[s];
        t.squares[PT_KING >> 2][s] = s == 60 ? ~0ull : steps;
        t.squares[PT_BISHOP >> 2][s] = steps & kLinesThrough.diagonal[s];
        t.squares[PT_ROOK >> 2][s] = steps & kLinesThrough.straight[s];
        t.squares[PT_QUEEN >> 2][s] = steps;
        t.squares[PT_KNIGHT >> 2][s] = kKnightJumps.squares[s];
    }
    return t;
}

inline constexpr TFirstReachMasks kFirstReach = MakeFirstReachMasks();

// Whether the per-piece generator (FindMoves4BlackByIndex) surely finds no move for the black
// piece on `square`; `black` holds the black squares. A line piece, knight or king is stuck when
// every square it reaches first holds a black piece (the king off e8); a pawn when its push
// square is taken, no white piece stands on its capture squares and it is off the rank of its
// en-passant captures. The generator's moves in check are a subset of those out of check, so
// the answer holds in check too. False tells nothing.
inline bool IsBlackPieceStuck(const unsigned char* board, int square, uint64_t black)
{
    const unsigned char p = board[square];
    if (!(p & PT_PAWN)) return !(kFirstReach.squares[(p & PT_MASK) >> 2][square] & ~black);
    const int f = square & 7;
    return (square >> 3) != 3 && board[square - 8] != 0 && !(f > 0 && (board[square - 9] & WHITE)) &&
           !(f < 7 && (board[square - 7] & WHITE));
}
