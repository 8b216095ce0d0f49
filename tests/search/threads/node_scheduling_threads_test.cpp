// A white node's candidates under its time-slice scheduler, on real scheduled threads: the
// wait before the scheduler is made, the start retried once the scheduler's own threads give
// back the slots they hold, the scheduler given up after the first candidate, and what the
// logging instance writes for the mates the scheduled threads find.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/scheduler.h"
#include "chess/search/threads/white_level_scheduling_impl.h"
#include "chess/util/memory_info.h"
#include "search/support/allocation_faults.h"
#include "search/support/level_split_run.h"
#include "search/support/mate_problem.h"
#include "search/support/own_directory.h"

namespace {

using namespace std::chrono_literals;
using TScheduler = TChessboard::TScheduler;

void SetSchedulerState(TThreadInfo& info, uint8_t state)
{
    std::atomic_ref<uint8_t>(info.m_nSchedulerState).store(state);
}

// A node two plies below the root of the rook's mate in ten, inside the scheduler levels of
// one multithreading level: it gets a scheduler when nothing holds its thread.
struct TCreationNode {
    TProblem problem;
    TChessboard node;
    TCreationNode()
    {
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, test_support::ROOK_MATE, 10));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(19, false, nullptr);
        problem.m_nMultithreadingLevels = 1;
        problem.m_nSchedulerLevels = 6;
        node = root;
        node.m_pParent = &root;
        node.m_nPliesLeft = 17;
    }
    struct TMade {
        bool made, end;
        signed char verdict;
    };
    TMade Create()
    {
        TMade r{false, false, -1};
        r.made = mate_search::CreateNodeScheduler(node, 0, true, r.end, r.verdict) != nullptr;
        return r;
    }
};

