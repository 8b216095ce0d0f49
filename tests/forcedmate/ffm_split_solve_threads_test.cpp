// Forced-mate splits in whole forced-mate passes: with two multithreading levels and four
// threads per level the pass after each key move splits its nodes over level threads, and
// every key's verdict equals the single-threaded one, run after run; nothing is left running.

#include <gtest/gtest.h>

#include "forcedmate/support/ffm_pass_verdicts.h"

namespace {

using test_support::PassVerdicts;

TEST(FFMSplitSolves, EveryKeysVerdictEqualsTheSingleThreadedOne)
{
    const char* fen = test_support::DEEP_QUEEN_MATE;
    uint64_t split = 0;
    const auto single = PassVerdicts(fen, test_support::QUEEN_MATE_MOVES, 0, split);
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(split, 0u);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(PassVerdicts(fen, test_support::QUEEN_MATE_MOVES, 2, split), single) << "run " << run;
        test_support::ExpectNothingLeftRunning();
    }
    EXPECT_GT(split, 0u) << "the forced-mate pass never split";
}

}  // namespace

namespace {

// A whole solve by the key-move pool whose root chooses the pass: the pass after the key moves
// splits, and the keys are those of the solve on one thread.
TEST(FFMSplitSolves, APoolSolveSplitsThePassAndFindsTheKeysOfTheSingleThreadedSolve)
{
    const char* fen = test_support::DEEP_QUEEN_MATE;
    uint64_t split = 0;
    const auto single = test_support::SolveWithForcedMatePass(fen, test_support::QUEEN_MATE_MOVES, 1, 0, split);
    EXPECT_EQ(single, test_support::DEEP_QUEEN_MATE_KEYS);
    EXPECT_EQ(split, 0u);
    EXPECT_EQ(test_support::SolveWithForcedMatePass(fen, test_support::QUEEN_MATE_MOVES, 4, 2, split), single);
    test_support::ExpectNothingLeftRunning();
    EXPECT_GT(split, 0u) << "the forced-mate pass never split";
}

}  // namespace
