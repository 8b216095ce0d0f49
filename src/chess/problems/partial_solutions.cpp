// Key moves that search threads report as proven.
#include "chess/problems/problem.h"

#include <mutex>

void TProblem::PartialSolutionFound(TMove move)
{
    std::lock_guard<std::recursive_mutex> lock(g_csPartialSolutionFound);
    for (const TMove& known : m_solutions)
        if (known == move) return;
    if (m_pSolutionSlot) {
        // The window's preview reads the slot without the mutex: the move is stored before the
        // count that publishes it.
        TSolutionSlot& slot = *static_cast<TSolutionSlot*>(m_pSolutionSlot);
        const unsigned char index = slot.m_nWriteIndex.fetch_add(1);
        if (index < 255) {
            slot.m_arMoves[index] = move;
            slot.m_nPublished.fetch_add(1);
        }
    }
    m_solutions.push_back(move);
    if (StopOnSolutionCount(m_solutions.size())) StopAllThreads();
}

bool TProblem::StopOnSolutionCount(std::size_t count) const
{
    if (m_bNestedAllSolutions) return false;
    const uint32_t options = m_nOptions;
    return ((options & PO_STOPONDUAL) && count >= 2) || ((options & PO_STOPON3SOL) && count >= 3) ||
           ((options & PO_STOPON4SOL) && count >= 4);
}
