// White figures catching a black pawn on its way down: lines with one movable piece between,
// two-move routes by squares Black does not attack, the queen's easy cases, and a white
// knight placed against Black's pawns.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(PawnCatchers, OnePieceBetweenMustBeAbleToLeaveTheLine)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool open;
    } const cases[] = {
        {"nothing between", "7k/8/8/8/8/8/8/R6K w - - 0 1", "a1", "a6", true},
        {"a white pawn on the file with nothing to take", "7k/8/8/8/8/P7/8/R6K w - - 0 1", "a1", "a6", false},
        {"the same pawn can take on b4", "7k/8/8/8/1n6/P7/8/R6K w - - 0 1", "a1", "a6", true},
        {"two pieces between", "7k/8/8/P7/8/P7/8/R6K w - - 0 1", "a1", "a6", false},
        {"a white pawn on a rank leaves by its push", "7k/8/8/8/8/8/R2P4/7K w - - 0 1", "a2", "g2", true},
        {"a black pawn guarded by a black piece", "7k/8/8/1n6/8/p7/8/R6K w - - 0 1", "a1", "a6", false},
        {"a loose black pawn far from its king", "7k/8/8/8/8/p7/8/R6K w - - 0 1", "a1", "a6", true},
        {"a white bishop pinned across the line", "4r2k/8/8/8/8/8/R3B3/4K3 w - - 0 1", "a2", "h2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const int f = Square(c.from), t = Square(c.to);
        EXPECT_EQ(Intact(b, [&] {
                      return b.AllBetweenEmptyOrSingleWhiteMovable<true>((char)(f & 7), (char)(f >> 3),
                                                                         (char)(t & 7), (char)(t >> 3));
                  }),
                  c.open);
    }
}

TEST(PawnCatchers, TwoMoveRoutesAvoidSquaresBlackAttacks)
{
    // The rook reaches e1 by the corner a1 even with its own knight standing there; a black
    // bishop covering a1 closes that route, and e5 is no way round past the pawn on e2.
    const TChessboard corner = NodeFromFen("7k/8/8/R7/8/7K/4p3/N7 w - - 0 1");
    EXPECT_TRUE(corner.CanWhiteRookAccessSquare(SquareChar("a5"), 4, 0, 2));
    EXPECT_FALSE(corner.CanWhiteRookAccessSquare(SquareChar("a5"), 4, 0, 1));
    const TChessboard guarded = NodeFromFen("7k/8/8/R7/3b4/7K/4p3/N7 w - - 0 1");
    EXPECT_FALSE(guarded.CanWhiteRookAccessSquare(SquareChar("a5"), 4, 0, 2));

    // The knight jumps to e1 over c2; a black pawn on d3 covers c2.
    EXPECT_TRUE(corner.CanWhiteKnightAccessSquare(SquareChar("a1"), 4, 0, 2));
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/8/3p3K/4p3/N7 w - - 0 1")
                     .CanWhiteKnightAccessSquare(SquareChar("a1"), 4, 0, 2));
    // A jump straight onto the target counts whatever guards it.
    EXPECT_TRUE(NodeFromFen("7k/8/8/8/8/2N4K/4p3/8 w - - 0 1")
                    .CanWhiteKnightAccessSquare(SquareChar("c3"), 3, 0, 1));

    // The bishop on h6 reaches d2 along one diagonal, and e1 only by turning on d2.
    const TChessboard bishop = NodeFromFen("7k/8/7B/8/8/8/4p3/K7 w - - 0 1");
    EXPECT_TRUE(bishop.CanWhiteBishopAccessSquare(SquareChar("h6"), 3, 1, 1));
    EXPECT_FALSE(bishop.CanWhiteBishopAccessSquare(SquareChar("h6"), 4, 0, 1));
    EXPECT_TRUE(bishop.CanWhiteBishopAccessSquare(SquareChar("h6"), 4, 0, 2));
}

TEST(PawnCatchers, FiguresAgainstOnePawn)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool stopped;
    } const cases[] = {
        {"no white figure, only the king", "8/8/8/8/8/k7/2p5/2K5 w - - 0 1", "c2", false},
        {"a queen anywhere with c1 free of Black", "7K/8/8/8/8/k7/2p5/7Q w - - 0 1", "c2", true},
        {"the black king covers c1 and the pawn", "7K/8/8/8/8/8/1kp5/7Q w - - 0 1", "c2", false},
        {"a rook on the pawn's file", "7k/2R5/8/8/8/8/2p5/7K w - - 0 1", "c2", true},
        {"a knight too far away", "N6k/8/8/8/8/8/2p5/7K w - - 0 1", "c2", false},
        // The black king covers d3 to d1 but not the pawn itself: the queen needs a line to it.
        {"the undefended pawn on the queen's rank", "8/8/8/8/3p3Q/8/2k5/7K w - - 0 1", "d4", true},
        {"the undefended pawn off the queen's lines", "6Q1/8/8/8/3p4/8/2k5/7K w - - 0 1", "d4", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(
            Intact(b, [&] { return b.CanWhiteFiguresStopBlackPawn<false>(SquareChar(c.pawn)); }),
            c.stopped);
    }
}

TEST(PawnCatchers, KnightPlacedAgainstBlackPawns)
{
    const TCustomSetOfSquares<23> none{};
    // Safe and nothing to examine.
    EXPECT_TRUE(
        NodeFromFen("7k/8/8/8/3N4/8/8/K7 w - - 0 1")
            .IsWhiteKnightLocatedProperlyToDealWithBlackPawns(SquareChar("d4"), -1, none, none));
    // Attacked by a black pawn.
    EXPECT_FALSE(
        NodeFromFen("7k/8/8/4p3/3N4/8/8/K7 w - - 0 1")
            .IsWhiteKnightLocatedProperlyToDealWithBlackPawns(SquareChar("d4"), -1, none, none));
    // Below a pawn on its own file it stands well; beside a pawn that has run past it, not.
    const TChessboard above = NodeFromFen("7k/8/8/3p4/8/8/3N4/K7 w - - 0 1");
    EXPECT_TRUE(above.IsWhiteKnightLocatedProperlyToDealWithBlackPawns(
        SquareChar("d2"), SquareChar("d5"), none, none));
    const TChessboard past = NodeFromFen("7k/8/8/8/3N4/8/4p3/K7 w - - 0 1");
    EXPECT_FALSE(past.IsWhiteKnightLocatedProperlyToDealWithBlackPawns(
        SquareChar("d4"), SquareChar("e2"), none, none));
    // Three files away is never right; a set entry is examined like the given pawn.
    TCustomSetOfSquares<23> far{};
    far.Insert((unsigned char)Square("h5"));
    const TChessboard wide = NodeFromFen("k7/8/8/7p/8/8/4N3/K7 w - - 0 1");
    EXPECT_FALSE(
        wide.IsWhiteKnightLocatedProperlyToDealWithBlackPawns(SquareChar("e2"), -1, far, none));
}

}  // namespace
