// What a split over level threads books: an exact "no mate" for a node whose list is whole, a
// doubtful verdict for one whose list lost moves that might mate before the split (passive
// moves or the worst moves taken out by the heuristics), nothing for a split cut by a stop for
// its own thread; and the extra split of a level thread's own first node, whose thread was
// granted one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/level_threads.h"
#include "search/support/level_split_run.h"
#include "search/support/prepared_node.h"

namespace {

using B = TChessboard;

// King and bishop against king after Ke1-d1 Kh8-g8, thirteen plies from the end of a mate in
// eight: no move mates. The node hands two bishop moves to two level threads.
TEST(SplitVerdicts, AFailedSplitIsDoubtfulWhenTheListLostMoves)
{
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "moves_removed" : "whole_list");
        TProblem problem;
        TChessboard& root = test_support::PreparedRoot(problem, "7k/8/8/8/8/8/8/1B2K3 w - - 0 1", 15);
        problem.m_nMultithreadingLevels = 2;
        TThreadInfo& info = root.GetThreadInfo();
        info.m_nThreadsPerLevel = 2;
        TChessboard* node =
            test_support::PlayedLine(root, {TMove{4, 3, 0, 0}, TMove{63, 62, 0, 0}});
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->m_nPliesLeft, 13);
        node->m_byMode = 1;
        node->m_nSpecialHeuristics = B::SH_SKIPWORSTWHITEMOVES;
        info.m_bSkipPassiveWhiteMoves = 1;
        node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
        TMove moves[2] = {{1, 10, 0, 0}, {1, 19, 0, 0}};  // Bb1-c2, Bb1-d3
        const uint64_t before = g_nLevelThreadsStarted.load();
        signed char result = 1;
        ASSERT_TRUE(
            (node->__SplitWhiteNode<false, 0, false>(2, moves, true, removed, false, false, result)));
        EXPECT_GT(g_nLevelThreadsStarted.load(), before);
        EXPECT_EQ(result, removed ? -1 : 0);
        TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
        EXPECT_EQ(reg.IsMate(13, node->m_arBoard, 0, 0), removed ? TR_NOT_FOUND : TR_NO_MATE);
        if (removed) {
            EXPECT_EQ(reg.IsMate(13, node->m_arBoard, node->m_nSpecialHeuristics, node->m_nHeuristicsParams),
                      TR_DOUBTFUL);
        }
        test_support::ExpectNothingLeftRunning();
    }
}

// A level split that a stop for its own thread cuts is no verdict. Here the stop for the
// spawning thread (2) is lent to one of its level threads, and while that thread holds it a stop
// for the spawner's parent thread (1) comes: the block then holds the parent's stop (the
// parent's own split would hand it down again), not the spawner's, yet the node must store no
// "no mate" for the moves it never finished searching. Queen against rook thirteen plies from
// the end, every white move split over two threads, which search for about a second. The
// first of them to report progress plays both requests: it asks the spawner to stop, waits
// until the spawner lends it that stop, and puts the parent's stop in its place.
struct TCutBySpawnersStop {
    static constexpr int16_t PARENT = 1, SPAWNER = 2;
    static inline TProblem* problem = nullptr;
    static inline std::atomic<bool> claimed{false};
    static inline std::atomic<bool> replaced{false};

    static void Progress(TChessboard* board, TChessboard*)
    {
        if (!board) return;
        const int16_t self = board->GetThreadInfo().m_shThreadId;
        if (self == SPAWNER || claimed.exchange(true)) return;
        EXPECT_EQ(problem->TrySetStopThread(3, SPAWNER), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!HoldsStopFor(*problem, self))
            if (std::chrono::steady_clock::now() > deadline) return;
            else std::this_thread::yield();
        replaced = problem->ForceSetStopThreadUnlessFullStop(3, PARENT);
    }
};

