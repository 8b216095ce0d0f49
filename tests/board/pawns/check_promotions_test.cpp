// White's promotions with check: safe ones now, after a move and after every black reply, ones
// that keep the queen out of pure capture, immediate ones, and the black king next to White's
// promotion squares.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(CheckPromotions, SafeWithCheck)
{
    // f8=Q checks the king on h8 over the empty g8.
    const TChessboard free = NodeFromFen("7k/5P2/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(Intact(free, [&] { return free.CanWhitePromoteSafelyWithCheck<false>((char)Square("f7")); }));
    EXPECT_EQ(free.CanWhitePromoteSafelyWithCheck(), Square("f7"));
    // The rook on a8 takes the new queen.
    const TChessboard rook = NodeFromFen("r6k/5P2/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(rook.CanWhitePromoteSafelyWithCheck(), 0);
    // White in check: only the form that disregards the check finds the pawn.
    const TChessboard check = NodeFromFen("7k/5P2/8/8/8/8/r7/K7 w - - 0 1");
    EXPECT_EQ(check.CanWhitePromoteSafelyWithCheck(), 0);
    EXPECT_EQ(check.CouldWhitePromoteSafelyWithCheckIfItWereNotUnderCheck(), Square("f7"));
    // After f6-f7, played in place and taken back.
    const TChessboard sixth = NodeFromFen("7k/8/5P2/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(sixth.CanWhitePromoteSafelyWithCheck(), 0);
    const TMove push{Square("f6"), Square("f7"), 0, 0};
    EXPECT_EQ(Intact(sixth, [&] { return sixth.CanWhitePromoteSafelyWithCheckIfMove(push); }), Square("f7"));
    // Every black reply: none when mated (true), none when stalemated (false).
    TLineOfPlay mated("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 10);
    EXPECT_TRUE(mated.Root().CanWhitePromoteSafelyWithCheckAfterAnyBlackResponse());
    TLineOfPlay stalemated("k7/8/1QK5/8/8/8/8/8 b - - 0 1", 10);
    EXPECT_FALSE(stalemated.Root().CanWhitePromoteSafelyWithCheckAfterAnyBlackResponse());
}

TEST(CheckPromotions, CheckWithoutPureLoss)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    };
    const TCase cases[] = {
        {"a safe push that checks", "4k3/6P1/8/8/8/8/8/K7 w - - 0 1", "g7", true},
        // gxf8=Q+ is enough although the king takes the queen.
        {"a capture that checks", "4kr2/6P1/8/8/8/8/8/K7 w - - 0 1", "g7", true},
        // g8=Q+ and the rook on g1 takes it for nothing.
        {"a push into the rook's file", "4k3/6P1/8/8/8/8/K7/6r1 w - - 0 1", "g7", false},
        {"no check at all", "8/4k1P1/8/8/8/8/8/K7 w - - 0 1", "g7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhitePromoteWithCheckNoPureEnPrise((char)Square(c.pawn)); }),
                  c.expected);
        EXPECT_EQ(b.CanWhitePromoteWithCheckNoPureEnPrise(), c.expected);
    }
}

TEST(CheckPromotions, ImmediateWithCheckOrNearTheKing)
{
    const TChessboard check = NodeFromFen("4k3/6P1/8/8/8/8/K7/8 w - - 0 1");
    EXPECT_TRUE(Intact(check, [&] { return check.CanWhitePromoteImmediatelyWithCheck<false>((char)Square("g7")); }));
    // h8=Q does not check the king on d7 but reaches e8 next to it.
    const TChessboard near = NodeFromFen("8/3k3P/8/8/8/8/K7/8 w - - 0 1");
    EXPECT_FALSE(near.CanWhitePromoteImmediatelyWithCheck<false>((char)Square("h7")));
    EXPECT_TRUE(near.CanWhitePromoteImmediatelyWithCheck<true>((char)Square("h7")));
    // e8=Q reaches e4, next to the king on d3, down the file the pawn has left.
    const TChessboard file = NodeFromFen("8/4P3/8/8/8/3k4/8/K7 w - - 0 1");
    EXPECT_TRUE(Intact(file, [&] { return file.CanWhitePromoteImmediatelyWithCheck<true>((char)Square("e7")); }));
    // The new queen's square next to an undefended... the black rook on h1 guards h8.
    const TChessboard guarded = NodeFromFen("8/3k3P/8/8/8/8/K7/7r w - - 0 1");
    EXPECT_FALSE(guarded.CanWhitePromoteImmediatelyWithCheck<true>((char)Square("h7")));
    // The queen on g8 attacks f8 next to the king on e7, and Black cannot take it.
    const TChessboard neighbourhood = NodeFromFen("8/4k1P1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(Intact(neighbourhood, [&] { return neighbourhood.IsBlackKingNeighborhoodAttackedAfterSafePromoBy((char)Square("g7")); }));
}

TEST(CheckPromotions, BlackKingNextToThePromotionSquares)
{
    unsigned char squares[2] = {0, 0};
    // The king on a8: only b8 is looked at, a black knight there that the pawn attacks.
    const TChessboard corner = NodeFromFen("kn6/2P5/8/8/8/8/8/K7 w - - 0 1");
    ASSERT_EQ(corner.BlackKingNearWhitePromoSquare<true>(squares), 1);
    EXPECT_EQ(squares[0], Square("b8"));
    const TChessboard seventh = NodeFromFen("8/3Pk3/8/8/8/8/8/K7 w - - 0 1");
    ASSERT_EQ(seventh.BlackKingNearWhitePromoSquare<true>(squares), 1);
    EXPECT_EQ(squares[0], Square("d8"));
    EXPECT_EQ(NodeFromFen("8/8/3Pk3/8/8/8/8/K7 w - - 0 1").BlackKingNearWhitePromoSquare<true>(squares), 0);

    // The king between d7 and f7: Re1+, which Black cannot take, is enough.
    TLineOfPlay rook("8/3PkP2/8/8/8/8/8/K2R4 w - - 0 1", 9);
    EXPECT_TRUE(Intact(rook.Root(), [&] { return rook.Root().CanWhiteCheckEnablingPromo(); }));
    // No white piece left to check: no check, no promotion opened.
    TLineOfPlay bare("8/4k3/8/8/8/8/8/K7 w - - 0 1", 9);
    EXPECT_FALSE(bare.Root().CanWhiteCheckEnablingPromo());

    // A lone black king has no check once the rook covers d8.
    TLineOfPlay lone("8/3Pk3/8/8/8/8/8/R3K3 w - - 0 1", 9);
    EXPECT_FALSE(Intact(lone.Root(), [&] { return lone.Root().CanBlackSafelyCheckAfterAnyMoveThatMakesWhitePromoNearBlackKingSafe(); }));
    TLineOfPlay away("8/3P4/4k3/8/8/8/8/R3K3 w - - 0 1", 9);
    EXPECT_TRUE(away.Root().CanBlackSafelyCheckAfterAnyMoveThatMakesWhitePromoNearBlackKingSafe());
}

}  // namespace
