// Probes of the move orderings: the white or the black ordering run on one position outside a
// search, for looking at what an ordering does with a position. The application never calls
// them; they drive the orderings the search uses, on the problem's own boards.
#include <atomic>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

std::atomic<bool> g_bIsRawDebugCheckerActive{true};
std::atomic<bool> g_bFastDebugging{false};

namespace {

// The debugging switches as the white-ordering probe wants them while it runs; on every way
// out the raw checker is switched on and fast debugging off.
class TProbeDebugSwitches {
public:
    TProbeDebugSwitches()
    {
        g_bIsRawDebugCheckerActive = false;
        g_bFastDebugging = true;
    }
    ~TProbeDebugSwitches()
    {
        g_bIsRawDebugCheckerActive = true;
        g_bFastDebugging = false;
    }
    TProbeDebugSwitches(const TProbeDebugSwitches&) = delete;
    TProbeDebugSwitches& operator=(const TProbeDebugSwitches&) = delete;
};

}  // namespace

void TProblem::TestSBM(const char* fen, uint16_t halfMoves, TMove move, bool, bool finalPass)
{
    TProblem problem(fen, (uint16_t)(halfMoves / 2 + 1));
    TChessboard* board = TestSBMExtIntro(&problem);
    TChessboard* copy = TestBindNewBoard(board);
    if (finalPass) copy->m_byMode = 2;
    if (board->m_chWhiteKingChecker == NO_SQUARE) TestSBMExtOutro(copy, move);
}

TChessboard* TProblem::TestBindNewBoard(TChessboard* board)
{
    TChessboard local;
    TChessboard* copy = board->MakeChildCopy(local);
    // A board without a node stack has no slot to bind the copy in.
    return copy == &local ? nullptr : copy;
}

TChessboard* TProblem::TestSBMExtIntro(TProblem* problem)
{
    if (problem->LazyChessboardCreation()) problem->m_pCurrentChessboard = problem->m_pChessboard;
    TChessboard* board = problem->GetCurrentChessboard();
    problem_board::FillKingInfo(*board, false);
    return board;
}

int TProblem::TestSBMExtOutro(TChessboard* board, TMove)
{
    MakeWhiteNullMoveOnCopy(*board);
    TMove answers[mate_search::MOVE_LIST_CAPACITY + 1];
    const int n = short_mates::GenerateReplies(*board, answers);
    bool dropped = false;
    // The ordering of the forced-mate search without the other heuristics.
    return board->SortBlackMoves<false, 0, false>(n, answers, dropped);
}

TChessboard* TProblem::TestSWMIntro(TProblem* problem)
{
    problem->m_tempRegister.SetBucketCount(TempRegisterBucketCount(problem->m_nHalfMoves));
    TChessboard* board = TestSBMExtIntro(problem);
    board->m_nHeuristicsParams = board->CalcHeuristicsParams<false>();
    return board;
}

TMoves<TMove> TProblem::TestSWMOutro(TChessboard* board, const char* moves)
{
    TProbeDebugSwitches switches;
    board->m_nHeuristicsParams = board->CalcHeuristicsParams<false>();
    TChessboard* node = moves ? board->MakeMoves<true>(moves, nullptr, nullptr, nullptr) : board;
    TMoves<TMove> ordered;
    if (!node) return ordered;
    TMove list[mate_search::MOVE_LIST_CAPACITY + 1];
    int n = mate_search::GenerateWhiteMoves(*node, list);
    if (n > 0) {
        int mates = 0;
        unsigned char best = 0;
        n = node->SortWhiteMoves(n, list, mates, best, false, nullptr);
    }
    for (int i = 0; i < n; ++i) ordered.push_back(list[i]);
    return ordered;
}
