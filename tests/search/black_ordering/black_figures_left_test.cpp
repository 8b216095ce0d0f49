// What a black answer gives up behind it: the guard of a white pawn's promotion square, and the
// black figures it used to defend that White now takes without a recapture.

#include <gtest/gtest.h>

#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using test_support::AfterBlackMove;
using TNode = test_support::TOrderingNode;

TEST(BlackFiguresLeft, PromotionSquareGuardGivenUp)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* from;
        const char* to;
        bool expected;
    } const cases[] = {
        // The bishop on b5 watches e8; on c4 it no longer does, and nothing else covers e8.
        {"bishop_leaves_the_diagonal", "8/4P3/8/1b6/8/8/8/K6k", "b5", "c4", true},
        {"bishop_stays_on_the_diagonal", "8/4P3/8/1b6/8/8/8/K6k", "b5", "a4", false},
        {"a_knight_still_covers_it", "8/4P3/5n2/1b6/8/8/8/K6k", "b5", "c4", false},
        {"the_pawn_cannot_promote_straight_on", "3q4/4P3/8/1b6/8/8/8/K6k", "b5", "c4", false},
        {"no_white_pawn", "8/8/8/1b6/8/8/8/K6k", "b5", "c4", false},
        {"pawn_answers_guard_nothing", "8/4P3/8/8/6p1/8/8/K6k", "g4", "g3", false},
        // From the eighth rank: the rook in front of the pawn steps aside with no other guard.
        {"rook_leaves_the_square_in_front", "3r4/3P4/8/8/8/8/8/1K5k", "d8", "a8", true},
        {"a_second_pawn_beside_it", "3r4/2PP4/8/8/8/8/8/1K5k", "d8", "a8", false},
        {"a_bishop_still_covers_it", "3r4/3P4/5b2/8/8/8/8/1K5k", "d8", "a8", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 20);
        const TChessboard* after = AfterBlackMove(t, c.from, c.to);
        EXPECT_EQ(after->BlackPieceNeglectedDefensiveTasks<true>(), c.expected);
    }
}

TEST(BlackFiguresLeft, FiguresLeftUndefended)
{
    // The bishop on h7 defends the knight on e4, which bears on f2 beside the white king; after
    // Bh7-g8 the rook on e7 takes it for nothing.
    struct TCase {
        const char* name;
        const char* placement;
        unsigned char expected;  // 255: none listed
    } const cases[] = {
        {"knight_left_to_the_rook", "k7/4R2b/8/8/4n3/8/8/6K1", Sq("e4")},
        {"a_pawn_still_defends_it", "k7/4R2b/8/3p4/4n3/8/8/6K1", 255},
        {"knight_far_from_the_white_king", "k7/4R2b/8/8/4n3/8/8/K7", 255},
        {"white_cannot_take_it", "k7/7b/8/8/4n3/8/8/6K1", 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 20);
        const TChessboard* after = AfterBlackMove(t, "h7", "g8");
        unsigned char figures[8], capturers[8], count = 0;
        after->AddBlackFiguresLeftUndefended<true>(figures, capturers, count);
        if (c.expected == 255) {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_EQ(count, 1);
        EXPECT_EQ(figures[0], c.expected);
        EXPECT_EQ(capturers[0] & 63, Sq("e7"));
        // A figure already listed (marks in its top bits ignored) is not listed again.
        figures[0] = (unsigned char)(c.expected | 0x40);
        after->AddBlackFiguresLeftUndefended<true>(figures, capturers, count);
        EXPECT_EQ(count, 1);
    }
}

}  // namespace
