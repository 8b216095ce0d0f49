// The black king's surroundings: its own pieces walling it in, White's rooks and queens
// fencing it, and the geometric reach of single pieces into the box around a square. Every
// query must leave the node as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/support/intact_query.h"
#include "board/support/move_cases.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/core/chessboard.h"

namespace {

template <int N>
std::vector<int> SurroundingSquares(const TCustomSetOfSquares<N>& set)
{
    std::vector<int> out;
    for (int i = 0; i < set.Size(); ++i) out.push_back(set[i]);
    return out;
}

std::vector<int> Named(std::initializer_list<const char*> names)
{
    std::vector<int> out;
    for (const char* n : names) out.push_back(SquareOf(n));
    return out;
}

TEST(KingWalls, BlackPiecesAroundASquare)
{
    // King e5 with a pawn on d5, a queen on f6 and a bishop on e4.
    const TChessboard b = PlacementBoard("8/8/5q2/3pk3/4b3/8/8/K7");
    TCustomSetOfSquares<23> set{};
    EXPECT_EQ((Intact(b, [&] { return b.GetBlackFiguresInNeighborhood<0, false, false>(4, 4, set); })),
              2);
    EXPECT_EQ(SurroundingSquares(set), Named({"f6", "e4"}));
    EXPECT_EQ((b.GetBlackFiguresInNeighborhood<0, false, true>(4, 4, set)), 1);
    EXPECT_EQ(SurroundingSquares(set), Named({"f6"}));
    // Around d4 the king itself is a neighbour.
    EXPECT_EQ((b.GetBlackFiguresInNeighborhood<0, false, false>(3, 3, set)), 2);
    EXPECT_EQ(SurroundingSquares(set), Named({"e5", "e4"}));
    // A pawn held by the no-advance mark is a pawn, no figure.
    const TChessboard held = HoldBlackPawn(b, "d5");
    EXPECT_EQ((held.GetBlackFiguresInNeighborhood<0, false, false>(4, 4, set)), 2);
    EXPECT_EQ(SurroundingSquares(set), Named({"f6", "e4"}));

    TCustomSetOfSquares<64> all{}, noKing{};
    for (const char* s : {"d4", "f4"}) {
        b.AddBlackPiecesAdjacentTo<false>(SquareChar(s), all);
        b.AddBlackPiecesAdjacentTo<true>(SquareChar(s), noKing);
    }
    EXPECT_EQ(SurroundingSquares(all), Named({"d5", "e4", "e5"}));
    EXPECT_EQ(SurroundingSquares(noKing), Named({"d5", "e4"}));

    // A king in the corner: off the b-file only a7 is looked at; on the edge only g7.
    EXPECT_TRUE(PlacementBoard("k7/p7/8/8/8/8/8/7K").BlackPiecesAroundBlackKingExclVerticalLine(1));
    EXPECT_FALSE(PlacementBoard("k7/1p6/8/8/8/8/8/7K").BlackPiecesAroundBlackKingExclVerticalLine(1));
    EXPECT_TRUE(PlacementBoard("kp6/8/8/8/8/8/8/7K").BlackPiecesAroundBlackKingExclHorizLine(6));
    EXPECT_TRUE(PlacementBoard("7k/6p1/8/8/8/8/8/K7").BlackPiecesAroundBlackKingOnEdge<true>());
    EXPECT_FALSE(PlacementBoard("7k/7p/8/8/8/8/8/K7").BlackPiecesAroundBlackKingOnEdge<true>());
    EXPECT_FALSE(PlacementBoard("8/6k1/5ppp/8/8/8/8/K7").BlackPiecesAroundBlackKingOnEdge<true>());
}

// The pawn on f7 guards e6 next to the king on e5; a pawn held by the no-advance mark guards
// it too, and the forms that leave pawns out leave it out as well.
TEST(KingWalls, BlackPawnGuardsOfTheNeighbourhood)
{
    const TChessboard plain = PlacementBoard("8/5p2/8/4k3/8/8/8/K7");
    const TChessboard knight = PlacementBoard("8/5p2/8/4k3/8/6n1/8/K7");  // g3 guards e4, f5
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds ? "held pawn" : "plain pawn");
        const TChessboard b = holds ? HoldBlackPawn(plain, "f7") : plain;
        TCustomSetOfSquares<23> set{};
        EXPECT_EQ(Intact(b, [&] { return b.BlackFiguresAttackingBlackKingNeighbourhood<true>(set); }), 1);
        EXPECT_EQ(SurroundingSquares(set), Named({"f7"}));
        EXPECT_EQ(Intact(b, [&] { return b.BlackFiguresAttackingBlackKingNeighbourhood<false>(set); }), 0);
        EXPECT_EQ(Intact(b, [&] { return b.BlackFiguresControllingBlackKingsNeighborhood<true>(); }), 0);
        const TChessboard k = holds ? HoldBlackPawn(knight, "f7") : knight;
        EXPECT_EQ(Intact(k, [&] { return k.BlackFiguresAttackingBlackKingNeighbourhood<false>(set); }), 1);
        EXPECT_EQ(SurroundingSquares(set), Named({"g3"}));
        EXPECT_EQ(Intact(k, [&] { return k.BlackFiguresControllingBlackKingsNeighborhood<true>(); }), 1);
    }
}

