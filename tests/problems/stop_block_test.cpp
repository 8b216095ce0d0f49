// The stop block: one request at a time; polite requests yield to higher levels and to
// requests of the same level for another thread.
#include <gtest/gtest.h>

#include <ctime>

#include "chess/problems/problem.h"

namespace {

// CLEAR and READDRESS pass only a thread to TProblem, so their rows leave argLevel at 0 and it is
// never read.
enum Op { TRY, FORCE_UNLESS_STOP, FORCE_UNLESS_FULL_STOP, CLEAR, READDRESS };

struct StopCase {
    const char* name;
    unsigned char level;  // in force before the call
    // -1 addresses all threads; together with level 3 it makes the full stop that the forcing and
    // clearing rows treat specially.
    int16_t thread;
    Op op;
    unsigned char argLevel;
    int16_t argThread;
    // 0 means refused, 1 means done and 255 means the identical request was already in force. A
    // refused row must repeat its starting level and thread in the last two columns.
    int result;
    unsigned char levelAfter;
    int16_t threadAfter;
};

// For example, a pause of all threads (1, -1) gives way to TRY 3 for thread 4, which returns 1 and
// leaves 3, 4. A stop of thread 5 (3, 5) meets TRY 3 for thread 7 at an equal level, so the call
// returns 0 and 3, 5 stays.
const StopCase s_cases[] = {
    {"polite stop of another thread is refused", 3, 5, TRY, 3, 7, 0, 3, 5},
    {"the same request again is already set", 3, 5, TRY, 3, 5, 255, 3, 5},
    {"a stop of all threads widens a single stop", 3, 5, TRY, 3, -1, 1, 3, -1},
    {"a lower level is refused under a full stop", 3, -1, TRY, 1, 4, 0, 3, -1},
    {"a higher level overrides a pause", 1, -1, TRY, 3, 4, 1, 3, 4},
    {"forcing never overrides a full stop", 3, -1, FORCE_UNLESS_FULL_STOP, 3, 4, 0, 3, -1},
    {"forcing overrides a single-thread stop", 3, 9, FORCE_UNLESS_FULL_STOP, 3, 4, 1, 3, 4},
    {"forcing over a pause", 1, -1, FORCE_UNLESS_STOP, 2, 3, 1, 2, 3},
    {"forcing stops at any stop", 3, 7, FORCE_UNLESS_STOP, 2, 3, 0, 3, 7},
    {"clearing another thread's stop fails", 3, 7, CLEAR, 0, 5, 0, 3, 7},
    {"clearing a pause keeps the thread id", 1, 7, CLEAR, 0, 5, 1, 0, 7},
    {"a full stop is never cleared", 3, -1, CLEAR, 0, -1, 0, 3, -1},
    {"clearing one's own stop", 3, 7, CLEAR, 0, 7, 1, 0, 7},
    {"re-addressing a request of all threads", 3, -1, READDRESS, 0, 4, 0, 3, -1},
    {"re-addressing to all threads reports true", 3, -1, READDRESS, 0, -1, 1, 3, -1},
    {"re-addressing a single-thread request", 2, 6, READDRESS, 0, 4, 1, 2, 4},
};

TEST(StopBlock, RequestsFollowTheirRules)
{
    for (const StopCase& c : s_cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own problem: a full stop left by one row would make the next row's
        // setup call refuse.
        TProblem problem;
        problem.ForceSetStopThreadUnlessFullStop(c.level, c.thread);
        int result = 0;
        switch (c.op) {
        case TRY: result = problem.TrySetStopThread(c.argLevel, c.argThread); break;
        case FORCE_UNLESS_STOP:
            result = problem.ForceSetStopThreadUnlessStop(c.argLevel, c.argThread);
            break;
        case FORCE_UNLESS_FULL_STOP:
            result = problem.ForceSetStopThreadUnlessFullStop(c.argLevel, c.argThread);
            break;
        case CLEAR: result = problem.ClearThreadStop(c.argThread); break;
        case READDRESS: result = problem.SetThreadStopThread(c.argThread); break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(problem.m_nStopLevel.load(), c.levelAfter);
        EXPECT_EQ(problem.m_shStopThread, c.threadAfter);
        // Checked for refusals as well as successes, so a path that returns with m_csStop still
        // set fails here.
        EXPECT_EQ(problem.m_csStop.load(), 0);
    }
}

TEST(StopBlock, PauseResumeAndStopAddressAllThreads)
{
    TProblem problem;
    problem.TrySetStopThread(3, 5);
    // The pause replaces the stop of thread 5 although level 1 is below level 3, and widens the
    // address to all threads.
    problem.PauseAllThreads();
    EXPECT_EQ(problem.m_nStopLevel.load(), 1);
    EXPECT_EQ(problem.m_shStopThread, -1);
    problem.StopAllThreads();
    EXPECT_EQ(problem.m_nStopLevel.load(), 3);
    // This lifts even a full stop, which ClearThreadStop refuses to do.
    problem.UnpauseAllThreads();
    EXPECT_EQ(problem.m_nStopLevel.load(), 0);
    EXPECT_EQ(problem.m_shStopThread, -1);
}

// A next-move request keeps the request it replaced, to be put back once it is served; a stop
// of all threads and a pending request of its own kind are not put aside.
TEST(StopBlock, ANextMoveRequestSavesTheRequestInForce)
{
    struct TCase {
        const char* name;
        unsigned char level;  // in force before the request
        int16_t thread;
        bool posted;
    };
    const TCase cases[] = {
        {"nothing in force", 0, -1, true},
        {"a pause", 1, -1, true},
        {"a pause of one thread", 1, 6, true},
        {"a stop aimed at another thread", 3, 7, true},
        {"a stop of all threads", 3, -1, false},
        {"another next-move request", 2, 4, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        problem.ForceSetStopThreadUnlessFullStop(c.level, c.thread);
        // Depth 5 and kind 1 differ from the 9 and 255 posted below, so a refused post that still
        // wrote its request would show.
        problem.m_nRequestDepth = 5;
        problem.m_nRequestKind = 1;
        // Taken before the post, so the stored time can be bounded from both sides; an exact
        // comparison would fail when the second changes in between.
        const uint64_t before = (uint64_t)std::time(nullptr);
        EXPECT_EQ(problem.PostNextMoveRequest(2, 9, 255), c.posted);
        EXPECT_EQ(problem.m_csStop.load(), 0);
        if (!c.posted) {
            EXPECT_EQ(problem.m_nStopLevel.load(), c.level);
            EXPECT_EQ(problem.m_shStopThread, c.thread);
            EXPECT_EQ(problem.m_nRequestDepth, 5);
            EXPECT_EQ(problem.m_nRequestKind, 1);
            continue;
        }
        EXPECT_EQ(problem.m_nStopLevel.load(), 2);
        EXPECT_EQ(problem.m_shStopThread, 2);
        // For the stop aimed at thread 7, 3 and 7 are saved while 2 and 2 come into force, so a
        // lower level can displace a higher one here.
        EXPECT_EQ(problem.m_nSavedStopLevel, c.level);
        EXPECT_EQ(problem.m_shSavedStopThread, c.thread);
        EXPECT_EQ(problem.m_nRequestDepth, 9);
        EXPECT_EQ(problem.m_nRequestKind, 255);
        EXPECT_GE(problem.m_nRequestTime, before);
        EXPECT_LE(problem.m_nRequestTime, (uint64_t)std::time(nullptr));
    }
}

TEST(StopBlock, HeldIncThreadsLockDoesNotBlockItsOwner)
{
    TProblem problem;
    // The mutex is recursive, so this thread may lock it again inside the call; with a plain mutex
    // a second lock by its owner would be undefined behaviour, typically a hang.
    std::lock_guard<std::recursive_mutex> lock(g_csIncThreadsCompleted);
    problem.IncThreadsCompleted();
    EXPECT_EQ(problem.m_nThreadsCompleted, 1);
}

}  // namespace
