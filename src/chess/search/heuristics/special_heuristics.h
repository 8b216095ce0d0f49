#pragma once
// Helpers of the special heuristics shared by their implementation and their tests: the cache
// of maintainability probes, the split of a heuristics word into its bits, and the seams (the
// clock the time-dependent relaxation reads, the probe search, the blockade test's answer)
// that tests replace.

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

// The search behind a maintainability probe: true when Black can reach, within depth plies,
// a line in which the node's heuristics are broken (the heuristics look doubtful). Tests
// install their own search; null restores the built-in one.
using TMaintainabilitySearch = bool (*)(TChessboard& node, unsigned char depth);
void SetMaintainabilitySearch(TMaintainabilitySearch search);

// Position tests of the relaxation that the set-up asks too: whether the surrounded-king rule
// suits the position better than the edge; and the almost-single-white-queen type (0 when the
// position is not of the type, else its signed kind).
bool IsPositionSuitableForAssertBlackKingSurrounded(const TChessboard& n, const TChessboard::TThreadInfo& info);
signed char IsAlmostSingleWhiteQueenPosType(const TChessboard& n);

// The relaxation log line written to TryRelaxSpecialHeuristics.log (without the time stamp).
constexpr const char* kRelaxationLogFile = "TryRelaxSpecialHeuristics.log";
