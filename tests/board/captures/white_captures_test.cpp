// White's legal and safe captures: capturers of a square in and out of check, captures that
// must give check, pawn captures, shifted pieces and safe captures after every black move.
#include <gtest/gtest.h>

#include <string>

#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"

namespace {

// Puts White's capture queries through positions with checks, pins, uncovered lines and defended
// targets. The first test runs one target square through the listing and the yes-or-no forms of
// the same question, so that their answers have to agree. Later tests follow a black piece through
// its replies, try single pawns, the king and a shifted bishop, and ask about the whole board
// without naming a target. Expected values are worked out by hand, and many neighbouring rows
// differ in one piece to isolate the rule at stake.
TEST(WhiteCaptures, CapturersAndSafeCapturers)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;
        const char* capturers;
        const char* safeCapturers;
        bool safe, safeWithCheck;
    };
    // In the first row the rook on d1 also attacks d2, but against a double check a king move is
    // the one legal answer. On d7 the bishop and the rook back each other up, so either may take
    // first; the rook alone would be lost to the king on e8. In the sixth row Nxe6 uncovers a
    // check from b2, but the king on f6 simply takes the knight.
    const TCase cases[] = {
        {"double check: only the king", "4r2k/8/8/8/7b/8/3n4/3RK3 w - - 0 1", "d2", "e1", "e1",
         true, false},
        {"the king's step uncovers the rook's check", "3k4/8/8/8/8/4n3/3K4/3R4 w - - 0 1", "e3",
         "d2", "d2", true, true},
        {"the rook off the king's file", "3k4/8/8/8/8/4n3/3K4/7R w - - 0 1", "e3", "d2", "d2",
         true, false},
        {"next to the black king, a second attacker holds the square",
         "4k3/3n4/8/8/B7/8/8/3R2K1 w - - 0 1", "d7", "a4 d1", "a4 d1", true, true},
        {"next to the black king, alone", "4k3/3n4/8/8/8/8/8/3R2K1 w - - 0 1", "d7", "d1", "",
         false, false},
        {"a knight's capture uncovers a bishop's check, the black king next to the square",
         "8/8/4pk2/8/3N4/8/1B6/6K1 w - - 0 1", "e6", "d4", "", false, false},
        {"the same with the black king farther away", "7k/8/4p3/8/3N4/8/1B6/6K1 w - - 0 1", "e6",
         "d4", "d4", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TChessboard& node = line.Node();
        // Has room for the whole board. The buffer is reused by the calls below, so its text is
        // compared before the next query runs.
        unsigned char out[64];
        int n = Unchanged(node, [&](const TChessboard& b) {
            return b.CanWhiteCapture<true>(FileChar(c.target), RankChar(c.target), out);
        });
        EXPECT_EQ(SquaresText(out, n), c.capturers);
        n = Unchanged(node, [&](const TChessboard& b) {
            return b.CanWhiteCaptureSafely<false>(FileChar(c.target), RankChar(c.target), out);
        });
        EXPECT_EQ(SquaresText(out, n), c.safeCapturers);
        EXPECT_EQ(Unchanged(node,
                            [&](const TChessboard& b) {
                                // With an output buffer, a true argument makes the answer 1 or 0
                                // instead of a full count: d7 has two safe capturers, a4 and d1,
                                // and still gives 1.
                                return b.CanWhiteCaptureSafely<true>(FileChar(c.target),
                                                                     RankChar(c.target), out);
                            }),
                  c.safeCapturers[0] ? 1 : 0);
        EXPECT_EQ(Unchanged(node,
                            [&](const TChessboard& b) {
                                return b.CanWhiteCaptureSafely<false>(FileChar(c.target),
                                                                      RankChar(c.target));
                            }),
                  c.safe);
        EXPECT_EQ(Unchanged(node,
                            [&](const TChessboard& b) {
                                // Without a buffer the same argument has another meaning: the safe
                                // capture must also give check. Kd2xe3 passes with the rook on d1
                                // behind the king and fails with the rook on h1.
                                return b.CanWhiteCaptureSafely<true>(FileChar(c.target),
                                                                     RankChar(c.target));
                            }),
                  c.safeWithCheck);
    }
}

