// Forced-mate splits, twenty runs: every key's verdict of the pass with two multithreading
// levels of four threads, and the keys of whole solves by the pool of four workers, equal the
// single-threaded ones each time.

#include <gtest/gtest.h>

#include "forcedmate/support/ffm_pass_verdicts.h"

namespace {

TEST(FFMSplitSolvesSlow, TwentyRunsKeepEveryKeysVerdict)
{
    for (const auto& [fen, moves] : {std::pair{test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES},
                                     std::pair{test_support::QUEEN_MATE, test_support::QUEEN_MATE_MOVES}}) {
        SCOPED_TRACE(fen);
        uint64_t split = 0;
        const auto single = test_support::PassVerdicts(fen, moves, 0, split);
        for (int run = 0; run < 20; ++run) {
            EXPECT_EQ(test_support::PassVerdicts(fen, moves, 2, split), single) << "run " << run;
            test_support::ExpectNothingLeftRunning();
        }
        EXPECT_GT(split, 0u);
    }
}

TEST(FFMSplitSolvesSlow, TwentyPoolSolvesKeepTheKeys)
{
    for (const char* fen : {test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE}) {
        SCOPED_TRACE(fen);
        uint64_t split = 0;
        const auto single = test_support::SolveWithForcedMatePass(fen, test_support::QUEEN_MATE_MOVES, 1, 0, split);
        ASSERT_FALSE(single.empty());
        for (int run = 0; run < 20; ++run) {
            EXPECT_EQ(test_support::SolveWithForcedMatePass(fen, test_support::QUEEN_MATE_MOVES, 4, 2, split), single)
                << "run " << run;
            test_support::ExpectNothingLeftRunning();
        }
        EXPECT_GT(split, 0u);
    }
}

}  // namespace
