// Where the black king can go and what one white move or piece takes from it: being driven
// back by a check, escaping from the edge, the way to the centre, squares a single piece
// alone takes, safe queen checks next to the king and pawn attacks on its neighbourhood.
#include <gtest/gtest.h>

#include <cstring>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(BlackKingMoves, DrivenBackByACheck)
{
    // Ra5+ with d4, e4 and f4 covered: d5 and f5 stay on the rook's rank once the king steps.
    const TChessboard held = NodeFromFen("8/8/8/R3k3/8/3PP3/8/7K b - - 0 1");
    EXPECT_TRUE(Intact(held, [&] { return held.BlackKingMustRecede<false>(); }));
    // e4 free and no white queen that could mate on the edge: the king need not go back.
    const TChessboard free = NodeFromFen("8/8/8/R3k3/8/4P3/8/7K b - - 0 1");
    EXPECT_FALSE(free.BlackKingMustRecede<false>());
    // Not in check: only the form without the check tests answers.
    const TChessboard quiet = NodeFromFen("8/8/4B3/4k3/R7/8/8/7K b - - 0 1");
    EXPECT_FALSE(quiet.BlackKingMustRecede<false>());
    EXPECT_TRUE(quiet.BlackKingMustRecede<true>());
    // An interposing knight keeps the check from forcing anything, also the flight to the edge.
    const TChessboard block = NodeFromFen("8/4n3/8/R3k3/8/3PP3/8/7K b - - 0 1");
    EXPECT_FALSE(block.BlackKingMustRecede<false>());
    EXPECT_FALSE((block.IsBlackKingForcedToMoveToEdge<4, true>()));
    // The only safe step, b5-a4 between the pawns a5 and a3, runs into Qc4 mate: the queen's
    // diagonal a6-c4 passes the square b5 the king has left. (Double check, so neither a
    // capture nor an interposition is asked.)
    const TChessboard edge = NodeFromFen("8/1K6/Q3N3/pk6/8/p7/8/1R6 b - - 0 1");
    EXPECT_TRUE(Intact(edge, [&] { return edge.BlackKingMustRecede<false>(); }));
    EXPECT_TRUE(edge.BlackKingMustRecede<true>());
}

// The black king on e3, checked from h3, takes the opposition on e2 against the white king on
// c2 behind its pawn wall d2-d4, which a pawn held by the no-advance mark builds as well as a
// plain one. Without the pawn on d4, or with d3 filled, there is no wall; a white queen checking
// from h6 spoils the opposition: from h5, still on a line with h6, it takes e2 under attack.
// The king stepping to a5 between its pawns a6 and a4 runs into Qc1-c5 mate; the pawns wall it
// in by standing there, so one held by the no-advance mark walls it in as well.
TEST(BlackKingMoves, RecedingBetweenItsOwnPawnsOnTheEdge)
{
    const TChessboard plain = PlacementBoard("8/8/pk6/8/p7/8/8/2Q4K");
    const char a = FileChar("a5"), five = RankChar("a5");
    EXPECT_TRUE(plain.IsObviousMateInWhQPosTypeAfterBlackKingRecedesTo(a, five));
    EXPECT_TRUE(HoldBlackPawn(plain, "a6").IsObviousMateInWhQPosTypeAfterBlackKingRecedesTo(a, five));
    EXPECT_TRUE(HoldBlackPawn(plain, "a4").IsObviousMateInWhQPosTypeAfterBlackKingRecedesTo(a, five));
    EXPECT_FALSE(PlacementBoard("8/8/1k6/8/p7/8/8/2Q4K").IsObviousMateInWhQPosTypeAfterBlackKingRecedesTo(a, five));
}

