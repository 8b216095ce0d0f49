// The black king's room a step further on (the second ring, the best neighbour, the side of
// the white king, the white pawns' reach, White's promotions) and the white king's and a white
// bishop's room.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(WiderKingRoom, SecondRingReachedThroughAnOpenNeighbour)
{
    // A lone king in the centre: sixteen open ring squares, the count stops at the cap.
    const TChessboard centre = NodeFromFen("8/8/8/4k3/8/8/8/K7 w - - 0 1");
    EXPECT_EQ((Intact(centre, [&] { return centre.HowManyFreeAroundBlackKing_Two<6, true, true>(); })), 6);
    EXPECT_EQ((centre.HowManyFreeAroundBlackKing_Two<4, true, true>()), 4);
    // a8: a6, b6, c6, c7, c8 are open; a6 and c8 lie on the edge and weigh as one.
    const TChessboard corner = NodeFromFen("k7/8/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ((corner.HowManyFreeAroundBlackKing_Two<6, true, true>()), 4);
    EXPECT_EQ((corner.HowManyFreeAroundBlackKing_Two<3, true, true>()), 3);
    // Its own bishop on b8 and pawns on a7 and b7 wall the king in: the five ring squares stay
    // open but none is reached.
    const TChessboard walled = NodeFromFen("kb6/pp6/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ((walled.HowManyFreeAroundBlackKing_Two<6, true, true>()), 0);
    EXPECT_EQ((walled.HowManyFreeAroundBlackKing_Two<255, false, false>()), 5);
}

TEST(WiderKingRoom, RingCountsPlainAndReachable)
{
    const TChessboard open = NodeFromFen("K7/8/8/8/4k3/8/8/8 w - - 0 1");
    EXPECT_EQ(Intact(open, [&] { return open.HowManyFreeAroundBlackKingFurther<false>(2); }), 16);
    EXPECT_EQ(open.HowManyFreeAroundBlackKingFurther<true>(2), 16);
    // The first ring is only the rank above and the rank below: the sides are not visited.
    EXPECT_EQ(open.HowManyFreeAroundBlackKingFurther<false>(1), 6);
    // A white rook on the third rank takes d3, e3, f3 of the inner ring and c3, g3 of the
    // outer one; c2..g2 are reached only through the third rank and are lost as well.
    const TChessboard cut = NodeFromFen("K7/8/8/8/4k3/R7/8/8 w - - 0 1");
    EXPECT_EQ(cut.HowManyFreeAroundBlackKingFurther<false>(2), 14);
    EXPECT_EQ(cut.HowManyFreeAroundBlackKingFurther<true>(2), 9);
}

TEST(WiderKingRoom, BestNeighbourOfTheKing)
{
    // The rook on g1 takes the g-file: of h8's neighbours only h7 is open, and h7 has h6 and
    // h8 (the king lifted) left.
    const TChessboard b = NodeFromFen("7k/8/8/8/8/8/8/K5R1 w - - 0 1");
    EXPECT_EQ((Intact(b, [&] { return b.MaxAdjacentFreeAroundForBlack<true, true>((char)Square("h8")); })), 2);
    // After Rg1-h1 the h-file is taken and the g-file free: g7 has f6, f7, f8, g6 and g8.
    EXPECT_EQ((Intact(b, [&] {
                  return b.MaxAdjacentFreeAroundForBlackIfMove<true, true>(
                      (char)Square("h8"), TMove{Square("g1"), Square("h1"), 0, 0});
              })),
              5);
    signed char cache[64];
    std::fill(cache, cache + 64, (signed char)-1);
    // h7 in place: h6 only (h8 holds the king, the g-file is taken).
    EXPECT_EQ(b.HowManyFreeAroundForBlackCached((char)7, (char)6, cache), 1);
    EXPECT_EQ(cache[Square("g7")], 1);
    EXPECT_EQ(cache[Square("h6")], 0);
}

TEST(WiderKingRoom, SideOfTheWhiteKingAndThePawnsReach)
{
    // The white king three ranks above: d5, e5, f5 count, the black pawn on e5 too.
    const TChessboard above = NodeFromFen("8/4K3/8/4p3/4k3/8/8/8 w - - 0 1");
    EXPECT_EQ(Intact(above, [&] { return above.FreeAroundBlackKingInWhiteKingsDir(); }), 3);
    // A white rook on the fifth rank takes all three.
    const TChessboard rook = NodeFromFen("8/4K3/8/R7/4k3/8/8/8 w - - 0 1");
    EXPECT_EQ(rook.FreeAroundBlackKingInWhiteKingsDir(), 0);

    const TChessboard pawn = NodeFromFen("8/8/8/8/8/8/4P3/K6k w - - 0 1");
    EXPECT_EQ(pawn.DistanceToNearestSquareAttackedByWhitePawn((char)Square("e4")), 1);
    const TChessboard none = NodeFromFen("8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(none.DistanceToNearestSquareAttackedByWhitePawn((char)Square("e4")), 3);
    EXPECT_EQ(none.DistanceToNearestSquareAttackedByWhitePawn((char)Square("a4")), 0);
    // A pawn on b2 covers a3 and c3: from e4 the nearest is c3, two files and one rank away.
    const TChessboard side = NodeFromFen("8/8/8/8/8/8/1P6/K6k w - - 0 1");
    EXPECT_EQ(side.DistanceToNearestSquareAttackedByWhitePawn((char)Square("e4")), 2);
}

TEST(WiderKingRoom, LeastRoomAfterAWhitePromotion)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* weighed;  // the promotion the answer comes from; nullptr: no promotion
    };
    const TCase cases[] = {
        {"no pawn on the seventh rank", "8/8/8/8/8/8/8/K5k1 w - - 0 1", nullptr},
        // The pinned c7 pawn may only take the pinning bishop.
        {"pinned pawn takes the pinner", "3b4/2P5/8/K7/8/8/8/6k1 w - - 0 1", "c7-d8"},
        {"checked king, interposing promotion", "r5K1/3P4/8/8/8/8/8/3k4 w - - 0 1", "d7-d8"},
        {"checked king on the other side", "K5r1/3P4/8/8/8/8/8/3k4 w - - 0 1", "d7-d8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const unsigned char n = Intact(b, [&] { return b.HowManyFreeAroundBlackKingAfterWhitePromo(); });
        if (!c.weighed) {
            EXPECT_EQ(n, b.GetFreeAroundBlackKing(nullptr));
            continue;
        }
        const TMove move{Square(c.weighed), Square(c.weighed + 3), PT_QUEEN, 0};
        EXPECT_EQ(n, b.HowManyFreeAroundBlackKingIfMove(move));
    }
    // The pinned pawn's straight promotion would leave the king fewer squares than taking the
    // bishop does; it is not weighed.
    const TChessboard pinned = NodeFromFen("k2b4/2P5/8/K7/8/8/8/8 w - - 0 1");
    const TMove straight{Square("c7"), Square("c8"), PT_QUEEN, 0};
    const TMove capture{Square("c7"), Square("d8"), PT_QUEEN, 0};
    ASSERT_LT(pinned.HowManyFreeAroundBlackKingIfMove(straight),
              pinned.HowManyFreeAroundBlackKingIfMove(capture));
    EXPECT_EQ(pinned.HowManyFreeAroundBlackKingAfterWhitePromo(),
              pinned.HowManyFreeAroundBlackKingIfMove(capture));
}

TEST(WhiteKingRoom, FreeSquaresWithAndWithoutLiftingTheKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        int first, lifted, inPlace;
    };
    const TCase cases[] = {
        {"h1 against a king on h3: g1 only", "8/8/8/8/8/7k/8/7K w - - 0 1", 1, 1, 1},
        {"checked along the file: e3 hides behind the king", "4r3/8/8/8/4K3/8/8/k7 w - - 0 1", 1, 6, 7},
        {"an undefended knight may be taken", "8/8/8/8/8/8/3n4/4K2k w - - 0 1", 1, 4, 4},
        {"the black king defends the knight", "8/8/8/8/8/2k5/3n4/4K3 w - - 0 1", 1, 3, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ((Intact(b, [&] { return b.HowManyFreeAroundWhiteKing<true, true>(); })), c.first);
        EXPECT_EQ((Intact(b, [&] { return b.HowManyFreeAroundWhiteKing<false, true>(); })), c.lifted);
        EXPECT_EQ((b.HowManyFreeAroundWhiteKing<false, false>()), c.inPlace);
    }
}

TEST(WhiteKingRoom, BishopReach)
{
    const TChessboard knight = NodeFromFen("7n/8/8/8/8/8/8/B3K2k w - - 0 1");
    EXPECT_EQ(knight.FreeAroundWhiteBishop(Square("a1")), 7);
    const TChessboard own = NodeFromFen("7N/8/8/8/8/8/8/B3K2k w - - 0 1");
    EXPECT_EQ(own.FreeAroundWhiteBishop(Square("a1")), 6);
}

}  // namespace
