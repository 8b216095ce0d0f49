// The black rook's ways out by direction, and whether a nearly shut-in black rook suits the
// blocked-figure rule.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(RookRoom, OpenDirections)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* rook;
        int open;
    } const cases[] = {
        {"alone in the centre", "7k/8/8/8/3r4/8/8/K7 w - - 0 1", "d4", 4},
        {"cornered by its own pieces", "rn5k/p7/8/8/8/8/8/K7 w - - 0 1", "a8", 0},
        {"one free square with room on", "r1n4k/p7/8/8/8/8/8/K7 w - - 0 1", "a8", 1},
        // b8 is covered by the knight and the square past it is Black's own.
        {"the free square covered", "r1n4k/p7/N7/8/8/8/8/K7 w - - 0 1", "a8", 0},
        // The guarded piece on b8: a knight can be taken all the same, a bishop bars the way.
        {"a guarded white knight to take", "rNn4k/pp6/3Q4/8/8/8/8/K7 w - - 0 1", "a8", 1},
        {"a guarded white bishop in the way", "rBn4k/pp6/3Q4/8/8/8/8/K7 w - - 0 1", "a8", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ((Intact(b, [&] { return b.HowManyOpenDirectionsForBlackRook<false>((char)Square(c.rook), {0, 0}); })),
                  c.open);
    }
}

TEST(RookRoom, SuitsTheBlockedFigureRule)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    } const cases[] = {
        {"one way out, a bishop beside it", "r6k/pb6/8/8/8/8/8/K7 w - - 0 1", true},
        {"two ways out", "r6k/1b6/8/8/8/8/8/K7 w - - 0 1", false},
        {"no black figure beside it", "r6k/p7/8/8/8/8/8/K7 w - - 0 1", false},
        {"three majors, two of them free", "r6k/pb6/8/4r3/8/3q4/8/K7 w - - 0 1", false},
        {"three majors, a queen beside it", "r6k/pq6/8/4r3/8/8/8/K7 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.DoesBlackRookLookSuitableForDynamicDLFU((char)Square("a8")); }),
                  c.expected);
    }
}

}  // namespace
