// Endings in which White can no longer mate after Black's move: the tests themselves on
// textbook positions, and the search's black move maker answering with a sure defence.
#include <gtest/gtest.h>

#include <vector>

#include "board/support/placement_board.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;
using B = TChessboard;

// King and pawn against king, the textbook cases.
TEST(DrawishEndings, LonePawnAgainstTheBareKing)
{
    struct TCase {
        const char* fen;
        bool sure;
    } const cases[] = {
        {"8/1k6/8/8/8/8/P7/7K w - - 0 1", true},    // the king in front of the rook pawn
        {"8/8/4k3/4P3/8/8/8/K7 w - - 0 1", true},   // the king right in front of the pawn
        {"4k3/8/4P3/8/8/8/8/K7 w - - 0 1", false},  // on the eighth rank, pawn on the sixth
        {"8/8/2k5/5K2/3P4/8/8/8 w - - 0 1", false},  // the white king reaches the rectangle
        {"8/8/2k5/8/3P4/8/8/K7 w - - 0 1", true},   // too far away
        {"8/8/2k5/8/8/8/3P4/K7 w - - 0 1", false},  // a pawn on its first rank
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsDefenceSureInSinglePawnEnding(), c.sure);
    }
}

// The rook pawn with a bishop that does not cover the promotion corner, and its relatives.
TEST(DrawishEndings, EdgePawnAndTheWrongBishop)
{
    struct TCase {
        const char* fen;
        bool sure;
    } const cases[] = {
        {"8/6k1/8/8/8/8/7P/4KB2 w - - 0 1", true},   // light bishop, h8 is dark
        {"8/6k1/8/8/8/8/7P/2B1K3 w - - 0 1", false},  // dark bishop: the right one
        {"8/8/8/8/8/8/7P/4KBk1 w - - 0 1", false},    // the king behind the pawn
        {"8/8/8/8/7P/8/5k2/K4B2 w - - 0 1", false},   // the king two files away
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsDefenceSureInSingleEdgePawnPlusBishopEnding(), c.sure);
    }

    TPosition draw("7k/8/8/8/8/8/7P/4KB2 w - - 0 1", 9);
    EXPECT_TRUE(draw.node.ArePrerequisitesForWhiteEdgePawnAndWrongBishop());
    EXPECT_TRUE(draw.node.IsWhiteEdgePawnAndWrongBishop((char)Sq("h2")));
    // A black piece next to the king, or a pawn that can capture, spoils the draw.
    TPosition crowded("6rk/8/8/8/8/8/7P/4KB2 w - - 0 1", 9);
    EXPECT_FALSE(crowded.node.IsWhiteEdgePawnAndWrongBishop((char)Sq("h2")));
    TPosition capture("7k/8/8/8/8/6p1/7P/4KB2 w - - 0 1", 9);
    EXPECT_TRUE(capture.node.CanAnyWhitePawnCapture());
    EXPECT_FALSE(capture.node.IsWhiteEdgePawnAndWrongBishop((char)Sq("h2")));
    // Pawns on two files, or a knight, are outside the pattern.
    TPosition twoFiles("7k/8/8/8/8/8/6PP/4KB2 w - - 0 1", 9);
    EXPECT_FALSE(twoFiles.node.ArePrerequisitesForWhiteEdgePawnAndWrongBishop());
    TPosition knight("7k/8/8/8/8/8/7P/4KBN1 w - - 0 1", 9);
    EXPECT_FALSE(knight.node.ArePrerequisitesForWhiteEdgePawnAndWrongBishop());
}

