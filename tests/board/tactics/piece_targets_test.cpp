// Attacks by one kind of piece, White's line pieces by kind, real attackers of a list, what a
// piece attacks, and square control near the kings.
#include <gtest/gtest.h>

#include <string>

#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

std::string Name(int square)
{
    return {(char)('a' + (square & 7)), (char)('1' + ((square >> 3) & 7))};
}

// "c3 d5+" with + for the pinned flag and * for the battery flag.
std::string Squares(const unsigned char* list, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i) text += ' ';
        text += Name(list[i] & 63);
        if (list[i] & 64) text += '+';
        if (list[i] & 128) text += '*';
    }
    return text;
}

TEST(PieceTypeAttacks, PawnsCaptureOnlyAlongTheirPinLine)
{
    // The pawn on d4 stands on the diagonal from its king on f2 to the bishop on c5.
    const TChessboard pinned = PlacementBoard("7k/8/8/2b1n3/3P4/8/5K2/8");
    EXPECT_TRUE(pinned.WhitePawnAttacks(FileChar("c5"), RankChar("c5")));
    EXPECT_FALSE(pinned.WhitePawnAttacks(FileChar("e5"), RankChar("e5")));
    EXPECT_EQ(pinned.GetWhitePawnThatAttacks(FileChar("e5"), RankChar("e5")), NO_SQUARE);

    const TChessboard second = PlacementBoard("7k/8/8/2b1n3/3P1P2/8/5K2/8");
    EXPECT_TRUE(second.WhitePawnAttacks(FileChar("e5"), RankChar("e5")));
    EXPECT_EQ(second.GetWhitePawnThatAttacks(FileChar("e5"), RankChar("e5")), SquareOf("f4"));
    EXPECT_FALSE(second.TwoWhitePawnsAttack<true>(FileChar("e5"), RankChar("e5")));

    const TChessboard free = PlacementBoard("7k/8/8/4n3/3P1P2/8/5K2/8");
    EXPECT_EQ(free.GetWhitePawnThatAttacks(FileChar("e5"), RankChar("e5")), 64);
    EXPECT_TRUE(free.TwoWhitePawnsAttack<true>(FileChar("e5"), RankChar("e5")));

    // Edge files and ranks beyond a pawn's reach.
    const TChessboard edge = PlacementBoard("7k/1p6/8/8/8/8/1P6/K7");
    EXPECT_FALSE(edge.TwoWhitePawnsAttack<true>(FileChar("a3"), RankChar("a3")));
    EXPECT_TRUE(edge.WhitePawnAttacks(FileChar("a3"), RankChar("a3")));
    EXPECT_FALSE(edge.BlackPawnAttacks(FileChar("a8"), RankChar("a8")));
    EXPECT_TRUE(edge.BlackPawnAttacks(FileChar("c6"), RankChar("c6")));
}

TEST(PieceTypeAttacks, LinePiecesByExactKind)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* target;
        bool whiteBishop, blackBishop, blackRook, blackQueen;
    };
    const TCase cases[] = {
        {"a queen is no bishop", "7k/8/8/8/8/2Q5/8/K7", "e5", false, false, false, false},
        {"a free bishop", "7k/8/8/8/8/2B5/8/K7", "e5", true, false, false, false},
        {"a bishop pinned off its line", "7k/6q1/8/8/8/2B5/8/K7", "e1", false, false, false,
         false},
        {"a bishop pinned along its line", "7k/6q1/8/8/8/2B5/8/K7", "e5", true, false, false,
         true},
        {"black bishop, rook and queen kept apart", "k7/8/8/3q4/8/8/3r3b/K7", "d4", false, false,
         true, true},
        {"the black bishop next to the square", "k7/8/8/8/3P4/4b3/8/K7", "d4", false, true, false,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(b.WhiteBishopAttacksExt(FileChar(c.target), RankChar(c.target)), c.whiteBishop);
        EXPECT_EQ(b.BlackBishopAttacks<true>(FileChar(c.target), RankChar(c.target)),
                  c.blackBishop);
        EXPECT_EQ(b.BlackRookAttacks<true>(FileChar(c.target), RankChar(c.target)), c.blackRook);
        EXPECT_EQ(b.BlackQueenAttacks<true>(FileChar(c.target), RankChar(c.target)), c.blackQueen);
    }
}

