#pragma once
// The level threads' way into the forced-mate node: the record's level, other-heuristics mode
// and quicker-mate class are checked, and the grid node its switches name is called through
// one table of function pointers, made from the grid's rows. TNodeCall gives
// `template <bool WithMoveLog, short LookForQuickerMateDepth, signed char RegisterMode,
// unsigned char FFMLevel, signed char VerifyHeuristics, bool ExtraStep> static bool
// Run(TChessboard&)`: the engine's runs the grid node (ffm_dispatch.cpp); the tests of the
// table give one that notes the switches it was called with.

#include <cstdint>
#include <stdexcept>

#include "chess/board/core/chessboard.h"
#include "chess/forcedmate/ffm_instance_table.h"
#include "chess/forcedmate/ffm_split.h"

namespace ffm_dispatch {

constexpr int ClassIndex(int16_t s) { return s == 9 ? 0 : s == 11 ? 1 : s == 32767 ? 2 : -1; }

// Index of a grid node: level, mode, logging, register mode, queen-move cap, class.
constexpr int GridIndex(unsigned L, int D, bool A, int C, bool F, int16_t S)
{
    return ((((int)L * 3 + (D + 1)) * 2 + (A ? 1 : 0)) * 2 * 2 * 3) + ((C ? 0 : 1) * 2 + (F ? 1 : 0)) * 3 +
           ClassIndex(S);
}

template <class TNodeCall>
struct TGridTable {
    using TLeaf = bool (*)(TChessboard&);
    TLeaf leaf[720] = {};
    constexpr TGridTable()
    {
#define FFM_GRID_LEAF(A, S, C, L, D, F) \
    leaf[GridIndex(L, D, A, C, F, S)] = &TNodeCall::template Run<A, S, C, L, D, F>;
        FFM_GRID(FFM_GRID_LEAF)
#undef FFM_GRID_LEAF
    }
};

template <class TNodeCall>
inline constexpr TGridTable<TNodeCall> s_grid{};

}  // namespace ffm_dispatch

// Runs the grid node the record's switches name on the record's node; std::runtime_error for
// a level above 9, a mode outside -1 .. 1 or a class other than 9, 11 and 32767.
template <class TNodeCall>
bool FFMDispatch(TChessboard::TThreadInfoForMultithreadingLevelsFFM& record)
{
    using namespace ffm_dispatch;
    if (record.m_ucLevel > 9)
        throw std::runtime_error("Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for bAllowExceptions");
    const signed char D = record.VerifyHeuristics;
    if (D < -1 || D > 1)
        throw std::runtime_error("Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for VerifyHeuristics");
    const int16_t S = record.m_shLookForQuickerMateDepth;
    if (ClassIndex(S) < 0)
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for m_shLookForQuickerMateDepth");
    return s_grid<TNodeCall>.leaf[GridIndex(record.m_ucLevel, D, record.m_bLogMoves, record.m_cRegisterMode != 0,
                                            record.m_bExtraStep, S)](*record.m_pChessboard);
}