TEST(SchedulerCreation, ThePauseAndTheSchedulersHoldWaitUntilReleased)
{
    struct TCase {
        const char* name;
        bool pause;         // a pause of all threads, else the scheduler holding the thread
        bool cut;           // released by a cut from the scheduler instead
    } const cases[] = {
        {"pause_resumed", true, false},
        {"held_resumed", false, false},
        {"held_cut", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCreationNode t;
        TThreadInfo& info = t.node.GetThreadInfo();
        if (c.pause) t.problem.PauseAllThreads();
        else SetSchedulerState(info, 1);
        auto made = std::async(std::launch::async, [&] { return t.Create(); });
        EXPECT_EQ(made.wait_for(150ms), std::future_status::timeout) << "no wait before the scheduler";
        if (c.pause) t.problem.UnpauseAllThreads();
        else SetSchedulerState(info, c.cut ? 2 : 0);
        const TCreationNode::TMade r = made.get();
        EXPECT_EQ(r.made, !c.cut);
        EXPECT_EQ(r.end, c.cut);
        if (c.cut) {
            EXPECT_EQ(r.verdict, 0);
        }
    }
}

// A request for a node above ends the node with the candidate loop's answer (1 lets the black
// node directly above go on with its next reply); one for the node itself is its candidate
// loop's to serve, so the scheduler is made and the request stays.
TEST(SchedulerCreation, NextMoveRequestsAboveEndTheNode)
{
    struct TCase {
        uint16_t depth;
        bool made;
        signed char verdict;
    } const cases[] = {{18, false, 1}, {19, false, 0}, {17, true, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.depth);
        TCreationNode t;
        test_support::PlaceNextMoveRequest(t.problem, c.depth);
        const TCreationNode::TMade r = t.Create();
        EXPECT_EQ(r.made, c.made);
        EXPECT_EQ(r.end, !c.made);
        if (!c.made) {
            EXPECT_EQ(r.verdict, c.verdict);
        }
        EXPECT_EQ(t.problem.m_nStopLevel.load(), 2);
    }
}

TEST(SchedulerCreation, TheThreadsNoSchedulerByteAndAZugzwangSquareKeepTheNodeUnscheduled)
{
    struct TCase {
        const char* name;
        void (*set)(TThreadInfo&);
        bool made;
    } const cases[] = {
        {"nothing set", [](TThreadInfo&) {}, true},
        {"no-scheduler byte", [](TThreadInfo& i) { i.m_bWhiteMovesFlag = 1; }, false},
        {"zugzwang main square", [](TThreadInfo& i) { i.m_cLastZugzwangSquare = 27; }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCreationNode t;
        c.set(t.node.GetThreadInfo());
        const TCreationNode::TMade r = t.Create();
        EXPECT_EQ(r.made, c.made);
        EXPECT_FALSE(r.end);
    }
}

// A scheduler that fails while it is made, otherwise than for want of memory (here its clock
// throws), leaves the node without one: the node searches its candidates itself, and nothing
// is left registered for its plies.
TEST(SchedulerCreation, AFailureWhileMakingTheSchedulerLeavesTheNodeWithout)
{
    struct TThrowingClock {
        static int64_t Now() { throw std::runtime_error("no clock"); }
    };
    TCreationNode t;
    TScheduler::s_pfnNowMs = &TThrowingClock::Now;
    TCreationNode::TMade r{};
    EXPECT_NO_THROW(r = t.Create());
    TScheduler::s_pfnNowMs = &TScheduler::SteadyNowMs;
    EXPECT_FALSE(r.made);
    EXPECT_FALSE(r.end);
    EXPECT_TRUE(t.node.GetThreadInfo().m_mapSchedulers.empty());
}

// The root of a problem as a scheduled node (no multithreading levels, one scheduler level:
// the deepest slices), with the candidates named in `order`.
template <bool bLog>
struct TScheduledNode {
    TProblem problem;
    TChessboard* root = nullptr;
    std::vector<TMove> moves;
    unsigned char skipped = 0, repetitions = 0;
    std::unique_ptr<TScheduler> scheduler;
    std::unique_ptr<mate_search::TNodeScheduling<bLog>> scheduling;

    TScheduledNode(const char* fen, int movesToMate, const std::vector<std::string>& order,
                   bool sorted = false)
    {
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, movesToMate));
        root = problem.GetChessboard();
        root->PrepareFindMate((uint16_t)(2 * movesToMate - 1), false, nullptr);
        EXPECT_NE(root->m_pStack, nullptr);
        problem.m_nMultithreadingLevels = 0;
        problem.m_nSchedulerLevels = 1;
        TMove all[mate_search::MOVE_LIST_CAPACITY + 1];
        const unsigned n = mate_search::GenerateWhiteMoves(*root, all);
        for (const std::string& text : order)
            for (unsigned j = 0; j < n; ++j)
                if (test_support::KeyMoveText(*root, all[j]) == text) moves.push_back(all[j]);
        EXPECT_EQ(moves.size(), order.size());
        scheduler = std::make_unique<TScheduler>(root, nullptr, 0);
        scheduling = std::make_unique<mate_search::TNodeScheduling<bLog>>(
            *root, *scheduler, moves.data(), (unsigned)moves.size(), skipped, repetitions, nullptr,
            sorted);
    }
    ~TScheduledNode()
    {
        scheduling.reset();
        scheduler.reset();
    }

    // Candidate i, made in the node's next slot and handed to the scheduler.
    int Candidate(unsigned i, bool& searchInline)
    {
        TChessboard local;
        TChessboard* child = MakeChildCopyInline(*root, local);
        TMove made = moves[i];
        const bool legal = child->MakeWhiteMove<0, false, false>(made);
        EXPECT_TRUE(legal);
        if (bLog && mate_search::LogsMoves<bLog>()) child->LogMove(made, true);
        return scheduling->Candidate(child, i, searchInline);
    }
    // The candidates from 0 on until one gives the node its verdict.
    int Run()
    {
        for (unsigned i = 0; i < moves.size(); ++i) {
            bool searchInline = false;
            const int r = Candidate(i, searchInline);
            EXPECT_FALSE(searchInline);
            if (r != mate_search::TNodeScheduling<bLog>::GO_ON) return r;
        }
        return scheduling->Finish();
    }
};

// Mate in two, key Kd7-c6.
constexpr const char* QUIET_KING_KEY = "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1";

// When the node may no longer use its scheduler after its first candidate's verdict, that
// verdict is booked (a mate ends the node) and the node goes on without the scheduler.
TEST(NodeScheduling, TheFirstCandidateLeavesTheSchedulerOnceItIsDisabled)
{
    using TScheduling = mate_search::TNodeScheduling<false>;
    struct TCase {
        const char* name;
        const char* first;
        bool disabled;
        int expected;
    } const cases[] = {
        {"disabled", "Qb2-b3", true, TScheduling::LEAVE},
        {"disabled_after_a_mate", "Kd7-c6", true, 1},
        {"allowed", "Qb2-b3", false, TScheduling::GO_ON},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScheduledNode<false> t(QUIET_KING_KEY, 2, {c.first, "Qb2-b4"});
        t.problem.m_nDisableScheduler = c.disabled ? 1 : 0;
        bool searchInline = false;
        EXPECT_EQ(t.Candidate(0, searchInline), c.expected);
        EXPECT_FALSE(searchInline);
        EXPECT_EQ(t.scheduler->m_nRunning.load(), 0);
    }
    test_support::ExpectNothingLeftRunning();
}

