/*
 * Fills the bit-count table; single-byte queries compute without it.
 */
#include "chess/board/core/static_tables.h"

#include <bit>

void InitBitCount()
{
    for (int i = 0; i < 256; ++i) g_arBitCount[i] = (unsigned char)std::popcount((unsigned)i);
    // Set only after all 256 entries hold counts.
    g_bBitCountInitialized = true;
}

unsigned char GetBitCount(unsigned char value)
{
    return (unsigned char)std::popcount(value);
}
