// The queen-mate lookup table, built from geometry alone during static initialisation.
#include "chess/search/short_mates/queen_mate_lookup.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "chess/board/core/square_geometry.h"

uint16_t g_arMateWithQueenLookupIdx[64 * 64];
const unsigned char* g_arMateWithQueenLookup = FillMateWithQueenLookup(g_arMateWithQueenLookupIdx);

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// Whether (f, r) shares a file, a rank or a diagonal with (kf, kr).
bool OnLineWith(int f, int r, int kf, int kr)
{
    const int df = std::abs(f - kf), dr = std::abs(r - kr);
    return df == 0 || dr == 0 || df == dr;
}

}  // namespace

const unsigned char* FillMateWithQueenLookup(uint16_t* index)
{
    // The queen's rays as (file step, rank step), in the order the records list them.
    static constexpr int kRays[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                        {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    auto scratch = std::make_unique<unsigned char[]>(65536);
    unsigned used = 0;
    for (int q = 0; q < 64; ++q) {
        const int qf = q & 7, qr = q >> 3;
        for (int k = 0; k < 64; ++k) {
            const int kf = k & 7, kr = k >> 3;
            // The queen on the king's square or next to it: no record.
            if (std::abs(qf - kf) < 2 && std::abs(qr - kr) < 2) {
                index[k * 64 + q] = QUEEN_LOOKUP_NONE;
                continue;
            }
            // Reserve the count byte; an aligned queen skips the ray towards the king and
            // the ray away from it (neither can give a new check).
            const unsigned offset = used++;
            const bool aligned = OnLineWith(qf, qr, kf, kr);
            const int sx = Sign(kf - qf), sy = Sign(kr - qr);
            unsigned char count = 0;
            // Every square of the other rays that shares a line with the king.
            for (const auto& ray : kRays) {
                if (aligned && ((ray[0] == sx && ray[1] == sy) || (ray[0] == -sx && ray[1] == -sy)))
                    continue;
                bool first = true;
                for (int f = qf + ray[0], r = qr + ray[1]; OnBoard(f, r);
                     f += ray[0], r += ray[1]) {
                    if (!OnLineWith(f, r, kf, kr)) continue;
                    scratch[used++] = (unsigned char)(r * 8 + f + (first ? QUEEN_LOOKUP_RAY_START : 0));
                    first = false;
                    ++count;
                }
            }
            // The count and the entry.
            scratch[offset] = count;
            index[k * 64 + q] = (uint16_t)(offset | (aligned ? QUEEN_LOOKUP_ALIGNED : 0));
        }
    }
    // Keep exactly the bytes used.
    unsigned char* records = new unsigned char[used];
    std::memcpy(records, scratch.get(), used);
    return records;
}
