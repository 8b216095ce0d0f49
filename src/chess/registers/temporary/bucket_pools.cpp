#include "chess/registers/temporary/bucket_pools.h"

#include <malloc.h>

#include <new>
#include <type_traits>
#include <vector>

#include "chess/registers/temporary/combined_buckets.h"
#include "chess/util/memory_info.h"

std::atomic<uint64_t> g_nPrologueGuard{0};

// The pools live to the end of the process (they are never destroyed): registers may give
// buckets back while other static objects are destroyed, and the pooled buckets stay
// reachable until the process ends.
SingletonFactoryForCombinedRegisterBucketVecT& singletonFactoryForCombinedRegisterBucketVecT =
    *new SingletonFactoryForCombinedRegisterBucketVecT;
SingletonFactoryForCombinedRegisterBucketMapT& singletonFactoryForCombinedRegisterBucketMapT =
    *new SingletonFactoryForCombinedRegisterBucketMapT;

namespace {

constexpr uint64_t SMALL_MACHINE_RAM = 16106127360ull;  // 15 GiB
constexpr uint64_t SMALL_MACHINE_RESERVATION = 524288;

}  // namespace

template <typename TBucket>
TCombinedRegisterBucketPool<TBucket>::~TCombinedRegisterBucketPool()
{
    for (TBucket* bucket : m_vecBuckets) delete bucket;
}

// The reservation holds pointers only and stays untouched until buckets are given back: an
// idle program keeps no buckets in memory.
template <typename TBucket>
void TCombinedRegisterBucketPool<TBucket>::Init()
{
    m_nTargetCount = m_nMaxCount;
    if (m_nMaxCount > 4194303 && GetRAMAvailableToApp() < SMALL_MACHINE_RAM)
        m_nTargetCount = SMALL_MACHINE_RESERVATION;
    Lock();
    try {
        m_vecBuckets.reserve(m_nTargetCount);
    } catch (const std::exception&) {
        // Without the reservation the pool grows as buckets come back.
    }
    Unlock();
}

// An array bucket with its values 0 and count 0; a map bucket empty and without storage.
template <typename TBucket>
TBucket* TCombinedRegisterBucketPool<TBucket>::MakeEmpty()
{
    TBucket* bucket = new TBucket;
    if constexpr (std::is_same_v<TBucket, TArrayBucket>) {
        for (TChessboardRegisterItemAndData& item : bucket->m_arItems) item.m_data = {0, 0};
        bucket->m_nSize = 0;
    }
    return bucket;
}

template <typename TBucket>
void TCombinedRegisterBucketPool<TBucket>::Reset(TBucket* bucket)
{
    if constexpr (std::is_same_v<TBucket, TArrayBucket>)
        bucket->m_nSize = 0;
    else
        bucket->clear();
}

template <typename TBucket>
bool TCombinedRegisterBucketPool<TBucket>::PushLocked(TBucket* bucket)
{
    try {
        if (m_vecBuckets.size() == m_vecBuckets.capacity())
            m_vecBuckets.reserve(m_vecBuckets.empty() ? 1 : 2 * m_vecBuckets.size());
        m_vecBuckets.push_back(bucket);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <typename TBucket>
uint64_t TCombinedRegisterBucketPool<TBucket>::Count()
{
    Lock();
    uint64_t n = m_vecBuckets.size();
    Unlock();
    return n;
}

template <typename TBucket>
uint64_t TCombinedRegisterBucketPool<TBucket>::Release(uint64_t keep)
{
    // The surplus leaves the pool under the flag and is destroyed outside it, so that search
    // threads of other problems are not held up by the deletes.
    std::vector<TBucket*> surplus;
    Lock();
    if (m_vecBuckets.size() > keep) {
        try {
            surplus.assign(m_vecBuckets.begin() + (std::ptrdiff_t)keep, m_vecBuckets.end());
            m_vecBuckets.resize(keep);
        } catch (const std::exception&) {
            // Without room for the list the buckets stay pooled.
        }
    }
    Unlock();
    for (TBucket* bucket : surplus) delete bucket;
    return surplus.size();
}

template <typename TBucket>
TBucket* TCombinedRegisterBucketPool<TBucket>::Take()
{
    Lock();
    if (m_vecBuckets.empty()) {
        Unlock();
        return MakeEmpty();
    }
    TBucket* bucket = m_vecBuckets.back();
    m_vecBuckets.pop_back();
    Unlock();
    return bucket;
}

template <typename TBucket>
void TCombinedRegisterBucketPool<TBucket>::Delete(TBucket* bucket)
{
    if (!bucket) return;
    Lock();
    if (m_vecBuckets.size() >= m_nMaxCount) {
        Unlock();
        delete bucket;
        return;
    }
    Reset(bucket);
    bool pushed = PushLocked(bucket);
    Unlock();
    if (!pushed) delete bucket;
}

template class TCombinedRegisterBucketPool<TArrayBucket>;
template class TCombinedRegisterBucketPool<TMapBucket>;

uint64_t ReleaseUnusedRegisterMemory()
{
    uint64_t released = singletonFactoryForCombinedRegisterBucketVecT.Release(POOLED_BUCKETS_KEPT_WHEN_IDLE);
    released += singletonFactoryForCombinedRegisterBucketMapT.Release(POOLED_BUCKETS_KEPT_WHEN_IDLE);
#ifdef __GLIBC__
    // The allocator keeps freed pages of its heaps (the slot arrays of cleared tables among
    // them) until asked; asked here, they go back to the system.
    malloc_trim(0);
#endif
    return released;
}

void InitCombinedRegisterBucketPools()
{
    singletonFactoryForCombinedRegisterBucketVecT.Init();
    singletonFactoryForCombinedRegisterBucketMapT.Init();
}
