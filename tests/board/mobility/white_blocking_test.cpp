// Blocked white figures, the counts of black figures that are not blocked, and the free black
// pawns that only blocked white figures or White's king and pawns can stop.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

TEST(WhiteBlocking, FiguresShutInByStuckPawnsAndGuardedSquares)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool blocked;
    };
    const TCase cases[] = {
        // b2 cannot move (b3 holds a black pawn, nothing to take): the bishop has no way out.
        {"bishop behind a stuck pawn", "7k/8/8/8/8/1p6/1P6/B6K w - - 0 1", "a1", true},
        // The pawn could take on c3, but that pawn guards b2: the bishop still cannot use it.
        {"the pawn can take on a guarded square", "7k/8/8/8/8/1pp5/1P6/B6K w - - 0 1", "a1", true},
        {"an open diagonal", "7k/8/8/8/8/8/8/B6K w - - 0 1", "a1", false},
        // Both jump squares are empty and guarded by black pawns.
        {"knight on guarded squares", "7k/8/8/8/2p5/3p4/8/N6K w - - 0 1", "a1", true},
        {"knight with a free jump", "7k/8/8/8/2p5/8/8/N6K w - - 0 1", "a1", false},
        {"rook on an open file", "7k/8/8/8/8/8/8/R6K w - - 0 1", "a1", false},
        // The king on b1 cannot take the defended b2 pawn, a2 is stuck: the rook is shut in.
        {"rook behind its own king", "8/8/8/8/8/k1p5/Pp6/RK6 w - - 0 1", "a1", true},
        {"the king could take the pawn", "8/8/8/8/8/k7/Pp6/RK6 w - - 0 1", "a1", false},
        {"queen with an open neighbour", "7k/8/8/8/3Q4/8/8/7K w - - 0 1", "d4", false},
        {"a king is never a blocked figure", "7k/8/8/8/8/8/8/7K w - - 0 1", "h1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.IsWhiteFigureBlocked<true>((char)Square(c.square)); }), c.blocked);
    }
    // Guarded squares alone do not shut in a knight or a bishop for the plain tests.
    const TChessboard guarded = NodeFromFen("7k/8/8/8/2p5/3p4/8/N6K w - - 0 1");
    EXPECT_FALSE(guarded.IsWhiteKnightBlocked<false>((char)Square("a1")));
    const TChessboard canTake = NodeFromFen("7k/8/8/8/8/1pp5/1P6/B6K w - - 0 1");
    EXPECT_FALSE(canTake.IsWhiteBishopBlocked<false>((char)Square("a1")));
    EXPECT_TRUE(NodeFromFen("7k/8/8/8/8/1p6/1P6/B6K w - - 0 1").IsWhiteBishopBlocked<false>((char)Square("a1")));
}

