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

// A pool of pre-allocated buckets, used as a stack under a byte spin flag, filled at start-up
// by a thread of its own up to half of its reservation.
template <typename TBucket>
class TCombinedRegisterBucketPool {
public:
    static constexpr uint64_t DEFAULT_MAX_COUNT = 4194304;

    explicit TCombinedRegisterBucketPool(uint64_t maxCount = DEFAULT_MAX_COUNT)
        : m_nMaxCount(maxCount) {}
    ~TCombinedRegisterBucketPool();
    TCombinedRegisterBucketPool(const TCombinedRegisterBucketPool&) = delete;
    TCombinedRegisterBucketPool& operator=(const TCombinedRegisterBucketPool&) = delete;

    // Sizes the pool and starts its filling thread; called once at start-up.
    void Init();
    // The filling thread's body.
    void Fill();
    // A pooled bucket, or a new empty one when the pool is empty (may throw std::bad_alloc).
    TBucket* Take();
    // Gives a bucket back (emptied), or destroys it when the pool is full; null is ignored.
    void Delete(TBucket* bucket);
    // Pooled buckets now.
    uint64_t Count();
    // Ends a filler that has not finished (the pool is going away).
    void StopFiller();

    std::vector<TBucket*> m_vecBuckets;
    uint64_t m_nMaxCount;
    uint64_t m_nTargetCount = 0;
    std::atomic<uint8_t> m_csPool{0};
    std::thread m_thFiller;
    std::atomic<bool> m_bStopFiller{false};

private:
    void Lock()
    {
        while (m_csPool.exchange(1, std::memory_order_acquire) & 1) {
        }
    }
    void Unlock() { m_csPool.store(0, std::memory_order_release); }
    static TBucket* MakeFilled();
    static TBucket* MakeEmpty();
    static void Reset(TBucket* bucket);
    // Pushes under the flag; false when the vector could not grow.
    bool Push(TBucket* bucket);
    bool PushLocked(TBucket* bucket);
};

using SingletonFactoryForCombinedRegisterBucketVecT = TCombinedRegisterBucketPool<TArrayBucket>;
using SingletonFactoryForCombinedRegisterBucketMapT = TCombinedRegisterBucketPool<TMapBucket>;

extern SingletonFactoryForCombinedRegisterBucketVecT& singletonFactoryForCombinedRegisterBucketVecT;
extern SingletonFactoryForCombinedRegisterBucketMapT& singletonFactoryForCombinedRegisterBucketMapT;

extern template class TCombinedRegisterBucketPool<TArrayBucket>;
extern template class TCombinedRegisterBucketPool<TMapBucket>;
