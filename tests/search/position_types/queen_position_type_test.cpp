// Queen endings as the white ordering and the quicker-mate probes class them, white figures
// parked on the promotion squares of defended black pawns, and the black piece that threatens a
// white figure.

#include <gtest/gtest.h>

#include <string>

#include "board/support/placement_board.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using TNode = test_support::TOrderingNode;

TEST(QueenPositionType, LoneQueenAgainstTheBlackKing)
{
    struct TCase {
        const char* name;
        const char* placement;
        int type;
    } const cases[] = {
        {"bare king in the middle", "8/8/8/4k3/8/8/Q7/4K3", 1},
        {"bare king in the corner, kings far apart", "k7/8/8/8/8/8/8/2Q3K1", 1},
        {"bare king in the corner, kings close, a white pawn", "k7/8/1K6/8/8/8/7P/2Q5", 0},
        {"a queen and a rook are no queen ending", "8/8/8/4k3/8/8/Q7/1R2K3", 0},
        {"a black queen, no root analysis", "q7/8/8/4k3/p7/8/Q7/4K3", 0},
        {"the king on the edge among its pawns", "8/8/8/8/2K5/pp6/kp6/4Q3", 0},
        {"the king off the edge, three pieces around it", "8/8/3ppp2/4k3/8/2K5/8/Q7", 1},
        {"a lone knight beside the king off the edge", "8/8/8/3nk3/8/8/Q7/4K3", 1},
        // Walled in by five pawns and a knight: a figure is there.
        {"five pieces around, one a knight", "8/8/3ppp2/3nkp2/4p3/2K5/8/Q7", 0},
        // Only pawns: the lowest must stand unsupported on its second rank.
        {"five pawns around, the lowest on its second rank", "8/8/3ppp2/3pkp2/8/2K5/4p3/Q7", 1},
        {"five pawns around, the lowest on its third rank", "8/8/3ppp2/3pkp2/8/2K1p3/8/Q7", 0},
        {"five pawns around, the lowest supported", "8/8/3ppp2/3pkp2/8/2K2p2/4p3/Q7", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        EXPECT_EQ((int)t.node.IsWhiteQueenPositionType(), c.type);
    }
    // A pawn held by the no-advance mark may be that lowest pawn.
    TNode held("8/8/3ppp2/3pkp2/8/2K5/4p3/Q7", 13);
    held.node = HoldBlackPawn(held.node, "e2");
    EXPECT_EQ((int)held.node.IsWhiteQueenPositionType(), 1);
}

// Heavy or several black figures: a queen ending only when the root analysis found figures
// blocked, at most one black piece can move and a black pawn runs.
TEST(QueenPositionType, BlockedBlackFiguresAndARunningPawn)
{
    // Everything black is shut in; the a2 pawn runs, and the far white king cannot stop it.
    TNode t("5brk/4p1p1/2Q1P1P1/8/8/8/p7/4K3", 13);
    for (signed char& count : t.node.GetThreadInfo().m_arBlockedBlackFigures) count = 0;
    EXPECT_EQ((int)t.node.IsWhiteQueenPositionType(), 0);
    t.node.GetThreadInfo().m_arBlockedBlackFigures[1] = 1;
    EXPECT_EQ((int)t.node.IsWhiteQueenPositionType(), -1);
    // Without the running pawn nothing is at stake.
    TNode quiet("5brk/4p1p1/2Q1P1P1/8/8/8/8/4K3", 13);
    quiet.node.GetThreadInfo().m_arBlockedBlackFigures[1] = 1;
    EXPECT_EQ((int)quiet.node.IsWhiteQueenPositionType(), 0);
    // Two black pieces that can move (a pawn's step does not count).
    TNode mobile("5brk/4p1p1/2Q1P1P1/8/8/8/p7/4K1nn", 13);
    mobile.node.GetThreadInfo().m_arBlockedBlackFigures[1] = 1;
    EXPECT_EQ((int)mobile.node.IsWhiteQueenPositionType(), 0);
}

TEST(QueenPositionType, WhiteFigureOnADefendedPawnsPromotionSquare)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool blocking;
    } const cases[] = {
        {"a rook in front of a defended pawn", "7k/8/8/8/8/4p3/3p4/3R3K", true},
        {"the pawn undefended", "7k/8/8/8/8/8/3p4/3R3K", false},
        {"a white pawn cannot stand there; the king does not count", "7k/8/8/8/8/4p3/3p4/3K4",
         false},
        {"a knight on the h-file square", "k7/8/8/8/8/6p1/7p/1K5N", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        EXPECT_EQ(t.node.AnyWhiteFiguresBlockingPromotionOfBlackPawns<true>(), c.blocking);
    }
}

TEST(QueenPositionType, BlackPieceThreateningAWhiteFigure)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* square;
        bool attacks;
        uint16_t plies;  // odd where the white king stands in the piece's line
    } const cases[] = {
        {"the rook sees past a white pawn", "7k/8/B7/8/P7/8/7K/r7", "a1", true, 14},
        {"a black pawn shuts the bishop's diagonal", "k7/8/8/8/3Q4/2p5/1b6/7K", "b2", false, 14},
        {"the bishop sees past the white king", "8/8/5Q2/8/3K4/8/1b6/7k", "b2", true, 13},
        {"a white pawn is no figure", "7k/8/8/8/3P4/8/1b6/7K", "b2", false, 14},
        {"no knight's jump", "7k/8/8/8/3N4/8/3n4/7K", "d2", false, 14},
        {"a knight's jump onto a rook", "7k/8/8/8/4R3/8/3n4/7K", "d2", true, 14},
        {"a pawn takes downwards", "7k/8/8/3p4/2B5/8/8/7K", "d5", true, 14},
        {"a pawn does not take upwards", "7k/8/2B5/3p4/8/8/8/7K", "d5", false, 14},
        {"a king answers no", "K7/8/8/8/8/8/6Q1/7k", "h1", false, 14},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        EXPECT_EQ(t.node.AttacksWhiteFigure(Sq(c.square)), c.attacks);
    }
}

}  // namespace
