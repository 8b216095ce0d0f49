// The capture-black-pawns sorter of White's ordering and White's safe capture that threatens
// mate.

#include <gtest/gtest.h>

#include <string>

#include "board/support/placement_board.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using TNode = test_support::TOrderingNode;

// The two scores the sorter gives a white move (from, to) of the node, with the node's pawn
// analysis as the ordering's caller passes it: no free or advanced pawns, no single figure
// taking care, no pawn square and no list of special moves.
struct TScores {
    signed char coarse = 0, fine = 0;
    int Total() const { return 4 * coarse + fine; }
};

TScores SorterScores(const std::string& placement, const char* from, const char* to, char p = -1,
                     char k = 0, const char* held = nullptr)
{
    TNode t(placement, 17);
    if (held) t.node = HoldBlackPawn(t.node, held);
    TChessboard& node = t.node;
    TCustomSetOfSquares<23> none{};
    unsigned char attacked = 0, capturable = 0, near = 0, any = 0, lowAttacked = 0,
                  lowCapturable = 0, unprotectable = 0;
    const unsigned char attackers = node.AreBlackPawnsAttackedAndCapturable(
        attacked, capturable, near, any, lowAttacked, lowCapturable, unprotectable, nullptr, 0);
    TChessboard local;
    TChessboard* child = node.MakeChildCopy(local);
    TMove move{Sq(from), Sq(to), 0, 0};
    EXPECT_TRUE((child->MakeWhiteMove<0, false, false>(move)));
    bool sure[64] = {};
    const bool no = false, yes = true;
    TScores s;
    node.SortWhiteMoves_CaptureBlackPawnsPosType(
        child, s.coarse, s.fine, TMove{Sq(from), Sq(to), 0, 0}, none, none, none, none, attackers,
        attacked, capturable, near, any, lowAttacked, lowCapturable, unprotectable, no, no, sure,
        yes, p, k);
    return s;
}

// Taking Black's last pawn wins outright (White's h2 pawn keeps the capture one the search
// makes); otherwise the white king's approach to an undefended
// pawn is promoted and its retreat demoted by the change of the two king distances (the near
// one counting twice), which stays below the damping threshold.
TEST(CaptureBlackPawnsSorter, LastPawnAndTheKingsDistances)
{
    const TScores last = SorterScores("7k/8/8/8/8/8/1p5P/K7", "a1", "b2");
    EXPECT_EQ(last.coarse, -4);
    EXPECT_EQ(last.fine, 0);
    // A pawn held by the no-advance mark, left out of the piece counts, is still a pawn left:
    // the capture is scored as beside a plain pawn.
    const TScores plainLeft = SorterScores("7k/p7/8/8/8/8/1p5P/K7", "a1", "b2");
    const TScores heldLeft = SorterScores("7k/p7/8/8/8/8/1p5P/K7", "a1", "b2", -1, 0, "a7");
    EXPECT_EQ(heldLeft.coarse, plainLeft.coarse);
    EXPECT_EQ(heldLeft.fine, plainLeft.fine);

    const TScores approach = SorterScores("7k/8/8/8/p7/8/8/4K3", "e1", "d2");
    const TScores retreat = SorterScores("7k/8/8/8/p7/8/8/4K3", "e1", "f1");
    const TScores sideways = SorterScores("7k/8/8/8/p7/8/8/4K3", "e1", "e2");
    EXPECT_EQ(approach.coarse, 0);
    EXPECT_EQ(approach.fine, -3);
    EXPECT_EQ(retreat.coarse, 0);
    EXPECT_EQ(retreat.fine, 3);
    EXPECT_EQ(sideways.Total(), 0);
}

// A rook that takes a low pawn whose way down White does not guard gains more than the same
// capture with the square below guarded; either beats a quiet rook move.
TEST(CaptureBlackPawnsSorter, LowPawnTakenWithItsWayDownOpen)
{
    const TScores open = SorterScores("7k/7p/8/8/8/8/p6R/7K", "h2", "a2");
    const TScores guarded = SorterScores("7k/7p/8/8/8/8/p6R/1K6", "h2", "a2");
    const TScores quiet = SorterScores("7k/7p/8/8/8/8/p6R/7K", "h2", "g2");
    EXPECT_LT(open.Total(), guarded.Total());
    EXPECT_LT(guarded.Total(), quiet.Total());
}

