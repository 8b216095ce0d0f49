#pragma once
// The move list that the threads of one split share: each thread takes the next move under
// the list's spin byte until none is left.

#include <atomic>
#include <thread>

#include "chess/board/core/chessboard.h"

struct TSharedCandidateMoves {
    static constexpr unsigned CAPACITY = 248;
    TMove m_arMoves[CAPACITY];
    unsigned char m_ucCount;
    unsigned char m_ucNextIndex;
    std::atomic<unsigned char> m_csNextIndex;
};

// Takes the next index of a shared list under its spin byte (the count when none is left).
// The byte is held for one compare and one increment, yet a waiter yields between tries: a
// split may start more threads than the machine has CPUs, and a waiter that spins without
// yielding can keep the preempted holder from running to let go of the byte.
inline unsigned char TakeShared(TSharedCandidateMoves& list)
{
    while (list.m_csNextIndex.exchange(1, std::memory_order_acquire)) std::this_thread::yield();
    const unsigned char i = list.m_ucNextIndex < list.m_ucCount ? list.m_ucNextIndex++ : list.m_ucCount;
    list.m_csNextIndex.store(0, std::memory_order_release);
    return i;
}