TEST(BlackKingMoves, OppositionBehindAPawnWall)
{
    const struct {
        const char* name;
        const char* placement;
        const char* checker;
        bool answer;
    } cases[] = {
        {"the wall", "8/8/8/8/3p4/4k2R/2Kp4/8", "h3", true},
        {"no pawn two ranks above", "8/8/8/8/8/4k2R/2Kp4/8", "h3", false},
        {"the middle square filled", "8/8/8/8/3p4/3pk2R/2Kp4/8", "h3", false},
        {"a queen keeps the check and takes e2 under attack", "8/8/7Q/8/3p4/4k3/2Kp4/8", "h6", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char checker = (char)SquareOf(c.checker);
        const TChessboard plain = PlacementBoard(c.placement, false);
        EXPECT_EQ(plain.CanBlackKingTakeAdvantageousOppositionDuringCheckout(checker), c.answer);
        for (const char* held : {"d2", "d4"}) {
            if (plain.m_arBoard[SquareOf(held)] != BP) continue;
            SCOPED_TRACE(held);
            const TChessboard b = HoldBlackPawn(plain, held);
            EXPECT_EQ(b.CanBlackKingTakeAdvantageousOppositionDuringCheckout(checker), c.answer);
        }
    }
}

TEST(BlackKingMoves, StepsOffTheEdgeAndTowardsTheCentre)
{
    // From b2 only c3 is more than one step from the edge.
    EXPECT_TRUE(NodeFromFen("7K/8/8/8/8/8/1k6/8 w - - 0 1").CanBlackKingEscapeFromSubEdge());
    const TChessboard knight = NodeFromFen("7K/8/8/8/4N3/8/1k6/8 w - - 0 1");
    EXPECT_FALSE(knight.CanBlackKingEscapeFromSubEdge());
    EXPECT_TRUE(knight.CanBlackKingEscapeFromEdge());
    // g7 is a safe step away from the corner; with g7 and h7 covered only the edge is left.
    EXPECT_TRUE(NodeFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1").CanBlackKingImprovePosition());
    EXPECT_FALSE(NodeFromFen("7k/8/5N2/8/8/8/8/K5R1 w - - 0 1").CanBlackKingImprovePosition());
    // A step down: none from the first rank.
    EXPECT_TRUE((NodeFromFen("7K/8/8/8/3k4/8/8/8 w - - 0 1").CanBlackKingGoSouth<false>()));
    EXPECT_FALSE((NodeFromFen("7K/8/8/8/8/8/8/3k4 w - - 0 1").CanBlackKingGoSouth<false>()));
    EXPECT_FALSE((NodeFromFen("7K/8/8/8/3k4/R7/8/8 w - - 0 1").CanBlackKingGoSouth<false>()));
    // Approaching a square: next to it always, three steps away never.
    const TChessboard open = NodeFromFen("7K/8/8/8/3k4/8/8/8 w - - 0 1");
    EXPECT_TRUE((open.CanBlackKingApproachNotSurrounded<true>(SquareChar("e5"))));
    EXPECT_FALSE((open.CanBlackKingApproachNotSurrounded<true>(SquareChar("g4"))));
    EXPECT_TRUE((open.CanBlackKingApproachNotSurrounded<true>(SquareChar("f4"))));
}

TEST(BlackKingMoves, WayToTheCentre)
{
    auto distance = [](const char* fen) {
        const TChessboard b = NodeFromFen(fen);
        signed char attacked[64], memo[64];
        std::memset(attacked, 0xFF, sizeof attacked);
        std::memset(memo, 0xFF, sizeof memo);
        TChessboard lifted = b;
        const int king = b.BlackKingSquare();
        lifted.m_arBoard[king] = 0;
        return (int)lifted.FindBlackKingsDistanceToExtCenter<6, true>((char)king, attacked, memo, 0);
    };
    // Every way out of the corner is covered.
    EXPECT_EQ(distance("k7/7R/8/8/8/8/8/1R5K w - - 0 1"), 64);
    EXPECT_LT(distance("k7/8/8/8/8/8/8/7K w - - 0 1"), 64);
    // A king already in the extended centre is there.
    EXPECT_EQ(distance("7K/8/8/4k3/8/8/8/8 w - - 0 1"), 0);
}

TEST(BlackKingMoves, SquaresOnePieceAloneTakes)
{
    // The queen on d6, a knight's jump from e8, takes d7, d8, e7 and f8; a white king on c8
    // shares d7 and d8 with it.
    const TChessboard alone = NodeFromFen("4k3/8/3Q4/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ((alone.__SquaresAroundAttackedBy<false, false, 0>(SquareChar("e8"), SquareChar("d6"),
                                                                nullptr, nullptr)),
              4);
    EXPECT_EQ((alone.__SquaresAroundAttackedBy<false, false, 2>(SquareChar("e8"), SquareChar("d6"),
                                                                nullptr, nullptr)),
              4);
    const TChessboard shared = NodeFromFen("2K1k3/8/3Q4/8/8/8/8/8 w - - 0 1");
    TCustomSetOfSquares<23> set{};
    EXPECT_EQ(Intact(shared,
                     [&] {
                         return shared.__SquaresAroundAttackedBy<false, false, 2>(
                             SquareChar("e8"), SquareChar("d6"), nullptr, &set);
                     }),
              2);
    EXPECT_TRUE(set.Contains(Square("e7")) && set.Contains(Square("f8")));

    // A pawn below the king on the king's own file takes no flight square of its own; one
    // beside it does.
    TCustomSetOfSquares<23> first{};
    const TChessboard below = NodeFromFen("7K/8/8/4k3/8/3P4/8/8 w - - 0 1");
    EXPECT_EQ((below.GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<true, true>(
                  SquareChar("d3"), first)),
              0);
    const TChessboard beside = NodeFromFen("7K/8/8/4k3/8/4P3/8/8 w - - 0 1");
    EXPECT_EQ((beside.GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<true, true>(
                  SquareChar("e3"), first)),
              1);
    EXPECT_EQ(first[0], Square("d4"));

    // Qh1-h4 reaches h5, h6, h7, g5 and f6 next to the king on g6, but the rook on h8 holds
    // the h-file: two squares are new.
    const TChessboard quiet = NodeFromFen("7R/8/6k1/8/8/8/8/K6Q w - - 0 1");
    const TMove up{(unsigned char)Square("h1"), (unsigned char)Square("h4"), 0, 0};
    EXPECT_EQ((Intact(quiet,
                      [&] {
                          return quiet.SquaresAroundAttackedByIfMove<false, 2>(
                              SquareChar("g6"), SquareChar("h4"), up, nullptr);
                      })),
              2);
    // Qd8xh4: f6 and g5 were the queen's own squares before the capture, so only the h-file
    // squares are new.
    const TChessboard capture = NodeFromFen("3Q4/8/6k1/8/7p/8/8/K7 w - - 0 1");
    const TMove take{(unsigned char)Square("d8"), (unsigned char)Square("h4"), 0, 0};
    EXPECT_EQ((capture.SquaresAroundAttackedByIfMove<false, 2>(SquareChar("g6"), SquareChar("h4"),
                                                               take, nullptr)),
              3);
}

