// Small mobility tests and the white pawns and pieces that come at the black king's
// neighbourhood.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(SmallMobility, MoveDirections)
{
    const TChessboard walled = NodeFromFen("k7/8/8/8/8/8/PP6/QN5K w - - 0 1");
    EXPECT_EQ(walled.GetNumOfPossibleMoveDirections<PT_QUEEN>((char)Square("a1")), 0);
    const TChessboard centre = NodeFromFen("k7/8/8/3Q4/8/8/8/7K w - - 0 1");
    EXPECT_EQ(centre.GetNumOfPossibleMoveDirections<PT_QUEEN>((char)Square("d5")), 8);
    // An empty square counts every neighbour on the board.
    EXPECT_EQ(centre.GetNumOfPossibleMoveDirections<PT_QUEEN>((char)Square("h4")), 5);
}

TEST(SmallMobility, QuietMovesAgainstMateInOne)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        {"stalemate", "k7/8/1QK5/8/8/8/8/8 b - - 0 1", true},
        {"mate", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", false},
        {"a free king", "k7/8/8/8/8/8/8/K7 b - - 0 1", true},
        // Every black move allows Rb8 mate.
        {"every move allows mate", "7k/p7/6K1/8/8/8/8/1R6 b - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const TChessboard& b = line.Root();
        EXPECT_EQ(Intact(b, [&] { return b.CanBlackAvoidImmediateMateNotChecking(); }), c.expected);
    }
    // White: a rook move keeps the mate on b8 or c8 ready.
    TLineOfPlay rook("7k/p7/6K1/8/8/8/8/1R6 w - - 0 1", 9);
    EXPECT_TRUE(Intact(rook.Root(), [&] { return rook.Root().MateInTwoUnlessBlackCheck(); }));
    // White without a legal move.
    TLineOfPlay stalemated("k7/8/8/8/8/8/2q5/K7 w - - 0 1", 9);
    EXPECT_FALSE(stalemated.Root().MateInTwoUnlessBlackCheck());
    TLineOfPlay bare("k7/8/8/8/8/8/8/K7 w - - 0 1", 9);
    EXPECT_FALSE(bare.Root().MateInTwoUnlessBlackCheck());
}

TEST(PawnsNearTheKing, PawnHoldsASquareAlone)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool withKing, withoutKing, rankRule;
    };
    const TCase cases[] = {
        {"on the king's file, both squares free", "8/8/4k3/8/4P3/8/8/K7 w - - 0 1", "e4", true,
         true, true},
        // A knight on c4 also holds e5; the king on the pawn's attack rank keeps the rank rule.
        {"a knight holds the square too", "8/8/8/5k2/2NP4/8/8/K7 w - - 0 1", "d4", false,
         false, true},
        // f5 lies next to the white king on g4.
        {"next to the white king", "8/8/5k2/8/4P1K1/8/8/8 w - - 0 1", "e4", false, false, false},
        {"next to the white king, a pawn beside and a black pawn on it",
         "8/8/5kp1/8/4PPK1/8/8/8 w - - 0 1", "e4", false, true, true},
        {"the king too far", "8/8/8/7k/4P3/8/8/K7 w - - 0 1", "e4", false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const char f = (char)(Square(c.pawn) & 7), r = (char)(Square(c.pawn) >> 3);
        EXPECT_EQ(Intact(b, [&] { return b.WhitePawnExclusivelyAttacksBlackKingsNeighborhood<false, false>(f, r); }),
                  c.withKing);
        EXPECT_EQ(Intact(b, [&] { return b.WhitePawnExclusivelyAttacksBlackKingsNeighborhood<false, true>(f, r); }),
                  c.withoutKing);
        EXPECT_EQ(Intact(b, [&] { return b.WhitePawnExclusivelyAttacksBlackKingsNeighborhood<true, true>(f, r); }),
                  c.rankRule);
    }
}

TEST(PawnsNearTheKing, PawnMovesAndPiecesThatComeAtTheKing)
{
    // f5-f6 takes g7 for good: the king keeps g8 alone and cannot take the pawn.
    const TChessboard push = NodeFromFen("7k/7p/8/5P2/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(Intact(push, [&] { return push.CanWhitePawnAttackBlackKingsNeighborhood<true, 7, 1, false>(5, 4); }));
    EXPECT_FALSE((push.CanWhitePawnAttackBlackKingsNeighborhood<true, 7, 1, true>(5, 4)));
    // A free king keeps too much room.
    const TChessboard free = NodeFromFen("8/8/5k2/8/4P3/8/8/K7 w - - 0 1");
    EXPECT_FALSE((free.CanWhitePawnAttackBlackKingsNeighborhood<true, 7, 1, false>(4, 3)));
    // Double check: false.
    const TChessboard check = NodeFromFen("7k/7p/8/5P2/8/1n6/8/K1r5 w - - 0 1");
    EXPECT_FALSE((check.CanWhitePawnAttackBlackKingsNeighborhood<true, 7, 1, false>(5, 4)));

    // A pawn level with the black king is never asked further.
    const TChessboard level = NodeFromFen("8/8/8/8/k1P5/8/8/K7 w - - 0 1");
    EXPECT_FALSE(level.CanWhitePieceAttackBlackKingsNeighborhood<false>((char)Square("c4")));
    // The rook reaches the seventh rank; the knight in the corner reaches nothing near h8.
    const TChessboard rook = NodeFromFen("4k3/8/8/8/8/8/8/K6R w - - 0 1");
    EXPECT_TRUE(Intact(rook, [&] { return rook.CanWhitePieceAttackBlackKingsNeighborhood<false>((char)Square("h1")); }));
    const TChessboard knight = NodeFromFen("7k/8/8/8/8/8/8/N6K w - - 0 1");
    EXPECT_FALSE(knight.CanWhitePieceAttackBlackKingsNeighborhood<false>((char)Square("a1")));

    const TChessboard counted = NodeFromFen("4k3/R7/2N5/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(counted.WhiteMajorPiecesAttackingBlackKingsNeighbourhood(), 1);
    EXPECT_EQ(counted.WhiteMinorPiecesAttackingBlackKingsNeighbourhood(), 1);
    const TChessboard none = NodeFromFen("4k3/8/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(none.WhiteMajorPiecesAttackingBlackKingsNeighbourhood(), 0);
    EXPECT_EQ(none.WhiteMinorPiecesAttackingBlackKingsNeighbourhood(), 0);
}

}  // namespace