TEST(PieceTypeAttacks, WhiteListsWithAndWithoutPins)
{
    unsigned char out[16];
    // The rook on a3 is pinned along the a-file by the rook on a8.
    const TChessboard b = PlacementBoard("r6k/8/8/8/8/R2n4/8/K2R4");
    EXPECT_EQ(Squares(out, b.WhiteRookAttacks<false>(FileChar("d3"), RankChar("d3"), out)), "d1");
    EXPECT_EQ(Squares(out, b.WhiteRookAttacks<true>(FileChar("d3"), RankChar("d3"), out)), "d1 a3");
    EXPECT_EQ(b.WhiteMajorFigureAttacks<false>(SquareOf("d3")), 1);

    const TChessboard both = PlacementBoard("7k/8/8/8/8/3n4/8/K2R2Q1");
    EXPECT_EQ(both.WhiteMajorFigureAttacks<false>(SquareOf("d3")), 1);
    EXPECT_EQ(both.WhiteMajorFigureAttacks<false>(SquareOf("e3")), 2);
    // A rook standing on the target square itself is listed.
    EXPECT_EQ(Squares(out, both.GetWhiteMajorFiguresThatAttack(SquareOf("d1"), out)), "d1 g1");
    EXPECT_EQ(Squares(out, both.GetWhiteRooksAndQueensWithYCoord(0, out)), "d1 g1");
    EXPECT_EQ(Squares(out, both.GetWhiteRooksAndQueensWithXCoord(6, out)), "g1");

    // Diagonal pieces: never the piece on the square itself; the queen with or without a valid
    // figure list (three queens make it invalid).
    const TChessboard diag = PlacementBoard("7k/8/8/8/3B4/8/1Q6/K7");
    EXPECT_EQ(Squares(out, diag.GetWhiteQueensAndBishopsOnDiagWith<true>(SquareOf("e5"), out)),
              "d4");
    EXPECT_EQ(Squares(out, diag.GetWhiteQueensAndBishopsOnDiagWith<true>(SquareOf("c3"), out)),
              "d4 b2");
    EXPECT_EQ(Squares(out, diag.GetWhiteQueensAndBishopsOnDiagWith<true>(SquareOf("d4"), out)),
              "b2");
    const TChessboard queens = PlacementBoard("7k/8/8/8/8/8/1Q6/K3Q2Q");
    ASSERT_FALSE(queens.m_bWhiteFigureSquaresValid);
    EXPECT_EQ(Squares(out, queens.GetWhiteQueensAndBishopsOnDiagWith<true>(SquareOf("c3"), out)),
              "e1 b2");
    const TChessboard bishops = PlacementBoard("7k/8/8/8/8/2B5/8/K3B3");
    EXPECT_EQ(Squares(out, bishops.GetWhiteBishopsAttacking<false>(SquareOf("d2"), out)), "e1 c3");
}

TEST(PerFigureAttackers, ListOrderAndPins)
{
    unsigned char out[16];
    auto rooks = [&](const TChessboard& b) {
        return Squares(out, b.IsSquareAttackedByWhiteRook<TChessboard::EXCL_PINNED,
                                                          TChessboard::ALL_ATTACKERS>(3, 3, out));
    };
    // Rooks on a4 and d8 against d4: slot order with a valid list, left-then-up by the scan
    // (a third rook makes the list invalid).
    const TChessboard valid = PlacementBoard("3R3k/8/8/8/R7/8/8/K7");
    ASSERT_TRUE(valid.m_bWhiteFigureSquaresValid);
    EXPECT_EQ(rooks(valid), "a4 d8");
    const TChessboard scanned = PlacementBoard("3R3k/8/8/8/R7/8/8/K6R");
    ASSERT_FALSE(scanned.m_bWhiteFigureSquaresValid);
    EXPECT_EQ(rooks(scanned), "a4 d8");
    EXPECT_EQ(rooks(PlacementBoard("3R3k/8/3Q4/8/R7/8/8/K7")), "a4");
    EXPECT_EQ(rooks(PlacementBoard("3R3k/8/3Q4/8/R7/8/8/K6R")), "a4");
    // A rook on the target itself: listed from the figure list, not by the scan.
    EXPECT_EQ(Squares(out, valid.IsSquareAttackedByWhiteRook<TChessboard::EXCL_PINNED,
                                                             TChessboard::ALL_ATTACKERS>(
                               0, 3, out)),
              "a4");
    // A pinned rook is left out; the null array only counts.
    const TChessboard pinnedRank = PlacementBoard("r2R3k/8/8/8/R7/8/8/K7");
    EXPECT_EQ(rooks(pinnedRank), "d8");
    EXPECT_EQ((valid.IsSquareAttackedByWhiteRook<TChessboard::EXCL_PINNED,
                                                 TChessboard::ALL_ATTACKERS>(3, 3, nullptr)),
              2);

    const TChessboard queens = PlacementBoard("3Q3k/8/8/8/6Q1/8/8/Q6K");
    EXPECT_EQ(Squares(out, queens.IsSquareAttackedByWhiteQueen<TChessboard::EXCL_PINNED,
                                                               TChessboard::ALL_ATTACKERS>(
                               3, 3, out)),
              "a1 g4 d8");
    const TChessboard bishops = PlacementBoard("7k/8/1B6/8/8/8/8/K5B1");
    EXPECT_EQ(Squares(out, bishops.IsSquareAttackedByWhiteBishop<TChessboard::EXCL_PINNED,
                                                                 TChessboard::ALL_ATTACKERS>(
                               3, 3, out)),
              "b6 g1");
}