TEST(KingWalls, WhiteMajorsAroundTheKing)
{
    struct TCase {
        const char* name;
        const char* placement;  // black king e5
        int count;
    };
    const TCase cases[] = {
        {"no rook and no queen", "8/8/8/4k3/8/2B5/8/K7", 0},
        {"a queen two ranks straight below: line and nearness", "8/8/8/4k3/8/4Q3/8/K7", 2},
        {"a queen two files and two ranks away", "8/8/8/4k3/8/2Q5/8/K7", 1},
        {"a queen on an open long diagonal", "8/8/8/4k3/8/8/8/Q6K", 1},
        {"the same diagonal blocked", "8/8/8/4k3/8/2p5/8/Q6K", 0},
        {"a rook on the next file with an open way", "8/8/8/4k3/8/8/8/3R3K", 1},
        {"the same rook blocked", "8/8/8/4k3/8/3p4/8/3R3K", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(Intact(b, [&] { return b.WhiteMajorFigureAttacksBlackKingsNeighborhood<true>(); }),
                  c.count);
        EXPECT_EQ(b.WhiteMajorFigureAttacksBlackKingsNeighborhood<false>(), c.count ? 1 : 0);
    }

    // Two files away behind a wall: only the form that does not ask for an open line.
    const TChessboard walled = PlacementBoard("8/8/8/4k3/8/2P5/8/2R4K");
    EXPECT_TRUE(walled.WhiteMajorTwoSquaresFromBlackKing(false));
    EXPECT_FALSE(walled.WhiteMajorTwoSquaresFromBlackKing(true));
    EXPECT_TRUE(PlacementBoard("8/8/8/4k3/8/8/8/2R4K").WhiteMajorTwoSquaresFromBlackKing(true));

    // A king one square from the edge held by a major two lines further in.
    EXPECT_TRUE((PlacementBoard("8/8/6k1/8/8/8/8/1N2R2K").BlackKingOnEdgeLimitedByWhiteMajor<1, 2, 2>()));
    EXPECT_FALSE((PlacementBoard("8/8/8/8/8/8/1k6/3R3K").BlackKingOnEdgeLimitedByWhiteMajor<1, 2, 2>()));
    EXPECT_TRUE((PlacementBoard("8/8/8/8/8/8/1k6/3R2BK").BlackKingOnEdgeLimitedByWhiteMajor<1, 2, 2>()));
    EXPECT_FALSE((PlacementBoard("6k1/8/8/8/8/8/8/1N2R2K").BlackKingOnEdgeLimitedByWhiteMajor<1, 2, 2>()));
}

TEST(KingWalls, RookAgainstTheKing)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* rook;
        bool expected;
    };
    const TCase cases[] = {
        {"to a8 on the king's rank", "7k/R7/8/8/8/8/8/4K3", "a7", true},
        {"in double check", "7k/R7/8/8/1b6/3n4/8/4K3", "a7", false},
        {"rank taken, then the king's file", "4k3/8/8/8/8/8/8/3R3K", "d1", true},
        {"both ways blocked", "4k3/3pp3/8/8/8/8/8/3R3K", "d1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(
            Intact(b, [&] { return b.CanWhiteRookAttackBlackKing<true>(SquareChar(c.rook)); }),
            c.expected);
    }
    // The one open file next to a walled king.
    EXPECT_TRUE(PlacementBoard("7k/7p/8/8/8/8/8/6RK").WhiteRookAttacksBlackKingsNeighborhood<true>());
    EXPECT_FALSE(PlacementBoard("7k/6pp/8/8/8/8/8/6RK").WhiteRookAttacksBlackKingsNeighborhood<true>());
    EXPECT_FALSE(PlacementBoard("8/8/8/4k3/8/8/8/3R3K").WhiteRookAttacksBlackKingsNeighborhood<true>());
}