TEST(WhiteCaptures, SafeAfterEveryBlackMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    };
    // The square names where the black piece stands before its move, and the piece is followed
    // from there. With no black move at all the outcome depends on check: mate counts as true,
    // stalemate as false. In the last row the rook on a1 takes the pawn on a3 if it stays, or on
    // a2 if it advances.
    const TCase cases[] = {
        {"stalemate", "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "a8", false},
        {"mate", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "a8", true},
        {"the knight escapes", "k7/8/8/8/8/8/7K/n6R b - - 0 1", "a1", false},
        {"the pawn is followed to a2", "k7/8/8/8/8/p7/8/R6K b - - 0 1", "a3", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                return b.CanWhiteCaptureSafelyAfterAnyBlackMove(Square(c.square));
                            }),
                  c.expected);
    }
}

TEST(WhiteCaptures, PawnsValuesAndShifts)
{
    // A pawn's capture with and without regard to a check by another piece.
    TLineOfPlay checked("4k3/8/8/8/8/3n4/4P3/4K2r w - - 0 1");
    EXPECT_TRUE((checked.Node().CanWhitePawnCapture<true, false>(Square("e2"))));
    EXPECT_FALSE((checked.Node().CanWhitePawnCapture<true, true>(Square("e2"))));
    EXPECT_FALSE(checked.Node().CanBeCapturedByWhitePawn(Square("d3")));
    // En passant only right after the double step.
    TLineOfPlay step("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    ASSERT_TRUE(step.Play("d7-d5"));
    EXPECT_TRUE(step.Node().CanBeCapturedByWhitePawn(Square("d5")));
    // The pawns stand as they do after the double step above, but this FEN names no en passant
    // square, so the capture is gone.
    TLineOfPlay later("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(later.Node().CanBeCapturedByWhitePawn(Square("d5")));
    // The most valuable figure within reach, and the king's safe captures.
    TLineOfPlay values("4k3/8/8/1q6/8/2N2r2/6K1/8 w - - 0 1");
    // Called without a square, the query returns the value of the best capture: Nxb5 wins 9, more
    // than the 5 for Kxf3.
    EXPECT_EQ(Unchanged(values.Node(), [](const TChessboard& b) { return b.CanWhiteCapture<true>(); }),
              9);
    EXPECT_EQ(values.Node().GetMaxValueCapturableByWhiteKing(), 5);
    // The second rook on f7 covers f3 down the open file, so the king may not take there and
    // nothing else is within its reach.
    TLineOfPlay defended("4k3/5r2/8/1q6/8/2N2r2/6K1/8 w - - 0 1");
    EXPECT_EQ(defended.Node().GetMaxValueCapturableByWhiteKing(), 0);
    // A shift that exposes the white king; one that does not.
    TLineOfPlay shift("4r2k/8/8/8/1n6/8/4B3/4K3 w - - 0 1");
    // Three answers are possible in these cases: 255 when the shift exposes the white king, 1 when
    // the shifted piece could take on b4, and 0 when it could not. From d3 the bishop no longer
    // blocks the rook on e8.
    EXPECT_EQ(Unchanged(shift.Node(),
                        [](const TChessboard& b) {
                            return b.CanWhiteCaptureIfShift(FileChar("b4"), RankChar("b4"),
                                                            (char)Square("e2"), (char)Square("d3"));
                        }),
              255);
    // The shift need not be a legal move of the piece: a bishop cannot go from e2 to e3. It still
    // blocks the file there, but its diagonals miss b4.
    EXPECT_EQ(shift.Node().CanWhiteCaptureIfShift(FileChar("b4"), RankChar("b4"),
                                                  (char)Square("e2"), (char)Square("e3")),
              0);
    EXPECT_EQ(shift.Node().CanWhiteCaptureIfShift(FileChar("b4"), RankChar("b4"),
                                                  (char)Square("e2"), (char)Square("c2")),
              255);
    // On e7 the bishop still blocks the rook, and is pinned there.
    EXPECT_EQ(shift.Node().CanWhiteCaptureIfShift(FileChar("b4"), RankChar("b4"),
                                                  (char)Square("e2"), (char)Square("e7")),
              0);
    TLineOfPlay free("7k/8/8/8/1n6/8/4B3/4K3 w - - 0 1");
    // With no rook on e8 there is no pin, so the bishop on e7 takes through d6 and c5. From f1 its
    // diagonal runs to b5 and a6 and misses b4.
    EXPECT_EQ(free.Node().CanWhiteCaptureIfShift(FileChar("b4"), RankChar("b4"), (char)Square("e2"),
                                                 (char)Square("e7")),
              1);
    EXPECT_EQ(free.Node().CanWhiteCaptureIfShift(FileChar("b4"), RankChar("b4"), (char)Square("e2"),
                                                 (char)Square("f1")),
              0);
}

TEST(WhiteCaptures, CaptureThatLeavesNoFigureEnPrise)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    // In the second row the rook on d2 guards the bishop on h2 along the rank. Taking on d5 gives
    // up that guard, and the rook on h8 can then take the bishop.
    const TCase cases[] = {
        {"a free knight, nothing left hanging", "4k3/8/8/3n4/8/8/3R4/4K3 w - - 0 1", true},
        {"the capture leaves the bishop to the rook", "4k2r/8/8/3n4/8/8/3R3B/4K3 w - - 0 1",
         false},
        {"nothing to take", "4k3/8/8/8/8/8/3R4/4K3 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) {
                                return b.CanWhiteCaptureSafely<true, true, 2>();
                            }),
                  c.expected);
    }
}

