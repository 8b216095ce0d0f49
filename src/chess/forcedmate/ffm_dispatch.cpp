// The level threads' way into the forced-mate node: a dispatcher per level checks the record's
// other-heuristics mode and quicker-mate class and calls the grid node its switches name
// through one table of function pointers. The node bodies live in the grid's instance files;
// this file only names them.
#include <stdexcept>

#include "chess/board/core/chessboard.h"
#include "chess/forcedmate/ffm_instance_table.h"
#include "chess/forcedmate/ffm_split.h"

namespace {

using TLeaf = bool (*)(TChessboard&);

template <bool A, short S, signed char C, unsigned char L, signed char D, bool F>
bool RunGridNode(TChessboard& node)
{
    return node.FindForcedMate<A, false, S, C, L, D, false, F>(32767);
}

constexpr int ClassIndex(int16_t s) { return s == 9 ? 0 : s == 11 ? 1 : s == 32767 ? 2 : -1; }

// Index of a grid node: level, mode, logging, register mode, queen-move cap, class.
constexpr int GridIndex(unsigned L, int D, bool A, int C, bool F, int16_t S)
{
    return ((((int)L * 3 + (D + 1)) * 2 + (A ? 1 : 0)) * 2 * 2 * 3) + ((C ? 0 : 1) * 2 + (F ? 1 : 0)) * 3 +
           ClassIndex(S);
}

struct TGridTable {
    TLeaf leaf[720] = {};
    constexpr TGridTable()
    {
#define FFM_GRID_LEAF(A, S, C, L, D, F) leaf[GridIndex(L, D, A, C, F, S)] = &RunGridNode<A, S, C, L, D, F>;
        FFM_GRID(FFM_GRID_LEAF)
#undef FFM_GRID_LEAF
    }
};

constexpr TGridTable s_grid;

}  // namespace

template <unsigned char L>
bool TChessboard::FindForcedMateDispatcher(TThreadInfoForMultithreadingLevelsFFM* record) const
{
    const signed char D = record->VerifyHeuristics;
    if (D < -1 || D > 1)
        throw std::runtime_error("Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for VerifyHeuristics");
    const int16_t S = record->m_shLookForQuickerMateDepth;
    if (ClassIndex(S) < 0)
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for m_shLookForQuickerMateDepth");
    return s_grid.leaf[GridIndex(L, D, record->m_bLogMoves, record->m_cRegisterMode != 0, record->m_bExtraStep, S)](
        *record->m_pChessboard);
}

template bool TChessboard::FindForcedMateDispatcher<0>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<1>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<2>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<3>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<4>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<5>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<6>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<7>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<8>(TThreadInfoForMultithreadingLevelsFFM*) const;
template bool TChessboard::FindForcedMateDispatcher<9>(TThreadInfoForMultithreadingLevelsFFM*) const;