TEST(PieceReach, SquaresOfTheBoxAPieceAttacks)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* centre;
        const char* piece;
        std::vector<int> expected;
        bool unordered = false;  // jumps come in the table's order
    };
    const TCase cases[] = {
        {"a rook up the file stops on the king", "8/8/8/4k3/8/8/8/4R2K", "e5", "e1",
         Named({"e4", "e5"})},
        {"a bishop on a clear diagonal", "8/8/8/4k3/8/2B5/8/K7", "e5", "c3", Named({"d4", "e5"})},
        {"a rook beside the king attacks both ways along its file", "8/8/8/3Rk3/8/8/8/K7", "e5",
         "d5", Named({"d5", "d6", "d4", "e5"})},
        {"a knight next to the centre", "8/8/8/4k3/4N3/8/8/K7", "e5", "e4",
         Named({"d6", "f6"}), true},
        {"a king adds nothing", "8/8/8/4k3/8/4K3/8/8", "e5", "e3", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        TCustomSetOfSquares<23> set{};
        const int n = Intact(b, [&] {
            return b.__SquaresAroundAttackedBy<true, false, 0>(SquareChar(c.centre),
                                                               SquareChar(c.piece), nullptr, &set);
        });
        EXPECT_EQ(n, (int)c.expected.size());
        std::vector<int> got = SurroundingSquares(set), expected = c.expected;
        if (c.unordered) {
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ((b.__SquaresAroundAttackedBy<false, false, 0>(
                      SquareChar(c.centre), SquareChar(c.piece), nullptr, nullptr)),
                  n);
    }
}

TEST(PieceReach, OneSquareOfTheBox)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* piece;
        const char* centre;
        const char* expected;  // nullptr: none
    };
    const TCase cases[] = {
        {"a rook up an open file reaches the centre", "8/8/8/4k3/8/8/8/4R2K", "e1", "e5", "e5"},
        {"a piece on the rank next to the centre", "8/8/8/4k3/4p3/8/8/4R2K", "e1", "e5", "e4"},
        {"a piece further down", "8/8/8/4k3/8/4p3/8/4R2K", "e1", "e5", nullptr},
        {"a rook along the rank", "8/8/8/R3k3/8/8/8/7K", "a5", "e5", "e5"},
        {"a queen is looked at as a rook", "8/8/8/4k3/8/8/8/Q6K", "a1", "e5", nullptr},
        {"a bishop on the diagonal", "8/8/8/4k3/8/8/8/B6K", "a1", "e5", "d4"},
        {"a bishop on the centre's file", "8/8/8/4k3/8/4B3/8/K7", "e3", "e5", "d4"},
        {"a knight one rank below on the file", "8/8/8/4k3/4N3/8/8/K7", "e4", "e5", "d6"},
        {"the same on the a-file", "8/8/8/k7/N7/8/8/7K", "a4", "a5", "b6"},
        {"a knight three files away", "8/8/8/4k3/8/1N6/8/K7", "b3", "e5", "d4"},
        {"a knight too far", "8/8/8/4k3/8/8/N7/K7", "a2", "e5", nullptr},
        {"a white pawn below the centre", "8/8/8/4k3/8/4P3/8/K7", "e3", "e5", "d4"},
        {"the white king one step on", "8/8/8/4k3/8/8/4K3/8", "e2", "e5", "e3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const int got = (signed char)Intact(b, [&] {
            return b.SquareAttackedByInNeighborhoodOf(SquareChar(c.piece), SquareChar(c.centre));
        });
        EXPECT_EQ(got, c.expected ? SquareOf(c.expected) : -1);
    }
}

