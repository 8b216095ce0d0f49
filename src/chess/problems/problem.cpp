#include "chess/problems/problem.h"

#include <cstring>

TProblem::TProblem(const TChessboard* board)
{
    m_pChessboard = new TChessboard;
    if (board)
        *m_pChessboard = *board;
    else
        std::memset(static_cast<void*>(m_pChessboard), 0, sizeof(TChessboard));
    m_pChessboard->m_pProblem = this;
}

TProblem::~TProblem() { delete m_pChessboard; }

bool TProblem::ForceSetStopThreadUnlessStop(uint8_t level, int16_t thread)
{
    LockStop();
    bool set = m_nStopLevel.load(std::memory_order_relaxed) <= 2;
    if (set) {
        m_shStopThread.store(thread, std::memory_order_relaxed);
        m_nStopLevel.store(level, std::memory_order_relaxed);
    }
    UnlockStop();
    return set;
}

namespace {

void SetStopForAll(TProblem& problem, uint8_t level)
{
    problem.LockStop();
    problem.m_shStopThread.store(TProblem::ALL_THREADS, std::memory_order_relaxed);
    problem.m_nStopLevel.store(level, std::memory_order_relaxed);
    problem.UnlockStop();
}

}  // namespace

void TProblem::PauseAllThreads() { SetStopForAll(*this, 1); }
void TProblem::UnpauseAllThreads() { SetStopForAll(*this, 0); }
void TProblem::StopAllThreads() { SetStopForAll(*this, 3); }
