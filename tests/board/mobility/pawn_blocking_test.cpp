// Black pawns and pieces stuck for good, and whether White keeps a black pawn that just moved
// harmless.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(PawnBlocking, StoppedPawnsAndPawnsThatMove)
{
    // a2 stands before a white knight with nothing to take; e7 can step although e5 is taken.
    const TChessboard b = NodeFromFen("7k/4p3/8/4N3/8/8/p7/N6K w - - 0 1");
    EXPECT_TRUE(b.IsThereBlackBlockedPawnAtLine(0));
    EXPECT_FALSE(b.IsThereBlackBlockedPawnAtLine(4));
    EXPECT_TRUE(b.AreThereUnblockedBlackPawns());
    // a2 could take on b1: not stopped.
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/8/8/p7/NN5K w - - 0 1").IsThereBlackBlockedPawnAtLine(0));
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/8/8/p7/N6K w - - 0 1").AreThereUnblockedBlackPawns());
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/8/8/8/N6K w - - 0 1").AreThereUnblockedBlackPawns());
}

TEST(PawnBlocking, PassiveAndUselessPieces)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* bishop;
        bool expected;
    };
    const TCase passive[] = {
        {"in the corner behind its pawn", "8/8/8/8/8/7k/1p6/b6K w - - 0 1", "a1", true},
        // From b1 the bishop reaches a2 and b3: three squares counting its own.
        {"on the edge with a way out", "7k/8/8/8/8/8/2p5/1b5K w - - 0 1", "b1", true},
        // With b3 held it has exactly two.
        {"on the edge with one square", "7k/8/8/8/8/1p6/2p5/1b5K w - - 0 1", "b1", false},
        {"next to the white king", "8/8/8/8/8/7k/1p6/bK6 w - - 0 1", "a1", false},
        {"in the centre", "7k/8/8/3b4/8/8/8/K7 w - - 0 1", "d5", false},
    };
    for (const TCase& c : passive) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(b.IsBlackBishopVeryPassive<true>((char)Square(c.bishop)), c.expected);
    }
    // The rook on a8 between a stopped pawn and a pawn-locked bishop, both defended.
    const TChessboard rook = NodeFromFen("rbk5/p1p5/P7/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(Intact(rook, [&] { return rook.IsBlackPieceBlockedAndMeaningless((char)Square("a8")); }), 1);
    const TChessboard king = NodeFromFen("rk6/p7/P7/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(king.IsBlackPieceBlockedAndMeaningless((char)Square("a8")), 0);
    // An edge bishop among pawns while Black has a rook; without the rook it does not matter.
    const TChessboard bishop = NodeFromFen("r6b/6p1/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(bishop.IsBlackPieceBlockedAndMeaningless((char)Square("h8")), 1);
    EXPECT_EQ(NodeFromFen("7b/6p1/8/8/8/8/8/K6k w - - 0 1").IsBlackPieceBlockedAndMeaningless((char)Square("h8")), 0);
    // On the first rank with the white king there too and a black pawn further along.
    const TChessboard first = NodeFromFen("1r6/8/8/8/8/8/1P1p3p/K1b4k w - - 0 1");
    EXPECT_EQ(first.IsBlackPieceBlockedAndMeaningless((char)Square("c1")), 2);

    EXPECT_EQ(NodeFromFen("7k/8/8/8/3p4/2p1p3/8/K7 w - - 0 1").IsNearBlackFigure(3, 3), -1);
    EXPECT_EQ(NodeFromFen("7k/8/8/4n3/8/8/8/K7 w - - 0 1").IsNearBlackFigure(3, 3), 1);
}

TEST(PawnBlocking, PawnThatJustMoved)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        unsigned char expected;
    };
    const TCase cases[] = {
        // The pawn on d3 takes on e4 and nothing black defends it.
        {"pushed into a white pawn's reach", "7k/8/8/4p3/8/3P4/8/K7 b - - 0 1", "e5-e4", 1},
        // The rule of the square: the king on a1 catches the pawn from e4 but not from e3.
        {"the king inside the square", "7k/8/8/4p3/8/8/8/K7 b - - 0 1", "e5-e4", 1},
        {"the king outside the square", "7k/8/8/8/4p3/8/8/K7 b - - 0 1", "e4-e3", 0},
        // The new queen next to the white king, undefended.
        {"a promotion White takes back", "7k/8/8/8/8/8/pK6/8 b - - 0 1", "a2-a1Q", 1},
        {"a promotion the rook defends", "r6k/8/8/8/8/8/pK6/8 b - - 0 1", "a2-a1Q", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        ASSERT_TRUE(line.Play(c.move));
        const TChessboard& b = line.Node();
        EXPECT_EQ(Intact(b, [&] { return b.IsItMoveByUltimatelyBlockedBlackPawn<true, 2>(); }), c.expected);
    }
}

// A stop for the thread cuts the white king's walk to the promotion square short: that walk
// proves no length, so the test goes on as after a walk that fails, to White's openings beside
// the pawn, here the rook's way to d4 with Ra8 mate at hand. Without the stop the king on c1
// reaches e1 in time.
TEST(PawnBlocking, AStoppedKingWalkGoesOnToTheOpenings)
{
    TLineOfPlay line("7k/1R6/8/4p3/R7/8/8/2K5 b - - 0 1", 10);
    ASSERT_TRUE(line.Play("e5-e4"));
    const TChessboard& b = line.Node();
    EXPECT_EQ((b.IsItMoveByUltimatelyBlockedBlackPawn<true, 2>()), 1);
    line.Problem().m_shStopThread = TProblem::ALL_THREADS;
    line.Problem().m_nStopLevel = 3;
    EXPECT_EQ(Intact(b, [&] { return b.IsItMoveByUltimatelyBlockedBlackPawn<true, 2>(); }), 1);
    line.Problem().m_nStopLevel = 0;
}

// A black pawn held by the no-advance mark is a black pawn to these tests. Around a bishop on
// a2 it shuts a square as the plain pawn does (count 2 is not passive). After a pawn's move it
// stops a pawn pushed behind it for good, and its capture that promotes is a promotion.
TEST(PawnBlocking, APawnHeldByTheNoAdvanceMark)
{
    struct TPassive {
        const char* name;
        const char* held;
    };
    const TPassive passive[] = {
        {"the pawn on the bishop's diagonal held", "b3"},
        {"the pawn beyond the free square held", "c2"},
    };
    for (const TPassive& c : passive) {
        SCOPED_TRACE(c.name);
        const TChessboard plain = NodeFromFen("7k/8/8/8/8/1p6/b1p5/7K w - - 0 1");
        EXPECT_FALSE(plain.IsBlackBishopVeryPassive<true>((char)Square("a2")));
        const TChessboard held = HoldBlackPawn(plain, c.held);
        EXPECT_FALSE(held.IsBlackBishopVeryPassive<true>((char)Square("a2")));
    }
    struct TMoved {
        const char* name;
        const char* fen;
        const char* held;
        const char* move;
        unsigned char expected;
    };
    const TMoved moved[] = {
        {"pushed behind a plain pawn", "7K/8/8/4p3/8/8/4p3/k7 b - - 0 1", nullptr, "e5-e4", 1},
        {"pushed behind a held pawn", "7K/8/8/4p3/8/8/4p3/k7 b - - 0 1", "e2", "e5-e4", 1},
        {"a plain pawn's capture that promotes, taken back", "7k/8/8/8/8/8/pK6/1N6 b - - 0 1",
         nullptr, "a2-b1Q", 1},
        {"a held pawn's capture that promotes, taken back", "7k/8/8/8/8/8/pK6/1N6 b - - 0 1", "a2",
         "a2-b1Q", 1},
        // A capture that does not promote is looked at beside the pawn, defended by c5 on d4:
        // the knight's way to c4 opens, with Ra8 mate.
        {"a held pawn's capture with a mate beside it", "7k/1R6/8/2p1p3/3N4/R7/3N4/2K5 b - - 0 1",
         "e5", "e5-d4", 1},
    };
    for (const TMoved& c : moved) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        if (c.held) line.Node() = HoldBlackPawn(line.Node(), c.held);
        ASSERT_TRUE(line.Play(c.move));
        const TChessboard& b = line.Node();
        EXPECT_EQ(Intact(b, [&] { return b.IsItMoveByUltimatelyBlockedBlackPawn<true, 2>(); }),
                  c.expected);
    }
}

