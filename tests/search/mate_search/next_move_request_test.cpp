// Next-move requests served below the root: the move whose search the thread left for the
// request is no verdict of the node that searched it, neither a failure (the node would store
// "no mate" for a position it never searched whole) nor a mate (a black node would be mated
// by a reply it never refuted).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <set>
#include <thread>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/mate_problem.h"
#include "search/support/prepared_node.h"

namespace {

// The requests a search meets: one of `kind` for the node at `depth` plies, placed (addressed
// to all threads) by the progress report of the first white node nine plies from the end below
// each move of `below` (a white move of a white node, a reply of a black node).
struct TRequests {
    static inline TProblem* problem = nullptr;
    static inline const TChessboard* below = nullptr;
    static inline uint16_t depth = 0;
    static inline uint8_t kind = 1;
    static inline std::set<uint32_t> placed;

    static void Progress(TChessboard* node, TChessboard*)
    {
        if (!node || node->m_nPliesLeft != 9 || node->GetThreadInfo().m_nQuickerMateNesting) return;
        // The move of `below` the node lies under: White's move two plies up, Black's reply
        // one ply up.
        const TChessboard* parent = node->m_pParent;
        const TChessboard* moved = parent && parent->m_pParent == below ? parent
                                   : parent == below                    ? node
                                                                        : nullptr;
        if (!moved) return;
        const TMove& move = moved->m_lastMove;
        if (!placed.insert((uint32_t)move.from << 8 | move.to).second) return;
        test_support::PlaceNextMoveRequest(*problem, depth);
        problem->LockStop();
        problem->m_nRequestKind = kind;
        problem->UnlockStop();
    }

    static void Arm(TProblem& p, const TChessboard& node, uint8_t requestKind)
    {
        problem = &p;
        below = &node;
        depth = node.m_nPliesLeft;
        kind = requestKind;
        placed.clear();
        TChessboard::ProgressCallback = &Progress;
    }
    static void Disarm() { TChessboard::ProgressCallback = nullptr; }
};

// A white node eleven plies from the end that mates in six (Kf2, Qd1 against Ka3), every one
// of whose candidates is interrupted by a request for the node itself as soon as its search
// reaches a white node nine plies from the end. Re-queued (kinds 1 and 2), each interrupted
// candidate is searched again and the node's mate is found and stored. Dropped (kind 0), the
// candidates the node never searched whole leave its failure unproven: it answers -1 and
// stores no "no mate", which every later search of the position would believe.
TEST(NextMoveRequests, AWhiteNodeStoresNoVerdictForCandidatesItDropped)
{
    struct TCase {
        uint8_t kind;
        signed char result;
        bool mateStored;
    };
    for (const TCase& c : {TCase{0, -1, false}, TCase{1, 1, true}, TCase{2, 1, true}}) {
        SCOPED_TRACE((int)c.kind);
        TProblem problem;
        TChessboard& root =
            test_support::PreparedRoot(problem, "8/8/8/8/8/8/k7/3QK3 w - - 0 1", 13);
        // Ke1-f2 Ka2-a3
        TChessboard* node = test_support::PlayedLine(root, {{4, 13, 0, 0}, {8, 16, 0, 0}});
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->m_nPliesLeft, 11);
        node->m_byMode = 2;
        TRequests::Arm(problem, *node, c.kind);
        const signed char result = node->FindMate_WhiteMoves<false, 0, false>(true);
        TRequests::Disarm();
        EXPECT_FALSE(TRequests::placed.empty()) << "no candidate was interrupted";
        EXPECT_EQ(result, c.result);
        const char stored = problem.m_tempRegister.IsMate(11, node->m_arBoard, 0, 0);
        EXPECT_NE(stored, TR_NO_MATE);
        if (c.mateStored) EXPECT_EQ(stored, TR_MATE);
        EXPECT_EQ(problem.m_nStopLevel.load(), 0) << "the request was not served";
        EXPECT_EQ(node->GetThreadInfo().m_nLeftForNextMoveDepth, 0);
    }
}

// A black node ten plies from the end with a single reply (Kh8, h7, a4 against Kf7, h6, Bd5:
// only a4-a3), after which White has no mate in five. The request for the node itself comes
// while that reply is searched: the white node below answers 1 only to let the black node go
// on. Re-queued, the reply, the last one, is searched again and refutes the node; dropped, it
// leaves the node unproven. Taken for mated, it would make the node mated.
TEST(NextMoveRequests, ABlackNodeIsNotMatedByAReplyItDidNotSearch)
{
    struct TCase {
        uint8_t kind;
        signed char result;
    };
    for (const TCase& c : {TCase{0, -1}, TCase{1, 0}, TCase{2, 0}}) {
        SCOPED_TRACE((int)c.kind);
        TProblem problem;
        TChessboard& root =
            test_support::PreparedRoot(problem, "7k/5K1p/7P/8/p1B5/8/8/8 w - - 0 1", 11);
        TChessboard* node = test_support::PlayedLine(root, {{26, 35, 0, 0}});  // Bc4-d5
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->m_nPliesLeft, 10);
        node->m_byMode = 2;
        TRequests::Arm(problem, *node, c.kind);
        const signed char result = node->FindMate_BlackMoves<false, 0>();
        TRequests::Disarm();
        EXPECT_EQ(TRequests::placed.size(), 1u) << "the reply was not interrupted";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(problem.m_nStopLevel.load(), 0) << "the request was not served";
        EXPECT_EQ(node->GetThreadInfo().m_nLeftForNextMoveDepth, 0);
    }
}

