// What an answer leaves behind and what it threatens, as Black's reply ordering ranks it: a
// figure uncovered to a white line piece, a new threat to win a white figure, a defended figure
// White can trade off, a threatened safe capture with check, White's capture of the moved piece
// with check, and an attack on White's promotion square that White can block. Each ranking is
// the one the full ordering gives; the comment names what the test in question adds to it.

#include <gtest/gtest.h>

#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// The ranking that the full ordering gives the answer from-to of the placement (Black to move,
// 20 plies left: neither reduced nor minimal); 1000 when it is not among the kept answers.
int RankingOf(const char* placement, const char* from, const char* to)
{
    TNode t(placement, 20);
    std::vector<TMove> moves(320);
    moves.resize(mate_search::GenerateBlackMoves(t.node, moves.data()));
    bool dropped = false;
    const int kept = t.node.SortBlackMoves<false, 0, true>((int)moves.size(), moves.data(), dropped);
    const TMove wanted = SquareMove(from, to);
    for (int i = 0; i < kept; ++i)
        if (moves[(size_t)i].from == wanted.from && moves[(size_t)i].to == wanted.to) return moves[(size_t)i].ranking;
    return 1000;
}

TEST(BlackAnswerThreats, WhatTheAnswerLeavesAndThreatens)
{
    struct TCase {
        const char* name;
        const char* placement;  // Black to move
        const char* from;
        const char* to;
        int ranking;
    } const cases[] = {
        // Na4 uncovers the bishop a7 to the rook a1: a bishop lost, two points of the major
        // term (-4 without the test, the knight a4 that hung before being saved); with the pawn
        // a2 in the rook's way nothing hangs and nothing is uncovered. When the knight b5
        // already attacked the loose bishop, it is priced once, as a figure that still hangs
        // (16 if the uncovering counted it again).
        {"uncovered_bishop", "7k/b7/8/8/n7/8/8/R6K", "a4", "c5", 4},
        {"uncovered_bishop_blocked", "7k/b7/8/8/n7/8/p7/R6K", "a4", "c5", 0},
        {"uncovered_bishop_hanging_before", "7k/b7/8/1N6/n7/8/8/R6K", "a4", "c5", 8},
        // Rb4 threatens to win the loose knight d4: three points earlier (-12 without); the
        // pawn e3 defends it, and the rook's attack wins nothing. (The rook keeps its safe check
        // Rb1+: one point in each.)
        {"threat_on_knight", "7k/1r6/8/8/3N4/8/P7/7K", "b7", "b4", -15},
        {"threat_on_defended_knight", "7k/1r6/8/8/3N4/4P3/P7/7K", "b7", "b4", -11},
        // Nf4, defended by the pawn e5, can be traded off by the bishop c1: two points later
        // (0 without); a rook that attacks it has no equal capture.
        {"equal_trade", "7k/8/4n3/4p3/8/8/P7/2B4K", "e6", "f4", 2},
        {"equal_trade_by_a_rook", "7k/8/4n3/4p3/8/8/8/5R1K", "e6", "f4", 0},
        // Ra4 threatens Rxg4+, the pawn g4 being the first piece on the white king's file and
        // undefended: one point of the major term earlier (-4 without); defended by the pawn
        // h3, it is not a threat. (The rook keeps its safe check Ra1+: one point in each.)
        {"capture_with_check_threat", "r6k/8/8/8/6P1/8/8/6K1", "a8", "a4", -8},
        {"capture_with_check_threat_defended", "r6k/8/8/8/6P1/7P/8/6K1", "a8", "a4", -4},
        // Nd5 falls to Qxd5+: two points later (0 without); when the queen then also wins the
        // knight a8, one point of the major term more; with the king on h8 the capture gives
        // no check.
        {"taken_with_check", "6k1/8/5n2/8/8/8/8/3Q3K", "f6", "d5", 2},
        {"taken_with_check_and_more", "n5k1/8/5n2/8/8/8/8/3Q3K", "f6", "d5", 6},
        {"taken_without_check", "7k/8/5n2/8/8/8/8/3Q3K", "f6", "d5", 0},
        // Ra8 attacks e8 in front of the pawn e7, but Rd8 interposes: three points later (0
        // without); without the white rook the attack holds (and the rook keeps its safe check
        // Ra1+, one point).
        {"promotion_square_blockable", "8/4P3/8/7k/8/8/r7/3R3K", "a2", "a8", 3},
        {"promotion_square_held", "8/4P3/8/7k/8/8/r7/7K", "a2", "a8", -4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RankingOf(c.placement, c.from, c.to), c.ranking);
    }
}

}  // namespace
