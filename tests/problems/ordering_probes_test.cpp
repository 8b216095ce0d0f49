// The probes that run the white or the black ordering on one position outside a search.

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/util/options.h"
#include "problems/support/problem_test_support.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// White's moves of the initial position and of the position after 1. e4 e5 (the published
// counts of legal moves: 20 and 29), each move once, with the debugging switches left as the
// probe promises.
TEST(OrderingProbes, WhiteOrderingProbeListsWhitesMovesAfterTheGivenLine)
{
    const struct {
        const char* line;
        size_t moves;
    } cases[] = {{nullptr, 20}, {"1. e2-e4 e7-e5", 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "initial position");
        TProblem problem(START, 3);
        TChessboard* board = TProblem::TestSWMIntro(&problem);
        ASSERT_EQ(board, problem.GetCurrentChessboard());
        g_bIsRawDebugCheckerActive = false;
        g_bFastDebugging = true;
        const TMoves<TMove> moves = TProblem::TestSWMOutro(board, c.line);
        EXPECT_EQ(moves.size(), c.moves);
        std::set<TMove> distinct(moves.begin(), moves.end());
        EXPECT_EQ(distinct.size(), moves.size());
        EXPECT_TRUE(g_bIsRawDebugCheckerActive);
        EXPECT_FALSE(g_bFastDebugging);
    }
}

// The black-ordering probe: the copy bound in the board's stack slot, White's pass made on it
// and Black's 20 answers of the initial position ordered there; the board itself unchanged.
TEST(OrderingProbes, BlackOrderingProbeOrdersBlacksAnswersAfterWhitesPass)
{
    TProblem problem(START, 3);
    TChessboard* board = TProblem::TestSBMExtIntro(&problem);
    TChessboard* copy = TProblem::TestBindNewBoard(board);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy, &board->m_pStack->m_pBoards[board->m_nPliesLeft]);
    EXPECT_EQ(copy->m_pParent, board);
    const int kept = TProblem::TestSBMExtOutro(copy, TMove{0, 0, 0, 0});
    EXPECT_GE(kept, 1);
    EXPECT_LE(kept, 20);
    EXPECT_FALSE(copy->IsWhiteToMove());
    EXPECT_EQ(copy->m_lastMove.from, copy->m_lastMove.to);
    EXPECT_TRUE(board->IsWhiteToMove());
    EXPECT_EQ(board->m_nPliesLeft, 5);

    // The whole probe on a temporary problem, with White in check (nothing to order) or not.
    TProblem::TestSBM(START, 4, TMove{0, 0, 0, 0}, false, true);
    TProblem::TestSBM("4k3/8/8/8/8/8/4r3/4K3", 4, TMove{0, 0, 0, 0}, false, false);
}

// The black-ordering probe orders the answers as the forced-mate search without the other
// heuristics does: it makes no doubtful-mate verification. King and rook against the lone
// king, far too far apart for a mate in four: the verification of the main search calls every
// answer hopeless and refutes the node (-2); the probe ranks Black's eight king moves.
TEST(OrderingProbes, BlackOrderingProbeMakesNoDoubtfulMateVerification)
{
    TProblem problem("8/8/8/4k3/8/8/8/K6R", 4);
    TChessboard* board = TProblem::TestSBMExtIntro(&problem);
    TChessboard* copy = TProblem::TestBindNewBoard(board);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TProblem::TestSBMExtOutro(copy, TMove{0, 0, 0, 0}), 8);
}

class OrderingProbesOnFile : public TempDirTest {};

// A problem read from a file, still on the shared board, gets its own board with its squares
// and its king information (here White in check from a1) before an ordering runs on it.
TEST_F(OrderingProbesOnFile, ProbesPrepareABoardOfTheProblemsOwn)
{
    WriteFileBytes("c.cp",
                   "3 #2 { FEN: k7/8/8/8/8/8/8/r6K }\n"
                   "5 #3 { FEN: 7k/8/5K2/8/8/8/8/6R1 }\n");
    TProblems problems;
    std::atomic<bool> lock{false};
    TProblem::ReadProblems(L"c.cp", problems, lock, false, true);
    TProblem& a = *problems.m_mapProblems[3];
    ASSERT_FALSE(a.HasOwnBoard());
    problems.m_mapProblems[5]->GetChessboard();  // the shared board now shows the other one
    TChessboard* board = TProblem::TestSWMIntro(&a);
    EXPECT_TRUE(a.HasOwnBoard());
    EXPECT_EQ(board, a.GetChessboard());
    EXPECT_EQ(board->m_pProblem, &a);
    EXPECT_EQ(board->m_arBoard[0], BR);
    EXPECT_EQ(board->m_chWhiteKingChecker, 0);
    EXPECT_EQ(board->m_nPliesLeft, 3);
    // White's only moves out of the rook's check: Kg2 and Kh2.
    EXPECT_EQ(TProblem::TestSWMOutro(board, nullptr).size(), 2u);
}

}  // namespace
