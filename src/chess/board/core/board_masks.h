#pragma once
// Square masks of the 64 board bytes (bit s set when the code on square s has any of the
// given bits; sixteen squares are compared at a time, so a scan over one side's pieces costs a
// handful of instructions instead of 64 tests), and the lines between two squares as tables.

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
// The squares among sixteen board bytes whose bits under `mask` equal `value`, as the low 16
// bits of a mask.
[[gnu::always_inline]] inline uint64_t SixteenSquaresEqual(const unsigned char* board, int i,
                                                           __m128i mask, __m128i value)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(board + 16 * i));
    return (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), value));
}
#endif

[[gnu::always_inline]] inline uint64_t SquaresWithAnyBit(const unsigned char* board,
                                                         unsigned char bits)
{
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi8((char)bits), zero = _mm_setzero_si128();
    return ~(SixteenSquaresEqual(board, 0, mask, zero) |
             SixteenSquaresEqual(board, 1, mask, zero) << 16 |
             SixteenSquaresEqual(board, 2, mask, zero) << 32 |
             SixteenSquaresEqual(board, 3, mask, zero) << 48);
#else
    uint64_t squares = 0;
    for (int s = 0; s < 64; ++s)
        if (board[s] & bits) squares |= 1ull << s;
    return squares;
#endif
}

// Square mask of the board bytes whose bits under `mask` equal `code` (a piece of one colour
// and kind: mask 0x5F, code WQ).
[[gnu::always_inline]] inline uint64_t SquaresWithCode(const unsigned char* board,
                                                       unsigned char mask, unsigned char code)
{
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi8((char)mask), c = _mm_set1_epi8((char)code);
    return SixteenSquaresEqual(board, 0, m, c) | SixteenSquaresEqual(board, 1, m, c) << 16 |
           SixteenSquaresEqual(board, 2, m, c) << 32 | SixteenSquaresEqual(board, 3, m, c) << 48;
#else
    uint64_t squares = 0;
    for (int s = 0; s < 64; ++s)
        if ((board[s] & mask) == code) squares |= 1ull << s;
    return squares;
#endif
}

// Lines between two squares: kind 1 a shared file or rank, 2 a shared diagonal, 0 none (also
// for a square and itself); the step from the first square towards the second along it.
struct TLineTables {
    unsigned char kind[64][64];
    signed char step[64][64];  // 0 off a line
};

inline constexpr TLineTables MakeLineTables()
{
    TLineTables t{};
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
            if (a == b || (df != 0 && dr != 0 && df != dr && df != -dr)) continue;
            t.kind[a][b] = (df == 0 || dr == 0) ? 1 : 2;
            const int step = ((df > 0) - (df < 0)) + 8 * ((dr > 0) - (dr < 0));
            t.step[a][b] = (signed char)step;
        }
    return t;
}

inline constexpr TLineTables kLineTables = MakeLineTables();

enum ELineKind : unsigned char { LK_NONE = 0, LK_STRAIGHT = 1, LK_DIAGONAL = 2 };

inline unsigned char LineKind(int a, int b)
{
    return kLineTables.kind[a][b];
}

inline int LineStep(int a, int b)
{
    return kLineTables.step[a][b];
}

// The lowest square of a non-empty mask, and the mask without it.
inline int PopLowestSquare(uint64_t& squares)
{
    const int s = std::countr_zero(squares);
    squares &= squares - 1;
    return s;
}

// The squares from each square to the board's edge along each of the eight directions, the
// square itself left out: the diagonal ones up right, up left, down right, down left, then
// the straight ones up, down, left, right. On an up ray the nearest square is the lowest bit,
// on a down ray the highest.
struct TRayTables {
    uint64_t ray[64][8];
};

inline constexpr int kRayFile[8] = {1, -1, 1, -1, 0, 0, -1, 1};
inline constexpr int kRayRank[8] = {1, 1, -1, -1, 1, -1, 0, 0};

inline constexpr TRayTables MakeRayTables()
{
    TRayTables t{};
    for (int s = 0; s < 64; ++s)
        for (int d = 0; d < 8; ++d) {
            uint64_t squares = 0;
            for (int f = (s & 7) + kRayFile[d], r = (s >> 3) + kRayRank[d];
                 f >= 0 && f < 8 && r >= 0 && r < 8; f += kRayFile[d], r += kRayRank[d])
                squares |= 1ull << (r * 8 + f);
            t.ray[s][d] = squares;
        }
    return t;
}

inline constexpr TRayTables kRays = MakeRayTables();

