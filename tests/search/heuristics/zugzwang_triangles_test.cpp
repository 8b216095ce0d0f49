// The queen's zugzwang triangles: the path of a square to the zugzwang main square, and whether
// White's checks keep the black king on the edge or win a black figure with the queen safe.
#include <gtest/gtest.h>

#include "board/support/placement_board.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;

TEST(ZugzwangTriangles, SquareReachesTheMainSquareByARookLegAndADiagonalLeg)
{
    // The black king on a8, the main square c6: from a4 the corner is e4 (a4-e4, e4-d5-c6),
    // from e8 it is e4 as well (e8-e4, then the diagonal).
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool available;
    } const cases[] = {
        {"along the rank", "k7/8/8/8/8/8/8/7K w - - 0 1", "a4", true},
        {"along the file", "k7/8/8/8/8/8/8/7K w - - 0 1", "e8", true},
        {"a piece on the corner does not block", "k7/8/8/8/4p3/8/8/7K w - - 0 1", "a4", true},
        {"the diagonal leg blocked", "k7/8/8/3P4/8/8/8/7K w - - 0 1", "a4", false},
        {"the rank leg blocked", "k7/8/8/8/2p5/8/8/7K w - - 0 1", "a4", false},
        {"the file leg blocked", "k7/8/4P3/8/8/8/8/7K w - - 0 1", "e8", false},
        {"neither the king's file nor its rank", "k7/8/8/8/8/8/8/7K w - - 0 1", "b4", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        EXPECT_EQ(p.node.IsZugzwangTriangleSquareAvailable((signed char)Sq(c.square), (signed char)Sq("c6")),
                  c.available);
    }
}

TEST(ZugzwangTriangles, WhiteToMoveKeepsTheKingOnTheEdgeOrWinsAFigure)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char n;
        bool kingsTwoApart;
        bool keeps;
    } const cases[] = {
        {"already on the edge", "k7/8/8/8/8/8/8/K7 w - - 0 1", 2, false, true},
        {"on the edge, the kings far apart", "k7/8/8/8/8/8/8/K7 w - - 0 1", 2, true, false},
        {"on the edge, the kings two apart", "k7/8/K7/8/8/8/8/8 w - - 0 1", 2, true, true},
        // Nxe4 wins the rook; the queen, shut in on a1, stays out of reach.
        {"a figure won, the queen safe", "8/8/4k3/8/4r3/2N5/PP6/QK6 w - - 0 1", 2, false, true},
        // Nxe4 opens the long diagonal to the queen for the bishop on h8.
        {"a figure won, the queen exposed", "7b/8/4k3/8/4r3/2N5/P7/QK6 w - - 0 1", 2, false, false},
        {"a figure won without a queen", "8/8/4k3/8/4r3/2N5/PP6/1K6 w - - 0 1", 2, false, false},
        // Rb7+ drives the king to the eighth rank while the rook on a6 holds the sixth.
        {"a check drives the king back", "8/6k1/R7/8/8/8/8/KR6 w - - 0 1", 1, false, true},
        {"a check that lets the king out", "8/6k1/8/8/8/8/8/KR6 w - - 0 1", 1, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        EXPECT_EQ(p.node.CanKeepKingOnEdgeOrCaptureFigureInZT(c.n, c.kingsTwoApart), c.keeps);
    }
}

TEST(ZugzwangTriangles, BlackToMoveFollowsOnlyKingStepsOffTheEdge)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* whiteMove;
        bool keeps;
    } const cases[] = {
        // The white king on c6 takes b7; a7 and b8 keep the king on the edge.
        {"only steps along the edge", "k7/8/8/2K5/8/8/8/8 w - - 0 1", "Kc5-c6", true},
        {"a safe check breaks free", "k7/8/8/2K5/8/8/8/7r w - - 0 1", "Kc5-c6", false},
        {"a step off the edge White cannot answer", "k7/8/8/8/2K5/8/8/8 w - - 0 1", "Kc4-c5", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        const TChessboard& node = Play(p.node, c.whiteMove);
        EXPECT_EQ(node.CanKeepKingOnEdgeOrCaptureFigureInZT(2, false), c.keeps);
    }
}

