// White's rooks and queens against the black king: lines they hold or can take with one move,
// the moves that cut the king off from a file, and close queen checks. Every query must
// leave the node as it was.
#include <gtest/gtest.h>

#include "board/support/intact_query.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(LineControl, RookAndQueenTakingALine)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* piece;
        const char* target;
        bool row;  // control of the target's rank instead of its file
        bool expected;
    };
    const TCase cases[] = {
        {"already on the file with nothing between", "7k/8/8/8/8/8/8/R6K", "a1", "a6", false, false},
        {"a white knight between moves away", "7k/8/8/8/N7/8/8/R6K", "a1", "a6", false, true},
        {"an undefended black knight between is taken", "7k/8/8/8/n7/8/8/R6K", "a1", "a6", false,
         true},
        {"the same knight defended by a pawn", "7k/8/8/1p6/n7/8/8/R6K", "a1", "a6", false, false},
        {"two pieces between", "7k/8/8/n7/N7/8/8/R6K", "a1", "a6", false, false},
        {"onto the file over a clear rank", "7k/8/8/8/8/8/8/2R4K", "c1", "a6", false, true},
        {"the rank walk blocked", "7k/8/8/8/8/8/8/1nR4K", "c1", "a6", false, false},
        {"the arrival square attacked", "r6k/8/8/8/8/8/8/2R4K", "c1", "a6", false, false},
        {"onto the rank up the file", "7k/8/8/8/8/8/8/R6K", "a1", "g6", true, true},
        {"the rank beyond the arrival blocked", "7k/8/3p4/8/8/8/8/R6K", "a1", "g6", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const int t = SquareOf(c.target);
        const char f = (char)(t & 7), r = (char)(t >> 3);
        EXPECT_EQ(
            Intact(b,
                   [&] {
                       return c.row ? b.CanWhiteRookControlRow<false>(f, r, SquareChar(c.piece))
                                    : b.CanWhiteRookControlLine<false>(f, r, SquareChar(c.piece));
                   }),
            c.expected);
    }

    // A queen whose rook move is blocked goes up the diagonal to a5, even pinned on her file.
    const TChessboard pinned = PlacementBoard("2r4k/8/8/8/8/1PQ5/8/2K5");
    EXPECT_TRUE((Intact(
        pinned, [&] { return pinned.CanWhiteQueenControlLine<false>(0, 7, SquareChar("c3")); })));
    EXPECT_FALSE((pinned.CanWhiteRookControlLine<false>(0, 7, SquareChar("c3"))));
    // a5 attacked by a bishop, and the way down from a1 blocked by a pawn on a2.
    const TChessboard blocked = PlacementBoard("2rb3k/8/8/8/8/1PQ5/P7/2K5");
    EXPECT_FALSE((blocked.CanWhiteQueenControlLine<false>(0, 7, SquareChar("c3"))));
    // The same along a rank: the file blocked at c4, from c3 across to e5, then along the
    // fifth rank to h5.
    const TChessboard row = PlacementBoard("7k/8/8/8/2P5/2Q5/8/K7");
    EXPECT_TRUE((row.CanWhiteQueenControlRow<false>(7, 4, SquareChar("c3"))));

    // The first figure that can, or -1.
    EXPECT_EQ(PlacementBoard("7k/8/8/8/8/8/8/B6K").CanWhiteMajorControlLine<false>(0, 5), -1);
    EXPECT_EQ(PlacementBoard("7k/8/8/8/8/8/8/2R4K").CanWhiteMajorControlLine<false>(0, 5),
              SquareChar("c1"));
    EXPECT_EQ(PlacementBoard("7k/8/8/8/8/8/8/R6K").CanWhiteMajorControlRow<false>(6, 5),
              SquareChar("a1"));
}