// The ray index (see kRays) of each step between aligned squares, by step + 9.
inline constexpr signed char kRayOfStep[19] = {3, 5, 2, -1, -1, -1, -1, -1, 6, -1,
                                               7, -1, -1, -1, -1, -1, 1, 4, 0};

// The squares sharing a file, rank or diagonal with each square, the square left out: all
// of them, those on its file and rank, and those on its diagonals.
struct TLineMasks {
    uint64_t lines[64], straight[64], diagonal[64];
};

inline constexpr TLineMasks MakeLineMasks()
{
    TLineMasks t{};
    for (int s = 0; s < 64; ++s) {
        for (int d = 0; d < 8; ++d) (d < 4 ? t.diagonal : t.straight)[s] |= kRays.ray[s][d];
        t.lines[s] = t.straight[s] | t.diagonal[s];
    }
    return t;
}

inline constexpr TLineMasks kLinesThrough = MakeLineMasks();

// The first occupied square from t along direction d (t exclusive), -1 when the ray is empty:
// the same square as the walk along the ray, found on the occupancy mask.
inline int FirstOnRay(uint64_t occupied, int t, int d)
{
    const uint64_t on = kRays.ray[t][d] & occupied;
    if (!on) return -1;
    const bool up = kRayRank[d] > 0 || (kRayRank[d] == 0 && kRayFile[d] > 0);
    return up ? std::countr_zero(on) : 63 - std::countl_zero(on);
}

// A knight's eight jumps as (file, rank) offsets, in the order the move generator lists them.
inline constexpr int kKnightFile[8] = {-1, -1, -2, -2, 1, 1, 2, 2};
inline constexpr int kKnightRank[8] = {-2, 2, -1, 1, -2, 2, -1, 1};

// The squares reached from each square by eight (file, rank) steps, those off the board left out.
struct TStepMasks {
    uint64_t squares[64];
};

inline constexpr TStepMasks MakeStepMasks(const int (&files)[8], const int (&ranks)[8])
{
    TStepMasks t{};
    for (int s = 0; s < 64; ++s)
        for (int i = 0; i < 8; ++i) {
            const int f = (s & 7) + files[i], r = (s >> 3) + ranks[i];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) t.squares[s] |= 1ull << (r * 8 + f);
        }
    return t;
}

// The squares a knight on each square jumps to, and those a king steps to (the first square
// of each ray).
inline constexpr TStepMasks kKnightJumps = MakeStepMasks(kKnightFile, kKnightRank);
inline constexpr TStepMasks kKingStepMasks = MakeStepMasks(kRayFile, kRayRank);

// The squares within two king steps of each square, the square itself left out.
inline constexpr TStepMasks MakeKingBoxTwoMasks()
{
    TStepMasks t{};
    for (int s = 0; s < 64; ++s)
        for (int q = 0; q < 64; ++q) {
            const int df = (q & 7) - (s & 7), dr = (q >> 3) - (s >> 3);
            if (q != s && df <= 2 && -df <= 2 && dr <= 2 && -dr <= 2) t.squares[s] |= 1ull << q;
        }
    return t;
}

inline constexpr TStepMasks kKingBoxTwo = MakeKingBoxTwoMasks();

// The squares within `radius` (1 or 2) king steps of a square, the square itself left out:
// within one step they are the king's steps.
inline uint64_t KingBox(int radius, int square)
{
    return radius == 1 ? kKingStepMasks.squares[square] : kKingBoxTwo.squares[square];
}

// The white pawns' windows around each black king square that the patterns of a king off
// the edge and on the edge read: files f - 2 .. f + 2 on ranks r - 2 .. r + 1, and files
// f - 3 .. f + 3 on ranks r - 3 .. r + 1, both cut to the board and to ranks 1 .. 6 (where
// white pawns stand).
struct TPawnWindowMasks {
    uint64_t offEdge[64];
    uint64_t onEdge[64];
};

inline constexpr TPawnWindowMasks MakePawnWindowMasks()
{
    TPawnWindowMasks t{};
    for (int s = 0; s < 64; ++s)
        for (int q = 8; q < 56; ++q) {
            const int df = (q & 7) - (s & 7), dr = (q >> 3) - (s >> 3);
            if (df <= 2 && -df <= 2 && dr <= 1 && -dr <= 2) t.offEdge[s] |= 1ull << q;
            if (df <= 3 && -df <= 3 && dr <= 1 && -dr <= 3) t.onEdge[s] |= 1ull << q;
        }
    return t;
}

inline constexpr TPawnWindowMasks kPawnWindows = MakePawnWindowMasks();

// More than one square in the mask, asked without counting them.
inline bool MoreThanOneSquare(uint64_t squares)
{
    return (squares & (squares - 1)) != 0;
}
