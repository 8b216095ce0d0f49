// The passes the root plans for a heuristics word, and what a trial under other heuristics puts
// back when it ends with a throw: the node's word, and the problem's safe mode.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/util/options.h"
#include "search/support/allocation_faults.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// A problem that prescribes exactly four heuristics: three relaxation steps, the pass with them
// and the pass without any make five planned passes.
TEST(HeuristicsPasses, FivePassesPlannedForFourRelaxableHeuristics)
{
    constexpr uint32_t four =
        B::SH_SWEEPINGWHITEROOK | B::SH_ZUGZWANG | B::SH_ONECOLORPLAYPOSSIBLE | B::SH_KEEPKINGNEARCORNER;
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 4));
    for (int bit = 0; bit < 32; ++bit) problem.m_mapHardcodedHeuristics[1u << bit] = "off";
    for (int bit = 0; bit < 32; ++bit)
        if (four & (1u << bit)) problem.m_mapHardcodedHeuristics[1u << bit] = "";
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(7, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    TMoves<TMove> solutions;
    EXPECT_EQ(root.FindMate<false>(7, &solutions, false, false, true, true, false, 1), -1);
    EXPECT_EQ(root.m_nSpecialHeuristics, four);
    EXPECT_EQ(problem.m_nRelaxationPasses.load(), 5u);
}

// The word and its parameters come back when the trial throws.
TEST(HeuristicsPasses, WordScopeRestoresOnAThrow)
{
    TPosition p("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    const uint32_t params = p.node.m_nHeuristicsParams;
    EXPECT_THROW(
        {
            THeuristicsWordScope scope(p.node);
            scope.Set(B::SH_FINDFORCEDMATE | B::SH_DONTLETFIGUREUNBLOCK);
            EXPECT_NE(p.node.m_nHeuristicsParams, params);
            throw std::runtime_error("trial failed");
        },
        std::runtime_error);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGONTHEEDGE);
    EXPECT_EQ(p.node.m_nHeuristicsParams, params);
}

// The set-up of a position whose maintainability probes run (and store their answers in the
// probes' cache) with memory running out at any one allocation on the way: whether the set-up
// gets over the failure or gives up with it, the problem is left out of safe mode and no probe
// is counted as running.
TEST(HeuristicsPasses, SetUpThatRunsOutOfMemoryLeavesNoSafeModeBehind)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    const bool option = g_bOptionAddRepPosToRegister;
    g_bOptionAddRepPosToRegister = true;  // quick mode: the problem starts out of safe mode
    const std::map<int, std::vector<TMove>> none;
    const unsigned long passedOn = test_support::FailEachAllocation(
        [] { return std::make_unique<TPosition>("k7/1p6/8/8/4B3/8/8/2B1K3 w - - 0 1", 25); },
        [&](TPosition& p) { p.node.GetPositionType(0, none); },
        [](TPosition& p) {
            EXPECT_EQ(p.problem.m_bSafeMode, 0);
            EXPECT_EQ(p.info.m_nAllowExcTestNesting, 0);
        });
    EXPECT_GT(passedOn, 0u);
    g_bOptionAddRepPosToRegister = option;
}

}  // namespace
