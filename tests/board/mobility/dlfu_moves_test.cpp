// Black moves and the figures the search keeps blocked: a move that frees a listed figure by
// leaving its way, a square that would shut a listed figure in, and a moved figure's way out.
#include <gtest/gtest.h>

#include <cstring>

#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

TEST(DLFUMoves, LeavingTheWayOfAListedFigure)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        int expected;
    } const cases[] = {
        // The bishop on c8 (b7 shut) gets d7, and e6 behind it.
        {"pawn leaves the diagonal, empty square behind", "2b1k3/1p1p4/8/8/8/8/8/4K3 b - - 0 1", "d7", "d5", 2},
        {"pawn leaves the diagonal, black piece behind", "2b1k3/1p1p4/4p3/8/8/8/8/4K3 b - - 0 1", "d7", "d5", 1},
        {"the listed figure itself moves", "2b1k3/1p1p4/8/8/8/8/8/4K3 b - - 0 1", "c8", "d7", 0},
        {"a move elsewhere", "2b1k3/1p1p4/8/8/8/8/7p/4K3 b - - 0 1", "h2", "h1", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        SetBlockedFigureList(line.Root(), {"c8"});
        EXPECT_EQ((line.Root().CanUnblockFigure<false>((char)Square(c.from), (char)Square(c.to))), c.expected);
    }
}

TEST(DLFUMoves, OtherBlockedFiguresOnlyWhenNotListed)
{
    TLineOfPlay line("2b1k2r/1p1p3p/8/8/8/8/8/4K3 b - - 0 1");
    TChessboard& root = line.Root();
    TThreadInfo& info = root.GetThreadInfo();
    info.m_setBlockedSquares.Clear();
    info.m_setBlockedSquares.Insert(Square("c8"));
    SetBlockedFigureList(root, {"c8"});
    EXPECT_EQ((root.CanUnblockFigure<true>((char)Square("d7"), (char)Square("d5"))), 0);
    // The bishop blocked but not listed: its way through d7 counts.
    info.m_setBlockedSquares.Insert(Square("h8"));
    SetBlockedFigureList(root, {"h8"});
    EXPECT_EQ((root.CanUnblockFigure<true>((char)Square("d7"), (char)Square("d5"))), 2);
}

// A listed figure that White has taken leaves a white piece on its listed square: a black move
// beside that square frees nothing, whether or not the white piece has room of its own.
TEST(DLFUMoves, AListedSquareHeldByWhiteFreesNothing)
{
    const char* const cases[] = {
        "4k3/8/2n5/2R5/8/8/8/4K3 b - - 0 1",      // the rook on c5 with room
        "4k3/8/2n5/1PRP4/2P5/8/8/4K3 b - - 0 1",  // the same rook hemmed in by its pawns
    };
    for (const char* fen : cases) {
        SCOPED_TRACE(fen);
        TLineOfPlay line(fen);
        TChessboard& root = line.Root();
        SetBlockedFigureList(root, {"c5"});
        EXPECT_EQ((root.CanUnblockFigure<false>((char)Square("c6"), (char)Square("e7"))), 0);
        // The same square on the list of blocked figures only.
        TThreadInfo& info = root.GetThreadInfo();
        SetBlockedFigureList(root, {});
        info.m_setBlockedSquares.Clear();
        info.m_setBlockedSquares.Insert(Square("c5"));
        EXPECT_EQ((root.CanUnblockFigure<true>((char)Square("c6"), (char)Square("e7"))), 0);
    }
    // A black rook hemmed in there is freed by the knight's leaving c6 (c7 behind it is empty).
    TLineOfPlay black("4k3/8/2n5/1prp4/2p5/8/8/4K3 b - - 0 1");
    SetBlockedFigureList(black.Root(), {"c5"});
    EXPECT_EQ((black.Root().CanUnblockFigure<false>((char)Square("c6"), (char)Square("e7"))), 2);
}

TEST(DLFUMoves, SquaresThatShutAListedFigureIn)
{
    // A listed black pawn: the square in front of it.
    TLineOfPlay pawn("4k3/8/8/4p3/8/8/8/4K3 b - - 0 1");
    SetBlockedFigureList(pawn.Root(), {"e5"});
    EXPECT_EQ((pawn.Root().CanBlockFigureToBeUnblocked<false>(0, (char)Square("e4"))), 1);
    EXPECT_EQ((pawn.Root().CanBlockFigureToBeUnblocked<false>(0, (char)Square("d4"))), 0);
    // A listed rook on a8 (b8 held by its knight): a7 and a6 lie on its way down.
    TLineOfPlay rook("rn2k3/1p6/8/8/8/8/8/4K3 b - - 0 1");
    SetBlockedFigureList(rook.Root(), {"a8"});
    EXPECT_EQ((rook.Root().CanBlockFigureToBeUnblocked<false>(0, (char)Square("a7"))), 1);
    EXPECT_EQ((rook.Root().CanBlockFigureToBeUnblocked<false>(0, (char)Square("a6"))), 1);
    EXPECT_EQ((rook.Root().CanBlockFigureToBeUnblocked<false>(0, (char)Square("b7"))), 0);
    // After the rook's own step to a7 the node's entry follows it: a6 is then right in front.
    ASSERT_TRUE(rook.Play("Ra8-a7"));
    TChessboard& node = rook.Node();
    EXPECT_EQ((node.CanBlockFigureToBeUnblocked<true>(0, (char)Square("a6"))), 1);
    EXPECT_EQ(node.m_arDLFUSquares[0], Square("a7"));
}

TEST(DLFUMoves, AMovedFiguresWayOut)
{
    // The queen steps to h8 beside its bishop and pawn: the h-file below is free again.
    TLineOfPlay free("k5b1/6p1/7q/8/8/8/8/K7 b - - 0 1");
    ASSERT_TRUE(free.Play("Qh6-h8"));
    EXPECT_TRUE(free.Node().DoesThisMoveAllowUnblocking(TMove{Square("h6"), Square("h8"), 0, 0}));
    // With a white rook on the h-file h8 is attacked and not defended.
    TLineOfPlay held("k5b1/6p1/7q/8/8/8/8/K6R b - - 0 1");
    ASSERT_TRUE(held.Play("Qh6-h8"));
    EXPECT_FALSE(held.Node().DoesThisMoveAllowUnblocking(TMove{Square("h6"), Square("h8"), 0, 0}));
}

}  // namespace
