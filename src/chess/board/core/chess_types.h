#pragma once
// Basic value types of the chess core: squares, positions, piece codes.

#include <cstdint>

// A square is one byte: rank * 8 + file, a1 = 0, h8 = 63. 255 (-1 as char) means "no square".
constexpr unsigned char NO_SQUARE = 255;

// Piece codes: colour bit 0x40 White / 0x80 Black, or'ed with the type.
enum : unsigned char {
    PT_KING = 1,
    PT_PAWN = 2,
    PT_BISHOP = 4,
    PT_ROOK = 8,
    PT_QUEEN = 12,
    PT_KNIGHT = 16,
    PT_MASK = 0x1F,
    WHITE = 0x40,
    BLACK = 0x80,
    BLACK_PAWN_NO_ADVANCE = 0x20,  // extra bit of a black pawn that may capture but not advance
    WK = 0x41, WP = 0x42, WB = 0x44, WR = 0x48, WQ = 0x4C, WN = 0x50,
    BK = 0x81, BP = 0x82, BB = 0x84, BR = 0x88, BQ = 0x8C, BN = 0x90,
};

// A black pawn, plain or held by the no-advance mark. The mark takes away only the straight
// advance: the held pawn stands, attacks, captures and promotes by a capture as a pawn does.
constexpr bool IsBlackPawnCode(unsigned char code)
{
    return (code & ~BLACK_PAWN_NO_ADVANCE) == BP;
}

// A black pawn held by the no-advance mark, which the piece counts leave out.
constexpr bool IsHeldBlackPawnCode(unsigned char code)
{
    return code == (BP | BLACK_PAWN_NO_ADVANCE);
}

// A square as file and rank.
struct TPos {
    signed char x;  // file 0..7
    signed char y;  // rank 0..7

    constexpr unsigned char ToSquare() const { return (unsigned char)(y * 8 + x); }
    static constexpr TPos FromSquare(unsigned char sq) {
        return TPos{(signed char)(sq & 7), (signed char)(sq >> 3)};
    }
    constexpr bool operator==(const TPos&) const = default;
};
static_assert(sizeof(TPos) == 2);
