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
    const std::size_t count = m_solutions.size();
    if (((m_nOptions & PO_STOPONDUAL) && count >= 2) || ((m_nOptions & PO_STOPON3SOL) && count >= 3) ||
        ((m_nOptions & PO_STOPON4SOL) && count >= 4))
        StopAllThreads();
}