// Runs the test in a directory of its own: the logs are written to the working directory.
class ScheduledMateLogs : public test_support::TOwnDirectoryTest {
protected:
    ScheduledMateLogs() : TOwnDirectoryTest("scheduled_logs_test_") {}
    void SetUp() override
    {
        TOwnDirectoryTest::SetUp();
        m_savedCustom = g_bCustomLogging;
    }
    void TearDown() override
    {
        g_bCustomLogging = m_savedCustom;
        TOwnDirectoryTest::TearDown();
    }

    uint8_t m_savedCustom = 0;
};

// The mate a scheduled thread finds gets its verdict line under the candidate's move line, as
// a mate the node finds itself does.
TEST_F(ScheduledMateLogs, TheMovesLogShowsTheScheduledMate)
{
    g_bCustomLogging = 0;
    TScheduledNode<true> t(QUIET_KING_KEY, 2, {"Qb2-b3", "Kd7-c6"});
    TThreadInfo& info = t.root->GetThreadInfo();
    info.m_bLogMoves = true;
    EXPECT_EQ(t.Run(), 1);
    ASSERT_NE(info.m_pMovesLog, nullptr);
    std::fflush(info.m_pMovesLog);
    const std::vector<std::string> lines =
        Lines("MovesLogger_problem" + std::to_string(t.problem.m_nId) + "_thread" +
              std::to_string(info.m_shThreadId) + ".log");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "\t1.mate");
    EXPECT_EQ(lines[lines.size() - 2].rfind("\t1.Kd7-c6 ", 0), 0u) << lines[lines.size() - 2];
}

// Custom logging -1 lists a mate that the ordered list placed beyond index 1.
TEST_F(ScheduledMateLogs, ALateScheduledMateGoesToThePoorOrderingLog)
{
    g_bCustomLogging = (uint8_t)(signed char)-1;
    TScheduledNode<true> t(QUIET_KING_KEY, 2, {"Qb2-b3", "Qb2-b4", "Kd7-c6"}, /*sorted*/ true);
    EXPECT_EQ(t.Run(), 1);
    const std::vector<std::string> lines = Lines("PoorSWM.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("sorted as 2th"), std::string::npos) << lines.back();
}

// Candidate 0's thread is held in its search (the progress point two plies below the node)
// until the test lets it go.
std::atomic<bool> s_bHold{false};
std::atomic<bool> s_bHeld{false};
void HoldOnce(TChessboard*, TChessboard*)
{
    if (!s_bHold.load()) return;
    s_bHeld = true;
    while (s_bHold.load()) std::this_thread::sleep_for(1ms);
}

// With one scheduled thread allowed and it held by the node's first candidate (paused after its
// slice), the second candidate cannot start: the node collects the first one's verdict, which
// gives the slot back, and makes the second candidate again to start it. A slot held
// elsewhere while none of the node's threads runs lets the node search the candidate itself.
TEST(NodeScheduling, AStartRefusedByTheLimitIsRetriedOnceTheNodesOwnThreadsAreCollected)
{
    using TScheduling = mate_search::TNodeScheduling<false>;
    const uint32_t limit = g_nMaxSchedulerThreads;
    g_nMaxSchedulerThreads = 1;
    {
        // The queen's mate needs eight moves: no candidate mates in six.
        TScheduledNode<false> t(test_support::DEEP_QUEEN_MATE, 6, {"Qd1-d2", "Qd1-d3"});
        TChessboard::ProgressCallback = HoldOnce;
        s_bHold = true;
        bool searchInline = false;
        // The first candidate's slice runs out while it is held: it stays paused in its slot.
        EXPECT_EQ(t.Candidate(0, searchInline), TScheduling::GO_ON);
        EXPECT_TRUE(s_bHeld.load());
        EXPECT_EQ(t.scheduler->m_nRunning.load(), 1);
        s_bHold = false;
        EXPECT_EQ(t.Candidate(1, searchInline), TScheduling::RETRY);
        EXPECT_FALSE(searchInline);
        EXPECT_EQ(t.scheduler->m_arFinished[0].load(), 1);
        EXPECT_EQ(t.Candidate(1, searchInline), TScheduling::GO_ON);
        EXPECT_FALSE(searchInline);
        EXPECT_TRUE(t.scheduler->IsMoveStarted(1));
        TChessboard::ProgressCallback = nullptr;

        // The slot taken by another scheduler's thread.
        TScheduledNode<false> other(test_support::ROOK_MATE, 6, {"Ra1-a2"});
        TScheduler::s_nCreatedThreads.fetch_add(1);
        EXPECT_EQ(other.Candidate(0, searchInline), TScheduling::GO_ON);
        EXPECT_TRUE(searchInline);
        TScheduler::s_nCreatedThreads.fetch_sub(1);
    }
    g_nMaxSchedulerThreads = limit;
    test_support::ExpectNothingLeftRunning();
}

// Fails, on the thread that opened the fault scope, the first two allocations of a completion
// block of the size a move's thread reports to.
std::atomic<int> s_completionBlockFailures{0};
void FailTwoCompletionBlocks(std::size_t size)
{
    if (std::this_thread::get_id() != test_support::TAllocationFaults::Owner() ||
        size != sizeof(ThreadCreator::ThreadNotificationData) || s_completionBlockFailures.load() >= 2)
        return;
    s_completionBlockFailures.fetch_add(1);
    throw std::bad_alloc();
}

// Running out of memory while a move's thread is being started, once the node stack is copied,
// is counted and the start tried again: the move starts, and its verdict is collected.
TEST(NodeScheduling, RunningOutOfMemoryWhileAMoveStartsIsRetried)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    {
        TScheduledNode<false> t("k7/8/1K6/8/8/8/8/7R w - - 0 1", 2, {"Rh1-h8"});
        TChessboard local;
        TChessboard* child = MakeChildCopyInline(*t.root, local);
        TMove made = t.moves[0];
        ASSERT_TRUE((child->MakeWhiteMove<0, false, false>(made)));
        s_completionBlockFailures = 0;
        const int64_t reported = g_lBadAllocReported.load();
        uint64_t id = 0;
        bool limitReached = true;
        {
            test_support::TAllocationFaults faults(FailTwoCompletionBlocks);
            EXPECT_NO_THROW(id = t.scheduler->StartScheduledThread(child, 0, 1, limitReached));
        }
        EXPECT_EQ(s_completionBlockFailures.load(), 2);
        EXPECT_EQ(g_lBadAllocReported.load() - reported, 2);
        EXPECT_FALSE(limitReached);
        ASSERT_NE(id, 0u) << "the move did not start";
        EXPECT_EQ(t.scheduler->WaitForScheduledThread(0), 1);
    }
    test_support::ExpectNothingLeftRunning();
}

