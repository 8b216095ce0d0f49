/*
 * Each test writes a stop request straight into a problem's fields, polls the problem's board and
 * checks the answer as well as the request left behind. The table test runs its rows through both
 * polls, since a poll can itself rewrite the request when it serves a copy or finds a next move
 * expired. The other tests replace a request through the board's own calls, and follow a saved
 * stop as it comes back into force. No second thread is started; in the table test the polling
 * thread is just an id in the stack's thread record.
 */
#include "chess/search/threads/stop_polling.h"

#include <gtest/gtest.h>

#include <chrono>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Both ids differ from 4, the thread of the saved request, so a restored request cannot be
// mistaken for the one a row put in.
constexpr int16_t SELF = 3;
constexpr int16_t OTHER = 5;
constexpr int16_t ALL = TProblem::ALL_THREADS;

// The cast drops the fraction of a second, so the stamp can lie up to a second further back than
// asked.
uint64_t SecondsAgo(int64_t s)
{
    return (uint64_t)(std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count() -
                      s);
}

struct TRequestCase {
    const char* name;
    uint8_t level;
    int16_t thread;
    uint8_t kind;
    int64_t age;
    bool stops;              // IsStopThreadOrNextMove
    bool nextMove;           // IsThreadNextMove
    uint8_t levelAfter;      // the block after the first poll
    int16_t threadAfter;
    uint64_t copiesServed;   // copy requests served by the first poll
};

TEST(StopPolling, RequestsAsTheSearchThreadSeesThem)
{
    // The saved request (level 1 for thread 4) comes back when a copy request is served or a
    // next-move request expires.
    const TRequestCase cases[] = {
        {"running", 0, ALL, 0, 0, false, false, 0, ALL, 0},
        {"pause for all", 1, ALL, 0, 0, false, false, 1, ALL, 0},
        {"stop for all", 3, ALL, 0, 0, true, false, 3, ALL, 0},
        {"stop for this thread", 3, SELF, 0, 0, true, false, 3, SELF, 0},
        {"stop for another thread", 3, OTHER, 0, 0, false, false, 3, OTHER, 0},
        {"next move for another thread", 2, OTHER, 0, 0, false, false, 2, OTHER, 0},
        {"next move for this thread", 2, SELF, 0, 0, true, true, 2, SELF, 0},
        {"next move for all, 999 s old", 2, ALL, 1, 999, true, true, 2, ALL, 0},
        {"next move 1,001 s old expires", 2, SELF, 0, 1001, false, false, 1, 4, 0},
        {"copy request for this thread", 2, SELF, 255, 0, false, false, 1, 4, 1},
        {"copy request for another thread", 2, OTHER, 255, 0, false, false, 2, OTHER, 0},
    };
    for (const TRequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each poll gets a problem of its own, because the first may already have replaced the
        // request that the second is meant to see.
        for (bool nextMoveOnly : {false, true}) {
            TProblem problem;
            TChessboard& node = *problem.GetChessboard();
            auto stack = MakeChessboardStack(&node);
            node.m_pStack = stack.get();
            stack->m_threadInfo.m_shThreadId = SELF;
            problem.m_nStopLevel = c.level;
            problem.m_shStopThread = c.thread;
            problem.m_nRequestKind = c.kind;
            problem.m_nRequestTime = SecondsAgo(c.age);
            problem.m_nSavedStopLevel = 1;
            problem.m_shSavedStopThread = 4;

            // The counter runs on from row to row, so the checks compare differences.
            uint64_t copiesBefore = g_nCopyMovesToClipboardNumRequestsCompleted;
            bool answer = nextMoveOnly ? node.IsThreadNextMove() : node.IsStopThreadOrNextMove();
            EXPECT_EQ(answer, nextMoveOnly ? c.nextMove : c.stops) << "next-move only: " << nextMoveOnly;
            // The state that level 3 rows leave behind is checked in the other pass, where
            // IsStopThreadOrNextMove is the poll.
            if (nextMoveOnly && c.level == 3) continue;  // a stop is not a next-move request
            EXPECT_EQ(problem.m_nStopLevel, c.levelAfter);
            EXPECT_EQ(problem.m_shStopThread, c.threadAfter);
            EXPECT_EQ(g_nCopyMovesToClipboardNumRequestsCompleted - copiesBefore, c.copiesServed);
            // A served copy request is gone: polling again changes nothing more.
            node.IsStopThreadOrNextMove();
            EXPECT_EQ(g_nCopyMovesToClipboardNumRequestsCompleted - copiesBefore, c.copiesServed);
        }
    }
}

// A board stops, pauses and resumes its problem's threads over any request in force.
TEST(StopPolling, TheBoardStopsPausesAndResumesItsProblem)
{
    TProblem problem;
    TChessboard& node = *problem.GetChessboard();
    problem.m_nStopLevel = 2;
    problem.m_shStopThread = OTHER;
    EXPECT_EQ(node.PauseAllThreads(), 0);
    EXPECT_EQ(problem.m_nStopLevel, 1);
    EXPECT_EQ(problem.m_shStopThread, ALL);
    // OTHER goes back in before each call; otherwise the ALL left by the previous call would
    // satisfy the check even if this call never wrote the thread.
    problem.m_shStopThread = OTHER;
    EXPECT_EQ(node.UnpauseAllThreads(), 0);
    EXPECT_EQ(problem.m_nStopLevel, 0);
    EXPECT_EQ(problem.m_shStopThread, ALL);
    problem.m_shStopThread = OTHER;
    node.StopAllThreads();
    EXPECT_EQ(problem.m_nStopLevel, 3);
    EXPECT_EQ(problem.m_shStopThread, ALL);
}

TEST(StopPolling, ACopyRequestDoesNotOverrideAStopThatArrivesMeanwhile)
{
    TProblem problem;
    TChessboard& node = *problem.GetChessboard();
    auto stack = MakeChessboardStack(&node);
    node.m_pStack = stack.get();
    problem.m_nStopLevel = 2;
    problem.m_shStopThread = ALL;
    problem.m_nRequestKind = 255;
    // The saved request is a stop of all threads: restoring it is allowed (level 2 in force).
    problem.m_nSavedStopLevel = 3;
    problem.m_shSavedStopThread = ALL;
    // The poll that serves the copy request answers false although level 3 is in force when it
    // returns. Its answer is for the request it found, and the restored stop shows at the next
    // poll.
    EXPECT_FALSE(node.IsStopThreadOrNextMove());
    EXPECT_EQ(problem.m_nStopLevel, 3);
    EXPECT_TRUE(node.IsStopThreadOrNextMove());
    EXPECT_TRUE(node.IsStopThread());
}

}  // namespace
