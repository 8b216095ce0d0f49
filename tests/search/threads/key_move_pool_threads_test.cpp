// The key-move thread pool: the same key sets as the single-threaded root search on problems
// with known keys, the hand-out of key moves, the thread-count adaptation, the time limit and
// stops, pauses and resumes from another thread. Every test ends with the registry empty and
// no search thread counted as running.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chess/problems/solve.h"
#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/thread_registry.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "search/support/allocation_faults.h"
#include "search/support/keyed_problems.h"
#include "search/support/mate_problem.h"

namespace {

struct TPoolRun {
    signed char result = 0;
    std::set<std::string> keys;
    bool timedOut = false;
};

// Solves `fen` as a mate in `moves` with the pool of `threads` workers (all solutions unless
// `mode` says otherwise).
TPoolRun RunPool(const std::string& fen, int moves, int threads,
                 unsigned char mode = SM_ALL_SOLUTIONS)
{
    TProblem problem;
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves)) << fen;
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = mode;
    const TChessboard position = root;
    TMultiThreadChessboard pool(root, threads);
    TMoves<TMove> solutions;
    TPoolRun run;
    run.result = pool.FindMateMultiThread<false, false>(plies, &solutions, false, &run.timedOut);
    for (const TMove& move : solutions) run.keys.insert(test_support::KeyMoveText(position, move));
    return run;
}

void ExpectNoMainThreadsRunning()
{
    EXPECT_EQ(ThreadCreator::Count(), 0u);
    EXPECT_EQ(g_nMainThreadsRunning.load(), 0);
    EXPECT_EQ(g_nMainThreadsRunningExclMTLThreads.load(), 0u);
}

struct TEquivalenceCase {
    const char* name;
    const char* fen;
    int moves;
};

