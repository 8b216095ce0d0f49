// The temporary register keeps what one solve proved for the next solve of the same problem;
// what it answers must never change the key moves.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/support/mate_problem.h"

namespace {

TEST(MateSearchRegister, ASecondSolveWithTheFilledRegisterFindsTheSameKeys)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 6));
    const std::set<std::string> first = test_support::FindKeyMoves(problem, 6);
    EXPECT_TRUE(first.count("Ra4-f4"));  // the mate in four is a mate within six
    EXPECT_EQ(test_support::FindKeyMoves(problem, 6), first);
}

}  // namespace
