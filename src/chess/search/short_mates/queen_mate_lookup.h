#pragma once
// The queen-mate lookup table: for a black king on square K and a white queen on square Q, the
// queen's destination squares that share a file, a rank or a diagonal with K, grouped by the
// queen's rays. The mate-in-one finder walks only these squares to find the queen's checks.
// Built once during static initialisation and read-only afterwards.

#include <cstdint>

// Entry K * 64 + Q: 0xFFFF when the queen stands on the king's square or next to it (no
// record); otherwise the record's offset in g_arMateWithQueenLookup in bits 0-14, and bit 15
// set when the queen already stands on a line with the king.
extern uint16_t g_arMateWithQueenLookupIdx[64 * 64];
// The records: a count byte n (0 to 12) and n square bytes; 0x40 is added to the first
// square of each ray.
extern const unsigned char* g_arMateWithQueenLookup;

inline constexpr uint16_t QUEEN_LOOKUP_NONE = 0xFFFF;
inline constexpr uint16_t QUEEN_LOOKUP_ALIGNED = 0x8000;
inline constexpr unsigned char QUEEN_LOOKUP_RAY_START = 0x40;
// The length of the record array.
inline constexpr unsigned QUEEN_LOOKUP_BYTES = 25924;

// Fills the index and returns the record array (exactly QUEEN_LOOKUP_BYTES long, never freed).
const unsigned char* FillMateWithQueenLookup(uint16_t* index);
