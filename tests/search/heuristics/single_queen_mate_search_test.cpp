// The single-queen-mate search: its orderings and its black node.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/brute_force_mate.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

unsigned char Square(const char* s) { return (unsigned char)((s[1] - '1') * 8 + (s[0] - 'a')); }

// Fixes the target square of stage 0.
void FixTarget(TPosition& p, const char* target)
{
    p.info.m_cSingleQueenMateState = 0;
    p.info.m_nSingleQueenMateMode = 0;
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
    EXPECT_EQ(p.node.SortWhiteMoves_SingleQueenMate(n, moves, Square("a8")), 1);

    TPosition away("1k6/8/2K5/8/8/8/8/Q7 w - - 0 1", 3);
    FixTarget(away, "a8");
    const unsigned char m = away.node.FindMoves4WhiteByIndex<false, false>(Square("a1"), moves);
    EXPECT_EQ(away.node.SortWhiteMoves_SingleQueenMate(m, moves, Square("a8")), 0);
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
    EXPECT_EQ(child->SingleQueenMate_BlackMoves(), -1);

    TPosition rook("8/8/8/3k4/8/8/7r/Q3K3 w - - 0 1", 5);
    FixTarget(rook, "a8");
    TChessboard local2;
    TChessboard* after = AfterQueenMove(rook, "a1", "b1", local2);
    ASSERT_NE(after, nullptr);
    TMove moves[64];
    const unsigned char n = mate_search::GenerateBlackMoves(*after, moves);
    EXPECT_EQ(after->SortBlackMoves_SingleQueenMate(n, moves, Square("a8")), -1);
    EXPECT_EQ(after->SingleQueenMate_BlackMoves(), 0);
}

// A node whose targets are still open, where no black pawn can move and no square
// qualifies as a target, gives the search up: the stage goes back to 0 and the parameters
// word, which folds the stage in, is recomputed with it.
TEST(SingleQueenMateSearch, GivingUpWithoutTargetsRecomputesTheParameters)
{
    TPosition p("8/8/4k3/8/8/p7/rp6/bK1Q4 w - - 0 1", 9);
    ASSERT_EQ(p.node.FindSingleQueenMateTargetSquares(), 255u);
    p.node.m_nSpecialHeuristics = TChessboard::SH_SINGLEQUEENMATE;
    p.info.m_cSingleQueenMateState = 1;
    p.info.m_nSingleQueenMateMode = 2;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    const uint32_t atStage2 = p.node.m_nHeuristicsParams;

    EXPECT_EQ(p.node.SingleQueenMate_WhiteMoves<false>(), 0);
    EXPECT_EQ(p.info.m_nSingleQueenMateMode, 0);
    EXPECT_EQ(p.info.m_cSingleQueenMateState, 1);
    EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    EXPECT_NE(p.node.m_nHeuristicsParams, atStage2);
}

// A black pawn held by the no-advance mark moves only by a capture: with an empty square in
// front and nothing to take, the node still gives up; beside a white pawn it can take, the
// targets stay open.
TEST(SingleQueenMateSearch, AHeldPawnMovesOnlyByItsCapture)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool givenUp;
    } const cases[] = {
        {"nothing to take", "8/8/4k3/6p1/8/p7/rp6/bK1Q4 w - - 0 1", true},
        {"a white pawn to take", "8/8/4k3/6p1/7P/p7/rp6/bK1Q4 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.node = HoldBlackPawn(p.node, "g5");
        p.node.m_nSpecialHeuristics = TChessboard::SH_SINGLEQUEENMATE;
        p.info.m_cSingleQueenMateState = 1;
        p.info.m_nSingleQueenMateMode = 2;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.node.SingleQueenMate_WhiteMoves<false>();
        EXPECT_EQ(p.info.m_nSingleQueenMateMode == 0, c.givenUp);
    }
}

