#pragma once
// The squares whose piece of one colour has the kind to attack a target square from where it
// stands, whatever stands between: sixteen board bytes at a time against a table of kind bits.

#include <cstdint>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"

// For every target square, the kind bit that a piece on each other square needs to attack
// the target from there: the bishop bit on the target's diagonals, the rook bit on its file
// and rank, the knight bits on its knight jumps, none elsewhere. A queen has both line bits.
struct TAttackerKinds {
    alignas(16) unsigned char bits[64][64];
};

inline constexpr TAttackerKinds MakeAttackerKinds()
{
    TAttackerKinds t{};
    for (int target = 0; target < 64; ++target)
        for (int s = 0; s < 64; ++s) {
            const uint64_t bit = 1ull << s;
            if (kLinesThrough.diagonal[target] & bit) t.bits[target][s] = PT_BISHOP;
            if (kLinesThrough.straight[target] & bit) t.bits[target][s] = PT_ROOK;
            if (kKnightJumps.squares[target] & bit) t.bits[target][s] = PT_KNIGHT;
        }
    return t;
}

inline constexpr TAttackerKinds kAttackerKinds = MakeAttackerKinds();

namespace {

#if defined(__SSE2__)
// Sixteen board bytes against sixteen bytes of kind bits with the colour bit added: the
// squares whose piece has all those bits, as the low 16 bits of a mask.
[[gnu::always_inline]] inline uint64_t SixteenSquaresWithBits(const unsigned char* board,
                                                              const unsigned char* need, int i,
                                                              __m128i colour)
{
    const __m128i n =
        _mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(need + 16 * i)), colour);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(board + 16 * i));
    return (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, n), n));
}
#endif

// The squares whose piece of the colour (WHITE or BLACK) has the kind bits to attack target
// t from where it stands, whatever stands between. A square that no kind bit reaches t from
// matches on the colour alone: the caller keeps the squares of the kinds it asks about.
template <unsigned char Colour>
[[gnu::always_inline]] inline uint64_t AttackerCandidates(const unsigned char* board, int t)
{
    const unsigned char* need = kAttackerKinds.bits[t];
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi8((char)Colour);
    return SixteenSquaresWithBits(board, need, 0, colour) |
           SixteenSquaresWithBits(board, need, 1, colour) << 16 |
           SixteenSquaresWithBits(board, need, 2, colour) << 32 |
           SixteenSquaresWithBits(board, need, 3, colour) << 48;
#else
    uint64_t squares = 0;
    for (int s = 0; s < 64; ++s) {
        const unsigned char n = need[s] | Colour;
        if ((board[s] & n) == n) squares |= 1ull << s;
    }
    return squares;
#endif
}

// Visits, on each ray from the target t, the first piece when it is a line piece of the side
// White (true) or Black that moves along that ray: the diagonals up right, down right, up left,
// down left, then the file down and up, the rank left and right, each kind only when the side
// has a piece of it. visit(square) returns true to stop; so does this, with true.
template <bool White, class FVisit>
[[gnu::always_inline]] inline bool VisitNearestLinePieces(const TChessboard& b, int t, FVisit&& visit)
{
    const unsigned char* board = b.m_arBoard;
    constexpr int c = White ? 0 : 1;
    const int queens = b.m_arPieceCount[TChessboard::PC_WQ + c];
    const bool diagonal = queens + b.m_arPieceCount[TChessboard::PC_WB + c] != 0;
    const bool straight = queens + b.m_arPieceCount[TChessboard::PC_WR + c] != 0;
    if (!diagonal && !straight) return false;
    const uint64_t occupied = SquaresWithAnyBit(board, 0xFF);
    static constexpr int kDiagonalRays[4] = {0, 2, 1, 3}, kStraightRays[4] = {5, 4, 6, 7};
    if (diagonal)
        for (int d : kDiagonalRays) {
            const int s = FirstOnRay(occupied, t, d);
            if (s >= 0 && (White ? IsWhiteBishopLike(board[s]) : IsBlackBishopLike(board[s])) &&
                visit(s))
                return true;
        }
    if (straight)
        for (int d : kStraightRays) {
            const int s = FirstOnRay(occupied, t, d);
            if (s >= 0 && (White ? IsWhiteRookLike(board[s]) : IsBlackRookLike(board[s])) &&
                visit(s))
                return true;
        }
    return false;
}

}  // namespace