// Requests for the root while it searches a key move (the first one that reaches a white node
// nine plies from the end), moving it to the end of the list (setting 2): the second comes
// while the key move is searched last, where no poll of the key-move loop follows its search,
// so the root itself must see that the search was left. It serves the request, searches the
// key move again and finds the keys of a search without requests; the key move taken for
// refuted would be a key lost, and the request would stay in force.
struct TKeyMoveRequests {
    static inline TProblem* problem = nullptr;
    static inline std::set<std::string> keys;
    static inline TMove key{0, 0, 0, 0};
    static inline int placed = 0;
    static inline bool lastPlacedLast = false;

    static void Progress(TChessboard* node, TChessboard*)
    {
        if (placed >= 2 || !node || node->m_nPliesLeft != 9 || node->GetThreadInfo().m_nQuickerMateNesting ||
            problem->m_nStopLevel.load() != 0)
            return;
        const TChessboard* root = problem->GetChessboard();
        const TChessboard* reply = node->m_pParent;
        if (!reply || reply->m_pParent != root) return;
        const TMove& move = reply->m_lastMove;
        if (placed == 0 && !keys.count(test_support::KeyMoveText(*root, move))) return;
        if (placed == 0) key = move;
        if (!(move == key)) return;
        const TThreadInfo& info = node->GetThreadInfo();
        const uint16_t depth = root->m_nPliesLeft;
        lastPlacedLast = info.m_arCurMoveIndex[depth] + 1 == info.m_arMoveCount[depth];
        ++placed;
        test_support::PlaceNextMoveRequest(*problem, depth);
        problem->LockStop();
        problem->m_nRequestKind = 2;
        problem->UnlockStop();
    }
};

TEST(NextMoveRequests, TheRootSearchesAgainAKeyMoveARequestInterruptedLast)
{
    const char* fen = "8/8/8/8/8/k7/5K2/3Q4 w - - 0 1";  // mate in six
    TProblem plain;
    ASSERT_TRUE(test_support::SetUpMateProblem(plain, fen, 6));
    TKeyMoveRequests::keys = test_support::FindKeyMoves(plain, 6);
    ASSERT_FALSE(TKeyMoveRequests::keys.empty());

    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, 6));
    TKeyMoveRequests::problem = &problem;
    TKeyMoveRequests::placed = 0;
    TChessboard::ProgressCallback = &TKeyMoveRequests::Progress;
    const std::set<std::string> found = test_support::FindKeyMoves(problem, 6);
    TChessboard::ProgressCallback = nullptr;
    ASSERT_EQ(TKeyMoveRequests::placed, 2);
    EXPECT_TRUE(TKeyMoveRequests::lastPlacedLast) << "the second request came before the last key move";
    EXPECT_EQ(found, TKeyMoveRequests::keys);
    EXPECT_EQ(problem.m_nStopLevel.load(), 0) << "the request was not served";
    EXPECT_EQ(problem.GetChessboard()->GetThreadInfo().m_nLeftForNextMoveDepth, 0);
}

// A request for the root, posted while another request stood (the user's pause of all threads,
// or a stop aimed at a thread of another branch), placed once the search of a key move reaches
// a white node nine plies from the end, or by the root's own report after the last key move of
// a pass (the request then meets no poll of that pass, and the pass's end serves it). The root
// serves it and puts back the request it replaced: a pause holds the search again until the
// user resumes it, a stop aimed at another thread is still in force when the search ends.
// Either way the keys are those of a search without requests.
struct TStandingRequest {
    static inline TProblem* problem = nullptr;
    static inline std::set<std::string> keys;
    static inline uint8_t level = 0;
    static inline int16_t thread = TProblem::ALL_THREADS;
    static inline bool afterLastKeyMove = false;
    static inline std::atomic<bool> posted{false};

    static void Progress(TChessboard* node, TChessboard*)
    {
        if (posted.load() || !node || problem->m_nStopLevel.load() != 0) return;
        const TChessboard* root = problem->GetChessboard();
        if (afterLastKeyMove) {
            const TThreadInfo& info = root->GetThreadInfo();
            if (node != root || info.m_arCurMoveIndex[root->m_nPliesLeft] + 1 !=
                                    info.m_arMoveCount[root->m_nPliesLeft])
                return;
        } else {
            const TChessboard* reply = node->m_pParent;
            if (node->m_nPliesLeft != 9 || node->GetThreadInfo().m_nQuickerMateNesting || !reply ||
                reply->m_pParent != root ||
                !keys.count(test_support::KeyMoveText(*root, reply->m_lastMove)))
                return;
        }
        problem->ForceSetStopThreadUnlessFullStop(level, thread);
        if (problem->PostNextMoveRequest(TProblem::ALL_THREADS, root->m_nPliesLeft, 2)) posted = true;
    }
};