TEST(LineControl, LinesNextToTheBlackKing)
{
    // A rook on the file next to a king on its back rank: the goal is the king's own rank.
    const TChessboard back = PlacementBoard("4k3/8/8/8/8/8/8/3R3K");
    EXPECT_TRUE((Intact(back, [&] {
        return back.WhiteRookLikeControlsLineNearBlackKing<false, false>(SquareChar("d1"));
    })));
    const TChessboard stopped = PlacementBoard("4k3/3p4/8/8/8/8/8/3R3K");
    EXPECT_FALSE((stopped.WhiteRookLikeControlsLineNearBlackKing<false, false>(SquareChar("d1"))));
    // The walk must pass the king: a piece beside it cuts the line short, unlike the nearest
    // rank test.
    const TChessboard beside = PlacementBoard("8/8/8/3Pk3/8/8/8/3R3K");
    EXPECT_FALSE((beside.WhiteRookLikeControlsLineNearBlackKing<false, false>(SquareChar("d1"))));
    EXPECT_TRUE((beside.WhiteRookLikeControlsLineNearBlackKing<true, true>(SquareChar("d1"))));

    // Next to the king on its rank, attacked only by the king: White to move keeps it.
    const TChessboard white = PlacementBoard("3Rk3/8/8/8/8/8/8/7K", true);
    EXPECT_TRUE((white.WhiteRookLikeControlsLineNearBlackKing<false, false>(SquareChar("d8"))));
    const TChessboard black = PlacementBoard("3Rk3/8/8/8/8/8/8/7K", false);
    EXPECT_FALSE((black.WhiteRookLikeControlsLineNearBlackKing<false, false>(SquareChar("d8"))));
    // The safe form refuses a rook Black can take once it holds the line.
    const TChessboard hanging = PlacementBoard("4k3/8/8/8/8/1b6/8/3R3K");
    EXPECT_TRUE((hanging.WhiteRookControlsLineNearBlackKing<true, false>()));
    EXPECT_FALSE((Intact(hanging, [&] { return hanging.WhiteRookControlsLineNearBlackKing<true, true>(); })));
}

TEST(LineControl, RooksHoldingTheNeighbourhood)
{
    struct TCase {
        const char* name;
        const char* placement;
        int expected;
    };
    const TCase cases[] = {
        {"a file blocked only by White's bishop", "8/8/8/4k3/8/3B4/8/3R3K", 1},
        {"the same rook attacked by a knight", "8/8/8/4k3/8/2nB4/8/3R3K", 0},
        {"on the king's rank with a clear way", "8/8/8/R3k3/8/8/8/7K", 1},
        {"next to the king, undefended", "8/8/8/3Rk3/8/8/8/7K", 0},
        {"next to the king, defended by the white king", "8/8/8/3Rk3/2K5/8/8/8", 1},
        {"two files away", "8/8/8/4k3/8/8/8/2R4K", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(Intact(b, [&] { return b.WhiteRooksControllingLineInBlackKingNeighborhood<true>(); }),
                  c.expected);
    }
}

TEST(LineControl, MovesThatCutTheKingOffFromAFile)
{
    TMove moves[64];
    // Rook a1, king h8, the e-file: f1 and g1 lie between.
    const TChessboard open = PlacementBoard("7k/8/8/8/8/8/K7/R7");
    EXPECT_EQ(Intact(open, [&] { return open.FindMoves4WhiteThatCutOffBlackKingFromVLine<true>(4, moves); }),
              2);
    EXPECT_EQ(moves[0].to, SquareOf("f1"));
    EXPECT_EQ(moves[1].to, SquareOf("g1"));
    // g1 is covered by a black rook.
    const TChessboard covered = PlacementBoard("6rk/8/8/8/8/8/K7/R7");
    ASSERT_EQ(covered.FindMoves4WhiteThatCutOffBlackKingFromVLine<true>(4, moves), 1);
    EXPECT_EQ(moves[0].to, SquareOf("f1"));
    // The king on the file next to the given one: nothing.
    EXPECT_EQ(PlacementBoard("5k2/8/8/8/8/8/K7/R7").FindMoves4WhiteThatCutOffBlackKingFromVLine<true>(4, moves),
              0);
}

TEST(QueenChecks, CheckTakingFourSquares)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool oneAttacked, noneAttacked;
    };
    const TCase cases[] = {
        {"from c5, nothing covered yet", "8/8/8/4k3/8/8/8/2Q4K", true, true},
        {"from c5, f5 covered by a knight", "8/8/8/4k3/8/6N1/8/2Q4K", true, false},
        {"the king on the edge", "4k3/8/8/8/8/8/8/2Q4K", false, false},
        {"c5 covered by a black knight: only g5, with f4 covered", "8/1n6/8/4k3/8/8/8/2Q4K", true,
         false},
        {"a gate square of c5 occupied: only g5", "8/8/3p4/4k3/8/8/8/2Q4K", true, false},
        {"White in check by the rook on the check square", "8/8/8/K1r1k3/8/8/8/2Q5", true, true},
        {"White in check from elsewhere", "r7/8/8/4k3/8/8/8/K1Q5", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhiteQueenCheckTakingFourSquares<true, true, false>(); }),
                  c.oneAttacked);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhiteQueenCheckTakingFourSquares<true, false, false>(); }),
                  c.noneAttacked);
    }
}

