#pragma once
// Helpers of the special heuristics shared by their implementation and their tests: the cache
// of maintainability probes, the split of a heuristics word into its bits, the clock the
// time-dependent relaxation reads (tests replace it) and the failure hook of the probes' cache.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "chess/board/core/chessboard.h"
#include "chess/problems/predefined_settings.h"

// Probe results by (heuristics word, parameters word): (doubtful, greatest depth probed).
struct TMaintainabilityCache {
    std::map<std::pair<uint32_t, uint32_t>, std::pair<bool, unsigned char>> m_map;
};

// Clears out and inserts each set bit of word as a value of its own, in ascending order.
void GetSingleHeuristics(uint32_t word, std::set<uint32_t>& out);

// The steady clock in milliseconds as the time-dependent relaxation reads it. Tests install
// their own clock; null restores the steady clock.
using TRelaxationClock = uint64_t (*)();
void SetRelaxationClock(TRelaxationClock clock);
uint64_t RelaxationClockMs();

// For tests: when not null, called before a maintainability probe stores its answer in the
// cache; a throw of std::bad_alloc stands for the cache's failed allocation.
using TMaintainabilityCacheHook = void (*)();
void SetMaintainabilityCacheHook(TMaintainabilityCacheHook hook);

// Position tests of the relaxation that the set-up asks too: whether the surrounded-king rule
// suits the position better than the edge; and the almost-single-white-queen type (0 when the
// position is not of the type, else its signed kind).
bool IsPositionSuitableForAssertBlackKingSurrounded(const TChessboard& n, const TChessboard::TThreadInfo& info);
signed char IsAlmostSingleWhiteQueenPosType(const TChessboard& n);

// The relaxation log line written to TryRelaxSpecialHeuristics.log (without the time stamp).
constexpr const char* kRelaxationLogFile = "TryRelaxSpecialHeuristics.log";
