// Black's reply ordering with its criteria switched off, set against the ranked order: the
// program built with the ordering's switch (seams/black_ordering_switch.cpp).

#include <gtest/gtest.h>

#include <vector>

#include "search/support/keyed_problems.h"
#include "search/support/ordering_node.h"
#include "seams/black_criteria_switch.h"
#include "seams/black_ordering_switch.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// The criteria only change the order of the search: every keyed problem has the same keys
// with and without them.
TEST(BlackCriteria, KeySetsWithAndWithoutCriteria)
{
    for (const auto& p : test_support::KeyedProblems()) {
        SCOPED_TRACE(p.name);
        test_support::ExpectKeysWithAndWithoutBlackCriteria(p.fen, p.moves, p.keys);
    }
}

// A black rook that alone can move, away from its king, is ranked a second time and its move
// beside the white king goes first (the white king on b6 is one file from the edge). The
// criteria are off, so that the answers start equal and the re-ranking alone tells them apart.
TEST(BlackMoveOrdering, LoneMovingRookGoesBesideTheWhiteKing)
{
    g_bBlackMoveCriteria = false;
    TNode t("k7/P7/1K6/8/8/8/8/2r5", 14);
    std::vector<TMove> moves = {SquareMove("c1", "c2"), SquareMove("c1", "c5"),
                                SquareMove("c1", "c6"), SquareMove("c1", "d1"),
                                SquareMove("a8", "b8")};
    bool dropped = false;
    const int kept = t.node.SortBlackMoves<false, 0, true>((int)moves.size(), moves.data(), dropped);
    EXPECT_EQ(kept, 4);
    EXPECT_EQ(moves[0], SquareMove("c1", "c6"));
    EXPECT_EQ(moves[0].ranking, moves[1].ranking - 9);
    EXPECT_EQ(moves[4].ranking, 127);
    EXPECT_EQ(t.node.GetThreadInfo().m_nSortBlackMovesNesting, 0);
    g_bBlackMoveCriteria = true;
}

}  // namespace