// The whole solve with a single scheduled thread allowed: the starts refused while it is held
// are retried or searched inline, and the keys stay those of the unscheduled search.
TEST(NodeScheduling, ASingleScheduledThreadKeepsTheKeys)
{
    const uint32_t limit = g_nMaxSchedulerThreads;
    g_nMaxSchedulerThreads = 1;
    const test_support::TSplitRun scheduled = test_support::SplitSolve(
        test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 1, 1,
        [](TProblem&, std::future<signed char>&) {}, 6);
    g_nMaxSchedulerThreads = limit;
    EXPECT_GT(scheduled.scheduledThreads, 0u);
    EXPECT_EQ(scheduled.keys, test_support::ROOK_MATE_KEYS);
    EXPECT_EQ(scheduled.result, 1);
    test_support::ExpectNothingLeftRunning();
}

// The probing instance of the white level (the dual-zugzwang test's final search, the reply
// counting of the white-move ordering) schedules its node's candidates on the terms of the
// search's own instance, and leaves the mating move a scheduled thread found in the thread's
// mating-move slot for its caller. The node is the root of the quiet king's mate in two, taken
// as a mate in nine: deep enough for a scheduler, and mated by its first candidate.
TEST(NodeScheduling, TheProbingWhiteLevelSchedulesLikeTheSearch)
{
    for (const bool probe : {false, true}) {
        SCOPED_TRACE(probe ? "probing instance" : "search instance");
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, QUIET_KING_KEY, 9));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(17, false, nullptr);
        problem.m_nMultithreadingLevels = 0;
        problem.m_nSchedulerLevels = 1;
        TThreadInfo& info = root.GetThreadInfo();
        info.m_quickMateMove = TMove{0, 0, 0, 0};
        const uint64_t before = TScheduler::s_nStartedThreads.load();
        const signed char mated = probe ? root.FindMate_WhiteMoves<false, 0, true>(true)
                                        : root.FindMate_WhiteMoves<false, 0, false>(true);
        EXPECT_EQ(mated, 1);
        EXPECT_GT(TScheduler::s_nStartedThreads.load(), before) << "no candidate scheduled";
        if (probe) {
            const TMove found = info.m_quickMateMove;
            ASSERT_FALSE(found.IsNull()) << "no mating move left for the caller";
            TChessboard local;
            TChessboard* after = mate_search::WhiteMoveOnCopy(root, found, local);
            ASSERT_NE(after, nullptr) << "not a legal white move";
            EXPECT_EQ((after->FindMate_BlackMoves<false, 0>()), 1)
                << test_support::KeyMoveText(root, found);
        }
    }
    test_support::ExpectNothingLeftRunning();
}

}  // namespace
