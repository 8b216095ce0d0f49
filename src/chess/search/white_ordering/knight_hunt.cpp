// The knight hunt at the root of the search (see knight_hunt.h).
#include "chess/search/white_ordering/knight_hunt.h"

#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/threads/thread_info.h"

bool ShouldHuntKnightAtRoot(TChessboard& node)
{
    using B = TChessboard;
    const unsigned char* c = node.m_arPieceCount;
    const TThreadInfo& info = node.GetThreadInfo();
    if (node.m_nPliesLeft != node.m_nTaskPlies || !(node.m_nSpecialHeuristics & B::SH_CAPTUREKNIGHT))
        return false;
    // Black without pawns on the board: a pawn held by the no-advance mark stands there as a
    // pawn (it guards, captures and promotes by a capture, though it cannot advance), and the
    // piece counts leave it out by rule, so the board is asked: it bars the hunt as a plain
    // pawn does.
    if (!c[B::PC_BN] || node.HasAnyBlackPawn() || c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN] != 1)
        return false;
    if (info.m_bCaptureKnightParam || info.m_bDefaultHeuristicsRun) return false;
    return !node.ShouldUseGlobalRegister<0, false>();
}

TMove HuntKnightAtRoot(TChessboard& node)
{
    TThreadInfo& info = node.GetThreadInfo();
    TProblem& problem = *node.m_pProblem;
    const uint16_t plies = node.m_nPliesLeft;
    const uint32_t buckets = TProblem::TempRegisterBucketCount(node.m_nTaskPlies);

    TAggregatedTemporaryChessboardRegister own;
    own.m_pProblem = &problem;
    own.UpdateMemSettings();
    own.SetBucketCount(buckets);
    struct TRestore {
        TChessboard& node;
        TThreadInfo& info;
        TAggregatedTemporaryChessboardRegister& own;
        ~TRestore()
        {
            Swap(node.m_pProblem->m_tempRegister, own);
            info.m_shCaptureKnightPlyBase = 0;
            info.m_shCaptureKnightDepth = 0;
            info.m_bCaptureKnightParam = 0;
            node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
        }
    };
    Swap(problem.m_tempRegister, own);
    TRestore restore{node, info, own};
    info.m_bCaptureKnightParam = 1;
    node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();

    for (uint16_t depth = 1; 2 * depth <= plies; depth = (uint16_t)(depth + 2)) {
        info.m_shCaptureKnightPlyBase = (uint16_t)(plies - depth);
        info.m_shCaptureKnightDepth = depth;
        TMove move{0, 0, 0, 0};
        if (node.CaptureKnight_WhiteMoves(depth, move, true) == 1) return move;
        // What this depth stored is of no use to the next: the hunt's register starts afresh.
        problem.m_tempRegister.clear(0);
        problem.m_tempRegister.SetBucketCount(buckets);
    }
    return TMove{0, 0, 0, 0};
}
