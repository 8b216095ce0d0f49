// The temporary register keeps what one solve proved for the next solve of the same problem;
// what it answers must never change the key moves.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/support/mate_problem.h"

namespace {

std::set<std::string> SolveOnce(TProblem& problem, int moves)
{
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    const TChessboard position = root;
    TMoves<TMove> solutions;
    root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
    std::set<std::string> keys;
    for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
    return keys;
}

TEST(MateSearchRegister, ASecondSolveWithTheFilledRegisterFindsTheSameKeys)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 6));
    const std::set<std::string> first = SolveOnce(problem, 6);
    EXPECT_TRUE(first.count("Ra4-f4"));  // the mate in four is a mate within six
    EXPECT_EQ(SolveOnce(problem, 6), first);
}

}  // namespace
