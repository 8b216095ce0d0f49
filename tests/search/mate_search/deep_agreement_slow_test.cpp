// The key sets of the deep agreement cases, also those taken from the outside list, found again
// by the minimax solver with its table: without any of the search's registers, orderings or
// heuristics.

#include <gtest/gtest.h>

#include "search/support/brute_force_mate.h"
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
