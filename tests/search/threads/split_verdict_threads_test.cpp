// What a split over level threads books when every candidate fails: an exact "no mate" for a
// node whose list is whole, a doubtful verdict for one whose list lost moves that might mate
// before the split (passive moves or the worst moves taken out by the heuristics).

#include <gtest/gtest.h>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/level_split_run.h"
#include "search/support/prepared_node.h"

namespace {

using B = TChessboard;

// King and bishop against king after Ke1-d1 Kh8-g8, thirteen plies from the end of a mate in
// eight: no move mates. The node hands two bishop moves to two level threads.
TEST(SplitVerdicts, AFailedSplitIsDoubtfulWhenTheListLostMoves)
{
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "moves_removed" : "whole_list");
        TProblem problem;
        TChessboard& root = test_support::PreparedRoot(problem, "7k/8/8/8/8/8/8/1B2K3 w - - 0 1", 15);
        problem.m_nMultithreadingLevels = 2;
        TThreadInfo& info = root.GetThreadInfo();
        info.m_nThreadsPerLevel = 2;
        TChessboard* node = &root;
        for (const TMove step : {TMove{4, 3, 0, 0}, TMove{63, 62, 0, 0}}) {
            TChessboard local;
            TChessboard* child = node->MakeChildCopy(local);
            TMove made = step;
            const bool legal = node == &root ? child->MakeWhiteMove<0, false, false>(made) != 0
                                             : child->MakeBlackMove<0, false, false>(made, false) != 0;
            ASSERT_TRUE(legal);
            node = child;
        }
        ASSERT_EQ(node->m_nPliesLeft, 13);
        node->m_byMode = 1;
        node->m_nSpecialHeuristics = B::SH_SKIPWORSTWHITEMOVES;
        info.m_bSkipPassiveWhiteMoves = 1;
        node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
        TMove moves[2] = {{1, 10, 0, 0}, {1, 19, 0, 0}};  // Bb1-c2, Bb1-d3
        const uint64_t before = g_nLevelThreadsStarted.load();
        signed char result = 1;
        ASSERT_TRUE((node->__SplitWhiteNode<false, 0, false>(2, moves, true, removed, false, result)));
        EXPECT_GT(g_nLevelThreadsStarted.load(), before);
        EXPECT_EQ(result, removed ? -1 : 0);
        TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
        EXPECT_EQ(reg.IsMate(13, node->m_arBoard, 0, 0), removed ? TR_NOT_FOUND : TR_NO_MATE);
        if (removed) {
            EXPECT_EQ(reg.IsMate(13, node->m_arBoard, node->m_nSpecialHeuristics, node->m_nHeuristicsParams),
                      TR_DOUBTFUL);
        }
        test_support::ExpectNothingLeftRunning();
    }
}

}  // namespace