TEST(NextMoveRequests, TheRequestARootRequestReplacedComesBack)
{
    const char* fen = "8/8/8/8/8/k7/5K2/3Q4 w - - 0 1";  // mate in six
    TProblem plain;
    ASSERT_TRUE(test_support::SetUpMateProblem(plain, fen, 6));
    TStandingRequest::keys = test_support::FindKeyMoves(plain, 6);
    ASSERT_FALSE(TStandingRequest::keys.empty());

    struct TCase {
        const char* name;
        uint8_t level;
        int16_t thread;
        bool afterLastKeyMove;
    };
    for (const TCase& c :
         {TCase{"pause", 1, TProblem::ALL_THREADS, false}, TCase{"stop of thread 7", 3, 7, false},
          TCase{"pause, after the last key move", 1, TProblem::ALL_THREADS, true},
          TCase{"stop of thread 7, after the last key move", 3, 7, true}}) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, 6));
        TStandingRequest::problem = &problem;
        TStandingRequest::level = c.level;
        TStandingRequest::thread = c.thread;
        TStandingRequest::afterLastKeyMove = c.afterLastKeyMove;
        TStandingRequest::posted = false;
        TChessboard::ProgressCallback = &TStandingRequest::Progress;
        std::future<std::set<std::string>> search =
            std::async(std::launch::async, [&] { return test_support::FindKeyMoves(problem, 6); });
        if (c.level == 1) {
            // The search holds on the pause put back; the test resumes it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!(TStandingRequest::posted.load() && problem.m_nStopLevel.load() != 2) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(TStandingRequest::posted.load());
            EXPECT_EQ(problem.m_nStopLevel.load(), 1) << "the pause did not come back";
            EXPECT_EQ(problem.m_shStopThread.load(), TProblem::ALL_THREADS);
            EXPECT_NE(search.wait_for(std::chrono::milliseconds(300)), std::future_status::ready)
                << "the search did not hold on the pause";
            problem.UnpauseAllThreads();
        }
        const std::set<std::string> found = search.get();
        TChessboard::ProgressCallback = nullptr;
        EXPECT_TRUE(TStandingRequest::posted.load());
        EXPECT_EQ(found, TStandingRequest::keys);
        if (c.level == 3) {
            EXPECT_EQ(problem.m_nStopLevel.load(), 3) << "the stop aimed at thread 7 did not come back";
            EXPECT_EQ(problem.m_shStopThread.load(), 7);
        }
        EXPECT_EQ(problem.GetChessboard()->GetThreadInfo().m_nLeftForNextMoveDepth, 0);
    }
}

// A level-2 request that no thread may serve any more (it expired, and the request it replaced,
// put back in its place, expired alike) holds neither level of the search: only a pause makes
// them sleep. White's level (Kg6 and Ra1 against Kh8, mate in two) and Black's level after
// Ra1-a7 (Kg8 only, then Ra8#) each run on a thread of their own, so that a level that slept on
// is seen: after ten seconds the test stops it.
TEST(NextMoveRequests, AnExpiredRequestHoldsNoLevel)
{
    for (const bool whiteLevel : {true, false}) {
        SCOPED_TRACE(whiteLevel ? "white level" : "black level");
        TProblem problem;
        TChessboard& root = test_support::PreparedRoot(problem, "7k/8/6K1/8/8/8/8/R7 w - - 0 1", 3);
        TChessboard* node = whiteLevel ? &root : test_support::PlayedLine(root, {{0, 48, 0, 0}});
        ASSERT_NE(node, nullptr);
        problem.LockStop();
        problem.m_nRequestDepth = 0;
        problem.m_nRequestKind = 1;
        problem.m_nRequestTime = (uint64_t)std::time(nullptr) - 2000;
        problem.m_nSavedStopLevel = 2;
        problem.m_shSavedStopThread = TProblem::ALL_THREADS;
        problem.m_shStopThread.store(TProblem::ALL_THREADS);
        problem.m_nStopLevel.store(2);
        problem.UnlockStop();
        std::future<signed char> search = std::async(std::launch::async, [&] {
            return whiteLevel ? node->FindMate_WhiteMoves<false, 0, false>(false)
                              : node->FindMate_BlackMoves<false, 0>();
        });
        const bool finished = search.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!finished) {
            problem.LockStop();
            problem.m_nStopLevel.store(3);
            problem.UnlockStop();
        }
        EXPECT_TRUE(finished) << "the level slept on the request";
        EXPECT_EQ(search.get(), 1);
    }
}

}  // namespace