TEST(KeyMovePool, FindsTheKeySetsOfTheSingleThreadedSearch)
{
    const TEquivalenceCase cases[] = {
        {"mate_in_one", "k7/8/1K6/8/8/8/8/7R w - - 0 1", 1},
        {"mate_in_two", "k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
        {"no_mate_in_two", "k7/8/8/8/8/8/8/K6R w - - 0 1", 2},
        {"mate_in_three", "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3},
        {"mate_in_four", "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4},
    };
    for (const TEquivalenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem oracleProblem;
        ASSERT_TRUE(test_support::SetUpMateProblem(oracleProblem, c.fen, c.moves));
        const std::set<std::string> oracle = test_support::FindKeyMoves(oracleProblem, c.moves);
        for (int threads : {2, 3, 8})
            for (int run = 0; run < 10; ++run) {
                SCOPED_TRACE(threads);
                const TPoolRun r = RunPool(c.fen, c.moves, threads);
                EXPECT_EQ(r.keys, oracle);
                EXPECT_EQ(r.result, oracle.empty() ? 0 : 1);
                ExpectNoMainThreadsRunning();
            }
    }
    EXPECT_EQ(RunPool("k7/8/1K6/8/8/8/8/7R w - - 0 1", 1, 4).keys,
              (std::set<std::string>{"Rh1-h8"}));
}

TEST(KeyMovePool, SolvesThePublishedKeySets)
{
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems()) {
        SCOPED_TRACE(c.name);
        for (int threads : {2, 4}) {
            EXPECT_EQ(RunPool(c.fen, c.moves, threads).keys, c.keys) << threads << " threads";
            const TPoolRun single = RunPool(c.fen, c.moves, threads, SM_ONE_SOLUTION);
            EXPECT_EQ(single.keys.size(), c.keys.empty() ? 0u : 1u);
            for (const std::string& key : single.keys) EXPECT_TRUE(c.keys.count(key)) << key;
        }
        ExpectNoMainThreadsRunning();
    }
}

// Problems whose keys fail the heuristics pass and are proved only in a later pass: a worker
// that closed such a key after its first failure would lose it. The key sets were checked by
// the plain minimax solver of the tests; the pool with four workers must find the same keys as
// the single-threaded search.
void ExpectPoolKeysOfLaterPasses(const TEquivalenceCase& c, const std::set<std::string>& keys)
{
    SCOPED_TRACE(c.name);
    TProblem oracleProblem;
    ASSERT_TRUE(test_support::SetUpMateProblem(oracleProblem, c.fen, c.moves));
    const std::set<std::string> single = test_support::FindKeyMoves(oracleProblem, c.moves);
    EXPECT_EQ(single, keys);
    const TPoolRun r = RunPool(c.fen, c.moves, 4);
    EXPECT_EQ(r.keys, single);
    EXPECT_EQ(r.result, 1);
    ExpectNoMainThreadsRunning();
}

TEST(KeyMovePool, KeepsTheKeysThatFailTheHeuristicsPassInMatesInFive)
{
    ExpectPoolKeysOfLaterPasses({"two_rooks_king_d5", "8/8/8/3k4/8/8/8/R3K2R w - - 0 1", 5},
                                {"Ra1-a5", "Rh1-h5"});
    ExpectPoolKeysOfLaterPasses({"two_rooks_king_b4", "8/8/8/8/1k6/8/8/R3K2R w - - 0 1", 5},
                                {"Ra1-c1", "Rh1-h5"});
}

TEST(KeyMovePool, KeepsTheKeysThatFailTheHeuristicsPassInMatesInSix)
{
    ExpectPoolKeysOfLaterPasses(
        {"two_rooks_king_d5", "8/8/8/3k4/8/8/8/R3K2R w - - 0 1", 6},
        {"Ke1-d1", "Ke1-d2", "Ke1-e2", "Ke1-f2", "Ra1-a2", "Ra1-a3", "Ra1-a4", "Ra1-a5", "Ra1-a6",
         "Ra1-a7", "Ra1-a8", "Ra1-c1", "Rh1-h2", "Rh1-h3", "Rh1-h4", "Rh1-h5", "Rh1-h6", "Rh1-h7",
         "Rh1-h8"});
    ExpectPoolKeysOfLaterPasses(
        {"two_rooks_king_c3", "8/8/8/8/8/2k5/8/R3K2R w - - 0 1", 6},
        {"Ke1-d1", "Ke1-e2", "Ke1-f2", "Ra1-a2", "Ra1-a4", "Ra1-a5", "Ra1-a6", "Ra1-a7", "Ra1-a8",
         "Ra1-b1", "Ra1-c1", "Ra1-d1", "Rh1-g1", "Rh1-h2", "Rh1-h3", "Rh1-h4", "Rh1-h5", "Rh1-h6",
         "Rh1-h7", "Rh1-h8"});
    ExpectPoolKeysOfLaterPasses({"two_rooks_king_and_pawn", "8/p7/8/8/3k4/8/8/R3K2R w - - 0 1", 6},
                                {"Ra1-a5", "Ra1:a7", "Rh1-h5"});
}

TEST(KeyMovePool, NoLegalWhiteMoveStartsNoWorker)
{
    const uint64_t started = ThreadCreator::StartedThreads();
    const TPoolRun r = RunPool("8/8/8/8/8/1k6/p7/K7 w - - 0 1", 2, 4);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.keys.empty());
    EXPECT_EQ(ThreadCreator::StartedThreads(), started);
    ExpectNoMainThreadsRunning();
}

TEST(KeyMovePool, HandsOutTheLeastHandedOutOpenMove)
{
    struct TCase {
        const char* name;
        std::vector<signed char> flags;
        std::vector<uint8_t> handedOut;
        std::vector<uint8_t> inProgress;
        uint8_t minCount;
        bool acceptShared;
        bool expected;
        uint8_t index;
        bool same;
    };
    const signed char OPEN = (signed char)254, AGAIN = (signed char)255;
    const TCase cases[] = {
        {"every_move_closed", {0, 1, 0}, {1, 1, 1}, {0, 0, 0}, 0, false, false, 0, false},
        {"min_count_above_every_count", {OPEN, AGAIN}, {0, 1}, {0, 0}, 2, false, false, 0, false},
        {"tie_goes_to_the_lower_index", {0, AGAIN, AGAIN}, {0, 1, 1}, {0, 0, 0}, 1, false, true, 1, false},
        {"fewest_hand_outs_win", {AGAIN, AGAIN, AGAIN}, {2, 1, 1}, {0, 0, 0}, 0, false, true, 1, false},
        {"count_255_never_qualifies", {AGAIN, AGAIN}, {255, 255}, {0, 0}, 0, false, false, 0, false},
        {"a_searched_move_is_not_shared", {OPEN}, {1}, {1}, 0, false, false, 0, false},
        {"shared_when_the_caller_accepts", {OPEN, 0}, {1, 1}, {1, 0}, 0, true, true, 0, true},
    };
    const bool option = g_bLetAnalyzeTheSameMoveInTwoThreads;
    g_bLetAnalyzeTheSameMoveInTwoThreads = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/8/2K5/8/8/8/8/7R w - - 0 1", 2));
        TMultiThreadChessboard pool(*problem.GetChessboard(), 2);
        std::vector<TMove> moves;
        for (std::size_t i = 0; i < c.flags.size(); ++i)
            moves.push_back(TMove{7, (unsigned char)(15 + 8 * i), 0, 0});
        pool.FillFirstMoves(moves.data(), (unsigned)moves.size());
        pool.m_openFlags = c.flags;
        pool.m_handedOut = c.handedOut;
        pool.m_inProgress = c.inProgress;
        TMove move{0, 0, 0, 0};
        uint8_t count = 0, index = 99, total = 0;
        bool same = c.acceptShared;
        ASSERT_EQ(pool.GetNextThreadMove(c.minCount, move, count, same, &index, &total), c.expected);
        if (!c.expected) continue;
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(move, moves[c.index]);
        EXPECT_EQ(count, c.handedOut[c.index]);
        EXPECT_EQ(pool.m_handedOut[c.index], c.handedOut[c.index] + 1);
        EXPECT_EQ(same, c.same);
        EXPECT_EQ(total, moves.size());
    }
    g_bLetAnalyzeTheSameMoveInTwoThreads = option;
}

