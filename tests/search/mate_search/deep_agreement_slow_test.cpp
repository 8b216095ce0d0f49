// The key sets of the deep agreement cases, also those taken from the outside list, found again
// by the minimax solver with its table: without any of the search's registers, orderings or
// heuristics.

#include <gtest/gtest.h>

#include "search/support/brute_force_mate.h"
#include "search/support/deep_agreement.h"
#include "search/support/deep_mates.h"

namespace {

TEST(DeepMateKeySets, MinimaxFindsTheListedKeys)
{
    for (const test_support::TDeepMate& m : test_support::kDeepMates) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(BruteForceKeyMovesWithTable(m.fen, m.moves), m.keys);
    }
}

}  // namespace

// Queen against king and pawn, the white king in the far corner: no mate within the asked
// depth. The search says so with its register in use, and the minimax finds no key either
// (the second position's mates begin at ten moves, where both find the same six keys).
TEST(DeepMateKeySets, NoMateWithinTheDepthIsAnsweredAlike)
{
    const test_support::TDeepMate cases[] = {
        {"queen_against_central_king_and_pawn_in_seven", "8/p7/8/4k3/8/8/8/KQ6 w - - 0 1", 7, {}},
        {"queen_against_central_king_and_pawn_in_nine", "8/p7/8/4k3/8/8/8/KQ6 w - - 0 1", 9, {}},
        {"queen_against_cornered_king_and_pawn_in_eight", "7k/p7/8/8/8/8/8/KQ6 w - - 0 1", 8, {}},
    };
    for (const test_support::TDeepMate& m : cases) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(BruteForceKeyMovesWithTable(m.fen, m.moves), m.keys);
        EXPECT_EQ(test_support::SolveDeepMate(m, 1).keys, m.keys);
    }
}
