// Entry of the forced-mate search after White's first move: the thread's level and the
// problem's quicker-mate depth choose the entry node, which searches only the key move.
#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

template <bool log, int otherHeuristics>
bool TChessboard::RunFindForcedMateAfterFirstMove()
{
    constexpr signed char D = (signed char)otherHeuristics;
    const bool userDepth = m_pProblem->m_shLookForQuickerMateDepth >= 0;
    switch (GetThreadInfo().m_nFFMLevel) {
#define FFM_RUN(L, S)                                                                                  \
    case L:                                                                                            \
        return userDepth ? FindForcedMate<log, true, -32767, 1, L, D, true, false>(32767)              \
                         : FindForcedMate<log, true, S, 1, L, D, true, false>(32767);
        FFM_RUN(0, -9)
        FFM_RUN(1, -9)
        FFM_RUN(2, -9)
        FFM_RUN(3, -9)
        FFM_RUN(4, -9)
        FFM_RUN(5, -9)
        FFM_RUN(6, -9)
        FFM_RUN(7, -11)
        FFM_RUN(8, -11)
        FFM_RUN(9, -11)
#undef FFM_RUN
    default:
        // Above 9 there is no level.
        return false;
    }
}

template bool TChessboard::RunFindForcedMateAfterFirstMove<false, 1>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<false, 0>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<false, -1>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<true, 1>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<true, 0>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<true, -1>();
