// The criteria of White's ordering at a search node: the scores each group gives one move on
// small fixtures, the order they give the node's moves, and the switch that turns them off.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/white_ordering/move_ordering.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"
#include "search/support/ordering_node.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

struct TScored {
    int coarse, fine;
};

// The scores of one criteria group for `move` on the placement (White to move, 13 plies left).
template <class Group>
TScored Score(const char* placement, TMove move, Group group, bool secondPass = false, uint16_t plies = 13)
{
    TNode t(placement, plies);
    TChessboard local;
    TChessboard* child = t.node.MakeChildCopy(local);
    TMove made = move;
    const bool legal = child->MakeWhiteMove<0, false, false>(made);
    EXPECT_TRUE(legal);
    const TWhiteOrderingFacts facts(t.node);
    const TWhiteCriteriaContext context{t.node, facts, secondPass};
    TWhiteMoveScore score;
    group(context, *child, move, score);
    return {score.coarse, score.fine};
}

TMove Promotion(const char* from, const char* to, unsigned char type)
{
    TMove move = SquareMove(from, to);
    move.promotion = type;
    return move;
}

TEST(WhiteMoveCriteria, MaterialBalance)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        TScored expected;
    } const cases[] = {
        // The rook steps where the b-pawn takes it: the risk and nothing else.
        {"quiet_rook_en_prise", "7k/8/8/8/1p6/8/8/R6K", SquareMove("a1", "a3"), {5, 0}},
        // The queen takes a pawn the c-pawn defends: the gain comes down to one pawn and the
        // balance 9 - 1 goes to the coarse score.
        {"queen_takes_defended_pawn", "7k/8/8/8/8/2p5/3p4/3Q3K", SquareMove("d1", "d2"), {8, 0}},
        // White's only piece takes Black's only figure, a knight, safely: three times its value,
        // and the fine point for taking the last figure.
        {"lone_rook_takes_knight", "7k/8/8/8/8/8/1n6/1R5K", SquareMove("b1", "b2"), {-9, -2}},
        // The knight forks king and rook: the rook cannot be saved.
        {"check_leaves_rook_undefended", "r3k3/8/8/1N6/8/8/8/7K", SquareMove("b5", "c7"), {-5, 0}},
        // The same check with the rook defended by the knight b6 is worth nothing.
        {"check_rook_defended", "r3k3/8/1n6/1N6/8/8/8/7K", SquareMove("b5", "c7"), {0, 0}},
        // A queen promotion: one fine point.
        {"queen_promotion", "7k/1P6/8/8/8/8/8/K7", Promotion("b7", "b8", PT_QUEEN), {0, -1}},
        // A rook the knight attacks steps away: the threat removed.
        {"threat_removed", "7k/8/8/8/8/1n6/8/R5K1", SquareMove("a1", "a2"), {-5, 0}},
        // A king move leaves the rook hanging: the threat stays, the risk counts.
        {"threat_stays", "7k/8/8/8/8/1n6/8/R5K1", SquareMove("g1", "h1"), {5, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, ScoreMaterialBalance);
        EXPECT_EQ(s.coarse, c.expected.coarse);
        EXPECT_EQ(s.fine, c.expected.fine);
    }
}

TEST(WhiteMoveCriteria, ChecksComeEarlierInTheSecondPass)
{
    const char* placement = "r3k3/8/8/1N6/8/8/8/7K";
    EXPECT_EQ(Score(placement, SquareMove("b5", "c7"), ScoreChecks, true).coarse, -3);
    EXPECT_EQ(Score(placement, SquareMove("b5", "c7"), ScoreChecks, false).coarse, 0);
    EXPECT_EQ(Score(placement, SquareMove("b5", "a3"), ScoreChecks, true).coarse, 0);
}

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

}  // namespace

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