// A black pawn held by the no-advance mark is one more black piece White can win: the most
// valuable capture counts it at a pawn's value, below any real figure, and a safe capture of
// it is a capture that leaves no white figure en prise. The plain pawn is no figure here.
TEST(WhiteCaptures, APawnHeldByTheNoAdvanceMark)
{
    struct TCase {
        const char* name;
        const char* fen;
        int valuePlain, valueHeld;
        bool safePlain, safeHeld;
    };
    // Unmarked, the pawn on d5 adds nothing and the best value is 0; marked, it is worth 1. The
    // pawn on e6 would take back, which leaves the value at 1 but makes the capture unsafe. In the
    // last row the knight on c3 also reaches the rook on d1, so 5 wins with or without the mark.
    const TCase cases[] = {
        {"a knight takes it undefended", "k7/8/8/3p4/8/2N5/8/7K w - - 0 1", 0, 1, false, true},
        {"defended by a pawn: legal, not safe", "k7/8/4p3/3p4/8/2N5/8/7K w - - 0 1", 0, 1, false,
         false},
        {"a rook within reach outbids it", "k7/8/8/3p4/8/2N5/7K/3r4 w - - 0 1", 5, 5, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool held : {false, true}) {
            // The line is rebuilt from the FEN for the plain and the held run, so the mark set in
            // one cannot carry over into another.
            TLineOfPlay line(c.fen);
            if (held) line.Node() = HoldBlackPawn(line.Node(), "d5");
            EXPECT_EQ(Unchanged(line.Node(),
                                [](const TChessboard& b) { return b.CanWhiteCapture<true>(); }),
                      held ? c.valueHeld : c.valuePlain);
            EXPECT_EQ(Unchanged(line.Node(),
                                [](const TChessboard& b) {
                                    return b.CanWhiteCaptureSafely<true, true, 2>();
                                }),
                      held ? c.safeHeld : c.safePlain);
        }
    }
}

}  // namespace
