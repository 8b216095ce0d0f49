// The time-slice scheduler without threads: slices by level and place, the choice of the next
// move, the effective running time on an injected clock, and pausing and resuming moves and
// the whole scheduler on move nodes whose run states the test reads.

#include "chess/search/threads/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/memory_info.h"
#include "search/support/allocation_faults.h"
#include "search/support/mate_problem.h"

namespace {

int64_t g_fakeNow = 0;
int64_t FakeNow() { return g_fakeNow; }

// A scheduler on a node `played` plies below the root of a task of `task` plies, with the
// problem's levels given; the clock is the test's own while the fixture lives.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fakeNow = 0;
        TChessboard::TScheduler::s_pfnNowMs = &FakeNow;
        ASSERT_TRUE(test_support::SetUpMateProblem(m_problem, "k7/8/1K6/8/8/8/8/7R w - - 0 1", 10));
    }
    void TearDown() override
    {
        m_scheduler.reset();
        TChessboard::TScheduler::s_pfnNowMs = &TChessboard::TScheduler::SteadyNowMs;
    }

    TChessboard::TScheduler& Make(int played, unsigned char schedulerLevels,
                                  unsigned char mtLevels, uint8_t preferred = 0)
    {
        m_problem.m_nSchedulerLevels = schedulerLevels;
        m_problem.m_nMultithreadingLevels = mtLevels;
        m_node = *m_problem.GetChessboard();
        m_node.m_nTaskPlies = 19;
        m_node.m_nPliesLeft = (uint16_t)(19 - played);
        m_scheduler = std::make_unique<TChessboard::TScheduler>(&m_node, nullptr, preferred);
        return *m_scheduler;
    }

    // Marks move i started with a node of its own (a stack whose run state the test reads).
    void Start(uint8_t i, bool paused = false) { StartIn(*m_scheduler, i, paused); }
    void StartIn(TChessboard::TScheduler& s, uint8_t i, bool paused = false)
    {
        auto stack = std::make_unique<TChessboard::TChessboardStack>(&m_node);
        auto node = std::make_unique<TChessboard>(m_node);
        node->m_pStack = stack.get();
        s.m_arMoveNodes[i] = node.get();
        s.m_arMoveInfos[i] = &stack->m_threadInfo;
        s.m_arNotStarted[i] = 0;
        s.m_arMovePaused[i] = paused ? 1 : 0;
        s.SetMoveRunState(i, paused ? 1 : 0);
        s.m_nRunning.fetch_add(1);
        if (i >= s.m_nMoveCount) s.m_nMoveCount = (uint8_t)(i + 1);
        m_stacks.push_back(std::move(stack));
        m_nodes.push_back(std::move(node));
    }

    // The destructor of the scheduler would wait for threads that do not exist.
    void Forget() { Forget(*m_scheduler); }
    static void Forget(TChessboard::TScheduler& s)
    {
        for (int i = 0; i < TChessboard::TScheduler::MOVES; ++i) {
            s.m_arNotStarted[i] = 1;
            s.m_arMoveNodes[i] = nullptr;
            s.m_arMoveInfos[i] = nullptr;
        }
        s.m_nRunning = 0;
    }

    TProblem m_problem;
    TChessboard m_node;
    std::unique_ptr<TChessboard::TScheduler> m_scheduler;
    std::vector<std::unique_ptr<TChessboard::TChessboardStack>> m_stacks;
    std::vector<std::unique_ptr<TChessboard>> m_nodes;
};

