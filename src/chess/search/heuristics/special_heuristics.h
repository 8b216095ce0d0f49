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

// The steady clock in milliseconds as the time-dependent relaxation reads it.
uint64_t RelaxationClockMs();

// Position tests of the relaxation, on a node with White to move; the set-up asks the first two
// too. Whether the surrounded-king rule suits the position better than the edge; the
// almost-single-white-queen type (0 when the position is not of the type, else its signed
// kind: -1 with the black king on its fourth rank); whether a pass should run with the
// blocked-figure rule suspended; whether the edge heuristic still suits a king the surrounded
// king would otherwise take over; whether the relaxed edge becomes the extended edge.
bool IsPositionSuitableForAssertBlackKingSurrounded(const TChessboard& n, const TChessboard::TThreadInfo& info);
signed char IsAlmostSingleWhiteQueenPosType(const TChessboard& n);
bool ShouldRunCombinationWithoutDLFU(const TChessboard& n, const TChessboard::TThreadInfo& info);
bool IsEdgeHeuristicSuitable(const TChessboard& n);
bool ShouldRelaxSHToDontLetKingOutOfEdge2(const TChessboard& n);
// The relaxation's two changes of the thread record: the corner region of the black king
// counts as edge when white pawns close its three outer squares (true when it was set); the
// blocked-figure list keeps only its heavy figures, in ascending square order, when it holds a
// black queen and a black minor figure (true when it was narrowed).
bool SetTreatCornerNeighbourhood2AsSubEdgeIfNeeded(const TChessboard& n, TChessboard::TThreadInfo& info);
bool TryRelaxDontLetFigureUnblock(TChessboard& n, TChessboard::TThreadInfo& info);

// The blocked black figures the analysis finds (`FindBlockedBlackFigures`) become the thread
// record's list of figures kept blocked: its count and squares, with every slot above the
// count 255 in both of its square lists (the analysis clears its candidate array to 0, which
// would name the square a1 there).
void ListBlockedBlackFigures(TChessboard& b, TChessboard::TThreadInfo& info);

// The relaxation log line written to TryRelaxSpecialHeuristics.log (without the time stamp).
constexpr const char* kRelaxationLogFile = "TryRelaxSpecialHeuristics.log";
