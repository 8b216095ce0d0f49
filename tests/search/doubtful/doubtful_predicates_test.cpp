// The small predicates the doubtful-mate groups ask about one reply of Black.
#include <gtest/gtest.h>

#include "board/support/placement_board.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;

// Whether the given reply is Black's only move, as the approximate count of Black's moves
// sees it: the king's steps to unguarded squares, the pawns' steps and captures, a line
// piece's capture of the first white piece on a line only. A black pawn held by the no-advance
// mark counts with its captures, never with a push, also when no plain pawn is on the board.
// Each position is reached by White's move given.
TEST(DoubtfulPredicates, OnlyValidBlackMoveWhenNotChecked)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;
        const char* held;  // square of the pawn held by the no-advance mark, or null
        unsigned char from, to;
        bool expected;
    } const cases[] = {
        {"a plain pawn's push is another move", "k7/2Q5/8/3p4/4P3/8/8/7K w - - 0 1", "Kh1-g1",
         nullptr, 56, 57, false},
        {"a held pawn's capture is another move", "k7/2Q5/8/3p4/4P3/8/8/7K w - - 0 1", "Kh1-g1",
         "d5", 56, 57, false},
        {"the held pawn's capture is the only move", "k7/2Q5/8/3p4/4P3/8/8/7K w - - 0 1", "Kh1-g1",
         "d5", 35, 28, true},
        {"a held pawn has no push", "k7/2Q5/8/3p4/8/8/8/7K w - - 0 1", "Kh1-g1", "d5", 56, 57,
         true},
        {"a rook with only empty squares adds no move", "k7/2Q5/8/8/8/8/r7/7K w - - 0 1", "Kh1-g1",
         nullptr, 56, 57, true},
        {"Black in check", "k7/8/8/2Q5/8/8/8/7K w - - 0 1", "Qc5-c8", nullptr, 56, 57, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        TChessboard& node = Play(p.node, c.white);
        if (c.held) node = HoldBlackPawn(node, c.held);
        TMove move{c.from, c.to, 0, 0};
        EXPECT_EQ(node.IsItTheOnlyValidMoveForBlackWhenNotChecked<true>(move), c.expected);
    }
}

// A black pawn held by the no-advance mark is one of Black's pawns to these predicates, though
// the pawn count leaves it out: its capture of a white pawn next to the white king counts as
// the plain pawn's does, and above the white king it stands in the way as one; beside the lone
// knight it keeps the knight's capture from being doubtful; beside the black king it makes
// him no bare king against White's free pawn.
TEST(DoubtfulPredicates, AHeldPawnIsOneOfBlacksPawns)
{
    struct TCapture {
        const char* name;
        const char* fen;
        const char* white;
        const char* held;
        bool expected;
    } const captures[] = {
        // The white king on d3 stands right in front of the pawn that took on d4.
        {"a plain pawn takes in front of the king", "7k/8/8/4p3/3P4/2K5/8/8 w - - 0 1", "Kc3-d3",
         nullptr, true},
        {"a held pawn takes in front of the king", "7k/8/8/4p3/3P4/2K5/8/8 w - - 0 1", "Kc3-d3", "e5",
         true},
        // From c3 the king touches the undefended pawn on d4, but a black pawn stands above it.
        {"a plain pawn above the king", "7k/8/8/4p3/2pP4/8/2K5/8 w - - 0 1", "Kc2-c3", nullptr, false},
        {"a held pawn above the king", "7k/8/8/4p3/2pP4/8/2K5/8 w - - 0 1", "Kc2-c3", "c4", false},
    };
    for (const auto& c : captures) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        TChessboard& black = Play(p.node, c.white);
        if (c.held) black = HoldBlackPawn(black, c.held);
        EXPECT_EQ(Play(black, "e5:d4").IsItPawnCaptureByBlackPawnControledByWhiteKing(), c.expected);
    }

    // The lone knight far from both kings, White with a rook alone, and a black pawn on h6.
    TPosition knight("1k6/8/7p/8/5n2/8/8/K3R3 w - - 0 1", 5, 9);
    EXPECT_FALSE(knight.node.IsCaptureKnightDoubtful());
    knight.node = HoldBlackPawn(knight.node, "h6");
    EXPECT_FALSE(knight.node.IsCaptureKnightDoubtful());

    // Two rooks and the pawn on a6, two steps from queening with five moves left, against the
    // king and a pawn on h2 that nothing of White's can take.
    TPosition pawn("7k/8/P7/8/8/8/7p/R1R1K3 w - - 0 1", 9);
    EXPECT_FALSE(pawn.node.CanSuspendAKNBecausOfFreeWhitePawn<true>());
    pawn.node = HoldBlackPawn(pawn.node, "h2");
    EXPECT_FALSE(pawn.node.CanSuspendAKNBecausOfFreeWhitePawn<true>());
}

}  // namespace