TEST(KeyMovePool, AdaptsTheThreadCountOnce)
{
    TThreadAdaptation a{};
    a.depth = 14;
    a.mayRerun = true;
    a.threads = 4;
    a.keyMoves = 6;
    a.cpus = 4;
    unsigned char adapted = 0;
    EXPECT_EQ(AdaptThreadCount(a, adapted), -6);
    EXPECT_EQ(adapted, 1);
    EXPECT_EQ(AdaptThreadCount(a, adapted), 0) << "the rerun keeps its count";
    adapted = 0;
    a.miniature = true;
    EXPECT_EQ(AdaptThreadCount(a, adapted), 0);
    a.miniature = false;
    a.depth = 13;
    EXPECT_EQ(AdaptThreadCount(a, adapted), 0);
    a.depth = 14;
    a.keyMoves = 40;
    a.demand = 0;
    EXPECT_EQ(AdaptThreadCount(a, adapted), -6) << "many quiet key moves: half as many again";
}

// An opening position with queens on both sides, asked for a mate in seven that it does not
// have: its search takes far longer than the time limits and stops below.
constexpr const char* LONG_NO_MATE =
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
constexpr int LONG_MOVES = 7;
// A quieter long search for the stop cycles, a mate in five it does not have: its root is
// ordered quickly and its search takes seconds.
constexpr const char* LONG_QUIET = "1q1nk3/8/8/8/8/8/8/1Q2KBN1 w - - 0 1";
constexpr int QUIET_MOVES = 5;

