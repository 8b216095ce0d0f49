#pragma once
// Private helpers of the attack, check and pin code: square arithmetic, walks along lines,
// and the knight-jump and edge lookups. Included only by the .cpp files of that code.

#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"

namespace {

constexpr int Sgn(int v)
{
    return (v > 0) - (v < 0);
}

// Two squares are aligned when they share a file, a rank or a diagonal.
constexpr bool AreAligned(int file1, int rank1, int file2, int rank2)
{
    const int df = file1 - file2, dr = rank1 - rank2;
    return df == 0 || dr == 0 || df == dr || df == -dr;
}

constexpr bool IsDiagonal(int file1, int rank1, int file2, int rank2)
{
    const int df = file1 - file2, dr = rank1 - rank2;
    return df != 0 && (df == dr || df == -dr);
}

// Whether a move of the piece on (f, r) to (tf, tr) can uncover its king on (kf, kr): the
// piece shares a line with the king, the line goes on beyond the piece (beyond an edge square
// only along that edge), and the move leaves the line. Only then can a pin forbid the move.
constexpr bool MoveCanUncoverKing(int f, int r, int tf, int tr, int kf, int kr)
{
    const int df = f - kf, dr = r - kr;
    if (df != 0 && dr != 0 && df != dr && df != -dr) return false;
    if (OnEdge(f, r) && !ShareEdgeLine(f, r, kf, kr)) return false;
    return dr * (f - tf) != df * (r - tr);
}

// Whether every square strictly between two aligned squares is empty.
inline bool IsPathClear(const unsigned char* board, int file1, int rank1, int file2, int rank2)
{
    const int step = Sgn(file2 - file1) + 8 * Sgn(rank2 - rank1);
    const int to = Sq(file2, rank2);
    for (int s = Sq(file1, rank1) + step; s != to; s += step)
        if (board[s]) return false;
    return true;
}

// The first occupied square met from (file, rank), exclusive, stepping by (df, dr) up to the
// board's edge; -1 when the ray is empty.
inline int FirstOccupied(const unsigned char* board, int file, int rank, int df, int dr)
{
    for (file += df, rank += dr; OnBoard(file, rank); file += df, rank += dr)
        if (board[Sq(file, rank)]) return Sq(file, rank);
    return -1;
}

// Piece tests by mask, as the line pieces are tested everywhere in the core.
constexpr bool IsWhiteRookLike(unsigned char p)
{
    return (p & 0x48) == 0x48;
}
constexpr bool IsWhiteBishopLike(unsigned char p)
{
    return (p & 0x44) == 0x44;
}
constexpr bool IsBlackRookLike(unsigned char p)
{
    return (p & 0x88) == 0x88;
}
constexpr bool IsBlackBishopLike(unsigned char p)
{
    return (p & 0x84) == 0x84;
}

// Knight jumps of a square as square differences in ascending order, padded to eight entries
// by repeating the last one, so that all eight may be compared without the length.
inline const signed char* KnightDiffs(int sq)
{
    return g_arKnightGroupDiffs[g_arKnightGroup[sq]];
}
inline int KnightJumpCount(int sq)
{
    return g_arKnightGroupLen[g_arKnightGroup[sq]];
}

}  // namespace
