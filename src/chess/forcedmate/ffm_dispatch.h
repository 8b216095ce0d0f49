#pragma once
// The level threads' way into the forced-mate node: the record's switches, run-time values, are
// turned back into the one node they name (a grid node, or a level-2 node of class -11 or -32767
// without logging, in register mode 1 and other-heuristics mode 0). The level switch is the thread
// side's (ffm_dispatch::RunByLevel); then three layers of TChessboard::FindForcedMateDispatcher
// each read some of the record's fields and tail-call the next: the level dispatcher reads the
// other-heuristics mode, the mode dispatcher the logging, register and cap bytes, and the leaf
// dispatcher the quicker-mate class, calling the node. TNodeCall, the last template argument of
// each layer, gives `template <bool WithMoveLog, short LookForQuickerMateDepth, signed char
// RegisterMode, unsigned char FFMLevel, signed char VerifyHeuristics, bool ExtraStep> static bool
// Run(TChessboard&)`: by default TFFMGridNode, which runs the grid node (its bodies live in the
// grid's instance files); the tests of the table give one that notes the switches it was called
// with. The switches are resolved once per level thread, never per node.

#include <cstdint>
#include <stdexcept>

#include "chess/board/core/chessboard.h"
#include "chess/forcedmate/ffm_split.h"

struct TChessboard::TFFMGridNode {
    template <bool WithMoveLog, short LookForQuickerMateDepth, signed char RegisterMode, unsigned char FFMLevel,
              signed char VerifyHeuristics, bool ExtraStep>
    static bool Run(TChessboard& node)
    {
        return node.FindForcedMate<WithMoveLog, false, LookForQuickerMateDepth, RegisterMode, FFMLevel,
                                   VerifyHeuristics, false, ExtraStep>(32767);
    }
};

template <unsigned char L, class TNodeCall>
bool TChessboard::FindForcedMateDispatcher(TThreadInfoForMultithreadingLevelsFFM* record) const
{
    switch (record->VerifyHeuristics) {
    case 1: return FindForcedMateDispatcher<L, 1, TNodeCall>(record);
    case 0: return FindForcedMateDispatcher<L, 0, TNodeCall>(record);
    case -1: return FindForcedMateDispatcher<L, -1, TNodeCall>(record);
    default:
        throw std::runtime_error("Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for VerifyHeuristics");
    }
}

// Every byte value selects one of the eight leaves: a non-zero register byte is mode 1.
template <unsigned char L, signed char D, class TNodeCall>
bool TChessboard::FindForcedMateDispatcher(TThreadInfoForMultithreadingLevelsFFM* record) const
{
    const bool A = record->m_bLogMoves, C = record->m_cRegisterMode != 0, F = record->m_bExtraStep;
    if (A) {
        if (C) return F ? FindForcedMateDispatcher<L, D, true, 1, true, TNodeCall>(record)
                        : FindForcedMateDispatcher<L, D, true, 1, false, TNodeCall>(record);
        return F ? FindForcedMateDispatcher<L, D, true, 0, true, TNodeCall>(record)
                 : FindForcedMateDispatcher<L, D, true, 0, false, TNodeCall>(record);
    }
    if (C) return F ? FindForcedMateDispatcher<L, D, false, 1, true, TNodeCall>(record)
                    : FindForcedMateDispatcher<L, D, false, 1, false, TNodeCall>(record);
    return F ? FindForcedMateDispatcher<L, D, false, 0, true, TNodeCall>(record)
             : FindForcedMateDispatcher<L, D, false, 0, false, TNodeCall>(record);
}

template <unsigned char L, signed char D, bool A, signed char C, bool F, class TNodeCall>
bool TChessboard::FindForcedMateDispatcher(TThreadInfoForMultithreadingLevelsFFM* record) const
{
    // The negative classes of the level-2 search without logging, in register mode 1 and
    // other-heuristics mode 0 (the queen-capture fallback's), whose nodes split too.
    if constexpr (L == 2 && D == 0 && !A && C == 1 && !F) {
        switch (record->m_shLookForQuickerMateDepth) {
        case -11: return TNodeCall::template Run<false, -11, 1, 2, 0, false>(*record->m_pChessboard);
        case -32767: return TNodeCall::template Run<false, -32767, 1, 2, 0, false>(*record->m_pChessboard);
        default: break;
        }
    }
    switch (record->m_shLookForQuickerMateDepth) {
    case 32767: return TNodeCall::template Run<A, 32767, C, L, D, F>(*record->m_pChessboard);
    case 11: return TNodeCall::template Run<A, 11, C, L, D, F>(*record->m_pChessboard);
    case 9: return TNodeCall::template Run<A, 9, C, L, D, F>(*record->m_pChessboard);
    default:
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for m_shLookForQuickerMateDepth");
    }
}

namespace ffm_dispatch {

// The thread side's level switch: the level dispatcher of the record's level, called on the
// record's node; std::runtime_error for a level above 9.
template <class TNodeCall>
bool RunByLevel(TChessboard::TThreadInfoForMultithreadingLevelsFFM& record)
{
    const TChessboard& node = *record.m_pChessboard;
    switch (record.m_ucLevel) {
    case 0: return node.FindForcedMateDispatcher<0, TNodeCall>(&record);
    case 1: return node.FindForcedMateDispatcher<1, TNodeCall>(&record);
    case 2: return node.FindForcedMateDispatcher<2, TNodeCall>(&record);
    case 3: return node.FindForcedMateDispatcher<3, TNodeCall>(&record);
    case 4: return node.FindForcedMateDispatcher<4, TNodeCall>(&record);
    case 5: return node.FindForcedMateDispatcher<5, TNodeCall>(&record);
    case 6: return node.FindForcedMateDispatcher<6, TNodeCall>(&record);
    case 7: return node.FindForcedMateDispatcher<7, TNodeCall>(&record);
    case 8: return node.FindForcedMateDispatcher<8, TNodeCall>(&record);
    case 9: return node.FindForcedMateDispatcher<9, TNodeCall>(&record);
    default:
        throw std::runtime_error("Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for bAllowExceptions");
    }
}

}  // namespace ffm_dispatch