// A lone white queen against one free black rook runs on one multithreading level.
TEST(KeyMovePool, SingleLevelForALoneQueenAgainstOneFreeRook)
{
    const struct {
        const char* name;
        const char* fen;
        unsigned char levels;
        bool safeMode;
        uint32_t heuristics;
        bool reduced;
    } cases[] = {
        {"queen_against_rook", "k7/1r6/8/8/8/8/8/K6Q w - - 0 1", 2, false, 0, true},
        {"one_level_already", "k7/1r6/8/8/8/8/8/K6Q w - - 0 1", 1, false, 0, false},
        {"safe_mode", "k7/1r6/8/8/8/8/8/K6Q w - - 0 1", 2, true, 0, false},
        {"second_white_figure", "k7/1r6/8/8/8/8/8/K5RQ w - - 0 1", 2, false, 0, false},
        {"free_black_bishop_too", "k7/1r6/8/8/8/8/6b1/K6Q w - - 0 1", 2, false, 0, false},
        {"forced_mate_search", "k7/1r6/8/8/8/8/8/K6Q w - - 0 1", 2, false, TChessboard::SH_FINDFORCEDMATE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 6));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(11, true, nullptr);
        root.m_byMode = 1;
        root.m_nSpecialHeuristics = c.heuristics;
        EXPECT_EQ(ShouldReduceToSingleLevel(root, c.levels, c.safeMode), c.reduced);
    }

    // A blocked black bishop does not count; with the strict edge heuristics and a lone white
    // figure the forced-mate search does not prevent the reduction.
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/1r6/8/8/8/8/6b1/K6Q w - - 0 1", 6));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(11, true, nullptr);
    root.m_byMode = 1;
    TThreadInfo& info = root.GetThreadInfo();
    info.m_arBlockedBlackFigures[2] = 1;
    root.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE | TChessboard::SH_KEEPKINGONTHEEDGE;
    info.m_bKeepKingOnEdgeStrict = info.m_bKeepKingOnEdgeAlmostStrict = 1;
    EXPECT_TRUE(ShouldReduceToSingleLevel(root, 2, false));
    info.m_bKeepKingOnEdgeAlmostStrict = 0;
    EXPECT_FALSE(ShouldReduceToSingleLevel(root, 2, false));
}

// A run of the pool decides the single level for a lone queen against one free rook from four
// plies on only, and by the solve's safe mode, not by whether the register was emptied.
TEST(KeyMovePool, ReducesToOneLevelFromFourPliesOutsideSafeMode)
{
    const struct {
        const char* name;
        int moves;
        bool clearRegister;
        bool safeMode;
        unsigned char levels;
    } cases[] = {
        {"mate_in_two_has_no_levels_to_reduce", 2, false, false, 2},
        {"register_emptied", 4, true, false, 1},
        {"safe_mode", 4, false, true, 2},
    };
    const bool clearing = g_bClearRegisterOnStartSolving;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_bClearRegisterOnStartSolving = c.clearRegister;
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/1r6/8/8/8/8/8/K6Q w - - 0 1", c.moves));
        TChessboard& root = *problem.GetChessboard();
        const int plies = 2 * c.moves - 1;
        root.PrepareFindMate(plies, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        problem.m_nMultithreadingLevels = 2;
        if (c.safeMode) problem.m_nOptions |= PO_SAFEMODE;
        TMultiThreadChessboard pool(root, 2);
        TMoves<TMove> solutions;
        bool timedOut = false;
        pool.FindMateMultiThread<false, false>(plies, &solutions, false, &timedOut);
        EXPECT_EQ(problem.m_nMultithreadingLevels, c.levels);
    }
    g_bClearRegisterOnStartSolving = clearing;
    ExpectNoMainThreadsRunning();
}

// The root's heuristics word each time the pool reports progress with its own board (the
// first report is the preparation's last step, before any worker starts). Workers report at
// the same time: the list is written under its lock.
const TChessboard* s_pReportingPool = nullptr;
std::mutex s_poolWordsLock;
std::vector<uint32_t> s_poolWords;
void RecordPoolWord(TChessboard* node, TChessboard*)
{
    if (node != s_pReportingPool) return;
    std::lock_guard<std::mutex> lock(s_poolWordsLock);
    s_poolWords.push_back(node->m_nSpecialHeuristics);
}

