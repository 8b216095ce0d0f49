// The white king's highway to the black king: when it applies and the king's next square.
#include <gtest/gtest.h>

#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// Black's rook and bishop are walled in by their own pawns on a8-b8, the black king has
// flights, White's queen checks safely from h2 and the king walks the long diagonal. The
// kings' distance, the plies (the king's path may take half of them), a third free white figure, a black check and a free black
// figure each decide on their own.
TEST(HighwayToBlackKing, WhenTheMarchApplies)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        bool applies;
    } const cases[] = {
        {"applies", "rb5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 19, true},
        {"kings_four_apart", "rb5k/p1p5/8/8/4K3/8/2Q5/8 w - - 0 1", 19, true},
        {"kings_three_apart", "rb5k/p1p5/8/4K3/8/8/2Q5/8 w - - 0 1", 19, false},
        {"too_few_plies", "rb5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 9, false},
        {"no_black_rook_or_queen", "1b5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 19, false},
        {"three_free_white_figures", "rb5k/p1p5/8/8/8/8/2Q5/KRN5 w - - 0 1", 19, false},
        {"black_bishop_free", "r6k/p1p5/1b6/8/8/8/2Q5/K7 w - - 0 1", 19, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        p.node.m_nSpecialHeuristics = 0;
        EXPECT_EQ(p.node.ShouldUseHighwayToBlackKing(false), c.applies);
        EXPECT_FALSE(p.node.ShouldUseHighwayToBlackKing(true));  // the rule is off
    }
}

// The next square: the first step of a shortest path over squares Black does not attack
// (the black king aside); a square Black would attack after a move is left out from
// variant 1 on.
TEST(HighwayToBlackKing, NextSquare)
{
    TPosition p("rb5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 19);
    EXPECT_EQ(p.node.GetNextSquareForWhiteKingInHighwayToBlack<0>(), Sq("b2"));
    EXPECT_EQ(p.node.GetNextSquareForWhiteKingInHighwayToBlack<1>(), Sq("b2"));
    EXPECT_EQ(p.node.GetNextSquareForWhiteKingInHighwayToBlack<2>(), Sq("b2"));

    // Every neighbour of the white king under the black rooks: no path at all.
    TPosition shut("7k/8/8/8/8/1r6/2r5/K7 w - - 0 1", 11);
    EXPECT_EQ(shut.node.GetNextSquareForWhiteKingInHighwayToBlack<0>(), -1);
}

// The promotion square of a seventh-rank pawn that only one black piece attacks and no white
// piece but the king guards: the highway may use it although it is attacked.
TEST(HighwayToBlackKing, PromotionSquareThatNeedsTheKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool needs;
    } const cases[] = {
        {"one_black_attacker", "r5k1/4P3/8/8/8/8/8/K7 w - - 0 1", true},
        {"white_rook_guards_it", "r5k1/4P3/8/8/8/8/8/K3R3 w - - 0 1", false},
        {"two_black_attackers", "r5k1/4P3/3n4/8/8/8/8/K7 w - - 0 1", false},
        {"square_taken", "r3b1k1/4P3/8/8/8/8/8/K7 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 11);
        EXPECT_EQ(p.node.IsItPromotionSquareThatRequiresWhiteSupport((char)Sq("e8")), c.needs);
    }
    EXPECT_FALSE(TPosition("r5k1/4P3/8/8/8/8/8/K7 w - - 0 1", 11).node.IsItPromotionSquareThatRequiresWhiteSupport((char)Sq("d8")));
}

}  // namespace
