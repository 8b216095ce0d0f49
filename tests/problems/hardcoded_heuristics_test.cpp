// The heuristics a problem prescribes for itself, applied after the automatic choice.

#include <gtest/gtest.h>

#include "search/support/ordering_node.h"

namespace {

using B = TChessboard;

// OFF clears a bit, any other value sets it; an edge form drops its rivals; the squares of the
// blocked-figure value become the list, and the parameters word follows the new word.
TEST(HardcodedHeuristics, AppliedOverTheAutomaticChoice)
{
    test_support::TOrderingNode t("4k3/8/2b5/5n2/8/8/8/4K3", 15);
    B& node = t.node;
    node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_3MOVESTOMATE;
    t.problem.m_mapHardcodedHeuristics = {
        {B::SH_KEEPKINGWITHINEXTEDGE, ""},
        {B::SH_DONTLETPROMOTEDQUEENMOVE, "off"},
        {B::SH_DONTLETFIGUREUNBLOCK, "c6f5"},
    };
    t.problem.ApplyHardcodedHeuristics(&node);
    EXPECT_EQ(node.m_nSpecialHeuristics,
              (uint32_t)(B::SH_KEEPKINGWITHINEXTEDGE | B::SH_DONTLETFIGUREUNBLOCK | B::SH_3MOVESTOMATE));
    const TThreadInfo& info = node.GetThreadInfo();
    ASSERT_EQ(info.m_nDLFUCount, 2);
    EXPECT_EQ(node.m_arDLFUSquares[0] + node.m_arDLFUSquares[1], 42 + 37);
    EXPECT_EQ(node.m_arDLFUSquares[2], 255);
    EXPECT_EQ(node.m_nHeuristicsParams, node.CalcHeuristicsParams<false>());

    // A problem without its own heuristics leaves the node alone.
    test_support::TOrderingNode u("4k3/8/8/8/8/8/8/4K3", 15);
    u.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    u.node.m_nHeuristicsParams = 12345;
    u.problem.ApplyHardcodedHeuristics(&u.node);
    EXPECT_EQ(u.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGONTHEEDGE);
    EXPECT_EQ(u.node.m_nHeuristicsParams, 12345u);
}

}  // namespace
