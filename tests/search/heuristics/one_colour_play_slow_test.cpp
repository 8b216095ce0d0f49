// The facts the one-colour test position rests on, by the plain minimax solver over every legal
// move (no register, ordering or heuristic): Black, to move with its bishop on a1, holds a mate
// in seven only by Ba1-f6, after which it buries the bishop on h4 behind g7-g5 and meets every
// quiet move of White's with stalemate; every other reply loses to a mate in seven.
#include <gtest/gtest.h>

#include <string>

#include "search/support/brute_force_mate.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;

TEST(OneColourPlayPosition, OnlyTheBishopsWalkToItsGraveHoldsOffTheMateInSeven)
{
    TPosition p("k7/p3p1p1/P1N1P3/7K/6P1/6p1/6P1/bB6 w - - 0 1", 15);
    TChessboard& black = Play(p.node, "Bb1-a2");
    TMove replies[256];
    const int n = LegalMoves(black, replies);
    ASSERT_EQ(n, 7);
    for (int i = 0; i < n; ++i) {
        const std::string text = test_support::KeyMoveText(black, replies[i]);
        SCOPED_TRACE(text);
        TChessboard after = black;
        after.m_pParent = &black;
        TMove reply = replies[i];
        ASSERT_GT((after.MakeBlackMove<1, false, false>(reply, false)), 0);
        char placement[100] = {};
        TChessboard::GetFENCodeFromBoard(placement, after.m_arBoard);
        EXPECT_EQ(BruteForceKeyMovesWithTable(std::string(placement) + " w - - 0 1", 7).empty(),
                  text == "Ba1-f6");
    }
}

}  // namespace