// The minor-piece endings: -1 where White cannot mate, 0 where a mate stays possible.
TEST(DrawishEndings, MinorPiecesAgainstTheKing)
{
    struct TCase {
        const char* fen;
        int plies;
        signed char search, registers;  // the two instances
    } const cases[] = {
        {"8/8/8/4k3/8/8/8/K1N5 w - - 0 1", 9, -1, -1},     // knight against the bare king
        {"k7/p7/8/8/8/8/8/K1N5 w - - 0 1", 9, 0, 0},        // the pawn may hem the king in
        // Ka8 with its own knight on b8: Nd5-c7 mates, so a single black figure proves nothing.
        {"kn6/8/1K6/3N4/8/8/8/8 w - - 0 1", 9, 0, 0},
        {"6k1/6p1/8/8/8/8/8/K1B5 w - - 0 1", 9, 0, 0},     // bishop, king on g8 with one piece
        {"5k2/5p2/8/8/8/8/8/K1B5 w - - 0 1", 9, -1, -1},   // the same on f8
        {"8/8/8/4k3/8/8/8/K1N1N3 w - - 0 1", 9, -1, -1},   // two knights, king in the centre
        {"4k3/8/8/8/8/8/8/K1N1N3 w - - 0 1", 9, -1, -1},   // on the edge after a quiet move
        {"7k/8/8/8/8/8/P7/K7 w - - 0 1", 3, -1, 0},         // the pawn is too far away
        {"7k/8/8/8/8/8/6P1/K7 w - - 0 1", 9, 0, 0},         // not any more with more plies
        {"7k/8/8/8/8/8/8/KB1N4 w - - 0 1", 9, 0, 0},        // bishop and knight
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, c.plies);
        EXPECT_EQ(p.node.IsTrivialPosWithoutMateAfterMakeBlackMove<true>(), c.search);
        EXPECT_EQ(p.node.IsTrivialPosWithoutMateAfterMakeBlackMove<false>(), c.registers);
    }
    TPosition mate("kn6/8/1K6/3N4/8/8/8/8 w - - 0 1", 1);
    EXPECT_NE((mate.node.FindMoveThatMates<-1, 0, true>()), 0);

    // Two knights right after Black captured on the edge: not proven, and the line is marked.
    TPosition p("3kB3/8/8/8/8/2N1N3/8/4K3 w - - 0 1", 9);
    TChessboard& afterWhite = Play(p.node, "Ke1-f1");
    TChessboard& afterBlack = Play(afterWhite, "Kd8:e8");
    EXPECT_EQ(afterBlack.IsTrivialPosWithoutMateAfterMakeBlackMove<true>(), 0);
    EXPECT_TRUE(afterBlack.m_wState2 & 0x0400);
}

// A black pawn held by the no-advance mark has no piece count, yet it stands beside its king
// as a plain pawn does: no ending is declared without mate that the plain pawn keeps open,
// and a held pawn is one of the pawns that may collide with the rook pawn by its captures.
TEST(DrawishEndings, HeldBlackPawnsCountAsBlackPawns)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> held;
        signed char trivial;
    } const cases[] = {
        {"two knights against the king and a held pawn", "8/8/4p3/4k3/8/8/8/K1N1N3 w - - 0 1", {"e6"}, 0},
        {"a knight against the rook-file king beside a held pawn", "k7/p7/8/8/8/8/8/K1N5 w - - 0 1", {"a7"}, 0},
        {"a knight against the king and two held pawns", "8/8/3pp3/4k3/8/8/8/K1N5 w - - 0 1", {"d6", "e6"}, 0},
        {"a knight against the king and one held pawn", "8/8/4p3/4k3/8/8/8/K1N5 w - - 0 1", {"e6"}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        for (const char* sq : c.held) p.node = HoldBlackPawn(p.node, sq);
        EXPECT_EQ(p.node.IsTrivialPosWithoutMateAfterMakeBlackMove<true>(), c.trivial);
    }

    // The held g6 pawn makes the second pawn of the wrong-bishop test, and a held g5 pawn
    // reaches the rook pawn's file by a capture.
    TPosition pair("7k/8/6p1/6p1/8/8/7P/5BK1 w - - 0 1", 9);
    pair.node = HoldBlackPawn(pair.node, "g6");
    EXPECT_FALSE(pair.node.IsWhiteEdgePawnAndWrongBishop((char)Sq("h2")));
    TPosition front("7k/8/6p1/6p1/8/8/7P/5BK1 w - - 0 1", 9);
    front.node = HoldBlackPawn(front.node, "g5");
    EXPECT_TRUE((front.node.CanAnyBlackPawnCollideWhitePawn<true, true, true>((char)Sq("h2"))));
}