TEST(PieceReach, TheBlackKingsNeighbourhood)
{
    struct TCase {
        const char* name;
        const char* placement;  // black king e5 unless said otherwise
        const char* piece;
        bool expected;
    };
    const TCase cases[] = {
        {"the white king two squares away", "8/8/8/4k3/8/4K3/8/8", "e3", true},
        {"the white king three squares away", "8/8/8/4k3/8/8/4K3/8", "e2", false},
        {"a knight three files and two ranks away", "8/8/8/4k3/8/1N6/8/K7", "b3", true},
        {"a knight three and three away", "8/8/8/4k3/8/8/1N6/K7", "b2", false},
        {"a rook on the next file, open", "8/8/8/4k3/8/8/8/3R3K", "d1", true},
        {"the same rook blocked", "8/8/8/4k3/8/3P4/8/3R3K", "d1", false},
        {"a bishop on the long diagonal", "8/8/8/4k3/8/8/8/B6K", "a1", true},
        {"a white pawn below", "8/8/8/4k3/8/2P5/8/K7", "c3", true},
        {"a white pawn too far", "8/8/8/4k3/8/8/2P5/K7", "c2", false},
        {"an empty square", "8/8/8/4k3/8/8/8/K7", "c3", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(
            Intact(b, [&] { return b.IsBlackKingNeighborhoodAttackedBy(SquareChar(c.piece)); }),
            c.expected);
    }
    // After the blocking pawn steps aside by capture, the rook reaches the box.
    const TChessboard b = PlacementBoard("8/8/8/4k3/2p5/3P4/8/3R3K");
    EXPECT_FALSE(b.IsBlackKingNeighborhoodAttackedBy(SquareChar("d1")));
    EXPECT_TRUE(Intact(b, [&] {
        return b.IsBlackKingNeighborhoodAttackedByIfMove(SquareChar("d1"), MoveOf("d3", "c4"));
    }));

    // A black rook covering its king from the next file; far rooks do not.
    const TChessboard rooks = PlacementBoard("8/8/8/4k3/8/8/8/r2r3K");
    EXPECT_TRUE(rooks.BlackRookControlsBlackKingsNeighborhood(SquareChar("d1")));
    EXPECT_FALSE(rooks.BlackRookControlsBlackKingsNeighborhood(SquareChar("a1")));
    EXPECT_TRUE(PlacementBoard("8/8/8/3rk3/8/8/8/7K")
                    .BlackRookControlsBlackKingsNeighborhood(SquareChar("d5")));
    EXPECT_FALSE(PlacementBoard("8/8/8/4k3/8/8/8/4r2K")
                     .BlackRookControlsBlackKingsNeighborhood(SquareChar("e1")));
}

TEST(PieceReach, WhiteAttacksThroughItsOwnPieces)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool expected;
    };
    // The square a6 on the white rook's file.
    const TCase cases[] = {
        {"one white knight between", "7k/8/8/8/8/N7/8/R6K", true},
        {"one black knight between", "7k/8/8/8/8/n7/8/R6K", false},
        {"a white pawn between", "7k/8/8/8/8/P7/8/R6K", false},
        {"two white knights between", "7k/8/8/8/N7/N7/8/R6K", false},
        {"a pawn below", "7k/8/8/1P6/8/8/8/7K", true},
        {"nothing", "7k/8/8/8/8/8/8/7K", false},
        {"the rook on the square itself", "7k/8/R7/8/8/8/8/7K", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        ASSERT_TRUE(b.m_bWhiteFigureSquaresValid);
        EXPECT_EQ(Intact(b, [&] { return b.IsSquareAttackedByWhiteExt(0, 5); }), c.expected);
    }
    // Without the figure list any number of white figures may stand between.
    TChessboard two = PlacementBoard("7k/8/8/8/N7/N7/8/R6K");
    two.m_bWhiteFigureSquaresValid = false;
    EXPECT_TRUE(two.IsSquareAttackedByWhiteExt(0, 5));
}

// The count of box squares a piece reaches, read off masks, against the walks, for every
// piece and every centre of random placements.
TEST(PieceReach, BoxCountOnMasksMatchesTheWalks)
{
    for (const std::string& placement : RandomPlacements(120, 22, 20261228)) {
        const TChessboard b = PlacementBoard(placement);
        for (int s = 0; s < 64; ++s) {
            if (!b.m_arBoard[s]) continue;
            for (int c = 0; c < 64; ++c) {
                const int walked = b.__SquaresAroundAttackedBy<true, false, 0>((char)c, (char)s, nullptr, nullptr);
                ASSERT_EQ(b.CountSquaresAroundAttackedBy((char)c, (char)s), walked)
                    << placement << " piece " << s << " centre " << c;
            }
        }
    }
}