TEST(ZugzwangTriangles, BlackRepliesToTheCheckMustAllBeAnswered)
{
    // After Rb7+ with the rook on a6 every king step lands on the eighth rank; without it the
    // king steps out to the sixth; a mate leaves no reply to answer.
    TPosition driven("8/6k1/R7/8/8/8/8/KR6 w - - 0 1", 5);
    EXPECT_TRUE(Play(driven.node, "Rb1-b7").CanKeepKingOnEdgeOrCaptureFigureInZT_BlackMoves(1, false));
    TPosition loose("8/6k1/8/8/8/8/8/KR6 w - - 0 1", 5);
    EXPECT_FALSE(Play(loose.node, "Rb1-b7").CanKeepKingOnEdgeOrCaptureFigureInZT_BlackMoves(1, false));
    TPosition mated("6k1/R7/8/8/8/8/8/KR6 w - - 0 1", 5);
    EXPECT_TRUE(Play(mated.node, "Rb1-b8").CanKeepKingOnEdgeOrCaptureFigureInZT_BlackMoves(1, false));
}

// The black king shut in on a8 (c7 covers b8), Re8 and c8=Q mate when Black passes; the knight
// on f2 checks the white king. After the king's step every knight move allows a mate or can be
// taken for nothing (after Kh2, Ng4+ is the one defence, and then the knight has no good move),
// the pawns only step on.
TEST(ReturnToZugzwang, WhiteInCheckAnswersWithAThreatBlackCannotMeet)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        bool seaSnakeLike;
        bool found;
        const char* held = nullptr;  // a pawn held by the no-advance mark
    } const cases[] = {
        {"a knight's check", "k7/ppP5/8/8/8/4R3/5n2/7K w - - 0 1", 17, true, true},
        {"15 plies left", "k7/ppP5/8/8/8/4R3/5n2/7K w - - 0 1", 15, true, false},
        {"not a sea-snake-like position", "k7/ppP5/8/8/8/4R3/5n2/7K w - - 0 1", 17, false, false},
        {"White not in check", "k7/ppP5/8/2n5/8/4R3/8/7K w - - 0 1", 17, true, false},
        // The same threat after Kh2, the check given by a pawn the knight on e1 guards.
        {"a pawn's check", "k7/ppP5/8/8/8/4R3/6p1/4n2K w - - 0 1", 17, true, false},
        {"a held pawn's check", "k7/ppP5/8/8/8/4R3/6p1/4n2K w - - 0 1", 17, true, false, "g2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.info.m_bSeaSnakeLikePosition = c.seaSnakeLike;
        const TMove found = p.node.FindReturnToZugzwangInSeaSnakeLikePos();
        if (!c.found) {
            EXPECT_EQ(found.from | found.to | found.promotion | found.ranking, 0);
            continue;
        }
        EXPECT_EQ(found.from, Sq("h1")) << p.Text(found);
    }
}

TEST(ReturnToZugzwang, ZugzwangWhenEveryBlackMoveIsHarmless)
{
    // After Kf7 the black king has no step and the h-pawn only walks down its file, unless it
    // can take the bishop on g6 (Bf7 instead shuts the king in as well) or a free knight can move.
    struct TCase {
        const char* name;
        const char* fen;
        bool afterKf7;
        bool someMove;
    } const cases[] = {
        {"only pawn steps", "7k/7p/5K2/8/8/8/8/8 w - - 0 1", true, true},
        {"a pawn capture", "7k/7p/5KB1/8/8/8/8/8 w - - 0 1", false, true},
        {"a free knight", "7k/7p/5K2/8/8/8/8/n7 w - - 0 1", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 17);
        EXPECT_EQ(p.node.FindImmediateZugzwangInSeaSnakeLikePos(), c.someMove);
        EXPECT_EQ(Play(p.node, "Kf6-f7").IsZugzwangInSeaSnakeLikePos(), c.afterKf7);
    }
}

}  // namespace
