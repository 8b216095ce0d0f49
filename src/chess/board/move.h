#pragma once
// TMove: four bytes: from, to, promotion byte, signed ranking.

#include <cstdint>

struct TMove {
    unsigned char from;
    unsigned char to;
    unsigned char promotion;  // piece type in the low five bits; marker bits 0x20 and 0x80
    signed char ranking;      // set by orderings (127 = dropped); the move makers store the en-passant flag here

    // Two moves are equal by from, to and the low five bits of the promotion byte.
    constexpr bool operator==(const TMove& o) const {
        return from == o.from && to == o.to && (promotion & 0x1F) == (o.promotion & 0x1F);
    }
    constexpr bool operator<(const TMove& o) const {
        if (from != o.from) return from < o.from;
        if (to != o.to) return to < o.to;
        return (promotion & 0x1F) < (o.promotion & 0x1F);
    }
    constexpr bool IsNull() const { return from == to; }
};
static_assert(sizeof(TMove) == 4);
