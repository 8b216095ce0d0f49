// Stopping a level thread lends it the stop block and puts back the request in force; a pause of
// all threads is never replaced by the lent stop; a split's spawner waits out a stop meant for
// an unrelated thread without holding its depth's mutex.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "chess/problems/problem.h"
#include "chess/search/threads/level_threads.h"
#include "support/mutex_watch.h"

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

// After a mate, while a stop meant for an unrelated thread stands, the spawner waits for it to
// go without holding its depth's mutex: the thread that stop is meant for may be waiting, in its
// own split of the same depth, for that mutex. Here another thread sees the mutex taken by the
// spawner and then free again while the foreign stop still stands, and only then withdraws it;
// the searching sibling is stopped afterwards and the block is left empty.
TEST(LevelStopLending, AForeignStopIsWaitedOutWithoutHoldingTheDepthMutex)
{
    constexpr int16_t UNRELATED = 2;  // neither the spawner nor an ancestor of its threads
    constexpr unsigned DEPTH = 4;
    TProblem problem;
    std::deque<TChessboard::TThreadInfoForMultithreadingLevels> records(2);
    records[0].m_shThreadId = CHILD;  // the one that mated
    records[0].m_cState.store(0);
    records[1].m_shThreadId = CHILD + 1;  // still searching
    records[1].m_cState.store(2);
    ASSERT_TRUE(problem.ForceSetStopThreadUnlessFullStop(3, UNRELATED));

    // The sibling's stop can come only once the foreign stop went; the sibling ends when it
    // came (or, should it never come, a while later, so that a fault fails the test).
    std::atomic<bool> withdrawn{false};
    std::thread sibling([&] {
        while (!withdrawn.load()) std::this_thread::yield();
        AwaitStopFor(problem, CHILD + 1);
        records[1].m_cState.store(0);
    });
    std::recursive_mutex& depth = g_csFindMate_WhiteMoves_MultiThread_StopThreads[DEPTH];
    test_support::TMutexWatch watch;
    bool foreignStood = false;
    std::thread other([&] {
        watch = test_support::WatchTakenThenFree(depth);
        foreignStood = HoldsStopFor(problem, UNRELATED);
        EXPECT_TRUE(problem.ClearThreadStop(UNRELATED));
        withdrawn = true;
    });
    StopOtherThreads(problem, records, SPAWNER, DEPTH);
    other.join();
    sibling.join();

    EXPECT_TRUE(watch.taken);
    EXPECT_TRUE(watch.freeAgain) << "the spawner held its depth's mutex while it waited";
    EXPECT_TRUE(foreignStood) << "the foreign stop went before it was withdrawn";
    EXPECT_EQ(records[1].m_cState.load(), 0);
    EXPECT_EQ(problem.m_nStopLevel.load(), 0);
}

}  // namespace