// A preliminary forced-mate pass on the pool: the workers start from the word with the king
// kept within the extended edge in place of the edge, and the thread record keeps the word the
// root was given, which the relaxation step that ends the pass puts back. The auxiliary search
// keeps the record's forced-mate settings, as the set-up of a long task leaves them.
TEST(KeyMovePool, APreliminaryForcedMatePassStartsWithinTheExtendedEdge)
{
    constexpr uint32_t FFM = TChessboard::SH_FINDFORCEDMATE, EDGE = TChessboard::SH_KEEPKINGONTHEEDGE,
                       WITHIN = TChessboard::SH_KEEPKINGWITHINEXTEDGE;
    for (const bool preliminary : {false, true}) {
        SCOPED_TRACE(preliminary);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 3));
        problem.m_bAuxMate = 1;
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(5, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        TThreadInfo& info = root.GetThreadInfo();
        root.m_nSpecialHeuristics = FFM | EDGE;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        info.m_bFFMExtraBit = preliminary;
        info.m_cFFMOtherHeuristics = -1;
        TMultiThreadChessboard pool(root, 2);
        s_pReportingPool = &pool;
        s_poolWords.clear();
        TChessboard::ProgressCallback = RecordPoolWord;
        TMoves<TMove> solutions;
        bool timedOut = false;
        const signed char result = pool.FindMateMultiThread<false, false>(5, &solutions, false, &timedOut);
        TChessboard::ProgressCallback = nullptr;
        EXPECT_EQ(result, 1);
        ASSERT_FALSE(s_poolWords.empty());
        EXPECT_EQ(s_poolWords[0], preliminary ? FFM | WITHIN : FFM | EDGE);
        if (!preliminary) continue;
        EXPECT_EQ(info.m_nSavedSHWord, FFM | EDGE);
        EXPECT_EQ(pool.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(pool.m_nSpecialHeuristics, FFM | EDGE);
        EXPECT_EQ(pool.m_nHeuristicsParams, pool.CalcHeuristicsParams<false>());
        EXPECT_EQ(info.m_bFFMExtraBit, 0);
    }
    ExpectNoMainThreadsRunning();
}

// The solve's settings bound the quicker-mate depth of the run: two moves are three plies.
TEST(KeyMovePool, TakesTheQuickerMateDepthOfTheSolve)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(5, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    EXPECT_EQ(problem.m_shLookForQuickerMateDepth, -1);
    TSolveSettingsOverride settings;
    settings.m_nQuickerMateDepth = 2;
    problem.m_pSolveParams = &settings;
    const TChessboard position = root;
    TMultiThreadChessboard pool(root, 2);
    TMoves<TMove> solutions;
    bool timedOut = false;
    EXPECT_EQ((pool.FindMateMultiThread<false, false>(5, &solutions, false, &timedOut)), 1);
    problem.m_pSolveParams = nullptr;
    EXPECT_EQ(problem.m_shLookForQuickerMateDepth, 3);
    ASSERT_EQ(solutions.size(), 1u);
    EXPECT_EQ(test_support::KeyMoveText(position, solutions[0]), "Kc3-b3");
    ExpectNoMainThreadsRunning();
}

