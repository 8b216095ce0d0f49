// Stopping a level thread lends it the stop block and puts back the request in force; a pause or
// resume of all threads made while the stop is lent is that request, and is never undone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "chess/problems/problem.h"
#include "chess/search/threads/level_threads.h"

namespace {

constexpr int16_t SPAWNER = 0;
constexpr int16_t CHILD = 5;

// Spins until the block holds a stop aimed at `thread`; false after a generous deadline, so a
// fault fails the test instead of hanging it.
bool AwaitStopFor(TProblem& problem, int16_t thread)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HoldsStopFor(problem, thread))
        if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::yield();
    return true;
}

TEST(LevelStopLending, APauseOrResumeMadeWhileTheStopIsLentStands)
{
    struct TCase {
        const char* name;
        bool pausedBefore;  // the request in force when the stop is lent
        bool pauseDuring;   // what all threads are asked while it is lent
        uint8_t levelAfter;
    };
    const TCase cases[] = {
        {"resume_while_lent", true, false, 0},
        {"pause_while_lent", false, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        if (c.pausedBefore) problem.PauseAllThreads();
        else problem.UnpauseAllThreads();
        std::atomic<signed char> state{2};
        std::atomic<bool> result{false};
        std::thread stopper([&] { result = StopLevelThread(problem, state, CHILD, SPAWNER, false); });

        const bool lent = AwaitStopFor(problem, CHILD);
        // The request for all threads overwrites the lent stop; the wait aims its stop again.
        if (c.pauseDuring) problem.PauseAllThreads();
        else problem.UnpauseAllThreads();
        const bool lentAgain = lent && AwaitStopFor(problem, CHILD);
        state.store(0);
        stopper.join();

        ASSERT_TRUE(lentAgain);
        EXPECT_TRUE(result.load());
        const TLevelStopRequest after = ReadStopRequest(problem);
        EXPECT_EQ(after.level, c.levelAfter);
        EXPECT_EQ(after.target, TProblem::ALL_THREADS);
    }
}

}  // namespace
