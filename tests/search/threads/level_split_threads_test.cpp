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
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// The node arrays the progress hook is handed without a board. With `s_holdLevelThreads` the
// hook also holds every level thread at the first node it reports (the spawning node's copy,
// before it takes a move) until the stop for the spawning thread has been placed: the stop then
// cuts threads that are still searching however slowly a busy machine runs them, where a stop
// placed after a pause would need them to search longer than the pause.
std::mutex s_spawnReportsLock;
std::vector<const TChessboard*> s_spawnReports;
std::atomic<bool> s_holdLevelThreads{false};
std::atomic<int> s_heldLevelThreads{0};
std::atomic<bool> s_spawnStopPlaced{false};
void RecordSpawnReport(TChessboard* node, TChessboard* nodes)
{
    if (node) {
        if (!s_holdLevelThreads.load() || node->GetThreadInfo().m_shThreadId == 1) return;
        s_heldLevelThreads.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!s_spawnStopPlaced.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    std::lock_guard<std::mutex> lock(s_spawnReportsLock);
    s_spawnReports.push_back(nodes);
}

// Whether a spawn proves the mate (a thread's mate stops the others), every thread comes back
// without one, or a stop aimed at the spawning thread cuts the threads while they search, the
// progress hook gets each thread's node array once.
TEST(LevelSplits, TheSpawnReportsEachThreadsNodes)
{
    struct TCase {
        const char* fen;
        int plies;
        bool stopped;
        signed char result;
    };
    const TCase cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, false, 1},
        {"k7/8/8/8/8/8/8/K6R w - - 0 1", 3, false, 0},
        // An opening with no mate in five, whose threads are held until the stop is placed.
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", 9, true,
         LEVEL_SPLIT_STOPPED},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        TChessboard& node = test_support::PreparedRoot(problem, c.fen, c.plies);
        node.m_nTaskPlies = (uint16_t)(node.m_nPliesLeft + 2);  // one full move played before
        TThreadInfo& info = node.GetThreadInfo();
        info.m_shThreadId = 1;
        info.m_nThreadsPerLevel = 4;
        TMove moves[256];
        const int n = LegalMoves(node, moves);
        s_spawnReports.clear();
        s_holdLevelThreads = c.stopped;
        s_heldLevelThreads = 0;
        s_spawnStopPlaced = false;
        const uint64_t before = g_nLevelThreadsStarted.load();
        std::thread stopper;
        int held = 0;
        if (c.stopped)
            stopper = std::thread([&] {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
                while (s_heldLevelThreads.load() < 4 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                held = s_heldLevelThreads.load();
                problem.TrySetStopThread(3, 1);
                s_spawnStopPlaced = true;
            });
        TChessboard::ProgressCallback = RecordSpawnReport;
        const signed char result = node.FindMate_WhiteMoves_MultiThread<false, 0, false>(
            (unsigned char)n, moves, false, false);
        TChessboard::ProgressCallback = nullptr;
        if (stopper.joinable()) stopper.join();
        s_holdLevelThreads = false;
        if (c.stopped) {
            EXPECT_EQ(held, 4) << "the stop came before every thread was searching";
        }
        EXPECT_EQ(result, c.result);
        const uint64_t started = g_nLevelThreadsStarted.load() - before;
        EXPECT_EQ(started, 4u);
        EXPECT_EQ(s_spawnReports.size(), started);
        const std::set<const TChessboard*> arrays(s_spawnReports.begin(), s_spawnReports.end());
        EXPECT_EQ(arrays.size(), s_spawnReports.size()) << "one call per thread";
        EXPECT_EQ(arrays.count(node.m_pStack->m_pBoards), 0u) << "the threads' own arrays";
        EXPECT_EQ(arrays.count(nullptr), 0u);
        ExpectNothingLeftRunning();
    }
}

// The thread count a forced rerun replaced caps a split only while the problem runs on two
// threads or more: on one thread the split takes its threads per level.
TEST(LevelSplits, TheReplacedThreadCountCapsASplitOnlyOnSeveralThreads)
{
    struct TCase {
        unsigned char threads;
        unsigned char replaced;  // the count a forced rerun replaced, 0 none
        uint64_t started;
    };
    for (const TCase c : {TCase{1, 2, 4}, TCase{4, 2, 2}, TCase{4, 0, 4}}) {
        SCOPED_TRACE(testing::Message() << int(c.threads) << " threads, " << int(c.replaced) << " replaced");
        TProblem problem;
        TChessboard& node = test_support::PreparedRoot(problem, "k7/8/8/8/8/8/8/K6R w - - 0 1", 3);
        node.m_nTaskPlies = (uint16_t)(node.m_nPliesLeft + 2);  // one full move played before
        problem.m_nThreads = c.threads;
        problem.m_nOrigThreads = c.replaced;
        TThreadInfo& info = node.GetThreadInfo();
        info.m_shThreadId = 1;
        info.m_nThreadsPerLevel = 4;
        TMove moves[256];
        const int n = LegalMoves(node, moves);
        const uint64_t before = g_nLevelThreadsStarted.load();
        EXPECT_EQ((node.FindMate_WhiteMoves_MultiThread<false, 0, false>((unsigned char)n, moves, false, false)), 0);
        EXPECT_EQ(g_nLevelThreadsStarted.load() - before, c.started);
        ExpectNothingLeftRunning();
    }
}

// The most additional splits alive at once, read by the threads of an additional split (ids
// from the problem's additional ones) at their progress reports, which they make while their
// spawner waits for them: the count is read inside a split, not looked at from outside, where a
// look left unscheduled on a busy machine for the few milliseconds near the end of the solve in
// which processors go idle would see none.
std::atomic<int> s_mostAdditionalSplits{0};
void RecordAdditionalSplits(TChessboard* node, TChessboard*)
{
    if (!node || node->GetThreadInfo().m_shThreadId < FIRST_ADDITIONAL_LEVEL_THREAD_ID) return;
    const int alive = (int)g_nAdditionalThreadsSpawned.load();
    int most = s_mostAdditionalSplits.load();
    while (alive > most && !s_mostAdditionalSplits.compare_exchange_weak(most, alive)) {
    }
}

// Processors left idle near the end of a two-level solve take additional splits: the hardware
// threads of the machine (here taken as 64) are the budget, not the solve's own thread count,
// which the threads of the first levels already fill.
TEST(LevelSplits, IdleProcessorsTakeAdditionalSplitsAtTwoLevels)
{
    const uint64_t machine = g_nTotalCPUs;
    g_nTotalCPUs = 64;
    s_mostAdditionalSplits = 0;
    TChessboard::ProgressCallback = RecordAdditionalSplits;
    const TSplitRun run = SplitSolve(test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 2, 2);
    TChessboard::ProgressCallback = nullptr;
    g_nTotalCPUs = machine;
    EXPECT_EQ(run.result, 1);
    EXPECT_GT(s_mostAdditionalSplits.load(), 0);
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
