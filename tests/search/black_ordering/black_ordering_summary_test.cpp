// The node facts of Black's reply ordering.

#include <gtest/gtest.h>

#include "chess/search/black_ordering/black_ordering_summary.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using TNode = test_support::TOrderingNode;

// Both groups of facts at the frame's cost levels.
TBlackOrderingSummary Summary(TChessboard& node, bool reduced, bool minimal, bool light = false)
{
    TBlackOrderingSummary s;
    FillBlackOrderingSummary(node, s, reduced, minimal, light);
    FillBlackOrderingPassSummary(node, s, reduced, minimal);
    return s;
}

// In minimal mode the sure promotion and the king's room are not looked at, so the criteria
// that need them stay silent.
TEST(BlackOrderingSummary, MinimalModeLeavesPromotionAndRoomUnknown)
{
    TNode t("8/8/8/8/8/7k/p7/7K", 14);
    const TBlackOrderingSummary full = Summary(t.node, false, false);
    EXPECT_EQ(full.m_cSurePromotion, Sq("a2"));
    EXPECT_TRUE(full.m_bSurePromotion);
    EXPECT_GT(full.m_nFreeSquares, 0);
    const TBlackOrderingSummary minimal = Summary(t.node, true, true);
    EXPECT_EQ(minimal.m_cSurePromotion, 255);
    EXPECT_FALSE(minimal.m_bSurePromotion);
    EXPECT_EQ(minimal.m_nFreeSquares, 0);
}

// Black's only figure: lost when undefended and attacked away from its king, or unattacked but
// beside the white king; merely attacked when a black piece defends it.
TEST(BlackOrderingSummary, StateOfTheLoneBlackFigure)
{
    struct TCase {
        const char* name;
        const char* placement;
        unsigned char state;
    } const cases[] = {
        {"defended_and_attacked", "k7/8/8/8/8/1p6/r7/R6K", 1},
        {"defended_not_attacked", "k7/8/8/8/8/1p6/r7/7K", 0},
        {"undefended_attacked_far", "k7/8/8/8/8/8/r7/R6K", 2},
        {"undefended_beside_white_king", "k7/8/8/8/8/8/6r1/7K", 2},
        {"undefended_beside_both_kings", "8/8/8/8/8/6k1/6r1/7K", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 14);
        EXPECT_EQ(Summary(t.node, false, false).m_cLoneFigureState, c.state);
        EXPECT_EQ(Summary(t.node, true, false).m_cLoneFigureState, 0);
    }
}

// The black king's place against the edge, and the map of safe forks (the king's among them)
// only far from the leaves.
TEST(BlackOrderingSummary, EdgeValueAndSafeForks)
{
    struct TCase {
        const char* placement;
        int edge;
    } const cases[] = {
        {"k7/8/8/8/8/8/8/R6K", 8},   // corner
        {"1k6/8/8/8/8/8/8/R6K", 4},  // edge
        {"8/1k6/8/8/8/8/8/R6K", 0},  // one square in
        {"8/8/2k5/8/8/8/8/R6K", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.placement);
        TNode t(c.placement, 14);
        EXPECT_EQ(Summary(t.node, false, false).m_nEdgeValue, c.edge);
    }
    TNode near("k7/8/8/8/3n4/8/8/R6K", 14);
    EXPECT_EQ(Summary(near.node, false, false).m_arSafeForks[Sq("d4")], 0);
    TNode far("k7/8/8/8/3n4/8/8/R6K", 20);
    const TBlackOrderingSummary s = Summary(far.node, false, false);
    EXPECT_NE(s.m_arSafeForks[Sq("d4")], 0);
    EXPECT_EQ(s.m_arSafeForks[Sq("a8")], 0xFF);  // the king has an entry too: no fork
    // The king forks from d5 the two rooks that the pawn d4, guarded by e5, keeps apart.
    TNode fork("8/8/3k4/4p3/2RpR3/8/8/7K", 20);
    EXPECT_EQ(Summary(fork.node, false, false).m_arSafeForks[Sq("d6")], Sq("d5"));
}

// The light ordering, which no rule of its own asks about them, lists no undefended black
// figure and fills no safe-fork map, however far from the leaves: the knight d4, which the rook
// attacks, is listed and the map is filled at the minimal level, not in the light ordering.
TEST(BlackOrderingSummary, LightOrderingLeavesUndefendedFiguresAndForksOut)
{
    TNode t("k7/8/8/8/R2n4/8/8/7K", 20);
    const TBlackOrderingSummary minimal = Summary(t.node, true, true);
    ASSERT_GE(minimal.m_nUndefended, 1);
    EXPECT_EQ(minimal.m_arUndefended[0] & 63, Sq("d4"));
    EXPECT_EQ(minimal.m_arSafeForks[Sq("h8")], 0xFE);
    const TBlackOrderingSummary light = Summary(t.node, true, true, true);
    EXPECT_EQ(light.m_nUndefended, 0);
    for (unsigned char entry : light.m_arSafeForks) EXPECT_EQ(entry, 0);
}

// The black king's walk to the extended centre, counted under the extended-edge heuristic: two
// steps from a8 on an open board; none when a white rook holds the b-file (6: no way).
TEST(BlackOrderingSummary, KingsWalkToTheExtendedCentre)
{
    struct TCase {
        const char* placement;
        int distance;
    } const cases[] = {
        {"k7/8/8/8/8/8/8/7K", 2},
        {"k7/8/8/8/8/8/8/1R5K", 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.placement);
        TNode t(c.placement, 14);
        t.node.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGWITHINEXTEDGE;
        EXPECT_EQ(Summary(t.node, false, false).m_chExtCentreDistance, c.distance);
        EXPECT_EQ(Summary(t.node, true, false).m_chExtCentreDistance, 0);  // not in reduced mode
    }
}

// The ordering's summary is filled on first read. Read through the pass accessor first, the
// second group still sees the first group's counts (White's lone rook keeps the advanced pawn
// out of it); within a pass nothing is refilled, and a new pass starts with fresh caches.
TEST(BlackOrderingSummary, FilledOnFirstReadAndOncePerPass)
{
    TNode t("k7/8/8/8/8/8/P7/R6K", 14);
    const TBlackOrderingSummary eager = Summary(t.node, false, false);
    ASSERT_EQ(eager.m_cAdvancedWhitePawn, 255);
    TLazyBlackOrderingSummary lazy(t.node, false, false);
    EXPECT_EQ(lazy.Pass().m_cAdvancedWhitePawn, eager.m_cAdvancedWhitePawn);
    EXPECT_EQ(lazy.Pass().m_nWhiteFigures, 1);
    EXPECT_EQ(lazy.Pass().m_nEdgeValue, eager.m_nEdgeValue);
    lazy.Pass().m_arCaches[0][5] = 7;
    EXPECT_EQ(lazy.Pass().m_arCaches[0][5], 7);
    EXPECT_EQ(lazy.Call().m_arCaches[0][5], 7);
    lazy.NewPass();
    EXPECT_EQ(lazy.Pass().m_arCaches[0][5], 255);
}

}  // namespace
