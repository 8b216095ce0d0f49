// Stopping a level thread lends it the stop block and puts back the request in force; a pause of
// all threads is never replaced by the lent stop.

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

// A pause of all threads is never replaced by the stop lent to a sibling: paused before the
// stop is asked for, the stop waits until the pause is lifted (and the resume is what is put
// back); paused while the stop is lent, the pause stays in the block and the stop is not lent
// again while it holds.
TEST(LevelStopLending, APauseOfAllThreadsIsNeverReplacedByALentStop)
{
    struct TCase {
        const char* name;
        bool pausedBefore;  // the request in force when the stop is asked for
        uint8_t levelAfter;
    };
    const TCase cases[] = {
        {"paused_before_the_stop", true, 0},
        {"paused_while_lent", false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        if (c.pausedBefore) problem.PauseAllThreads();
        else problem.UnpauseAllThreads();
        std::atomic<signed char> state{2};
        std::atomic<bool> result{false};
        std::thread stopper([&] { result = StopLevelThread(problem, state, CHILD, SPAWNER, false); });

        if (!c.pausedBefore) {
            ASSERT_TRUE(AwaitStopFor(problem, CHILD)) << "the stop was never lent";
            problem.PauseAllThreads();
        }
        // While paused, the block holds the pause whatever the stopper does.
        for (int look = 0; look < 200; ++look) {
            const TLevelStopRequest now = ReadStopRequest(problem);
            EXPECT_EQ(now.level, 1);
            EXPECT_EQ(now.target, TProblem::ALL_THREADS);
            if (now.level != 1) break;
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        if (c.pausedBefore) {
            problem.UnpauseAllThreads();
            EXPECT_TRUE(AwaitStopFor(problem, CHILD)) << "the stop was not lent after the resume";
        }
        state.store(0);
        stopper.join();

        EXPECT_TRUE(result.load());
        const TLevelStopRequest after = ReadStopRequest(problem);
        EXPECT_EQ(after.level, c.levelAfter);
        EXPECT_EQ(after.target, TProblem::ALL_THREADS);
    }
}

}  // namespace