// Below the root the search tries the queen's moves only, and a line in which Black moves a
// figure counts as an escape: its failure proves no "no mate" for the position. Here Black's
// free rook makes every queen move fail, though White mates in three by Qf1-a1 or Qf1-g1 (the
// plain minimax says so); the node is kept as doubtful under the search's own key, and the
// main table, which every later search trusts, gets no "no mate".
TEST(SingleQueenMateSearch, AFailureBelowTheRootIsKeptAsDoubtful)
{
    const char* fen = "8/k1K5/8/8/8/8/7r/5Q2 w - - 0 1";
    ASSERT_EQ(BruteForceKeyMoves(fen, 3), (std::set<std::string>{"Qf1-a1", "Qf1-g1"}));
    TPosition p(fen, 5, 11);
    FixTarget(p, "a8");
    p.node.m_nSpecialHeuristics = TChessboard::SH_SINGLEQUEENMATE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    EXPECT_EQ(p.node.SingleQueenMate_WhiteMoves<false>(), 0);
    TAggregatedTemporaryChessboardRegister& reg = p.problem.m_tempRegister;
    EXPECT_EQ(reg.IsMate(5, p.node.m_arBoard, 0, 0), TR_NOT_FOUND);
    EXPECT_EQ(reg.IsMate(5, p.node.m_arBoard, p.node.m_nSpecialHeuristics, p.node.m_nHeuristicsParams),
              TR_DOUBTFUL);
}

}  // namespace

namespace {

// The root of the search with stage 0's target fixed on a8, in a position where the queen
// mates the king on a7 within two moves in several ways; every key is wanted.
struct TRoot {
    TPosition p{"8/k1K5/8/8/8/8/8/7Q w - - 0 1", 3};
    explicit TRoot(int workers = 1, int index = 0)
    {
        FixTarget(p, "a8");
        p.problem.m_nSolutionMode |= SM_ALL_SOLUTIONS;
        p.node.m_nSpecialHeuristics = TChessboard::SH_SINGLEQUEENMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.info.m_nThreadsPerLevel = (uint8_t)workers;
        p.info.m_shThreadId = (int16_t)index;
    }
    std::set<std::string> Keys()
    {
        std::set<std::string> keys;
        for (const TMove& m : p.info.m_solutionMoves) keys.insert(p.Text(m));
        return keys;
    }
};

// The verification before the passes proves the single-queen mate; in all-solutions mode it
// marks the problem solved, as a key move found by the passes does.
TEST(SingleQueenMateSearch, TheRootVerificationMarksTheProblemSolved)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        TRoot root;
        root.p.problem.m_bSolutionFoundEnabled = enabled;
        root.p.problem.m_bSolutionFound = 0;
        TMoves<TMove> solutions;
        ASSERT_TRUE(root.p.node.VerifySingleQueenMate(&solutions));
        EXPECT_FALSE(solutions.empty());
        EXPECT_EQ(root.p.problem.m_bSolutionFound, enabled ? 1 : 0);
    }
}

// The verified key moves are shown to the window's callback, every one with its text and the
// problem's text, once the verification holds in all-solutions mode; they go to the caller's
// list but not to the problem's partial solutions, which keep only what the passes prove.
std::vector<std::string> s_shown;

void ShowSolution(TMove, const char* text, int, const wchar_t* userData)
{
    s_shown.push_back(std::string(text ? text : "(none)") + (userData ? "" : " without user data"));
}

TEST(SingleQueenMateSearch, TheRootVerificationShowsItsKeysToTheWindowOnly)
{
    TRoot root;
    root.p.problem.m_pfnPartialSolutionCallback = ShowSolution;
    s_shown.clear();
    TMoves<TMove> solutions;
    ASSERT_TRUE(root.p.node.VerifySingleQueenMate(&solutions));
    std::vector<std::string> listed;
    for (const TMove& m : solutions) listed.push_back(root.p.Text(m));
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(s_shown, listed);
    EXPECT_TRUE(root.p.problem.m_solutions.empty());
    root.p.problem.m_pfnPartialSolutionCallback = nullptr;
}

