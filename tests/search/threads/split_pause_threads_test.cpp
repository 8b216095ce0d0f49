// Pauses of a solve split over level threads at three multithreading levels with four workers:
// while a pause stands no thread searches a node (the stop lent to a sibling after a mate never
// replaces the pause), and after the resumes the solve finds the keys of an undisturbed solve.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "search/support/level_split_run.h"
#include "support/sanitizer_build.h"

namespace {

// Pauses until the block shows a stop lent to one thread (a spawner stops its siblings after a
// mate), or after `ms` milliseconds; true when the pause met a lent stop.
bool PauseDuringALend(TProblem& problem, std::future<signed char>& done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool lent = false;
    while (!lent && std::chrono::steady_clock::now() < until &&
           done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const TLevelStopRequest r = ReadStopRequest(problem);
        lent = r.level == 3 && r.target != TProblem::ALL_THREADS;
        if (!lent) std::this_thread::yield();
    }
    problem.PauseAllThreads();
    return lent;
}

// A ThreadSanitizer build lends so seldom and so briefly that its pauses seldom meet a lend; it
// makes fewer pauses and does not require one to.
#if defined(TARNWICK_THREAD_SANITIZER)
constexpr bool SLOW_LENDS = true;
#else
constexpr bool SLOW_LENDS = false;
#endif

TEST(SplitPauses, NoNodeIsSearchedWhilePausedAndTheKeysStay)
{
    int pauses = 0, duringLends = 0;
    uint64_t nodesWhilePaused = 0;
    const test_support::TSplitRun run = test_support::SplitSolve(
        test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 4, 3,
        [&](TProblem& problem, std::future<signed char>& done) {
            // Until three pauses have met a lent stop, or the solve ends.
            for (; pauses < (SLOW_LENDS ? 8 : 40) && duringLends < 3; ++pauses) {
                if (done.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) break;
                if (PauseDuringALend(problem, done, 1000)) ++duringLends;
                // The threads notice the pause at their next poll, before their next move; a
                // search inside an ordering or a quicker-mate probe finishes first (on a busy
                // machine that takes a while).
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                const uint64_t nodes = problem.m_nNodesTotal.load();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                nodesWhilePaused += problem.m_nNodesTotal.load() - nodes;
                problem.UnpauseAllThreads();
            }
        });
    if (!SLOW_LENDS) {
        EXPECT_GT(duringLends, 0) << "no pause of " << pauses << " met a stop lent to a sibling";
    }
    EXPECT_EQ(nodesWhilePaused, 0u);
    EXPECT_GT(run.levelThreads, 0u);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.keys, test_support::DEEP_QUEEN_MATE_KEYS);
    test_support::ExpectNothingLeftRunning();
}

}  // namespace