// With the option that empties the register when a solve starts, the pool keeps a position
// planted in it only while the brute-force run's settings ask to keep the register.
TEST(KeyMovePool, KeepsTheRegisterAtTheStartOnlyForTheBruteForceRun)
{
    TProblem other;
    ASSERT_TRUE(test_support::SetUpMateProblem(other, "8/8/8/8/8/8/1R6/k1K5 w - - 0 1", 4));
    const unsigned char* planted = other.GetChessboard()->m_arBoard;
    const bool clearing = g_bClearRegisterOnStartSolving;
    g_bClearRegisterOnStartSolving = true;
    for (const int clearRegister : {-2, -1, 0}) {
        SCOPED_TRACE(clearRegister);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(5, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        TSolveSettingsOverride settings;
        settings.m_nClearRegister = static_cast<signed char>(clearRegister);
        // -2 stands for a run without published settings.
        problem.m_pSolveParams = clearRegister == -2 ? nullptr : &settings;
        problem.m_tempRegister.SetBucketCount(16384);
        problem.m_tempRegister.Insert<true>(9, planted, true);
        TMultiThreadChessboard pool(root, 2);
        TMoves<TMove> solutions;
        bool timedOut = false;
        EXPECT_EQ((pool.FindMateMultiThread<false, false>(5, &solutions, false, &timedOut)), 1);
        problem.m_pSolveParams = nullptr;
        EXPECT_EQ(problem.m_tempRegister.IsMate(9, planted, 0, 0) == TR_MATE, clearRegister == 0);
    }
    g_bClearRegisterOnStartSolving = clearing;
    ExpectNoMainThreadsRunning();
}

// A root of more than twenty plies in a mutual zugzwang (the rook pinned and guarded by the
// knight, every black move spoiling the defence) has its key from the zugzwang test: the run
// ends with it before any worker starts.
TEST(KeyMovePool, DeepDualZugzwangKeyBeforeTheWorkersStart)
{
    const uint64_t started = ThreadCreator::StartedThreads();
    const int32_t limit = TChessboard::nSolveMaxSeconds;
    TChessboard::nSolveMaxSeconds = 5;
    const TPoolRun r = RunPool("k7/1r6/K7/n2Q4/8/8/8/8 w - - 0 1", 11, 2, SM_ONE_SOLUTION);
    TChessboard::nSolveMaxSeconds = limit;
    EXPECT_EQ(r.result, 1);
    // Qd5-d8+ Rb8 Qd5+ Rb7 walks back into the zugzwang with moves to spare, so the registers
    // that the root's probes filled may prove that key first.
    ASSERT_EQ(r.keys.size(), 1u);
    EXPECT_TRUE(r.keys.count("Qd5-g8") || r.keys.count("Qd5-d8")) << *r.keys.begin();
    EXPECT_EQ(ThreadCreator::StartedThreads(), started);
    ExpectNoMainThreadsRunning();
}

// What the pool's calling thread hands the progress hook while it prepares the root: the
// nodes of each call, or its node array when it names no node. The first call for the pool's
// own board or without one stops the problem, so that the run ends before any worker starts.
struct TPreparationReport {
    const TChessboard* node;
    const TChessboard* nodes;
};
std::thread::id s_preparingThread;
TProblem* s_pPreparingProblem = nullptr;
const TChessboard* s_pPreparingPool = nullptr;
std::vector<TPreparationReport> s_preparationReports;
void RecordPreparation(TChessboard* node, TChessboard* nodes)
{
    if (std::this_thread::get_id() != s_preparingThread || (node && node != s_pPreparingPool))
        return;
    s_preparationReports.push_back({node, nodes});
    s_pPreparingProblem->StopAllThreads();
}

// A root of more than twenty plies gets the zugzwang test, and the progress hook then gets the
// node array the test searched on, whether or not the test found a key (the mutual zugzwang's
// key is reported, all solutions being asked, and the run goes on; the queen against the free
// rook has none); a root of nineteen plies has neither. The run returns 1 exactly when the
// preparation proved a key.
TEST(KeyMovePool, TheZugzwangTestOfADeepRootReportsItsNodes)
{
    const int32_t limit = TChessboard::nSolveMaxSeconds;
    TChessboard::nSolveMaxSeconds = 5;
    struct TCase {
        const char* fen;
        int moves;
        bool keyed;  // the preparation proves keys (the ordering's mates, the registers)
    };
    for (const TCase c : {TCase{"k7/1r6/K7/n2Q4/8/8/8/8 w - - 0 1", 11, true},
                          TCase{"k7/1r6/K7/n2Q4/8/8/8/8 w - - 0 1", 10, true},
                          TCase{"k7/1r6/8/8/8/8/8/K6Q w - - 0 1", 11, false}}) {
        const int moves = c.moves;
        SCOPED_TRACE(std::string(c.fen) + ", #" + std::to_string(moves));
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, moves));
        TChessboard& root = *problem.GetChessboard();
        const int plies = 2 * moves - 1;
        root.PrepareFindMate(plies, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        TMultiThreadChessboard pool(root, 2);
        s_preparingThread = std::this_thread::get_id();
        s_pPreparingProblem = &problem;
        s_pPreparingPool = &pool;
        s_preparationReports.clear();
        const uint64_t started = ThreadCreator::StartedThreads();
        TChessboard::ProgressCallback = RecordPreparation;
        TMoves<TMove> solutions;
        bool timedOut = false;
        const signed char result =
            pool.FindMateMultiThread<false, false>(plies, &solutions, false, &timedOut);
        TChessboard::ProgressCallback = nullptr;
        // The stop ends the run before any worker starts; the keys the preparation proved
        // make it a run with a solution all the same.
        EXPECT_EQ(!solutions.empty(), c.keyed);
        EXPECT_EQ(result, c.keyed ? 1 : 0);
        EXPECT_EQ(ThreadCreator::StartedThreads(), started);
        const bool deep = plies > 20;
        ASSERT_EQ(s_preparationReports.size(), deep ? 2u : 1u);
        if (deep) {
            EXPECT_EQ(s_preparationReports[0].node, nullptr);
            EXPECT_EQ(s_preparationReports[0].nodes, pool.m_pStack->m_pBoards);
        }
        // The last report is the preparation's last step.
        EXPECT_EQ(s_preparationReports.back().node, &pool);
        EXPECT_EQ(s_preparationReports.back().nodes, nullptr);
    }
    TChessboard::nSolveMaxSeconds = limit;
    ExpectNoMainThreadsRunning();
}

