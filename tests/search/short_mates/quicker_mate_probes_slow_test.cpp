// The opposition probe of the unbounded quicker-mate search against the bounded search: what
// the probe stores as a mate within 15 plies, the bounded search confirms on an empty
// register (an exhaustive search of 15 plies in the plain pass, hence slow).

#include <gtest/gtest.h>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

TEST(QuickerMateProbesSlow, OppositionMatesAreTrue)
{
    TPosition p("8/8/8/3k4/8/3K4/8/6Q1 w - - 0 1", 17);
    p.node.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    p.node.m_byMode = 2;
    ASSERT_TRUE(p.node.QuickerMateProbes(13));
    EXPECT_EQ(((signed char)p.node.IsMateByTempReg<true, 0, false, false>(15)), 1);
    mate_search::TempRegClear(p.problem);
    EXPECT_TRUE((p.node.LookForQuickerMate<0, 15, true, true>()));
}

}  // namespace
