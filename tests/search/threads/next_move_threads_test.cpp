// Next-move requests that reach a thread whose search another thread waits for: the search the
// thread left for the request is no verdict. The spawner of a split never sees a request aimed
// at one of its level threads alone, so it books whatever the split answers: a share taken as
// failed would store "no mate" for a mated node, and the 1 a thread answers for the black node
// above the split (to let it go on) would store a mate for a node that has none. A key-move
// worker asked for its next key move takes another one and leaves the one it was searching
// open, for a later pass: closed, it would count as not mating.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/shared_move_list.h"
#include "search/support/level_split_run.h"
#include "search/support/prepared_node.h"

namespace {

// The level thread that searches `move` asks, from the first white node nine plies from the
// end below it, for a next-move request of kind 1 aimed at the node `depth` plies from the
// end, addressed to that thread alone (or to all threads). It asks once the other thread has
// taken its move, so that with three moves one is left for the asking thread to go on with.
struct TLevelThreadRequest {
    static inline TProblem* problem = nullptr;
    static inline TMove move{0, 0, 0, 0};
    static inline uint16_t depth = 0;
    static inline bool forAll = false;
    static inline std::atomic<bool> placed{false};

    static unsigned char TakenCount(TSharedCandidateMoves& list)
    {
        while (list.m_csNextIndex.exchange(1, std::memory_order_acquire)) std::this_thread::yield();
        const unsigned char taken = list.m_ucNextIndex;
        list.m_csNextIndex.store(0, std::memory_order_release);
        return taken;
    }

    static void Progress(TChessboard* node, TChessboard*)
    {
        if (!node || node->m_nPliesLeft != 9 || node->GetThreadInfo().m_nQuickerMateNesting) return;
        const TChessboard* split = node;
        while (split && split->m_nPliesLeft < 12) split = split->m_pParent;
        if (!split || split->m_nPliesLeft != 12 || !(split->m_lastMove == move)) return;
        if (placed.exchange(true)) return;
        TThreadInfo& info = node->GetThreadInfo();
        auto& list = *static_cast<TSharedCandidateMoves*>(info.m_pSharedCandidates);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (list.m_ucCount > 2 && TakenCount(list) < 2 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        test_support::PlaceNextMoveRequest(*problem, depth);
        if (forAll) return;
        problem->LockStop();
        problem->m_shStopThread.store(info.m_shThreadId);
        problem->UnlockStop();
    }
};

// Nodes thirteen plies from the end of a mate in eight, whose moves two level threads share;
// the thread that searches the first of them is asked to move on at the node itself, at the
// node above the split or at the black node directly above it. King and queen against king
// after Ke1-e2 Ke5-e6: Qd1-d8 mates in seven, Qd1-a4 does not. Queen against rook after
// Ke1-e2 Ke5-f5: no move mates in seven.
TEST(NextMoveSplits, ALevelThreadsShareLeftForARequestIsNoVerdict)
{
    struct TCase {
        const char* name;
        const char* fen;
        TMove line[2];
        TMove moves[3];
        unsigned char count;
        uint16_t depth;
        bool forAll;
        signed char result;
    };
    constexpr TMove Qd8{3, 59, 0, 0}, Qa4{3, 24, 0, 0}, Qd2{3, 11, 0, 0}, Qd3{3, 19, 0, 0},
                    Qd4{3, 27, 0, 0};
    const TCase cases[] = {
        // The thread's first node serves the request: the interrupted move is searched again.
        {"at_the_node", "8/8/8/4k3/8/8/8/3QK3 w - - 0 1", {{4, 12, 0, 0}, {36, 44, 0, 0}},
         {Qd8, Qa4}, 2, 13, false, 1},
        // Addressed to all threads, the request is served by the first of them whose node
        // sees it: for the other one it is gone, and its interrupted move is searched again.
        {"at_the_node_for_all", "8/8/8/4k3/8/8/8/3QK3 w - - 0 1", {{4, 12, 0, 0}, {36, 44, 0, 0}},
         {Qd8, Qa4}, 2, 13, true, 1},
        // For a node above the split the share is unproven: the split is neither mated nor not.
        {"two_above", "8/8/8/4k3/8/8/8/3QK3 w - - 0 1", {{4, 12, 0, 0}, {36, 44, 0, 0}},
         {Qd8, Qa4}, 2, 15, false, -1},
        // The thread answers 1 for the black node above the split, which would take it for a
        // mate found by the split.
        {"black_node_above", "8/8/2r5/4k3/8/8/8/3QK3 w - - 0 1", {{4, 12, 0, 0}, {36, 37, 0, 0}},
         {Qd2, Qd3, Qd4}, 3, 14, false, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& root = test_support::PreparedRoot(problem, c.fen, 15);
        problem.m_nMultithreadingLevels = 2;
        root.GetThreadInfo().m_nThreadsPerLevel = 2;
        TChessboard* node = test_support::PlayedLine(root, {c.line[0], c.line[1]});
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->m_nPliesLeft, 13);
        node->m_byMode = 2;
        TMove moves[3] = {c.moves[0], c.moves[1], c.moves[2]};
        using T = TLevelThreadRequest;
        T::problem = &problem;
        T::move = c.moves[0];
        T::depth = c.depth;
        T::forAll = c.forAll;
        T::placed = false;
        TChessboard::ProgressCallback = &T::Progress;
        signed char result = 0;
        const bool took = node->__SplitWhiteNode<false, 0, false>(c.count, moves, true, false, true,
                                                                  false, result);
        TChessboard::ProgressCallback = nullptr;
        ASSERT_TRUE(T::placed.load()) << "no level thread met the request";
        EXPECT_TRUE(took);
        EXPECT_EQ(result, c.result);
        const char stored = problem.m_tempRegister.IsMate(13, node->m_arBoard, 0, 0);
        if (c.result == 1) {
            EXPECT_EQ(stored, TR_MATE);
        } else {
            EXPECT_NE(stored, TR_MATE);
            EXPECT_NE(stored, TR_NO_MATE);
        }
        test_support::ExpectNothingLeftRunning();
    }
}

// A next-move request for the root of a key-move worker, placed from the first white node nine
// plies from the end below one of the `candidates` key moves (searched in pass two when
// `passTwo`) and addressed to that worker alone. The key move the worker left and the first one
// it reports once it has served the request are recorded.
struct TWorkerRequest {
    static inline std::mutex lock;
    static inline std::set<std::string> candidates;
    static inline bool passTwo = false;
    static inline bool placed = false;
    static inline int16_t thread = -1;
    static inline std::string left, next;