// Fails twice an allocation of one move on the pool's calling thread once the run stops its
// workers: the first solution is appended then.
const TProblem* s_pStoppingProblem = nullptr;
std::atomic<int> s_appendFailures{0};
void FailTheAppendAfterTheStop(std::size_t size)
{
    if (std::this_thread::get_id() != test_support::TAllocationFaults::Owner() ||
        size != sizeof(TMove))
        return;
    if (s_pStoppingProblem->m_nStopLevel.load() < 3 ||
        s_pStoppingProblem->m_shStopThread.load() != TProblem::ALL_THREADS ||
        s_appendFailures.load() >= 2)
        return;
    s_appendFailures.fetch_add(1);
    throw std::bad_alloc();
}

// In first-solution mode the key a worker proved is appended once the workers are collected:
// running out of memory then is counted and the append tried again, and the key is not lost.
TEST(KeyMovePool, TheFirstSolutionSurvivesRunningOutOfMemoryWhenItIsAppended)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(5, false, nullptr);
    problem.m_nSolutionMode = SM_ONE_SOLUTION;
    const TChessboard position = root;
    TMultiThreadChessboard pool(root, 2);
    TMoves<TMove> solutions;
    bool timedOut = false;
    const uint64_t started = ThreadCreator::StartedThreads();
    const int64_t reported = g_lBadAllocReported.load();
    s_pStoppingProblem = &problem;
    s_appendFailures = 0;
    signed char result = 0;
    {
        test_support::TAllocationFaults faults(FailTheAppendAfterTheStop);
        EXPECT_NO_THROW(
            (result = pool.FindMateMultiThread<false, false>(5, &solutions, false, &timedOut)));
    }
    EXPECT_GT(ThreadCreator::StartedThreads(), started) << "the workers proved the key";
    EXPECT_EQ(s_appendFailures.load(), 2);
    EXPECT_EQ(g_lBadAllocReported.load() - reported, 2);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(solutions.size(), 1u);
    EXPECT_EQ(test_support::KeyMoveText(position, solutions[0]), "Kc3-b3");
    ExpectNoMainThreadsRunning();
}

// Fails, on every thread but the one that opened the scope, the allocations of the size a
// worker's copy of the pool's record makes for the sea-snake path the test plants in it.
std::size_t s_plantedPathBytes = 0;
void FailTheWorkersRecordCopy(std::size_t size)
{
    if (std::this_thread::get_id() != test_support::TAllocationFaults::Owner() &&
        size == s_plantedPathBytes)
        throw std::bad_alloc();
}

