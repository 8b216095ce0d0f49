// Splits over level threads: the key sets of the single-threaded search at every thread count
// and number of multithreading levels, splits really made where the levels allow them, and
// pauses, resumes and a stop during a split solve. Every solve ends with the registry empty
// and no search or level thread counted as running.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/thread_registry.h"
#include "chess/util/cpu_count.h"
#include "search/support/keyed_problems.h"
#include "search/support/level_split_run.h"

namespace {

using test_support::ExpectNothingLeftRunning;
using test_support::SplitSolve;
using test_support::TSplitRun;

TEST(LevelSplits, KeySetsDoNotDependOnThreadsOrLevels)
{
    // The centralised queen's mate splits hundreds of nodes; a split that loses a thread's
    // mate loses its keys. (The slow sweep compares with a single-threaded run.)
    struct TCase { int threads; unsigned char levels; };
    for (const TCase c : {TCase{2, 2}, TCase{4, 3}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << int(c.levels) << " levels");
        const TSplitRun run = SplitSolve(test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES,
                                         c.threads, c.levels);
        EXPECT_EQ(run.keys, test_support::DEEP_QUEEN_MATE_KEYS);
        EXPECT_EQ(run.result, 1);
        // With two levels the nodes after White's first full move are split.
        EXPECT_GT(run.levelThreads, 0u);
        ExpectNothingLeftRunning();
    }
}

// Another split holds all of the program's level threads but `spare`: with one spare no split
// can start (a split needs two threads), with three the solve still splits.
TEST(LevelSplits, ASpentBudgetFallsBackToTheSerialSearch)
{
    struct TCase {
        int spare;
        bool splits;
    };
    for (const TCase c : {TCase{1, false}, TCase{3, true}}) {
        SCOPED_TRACE(c.spare);
        TSplitRun run;
        {
            CLevelThreadGrant elsewhere;
            ASSERT_TRUE(elsewhere.Take((unsigned)(LevelThreadBudget() - c.spare)));
            run = SplitSolve(test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 4, 2);
        }
        EXPECT_EQ(run.levelThreads > 0, c.splits);
        EXPECT_EQ(run.keys, test_support::DEEP_QUEEN_MATE_KEYS);
        ExpectNothingLeftRunning();
    }
}

// Processors left idle near the end of a two-level solve take additional splits: the hardware
// threads of the machine (here taken as 64) are the budget, not the solve's own thread count,
// which the threads of the first levels already fill.
TEST(LevelSplits, IdleProcessorsTakeAdditionalSplitsAtTwoLevels)
{
    const uint64_t machine = g_nTotalCPUs;
    g_nTotalCPUs = 64;
    int most = 0;
    const TSplitRun run = SplitSolve(test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 2, 2,
                                     [&](TProblem&, std::future<signed char>& done) {
                                         while (done.wait_for(std::chrono::microseconds(50)) !=
                                                std::future_status::ready)
                                             most = std::max(most, g_nAdditionalThreadsSpawned.load());
                                     });
    g_nTotalCPUs = machine;
    EXPECT_EQ(run.result, 1);
    EXPECT_GT(most, 0);
    ExpectNothingLeftRunning();
}

TEST(LevelSplits, SmallProblemsKeepTheirPublishedKeys)
{
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems()) {
        SCOPED_TRACE(c.name);
        for (unsigned char levels : {2, 3}) {
            EXPECT_EQ(SplitSolve(c.fen, c.moves, 4, levels).keys, c.keys) << int(levels) << " levels";
            ExpectNothingLeftRunning();
        }
    }
}

// 200 pauses and resumes (or as many as the solve lasts) at random moments of the search.
void PauseAndResume(TProblem& problem, std::future<signed char>& done, int& cycles)
{
    for (; cycles < 200; ++cycles) {
        if (done.wait_for(std::chrono::milliseconds(2)) == std::future_status::ready) break;
        problem.PauseAllThreads();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        problem.UnpauseAllThreads();
    }
}

TEST(LevelSplits, PausesAndResumesDuringASplitSolveChangeNothing)
{
    int cycles = 0;
    const TSplitRun run = SplitSolve(test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 4, 2,
                                     [&](TProblem& problem, std::future<signed char>& done) {
                                         PauseAndResume(problem, done, cycles);
                                     });
    EXPECT_GT(cycles, 0);
    EXPECT_GT(run.levelThreads, 0u);
    EXPECT_EQ(run.keys, test_support::DEEP_QUEEN_MATE_KEYS);
    ExpectNothingLeftRunning();
}

TEST(SchedulerThreads, ScheduledSolvesKeepTheKeysAndSurvivePauses)
{
    const TSplitRun plain = SplitSolve(test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 1, 1,
                                       [](TProblem&, std::future<signed char>&) {});
    EXPECT_EQ(plain.scheduledThreads, 0u);
    ASSERT_FALSE(plain.keys.empty());
    int cycles = 0;
    const TSplitRun scheduled = SplitSolve(
        test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 1, 1,
        [&](TProblem& problem, std::future<signed char>& done) { PauseAndResume(problem, done, cycles); },
        6);
    EXPECT_GT(scheduled.scheduledThreads, 0u) << "the nodes after White's first move are scheduled";
    EXPECT_GT(cycles, 0);
    EXPECT_EQ(scheduled.keys, plain.keys);
    ExpectNothingLeftRunning();
}

TEST(LevelSplits, AStopDuringASplitOrScheduledSolveEndsEveryThread)
{
    struct TCase {
        const char* fen;
        int moves, threads;
        unsigned char levels, schedulerLevels;
    };
    const TCase cases[] = {
        {test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 4, 2, 0},
        {test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 2, 2, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        SplitSolve(c.fen, c.moves, c.threads, c.levels,
                   [](TProblem& problem, std::future<signed char>& done) {
                       done.wait_for(std::chrono::milliseconds(300));
                       problem.m_bStopRequested = 1;
                       problem.StopAllThreads();
                   },
                   c.schedulerLevels);
        ExpectNothingLeftRunning();
    }
}

}  // namespace
