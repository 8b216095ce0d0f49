/*
 * Sets up, sizes, exchanges and rebinds the base part of a register. The memory limits come from
 * the global per-problem setting and are worked out at construction and again on each
 * UpdateMemSettings. Binding to a different board empties the stored results but keeps the limits.
 * No method here takes a lock, so callers must keep other threads away during a swap or a
 * rebinding.
 */
#include "chess/registers/chessboard_register.h"

#include <cstring>
#include <utility>

#include "chess/util/options.h"

template <bool bUnused>
TChessboardRegister<bUnused>::TChessboardRegister()
{
    // The solved-problem record carries its marker at offsets 16 and 40.
    const uint16_t marker = 1041;
    std::memcpy(m_solvedProblem + 16, &marker, 2);
    std::memcpy(m_solvedProblem + 40, &marker, 2);
    // Called directly, because a virtual call from a base constructor cannot reach an override.
    ComputeMemSettings();
}

template <bool bUnused>
void TChessboardRegister<bUnused>::ComputeMemSettings()
{
    constexpr uint64_t MAX_BYTES = 2147483648ull;  // 2 GiB
    // Widened before multiplying: 4096 MB is 2^32 bytes, which would wrap to 0 in 32 bits.
    uint64_t bytes = (uint64_t)g_ulMaxMemPerProblemMBs * 1048576ull;
    m_nMaxMemBytes = bytes >= MAX_BYTES ? MAX_BYTES : bytes;
    m_nMemBudget = (uint64_t)((double)m_nMaxMemBytes * 0.73);
    // At the 2 GiB cap the budget is 1567663063 bytes, which gives 23053868 elements.
    m_nMaxElements = (uint32_t)(m_nMemBudget / 68);
}

template <bool bUnused>
void TChessboardRegister<bUnused>::UpdateMemSettings()
{
    ComputeMemSettings();
}

template <bool bUnused>
void TChessboardRegister<bUnused>::Swap(TChessboardRegister& other)
{
    using std::swap;
    static_cast<TSolvedSubproblemMap<bUnused>&>(*this).swap(other);
    swap(m_mainBoard, other.m_mainBoard);
    swap(m_bSubproblemsLoaded, other.m_bSubproblemsLoaded);
    swap(m_bTemporary, other.m_bTemporary);
    // std::swap does not take atomics; exchange hands over this object's value and returns the
    // other's.
    m_bStoreShortDepths = other.m_bStoreShortDepths.exchange(m_bStoreShortDepths.load());
    swap(m_id, other.m_id);
    swap(m_solvedProblem, other.m_solvedProblem);
    swap(m_vecSolutions, other.m_vecSolutions);
    swap(m_bSolutionsFlag, other.m_bSolutionsFlag);
    swap(m_strSubproblemDBFilename, other.m_strSubproblemDBFilename);
    swap(m_strProblemDBFilename, other.m_strProblemDBFilename);
    m_nSubproblemElements = other.m_nSubproblemElements.exchange(m_nSubproblemElements.load());
    m_nDoubtfulElements = other.m_nDoubtfulElements.exchange(m_nDoubtfulElements.load());
    swap(m_nMaxMemBytes, other.m_nMaxMemBytes);
    swap(m_nMemBudget, other.m_nMemBudget);
    swap(m_nMaxElements, other.m_nMaxElements);
    swap(m_pAggregated, other.m_pAggregated);
}

template <bool bUnused>
int TChessboardRegister<bUnused>::UpdateMainBoard(const unsigned char* board, TProblem* problem)
{
    (void)problem;
    if (std::memcmp(board, m_mainBoard, sizeof m_mainBoard) == 0) return 0;
    std::memcpy(m_mainBoard, board, sizeof m_mainBoard);
    m_id.UpdateBoard(m_mainBoard);
    // Offsets 2 and 3 of the record: the single-solution and the all-solutions flags.
    this->clear();
    // Only the flags are reset; the markers at 16 and 40 must survive.
    m_solvedProblem[2] = m_solvedProblem[3] = 0;
    m_vecSolutions.clear();
    m_nSubproblemElements = 0;
    m_nDoubtfulElements = 0;
    m_bStoreShortDepths = true;
    return 1;
}

// The header declares this instantiation extern, so the method bodies have to be emitted here.
template class TChessboardRegister<false>;