// A worker copies the pool's node stack on its own thread: memory running out there fails the
// worker as a failing search does, so that a run whose every worker failed so reports the
// failure instead of a problem without a solution.
TEST(KeyMovePool, AWorkerThatCannotCopyTheStackFailsTheRun)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    for (unsigned char mode : {SM_ONE_SOLUTION, SM_ALL_SOLUTIONS}) {
        SCOPED_TRACE((int)mode);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(5, false, nullptr);
        problem.m_nSolutionMode = mode;
        // A path of an odd length, so that no other allocation of the run has its size.
        auto& path = root.GetThreadInfo().m_seaSnakeKingPath;
        path.assign(37, {});
        s_plantedPathBytes = path.size() * sizeof(path[0]);
        TMultiThreadChessboard pool(root, 2);
        TMoves<TMove> solutions;
        bool timedOut = false;
        std::string error;
        {
            test_support::TAllocationFaults faults(FailTheWorkersRecordCopy);
            try {
                pool.FindMateMultiThread<false, false>(5, &solutions, false, &timedOut);
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
        }
        EXPECT_NE(error.find("A search thread failed"), std::string::npos) << error;
        EXPECT_EQ(problem.m_nThreadsCompleted.load(), 2) << "every worker is counted as completed";
        ExpectNoMainThreadsRunning();
    }
}

// White in check with one move, Kh1-g1, and no mate in ten after it: the worker that takes
// the move searches far longer than the time limits, the other one finds no move and ends.
constexpr const char* LONE_MOVE_NO_MATE =
    "r1bqkb1r/pppp1ppp/2n5/4p3/2B1P3/3P1N2/PPP2nPP/RNBQR2K w kq - 0 1";
constexpr int LONE_MOVES = 10;

// The time limit ends a run in either wait, also while a worker searches and no other is left
// to finish: the first-solution wait would otherwise look at the clock only when a worker
// completes.
TEST(KeyMovePool, TheTimeLimitEndsTheRun)
{
    struct TCase {
        const char* name;
        const char* fen;
        int moves;
        int threads;
        unsigned char mode;
    };
    for (const TCase& c :
         {TCase{"all solutions", LONG_NO_MATE, LONG_MOVES, 4, SM_ALL_SOLUTIONS},
          TCase{"all solutions, one move", LONE_MOVE_NO_MATE, LONE_MOVES, 2, SM_ALL_SOLUTIONS},
          TCase{"first solution, one move", LONE_MOVE_NO_MATE, LONE_MOVES, 2, SM_ONE_SOLUTION}}) {
        SCOPED_TRACE(c.name);
        const int32_t limit = TChessboard::nSolveMaxSeconds;
        TChessboard::nSolveMaxSeconds = 1;
        auto run = std::async(std::launch::async,
                              [&c] { return RunPool(c.fen, c.moves, c.threads, c.mode); });
        const bool ended = run.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
        TChessboard::nSolveMaxSeconds = limit;
        ASSERT_TRUE(ended) << "the run did not end";
        const TPoolRun r = run.get();
        EXPECT_TRUE(r.timedOut);
        EXPECT_TRUE(r.keys.empty());
        ExpectNoMainThreadsRunning();
    }
}

TEST(KeyMovePool, StopPauseAndResumeFromAnotherThreadNeverHang)
{
    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, LONG_QUIET, QUIET_MOVES));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(2 * QUIET_MOVES - 1, false, nullptr);
        problem.m_nSolutionMode = cycle % 2 ? SM_ALL_SOLUTIONS : SM_ONE_SOLUTION;
        TMultiThreadChessboard pool(root, 8);
        auto run = std::async(std::launch::async, [&] {
            TMoves<TMove> solutions;
            bool timedOut = false;
            return pool.FindMateMultiThread<false, false>(2 * QUIET_MOVES - 1, &solutions, false,
                                                          &timedOut);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 5));
        problem.PauseAllThreads();
        std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 3));
        problem.UnpauseAllThreads();
        problem.StopAllThreads();
        // A stop that came before the run cleared the block is repeated until the run ends.
        bool ended = false;
        for (int wait = 0; wait < 6000 && !ended; ++wait) {
            ended = run.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
            if (!ended) problem.StopAllThreads();
        }
        ASSERT_TRUE(ended) << "the run hangs";
        EXPECT_EQ(run.get(), 0);
        ExpectNoMainThreadsRunning();
    }
}

}  // namespace
