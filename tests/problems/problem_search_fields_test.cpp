// What the problem keeps for the mate search: node statistics per heuristics key, Black's
// answers with the statistics' mark, the heuristics in force when a mate was found and the
// parent-thread table.

#include <gtest/gtest.h>

#include <cstring>

#include "chess/problems/problem.h"

namespace {

TEST(ProblemSearchFields, NodeStatisticsCreditTheCounters)
{
    TProblem problem;
    unsigned char board[64] = {};
    board[4] = WK;
    board[60] = BK;
    // Unknown position: nothing credited.
    EXPECT_FALSE(problem.UpdateNodesAnalyzed<0>(9, board, 0, 0));
    problem.RegisterNodesAnalyzed(9, board, 4, 7, 120);
    // Another heuristics key does not know it.
    EXPECT_FALSE(problem.UpdateNodesAnalyzed<0>(9, board, 0, 0));
    EXPECT_TRUE(problem.UpdateNodesAnalyzed<0>(9, board, 4, 7));
    EXPECT_EQ(problem.m_nNodesTotal.load(), 120u);
    EXPECT_EQ(problem.m_nNodesAnalyzed.load(), 0u);
    EXPECT_TRUE(problem.UpdateNodesAnalyzed<2>(9, board, 4, 7));
    EXPECT_EQ(problem.m_nNodesTotal.load(), 240u);
    EXPECT_EQ(problem.m_nNodesAnalyzed.load(), 120u);
}

TEST(ProblemSearchFields, BlacksAnswersAddedByStatisticsAreMarked)
{
    TProblem problem;
    const TMove plain{52, 44, 0, 0}, counted{51, 43, 0, 0}, other{50, 42, 0, 0};
    problem.AddBlacksAnswer(plain, false);
    problem.AddBlacksAnswer(counted, true);
    problem.AddBlacksAnswer(counted, false);  // already listed: kept as it was
    EXPECT_FALSE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(plain, true));
    EXPECT_FALSE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(other, true));
    EXPECT_TRUE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(counted, false));
    EXPECT_EQ(problem.m_vecBlacksAnswers.size(), 2u);
    EXPECT_TRUE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(counted, true));
    ASSERT_EQ(problem.m_vecBlacksAnswers.size(), 1u);
    EXPECT_EQ(problem.m_vecBlacksAnswers[0], plain);
    EXPECT_EQ(problem.m_vecBlacksAnswersFlags.size(), 1u);
}

// A record made in a search from a reached position gives way to one of an ordinary solve,
// never the other way round; a record of the same origin is replaced for another position.
TEST(ProblemSearchFields, HeuristicsWhenMateFound)
{
    TProblem problem;
    TChessboard& board = *problem.GetChessboard();
    board.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
    problem.m_bSearchFromReachedPosition = 1;
    problem.SetHeuristicsWhenMateFound(&board);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_cOrigin, -1);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_nHeuristics, TChessboard::SH_KEEPKINGONTHEEDGE);

    problem.m_bSearchFromReachedPosition = 0;
    board.m_nSpecialHeuristics = TChessboard::SH_AREKINGSNEAR;
    problem.SetHeuristicsWhenMateFound(&board);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_cOrigin, 1);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_nHeuristics, TChessboard::SH_AREKINGSNEAR);

    problem.m_bSearchFromReachedPosition = 1;
    board.m_nSpecialHeuristics = 0;
    problem.SetHeuristicsWhenMateFound(&board);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_nHeuristics, TChessboard::SH_AREKINGSNEAR);
}

TEST(ProblemSearchFields, ParentThreadTable)
{
    TProblem problem;
    EXPECT_EQ(problem.m_pParentThreadOf, nullptr);
    problem.SetParentThreadOf(0, 5);
    problem.SetParentThreadOf(5, 32767);
    problem.SetParentThreadOf(3, -1);  // no place: nothing recorded
    ASSERT_NE(problem.m_pParentThreadOf, nullptr);
    EXPECT_EQ(problem.m_pParentThreadOf[5], 0);
    EXPECT_EQ(problem.m_pParentThreadOf[32767], 5);
    EXPECT_EQ(problem.m_pParentThreadOf[6], -1);
}

}  // namespace
