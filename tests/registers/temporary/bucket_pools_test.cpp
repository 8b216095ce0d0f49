/*
 * Checks a pool that recycles the buckets of a register's slots: Take hands out a pooled bucket or
 * a new one, Delete takes it back emptied, and Release trims the pool. A bucket belongs to the
 * caller between Take and Delete. Init only reserves room, by an amount that depends on the
 * machine's memory.
 */
#include "chess/registers/temporary/bucket_pools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "chess/registers/temporary/combined_buckets.h"
#include "chess/util/memory_info.h"
#include "registers/support/register_test_support.h"
#include "support/machine_ram.h"

namespace {

TEST(BucketPools, TakeAndGiveBack)
{
    TCombinedRegisterBucketPool<TMapBucket> maps(2);
    TMapBucket* fresh = maps.Take();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->size(), 0u) << "an empty pool hands out a new, empty bucket";
    EXPECT_EQ(fresh->capacity(), 0u);
    // Forty entries make the map allocate, so the capacity compared after the round trip is not
    // zero.
    for (uint64_t seed = 0; seed < 40; ++seed) fresh->emplace(MakeKey(seed), TChessboardRegisterItemData{1, 0});
    const size_t capacity = fresh->capacity();
    maps.Delete(fresh);
    maps.Delete(nullptr);
    EXPECT_EQ(maps.Count(), 1u);
    TMapBucket* again = maps.Take();
    EXPECT_EQ(again, fresh);
    EXPECT_EQ(again->size(), 0u);
    EXPECT_EQ(again->capacity(), capacity) << "a pooled map keeps its storage";
    maps.Delete(again);
    // The pool goes from one bucket to none and back to one, and the next new bucket fills it to
    // its limit of 2.
    maps.Delete(maps.Take());
    maps.Delete(new TMapBucket);
    maps.Delete(new TMapBucket);  // the pool holds its most already: this one is destroyed
    EXPECT_EQ(maps.Count(), 2u);
    EXPECT_EQ(maps.Release(1), 1u) << "the pooled buckets beyond the kept number are destroyed";
    EXPECT_EQ(maps.Count(), 1u);
    // The argument is the number to keep, not the number to destroy, so 5 leaves the single bucket
    // alone.
    EXPECT_EQ(maps.Release(5), 0u);
    EXPECT_EQ(maps.Count(), 1u);

    TCombinedRegisterBucketPool<TArrayBucket> arrays(4);
    TArrayBucket* array = arrays.Take();
    EXPECT_EQ(array->m_nSize, 0u);
    array->m_nSize = 5;
    arrays.Delete(array);
    TArrayBucket* again2 = arrays.Take();
    EXPECT_EQ(again2->m_nSize, 0u);
    arrays.Delete(again2);
}

// An idle program keeps no buckets: the start-up reservation makes none, and the pool only
// holds what registers give back.
TEST(BucketPools, StartUpReservesRoomButMakesNoBuckets)
{
    g_nPrologueGuard = PROLOGUE_GUARD_VALUE;
    TCombinedRegisterBucketPool<TMapBucket> pool(64);
    pool.Init();
    EXPECT_EQ(pool.m_nTargetCount, 64u);
    EXPECT_GE(pool.m_vecBuckets.capacity(), 64u);
    // Leaves time for buckets made in the background to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pool.Count(), 0u);
    TMapBucket* bucket = pool.Take();
    pool.Delete(bucket);
    EXPECT_EQ(pool.Count(), 1u);
    EXPECT_EQ(pool.Take(), bucket);
    // The bucket was taken out again, so the test owns it and has to free it.
    delete bucket;
    g_nPrologueGuard = 0;
}

TEST(BucketPools, SmallMachinesReserveLess)
{
    {
        test_support::TMachineRAM ram(8ull << 30);
        TCombinedRegisterBucketPool<TMapBucket> pool;
        pool.Init();
        EXPECT_EQ(pool.m_nTargetCount, 524288u);
        EXPECT_GE(pool.m_vecBuckets.capacity(), 524288u);
        EXPECT_EQ(pool.Count(), 0u);
    }
    // The inner block has ended the 8 GiB setting before this one starts. Four times the memory
    // gives eight times the buckets: 4194304 against 524288.
    test_support::TMachineRAM ram(32ull << 30);
    TCombinedRegisterBucketPool<TMapBucket> large;
    large.Init();
    EXPECT_EQ(large.m_nTargetCount, 4194304u);
}

}  // namespace
