#include "chess/board/core/square_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "chess/board/core/static_tables.h"

namespace {

// The functions against the engine's lookup tables, which were written out by hand: the edge
// list, the corner list and both edge-distance tables must tell the same for every square.
TEST(SquareGeometry, AgreesWithTheBoardTablesOnEverySquare)
{
    for (int sq = 0; sq < 64; ++sq) {
        SCOPED_TRACE(sq);
        const bool listedEdge =
            std::find(std::begin(g_arEdge), std::end(g_arEdge), sq) != std::end(g_arEdge);
        const bool listedCorner =
            std::find(std::begin(g_arCornerCoords), std::end(g_arCornerCoords), sq) !=
            std::end(g_arCornerCoords);
        EXPECT_EQ(OnEdge(sq), listedEdge);
        EXPECT_EQ(OnEdge(FileOf(sq), RankOf(sq)), listedEdge);
        EXPECT_EQ(InCorner(sq), listedCorner);
        EXPECT_EQ(InCorner(FileOf(sq), RankOf(sq)), listedCorner);
        EXPECT_EQ(DistanceFromEdge(sq), g_arDistFromEdge64[sq]);
        EXPECT_EQ(LineDistanceFromEdge(FileOf(sq)), g_arDistanceFromEdge[FileOf(sq)]);
        EXPECT_EQ(DistanceFromCorner(sq),
                  std::max(g_arDistanceFromEdge[FileOf(sq)], g_arDistanceFromEdge[RankOf(sq)]));
        EXPECT_EQ(Sq(FileOf(sq), RankOf(sq)), sq);
    }
}

TEST(SquareGeometry, OnBoardRejectsEveryStepOffTheBoard)
{
    EXPECT_TRUE(OnBoard(0, 0));
    EXPECT_TRUE(OnBoard(7, 7));
    for (int inside : {0, 3, 7})
        for (int outside : {-8, -1, 8, 15}) {
            EXPECT_FALSE(OnBoard(inside, outside));
            EXPECT_FALSE(OnBoard(outside, inside));
        }
}

TEST(SquareGeometry, KingDistanceInAllItsForms)
{
    struct TCase {
        int a, b, distance, key;
    };
    // a1-h8, a1-b3 (a knight's jump), e4-e5, d4-d4, h1-a2.
    const TCase cases[] = {
        {0, 63, 7, 126}, {0, 17, 2, 35}, {28, 36, 1, 17}, {27, 27, 0, 0}, {7, 8, 7, 120}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.a * 100 + c.b);
        const TPos pa = TPos::FromSquare((unsigned char)c.a),
                   pb = TPos::FromSquare((unsigned char)c.b);
        EXPECT_EQ(KingDistance(c.a, c.b), c.distance);
        EXPECT_EQ(KingDistance(c.b, c.a), c.distance);
        EXPECT_EQ(KingDistance(FileOf(c.a), RankOf(c.a), FileOf(c.b), RankOf(c.b)), c.distance);
        EXPECT_EQ(KingDistance(pa, pb), c.distance);
        EXPECT_EQ(KingDistance(pa, c.b), c.distance);
        EXPECT_EQ(KingDistanceKey(c.a, c.b), c.key);
    }
    // Off the board a walk still gets the distance of the coordinates.
    EXPECT_EQ(KingDistance(-1, 3, 2, 3), 3);
}

TEST(SquareGeometry, ShareEdgeLineOnlyOnTheSameBorderFileOrRank)
{
    struct TCase {
        int a, b;
        bool shared;
    };
    // a1-a8 and a1-h1 (the a-file and the first rank), b1-g1 (the first rank off the corners),
    // h2-h7; not a1-h8, b1-b8 (the b-file is no edge), a2-b1 (two edges, none in common).
    const TCase cases[] = {{0, 56, true},  {0, 7, true},   {1, 6, true}, {15, 55, true},
                           {0, 63, false}, {1, 57, false}, {8, 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.a * 100 + c.b);
        EXPECT_EQ(ShareEdgeLine(c.a, c.b), c.shared);
        EXPECT_EQ(ShareEdgeLine(c.b, c.a), c.shared);
    }
}

}  // namespace
