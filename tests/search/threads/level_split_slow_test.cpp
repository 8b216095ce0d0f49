// The full sweep of splits over level threads: every solver test problem 20 times and both
// queen's mates once at 1, 2, 4 and 8 threads with 1 to 3 multithreading levels; the key sets
// never change, and nothing is left running after a solve.

#include <gtest/gtest.h>

#include "search/support/keyed_problems.h"
#include "search/support/level_split_run.h"

namespace {

using test_support::ExpectNothingLeftRunning;
using test_support::SplitSolve;

TEST(LevelSplitsSweep, EveryThreadCountAndLevelGivesTheSameKeys)
{
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems()) {
        SCOPED_TRACE(c.name);
        for (int threads : {1, 2, 4, 8})
            for (unsigned char levels : {1, 2, 3})
                for (int run = 0; run < 20; ++run) {
                    EXPECT_EQ(SplitSolve(c.fen, c.moves, threads, levels).keys, c.keys)
                        << threads << " threads, " << int(levels) << " levels";
                    ExpectNothingLeftRunning();
                }
    }
    for (const char* fen : {test_support::QUEEN_MATE, test_support::DEEP_QUEEN_MATE}) {
        SCOPED_TRACE(fen);
        const test_support::TSplitRun single = SplitSolve(fen, test_support::QUEEN_MATE_MOVES, 1, 0);
        EXPECT_EQ(single.levelThreads, 0u) << "one thread never splits";
        const auto oracle = single.keys;
        if (fen == test_support::DEEP_QUEEN_MATE) {
            EXPECT_EQ(oracle, test_support::DEEP_QUEEN_MATE_KEYS);
        }
        for (int threads : {2, 4, 8})
            for (unsigned char levels : {1, 2, 3}) {
                EXPECT_EQ(SplitSolve(fen, test_support::QUEEN_MATE_MOVES, threads, levels).keys, oracle)
                    << threads << " threads, " << int(levels) << " levels";
                ExpectNothingLeftRunning();
            }
    }
}

}  // namespace
