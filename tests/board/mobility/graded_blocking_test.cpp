// Graded blocking: black knights at three levels and after White's move, black rooks and queens
// with a single square, black bishops that can only creep, white figures walled in, and black
// pawns that keep a figure's line shut only weakly.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(GradedBlocking, KnightLevels)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool kingBlocks;
        bool level0, level1, level2;
    };
    // The knight stands on a1 or a8; its other jump square is held by a black piece.
    const TCase cases[] = {
        // The king's square leaves the knight free unless the king counts as a blocker.
        {"the king next to it steps away", "8/8/8/8/8/1k6/2p5/n6K b - - 0 1", false, false, false,
         false},
        {"the king counted as a blocker", "8/8/8/8/8/1k6/2p5/n6K b - - 0 1", true, true, true, true},
        // b6 is empty: a white pawn on a5 closes it from level 1 on.
        {"a white pawn guards the last square", "n3k3/2r5/8/P7/8/8/8/7K w - - 0 1", false, false,
         true, true},
        // A bishop guards b6: only level 2 sees the knight lost there.
        {"a bishop guards the last square", "n3k3/2r5/8/8/3B4/8/8/7K w - - 0 1", false, false,
         false, true},
        // ... unless a black pawn on a7 takes back.
        {"a recapture frees it", "n3k3/p1r5/8/8/3B4/8/8/7K w - - 0 1", false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const int knight = b.m_arBoard[Square("a1")] == BN ? Square("a1") : Square("a8");
        const char f = (char)(knight & 7), r = (char)(knight >> 3);
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackKnightBlocked<0>(f, r, c.kingBlocks); }), c.level0);
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackKnightBlocked<1>(f, r, c.kingBlocks); }), c.level1);
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackKnightBlocked<2>(f, r, c.kingBlocks); }), c.level2);
    }
}

TEST(GradedBlocking, KnightBlockedAfterWhitesMove)
{
    // The bishop on e1 closes b6 by going to a5 or f2; a bishop elsewhere does not.
    TLineOfPlay line("n7/2r5/8/8/8/8/8/k3B2K w - - 0 1", 9);
    const TChessboard& b = line.Root();
    TMove found{0, 0, 0, 0};
    EXPECT_TRUE(Intact(b, [&] { return b.IsBlackKnightBlockedAfterFirstMove<2>(0, 7, false, &found); }));
    EXPECT_EQ(found.from, Square("e1"));
    EXPECT_TRUE(found.to == Square("a5") || found.to == Square("f2")) << (int)found.to;
    EXPECT_TRUE((b.IsBlackKnightBlockedAfterFirstMove<2>(0, 7, false, nullptr)));

    TLineOfPlay far("n7/2r5/8/8/8/8/8/k5BK w - - 0 1", 9);
    // The bishop on g1 already guards b6: any quiet move keeps the knight blocked.
    EXPECT_TRUE((far.Root().IsBlackKnightBlockedAfterFirstMove<2>(0, 7, false, nullptr)));
    TLineOfPlay none("n7/2r5/8/8/8/8/8/k6K w - - 0 1", 9);
    EXPECT_FALSE((none.Root().IsBlackKnightBlockedAfterFirstMove<2>(0, 7, false, nullptr)));
}

TEST(GradedBlocking, RookAndQueenWithOneSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* piece;
        const char* step;
        bool expected;
    };
    const TCase cases[] = {
        // The rook on a8 can go to b8 only: c8 beyond it is a second square.
        {"a second square beyond", "r7/p7/8/8/8/8/7k/K7 b - - 0 1", "a8", "b8", true},
        {"c8 and b7 held", "r1n5/pp6/8/8/8/8/7k/K7 b - - 0 1", "a8", "b8", false},
        // The rook on e7 is pinned along the e-file: e5 would do, the side squares not.
        {"pinned, the line open", "4k3/4r3/8/8/8/8/8/K3R3 b - - 0 1", "e7", "e6", true},
        // The rook on b7 can take the pinning rook on c7; beyond it d7 is held, and the
        // side squares are forbidden by the pin.
        {"pinned, the line closed", "8/krRn4/8/8/8/8/8/7K b - - 0 1", "b7", "c7", false},
        {"not pinned, a side square", "8/krNn4/8/8/8/8/8/7K b - - 0 1", "b7", "c7", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b,
                         [&] {
                             return b.CanBlackRookMoveMore<true>(
                                 FileChar(c.piece), RankChar(c.piece), FileChar(c.step),
                                 RankChar(c.step));
                         }),
                  c.expected);
    }
    // A queen on a8 with b8 free: a diagonal square beside b8 (c7) is a second square too.
    const TChessboard queen = NodeFromFen("q1n5/pp6/8/8/8/8/7k/K7 b - - 0 1");
    EXPECT_TRUE((queen.CanBlackQueenMoveMore<true>(0, 7, 1, 7)));
    EXPECT_FALSE((queen.CanBlackRookMoveMore<true>(0, 7, 1, 7)));
    const TChessboard shut = NodeFromFen("q1n5/ppp5/8/8/8/8/7k/K7 b - - 0 1");
    EXPECT_FALSE((shut.CanBlackQueenMoveMore<true>(0, 7, 1, 7)));
}

