// White's ordering at a search node with its ranking switched off, set against the ranked
// order: the program built with the ordering's switch (seams/white_ordering_switch.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/ordering_node.h"
#include "seams/white_ordering_switch.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// The ordering of a node the criteria rank puts the safe capture of the lone knight first;
// switched off, the moves the verdicts leave alone keep the generator's order.
TEST(WhiteMoveCriteria, TheSwitchRestoresTheGeneratorOrder)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "criteria" : "generator order");
        TNode t("7k/1n6/8/8/8/8/8/1R5K", 13);
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        const std::vector<TMove> generated(moves, moves + n);
        SetWhiteOrderingCriteria(on);
        int mate = 0;
        unsigned char best = 0;
        const int kept = t.node.SortWhiteMoves(n, moves, mate, best, true, nullptr);
        SetWhiteOrderingCriteria(true);
        EXPECT_EQ(kept, n);
        EXPECT_FALSE(t.node.GetThreadInfo().m_bWhiteOrderingByAnswers);
        if (on) {
            EXPECT_EQ(moves[0], SquareMove("b1", "b7"));
            EXPECT_LT(moves[0].ranking, moves[1].ranking);
        } else {
            std::vector<TMove> scored, expected;
            for (int i = 0; i < n; ++i)
                if (moves[i].ranking == 0) scored.push_back(moves[i]);
            for (const TMove& move : generated)
                if (std::find(scored.begin(), scored.end(), move) != scored.end()) expected.push_back(move);
            EXPECT_GE(scored.size(), 5u);
            EXPECT_NE(std::find(scored.begin(), scored.end(), SquareMove("b1", "b7")), scored.end());
            EXPECT_EQ(scored, expected);
        }
    }
}

// The criteria change the order of White's moves, never the key moves: mates in six (the
// ordering ranks White's second moves) solved with the criteria and in the generator's order
// find the same keys, the ones another solver found, and the criteria change the search.
TEST(WhiteMoveCriteria, KeySetsAreTheSameWithAndWithoutTheCriteria)
{
    struct TCase {
        const char* fen;
        std::set<std::string> keys;
    } const cases[] = {
        // matetrack.epd (engine-verified mates); the key another solver found.
        {"8/6pN/4p1p1/4p1Pk/8/B3P1K1/8/8 w - - 0 1", {"Ba3-d6"}},
        {"7n/1pK2p2/1P3P2/3k2P1/Bp3p2/1P1P1N1P/8/8 w - - 0 1", {"Ba4-b5"}},
    };
    uint64_t nodes[2] = {0, 0};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        for (const bool on : {true, false}) {
            TProblem problem;
            ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 6));
            SetWhiteOrderingCriteria(on);
            const std::set<std::string> keys = test_support::FindKeyMoves(problem, 6);
            SetWhiteOrderingCriteria(true);
            EXPECT_EQ(keys, c.keys);
            nodes[on] += problem.m_nNodesTotal.load();
        }
    }
    EXPECT_NE(nodes[0], nodes[1]);
}

}  // namespace
