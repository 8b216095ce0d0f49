/*
 * Admits many readers or one writer to a CLockData by polling atomic words. A writer first claims
 * m_nWriterFlag, then waits for m_nReaders to drain; a reader first counts itself in m_nReaders,
 * then looks at the flag. Because both sides publish before they check, with sequentially
 * consistent atomics, a reader and a writer that arrive together cannot both miss each other.
 */
#include "chess/registers/temporary/register_lock.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <ctime>

int64_t CLockData::CurrentThreadId()
{
    static_assert(sizeof(pthread_t) <= sizeof(int64_t));
    return (int64_t)pthread_self();
}

namespace {

void SleepOneMs()
{
    timespec ts{0, 1000000};
    // An interrupted nanosleep writes the time left into ts, so the repeat sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

// The reader's way of waiting while the word is above 0: busy polls first (unless told not
// to), then polls that watch the clock, with a 1 ms sleep between polls after 256 seconds.
template <unsigned long nSpinCount>
void WaitWhilePositive(const std::atomic<int64_t>& word, bool spinFirst)
{
    if (spinFirst)
        for (unsigned long i = 0; i < nSpinCount; ++i)
            if (word.load() <= 0) return;
    time_t start = 0;
    bool started = false;
    while (word.load() > 0) {
        time_t now = time(nullptr);
        if (!started) {
            start = now;
            started = true;
        }
        if (now - start >= 256) SleepOneMs();
    }
}

}  // namespace

template <unsigned long nSpinCount>
void CReadLock<nSpinCount>::InitFull(CLockData& data)
{
    const int64_t self = CLockData::CurrentThreadId();
    m_pData = &data;
    bool enter = data.m_nWritersWaiting.load() + data.m_nWriterFlag.load() == 0 ||
                 (data.m_nWriterFlag.load() != 0 && data.m_nOwnerThread.load() == self);
    if (!enter) {
        WaitWhilePositive<nSpinCount>(data.m_nWritersWaiting, true);
        if (data.m_nWriterFlag.load() != 0) WaitWhilePositive<nSpinCount>(data.m_nWriterFlag, true);
    }
    for (;;) {
        data.m_nReaders.fetch_add(1);
        if (data.m_nWriterFlag.load() == 0 || data.m_nOwnerThread.load() == self) return;
        // A writer claimed the flag before this reader was counted; backing out is needed because
        // that writer waits for m_nReaders to reach 0.
        data.m_nReaders.fetch_sub(1);
        WaitWhilePositive<nSpinCount>(data.m_nWriterFlag, false);
    }
}

template <unsigned long nSpinCount>
CWriteLock<nSpinCount>::CWriteLock(CLockData& data) : m_pData(&data)
{
    const int64_t self = CLockData::CurrentThreadId();
    bool nested = false;
    for (unsigned long attempt = 0;; ++attempt) {
        if (data.m_nWriterFlag.load() == 0 && data.m_nWriterFlag.exchange(1) == 0) break;
        // Only this thread stores its own id, so a match proves that it already holds the flag.
        if (data.m_nOwnerThread.load() == self) {
            nested = true;
            break;
        }
        if (attempt >= 2 * nSpinCount) sched_yield();
    }
    if (nested) {
        data.m_nWriterRecursion.fetch_add(1);
        data.m_nWritersWaiting.fetch_add(1);
    } else {
        data.m_nOwnerThread.exchange(self);
        data.m_nWritersWaiting.fetch_add(1);
    }
    for (unsigned long i = 0; data.m_nReaders.load() > 0; ++i)
        if (i >= nSpinCount) sched_yield();
    data.m_nWritersWaiting.fetch_sub(1);
}

template <unsigned long nSpinCount>
CWriteLock<nSpinCount>::~CWriteLock()
{
    if (m_pData->m_nWriterRecursion.load() != 0) {
        m_pData->m_nWriterRecursion.fetch_sub(1);
    } else {
        // The owner goes before the flag: in the other order a new writer could store its id and
        // have it wiped by this 0.
        m_pData->m_nOwnerThread.exchange(0);
        m_pData->m_nWriterFlag.exchange(0);
    }
}

template class CReadLock<64000ul>;
template class CWriteLock<64000ul>;