TEST(SplitVerdicts, ASplitCutByAStopForItsThreadStoresNothing)
{
    using T = TCutBySpawnersStop;
    TProblem problem;
    TChessboard& root = test_support::PreparedRoot(problem, "8/8/2r5/4k3/8/8/8/3QK3 w - - 0 1", 15);
    problem.m_nMultithreadingLevels = 2;
    TThreadInfo& info = root.GetThreadInfo();
    info.m_nThreadsPerLevel = 2;
    info.m_shThreadId = T::SPAWNER;
    problem.SetParentThreadOf(T::PARENT, T::SPAWNER);
    TChessboard* node =
        test_support::PlayedLine(root, {TMove{4, 12, 0, 0}, TMove{36, 37, 0, 0}});  // Ke1-e2 Ke5-f5
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->m_nPliesLeft, 13);
    TMove moves[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned char count = mate_search::GenerateWhiteMoves(*node, moves);
    T::problem = &problem;
    T::claimed = false;
    T::replaced = false;
    TChessboard::ProgressCallback = &T::Progress;
    signed char result = 1;
    const bool took =
        node->__SplitWhiteNode<false, 0, false>(count, moves, true, false, false, false, result);
    TChessboard::ProgressCallback = nullptr;
    ASSERT_TRUE(T::replaced.load()) << "no level thread was lent the spawner's stop";
    EXPECT_TRUE(took);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(problem.m_tempRegister.IsMate(13, node->m_arBoard, 0, 0), TR_NOT_FOUND);
    EXPECT_TRUE(HoldsStopFor(problem, T::PARENT)) << "the parent's stop went";
    test_support::ExpectNothingLeftRunning();
}

// A level thread whose siblings all ended before it began gets the extra split at its first
// node, the one that takes its moves from its split's shared list, when 21 plies or more are
// left: it claims its thread's grant for as long as its split runs. The node lies twenty-one
// plies from the end of a mate in twelve, one move above the single multithreading level. A
// mate found in that split is stored, a failure is not: the node's list is its spawner's, which
// books its own verdict. All threads are paused while the node splits: the split's threads wait
// in their candidate loops, so that the grant is seen taken while they exist.
TEST(SplitVerdicts, ALevelThreadsFirstNodeMakesTheExtraSplitOfItsThread)
{
    struct TCase {
        const char* name;
        const char* fen;
        TMove line[2];
        TMove moves[2];
        signed char result;
        char stored;
        // The split's threads reach their candidate loops (the queen's do not: each proves the
        // position's mate in one at its entry, so their split may be over before it is seen).
        bool held;
    };
    const TCase cases[] = {
        // Kb6, Qd6 against Ka8 after Qd4-d6+ Kb8-a8: Qd8#, Qf8#.
        {"mating_moves", "1k6/8/1K6/8/3Q4/8/8/8 w - - 0 1", {{27, 43, 0, 0}, {57, 56, 0, 0}},
         {{43, 59, 0, 0}, {43, 61, 0, 0}}, 1, TR_MATE, false},
        // Kc6, Nf6, Pa6 against Ka8, Pa7 after Ng4-f6 Kb8-a8: Kc7 and Nd7 stalemate.
        {"stalemating_moves", "1k6/p7/P1K5/8/6N1/8/8/8 w - - 0 1", {{30, 45, 0, 0}, {57, 56, 0, 0}},
         {{42, 50, 0, 0}, {45, 51, 0, 0}}, 0, TR_NOT_FOUND, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& root = test_support::PreparedRoot(problem, c.fen, 23);
        problem.m_nMultithreadingLevels = 1;
        TThreadInfo& info = root.GetThreadInfo();
        info.m_nThreadsPerLevel = 2;
        TChessboard* node = test_support::PlayedLine(root, {c.line[0], c.line[1]});
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->m_nPliesLeft, 21);
        // The node as a level thread's first one, its thread holding the grant.
        TSharedCandidateMoves list;
        FillSharedList(list, c.moves, 2);
        info.m_nHandOverMode = 3;
        info.m_pSharedCandidates = &list;
        info.m_bExtraThreadAllowed = 1;
        // Deeper than the levels a split waits for the second pass.
        problem.m_bForceSchedulerSwitch = 1;
        node->m_byMode = 2;
        std::atomic_ref<uint8_t> taken(info.m_bExtraThreadTaken);
        problem.PauseAllThreads();
        const uint64_t before = g_nLevelThreadsStarted.load();
        // Without the register look-ups, which find the queen's mate in one before the list.
        auto search = std::async(std::launch::async,
                                 [&] { return node->FindMate_WhiteMoves<false, 0, false>(false); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_nLevelThreadsStarted.load() < before + 2 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(g_nLevelThreadsStarted.load(), before + 2) << "the node did not split";
        if (c.held) EXPECT_EQ(taken.load(), 1) << "the split does not hold the grant";
        problem.UnpauseAllThreads();
        EXPECT_EQ(search.get(), c.result);
        EXPECT_EQ(taken.load(), 0) << "the grant was not given back";
        EXPECT_EQ(problem.m_tempRegister.IsMate(21, node->m_arBoard, 0, 0), c.stored);
        test_support::ExpectNothingLeftRunning();
    }
}

}  // namespace
