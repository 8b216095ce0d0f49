#pragma once
// Bucket types of the combined hash map and their process-wide pools (private to the
// registers' implementation: it brings in Boost's flat map).

#include <boost/container/flat_map.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "chess/registers/temporary/register_keys.h"

using TArrayBucket = ArrayWithSize<TChessboardRegisterItemAndData, 8ul, false>;
using TMapBucket = boost::container::flat_map<TChessboardRegisterItem__<false>,
                                              TChessboardRegisterItemData,
                                              std::less<TChessboardRegisterItem__<false>>>;

// A pool of buckets for reuse, used as a stack under a byte spin flag. It reserves room at
// start-up and fills with the buckets that registers give back when they are emptied.
template <typename TBucket>
class TCombinedRegisterBucketPool {
public:
    static constexpr uint64_t DEFAULT_MAX_COUNT = 4194304;

    explicit TCombinedRegisterBucketPool(uint64_t maxCount = DEFAULT_MAX_COUNT)
        : m_nMaxCount(maxCount) {}
    ~TCombinedRegisterBucketPool();
    TCombinedRegisterBucketPool(const TCombinedRegisterBucketPool&) = delete;
    TCombinedRegisterBucketPool& operator=(const TCombinedRegisterBucketPool&) = delete;

    // Reserves room for the pool's buckets; called once at start-up. No bucket is made here:
    // the pool fills with the buckets that registers give back, so memory is only touched as
    // the registers fill.
    void Init();
    // A pooled bucket, or a new empty one when the pool is empty (may throw std::bad_alloc).
    TBucket* Take();
    // Gives a bucket back (emptied), or destroys it when the pool is full; null is ignored.
    void Delete(TBucket* bucket);
    // Pooled buckets now.
    uint64_t Count();
    // Destroys the pooled buckets beyond the first `keep`; returns how many went.
    uint64_t Release(uint64_t keep);

    std::vector<TBucket*> m_vecBuckets;
    uint64_t m_nMaxCount;
    uint64_t m_nTargetCount = 0;
    std::atomic<uint8_t> m_csPool{0};

private:
    // A waiting thread yields between tries: with more search threads than processors, the
    // holder may be descheduled inside its few instructions, and a pure spin would burn the
    // waiters' whole time slices until it runs again.
    void Lock()
    {
        while (m_csPool.exchange(1, std::memory_order_acquire) & 1) std::this_thread::yield();
    }
    void Unlock() { m_csPool.store(0, std::memory_order_release); }
    static TBucket* MakeEmpty();
    static void Reset(TBucket* bucket);
    // Pushes under the flag; false when the vector could not grow.
    bool PushLocked(TBucket* bucket);
};

using SingletonFactoryForCombinedRegisterBucketVecT = TCombinedRegisterBucketPool<TArrayBucket>;
using SingletonFactoryForCombinedRegisterBucketMapT = TCombinedRegisterBucketPool<TMapBucket>;

extern SingletonFactoryForCombinedRegisterBucketVecT& singletonFactoryForCombinedRegisterBucketVecT;
extern SingletonFactoryForCombinedRegisterBucketMapT& singletonFactoryForCombinedRegisterBucketMapT;

extern template class TCombinedRegisterBucketPool<TArrayBucket>;
extern template class TCombinedRegisterBucketPool<TMapBucket>;
