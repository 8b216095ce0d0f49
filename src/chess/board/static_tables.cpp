/*
 * Builds the set-bit counts of all 256 byte values at compile time, so the table is ready before
 * any run-time initializer; InitBitCount rewrites the same values.
 */
#include "chess/board/static_tables.h"

#include <bit>

namespace {

constexpr std::array<unsigned char, 256> MakeBitCount()
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = (unsigned char)std::popcount((unsigned)i);
    return table;
}

}  // namespace

constinit std::array<unsigned char, 256> g_arBitCount = MakeBitCount();

void InitBitCount()
{
    g_arBitCount = MakeBitCount();
    g_bBitCountInitialized = true;
}

unsigned char GetBitCount(unsigned char value) { return (unsigned char)std::popcount(value); }
