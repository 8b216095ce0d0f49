// The single-queen-mate search: its orderings and its black node.
#include <gtest/gtest.h>

#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

unsigned char Square(const char* s) { return (unsigned char)((s[1] - '1') * 8 + (s[0] - 'a')); }

// Fixes the target square of stage 0.
void FixTarget(TPosition& p, const char* target)
{
    p.info.m_chSQMMode = 0;
    p.info.m_nSQMStage = 0;
    p.info.m_arSingleQueenMateTargets[0] = Square(target);
    for (int k = 1; k < 4; ++k) p.info.m_arSingleQueenMateTargets[k] = 255;
}

// Black to move after White's queen move from..to.
TChessboard* AfterQueenMove(TPosition& p, const char* from, const char* to, TChessboard& local)
{
    return mate_search::WhiteMoveOnCopy(p.node, TMove{Square(from), Square(to), 0, 0}, local);
}

TEST(SingleQueenMateSearch, KingOnTheTargetWithAMateInOneEndsTheWhiteOrdering)
{
    TPosition p("k7/2K5/1Q6/8/8/8/8/8 w - - 0 1", 3);
    FixTarget(p, "a8");
    TMove moves[64];
    const unsigned char n = p.node.FindMoves4WhiteByIndex<false, false>(Square("b6"), moves);
    EXPECT_EQ(SortWhiteMovesSingleQueenMate(p.node, n, moves, Square("a8")), 1);

    TPosition away("1k6/8/2K5/8/8/8/8/Q7 w - - 0 1", 3);
    FixTarget(away, "a8");
    const unsigned char m = away.node.FindMoves4WhiteByIndex<false, false>(Square("a1"), moves);
    EXPECT_EQ(SortWhiteMovesSingleQueenMate(away.node, m, moves, Square("a8")), 0);
}

// A king that ends farther from the target than half the plies left leaves the line
// undecided; a black figure that can move breaks the premises: Black escapes.
TEST(SingleQueenMateSearch, BlackNodeCutsFarKingsAndMovingFigures)
{
    TPosition far("8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", 5);
    FixTarget(far, "a8");
    TChessboard local;
    TChessboard* child = AfterQueenMove(far, "a1", "a2", local);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(SingleQueenMateBlackMoves(*child), -1);

    TPosition rook("8/8/8/3k4/8/8/7r/Q3K3 w - - 0 1", 5);
    FixTarget(rook, "a8");
    TChessboard local2;
    TChessboard* after = AfterQueenMove(rook, "a1", "b1", local2);
    ASSERT_NE(after, nullptr);
    TMove moves[64];
    const unsigned char n = mate_search::GenerateBlackMoves(*after, moves);
    EXPECT_EQ(SortBlackMovesSingleQueenMate(*after, n, moves, Square("a8")), -1);
    EXPECT_EQ(SingleQueenMateBlackMoves(*after), 0);
}

}  // namespace
