#pragma once
// Private helpers of the doubtful-mate verification: the state one check carries through its
// test groups and the short-mate probes the tests ask.

#include <cstdint>

#include "chess/board/core/chessboard.h"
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
// Whether one of the last `plies` moves up to the node promoted or captured a figure.
bool RecentPromotionOrFigureCapture(const TChessboard& node, int plies);

// White to move: whether White mates at once.
inline bool MateInOne(const TChessboard& node) { return node.FindMoveThatMates<0, 0, true>() != 0; }

// White to move: the two-move probe capped at `cap` plies (3, 5 or 9): the mate in one with
// one ply left, the plain two-move test on the node below four plies, the two-move test of
// the given switches on the node from four plies up to the cap (caps 5 and 9), and beyond the
// cap the same test on a scratch copy in the node's child slot cut to `cap` plies (its parent
// the node's parent). Below four plies the plain test tries every white move whatever the
// switches: on so short a horizon it costs little more and finds every mate a narrower set of
// candidates would.
template <signed char RegisterMode, signed char CandidateSet, unsigned char DepthForm>
bool CappedTwoMoveProbe(const TChessboard& node, uint16_t cap)
{
    const uint16_t r = node.m_nPliesLeft;
    if (r <= 1) return MateInOne(node);
    if (r < 4) return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    if (cap > 3 && r <= cap)
        return node.__FindMoveThatMatesInTwoMoves<RegisterMode, CandidateSet, DepthForm, false>() != 0;
    TChessboard local;
    TChessboard* cut = node.m_pStack ? &node.m_pStack->m_pBoards[r] : &local;
    *cut = node;
    cut->m_nPliesLeft = cap;
    return cut->__FindMoveThatMatesInTwoMoves<RegisterMode, CandidateSet, DepthForm, false>() != 0;
}

}  // namespace doubtful