// A strong change is halved when the move is not in the caller's list of special moves while a
// black pawn stands on its second rank; the half splits into a coarse part and a remainder of
// the same sign.
TEST(CaptureBlackPawnsSorter, StrongChangeHalvedOutsideTheSpecialMoves)
{
    const std::string placement = "2R5/7k/8/8/8/2p5/p7/7K";
    const char a2 = 8;
    const TScores plain = SorterScores(placement, "c8", "c3", a2, 0);
    const TScores halved = SorterScores(placement, "c8", "c3", a2, 1);
    const int total = plain.Total();
    ASSERT_LE(total, -4);
    const int half = total / 2;
    EXPECT_EQ(halved.coarse, half / 4);
    EXPECT_EQ(halved.fine, half - 4 * (half / 4));
    EXPECT_LE(halved.fine, 0);
}

// Behind the kings across the pawn chain e4-e6, the strong change of Na4xb2 (the pawn above b1)
// is halved when a white queen can attack the black king and keep b1 in view. A queen off every
// line through b1 keeps nothing: the whole change stands, and only the special-move rule halves it.
TEST(CaptureBlackPawnsSorter, QueenOffTheLineKeepsNothing)
{
    const std::string placement = "8/8/4p3/7Q/N2Kpk2/8/1p6/8";
    const char b2 = 9;
    const TScores plain = SorterScores(placement, "a4", "b2", b2, 0);
    const TScores halved = SorterScores(placement, "a4", "b2", b2, 1);
    ASSERT_LE(plain.Total(), -4);
    EXPECT_EQ(halved.Total(), plain.Total() / 2);
}

// The positive side of the pawn chain rule: a queen that can attack the black king on f4 and
// keep b1 in view halves the strong change of Na4xb2 (-5 whole, -2 halved) without any special
// move, from each of the squares that give it both.
TEST(CaptureBlackPawnsSorter, QueenKeepingTheSquareBelowInViewHalvesTheChange)
{
    const char b2 = 9;
    for (const char* placement :
         {"8/8/4p3/8/N2Kpk2/8/1p6/7Q", "8/8/4p3/8/N2Kpk2/8/1p6/3Q4", "8/8/4p3/8/N2Kpk2/8/1p6/4Q3",
          "8/8/4p3/8/N2Kpk2/8/1p6/6Q1", "8/8/4p3/8/N2Kpk2/3Q4/1p6/8"}) {
        SCOPED_TRACE(placement);
        EXPECT_EQ(SorterScores(placement, "a4", "b2", b2, 0).Total(), -2);
    }
}

// The queen's step from d1 to the empty a1 below Black's a2 pawn loses its hold on the pawns
// (+11); a1 stays out of Black's reach and Black is not in check, so with a2 as the pawn
// square the loss is cut to a third (11 / 3 = 3, all fine). Without a pawn square the loss
// stands, and so it does for the step to c1, which is not the square below the pawn.
TEST(CaptureBlackPawnsSorter, StepBelowTheSecondRankPawnThirdsTheLoss)
{
    const std::string placement = "6k1/8/8/8/8/1p1p4/p7/3Q3K";
    const char a2 = 8;
    const TScores third = SorterScores(placement, "d1", "a1", a2);
    EXPECT_EQ(third.coarse, 0);
    EXPECT_EQ(third.fine, 3);
    EXPECT_EQ(SorterScores(placement, "d1", "a1").Total(), 11);
    EXPECT_EQ(SorterScores(placement, "d1", "c1", a2).Total(), 15);
}

TEST(WhiteMoveTests, SafeCaptureThatThreatensMate)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool expected;
    } const cases[] = {
        // Rxb2, and after a pass Ra2 mates.
        {"capture_then_mate", "k7/2K5/8/8/8/8/1r6/1R6", true},
        // The bishop retakes on b2.
        {"recaptured", "k7/2K5/8/8/8/b7/1r6/1R6", false},
        // Rxb2 is safe but threatens nothing: the king has b8.
        {"no_threat", "k7/8/8/8/8/8/1r6/1R5K", false},
        // A capture with check is enough.
        {"capture_with_check", "k7/8/8/8/8/8/r7/R6K", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 17);
        EXPECT_EQ(t.node.CanWhiteSafelyCaptureAndThreatMate<true>(), c.expected);
    }
}

}  // namespace
