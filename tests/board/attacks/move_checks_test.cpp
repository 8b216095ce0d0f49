/*
 * Asks TChessboard about checks in positions that are not on the board: after a move, with a piece
 * lifted off, or with one added. Answers come in three forms, which must not be mixed up: a plain
 * yes or no, a checker's square with 255 for none, and for GetWhiteKingCheckerIfMove also 64 for
 * double check. En passant is tested apart, because the capture can open lines through two squares
 * at once. The final test looks from the side in check and asks whether the checker can be dealt
 * with.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/support/move_cases.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

struct TCheckCase {
    const char* name;
    const char* placement;
    TMove move;
    bool checks;        // directly or by discovery
    bool checksDirect;  // WillWhiteMoveCheck<false>; unused for Black
};

// Both forms are run on each move. A move that merely uncovers a checker gives true and false,
// such as the knight going from e4 to c3. En passant is the exception: when e5xd6 opens the fifth
// rank for the queen on h5, the direct form is true as well.
TEST(MoveChecks, WhiteMovesThatCheck)
{
    // The queen's move e4-b1 opens the e-file for the rook, but both forms expect false. A queen
    // standing between a line piece and the king would already be giving check itself, so in legal
    // play it has no check to uncover.
    const TCheckCase cases[] = {
        {"castling: the rook checks up the f-file", "8/8/8/5k2/8/8/8/4K2R", MoveOf("e1", "g1"),
         true, true},
        {"castling: the rook checks along the first rank", "8/8/8/8/8/8/8/2k1K2R",
         MoveOf("e1", "g1"), true, true},
        {"castling without check", "8/8/8/6k1/8/8/8/4K2R", MoveOf("e1", "g1"), false, false},
        {"a queen that does not check is not asked for discoveries", "4k3/8/8/8/4Q3/8/8/4R2K",
         MoveOf("e4", "b1"), false, false},
        {"a knight opening the file", "4k3/8/8/8/4N3/8/8/4R2K", MoveOf("e4", "c3"), true, false},
        {"a knight checking and opening the file", "4k3/8/8/8/4N3/8/8/4R2K", MoveOf("e4", "d6"),
         true, true},
        {"a bishop leaving along its own diagonal", "7k/8/8/8/3B4/8/1B6/K7", MoveOf("d4", "e5"),
         true, true},
        {"promotion to a knight at knight distance", "8/4P3/5k2/8/8/8/8/K7",
         MoveOf("e7", "e8", PT_KNIGHT), true, true},
        {"promotion to a rook without a line", "8/4P3/5k2/8/8/8/8/K7", MoveOf("e7", "e8", PT_ROOK),
         false, false},
        {"promotion with type 0 checks as a queen", "8/4P3/8/8/k7/8/8/4K3", MoveOf("e7", "e8"),
         true, true},
        {"pawn check", "8/8/3k4/8/4P3/8/8/K7", MoveOf("e4", "e5"), true, true},
        {"pawn push staying on the file", "4k3/8/8/8/4P3/8/8/4R2K", MoveOf("e4", "e5"), false,
         false},
        {"pawn capture leaving the file", "4k3/8/8/3p4/4P3/8/8/4R2K", MoveOf("e4", "d5"), true,
         false},
        {"en passant opening the rank", "8/8/8/k2pP2Q/8/8/8/K7", MoveOf("e5", "d6"), true, true},
        {"en passant pawn check", "8/2k5/8/3pP3/8/8/8/K7", MoveOf("e5", "d6"), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(b.WillWhiteMoveCheck<true>(c.move), c.checks);
        EXPECT_EQ(b.WillWhiteMoveCheck<false>(c.move), c.checksDirect);
    }
}

TEST(MoveChecks, BlackMovesThatCheck)
{
    // After castling the rook stands on d8 and sees the king on d3 over d7 to d4. Black's query
    // has a single form, so the last column of these rows is not read.
    const TCheckCase cases[] = {
        {"queen-side castling up the d-file", "r3k3/8/8/8/8/3K4/8/8", MoveOf("e8", "c8"), true,
         true},
        {"a knight opening a diagonal", "k7/1b6/8/3n4/8/8/8/7K", MoveOf("d5", "b4"), true, true},
        {"a pawn check", "k7/8/8/3p4/8/4K3/8/8", MoveOf("d5", "d4"), true, true},
        {"no check", "k7/8/8/3p4/8/8/8/4K3", MoveOf("d5", "d4"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement, false);
        TMove m = c.move;
        EXPECT_EQ(b.WillBlackMoveCheck(m), c.checks);
    }
}

TEST(MoveChecks, DiscoveredCheckerSquare)
{
    const TChessboard b = PlacementBoard("4k3/8/8/3p4/4P3/8/8/4R2K");
    // The push leaves the pawn on the e-file, still between e1 and e8; the capture on d5 takes it
    // off.
    EXPECT_EQ(b.WillWhiteMoveBeDiscoveredCheck<false>(MoveOf("e4", "e5")), 0);
    EXPECT_EQ(b.WillWhiteMoveBeDiscoveredCheck<false>(MoveOf("e4", "d5")), 1);
    EXPECT_EQ((unsigned char)b.WillWhiteMoveBeDiscoveredCheck<true>(MoveOf("e4", "d5")),
              SquareOf("e1"));
    // In the square form a missing checker is 255 and not 0, since 0 is a1.
    EXPECT_EQ((unsigned char)b.WillWhiteMoveBeDiscoveredCheck<true>(MoveOf("e4", "e5")), 255);
    EXPECT_TRUE(b.WouldWhiteMoveBeDiscoveredCheck((signed char)SquareOf("e4"),
                                                  (signed char)SquareOf("d5")));
    // Black without line pieces uncovers nothing.
    const TChessboard n = PlacementBoard("8/8/8/8/8/8/3n4/3K3k", false);
    // A knight can give check only from where it lands, so without a rook, bishop or queen behind
    // it there is nothing to uncover.
    EXPECT_EQ(n.WillBlackMoveBeDiscoveredCheck<false>(MoveOf("d2", "f3")), 0);
}

TEST(MoveChecks, WhiteKingCheckerAfterABlackMove)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        const char* expected;  // "" for none, "64" for double check
    };
    // In the first row the pawn lands on e4, attacks d3 and leaves the d-file to the rook on d8,
    // which makes two checkers. In the third, c4 is vacated for the rook on c6 and b4 is emptied
    // for the bishop on a5, so the king on c3 is attacked twice although the pawn on b3 does not
    // check.
    const TCase cases[] = {
        {"pawn capture checking and opening the file", "3r3k/8/8/3p4/4N3/3K4/8/8",
         MoveOf("d5", "e4"), "64"},
        {"pawn push keeping the file closed", "3r3k/8/8/3p4/8/3K4/8/8", MoveOf("d5", "d4"), ""},
        {"en passant opening a file and a diagonal", "7k/8/2r5/b7/1Pp5/2K5/8/8", MoveOf("c4", "b3"),
         "64"},
        {"en passant opening the rank", "7k/8/8/8/KPp4r/8/8/8", MoveOf("c4", "b3"), "h4"},
        {"castling rook on d8", "r3k3/8/8/8/8/3K4/8/8", MoveOf("e8", "c8"), "d8"},
        {"knight check", "k7/8/8/8/3n4/8/8/4K3", MoveOf("d4", "c2"), "c2"},
        {"bishop uncovered by a knight", "k7/1b6/8/3n4/8/8/8/7K", MoveOf("d5", "f6"), "b7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement, false);
        const std::string e = c.expected;
        // The value 64 lies just past the last square, h8 (63), so it cannot be taken for a
        // checker's square. Both special strings are sorted out before SquareOf is asked, as
        // neither names a square.
        const unsigned char expected = e.empty() ? 255 : e == "64" ? 64 : SquareOf(c.expected);
        EXPECT_EQ(b.GetWhiteKingCheckerIfMove(c.move), expected);
    }
}

TEST(MoveChecks, EnPassantDiscoveries)
{
    // The capturing pawn lands on the bishop's diagonal again.
    TChessboard b = AfterDoubleStep("8/6B1/8/4Pp2/8/8/1k6/K7", "f7", "f5");
    // The arguments 4, 4 are the file and rank of the capturing pawn on e5. It leaves the diagonal
    // g7-b2 there but lands on f6, between the bishop and the king.
    EXPECT_FALSE(b.DoWhiteMakeDiscoveredCheckWithEnPassant(4, 4, 0));
    // Through the captured pawn's square, unless a knight blocks the diagonal.
    b = AfterDoubleStep("k7/8/2n5/3pP3/8/5B2/8/7K", "d7", "d5");
    EXPECT_FALSE(b.DoWhiteMakeDiscoveredCheckWithEnPassant(4, 4, 0));
    b = AfterDoubleStep("k7/8/8/3pP3/8/5B2/8/7K", "d7", "d5");
    // With c6 empty, removing the pawn on d5 joins f3, e4, d5, c6, b7 and a8. The capturing pawn
    // lands on d6, off that diagonal.
    EXPECT_TRUE(b.DoWhiteMakeDiscoveredCheckWithEnPassant(4, 4, 0));
    EXPECT_EQ(b.DoesWhiteEnPassantMakeDiscoveredCheck(MoveOf("e5", "d6")), SquareOf("f3"));
    // Black: both pawns leave the fourth rank.
    b = AfterDoubleStep("7k/8/8/8/KPp4r/8/8/8", "b2", "b4");
    // With b4 and c4 both emptied, the rook on h4 sees the king on a4. Either pawn alone would
    // still block the rank.
    EXPECT_TRUE(b.DoBlackMakeDiscoveredCheckWithEnPassant(2, 3, 0));
}

TEST(MoveChecks, ChecksInHypotheticalPositions)
{
    // A king step into a rook's file; a pinned bishop leaving its line.
    const TChessboard b = PlacementBoard("3rk3/8/8/8/8/8/4B3/4K2r");
    // On d2 the king meets the rook on d8, as d7 to d3 are empty.
    EXPECT_TRUE(
        b.IsWhiteKingCheckedIfMove((signed char)SquareOf("e1"), (signed char)SquareOf("d2")));
    // The rook on h1 already checks along the first rank. On f1 the bishop blocks it, while on d3
    // it leaves the check standing.
    EXPECT_FALSE(
        b.IsWhiteKingCheckedIfMove((signed char)SquareOf("e2"), (signed char)SquareOf("f1")));
    EXPECT_TRUE(
        b.IsWhiteKingCheckedIfMove((signed char)SquareOf("e2"), (signed char)SquareOf("d3")));
    // A white piece placed on a square, with one blocker treated as gone.
    const TChessboard w = PlacementBoard("4k3/8/8/4p3/8/8/8/K7");
    EXPECT_TRUE(w.WouldBeCheckWithWhitePieceOnIfTakeOff((signed char)SquareOf("e2"), WR,
                                                        (signed char)SquareOf("e5")));
    // A last argument of -1 takes nothing off, so the pawn on e5 keeps the rook's file closed.
    EXPECT_FALSE(w.WouldBeCheckWithWhitePieceOnIfTakeOff((signed char)SquareOf("e2"), WR, -1));
    EXPECT_FALSE(w.WouldBeCheckWithWhitePieceOnIfTakeOff((signed char)SquareOf("e2"), WB,
                                                         (signed char)SquareOf("e5")));
    EXPECT_TRUE(w.WouldBeCheckWithWhitePieceOnIfTakeOff((signed char)SquareOf("d6"), WN, -1));
    EXPECT_TRUE(w.WouldBeCheckWithWhitePieceOnIfTakeOff((signed char)SquareOf("d7"), WP, -1));
    // A pawn on e7 attacks d8 and f8, not the square in front of it, whereas from d7 it does
    // attack e8.
    EXPECT_FALSE(w.WouldBeCheckWithWhitePieceOnIfTakeOff((signed char)SquareOf("e7"), WP, -1));
    // The white king stepping off the diagonal between its bishop and the black king.
    const TChessboard k = PlacementBoard("8/8/5k2/8/8/2K5/8/B7");
    // A king has at most eight squares to step to, so eight entries are enough.
    unsigned char out[8];
    const int n = k.CanWhiteKingMakeDiscoveredCheck<true, false>(out);
    std::string squares;
    for (int i = 0; i < n; ++i)
        squares += std::string{(char)('a' + (out[i] & 7)), (char)('1' + (out[i] >> 3)), ' '};
    // The squares b2 and d4 are missing because the king would still stand on the diagonal a1-f6
    // there. Comparing one string also fixes the order: by file, then by rank.
    EXPECT_EQ(squares, "b3 b4 c2 c4 d2 d3 ");
}

TEST(MoveChecks, KingExposureAndUnapproachableCheckers)
{
    const TChessboard b = PlacementBoard("4k3/8/8/8/4N3/8/8/4RK2");
    // Either king counts. Here lifting the knight lets the rook on e1 check the black king; on the
    // board below the rook on e7 reaches the white one.
    EXPECT_TRUE(b.AnyKingUnderCheckIfTakeOff((signed char)SquareOf("e4")));
    // The square e2 is empty, so nothing changes, and the knight on e4 still blocks the file.
    EXPECT_FALSE(b.AnyKingUnderCheckIfTakeOff((signed char)SquareOf("e2")));
    const TChessboard w = PlacementBoard("4k3/4r3/8/8/4N3/8/8/4K3");
    EXPECT_TRUE(w.AnyKingUnderCheckIfTakeOff((signed char)SquareOf("e4")));

    struct TCase {
        const char* name;
        const char* placement;
        bool expected;
    };
    // The checker counts as approachable if the king can take it, which a defender such as the
    // rook on e2 prevents, or if another black piece can, such as the rook on h1 taking on e1.
    // Under double check one capture is not enough, so the answer is true.
    const TCase cases[] = {
        {"no check", "4k3/8/8/8/8/8/8/4K3", false},
        {"an undefended checker next to the king", "4k3/4Q3/8/8/8/8/8/K7", false},
        {"a defended checker next to the king", "4k3/4Q3/8/8/8/8/4R3/K7", true},
        {"a distant checker nothing can take", "r3k3/8/8/8/8/8/8/K3R3", true},
        {"a checker a black rook can take", "4k3/8/8/8/8/8/8/K3R2r", false},
        {"double check", "4k3/8/3N4/8/8/8/8/K3R3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlacementBoard(c.placement, false).IsCheckAndCheckerLooksUnapproachable<true>(),
                  c.expected);
    }
}

}  // namespace