    static void Progress(TChessboard* node, TChessboard*)
    {
        if (!node || node->m_nPliesLeft != 9 || node->GetThreadInfo().m_nQuickerMateNesting) return;
        const TChessboard* key = node;
        while (key && key->m_nPliesLeft + 1 < key->m_nTaskPlies) key = key->m_pParent;
        if (!key || !key->m_pParent || key->m_nPliesLeft + 1 != key->m_nTaskPlies) return;
        const TChessboard& root = *key->m_pParent;
        const std::string text = test_support::KeyMoveText(root, key->m_lastMove);
        const int16_t id = node->GetThreadInfo().m_shThreadId;
        TProblem& problem = *node->m_pProblem;
        std::lock_guard<std::mutex> guard(lock);
        if (!placed) {
            if (!candidates.count(text) || (passTwo && root.m_byMode != 2)) return;
            placed = true;
            thread = id;
            left = text;
            test_support::PlaceNextMoveRequest(problem, root.m_nPliesLeft);
            problem.LockStop();
            problem.m_shStopThread.store(id);
            problem.UnlockStop();
        } else if (next.empty() && id == thread && problem.m_nStopLevel.load() == 0) {
            next = text;
        }
    }
};

// The worker moves on: its next key move is another one, while the one it left stays open and
// is searched again once the others were handed out as often, in a later pass. Left in pass
// two (the relaxation switched off, so that keys the heuristics miss are proved there), the key
// move is not closed as not mating: every key is still found.
TEST(NextMoveWorkers, AWorkerAskedForTheNextKeyMoveMovesOnAndTheMoveItLeftStaysOpen)
{
    struct TCase {
        const char* name;
        const char* fen;
        int moves;
        uint32_t options;
        bool passTwo;
        std::set<std::string> candidates;
        std::set<std::string> keys;
    };
    const std::set<std::string> rookKeys = {
        "Ke1-d1", "Ke1-d2", "Ke1-e2", "Ke1-f2", "Ra1-a2", "Ra1-a3", "Ra1-a4", "Ra1-a5", "Ra1-a6", "Ra1-a7",
        "Ra1-a8", "Ra1-c1", "Rh1-h2", "Rh1-h3", "Rh1-h4", "Rh1-h5", "Rh1-h6", "Rh1-h7", "Rh1-h8"};
    const TCase cases[] = {
        {"pass_one", test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 0, false,
         {"Ke1-d2"}, test_support::DEEP_QUEEN_MATE_KEYS},
        {"pass_two", "8/8/8/3k4/8/8/8/R3K2R w - - 0 1", 6, PO_DONTRELAXHEURISTICS, true, rookKeys,
         rookKeys},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        using T = TWorkerRequest;
        T::candidates = c.candidates;
        T::passTwo = c.passTwo;
        T::placed = false;
        T::thread = -1;
        T::left.clear();
        T::next.clear();
        TChessboard::ProgressCallback = &T::Progress;
        const test_support::TSplitRun run = test_support::SplitSolve(
            c.fen, c.moves, 2, 0, [](TProblem&, std::future<signed char>&) {}, 0, c.options);
        TChessboard::ProgressCallback = nullptr;
        ASSERT_TRUE(T::placed) << "no worker met the request";
        EXPECT_NE(T::next, T::left) << "the worker searched the move it left again";
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.keys, c.keys);
        test_support::ExpectNothingLeftRunning();
    }
}

}  // namespace
