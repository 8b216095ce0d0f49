// Two hundred pauses and resumes while a deep problem of the benchmarks' list is solved by the
// key-move pool with two multithreading levels: the solve ends (the split solve's watchdog),
// nothing is left running and the key is the published one. Run under AddressSanitizer's leak
// check this shows that no cycle leaks a record. (Its nodes lie too shallow for level threads:
// the splits' own pause test runs on a queen's mate in eight.)

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "search/support/level_split_run.h"

namespace {

// A mate in seven from the list of engine-verified mates the benchmarks use (matetrack line
// 1044); its one key is the queen's capture on g6.
constexpr const char* kDeepMate = "8/7Q/6p1/p1p5/2Pq2kP/P2r1R2/5PK1/8 w - - 0 1";

TEST(DeepSplitPauses, TwoHundredPausesAndResumesKeepThePublishedKey)
{
    int cycles = 0;
    const test_support::TSplitRun run =
        test_support::SplitSolve(kDeepMate, 7, 4, 2, [&](TProblem& problem, std::future<signed char>& done) {
            for (; cycles < 200; ++cycles) {
                if (done.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) break;
                problem.PauseAllThreads();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                problem.UnpauseAllThreads();
            }
        });
    EXPECT_EQ(cycles, 200) << "the solve ended before the cycles did";
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.keys, std::set<std::string>{"Qh7:g6"});
    test_support::ExpectNothingLeftRunning();
}

}  // namespace