// The queen's quiet moves include those to the two squares three ranks above the king on g5
// when a black pawn stands right above it on g6; a pawn held by the no-advance mark stands there
// as a plain pawn does.
TEST(QueenChecks, QuietMoveAboveThePawnInFrontOfTheKing)
{
    const TChessboard pawn = PlacementBoard("8/8/2n3p1/6k1/8/Q1K2P2/8/8");
    const auto quiet = [](const TChessboard& b) {
        return Intact(b, [&] { return b.CanWhiteQueenCheckTakingFourSquares<true, true, true>(); });
    };
    EXPECT_TRUE(quiet(pawn));
    EXPECT_TRUE(quiet(HoldBlackPawn(pawn, "g6")));
}

TEST(QueenChecks, SafeChecksNearTheKing)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* queen;
        bool expected;
    };
    const TCase cases[] = {
        {"next to the king, undefended", "7k/Q7/8/8/8/8/8/K7", "a7", false},
        {"next to the king, defended by the white king", "7k/Q7/6K1/8/8/8/8/8", "a7", true},
        {"two steps away on a diagonal", "8/8/8/4k3/8/8/8/Q6K", "a1", true},
        {"the same square covered by a knight", "8/8/8/1n2k3/8/8/8/Q6K", "a1", false},
        {"in check: taking the checker with check", "8/8/2k5/8/r2Q4/8/8/K7", "d4", true},
        {"in check: taking an unguarded checker far from the king", "1k6/8/8/8/1b6/8/8/1Q2K3", "b1", true},
        {"in check: nothing takes or checks", "8/8/7k/8/r7/8/8/K2Q4", "d1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(Intact(b,
                         [&] {
                             return b.CanWhiteQueenCheckSafelyInBKNeighborhood<true, 0>(
                                 SquareChar(c.queen));
                         }),
                  c.expected);
    }

    // A queen two files from the king counts with the figure list, not without it.
    TChessboard near = PlacementBoard("8/8/8/2Q1k3/8/8/8/K7");
    ASSERT_TRUE(near.m_bWhiteFigureSquaresValid);
    EXPECT_TRUE(near.WhiteQueenInBlackKingsNeighborhood());
    near.m_bWhiteFigureSquaresValid = false;
    EXPECT_FALSE(near.WhiteQueenInBlackKingsNeighborhood());
    EXPECT_TRUE(PlacementBoard("8/8/8/3Qk3/8/8/8/K7").WhiteQueenInBlackKingsNeighborhood());
}

}  // namespace
