#pragma once
// Private helpers of the doubtful-mate verification: the state one check carries through its
// test groups and the short-mate probes the tests ask.

#include <cstdint>

#include "chess/board/core/chessboard.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

namespace doubtful {

// What a test group tells the check besides a verdict.
inline constexpr signed char PASS_ON = 100;          // go on with the next group
inline constexpr signed char END_NOT_DOUBTFUL = 101; // end the whole check with "not doubtful"

// One check's state: the reply (null: no marks), the partial-short-mate flag that the
// blocked-figure tests may set, and the reason code of the verdict.
struct TCheck {
    TMove* move;
    bool partial;
    int32_t code;
};

// The heuristic groups in their order, each only when its bit is set: a verdict (1, -2, 0 via
// END_NOT_DOUBTFUL) or PASS_ON when none of them decides.
signed char RunHeuristicGroups(TChessboard& node, TCheck& check);

// The chain of material rules, each rule asked in turn: 2 or 1 with the rule's negative
// number in `code`, 0 when none decides (the check calls it only where the counts and the
// kings leave a verdict possible).
signed char MaterialChain(const TChessboard& node, int32_t& code);

// Whether a next-move request makes a doubtful search give way: the request lies deeper than
// the outermost doubtful search.
bool YieldsToNextMove(const TChessboard& node);
// Whether a global register is loaded for the node's position type.
bool GlobalRegisterCoversType(const TChessboard& node);
// Whether one of the last `plies` moves up to the node promoted or captured a figure. With
// `wholeSpan` a line shorter than `plies` answers false; without it the moves the line has are
// looked at.
bool RecentPromotionOrFigureCapture(const TChessboard& node, int plies, bool wholeSpan);

// White to move: whether White mates at once.
inline bool MateInOne(const TChessboard& node) { return node.FindMoveThatMates<0, 0, true>() != 0; }

// The two-move probe capped at a number of plies (see short_mates_impl.h).
using short_mates::CappedTwoMoveProbe;

}  // namespace doubtful
