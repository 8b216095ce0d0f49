// The record of the engine threads: a thread started when memory runs short is recorded all
// the same, and joined.

#include "chess/control/engine_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "search/support/allocation_faults.h"

namespace {

std::atomic<int> g_nRan{0};

// Each allocation of a start failing in turn (the thread's entry, the thread's own state): the
// start is made again until it gets through, the thread runs once and is recorded, so that the
// next start joins it; no failure reaches the caller.
TEST(EngineThreads, AStartThatFindsNoMemoryRecordsAndJoinsItsThreadOnceMemoryIsBack)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    const unsigned long passedOn = test_support::FailEachAllocation(
        [] {
            g_nRan = 0;
            return std::make_unique<int>(0);
        },
        [](int&) {
            StartEngineThread([] {
                ++g_nRan;
                MarkEngineThreadCompleted();
            });
        },
        [](int&) {
            EXPECT_EQ(EngineThreadCount(), 1u);
            while (EngineThreadCount() != 0) {
                JoinCompletedEngineThreads();
                std::this_thread::yield();
            }
            EXPECT_EQ(g_nRan.load(), 1);
        });
    EXPECT_EQ(passedOn, 0u);
}

}  // namespace
