// A white node's candidates under its time-slice scheduler, on real scheduled threads: the
// wait before the scheduler is made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/scheduler.h"
#include "chess/search/threads/white_level_scheduling_impl.h"
#include "search/support/level_split_run.h"
#include "search/support/mate_problem.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using TScheduler = TChessboard::TScheduler;

void SetSchedulerState(TThreadInfo& info, uint8_t state)
{
    std::atomic_ref<uint8_t>(info.m_nSchedulerState).store(state);
}

// A next-move request for the node `depth` plies from the end, addressed to all threads.
void RequestNextMove(TProblem& problem, uint16_t depth)
{
    problem.LockStop();
    problem.m_nRequestDepth = depth;
    problem.m_nRequestKind = 1;
    problem.m_nRequestTime = (uint64_t)std::time(nullptr);
    problem.m_nSavedStopLevel = 0;
    problem.m_shSavedStopThread = TProblem::ALL_THREADS;
    problem.m_shStopThread.store(TProblem::ALL_THREADS);
    problem.m_nStopLevel.store(2);
    problem.UnlockStop();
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
        RequestNextMove(t.problem, c.depth);
        const TCreationNode::TMade r = t.Create();
        EXPECT_EQ(r.made, c.made);
        EXPECT_EQ(r.end, !c.made);
        if (!c.made) {
            EXPECT_EQ(r.verdict, c.verdict);
        }
        EXPECT_EQ(t.problem.m_nStopLevel.load(), 2);
    }
}

}  // namespace
