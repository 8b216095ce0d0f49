// The description's text where a global register already knows the mates: a mate shorter than
// the line that the register proves ends its line with the register's mark, unless the option
// asks for such mates to be developed.
#include <gtest/gtest.h>

#include <string>

#include "chess/problems/problem.h"
#include "chess/problems/solution_description.h"
#include "chess/registers/global/global_register.h"
#include "chess/registers/global/global_registers.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/mate_problem.h"

namespace {

using test_support::TRegisterWorkDir;
using test_support::TypeCode;

TEST(SolutionDescriptionRegisters, ShortMateKnownToTheGlobalRegisterEndsItsLineUnlessTheOptionDevelopsIt)
{
    TRegisterWorkDir dir;
    {
        TProblem maker;
        TGlobalRegister reg(TypeCode("R"));
        ASSERT_EQ(reg.Generate(maker, 2, nullptr, 0), 1);
    }
    // King and rook against king, a mate in four set as a mate in seven: after 1. Ra4-a5 Kg2-f2
    // White mates in five with six moves left.
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 7));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(13, false, nullptr);
    auto reg = root.ShouldUseGlobalRegister<1, true>();
    ASSERT_TRUE(reg);
    TMoves<TMove> keys;
    keys.push_back(TMove{24, 32, 0, 0});  // Ra4-a5

    const std::string marked = problem.PrepareSolutionDescription(keys);
    EXPECT_EQ(marked.rfind("1. Ra4-a5 Kg2-f2 2. Ra5-e5 (#5)\n", 0), 0u) << marked;

    g_bSolutionDetailsSkipShortMatesFromGlobReg = false;
    const std::string developed = problem.PrepareSolutionDescription(keys);
    g_bSolutionDetailsSkipShortMatesFromGlobReg = true;
    EXPECT_EQ(developed.rfind("1. Ra4-a5 Kg2-f2 2. Ra5-e5 Kf2-g2 3. ", 0), 0u) << developed;
    EXPECT_EQ(developed.find("(#5)"), std::string::npos) << developed;
    EXPECT_NE(developed.find("x ideal mate"), std::string::npos) << developed;
}

}  // namespace
