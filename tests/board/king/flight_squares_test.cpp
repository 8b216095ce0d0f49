// Flight squares of the black king: the 3x3 grid checked by hand and against a brute-force
// count over the perft trees, the narrower counts and tests, and the reach of single pieces
// into the king's surroundings. Every query must leave the node byte for byte as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/support/brute_force_attacks.h"
#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/move_cases.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/core/chessboard.h"

namespace {

using TGrid = std::array<unsigned char, 9>;

// The flight squares counted square by square with a plain attack count, the king lifted.
int BruteForceFlightSquares(const TChessboard& node)
{
    TChessboard b = node;
    const int king = b.BlackKingSquare();
    b.m_arBoard[king] = 0;
    int n = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = (king & 7) + dx, y = (king >> 3) + dy;
            if ((!dx && !dy) || x < 0 || x > 7 || y < 0 || y > 7) continue;
            if (b.m_arBoard[y * 8 + x] & BLACK) continue;
            n += BruteForceAttackerCount(b, y * 8 + x, WHITE, true) == 0;
        }
    return n;
}

TEST(FlightSquares, GridsCheckedByHand)
{
    struct TCase {
        const char* name;
        const char* placement;
        int free;
        TGrid grid;
    };
    const TCase cases[] = {
        {"cornered by the white king", "k7/8/1K6/8/8/8/8/8", 1, {128, 1, 1, 128, 0, 0, 128, 128, 128}},
        {"a rook's check covers the square behind the king", "8/8/8/3k4/8/8/8/K2R4", 6,
         {0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {"a knight's check enters the centre", "8/8/8/3k4/8/4N3/8/K7", 7, {1, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"a bishop's check from below", "8/8/8/3k4/8/1B6/8/K7", 6, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"a bishop's check from the other diagonal", "8/8/8/3k4/8/8/6B1/K7", 6,
         {0, 0, 1, 0, 1, 0, 1, 0, 0}},
        {"an undefended queen next to the king can be taken", "8/8/8/3k4/3Q4/8/8/K7", 3,
         {1, 0, 1, 1, 0, 1, 0, 1, 0}},
        {"the same queen defended by a rook", "8/8/8/3k4/3Q4/8/8/K2R4", 2,
         {1, 1, 1, 1, 0, 1, 0, 1, 0}},
        {"no battery through the rook", "8/8/8/3k4/8/8/3R4/K2Q4", 6, {0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {"a knight in the corner", "8/8/8/8/8/8/2N5/k6K", 3, {128, 128, 128, 128, 1, 0, 128, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        TGrid grid{};
        EXPECT_EQ(Intact(b, [&] { return b.GetFreeAroundBlackKing(grid.data()); }), c.free);
        EXPECT_EQ(grid, c.grid);
        EXPECT_EQ(Intact(b, [&] { return b.GetFreeAroundBlackKing(nullptr); }), c.free);
    }
}

TEST(FlightSquares, CornerShortcutAndIncompleteFigureListAgreeWithTheGrid)
{
    const char* placements[] = {
        "k7/1p6/8/8/8/8/8/6RK",        // cornered king hemmed in by a pawn: the shortcut
        "7k/6pp/8/8/8/8/8/B5K1",       // h8, two own pawns, a long diagonal
        "8/8/2N5/3k4/8/2N1N3/8/K7",    // three knights: the figure list cannot hold them
        "8/8/8/3k4/8/8/Q7/K5Q1",       // two queens
    };
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        const TChessboard b = PlacementBoard(placement);
        TGrid grid{};
        const int withGrid = b.GetFreeAroundBlackKing(grid.data());
        EXPECT_EQ(Intact(b, [&] { return b.GetFreeAroundBlackKing(nullptr); }), withGrid);
        EXPECT_EQ(withGrid, BruteForceFlightSquares(b));
    }
}

// The count without a grid and the shape of the free squares against the grid's own count
// and free cells, whether the white figure list is valid or not: random positions (the kings
// may stand side by side, which the grid does not count as an attack), pawns on the first rank
// and every node of the perft trees. Without a grid, a cornered king next to one of its own
// pieces takes a shortcut of its own and is left out of the count's comparison.
TEST(FlightSquares, CountWithoutAGridAgreesWithTheGrid)
{
    const auto check = [](const TChessboard& node) {
        const int k = node.BlackKingSquare();
        bool hemmed = false;
        for (int s = 0; s < 64; ++s)
            hemmed |= KingDistance(s, k) == 1 && (node.m_arBoard[s] & BLACK) != 0;
        for (int listed = 0; listed < 2; ++listed) {
            TChessboard b = node;
            if (!listed) b.m_bWhiteFigureSquaresValid = 0;
            SCOPED_TRACE(listed ? "list valid" : "list off");
            TGrid grid{};
            const int withGrid = b.GetFreeAroundBlackKing(grid.data());
            if (!(hemmed && InCorner(k))) {
                ASSERT_EQ(b.GetFreeAroundBlackKing(nullptr), withGrid);
            }
            int xs[3], ys[3], m = 0;
            for (int i = 0; i < 9; ++i)
                if (i != 4 && grid[i] == 0 && m < 3) {
                    xs[m] = i % 3;
                    ys[m] = i / 3;
                    ++m;
                }
            bool two = false, three = false;
            ASSERT_EQ(b._HowManyFreeAroundBlackKing(two, three), withGrid);
            ASSERT_EQ(two, withGrid == 2 && std::abs(xs[0] - xs[1]) == std::abs(ys[0] - ys[1]));
            ASSERT_EQ(three, withGrid == 3 && ((xs[0] == xs[1] && xs[1] == xs[2]) ||
                                               (ys[0] == ys[1] && ys[1] == ys[2])));
        }
    };
    std::vector<std::string> placements = RandomPlacements(2000, 20, 20261228);
    placements.push_back("8/8/8/8/8/8/2k5/1PPK4");    // pawns on the first rank
    placements.push_back("8/8/8/8/8/8/1k6/PPK5");     // the kings side by side
    placements.push_back("8/8/8/3k4/8/8/Q7/K5Q1");    // two queens: the list is not valid
    for (const std::string& placement : placements) {
        SCOPED_TRACE(placement);
        check(PlacementBoard(placement));
        if (HasFatalFailure()) return;
    }
    WalkPerftPositions([&check](TChessboard& node, const TMove*, int) { check(node); });
}

// The grid, the counting tests and the yes-or-no tests agree with a brute-force count at
// every node of the perft trees.
TEST(FlightSquares, AgreeWithBruteForceOverPerftTrees)
{
    WalkPerftPositions([](TChessboard& node, const TMove*, int) {
        const TChessboard before = node;
        const int expected = BruteForceFlightSquares(node);
        ASSERT_EQ(node.GetFreeAroundBlackKing(nullptr), expected);
        for (unsigned char n = 0; n < 3; ++n)
            ASSERT_EQ(node.FreeAroundBlackKingMoreThan<false>(n), expected > n);
        const int any = node.AnyFreeAround<true, true>((unsigned char)node.m_posBlackKing.x,
                                                       (unsigned char)node.m_posBlackKing.y);
        ASSERT_EQ(any, expected > 0 ? 1 : 0);
        ASSERT_TRUE(SameBytes(before, node));
    });
}

TEST(FlightSquares, NarrowerCounts)
{
    // Black king d5 walled in by its pawns, a rook checking from d1.
    const TChessboard walled = PlacementBoard("8/8/2p1p3/2pkp3/2p1p3/8/8/K2R4");
    EXPECT_EQ(Intact(walled, [&] { return walled.GetFreeAroundBlackKing(nullptr); }), 0);
    EXPECT_EQ(Intact(walled, [&] { return walled.HowManyFreeAroundBlackKing_NotEdge(); }), 0);
    // With the king on its square d6 looks free.
    EXPECT_EQ(Intact(walled, [&] { return walled.HowManyNonEdgeFreeAroundBlackKing<true>(); }), 1);
    EXPECT_EQ(Intact(walled, [&] { return walled.__HowManyFreeAroundBlackKing<2>(); }), 1);

    const TChessboard b2 = PlacementBoard("8/8/8/8/8/8/1k6/7K");
    EXPECT_EQ(Intact(b2, [&] { return b2.HowManyFreeAroundBlackKing_NotEdge(); }), 3);
    EXPECT_EQ(Intact(b2, [&] { return b2.__HowManyFreeAroundBlackKing<2>(); }), 2);
    const TChessboard a1 = PlacementBoard("8/8/8/8/8/8/8/k6K");
    EXPECT_EQ(Intact(a1, [&] { return a1.HowManyFreeAroundBlackKing_NotEdge(); }), 1);

    // Edge squares counting once: king a1 with a2 and b1 free only, then b2 as well.
    const TChessboard edge = PlacementBoard("8/8/8/8/8/3N4/8/k6K");
    EXPECT_FALSE(Intact(edge, [&] { return edge.FreeAroundBlackKingMoreThan<true>(1); }));
    EXPECT_TRUE(Intact(edge, [&] { return edge.FreeAroundBlackKingMoreThan<false>(1); }));
    const TChessboard edge3 = PlacementBoard("8/8/8/8/8/8/8/k6K");
    EXPECT_TRUE(Intact(edge3, [&] { return edge3.FreeAroundBlackKingMoreThan<true>(1); }));

    // Flight squares next to a square, and after a move.
    const TChessboard rook = PlacementBoard("8/8/8/3k4/8/8/8/K2R4");
    EXPECT_TRUE(
        Intact(rook, [&] { return rook.AnyFreeAroundBlackKingAdjacentTo(SquareChar("c3")); }));
    EXPECT_FALSE(
        Intact(rook, [&] { return rook.AnyFreeAroundBlackKingAdjacentTo(SquareChar("d2")); }));
    EXPECT_EQ(Intact(rook, [&] { return rook.HowManyFreeAroundBlackKingIfMove(MoveOf("d1", "e1")); }),
              5);
    EXPECT_FALSE(Intact(rook, [&] {
        return rook.AnyFreeAroundBlackKingAdjacentToIfMove(SquareChar("f3"), MoveOf("d1", "e1"));
    }));
    EXPECT_TRUE(Intact(rook, [&] {
        return rook.AnyFreeAroundBlackKingAdjacentToIfMove(SquareChar("b3"), MoveOf("d1", "e1"));
    }));
}

TEST(FlightSquares, WalkThroughFlightSquares)
{
    // In check from d1: the king's own square is not in the set.
    const TChessboard checked = NodeFromFen("8/8/8/3k4/8/8/8/K2R4 b - - 0 1");
    TCustomSetOfSquares<64> set{};
    Intact(checked, [&] { checked.GetFreeSquaresForBlackKing(set); return 0; });
    EXPECT_FALSE(set.Contains(SquareOf("d5")));
    EXPECT_TRUE(set.Contains(SquareOf("c6")));
    EXPECT_FALSE(set.Contains(SquareOf("d8")));
    EXPECT_EQ(set[0], SquareOf("c4"));  // neighbours first, in their order

    // Every neighbour covered and no check: only the king's square.
    const TChessboard boxed = NodeFromFen("k7/8/1K6/8/8/8/8/2R5 b - - 0 1");
    Intact(boxed, [&] { boxed.GetFreeSquaresForBlackKing(set); return 0; });
    ASSERT_EQ(set.Size(), 2);  // a8 and b8; b8 leads nowhere new
    EXPECT_EQ(set[0], SquareOf("a8"));
    const TChessboard stuck = NodeFromFen("k7/8/1K6/4B3/8/8/8/8 b - - 0 1");
    Intact(stuck, [&] { stuck.GetFreeSquaresForBlackKing(set); return 0; });
    ASSERT_EQ(set.Size(), 1);
    EXPECT_EQ(set[0], SquareOf("a8"));
}

TEST(FlightSquares, FastCountShapes)
{
    struct TCase {
        const char* name;
        const char* placement;
        int free;
        int twoOnDiagonal;  // -1: left alone
        int threeInLine;
    };
    // Black king d5 hemmed in by its own pawns, nobody in check.
    const TCase cases[] = {
        {"c6 and e4 left: a diagonal", "8/8/3pp3/2pkp3/2pp4/8/8/K7", 2, 1, -1},
        {"c6 and e6 left: not a diagonal", "8/8/3p4/2pkp3/2ppp3/8/8/K7", 2, 0, -1},
        {"c4, d4 and e4 left: a rank", "8/8/2ppp3/2pkp3/8/8/8/K7", 3, -1, 1},
        {"c4, c5 and c6 left: a file", "8/8/3pp3/3kp3/3pp3/8/8/K7", 3, -1, 1},
        {"c4, d4 and e6 left: scattered", "8/8/2pp4/2pkp3/4p3/8/8/K7", 3, -1, 0},
        {"a knight covering d4", "8/8/3pp3/2pkp3/2p5/8/4N3/K7", 2, 1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        // Start from true so that a flag left alone is seen.
        bool two = true, three = true;
        EXPECT_EQ(Intact(b, [&] { return b._HowManyFreeAroundBlackKing(two, three); }), c.free);
        EXPECT_EQ(two, c.twoOnDiagonal != 0);
        EXPECT_EQ(three, c.threeInLine != 0);
    }
}

TEST(FlightSquares, CheckOutVerificationCountsQueensOnce)
{
    TChessboard noQueen = PlacementBoard("8/8/8/3k4/8/8/8/K2R4");
    char nearBlack = -1, nearWhite = -1;
    const unsigned char two = 2, one = 1;
    EXPECT_FALSE(noQueen.IsHowManyFreeAroundBlackKingAfterBlackMoveOKForCheckOutVerification(
        two, nearBlack, nearWhite));
    EXPECT_EQ(nearBlack, 0);
    EXPECT_EQ(nearWhite, 0);
    // A black queen on c3 reaches both kings' neighbourhoods.
    TChessboard queen = PlacementBoard("8/8/8/3k4/8/2q5/8/K2R4");
    nearBlack = nearWhite = -1;
    EXPECT_TRUE(queen.IsHowManyFreeAroundBlackKingAfterBlackMoveOKForCheckOutVerification(
        one, nearBlack, nearWhite));
    EXPECT_EQ(nearBlack, 1);
    EXPECT_EQ(nearWhite, 1);
    const unsigned char three = 3, none = 0;
    EXPECT_TRUE(noQueen.IsHowManyFreeAroundBlackKingAfterBlackMoveOKForCheckOutVerification(
        three, nearBlack, nearWhite));
    EXPECT_FALSE(queen.IsHowManyFreeAroundBlackKingAfterBlackMoveOKForCheckOutVerification(
        none, nearBlack, nearWhite));
}

TEST(KingNeighbourhood, ReachByGeometry)
{
    struct TCase {
        const char* name;
        const char* placement;  // black king d5 unless said otherwise
        const char* piece;
        bool base;              // <true, false, false, false, false>
    };
    const TCase cases[] = {
        {"knight three files and two ranks away", "8/8/8/3k4/8/8/6N1/K7", "g2", false},
        {"knight three files and one rank away", "8/8/8/3k4/6N1/8/8/K7", "g4", true},
        {"knight three and three away", "8/8/8/3k4/8/8/6N1/K7", "g2", false},
        {"pawn one rank below and beside", "8/8/8/3k4/2P5/8/8/K7", "c4", true},
        {"pawn above the king", "8/8/2P5/3k4/8/8/8/K7", "c6", false},
        {"rook on the file, four ranks away", "8/8/8/3k4/8/8/8/K2R4", "d1", true},
        {"rook on the file behind a piece", "8/8/8/3k4/8/3p4/8/K2R4", "d1", false},
        {"queen on the king's file behind a piece, too far for a diagonal",
         "8/8/8/3k4/8/3p4/8/K2Q4", "d1", false},
        {"queen blocked on the file but on a diagonal", "8/8/8/3k4/8/4p3/4Q3/K7", "e2", true},
        {"queen blocked on the file and the diagonal", "8/8/8/3k4/8/3pp3/4Q3/K7", "e2", false},
        {"bishop on the king's rank two away", "8/8/8/1B1k4/8/8/8/K7", "b5", true},
        {"bishop on the king's rank three away", "8/8/8/B2k4/8/8/8/K7", "a5", false},
        {"bishop on a long diagonal", "8/8/8/3k4/8/8/8/K5B1", "g1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const int s = SquareOf(c.piece);
        EXPECT_EQ(Intact(b, [&] {
                      return b.WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false,
                                                                        false>((char)(s & 7),
                                                                               (char)(s >> 3));
                  }),
                  c.base);
    }
    // Knight three files and two ranks: reaches; three and three: does not.
    const TChessboard n32 = PlacementBoard("8/8/8/3k4/8/6N1/8/K7");
    EXPECT_TRUE((n32.WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(6, 2)));
    const TChessboard n33 = PlacementBoard("8/8/8/3k4/8/8/6N1/K7");
    EXPECT_FALSE((n33.WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(6, 1)));

    // Batteries: a rook behind a white queen on the file still reaches.
    const TChessboard battery = PlacementBoard("8/8/8/3k4/8/3Q4/8/K2R4");
    EXPECT_FALSE((battery.WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false,
                                                                   false>(3, 0)));
    EXPECT_TRUE((battery.WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, true,
                                                                  false>(3, 0)));
    // Flight only: a bishop whose first step toward the king lands on a black pawn.
    const TChessboard flight = PlacementBoard("8/8/8/3k4/2p5/1B6/8/K7");
    EXPECT_FALSE((flight.WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false,
                                                                  true>(1, 2)));
    const TChessboard flight2 = PlacementBoard("8/8/8/3k4/8/1B6/8/K7");
    EXPECT_TRUE((flight2.WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false,
                                                                   true>(1, 2)));
    // Radius 2: a rook on the b-file reaches the 5x5 box.
    const TChessboard wide = PlacementBoard("8/8/8/3k4/8/8/8/KR6");
    EXPECT_FALSE((wide.WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(1, 0)));
    EXPECT_TRUE((wide.WhiteFigureAttacksBlackKingsNeighborhood<true, true, false, false, false>(1, 0)));
}

TEST(KingNeighbourhood, QueensBishopsAndRooksNearTheKing)
{
    const TChessboard b = PlacementBoard("8/8/8/3k4/8/8/8/K7");
    EXPECT_TRUE(b.QueenAttacksBlackKingsNeighborhood(SquareChar("h1")));  // long diagonal to e4
    EXPECT_TRUE(b.QueenAttacksBlackKingsNeighborhood(SquareChar("e1")));  // e-file
    EXPECT_TRUE(b.QueenAttacksBlackKingsNeighborhood(SquareChar("g1")));  // g1-d4
    const TChessboard pawn = PlacementBoard("8/8/8/3k4/8/8/5p2/K7");
    EXPECT_FALSE(pawn.QueenAttacksBlackKingsNeighborhood(SquareChar("g1")));
    EXPECT_TRUE(b.QueenAttacksNeighborhoodOf(SquareChar("h1"), SquareChar("d5")));
    EXPECT_TRUE(
        pawn.QueenAttacksNeighborhoodOf(SquareChar("b3"), SquareChar("d5")));  // two squares away
    EXPECT_FALSE(pawn.QueenAttacksNeighborhoodOf(SquareChar("g1"), SquareChar("d5")));

    // A bishop on the king's file three ranks below it, a rook further down.
    const TChessboard blocks = PlacementBoard("8/8/8/3k4/8/3B4/8/K2R4");
    EXPECT_TRUE(blocks.WhiteBishopBlocksAttackOnBlackKingsNeighborhood(3, 2));
    const TChessboard alone = PlacementBoard("8/8/8/3k4/8/3B4/8/K7");
    EXPECT_FALSE(alone.WhiteBishopBlocksAttackOnBlackKingsNeighborhood(3, 2));

    // A rook controlling the e-file next to the king, unless Black can take it.
    const TChessboard rook = NodeFromFen("8/8/8/3k4/8/8/8/K3R3 b - - 0 1");
    EXPECT_TRUE((rook.WhiteRookLikeControlsLineNearBlackKing<true, true>(SquareChar("e1"))));
    const TChessboard taken = NodeFromFen("8/8/8/3k4/8/8/8/K3R2r b - - 0 1");
    EXPECT_FALSE((taken.WhiteRookLikeControlsLineNearBlackKing<true, true>(SquareChar("e1"))));

    // A white bishop reaching the box.
    EXPECT_TRUE(PlacementBoard("8/8/8/3k4/8/8/8/K5B1").WhiteBishopAttacksBlackKingsNeighborhood<true>());
    EXPECT_FALSE(PlacementBoard("8/8/8/3k4/8/8/8/K3B3").WhiteBishopAttacksBlackKingsNeighborhood<true>());

    // The bishop estimate around a centre.
    EXPECT_TRUE(
        b.BishopAttacksNeighborhood<3>(SquareChar("a1"), SquareChar("e5")));  // inside the 7x7 area
    EXPECT_FALSE(PlacementBoard("8/8/8/8/8/8/1p6/B6K")
                     .BishopAttacksNeighborhood<3>(SquareChar("a1"), SquareChar("h8")));
}

TEST(KingNeighbourhood, SquaresHeldByOnePiece)
{
    TCustomSetOfSquares<23> set{};
    // Kings two squares apart diagonally: the square between belongs to the white king.
    const TChessboard kings = PlacementBoard("8/8/8/3k4/8/1K6/8/8");
    EXPECT_EQ(
        Intact(
            kings,
            [&] {
                return kings.GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<false, false>(
                    SquareChar("b3"), set);
            }),
        1);
    EXPECT_EQ(set[0], SquareOf("c4"));
    // The form that stops at the first flight square is not asked about the king: 0.
    EXPECT_EQ((kings.GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<true, true>(
                  SquareChar("b3"), set)),
              0);
    // ... unless another white piece attacks it too.
    const TChessboard shared = PlacementBoard("8/8/8/3k4/8/1K6/8/2R5");
    EXPECT_EQ((shared.GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<false, false>(
                  SquareChar("b3"), set)),
              0);
    // A knight too far away gives nothing.
    const TChessboard far = PlacementBoard("8/8/8/3k4/8/8/7N/K7");
    EXPECT_EQ((far.GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<false, false>(
                  SquareChar("h2"), set)),
              0);
    // A rook on the e-file holds e4, e5, e6 alone.
    const TChessboard rook = PlacementBoard("8/8/8/3k4/8/8/8/K3R3");
    EXPECT_EQ((rook.GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<false, false>(
                  SquareChar("e1"), set)),
              3);

    // Every square still attacked after a move; an empty set gives true.
    TCustomSetOfSquares<23> squares{};
    EXPECT_TRUE(Intact(rook, [&] { return rook.AreAllSquaresAttackedByWhiteIfMove(squares, MoveOf("e1", "f1")); }));
    squares.Insert(SquareOf("e4"));
    EXPECT_FALSE(Intact(rook, [&] { return rook.AreAllSquaresAttackedByWhiteIfMove(squares, MoveOf("e1", "f1")); }));
    EXPECT_TRUE(Intact(rook, [&] { return rook.AreAllSquaresAttackedByWhiteIfMove(squares, MoveOf("e1", "e2")); }));
}

}  // namespace