TEST_F(SchedulerTest, SlicesFollowTheLevelAndThePlaceOfTheMove)
{
    struct TCase {
        const char* name;
        int played;          // plies from the root to the node (one multithreading level)
        int32_t first, preferred, ordinary;  // seconds
        uint32_t ordinaryMs;
    };
    // With 6 scheduler levels the shallowest uses table index 3, the deepest index 8.
    const TCase cases[] = {
        {"index_3", 2, 25, 10, 5, 5000},
        {"index_8", 12, 3, 1, -1, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard::TScheduler& s = Make(c.played, 6, 1, /*preferred*/ 2);
        EXPECT_TRUE(s.m_bActive);
        Start(0);
        Start(1, true);
        Start(2, true);
        Start(5, true);
        EXPECT_EQ(s.GetSecondsForThread(0), c.first);
        EXPECT_EQ(s.GetSecondsForThread(1), c.preferred);
        EXPECT_EQ(s.GetSecondsForThread(5), c.ordinary);
        EXPECT_EQ(TChessboard::TScheduler::SliceMilliseconds(s.GetSecondsForThread(5)), c.ordinaryMs);
        // A later move gets the primary slice when every earlier started move has finished.
        s.m_arFinished[0] = s.m_arFinished[1] = s.m_arFinished[2] = 1;
        EXPECT_EQ(s.GetSecondsForThread(5), c.first);
        Forget();
    }
}

TEST_F(SchedulerTest, ALoneRunningThreadGetsThePrimarySlice)
{
    TChessboard::TScheduler& s = Make(2, 6, 1);
    Start(0, true);
    s.m_arFinished[0] = 1;
    s.m_nRunning = 1;
    Start(3);
    s.m_nRunning = 1;
    EXPECT_EQ(s.GetSecondsForThread(3), 25);
    Forget();
}

TEST_F(SchedulerTest, TheNextMoveStartsOnlyWhenEveryRunningMoveHadItsPrimaryTime)
{
    for (unsigned char levels : {6, 0}) {
        SCOPED_TRACE(levels);
        TChessboard::TScheduler& s = Make(2, levels, 1);
        EXPECT_EQ(s.m_bActive, levels != 0);
        Start(0, true);
        Start(1, true);
        // Index 3: primary 25 s, so 250 tenths each.
        s.m_arSliceTime[0] = 250;
        s.m_arSliceTime[1] = 40;
        EXPECT_EQ(s.GetMoveToAnalyze(true), 1) << "the move that used least time, weighted";
        s.m_arSliceTime[1] = 250;
        // Without scheduler levels the scheduler is never active: no -1 from the start rule.
        EXPECT_EQ(s.GetMoveToAnalyze(true), levels ? -1 : 0);
        EXPECT_EQ(s.GetMoveToAnalyze(false), 0);
        Forget();
    }
}

TEST_F(SchedulerTest, AFinishedMoveWaitedForComesFirst)
{
    TChessboard::TScheduler& s = Make(2, 6, 1);
    Start(0, true);
    Start(4);
    s.m_setWaiting = {0, 4};
    s.m_arFinished[4] = 1;
    EXPECT_EQ(s.GetMoveToAnalyze(true), 4);
    EXPECT_EQ(s.m_setWaiting.count(4), 0u);
    Forget();
}

TEST_F(SchedulerTest, EffectiveDurationLeavesThePausedTimeOut)
{
    TChessboard::TScheduler& s = Make(2, 6, 1);
    // Never paused: the slice while the move runs, nothing while it is paused.
    g_fakeNow = 2000;
    EXPECT_EQ(s.GetEffectiveDuration(1000, 900, 0), 900u);
    EXPECT_EQ(s.GetEffectiveDuration(1000, 900, 1), 0u);
    // A wait from 1,000 with a pause at 1,200 and a resume at 1,500, asked at 2,000.
    g_fakeNow = 1200;
    EXPECT_TRUE(!s.PauseScheduler(true));
    EXPECT_TRUE(s.m_bPaused);
    g_fakeNow = 1700;
    EXPECT_EQ(s.GetEffectiveDuration(1000, 900, 1), 200u) << "paused since 1,200";
    g_fakeNow = 1500;
    s.PauseScheduler(false);
    g_fakeNow = 2000;
    EXPECT_EQ(s.GetEffectiveDuration(1000, 900, 0), 700u);
    // The clock may be anything monotonic: a wait that began after the resume ran throughout.
    EXPECT_EQ(s.GetEffectiveDuration(1600, 300, 0), 300u);
}

TEST_F(SchedulerTest, PausingTwiceRecordsOneTime)
{
    TChessboard::TScheduler& s = Make(2, 6, 1);
    g_fakeNow = 100;
    s.PauseScheduler(true);
    const int64_t first = s.m_arPauseTimes[0], second = s.m_arPauseTimes[1];
    g_fakeNow = 200;
    EXPECT_FALSE(s.PauseScheduler(true));
    EXPECT_EQ(s.m_arPauseTimes[0], first);
    EXPECT_EQ(s.m_arPauseTimes[1], second);
    s.PauseScheduler(false);
    EXPECT_FALSE(s.PauseScheduler(false)) << "resuming a running scheduler";
    EXPECT_EQ(s.m_arResumeTimes[0], 200);
}

TEST_F(SchedulerTest, AResumeWhileAnotherMoveRunsChangesNothing)
{
    TChessboard::TScheduler& s = Make(2, 6, 1);
    Start(0);
    Start(1, true);
    EXPECT_FALSE(s.PauseScheduledThread(1, false, false));
    EXPECT_EQ(s.m_arMovePaused[1].load(), 1);
    EXPECT_EQ(s.MoveRunState(1), 1);
    EXPECT_EQ(s.MoveRunState(0), 0);
    // Once the running move is paused the resume goes through.
    EXPECT_FALSE(s.PauseScheduledThread(0, true, false));
    EXPECT_EQ(s.MoveRunState(0), 1);
    EXPECT_TRUE(s.PauseScheduledThread(1, false, false));
    EXPECT_EQ(s.MoveRunState(1), 0);
    Forget();
}

TEST_F(SchedulerTest, AWholePauseAndResumeRestartsExactlyTheMoveThatRan)
{
    TChessboard::TScheduler& s = Make(2, 6, 1);
    Start(0, true);
    Start(1);
    Start(2, true);
    EXPECT_FALSE(s.PauseScheduler(true));
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(s.MoveRunState(i), 1) << int(i);
    EXPECT_TRUE(s.PauseScheduler(false));
    EXPECT_EQ(s.MoveRunState(0), 1);
    EXPECT_EQ(s.MoveRunState(1), 0);
    EXPECT_EQ(s.MoveRunState(2), 1);
    EXPECT_FALSE(s.m_bPaused);
    Forget();
}

// A move paused before its whole scheduler was paused stays paused when the scheduler resumes,
// and so does the deeper scheduler on its thread: resuming that one would search the deeper
// move beside the move the scheduler resumes. Resumed plainly later, the move takes its deeper
// scheduler along.
TEST_F(SchedulerTest, AMoveThatStaysPausedKeepsItsDeeperSchedulerPaused)
{
    TChessboard::TScheduler& s = Make(2, 6, 1);
    Start(0);
    // The scheduler two plies deeper on move 0's thread, with a move of its own running; the
    // thread's map holds both schedulers by their nodes' plies.
    TChessboard deeperNode = m_node;
    deeperNode.m_pStack = m_stacks[0].get();
    deeperNode.m_nPliesLeft = (uint16_t)(m_node.m_nPliesLeft - 2);
    TChessboard::TScheduler deeper(&deeperNode, &s, 0);
    StartIn(deeper, 0);
    TThreadInfo& moveThread = m_stacks[0]->m_threadInfo;
    moveThread.m_mapSchedulers[m_node.m_nPliesLeft] = &s;
    moveThread.m_mapSchedulers[deeperNode.m_nPliesLeft] = &deeper;

    EXPECT_FALSE(s.PauseScheduledThread(0, true, false));
    EXPECT_TRUE(deeper.m_bPaused);
    Start(1);
    EXPECT_FALSE(s.PauseScheduler(true));
    EXPECT_TRUE(s.PauseScheduler(false));
    EXPECT_EQ(s.MoveRunState(0), 1);
    EXPECT_EQ(s.MoveRunState(1), 0);
    EXPECT_TRUE(deeper.m_bPaused);
    EXPECT_EQ(deeper.MoveRunState(0), 1) << "the deeper move searches beside move 1";

    EXPECT_FALSE(s.PauseScheduledThread(1, true, false));
    EXPECT_TRUE(s.PauseScheduledThread(0, false, false));
    EXPECT_FALSE(deeper.m_bPaused);
    EXPECT_EQ(deeper.MoveRunState(0), 0);
    Forget(deeper);
    Forget();
}

// Fails every allocation of the thread that opened the fault scope.
void FailEveryAllocation(std::size_t) { throw std::bad_alloc(); }

// Pausing a move holds every child scheduler, and allocates nothing on the way: memory running
// out in the middle of a pause leaves no child searching beside the paused move.
TEST_F(SchedulerTest, APauseHoldsTheChildSchedulersWithoutAllocating)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    TChessboard::TScheduler& s = Make(2, 6, 1);
    Start(0);
    TChessboard::TScheduler first(&m_node, &s, 0), second(&m_node, &s, 0);
    bool threw = false;
    {
        test_support::TAllocationFaults faults(FailEveryAllocation);
        try {
            s.PauseScheduledThread(0, true, false);
        } catch (...) {
            threw = true;
        }
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(s.MoveRunState(0), 1);
    EXPECT_TRUE(first.m_bPaused);
    EXPECT_TRUE(second.m_bPaused);
    Forget();
}

TEST_F(SchedulerTest, StopsAddressedToTheMoveOrToAllThreads)
{
    TChessboard::TScheduler& s = Make(2, 6, 1);
    Start(0, true);
    s.m_arMoveNodes[0]->GetThreadInfo().m_shThreadId = 7;
    m_node.GetThreadInfo().m_shThreadId = 3;
    EXPECT_FALSE(s.IsStop(0));
    m_problem.ForceSetStopThreadUnlessFullStop(2, 9);
    m_problem.m_nRequestDepth = 99;  // beyond the stipulation, but for another thread
    EXPECT_FALSE(s.IsStop(0));
    m_problem.ForceSetStopThreadUnlessFullStop(3, 7);
    EXPECT_TRUE(s.IsStop(0));
    m_problem.ForceSetStopThreadUnlessFullStop(3, 3);
    EXPECT_TRUE(s.IsStop(0)) << "a stop of the node's own thread";
    m_problem.ClearThreadStop(TProblem::ALL_THREADS);
    s.SetMoveRunState(0, 2);
    EXPECT_TRUE(s.IsStop(0)) << "cut by its scheduler";
    s.SetMoveRunState(0, 1);
    m_problem.StopAllThreads();
    EXPECT_TRUE(s.IsStop(0));
    Forget();
}

// Running out of memory while the move joins the moves waited for is counted and the insertion
// tried again: the wait still collects the result of the move's thread, which ends meanwhile.
TEST_F(SchedulerTest, RunningOutOfMemoryWhileAMoveIsWaitedForIsRetried)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    TChessboard::TScheduler& s = Make(2, 6, 1);
    Start(0);
    s.m_arMoveResults[0] = 1;
    s.m_arMovePromises[0] = std::promise<bool>();
    s.m_arMoveFutures[0] = s.m_arMovePromises[0].get_future();
    s.m_arMovePromises[0].set_value(true);
    // The move's thread sets its finished flag once the wait met the failure (or, should the
    // wait never allocate, after a deadline, so that a fault fails the test instead of hanging).
    std::atomic<const test_support::TFailNthAllocation*> fault{nullptr};
    std::thread finisher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const test_support::TFailNthAllocation* f = fault.load();
            if ((f && f->Failed()) || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::yield();
        }
        s.m_arFinished[0] = 1;
    });
    const int64_t reported = g_lBadAllocReported.load();
    signed char result = -2;
    bool threw = false, failed = false;
    {
        test_support::TFailNthAllocation failure(1);
        fault = &failure;
        try {
            result = s.WaitForScheduledThread(0);
        } catch (...) {
            threw = true;  // the thread is joined below whatever the wait throws
        }
        finisher.join();
        failed = failure.Failed();
        fault = nullptr;
    }
    EXPECT_TRUE(failed) << "the wait allocates";
    EXPECT_FALSE(threw);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_lBadAllocReported.load() - reported, 1);
    EXPECT_TRUE(s.m_setWaiting.empty());
    Forget();
}

}  // namespace
