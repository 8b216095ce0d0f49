#pragma once
// CLockData: the registers' reader/writer lock, built for very short read sections taken
// millions of times per second. A reader that meets no writer pays one atomic increment and
// one decrement; nobody sleeps on a kernel object. A writer is re-entrant for its thread and
// may take read locks on the data it holds. A thread that holds a read lock must never ask
// for the write lock on the same data (it would wait for itself): it releases the read lock
// first and trusts nothing it learned under it.

#include <atomic>
#include <cstdint>

struct CLockData {
    std::atomic<int64_t> m_nWriterFlag{0};       // 1 while a writer holds the lock
    std::atomic<int64_t> m_nWriterRecursion{0};  // nested write locks on top of the first
    std::atomic<int64_t> m_nWritersWaiting{0};   // write acquisitions waiting for readers to leave
    std::atomic<int64_t> m_nReaders{0};          // read locks held
    std::atomic<int64_t> m_nOwnerThread{0};      // the writer's thread id, 0 when none

    // A number that identifies the calling thread; never 0.
    static int64_t CurrentThreadId();
};

// Shared lock. The fast path is inline; a writer in the way sends it to InitFull.
template <unsigned long nSpinCount>
class CReadLock {
public:
    explicit CReadLock(CLockData& data)
    {
        if (data.m_nWritersWaiting.load() + data.m_nWriterFlag.load() == 0) {
            data.m_nReaders.fetch_add(1);
            if (data.m_nWriterFlag.load() == 0 ||
                data.m_nOwnerThread.load() == CLockData::CurrentThreadId()) {
                m_pData = &data;
                return;
            }
            data.m_nReaders.fetch_sub(1);
        }
        InitFull(data);
    }
    ~CReadLock() { Release(); }
    CReadLock(const CReadLock&) = delete;
    CReadLock& operator=(const CReadLock&) = delete;

    // Gives the lock up before the end of the scope; the destructor then does nothing.
    void Release()
    {
        if (m_pData) {
            m_pData->m_nReaders.fetch_sub(1);
            m_pData = nullptr;
        }
    }
    bool IsHeld() const { return m_pData != nullptr; }

    void InitFull(CLockData& data);

private:
    CLockData* m_pData = nullptr;
};

// Exclusive lock, re-entrant for the thread that holds it.
template <unsigned long nSpinCount>
class CWriteLock {
public:
    explicit CWriteLock(CLockData& data);
    ~CWriteLock();
    CWriteLock(const CWriteLock&) = delete;
    CWriteLock& operator=(const CWriteLock&) = delete;

private:
    CLockData* m_pData;
};

extern template class CReadLock<64000ul>;
extern template class CWriteLock<64000ul>;

using TRegisterReadLock = CReadLock<64000ul>;
using TRegisterWriteLock = CWriteLock<64000ul>;