// A held pawn never steps forward, so a white piece it can take is all that frees it: with
// nothing to take it is a stopped pawn whatever stands in front, and Black's pawns are
// unblocked through it only by a capture. Next to a rook it is a stopped pawn or one of the
// pawns shutting a bishop in as the plain pawn is, and it is no black figure near a square.
TEST(PawnBlocking, AHeldPawnIsFreedOnlyByItsCaptures)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        bool blockedOnA;  // IsThereBlackBlockedPawnAtLine(a-file)
        bool unblocked;   // AreThereUnblockedBlackPawns
    };
    const TCase cases[] = {
        {"a knight in front, nothing to take", "7k/8/8/8/8/8/p7/N6K w - - 0 1", "a2", true, false},
        {"an empty front, nothing to take", "7k/8/8/8/8/8/p7/7K w - - 0 1", "a2", true, false},
        {"a knight to take", "7k/8/8/8/8/8/p7/1N5K w - - 0 1", "a2", false, true},
        // Beside a plain pawn that is stopped, the held one that can take makes Black's pawns
        // unblocked.
        {"beside a stopped plain pawn", "k7/8/8/8/4p3/4N3/p7/1N5K w - - 0 1", "a2", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = HoldBlackPawn(NodeFromFen(c.fen), c.held);
        EXPECT_EQ(b.IsThereBlackBlockedPawnAtLine(0), c.blockedOnA);
        EXPECT_EQ(b.AreThereUnblockedBlackPawns(), c.unblocked);
    }

    // The rook on a8 between a stopped pawn and a pawn-locked bishop, both defended: either
    // pawn held leaves the rook as useless.
    const TChessboard rook = NodeFromFen("rbk5/p1p5/P7/8/8/8/8/7K w - - 0 1");
    for (const char* held : {"a7", "c7"}) {
        SCOPED_TRACE(held);
        const TChessboard b = HoldBlackPawn(rook, held);
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackPieceBlockedAndMeaningless((char)Square("a8")); }), 1);
    }
    // The first-rank bishop whose only black pawn further along the second rank is held.
    const TChessboard first = HoldBlackPawn(NodeFromFen("1r6/8/8/8/8/8/1P1p4/K1b4k w - - 0 1"), "d2");
    EXPECT_EQ(first.IsBlackPieceBlockedAndMeaningless((char)Square("c1")), 2);

    const TChessboard near = HoldBlackPawn(NodeFromFen("7k/8/8/8/3p4/2p1p3/8/K7 w - - 0 1"), "d4");
    EXPECT_EQ(near.IsNearBlackFigure(3, 3), -1);
}

}  // namespace
