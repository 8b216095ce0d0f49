#pragma once
// Solves for the tests of splits over level threads: the key-move pool (or one thread) with a
// given number of multithreading levels, a watchdog, and the check that nothing is left running.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>

#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/scheduler.h"
#include "chess/search/threads/thread_registry.h"
#include "search/support/mate_problem.h"

namespace test_support {

// Queen's mates in eight whose nodes after White's first full move lie deep enough to split:
// one with the black king in the corner region (few splits) and one centralised (hundreds).
inline constexpr const char* QUEEN_MATE = "8/8/8/8/8/8/k7/3QK3 w - - 0 1";
inline constexpr const char* DEEP_QUEEN_MATE = "8/8/8/4k3/8/8/8/3QK3 w - - 0 1";
inline constexpr int QUEEN_MATE_MOVES = 8;
// The keys the single-threaded search finds in the centralised one.
inline const std::set<std::string> DEEP_QUEEN_MATE_KEYS = {"Ke1-d2", "Ke1-e2", "Ke1-f2", "Qd1-d7", "Qd1-d8"};
// A rook's mate in ten whose nodes after White's first full move lie in the scheduler levels.
inline constexpr const char* ROOK_MATE = "7k/8/8/8/8/8/8/R3K3 w - - 0 1";
inline constexpr int ROOK_MATE_MOVES = 10;
// The keys the single-threaded search finds in it.
inline const std::set<std::string> ROOK_MATE_KEYS = {"Ra1-a7"};

struct TSplitRun {
    signed char result = 0;
    std::set<std::string> keys;
    uint64_t levelThreads = 0;
    uint64_t scheduledThreads = 0;
};

// Solves with the key-move pool of `threads` workers and `levels` multithreading levels (all
// solutions, with the problem's `options` besides); `during` runs on the test's thread while the
// solve goes on.
template <class F>
TSplitRun SplitSolve(const std::string& fen, int moves, int threads, unsigned char levels, F during,
                     unsigned char schedulerLevels = 0, uint32_t options = 0)
{
    TProblem problem;
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves)) << fen;
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    problem.m_nMultithreadingLevels = levels;
    problem.m_nSchedulerLevels = schedulerLevels;
    problem.m_nOptions |= options;
    const TChessboard position = root;
    const uint64_t before = g_nLevelThreadsStarted.load();
    const uint64_t scheduledBefore = TChessboard::TScheduler::s_nStartedThreads.load();
    TMoves<TMove> solutions;
    TSplitRun run;
    bool timedOut = false;
    auto solve = [&]() -> signed char {
        if (threads <= 1)
            return root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
        TMultiThreadChessboard pool(root, threads);
        return pool.FindMateMultiThread<false, false>(plies, &solutions, false, &timedOut);
    };
    auto done = std::async(std::launch::async, solve);
    during(problem, done);
    // The watchdog: a solve that does not end within 15 minutes (a sanitizer build is slow)
    // fails instead of hanging.
    if (done.wait_for(std::chrono::minutes(15)) != std::future_status::ready) {
        ADD_FAILURE() << "the solve did not end";
        problem.StopAllThreads();
    }
    run.result = done.get();
    for (const TMove& move : solutions) run.keys.insert(test_support::KeyMoveText(position, move));
    run.levelThreads = g_nLevelThreadsStarted.load() - before;
    run.scheduledThreads = TChessboard::TScheduler::s_nStartedThreads.load() - scheduledBefore;
    return run;
}

inline TSplitRun SplitSolve(const std::string& fen, int moves, int threads, unsigned char levels)
{
    return SplitSolve(fen, moves, threads, levels, [](TProblem&, std::future<signed char>&) {});
}

inline void ExpectNothingLeftRunning()
{
    EXPECT_EQ(ThreadCreator::Count(), 0u);
    EXPECT_EQ(g_nMainThreadsRunning.load(), 0);
    EXPECT_EQ(g_nMainThreadsRunningExclMTLThreads.load(), 0u);
    EXPECT_EQ(g_nLevelThreadsAlive.load(), 0);
    EXPECT_EQ(g_nAdditionalThreadsSpawned.load(), 0u);
    EXPECT_EQ(g_nAdditionalThreadsPlannedToSpawn.load(), 0u);
    EXPECT_EQ(TChessboard::TScheduler::s_nCreatedThreads.load(), 0u);
}

}  // namespace test_support
