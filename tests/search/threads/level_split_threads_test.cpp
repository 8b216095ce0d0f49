// Splits over level threads: the key sets of the single-threaded search at every thread count
// and number of multithreading levels, splits really made where the levels allow them, the
// children's ids of a split the live budget cuts, and pauses, resumes and a stop during a split
// solve. Every solve ends with the registry empty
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
#include "board/support/legal_moves.h"
#include "search/support/keyed_problems.h"
#include "search/support/level_split_run.h"
#include "search/support/prepared_node.h"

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

// Two auxiliary-mate splits of the first level, with three threads each planned and four
// threads per level: thread 1's split gets all three, thread 2's only the two the budget has
// spare. Each child's id is its block's own whatever the budget granted (7-9 and 10-11): ids
// counted from the granted threads (8-9 for thread 2) would be those of thread 1's children, and
// a stop aimed at one of them would cut the other split's search.
TEST(LevelSplits, AnAuxiliarySplitCutByTheBudgetKeepsItsOwnIds)
{
    struct TCase {
        int16_t spawner;
        int spare;  // level threads left to the split by the budget
        std::set<int16_t> ids;
    };
    const uint64_t threads = g_nThreads.exchange(3);
    for (const TCase& c : {TCase{1, 64, {7, 8, 9}}, TCase{2, 2, {10, 11}}}) {
        SCOPED_TRACE(c.spawner);
        TProblem problem;
        TChessboard& node = test_support::PreparedRoot(problem, test_support::ROOK_MATE, 3);
        node.m_nTaskPlies = (uint16_t)(node.m_nPliesLeft + 2);  // one full move played before
        problem.m_bAuxMate = 1;
        TThreadInfo& info = node.GetThreadInfo();
        info.m_shThreadId = c.spawner;
        info.m_nThreadsPerLevel = 4;
        TMove moves[256];
        const int n = LegalMoves(node, moves);
        {
            CLevelThreadGrant elsewhere;
            ASSERT_TRUE(elsewhere.Take((unsigned)std::max(LevelThreadBudget() - c.spare, 0)));
            const signed char result =
                node.FindMate_WhiteMoves_MultiThread<false, 0, false>((unsigned char)n, moves, false, false);
            ASSERT_NE(result, (signed char)0x80) << "no thread started";
        }
        std::set<int16_t> children;
        for (int16_t id = 0; id < FIRST_ADDITIONAL_LEVEL_THREAD_ID; ++id)
            if (problem.m_pParentThreadOf && problem.m_pParentThreadOf[id] == c.spawner) children.insert(id);
        EXPECT_EQ(children, c.ids);
        ExpectNothingLeftRunning();
    }
    g_nThreads = threads;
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
