// Tests every forced-mate node makes about its line: a return to the starting position with
// one black pawn captured, and whether a next-move request concerns this thread.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "chess/forcedmate/ffm_split.h"
#include "chess/forcedmate/forcedmate_impl.h"
#include "chess/problems/problem.h"
#include "chess/util/cpu_count.h"

using namespace forced_mate;
using namespace board_lines;

namespace {

// Whether two boards agree on every square but `skip`.
bool SameBut(const unsigned char* a, const unsigned char* b, int skip)
{
    for (int sq = 0; sq < 64; ++sq)
        if (sq != skip && a[sq] != b[sq]) return false;
    return true;
}

int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

template <char chLinePlies, bool bReserved2, bool bReserved3>
bool TChessboard::IsStartingPosRepWithOnePieceCaptured() const
{
    const TThreadInfo& info = GetThreadInfo();
    // White's one capture must have taken a plain black pawn: a pawn held by the no-advance mark
    // is left out here as the piece counts leave it out.
    if ((m_byFlags & 0x3C) != 0x10 || info.m_arCapturedByWhite[0] != BP) return false;
    const int q = info.m_arCaptureSquaresByWhite[0];
    if (q >= 16 && KingDistance(q, BlackKingSquare()) > 1) return false;
    const TChessboard* root = info.m_pSearchRootBoard;
    if (root && SameBut(m_arBoard, root->m_arBoard, q)) return true;
    const int played = m_nTaskPlies - m_nPliesLeft;
    const TChessboard* boards = m_pStack->m_pBoards;
    for (int k = 1; k <= chLinePlies / 2; ++k) {
        if (played < 2 * k) return false;
        const TChessboard& earlier = boards[m_nTaskPlies - (2 * k - 1)];
        if (earlier.m_byFlags & 0x3C) {
            if (k == chLinePlies / 2) return false;
            continue;
        }
        if (SameBut(m_arBoard, earlier.m_arBoard, q)) return true;
    }
    return false;
}

bool TChessboard::IsNextMoveOnThisOrItsMTLThread() const
{
    TProblem& problem = *m_pProblem;
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) != 2) return false;
    const TThreadInfo& info = GetThreadInfo();
    problem.LockStop();
    const int16_t target = problem.m_shStopThread.load(std::memory_order_relaxed);
    const uint64_t time = problem.m_nRequestTime;
    const bool live = problem.m_nStopLevel.load(std::memory_order_relaxed) == 2;
    problem.UnlockStop();
    if (!live) return false;
    if (target != TProblem::ALL_THREADS && target != info.m_shThreadId) {
        // One of the threads this thread starts at the next multithreading level?
        const int k = (m_nTaskPlies - m_nPliesLeft) / 2;
        if (k >= problem.m_nMultithreadingLevels) return false;
        // The numbering of the split itself: under the auxiliary-search flag its count (which
        // no move list bounds) widens the blocks.
        const unsigned orig = problem.GetOrigNumOfThreads();
        const unsigned count =
            problem.m_bAuxMate ? FFMSplitThreadCount(0, info.m_nThreadsPerLevel, orig, true,
                                                     g_nThreads.load(std::memory_order_relaxed), problem.m_bBruteForce)
                               : 0;
        const int64_t first = FFMFirstChildNumber(info.m_shThreadId, info.m_nThreadsPerLevel, orig, (unsigned)k,
                                                  problem.m_bAuxMate, problem.m_bBruteForce, count);
        const int threads = (int)orig;
        if (target < first || target > first + threads) return false;
    }
    if (NowSeconds() - (int64_t)time < 1001) return true;
    problem.LockStop();
    const bool withdraw = problem.m_nStopLevel.load(std::memory_order_relaxed) == 2 &&
                          NowSeconds() - (int64_t)problem.m_nRequestTime > 1000;
    if (withdraw) {
        problem.m_shStopThread.store(problem.m_shSavedStopThread, std::memory_order_relaxed);
        problem.m_nStopLevel.store(problem.m_nSavedStopLevel, std::memory_order_relaxed);
    }
    problem.UnlockStop();
    return !withdraw;
}

template bool TChessboard::IsStartingPosRepWithOnePieceCaptured<6, true, true>() const;
