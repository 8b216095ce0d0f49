/*
 * Checks whether a side could capture on a given square, and with which pieces, on small
 * hand-built positions. Thin helpers turn square names into the file and rank arguments that the
 * board queries take. Black is driven from a table, White by direct assertions, and the last test
 * asks the same question after a move that is only supposed. Byte comparisons with an earlier copy
 * check that some of these queries leave the board as they found it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/support/move_cases.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

// The king switch is a template argument and must be a compile-time constant, so the runtime flag
// picks between two instantiations. A square holds its file in the low three bits and its rank
// above them: d7 is 51, giving file 3 and rank 6.
bool Black(const TChessboard& b, const char* square, bool noKing)
{
    const unsigned char s = SquareOf(square);
    return noKing ? b.CouldBlackCapture<false, 0, true>((char)(s & 7), (char)(s >> 3))
                  : b.CouldBlackCapture<false, 0, false>((char)(s & 7), (char)(s >> 3));
}

bool White(const TChessboard& b, const char* square)
{
    const unsigned char s = SquareOf(square);
    return b.CouldWhiteCapture((char)(s & 7), (char)(s >> 3));
}

// Writes the capturers as square names in the order the board lists them, each followed by a
// space. Expected strings therefore fix the order too and need the trailing space.
std::string WhiteCapturers(const TChessboard& b, const char* square)
{
    const unsigned char s = SquareOf(square);
    unsigned char out[16];
    const int n = b.CanWhiteCapture<false>((char)(s & 7), (char)(s >> 3), out);
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::string{(char)('a' + (out[i] & 7)), (char)('1' + (out[i] >> 3)), ' '};
    return text;
}

struct TBlackCase {
    const char* name;
    TChessboard board;
    const char* target;
    // Expected answers with the king counted as a capturer and with it left out; they differ only
    // where the king alone can take.
    bool withKing, withoutKing;
};

TEST(CaptureTests, Black)
{
    // En passant is asked about the square of the pawn to be taken, e4, not the landing square e3.
    // In the case that exposes the king, both pawns leave the fourth rank at once, which opens the
    // line from the rook on h4 to the king on a4.
    const TBlackCase cases[] = {
        {"the king takes an unprotected piece", PlacementBoard("4k3/3P4/8/8/8/8/8/K7", false), "d7",
         true, false},
        {"the king may not take a protected piece", PlacementBoard("4k3/3P4/8/8/8/8/8/K2R4", false),
         "d7", false, false},
        {"in check along the rank, not on the far side",
         PlacementBoard("R3kN2/8/8/8/8/8/8/K7", false), "f8", false, false},
        {"in check from a knight, another piece is no answer",
         PlacementBoard("4k3/8/r2N4/8/8/8/8/r2B3K", false), "d1", false, false},
        {"in check from a knight, taking the knight",
         PlacementBoard("4k3/8/r2N4/8/8/8/8/r2B3K", false), "d6", true, true},
        {"a pinned bishop takes its pinner", PlacementBoard("k7/8/2b5/8/N3B3/8/8/7K", false), "e4",
         true, true},
        {"a pinned bishop cannot leave its line", PlacementBoard("k7/8/2b5/8/N3B3/8/8/7K", false),
         "a4", false, false},
        {"en passant after the double step",
         AfterDoubleStep("4k3/8/8/8/3pP3/8/8/4K3", "e2", "e4", true), "e4", true, true},
        {"en passant by a pawn held by the no-advance mark",
         HoldBlackPawn(AfterDoubleStep("4k3/8/8/8/3pP3/8/8/4K3", "e2", "e4", true), "d4"), "e4",
         true, true},
        {"en passant that would expose the king",
         AfterDoubleStep("8/8/8/8/k2pP2R/8/8/4K3", "e2", "e4", true), "e4", false, false},
        {"an empty square: as if a white piece stood there",
         PlacementBoard("4k3/8/8/8/8/8/8/K6r", false), "c1", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard before = c.board;
        EXPECT_EQ(Black(c.board, c.target, false), c.withKing);
        EXPECT_EQ(Black(c.board, c.target, true), c.withoutKing);
        // Compares the whole object, so a query that changes the board while working must put
        // everything back.
        EXPECT_EQ(std::memcmp(&before, &c.board, sizeof before), 0);
    }
}

TEST(CaptureTests, White)
{
    // In check along the first rank: an interposition square counts for the yes/no test but
    // not for the list.
    const TChessboard interpose = PlacementBoard("k7/8/8/8/8/2N5/8/K6r");
    // The knight on c3 can reach d1 and block the rook on h1, but it cannot take that rook.
    EXPECT_TRUE(White(interpose, "d1"));
    EXPECT_EQ(WhiteCapturers(interpose, "d1"), "");
    EXPECT_EQ(WhiteCapturers(interpose, "h1"), "");
    EXPECT_EQ(WhiteCapturers(PlacementBoard("k7/8/8/8/8/8/5N2/K6r"), "h1"), "f2 ");
    // Attackers, then the king, then en passant.
    const TChessboard list = AfterDoubleStep("k7/8/8/3pP3/4K3/8/8/3R4", "d7", "d5", true);
    // The pawn on d5 also checks the king on e4, and all three captures answer that check by
    // removing it.
    EXPECT_EQ(WhiteCapturers(list, "d5"), "d1 e4 e5 ");
    // No en passant at the root node.
    const TChessboard root = AfterDoubleStep("k7/8/8/3pP3/8/8/8/7K", "d7", "d5", false);
    EXPECT_FALSE(White(root, "d5"));
    EXPECT_TRUE(White(AfterDoubleStep("k7/8/8/3pP3/8/8/8/7K", "d7", "d5", true), "d5"));

    // Leaving one piece out.
    const TChessboard b = PlacementBoard("k7/8/8/3p4/8/8/8/3R2NK");
    // The piece to leave out is passed as one square number, while the target is split into file
    // and rank.
    auto excl = [](const TChessboard& n, const char* t, const char* x) {
        const unsigned char s = SquareOf(t);
        return n.CouldWhiteCaptureExcl((char)(s & 7), (char)(s >> 3), (char)SquareOf(x));
    };
    EXPECT_FALSE(excl(b, "d5", "d1"));
    EXPECT_TRUE(excl(PlacementBoard("k7/8/8/3p4/8/4N3/8/3R3K"), "d5", "d1"));
    // The king on h1 is the sole capturer of g2, so leaving it out gives false; naming the empty
    // a1 leaves it free to take.
    EXPECT_FALSE(excl(PlacementBoard("k7/8/8/8/8/8/6p1/7K"), "g2", "h1"));
    EXPECT_TRUE(excl(PlacementBoard("k7/8/8/8/8/8/6p1/7K"), "g2", "a1"));
}

TEST(CaptureTests, AfterAHypotheticalMove)
{
    // The double step played in place does not change the side to move, so Black gets no
    // en passant out of it.
    const TChessboard b = PlacementBoard("4k3/8/8/8/3p4/8/4P3/4K3");
    const TChessboard before = b;
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // argument.
    EXPECT_FALSE(
        (b.CouldBlackCaptureIfMove<false, 0, false>((char)SquareOf("e4"), MoveOf("e2", "e4"))));
    EXPECT_TRUE(
        (b.CouldBlackCaptureIfMove<false, 0, false>((char)SquareOf("e3"), MoveOf("e2", "e3"))));
    // A white move that uncovers check leaves Black only the answers to it.
    const TChessboard c = PlacementBoard("3rk3/8/8/8/8/8/4B3/4R1K1");
    // The bishop's move opens the e-file for the rook on e1. The rook on d8 reaches d3, but taking
    // there does not end the check; the next board drops the white rook and the same capture is
    // allowed.
    EXPECT_FALSE(
        (c.CouldBlackCaptureIfMove<false, 0, false>((char)SquareOf("d3"), MoveOf("e2", "d3"))));
    const TChessboard d = PlacementBoard("3rk3/8/8/8/8/8/4B3/6K1");
    EXPECT_TRUE(
        (d.CouldBlackCaptureIfMove<false, 0, false>((char)SquareOf("d3"), MoveOf("e2", "d3"))));
    // Emptying a square after the move opens a check, which again restricts Black.
    const TChessboard t = PlacementBoard("4k3/4n3/8/8/8/8/3b4/4R1K1");
    EXPECT_TRUE(
        (t.CouldBlackCaptureIfMove<false, 0, false>((char)SquareOf("c1"), MoveOf("g1", "h1"))));
    // Without the knight on e7 the rook on e1 gives check. The bishop on d2 may then not go to c1
    // (2, 0), yet may take the checking rook on e1 (4, 0).
    EXPECT_FALSE((t.CouldBlackCaptureIfMoveAndTakeOff<false, 0, false>(2, 0, MoveOf("g1", "h1"),
                                                                       (char)SquareOf("e7"))));
    EXPECT_TRUE((t.CouldBlackCaptureIfMoveAndTakeOff<false, 0, false>(4, 0, MoveOf("g1", "h1"),
                                                                      (char)SquareOf("e7"))));
    // White: the capture is answered after the move.
    const TChessboard w = PlacementBoard("4k3/8/8/3p4/8/8/8/R3K3");
    EXPECT_TRUE(w.CouldWhiteCaptureIfMove((char)SquareOf("d5"), MoveOf("a1", "d1")));
    // The left-out square refers to the position after the move: the rook now stands on d1, and
    // nothing else reaches d5.
    EXPECT_FALSE(w.CouldWhiteCaptureExclIfMove(3, 4, (char)SquareOf("d1"), MoveOf("a1", "d1")));
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
}

}  // namespace