// A black pawn held by the no-advance mark is a pawn, no figure, for the white figures' walks:
// on a guarded square it shuts the square as a plain pawn does.
TEST(WhiteBlocking, AHeldPawnIsNoFigureToTake)
{
    struct {
        const char* name;
        const char* fen;
        const char* piece;
        const char* pawn;
    } const cases[] = {
        // The knight's jump squares b3 (a black pawn guarded by c4) and c2 (guarded by d3).
        {"a knight's guarded jump square", "7k/8/8/8/2p5/1p1p4/8/N6K w - - 0 1", "a1", "b3"},
        // The rook on a2: a3 is stuck under a4, b2 holds a black pawn guarded by c3, and a1
        // is guarded by that pawn.
        {"a rook's guarded neighbour", "k7/8/8/8/p7/P1p5/Rp6/7K w - - 0 1", "a2", "b2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard plain = NodeFromFen(c.fen);
        const TChessboard held = HoldBlackPawn(plain, c.pawn);
        EXPECT_TRUE(plain.IsWhiteFigureBlocked<true>((char)Square(c.piece)));
        EXPECT_TRUE(Intact(held, [&] { return held.IsWhiteFigureBlocked<true>((char)Square(c.piece)); }));
    }
}

TEST(WhiteBlocking, UnblockedCountsFollowTheKeptFiguresBelowTheRoot)
{
    // The rook on h8 is walled in by its own bishop and pawn; the rook on b2 is free.
    const char* fen = "k5br/5ppp/5NN1/8/8/8/1r6/7K w - - 0 1";
    auto start = [&](TLineOfPlay& line) {
        TThreadInfo& info = line.Root().GetThreadInfo();
        info.m_arBlockedBlackFigures[0] = 0;
        info.m_arBlockedBlackFigures[1] = 1;
        info.m_arBlockedBlackFigures[2] = 0;
        info.m_arBlockedBlackFigures[3] = 0;
        SetBlockedFigureList(line.Root(), {"h8"});
    };
    {
        TLineOfPlay line(fen);
        start(line);
        EXPECT_EQ(line.Root().GetUnblockedBlackRooks(), 1);
        EXPECT_EQ(line.Root().GetUnblockedBlackMajorFigures(), 1);
        EXPECT_EQ(line.Root().GetUnblockedBlackFigures(), 2);
        // A quiet move: the kept rook is still shut in.
        ASSERT_TRUE(line.Play("Kh1-g1"));
        ASSERT_TRUE(line.Play("-"));
        EXPECT_EQ(line.Node().GetUnblockedBlackRooks(), 1);
    }
    {
        // Taking the bishop opens g8 to the rook.
        TLineOfPlay line(fen);
        start(line);
        ASSERT_TRUE(line.Play("Nf6-g8"));
        ASSERT_TRUE(line.Play("-"));
        EXPECT_EQ(line.Node().GetUnblockedBlackRooks(), 2);
        EXPECT_EQ(line.Node().GetUnblockedBlackBishops(), 0);
    }
    {
        // Taking the kept rook: the one left is free, and no longer reduced by the root count.
        TLineOfPlay line(fen);
        start(line);
        ASSERT_TRUE(line.Play("Ng6-h8"));
        ASSERT_TRUE(line.Play("-"));
        EXPECT_EQ(line.Node().GetUnblockedBlackRooks(), 1);
        EXPECT_EQ(line.Node().GetUnblockedBlackFigures(), 2);
    }
    // Without a search record every figure counts.
    const TChessboard plain = NodeFromFen(fen);
    EXPECT_EQ(plain.GetUnblockedBlackRooks(), 2);
}

TEST(FreeBlackPawns, OnlyKingsPawnsAndBlockedFiguresStopTheRun)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool free;
    };
    const TCase cases[] = {
        {"an unblocked queen on the path does not count", "7k/8/8/8/8/3p4/8/3Q3K w - - 0 1", "d3", true},
        {"a white pawn in the corridor", "7k/8/8/8/8/3p4/4P3/7K w - - 0 1", "d3", false},
        {"the white king in the corridor", "7k/8/8/8/8/3p4/8/2K5 w - - 0 1", "d3", false},
        // The knight on a1 guards b3 but cannot leave: c4 and d3 guard its jump squares.
        {"a blocked knight guarding the path", "7k/8/8/8/1pp5/3p4/8/N6K w - - 0 1", "b4", false},
        {"the knight can jump to c2", "7k/8/8/8/1pp5/8/8/N6K w - - 0 1", "b4", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const int s = Square(c.pawn);
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackPawnFree<true>((unsigned char)(s & 7), (unsigned char)(s >> 3)); }),
                  c.free);
    }
}

TEST(FreeBlackPawns, TheFirstRunnerOnTheFirstThreeRanks)
{
    // Pawns from the fifth rank up are not looked at.
    EXPECT_EQ(NodeFromFen("7k/8/8/3p4/8/8/8/7K w - - 0 1").GetFreeBlackPawn(), 255);
    // The b-pawn is held by the white pawn in its corridor; the f-pawn runs.
    EXPECT_EQ(NodeFromFen("7k/8/8/8/1p3p2/8/2P5/K7 w - - 0 1").GetFreeBlackPawn(), Square("f4"));
    // On the second rank only the white king next to the promotion square holds the push.
    EXPECT_EQ(NodeFromFen("7k/8/8/8/8/8/3p4/4K3 w - - 0 1").GetFreeBlackPawn(), 255);
    EXPECT_EQ(NodeFromFen("7k/8/8/8/8/8/3p4/6K1 w - - 0 1").GetFreeBlackPawn(), Square("d2"));
    // Held on its own file by the king, the pawn runs by taking the e2 pawn, unless White
    // guards e2.
    EXPECT_EQ(NodeFromFen("7k/8/8/8/8/3p4/2P1P3/2K5 w - - 0 1").GetFreeBlackPawn(), Square("d3"));
    EXPECT_EQ(NodeFromFen("7k/8/8/8/8/3p4/2P1P3/2K2B2 w - - 0 1").GetFreeBlackPawn(), 255);
}

}  // namespace