// Kxa1 leaves the king one flight square (b2), but White's pressure drops by two attackers and
// b2 opens onto five free squares: the capture leads towards room. The other steps keep too
// much of the pressure.
TEST(BlackKingMoves, ACaptureThatLeadsTowardsRoom)
{
    const TChessboard b = NodeFromFen("7K/8/8/8/8/8/p2N4/Rk6 b - - 0 1");
    EXPECT_TRUE(Intact(b, [&] { return b.CanBlackKingApproachSafeArea<true>(3); }));
    EXPECT_FALSE(b.CanBlackKingApproachSafeArea<true>(2));
}

TEST(BlackKingMoves, SafeQueenChecksNextToTheKing)
{
    // Qf2-f7+ with the knight on g5 covering f7; a black rook on a7 covers it too.
    EXPECT_TRUE((NodeFromFen("6k1/8/8/6N1/8/7K/5Q2/8 w - - 0 1").CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>()));
    EXPECT_FALSE((NodeFromFen("6k1/r7/8/6N1/8/7K/5Q2/8 w - - 0 1").CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>()));
    // In check by the knight on d4: Qxd4 is safe only with a white guard on d4, far from the
    // black king too.
    EXPECT_FALSE((NodeFromFen("6k1/8/8/8/3n4/8/4K3/3Q4 w - - 0 1").CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>()));
    EXPECT_TRUE((NodeFromFen("6k1/8/8/8/3n4/2P5/4K3/3Q4 w - - 0 1").CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>()));
    // No queen: gxf8=Q next to the king counts when the rook on f1 keeps the king from taking
    // back; without the rook the king retakes.
    const TChessboard backed = NodeFromFen("5rk1/6P1/8/8/8/8/8/K4R2 w - - 0 1");
    EXPECT_TRUE((backed.CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>()));
    EXPECT_TRUE(backed.CanWhitePawnCaptureSafelyAt(SquareChar("f8")));
    EXPECT_FALSE(NodeFromFen("5rk1/6P1/8/8/8/8/8/K7 w - - 0 1")
                     .CanWhitePawnCaptureSafelyAt(SquareChar("f8")));
}

TEST(BlackKingMoves, PawnAttacksOnTheKingsNeighbourhood)
{
    // exf6 comes before e6 and holds when the rook on f1 keeps the king from taking back.
    const TChessboard guarded = NodeFromFen("8/4k3/5n2/4P3/8/8/8/5R1K w - - 0 1");
    EXPECT_TRUE((Intact(guarded, [&] {
        return guarded.CanWhitePawnAttackBlackKingsNeighborhood<true, 0, 255, false>(4, 4);
    })));
    const TChessboard loose = NodeFromFen("8/4k3/5n2/4P3/8/8/8/7K w - - 0 1");
    EXPECT_FALSE((loose.CanWhitePawnAttackBlackKingsNeighborhood<true, 0, 255, false>(4, 4)));
    // In check by a rook the pawn cannot take: no attack.
    const TChessboard checked = NodeFromFen("7r/4k3/5n2/4P3/8/8/8/5R1K w - - 0 1");
    EXPECT_FALSE((checked.CanWhitePawnAttackBlackKingsNeighborhood<true, 0, 255, false>(4, 4)));

    EXPECT_TRUE(guarded.AnyWhitePawnsInBlackKingsNeighbourhood() == false);
    EXPECT_TRUE(NodeFromFen("8/4k3/4P3/8/8/8/8/7K w - - 0 1").AnyWhitePawnsInBlackKingsNeighbourhood());

    // dxe6 opens the rook's d-file onto d7 next to the king on e7.
    EXPECT_TRUE((NodeFromFen("8/4k3/4n3/3P4/8/8/8/3R3K w - - 0 1").CanWhitePawnCaptureInBlackKingsNeighborhood<true>()));
    EXPECT_FALSE((NodeFromFen("8/4k3/4n3/3P4/8/8/8/7K w - - 0 1").CanWhitePawnCaptureInBlackKingsNeighborhood<true>()));
}

}  // namespace