TEST(PerFigureAttackers, RealAttackersOfBatteries)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* target;
        unsigned char list[2];
        int expected;
    };
    const unsigned char d3 = SquareOf("d3"), d2 = SquareOf("d2"), d5 = SquareOf("d5"),
                        c4 = SquareOf("c4");
    const TCase cases[] = {
        {"a pinned rook in front blocks the queen", "7k/8/8/8/8/K2R3r/3Q4/8", "d6",
         {(unsigned char)(d3 + 64), (unsigned char)(d2 + 128)}, 0},
        {"a free rook in front opens the line", "7k/8/8/8/8/K2R4/3Q4/8", "d6",
         {d3, (unsigned char)(d2 + 128)}, 2},
        {"a pinned pawn in front blocks the queen", "7k/8/8/K2P3r/2Q5/8/8/8", "e6",
         {(unsigned char)(d5 + 64), (unsigned char)(c4 + 128)}, 0},
        {"a free pawn in front opens the diagonal", "7k/8/8/K2P4/2Q5/8/8/8", "e6",
         {d5, (unsigned char)(c4 + 128)}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char count = 2;
        EXPECT_EQ(b.GetRealAttackersInclBtrs(count, c.list, (char)SquareOf(c.target)), c.expected);
    }
}

TEST(PieceTargets, AttackedPiecesAndTheStrongest)
{
    unsigned char out[8];
    // Equal values: the knight on the queen's rank comes before the bishop on a diagonal.
    const TChessboard queen = PlacementBoard("k7/1B6/8/3q2N1/8/8/8/7K");
    EXPECT_EQ(Squares(out, queen.GetWhitePiecesAttackedBy<true>(SquareOf("d5"), out)), "g5 b7");
    EXPECT_EQ(queen.GetStrongestFigureAttackedBy<true>(SquareOf("d5")), SquareOf("g5"));
    // A rook pinned on a diagonal may not take the queen on its rank.
    const TChessboard pinned = PlacementBoard("k7/1r3Q2/2B5/8/8/8/8/7K");
    EXPECT_EQ(Squares(out, pinned.GetWhitePiecesAttackedBy<true>(SquareOf("b7"), out)), "f7+");
    EXPECT_EQ(pinned.GetStrongestFigureAttackedBy<true>(SquareOf("b7")), NO_SQUARE);
    // Pawns and kings count only without the figures-only flag; the king's hits carry no flag.
    const TChessboard king = PlacementBoard("8/8/4K3/3k4/2P5/8/8/8");
    EXPECT_EQ(Squares(out, king.GetWhitePiecesAttackedBy<false>(SquareOf("d5"), out)), "c4 e6");
    EXPECT_EQ(king.GetWhitePiecesAttackedBy<true>(SquareOf("d5"), out), 0);
    // A pinned knight's hits all carry the flag, a free knight's none.
    const TChessboard knight = PlacementBoard("3k4/8/3n4/8/2B1R3/8/8/3RK3");
    EXPECT_EQ(Squares(out, knight.GetWhitePiecesAttackedBy<true>(SquareOf("d6"), out)),
              "c4+ e4+");
    const TChessboard freeKnight = PlacementBoard("2k5/8/3n4/8/2B1R3/8/8/3RK3");
    EXPECT_EQ(Squares(out, freeKnight.GetWhitePiecesAttackedBy<true>(SquareOf("d6"), out)),
              "c4 e4");
    // A black pawn held by the no-advance mark is a pawn, not a figure, whatever its code.
    const TChessboard held = HoldBlackPawn(PlacementBoard("k7/8/8/8/3p4/8/8/K2R4"), "d4");
    EXPECT_EQ(Squares(out, held.GetBlackPiecesAttackedBy<false>(SquareOf("d1"), out)), "d4");
    EXPECT_EQ(held.GetBlackPiecesAttackedBy<true>(SquareOf("d1"), out), 0);
    EXPECT_EQ(held.GetStrongestFigureAttackedBy<true>(SquareOf("d1")), NO_SQUARE);
    // A white attacker of white pieces: the pieces it defends.
    const TChessboard defends = PlacementBoard("7k/8/8/8/8/2N5/1B6/K7");
    EXPECT_EQ(Squares(out, defends.GetWhitePiecesAttackedBy<true>(SquareOf("b2"), out)), "c3");
    EXPECT_EQ(Squares(out, defends.GetBlackPiecesAttackedBy<true>(SquareOf("b2"), out)), "");
}

