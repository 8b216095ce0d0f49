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

}  // namespace