// White's attacks through its own pieces on a whole set of squares at once, against the test
// of one square, with the figure list and without it, for the whole board and for a part.
TEST(PieceReach, WhiteAttacksThroughItsOwnPiecesOnASet)
{
    constexpr uint64_t kPart = 0x9249249249249249ull;  // every third square
    int withList = 0;
    std::vector<std::string> placements = RandomPlacements(400, 20, 4711);
    placements.push_back("4k3/8/8/8/8/8/8/PP2K1PP");  // pawns on the first rank attack the second
    for (const std::string& placement : placements) {
        TChessboard b = PlacementBoard(placement);
        withList += b.m_bWhiteFigureSquaresValid;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) b.m_bWhiteFigureSquaresValid = false;
            const uint64_t all = b.SquaresAttackedByWhiteExt(~0ull);
            for (int s = 0; s < 64; ++s)
                ASSERT_EQ((all >> s & 1) != 0, b.IsSquareAttackedByWhiteExt((char)(s & 7), (char)(s >> 3)))
                    << placement << " square " << s << " list " << (int)b.m_bWhiteFigureSquaresValid;
            ASSERT_EQ(b.SquaresAttackedByWhiteExt(kPart), all & kPart) << placement;
        }
    }
    EXPECT_GT(withList, 100);
}

TEST(PieceReach, BlackFiguresAroundTheKings)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* piece;
        bool freeOnly, wholeBox;
    };
    const TCase cases[] = {
        {"a rook diagonally next to its walled king", "8/8/8/3pk3/3rp3/8/8/K7", "d4", false, true},
        {"a rook diagonally next with one square free", "8/8/8/4k3/3rp3/8/8/K7", "d4", true, true},
        {"a bishop two files beside, both diagonal squares taken", "8/8/3p4/2b1k3/3p4/8/8/K7", "c5",
         false, true},
        {"a bishop two files beside with a free square", "8/8/8/2b1k3/3p4/8/8/K7", "c5", true,
         true},
        {"a knight far away", "8/8/8/4k3/8/8/8/n6K", "a1", false, false},
        {"a knight jumping next to the king", "8/8/8/4k3/8/5n2/8/K7", "f3", true, true},
        {"a queen on an open file", "4q3/8/8/4k3/8/8/8/K7", "e8", true, true},
        {"a pawn is no figure", "8/8/8/4k3/4p3/8/8/K7", "e4", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const int s = SquareOf(c.piece);
        const char f = (char)(s & 7), r = (char)(s >> 3);
        EXPECT_EQ(Intact(b, [&] { return b.BlackFigureAttacksBlackKingsNeighborhood<false, false>(f, r); }),
                  c.freeOnly);
        EXPECT_EQ((b.BlackFigureAttacksBlackKingsNeighborhood<false, true>(f, r)), c.wholeBox);
    }
    // A rook that blocks its bishop steps away.
    const TChessboard moved = PlacementBoard("8/8/8/4k3/8/2r5/1b6/K7");
    EXPECT_FALSE((moved.BlackFigureAttacksBlackKingsNeighborhood<false, false>(1, 1)));
    EXPECT_TRUE((Intact(moved, [&] {
        return moved.BlackFigureAttacksBlackKingsNeighborhoodIfMove<false, false>(1, 1, MoveOf("c3", "c1"));
    })));

    // A king in the corner: only files a-c and ranks 6-8 are counted.
    const TChessboard corner = PlacementBoard("k2b4/8/2n5/r7/8/8/8/2R4K");
    EXPECT_EQ((Intact(corner, [&] { return corner.BlackFiguresInBlackKingNeighborhood<1, false>(-1); })), 1);
    EXPECT_EQ((corner.BlackFiguresInBlackKingNeighborhood<1, false>(SquareChar("c6"))), 0);

    // Black's pieces near the white king.
    EXPECT_TRUE(PlacementBoard("7k/8/8/4p3/4K3/8/8/8").BlackPieceAttacksWhiteKingsNeighborhood(4, 4));
    EXPECT_FALSE(PlacementBoard("7k/8/8/8/4K3/4p3/8/8").BlackPieceAttacksWhiteKingsNeighborhood(4, 2));
    EXPECT_TRUE(PlacementBoard("8/8/8/8/8/2k5/8/4K3").BlackPieceAttacksWhiteKingsNeighborhood(2, 2));
    EXPECT_TRUE(PlacementBoard("7k/8/8/8/8/8/8/r3K3").BlackPieceAttacksWhiteKingsNeighborhood(0, 0));
    // A pawn held by the no-advance mark still captures, so it reaches the box as a pawn; among
    // the figures crowding its own king it is no figure, as the plain pawn is none.
    EXPECT_TRUE(HoldBlackPawn(PlacementBoard("7k/8/8/4p3/4K3/8/8/8"), "e5")
                    .BlackPieceAttacksWhiteKingsNeighborhood(4, 4));
    EXPECT_EQ((HoldBlackPawn(PlacementBoard("8/8/8/4k3/4p3/8/8/K7"), "e4")
                   .BlackFiguresInBlackKingNeighborhood<1, false>(-1)),
              0);
}

}  // namespace
