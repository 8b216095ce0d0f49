#pragma once
// Solves a problem with Black's reply criteria on and then off and expects the same key set
// both times: the criteria change the order of the search, never its solutions.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "seams/black_ordering_switch.h"
#include "search/support/mate_problem.h"

namespace test_support {

inline void ExpectKeysWithAndWithoutBlackCriteria(const char* fen, int moves, const std::set<std::string>& keys)
{
    for (const bool on : {true, false}) {
        g_bBlackMoveCriteria = on;
        TProblem problem;
        ASSERT_TRUE(SetUpMateProblem(problem, fen, moves));
        EXPECT_EQ(FindKeyMoves(problem, moves), keys) << (on ? "criteria on" : "criteria off");
    }
    g_bBlackMoveCriteria = true;
}

}  // namespace test_support
