#pragma once
// Constant tables of the chess core: piece values, board geometry and knight groups.
//
// Squares are rank * 8 + file with a1 = 0; tables "by square" have 64 entries, tables "by
// file or rank" 8. All are constant except the bit-count table, which is filled at start-up.

#include <cstdint>

// Value of a piece, indexed by piece type (king 1, pawn 2, bishop 4, rook 8, queen 12, knight 16).
inline constexpr unsigned char s_arFigureValues[17] = {0, 10, 1, 0, 3, 0, 0, 0, 5,
                                                       0, 0,  0, 9, 0, 0, 0, 3};

// The 28 edge squares in ascending order.
inline constexpr unsigned char g_arEdge[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  15,
                                               16, 23, 24, 31, 32, 39, 40, 47, 48, 55,
                                               56, 57, 58, 59, 60, 61, 62, 63};
// The corners a1, a8, h8, h1.
inline constexpr unsigned char g_arCornerCoords[4] = {0, 56, 63, 7};

// Distance of a square from the nearest edge: min(file, 7 - file, rank, 7 - rank).
inline constexpr unsigned char g_arDistFromEdge64[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 1, 1, 1, 1, 1, 1, 0,  //
    0, 1, 2, 2, 2, 2, 1, 0,  //
    0, 1, 2, 3, 3, 2, 1, 0,  //
    0, 1, 2, 3, 3, 2, 1, 0,  //
    0, 1, 2, 2, 2, 2, 1, 0,  //
    0, 1, 1, 1, 1, 1, 1, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0};

inline constexpr unsigned char g_arDistanceFromEdge[8] = {0, 1, 2, 3, 3, 2, 1, 0};
inline constexpr unsigned char g_arDistanceToCenter[8] = {3, 2, 1, 0, 0, 1, 2, 3};
inline constexpr unsigned char g_arNearestEdge[8] = {0, 0, 0, 0, 7, 7, 7, 7};
// By file: 1 for the files a, c, f and h.
inline constexpr unsigned char g_arIsDrawingPawnCoordInWhiteQueenPosType[8] = {1, 0, 1, 0,
                                                                                0, 1, 0, 1};
// By rank: bit "file" is set when that square lies on one of the two long diagonals.
inline constexpr unsigned char g_arIsMainDiagonal[8] = {0x81, 0x42, 0x24, 0x18,
                                                        0x18, 0x24, 0x42, 0x81};

// The eight neighbours of a square as (file, rank) steps.
inline constexpr signed char g_arNeighbourhoodDiffsX[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
inline constexpr signed char g_arNeighbourhoodDiffsY[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

// Knight steps as (file, rank); as square differences -17, -15, -10, -6, 6, 10, 15, 17.
inline constexpr signed char g_arKnightDiffsX[8] = {-1, 1, -2, 2, -2, 2, -1, 1};
inline constexpr signed char g_arKnightDiffsY[8] = {-2, -2, -1, -1, 1, 1, 2, 2};

// Knight groups: squares from which the same knight jumps stay on the board. Group 0 is the
// centre c3..f6; then c7..f7, g3..g6, b3..b6, c2..f2, a3..a6, c8..f8, h3..h6, c1..f1, and one
// group per remaining square: a8, b8, a7, b7, g8, h8, g7, h7, a2, b2, a1, b1, g2, h2, g1, h1.
inline constexpr unsigned char g_arKnightGroup[64] = {
    19, 20, 8, 8, 8, 8, 23, 24,  //
    17, 18, 4, 4, 4, 4, 21, 22,  //
    5,  3,  0, 0, 0, 0, 2,  7,   //
    5,  3,  0, 0, 0, 0, 2,  7,   //
    5,  3,  0, 0, 0, 0, 2,  7,   //
    5,  3,  0, 0, 0, 0, 2,  7,   //
    11, 12, 1, 1, 1, 1, 15, 16,  //
    9,  10, 6, 6, 6, 6, 13, 14};

// Number of knight moves from a square of each group.
inline constexpr unsigned char g_arKnightGroupLen[25] = {8, 6, 6, 6, 6, 4, 4, 4, 4, 2, 3, 3, 4,
                                                         3, 2, 4, 3, 3, 4, 2, 3, 4, 3, 3, 2};

// Per group, the square differences of the knight moves that stay on the board, in the order
// -17, -15, -10, -6, 6, 10, 15, 17, padded to eight by repeating the last one.
inline constexpr signed char g_arKnightGroupDiffs[25][8] = {
    {-17, -15, -10, -6, 6, 10, 15, 17}, {-17, -15, -10, -6, 6, 10, 10, 10},
    {-17, -15, -10, 6, 15, 17, 17, 17}, {-17, -15, -6, 10, 15, 17, 17, 17},
    {-10, -6, 6, 10, 15, 17, 17, 17},   {-15, -6, 10, 17, 17, 17, 17, 17},
    {-17, -15, -10, -6, -6, -6, -6, -6}, {-17, -10, 6, 15, 15, 15, 15, 15},
    {6, 10, 15, 17, 17, 17, 17, 17},    {-15, -6, -6, -6, -6, -6, -6, -6},
    {-17, -15, -6, -6, -6, -6, -6, -6}, {-15, -6, 10, 10, 10, 10, 10, 10},
    {-17, -15, -6, 10, 10, 10, 10, 10}, {-17, -15, -10, -10, -10, -10, -10, -10},
    {-17, -10, -10, -10, -10, -10, -10, -10}, {-17, -15, -10, 6, 6, 6, 6, 6},
    {-17, -10, 6, 6, 6, 6, 6, 6},       {-6, 10, 17, 17, 17, 17, 17, 17},
    {-6, 10, 15, 17, 17, 17, 17, 17},   {10, 17, 17, 17, 17, 17, 17, 17},
    {10, 15, 17, 17, 17, 17, 17, 17},   {-10, 6, 15, 17, 17, 17, 17, 17},
    {-10, 6, 15, 15, 15, 15, 15, 15},   {6, 15, 17, 17, 17, 17, 17, 17},
    {6, 15, 15, 15, 15, 15, 15, 15}};

// First and eighth rank of the initial position, file a first.
inline constexpr unsigned char whiteFigures[8] = {0x48, 0x50, 0x44, 0x4C, 0x41, 0x44, 0x50, 0x48};
inline constexpr unsigned char blackFigures[8] = {0x88, 0x90, 0x84, 0x8C, 0x81, 0x84, 0x90, 0x88};

// Number of set bits of every byte value, filled by the problem module's start-up (before any
// register code runs) or by InitBitCount.
extern unsigned char g_arBitCount[256];
extern bool g_bBitCountInitialized;
void InitBitCount();
unsigned char GetBitCount(unsigned char value);

// First of the 64 board bytes equal to code, scanning a1, b1, ..., h8; null when none.
// The only instance is the forward scan (false).
template <bool bReserved = false>
inline const unsigned char* memchr64(const void* board, unsigned char code)
{
    static_assert(!bReserved, "only the forward scan exists");
    const unsigned char* p = static_cast<const unsigned char*>(board);
    for (int i = 0; i < 64; ++i)
        if (p[i] == code) return p + i;
    return nullptr;
}

// memchr64 for a code fixed at compile time (used for 65, 130, 132 and 144).
template <unsigned char code>
inline const unsigned char* __memchr64(const void* board)
{
    return memchr64<false>(board, code);
}
