// The numbering of level threads: children of a spawn get ids from the spawning thread's id,
// its threads-per-level setting and the depth of the node; ids that would leave the planned
// range are refused, never wrapped. The ancestor test over the problem's parent table.

#include "chess/search/threads/level_threads.h"

#include <gtest/gtest.h>

#include "chess/problems/problem.h"

namespace {

TEST(LevelThreadNumbering, ChildIdsFollowTheParentAndTheLevel)
{
    struct TCase {
        const char* name;
        int16_t parent;
        unsigned perLevel, k;
        bool auxMate;
        unsigned m;
        int16_t first;  // id of child 0; children 1.. follow
    };
    const TCase cases[] = {
        // N = 8, m = 4: thread 3 at the first level (k = a) gives 20-23, thread 20 at the next
        // level (k = a + 1) gives 88-91.
        {"first_level", 3, 8, 1, false, 4, 20},
        {"second_level", 20, 8, 2, false, 4, 88},
        // An auxiliary-mate search counts its levels from 0 (a = 0).
        {"auxiliary_first_level", 3, 8, 0, true, 4, 20},
        {"auxiliary_second_level", 20, 8, 1, true, 4, 88},
        {"below_the_first_level", 0, 2, 0, false, 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(LevelThreadChildId(c.parent, c.perLevel, c.k, c.auxMate, c.m, i), c.first + (int)i);
    }
}

TEST(LevelThreadNumbering, IdsBeyondThePlannedRangeAreRefused)
{
    // Eight levels of 8 threads with m = 8 need 8 * 9^7 ids: far beyond 16,383.
    EXPECT_EQ(LevelThreadChildId(100, 8, 8, false, 8, 0), -1);
    // The last planned id is taken, the next one refused.
    EXPECT_EQ(LevelThreadChildId(4094, 4, 1, false, 4, 3), 16383);
    EXPECT_EQ(LevelThreadChildId(4094, 4, 1, false, 4, 4), -1);
    EXPECT_EQ(FIRST_ADDITIONAL_LEVEL_THREAD_ID, 16384);
}

// The ancestor test follows the whole chain of spawns, however long, and ends on entries that
// lead back into themselves.
TEST(LevelThreadAncestors, TheWholeChainCountsAndALoopEnds)
{
    TProblem problem;
    EXPECT_FALSE(IsAncestorThreadOf(problem, 0, 1)) << "no table yet";
    // Thread i + 1 was spawned by thread i, 100 links from 0 to 100.
    for (int16_t i = 0; i < 100; ++i) problem.SetParentThreadOf(i, (int16_t)(i + 1));
    // 300 and 301 name each other as parents; 302 was spawned by 300.
    problem.SetParentThreadOf(300, 301);
    problem.SetParentThreadOf(301, 300);
    problem.SetParentThreadOf(300, 302);
    struct TCase {
        int16_t ancestor, thread;
        bool expected;
    } const cases[] = {
        {99, 100, true}, {0, 100, true}, {0, 65, true}, {100, 99, false}, {100, 100, false},
        {300, 302, true}, {301, 302, true}, {5, 302, false}, {-1, 100, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ancestor) + " of " + std::to_string(c.thread));
        EXPECT_EQ(IsAncestorThreadOf(problem, c.ancestor, c.thread), c.expected);
    }
}

}  // namespace