TEST(GradedBlocking, BishopThatCanOnlyCreep)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        // b7 and c6 are guarded by the pawns on c6 and d5; the pawn on c6 cannot be taken.
        {"guarded squares and pawns only", "b1n5/8/p1P5/3P4/8/8/8/K6k w - - 0 1", true},
        // b7 is guarded by a6, but c6 two steps away is open.
        {"an open square two steps away", "b7/8/P7/8/8/8/8/K6k w - - 0 1", false},
        {"a white figure to take", "b7/1N6/8/8/8/8/8/K6k w - - 0 1", false},
        // b7 is not guarded; from there a6 leads on to open squares.
        {"creeping on to open squares", "b1n5/8/8/3P4/4P3/8/8/K6k w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackBishopWithPawnLikeCapabilities((char)Square("a8"), nullptr); }),
                  c.expected);
    }
    // The caller's set records the squares looked at.
    const TChessboard b = NodeFromFen("b1n5/8/p1P5/3P4/8/8/8/K6k w - - 0 1");
    TCustomSetOfSquares<64> seen;
    seen.Clear();
    EXPECT_TRUE(b.IsBlackBishopWithPawnLikeCapabilities((char)Square("a8"), &seen));
    EXPECT_TRUE(seen.Contains(Square("a8")));
    EXPECT_TRUE(seen.Contains(Square("b7")));
    EXPECT_TRUE(seen.Contains(Square("c6")));
}

TEST(GradedBlocking, WhiteFigures)
{
    // The bishop on b2: a3, c3 and c1 are white; a1 is free but next to the black king on a2.
    const TChessboard edge = NodeFromFen("7K/8/8/8/8/P1P5/kB6/2B5 w - - 0 1");
    EXPECT_TRUE(Intact(edge, [&] { return edge.IsWhiteFigureBlockedEntirely<false>((char)Square("b2")); }));
    EXPECT_TRUE(Intact(edge, [&] { return edge.IsWhiteFigureBlocked((char)Square("b2")); }));
    // A knight on c2 would cover a1: the bishop's step there is a real way out.
    const TChessboard guarded = NodeFromFen("7K/8/8/8/8/P1P5/kBN5/2B5 w - - 0 1");
    EXPECT_FALSE(Intact(guarded, [&] { return guarded.IsWhiteFigureBlockedEntirely<false>((char)Square("b2")); }));
    // Kings and pawns pass straight through.
    EXPECT_TRUE(edge.IsWhiteFigureBlocked((char)Square("a3")));
    EXPECT_TRUE(edge.IsWhiteFigureBlocked((char)Square("h8")));

    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    // A knight on a1 (jump squares b3 and c2): walled in by its own pawns it is blocked
    // entirely whatever the pawns can do.
    const TCase knights[] = {
        {"both pawns stuck", "7k/8/8/8/1p6/1Pp5/2P5/N6K w - - 0 1", true},
        // b3 is empty but Black covers it: the pawn on c2 decides.
        {"the c-pawn can push", "7k/8/8/8/p7/8/2P5/N6K w - - 0 1", false},
        {"the c-pawn can take", "7k/8/8/8/p7/2pn4/2P5/N6K w - - 0 1", false},
        // b3 empty and not attacked by Black.
        {"an open jump square", "7k/8/8/8/8/8/2P5/N6K w - - 0 1", false},
        // b3 empty but covered by the pawn on a4 (and only once by White).
        {"a jump square Black covers", "7k/8/8/8/p7/2p5/2P5/N6K w - - 0 1", true},
        {"a black figure to take", "7k/8/8/8/8/1np5/2P5/N6K w - - 0 1", false},
    };
    for (const TCase& c : knights) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.IsWhiteFigureBlocked((char)Square("a1")); }), c.expected);
    }
}

TEST(GradedBlocking, WeaklyBlockedBlackPawn)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        {"the pawn in the rook's way can step", "r6k/p7/8/8/8/8/8/7K w - - 0 1", true},
        {"a white pawn stops it", "r6k/p7/P7/8/8/8/8/7K w - - 0 1", false},
        {"but it can take", "r6k/p7/PP6/8/8/8/8/7K w - - 0 1", true},
        {"a pawn no figure looks at", "7k/p7/8/8/8/8/8/7K w - - 0 1", false},
        // A pawn defending the pawn does not make it a figure's blocker.
        {"only pawns behind it", "7k/1p6/p7/8/8/8/8/7K w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.AnyBlackFigureBlockedByWeaklyBlockedBlackPawn(); }),
                  c.expected);
    }
    // A pawn held by the no-advance mark in the rook's way cannot step out of it; it frees the
    // way only by a capture.
    EXPECT_FALSE(HoldBlackPawn(NodeFromFen("r6k/p7/8/8/8/8/8/7K w - - 0 1"), "a7")
                     .AnyBlackFigureBlockedByWeaklyBlockedBlackPawn());
    EXPECT_TRUE(HoldBlackPawn(NodeFromFen("r6k/p7/PP6/8/8/8/8/7K w - - 0 1"), "a7")
                    .AnyBlackFigureBlockedByWeaklyBlockedBlackPawn());
}

}  // namespace