// Every white node with one ply left is a mate-in-one leaf: it raises the leaves counter with
// the node counter, mate or not; the nodes above it raise neither, so a whole search counts
// as many nodes as leaves.
TEST(SingleQueenMateSearch, LeavesAreCountedWithTheNodes)
{
    for (const char* fen : {"k7/2K5/1Q6/8/8/8/8/8 w - - 0 1", "1k6/8/2K5/8/8/8/8/Q7 w - - 0 1"}) {
        TPosition leaf(fen, 1);
        FixTarget(leaf, "a8");
        leaf.node.SingleQueenMate_WhiteMoves<false>();
        EXPECT_EQ(leaf.problem.m_nLeavesVisited.load(), 1u) << fen;
        EXPECT_EQ(leaf.problem.m_nNodesTotal.load(), 1u) << fen;
    }
    TRoot whole;
    ASSERT_EQ(whole.p.node.SingleQueenMate_WhiteMoves<true>(), 1);
    const uint64_t leaves = whole.p.problem.m_nLeavesVisited.load();
    EXPECT_GT(leaves, 0u);
    EXPECT_EQ(whole.p.problem.m_nNodesTotal.load(), leaves);
    // Preparing a new search of the problem starts both counters again.
    whole.p.node.PrepareFindMate(3, false, nullptr);
    EXPECT_EQ(whole.p.problem.m_nLeavesVisited.load(), 0u);
    EXPECT_EQ(whole.p.problem.m_nNodesTotal.load(), 0u);
}

// Key-move workers share the root's moves out by index: each finds only keys of its own
// share, the shares do not overlap and together they hold every key of the whole root.
TEST(SingleQueenMateSearch, WorkersShareTheRootMoves)
{
    TRoot whole;
    ASSERT_EQ(whole.p.node.SingleQueenMate_WhiteMoves<true>(), 1);
    const std::set<std::string> all = whole.Keys();
    ASSERT_GE(all.size(), 2u);

    std::set<std::string> joined;
    size_t total = 0;
    for (int index = 0; index < 2; ++index) {
        TRoot worker(2, index);
        worker.p.node.SingleQueenMate_WhiteMoves<true>();
        const std::set<std::string> own = worker.Keys();
        EXPECT_LT(own.size(), all.size()) << index;
        total += own.size();
        joined.insert(own.begin(), own.end());
    }
    EXPECT_EQ(total, joined.size());
    EXPECT_EQ(joined, all);
}

// The stop block before each root move: a stop for all threads ends the search without a
// key; a served next-move request for a depth beyond the node ends it too; one the node is
// deep enough for lets it go on and puts the saved request back.
TEST(SingleQueenMateSearch, StopAndNextMoveRequests)
{
    const auto request = [](TProblem& problem, uint8_t level, uint16_t depth) {
        problem.m_nSavedStopLevel = 0;
        problem.m_shSavedStopThread = TProblem::ALL_THREADS;
        problem.m_nRequestDepth = depth;
        problem.m_nRequestKind = 1;
        problem.m_nRequestTime = (uint64_t)std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        problem.m_shStopThread = TProblem::ALL_THREADS;
        problem.m_nStopLevel = level;
    };
    {
        TRoot stopped;
        request(stopped.p.problem, 3, 0);
        EXPECT_EQ(stopped.p.node.SingleQueenMate_WhiteMoves<true>(), 0);
        EXPECT_TRUE(stopped.Keys().empty());
    }
    {
        TRoot deeper;
        request(deeper.p.problem, 2, 5);
        EXPECT_EQ(deeper.p.node.SingleQueenMate_WhiteMoves<true>(), 0);
        EXPECT_TRUE(deeper.Keys().empty());
    }
    {
        TRoot served;
        const std::set<std::string> all = [] {
            TRoot whole;
            whole.p.node.SingleQueenMate_WhiteMoves<true>();
            return whole.Keys();
        }();
        request(served.p.problem, 2, 3);
        EXPECT_EQ(served.p.node.SingleQueenMate_WhiteMoves<true>(), 1);
        EXPECT_EQ(served.Keys(), all);
        EXPECT_EQ(served.p.problem.m_nStopLevel.load(), 0);
    }
}

}  // namespace
