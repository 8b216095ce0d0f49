// The stop block of a problem: one request (level and addressed thread) under a byte spin flag.
#include "chess/problems/problem.h"

#include <ctime>

namespace {

// Takes the flag and returns the level in force.
unsigned char Lock(TProblem& problem)
{
    problem.LockStop();
    return problem.m_nStopLevel.load(std::memory_order_relaxed);
}

}  // namespace

// A polite request: refused while a higher level, or the same level for another thread, holds.
unsigned char TProblem::TrySetStopThread(unsigned char level, int16_t thread)
{
    unsigned char current = Lock(*this);
    unsigned char result;
    if (current > level) {
        result = 0;
    } else if (thread != ALL_THREADS && current == level && m_shStopThread != thread) {
        result = 0;
    } else if (m_shStopThread == thread && current == level) {
        result = 255;
    } else {
        m_shStopThread = thread;
        m_nStopLevel.store(level, std::memory_order_relaxed);
        result = 1;
    }
    UnlockStop();
    return result;
}

bool TProblem::ForceSetStopThreadUnlessStop(unsigned char level, int16_t thread)
{
    bool set = Lock(*this) <= 2;
    if (set) {
        m_shStopThread = thread;
        m_nStopLevel.store(level, std::memory_order_relaxed);
    }
    UnlockStop();
    return set;
}

bool TProblem::ForceSetStopThreadUnlessFullStop(unsigned char level, int16_t thread)
{
    bool set = !(Lock(*this) >= 3 && m_shStopThread == ALL_THREADS);
    if (set) {
        m_shStopThread = thread;
        m_nStopLevel.store(level, std::memory_order_relaxed);
    }
    UnlockStop();
    return set;
}

void TProblem::PauseAllThreads()
{
    Lock(*this);
    m_shStopThread = ALL_THREADS;
    m_nStopLevel.store(1, std::memory_order_relaxed);
    UnlockStop();
}

void TProblem::UnpauseAllThreads()
{
    Lock(*this);
    m_shStopThread = ALL_THREADS;
    m_nStopLevel.store(0, std::memory_order_relaxed);
    UnlockStop();
}

void TProblem::StopAllThreads()
{
    Lock(*this);
    m_shStopThread = ALL_THREADS;
    m_nStopLevel.store(3, std::memory_order_relaxed);
    UnlockStop();
}

void TProblem::ResetStopBlock()
{
    Lock(*this);
    m_shStopThread = ALL_THREADS;
    m_nStopLevel.store(m_bPauseRequested.load(std::memory_order_relaxed) ? 1 : 0, std::memory_order_relaxed);
    UnlockStop();
}

// Takes a thread's request back; a stop of all threads (or of another thread) stays.
bool TProblem::ClearThreadStop(int16_t thread)
{
    unsigned char current = Lock(*this);
    bool cleared = false;
    if (!(current == 3 && m_shStopThread == ALL_THREADS) &&
        (thread == ALL_THREADS || m_shStopThread == thread || current != 3)) {
        m_nStopLevel.store(0, std::memory_order_relaxed);
        cleared = true;
    }
    UnlockStop();
    return cleared;
}

// Re-addresses a pending single-thread request to another thread.
bool TProblem::SetThreadStopThread(int16_t thread)
{
    Lock(*this);
    bool result;
    if (m_shStopThread != ALL_THREADS) {
        m_shStopThread = thread;
        result = true;
    } else {
        result = thread == ALL_THREADS;
    }
    UnlockStop();
    return result;
}

// The block holds one request. A stop of all threads is not put aside: until a thread served
// the request the whole problem would go on searching, and for good when none does. A pending
// request of this kind is not replaced either: its depth, kind and time would be overwritten,
// and putting it back after the new one would serve the new one twice.
bool TProblem::PostNextMoveRequest(int16_t thread, uint16_t depth, uint8_t kind)
{
    const unsigned char current = Lock(*this);
    const int16_t target = m_shStopThread.load(std::memory_order_relaxed);
    const bool posted = current != 2 && !(current >= 3 && target == ALL_THREADS);
    if (posted) {
        m_nSavedStopLevel = current;
        m_shSavedStopThread = target;
        m_nRequestDepth = depth;
        m_nRequestKind = kind;
        m_nRequestTime = (uint64_t)std::time(nullptr);
        m_shStopThread = thread;
        m_nStopLevel.store(2, std::memory_order_relaxed);
    }
    UnlockStop();
    return posted;
}

bool TProblem::PutBackReplacedRequest()
{
    const bool inForce = Lock(*this) == 2;
    if (inForce) {
        m_shStopThread = m_shSavedStopThread;
        m_nStopLevel.store(m_nSavedStopLevel, std::memory_order_relaxed);
    }
    UnlockStop();
    return inForce;
}
