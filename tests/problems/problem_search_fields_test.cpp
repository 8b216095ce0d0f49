// What the problem keeps for the mate search: node statistics per heuristics key, Black's
// answers with the statistics' mark, the heuristics in force when a mate was found and the
// parent-thread table.

#include <gtest/gtest.h>

#include <cstring>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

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
    problem.AddBlacksAnswer(counted, true);
    problem.AddBlacksAnswer(plain, true);  // a cleared mark is never set again
    EXPECT_FALSE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(plain, true));
    EXPECT_FALSE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(other, true));
    EXPECT_TRUE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(counted, false));
    EXPECT_EQ(problem.m_vecBlacksAnswers.size(), 2u);
    EXPECT_TRUE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(counted, true));
    ASSERT_EQ(problem.m_vecBlacksAnswers.size(), 1u);
    EXPECT_EQ(problem.m_vecBlacksAnswers[0].move, plain);

    // Found again by the search itself: the answer keeps its place and loses its mark.
    problem.AddBlacksAnswer(counted, true);
    problem.AddBlacksAnswer(counted, false);
    EXPECT_FALSE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(counted, false));
    ASSERT_EQ(problem.m_vecBlacksAnswers.size(), 2u);
    EXPECT_EQ(problem.m_vecBlacksAnswers[1].move, counted);
    EXPECT_FALSE(problem.m_vecBlacksAnswers[1].byStatistics);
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

// The kept heuristics go back into a board reached from the problem's position: a kept black
// figure that moved is followed to its square, a captured one is gone, the thread record keeps
// the root's squares. A record of another position applies nothing but the problem's safe mode.
TEST(ProblemSearchFields, HeuristicsRestoredOnAReachedBoard)
{
    constexpr unsigned char C6 = 42, F7 = 53, B4 = 25, F1 = 5, A1 = 0, B1 = 1;
    TProblem problem("7k/5b2/2n5/8/8/8/8/K4R2 w - - 0 1", 4);
    TChessboard& root = *problem.GetChessboard();
    TThreadInfo& info = root.GetThreadInfo();
    EXPECT_FALSE(problem.RestoreHeuristicsWhenMateFound(&root));  // nothing kept yet

    root.m_nSpecialHeuristics = TChessboard::SH_DONTLETFIGUREUNBLOCK | TChessboard::SH_KEYWHITEFIGURE;
    root.m_nHeuristicsParams = 77;
    info.m_nDLFUCount = 2;
    info.m_arDLFUListedSquares[0] = info.m_arDLFUOrigSquares[0] = C6;
    info.m_arDLFUListedSquares[1] = info.m_arDLFUOrigSquares[1] = F7;
    info.m_cKeyWhiteFigure = F1;
    info.m_bDontLetKingMove = 1;
    problem.m_bDontAddRepPosToRegister = 1;
    problem.m_nKeyLine = 3;
    problem.SetHeuristicsWhenMateFound(&root);

    // 1. Kb1 Nb4 2. Rxf7: the record goes back into the node after the capture.
    TChessboard a, b, c;
    TChessboard* n1 = root.MakeChildCopy(a);
    TMove m1{A1, B1, 0, 0}, m2{C6, B4, 0, 0}, m3{F1, F7, 0, 0};
    ASSERT_TRUE((n1->MakeWhiteMove<0, false, false>(m1)));
    TChessboard* n2 = n1->MakeChildCopy(b);
    ASSERT_EQ((n2->MakeBlackMove<0, false, false>(m2, false)), 1);
    TChessboard* n3 = n2->MakeChildCopy(c);
    ASSERT_TRUE((n3->MakeWhiteMove<0, false, false>(m3)));

    std::memset(n3->m_arDLFUSquares, 0, 8);
    n3->m_nSpecialHeuristics = 0;
    n3->m_nHeuristicsParams = 0;
    info.m_nDLFUCount = 0;
    info.m_arDLFUListedSquares[0] = info.m_arDLFUListedSquares[1] = 255;
    info.m_bDontLetKingMove = 0;
    problem.m_bDontAddRepPosToRegister = 0;
    problem.m_nKeyLine = 255;
    EXPECT_TRUE(problem.RestoreHeuristicsWhenMateFound(n3));
    EXPECT_EQ(n3->m_nSpecialHeuristics,
              (uint32_t)(TChessboard::SH_DONTLETFIGUREUNBLOCK | TChessboard::SH_KEYWHITEFIGURE));
    EXPECT_EQ(n3->m_nHeuristicsParams, 77u);  // taken as stored, not recomputed
    EXPECT_EQ(n3->m_arDLFUSquares[0], B4);
    EXPECT_EQ(n3->m_arDLFUSquares[1], 255);
    for (unsigned i = 2; i < 8; ++i) EXPECT_EQ(n3->m_arDLFUSquares[i], 255);
    EXPECT_EQ(info.m_nDLFUCount, 2);
    EXPECT_EQ(info.m_arDLFUListedSquares[0], C6);
    EXPECT_EQ(info.m_arDLFUListedSquares[1], F7);
    EXPECT_EQ(info.m_bDontLetKingMove, 1);
    EXPECT_EQ(info.m_bKeyWhiteFigurePinned, 0);  // no rook on f1 any more
    EXPECT_EQ(problem.m_bDontAddRepPosToRegister, 1);
    EXPECT_EQ(problem.m_nKeyLine, 3);
    // On the root the key figure is the rook on f1; the kept squares are taken as saved.
    EXPECT_TRUE(problem.m_heuristicsWhenMateFound.Restore(root));
    EXPECT_EQ(info.m_bKeyWhiteFigurePinned, 1);
    EXPECT_EQ(root.m_arDLFUSquares[0], C6);

    // A record of another position: refused, the board untouched, the safe mode written.
    TSpecialHeuristicsBackup other = problem.m_heuristicsWhenMateFound;
    other.m_arBoard[C6] = 0;
    other.m_bSafeMode = 0;
    n3->m_nSpecialHeuristics = 0;
    EXPECT_FALSE(other.Restore(*n3));
    EXPECT_EQ(n3->m_nSpecialHeuristics, 0u);
    EXPECT_EQ(problem.m_bDontAddRepPosToRegister, 0);
    problem.m_heuristicsWhenMateFound = other;
    EXPECT_TRUE(problem.RestoreHeuristicsWhenMateFound(n3));
    EXPECT_EQ(n3->m_nSpecialHeuristics, 0u);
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