// White's pawns alone: too far away when none can promote in the moves left, nor reach the
// black king's field in time (a pawn on its second rank goes two steps at once).
TEST(DrawishEndings, WhitePawnsTooFarAway)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        bool far;
    } const cases[] = {
        {"more than four moves: any pawn counts", "7k/8/8/8/8/8/P7/K7 w - - 0 1", 9, false},
        {"the a-pawn far from the king", "7k/8/8/8/8/8/P7/K7 w - - 0 1", 3, true},
        {"promotes in time", "7k/8/P7/8/8/8/8/K7 w - - 0 1", 3, false},
        {"g2 below the king on h8, four moves", "7k/8/8/8/8/8/6P1/K7 w - - 0 1", 7, false},
        {"g2 below the king on h8, three moves", "7k/8/8/8/8/8/6P1/K7 w - - 0 1", 5, true},
        {"g2 with the double step to the king on h7", "8/7k/8/8/8/8/6P1/K7 w - - 0 1", 5, false},
        {"the king beside and below the pawn", "8/8/8/6P1/7k/8/8/K7 w - - 0 1", 3, true},
        {"the same with one ply left", "8/8/8/6P1/7k/8/8/K7 w - - 0 1", 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        EXPECT_EQ(p.node.AreWhitePawnsTooFarAway(), c.far);
    }
}

// Black pawns that can meet the white rook pawn h2 on its way: one in front of it within reach
// and another one near the knight's file g, as far as White's spare pieces allow.
TEST(DrawishEndings, BlackPawnsCollidingWithTheEdgePawn)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool collide;
    } const cases[] = {
        {"g5 and g6, nothing to spare", "7k/8/6p1/6p1/8/8/7P/5BK1 w - - 0 1", true},
        {"g5 and f6, nothing to spare", "7k/8/5p2/6p1/8/8/7P/5BK1 w - - 0 1", false},
        {"g5 and f6, two pawns to spare", "7k/8/5p2/6p1/7P/7P/7P/5BK1 w - - 0 1", true},
        {"e5 too far to the side", "7k/8/6p1/4p3/8/8/7P/5BK1 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ((p.node.CanAnyBlackPawnCollideWhitePawn<true, true, true>((char)Sq("h2"))), c.collide);
    }
}

// The search's black move maker turns the tests into sure defences; the maker for moves made
// outside the search never does, but it keeps the wrong-bishop mark of the line.
TEST(DrawishEndings, BlackMoveMakerAnswersSureDefences)
{
    int made = 0;
    {
        // White takes Black's last piece and keeps one pawn: the bare king is marked.
        TPosition p("8/8/8/8/1k6/8/Pn6/K7 w - - 0 1", 9);
        TChessboard& afterCapture = Play<0>(p.node, "Ka1:b2", &made);
        ASSERT_EQ(made, 1);
        EXPECT_TRUE(afterCapture.m_wState & 0x0400);
        Play<0>(afterCapture, "Kb4-b5", &made);
        EXPECT_EQ(made, -1) << "the king in front of the rook pawn";
        Play<0>(afterCapture, "Kb4-c5", &made);
        EXPECT_EQ(made, 1);
    }
    {
        // Black takes White's knight; light bishop, h-pawn, king on g8: a sure defence.
        TPosition p("6k1/8/8/8/8/5n2/7P/2K1NB2 w - - 0 1", 9);
        TChessboard& afterWhite = Play<0>(p.node, "Kc1-d1", &made);
        ASSERT_EQ(made, 1);
        const TChessboard& afterBlack = Play<0>(afterWhite, "Nf3:e1", &made);
        EXPECT_EQ(made, -1);
        EXPECT_TRUE(afterBlack.m_wState2 & 0x0800);
        const TChessboard& shown = Play(afterWhite, "Nf3:e1");  // mode 1: made, flag kept
        EXPECT_TRUE(shown.m_wState2 & 0x0800);
    }
}

TEST(DrawishEndings, MinorPieceLiftedUnlessItShieldsACheck)
{
    TPosition p("4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", 9);
    char square = 0;
    const TChessboard before = p.node;
    EXPECT_EQ(p.node.TakeOffMinorWhitePiece(square), 0) << "the knight shields the rook's check";
    EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);

    TPosition q("4k3/8/8/8/3N4/8/8/K6R w - - 0 1", 9);
    EXPECT_EQ(q.node.TakeOffMinorWhitePiece(square), WN);
    EXPECT_EQ((unsigned char)square, Sq("d4"));
    EXPECT_EQ(q.node.m_arBoard[Sq("d4")], 0);
    EXPECT_EQ(q.node.m_arPieceCount[B::PC_WN], 0);
    q.node.RestorePiece(square, WN);
    EXPECT_EQ(q.node.m_arPieceCount[B::PC_WN], 1);
}

}  // namespace