TEST(PieceTargets, SquaresAttackedByAPiece)
{
    auto squares = [](const TChessboard& b, const char* square) {
        TCustomSetOfSquares<23> set;
        b.GetSquaresAttackedBy<true>(SquareOf(square), set);
        return Squares(set.m_arSquares, set.m_nCount);
    };
    // The rook pinned on the a-file keeps its file and loses its rank.
    EXPECT_EQ(squares(PlacementBoard("k7/8/8/r7/8/8/8/R6K"), "a5"), "a4 a3 a2 a1 a6 a7 a8");
    EXPECT_EQ(squares(PlacementBoard("7k/8/8/7r/8/8/8/K6R"), "h5"), "h4 h3 h2 h1 h6 h7 h8");
    // A pawn's capture squares, empty or not; a pinned knight's none.
    EXPECT_EQ(squares(PlacementBoard("7k/8/8/8/8/8/P7/K7"), "a2"), "b3");
    EXPECT_EQ(squares(PlacementBoard("3k4/8/3n4/8/8/8/8/3RK3"), "d6"), "");
    // A queen in the open reaches 27 squares; the set keeps the first 23.
    TCustomSetOfSquares<23> set;
    PlacementBoard("k7/8/8/8/3Q4/8/8/7K").GetSquaresAttackedBy<true>(SquareOf("d4"), set);
    EXPECT_EQ(set.m_nCount, 23);
}

TEST(SquareControl, RectanglesNearTheKings)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* first;
        const char* last;
        int expected;
    };
    const TCase cases[] = {
        {"one rook next to the black king is not enough", "4k3/8/8/8/8/8/8/K2R4", "d7", "d7", 0},
        {"a second attacker", "4k3/8/8/8/B7/8/8/K2R4", "d7", "d7", 1},
        {"a queen behind the rook", "4k3/8/8/8/8/8/3Q4/K2R4", "d7", "d7", 1},
        {"next to the white king only", "4k3/8/8/8/8/8/8/K7", "b2", "b2", 1},
        {"next to the white king but covered by Black", "4k3/8/8/8/8/8/8/K3r3", "b1", "b1", 0},
        {"far from both kings, a knight covers it", "4k3/8/8/8/8/8/1N6/K7", "c4", "c4", 1},
        {"far from both kings, nothing covers it", "4k3/8/8/8/8/8/8/K7", "c4", "c4", 0},
        {"an empty rectangle", "4k3/8/8/8/8/8/8/K7", "c4", "b2", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(b.AreSquaresAttackedByWhiteAndNotByBlack<true>(
                      FileChar(c.first), RankChar(c.first), FileChar(c.last), RankChar(c.last)),
                  c.expected);
    }
}

TEST(SquareControl, DoubleAttackThroughASquare)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool expected;
    };
    // Black's rook and queen on the e-file against e4, which leads on to e1.
    const TCase cases[] = {
        {"defended once", "k3q3/8/4r3/8/8/2N5/8/7K", true},
        {"defended twice", "k3q3/8/4r3/8/8/2N3N1/8/7K", false},
        {"a white bishop between", "k3q3/8/4r3/8/8/2N5/4B3/7K", false},
        {"the white king alone between", "k3q3/8/4r3/8/8/2N5/4K3/8", true},
        {"a single black attacker", "k7/8/4r3/8/8/2N5/8/7K", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlacementBoard(c.placement)
                      .BlackHaveDoubleAttackOnThrough(SquareOf("e1"), SquareOf("e4")),
                  c.expected);
    }
    EXPECT_FALSE(PlacementBoard("k3q3/8/4r3/8/8/2N5/8/7K")
                     .BlackHaveDoubleAttackOnThrough(SquareOf("d1"), SquareOf("e4")));
}

TEST(SquareControl, RookAroundTheBlackKing)
{
    const TChessboard b = PlacementBoard("8/8/4k3/4n3/4R3/8/1R6/K7");
    EXPECT_EQ(b.DoesRookAttackAroundBlackKing<true>(SquareOf("e4")), 1);
    EXPECT_EQ(b.DoesRookAttackAroundBlackKing<true>(SquareOf("e5")), 2);
    EXPECT_EQ(b.DoesRookAttackAroundBlackKing<true>(SquareOf("d6")), 2);
    EXPECT_EQ(b.DoesRookAttackAroundBlackKing<true>(SquareOf("b3")), 0);
    EXPECT_EQ(b.DoesRookAttackAroundBlackKing<true>(SquareOf("a7")), 1);
    EXPECT_EQ(b.DoesRookAttackAroundBlackKing<true>(SquareOf("f1")), 1);
}

}  // namespace
