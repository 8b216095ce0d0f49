#pragma once
// The reach of a line piece along one ray of the occupancy mask: the squares up to the first
// occupied one, that one included.

#include <bit>
#include <cstdint>

#include "chess/board/core/board_masks.h"

namespace {

// The squares of the ray from `from` in direction d up to the square `stop` on it, included.
inline uint64_t RayUpTo(int from, int d, int stop)
{
    const uint64_t ray = kRays.ray[from][d];
    const bool up = kRayRank[d] > 0 || (kRayRank[d] == 0 && kRayFile[d] > 0);
    return ray & (up ? (2ull << stop) - 1 : ~((1ull << stop) - 1));
}

// The nearest square of `on` (squares of the ray from `from` in direction d), or -1.
inline int NearestOnRay(uint64_t on, int d)
{
    if (!on) return -1;
    const bool up = kRayRank[d] > 0 || (kRayRank[d] == 0 && kRayFile[d] > 0);
    return up ? std::countr_zero(on) : 63 - std::countl_zero(on);
}

// The squares of the ray from `from` in direction d up to the first square of `stoppers` on
// it, that square included; the whole ray when there is none.
inline uint64_t RayReach(uint64_t stoppers, int from, int d)
{
    const int stop = NearestOnRay(kRays.ray[from][d] & stoppers, d);
    return stop < 0 ? kRays.ray[from][d] : RayUpTo(from, d, stop);
}

}  // namespace
