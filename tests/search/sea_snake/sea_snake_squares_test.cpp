// The record of where the white king may stand in a sea-snake position family: a fresh record
// knows nothing, and a copy or an assignment carries every field with a lock of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "chess/search/sea_snake/sea_snake_squares.h"

namespace {

// Each field that ExpectSameFields compares gets a value unlike the fresh one somewhere, so a copy
// that skipped a field would be noticed.
TSeaSnakeAvailableSquares Filled()
{
    TSeaSnakeAvailableSquares r;
    r.m_arAvailable[10] = 1;
    r.m_arAvailable[11] = 2;
    // This repeats the fresh value; squares 10 and 11 are what tell a copied array from an
    // untouched one.
    r.m_arAvailable[12] = -1;
    r.m_arDistance[10] = 3;
    r.m_arNextSquare[10] = 11;
    r.m_setWhiteKingRange.Insert(10);
    r.m_setWhiteKingRange.Insert(11);
    r.m_bProvisional = true;
    TCustomSetOfSquares<23> next;
    next.m_nCount = 0;
    next.Insert(19);
    r.m_mapForcedDirections.m_mapDirections[11] = next;
    return r;
}

void ExpectSameFields(const TSeaSnakeAvailableSquares& a, const TSeaSnakeAvailableSquares& b)
{
    for (int sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(a.m_arAvailable[sq], b.m_arAvailable[sq]) << sq;
        EXPECT_EQ(a.m_arDistance[sq], b.m_arDistance[sq]) << sq;
        EXPECT_EQ(a.m_arNextSquare[sq], b.m_arNextSquare[sq]) << sq;
    }
    // The sizes must match before the loop indexes both sets. Elements are compared by position,
    // so insertion order counts too.
    ASSERT_EQ(a.m_setWhiteKingRange.m_nCount, b.m_setWhiteKingRange.m_nCount);
    for (int i = 0; i < a.m_setWhiteKingRange.m_nCount; ++i)
        EXPECT_EQ(a.m_setWhiteKingRange[i], b.m_setWhiteKingRange[i]);
    EXPECT_EQ(a.m_bProvisional, b.m_bProvisional);
    // With equal sizes, finding every key of a in b proves the key sets equal, so one direction of
    // lookup is enough.
    ASSERT_EQ(a.m_mapForcedDirections.m_mapDirections.size(),
              b.m_mapForcedDirections.m_mapDirections.size());
    for (const auto& [square, set] : a.m_mapForcedDirections.m_mapDirections) {
        const auto other = b.m_mapForcedDirections.m_mapDirections.find(square);
        ASSERT_NE(other, b.m_mapForcedDirections.m_mapDirections.end());
        ASSERT_EQ(set.m_nCount, other->second.m_nCount);
        for (int i = 0; i < set.m_nCount; ++i) EXPECT_EQ(set[i], other->second[i]);
    }
}

// The four loads are separate, so the answer is only meaningful while no other thread is using the
// lock.
bool LockFree(const CLockData& lock)
{
    return lock.m_nReaders.load() == 0 && lock.m_nWriterFlag.load() == 0 &&
           lock.m_nWritersWaiting.load() == 0 && lock.m_nOwnerThread.load() == 0;
}

TEST(SeaSnakeSquares, AFreshRecordKnowsNothing)
{
    const TSeaSnakeAvailableSquares r;
    for (int sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(r.m_arAvailable[sq], -1);
        EXPECT_EQ(r.m_arDistance[sq], -1);
        EXPECT_EQ(r.m_arNextSquare[sq], -1);
    }
    EXPECT_EQ(r.m_setWhiteKingRange.m_nCount, 0);
    EXPECT_FALSE(r.m_bProvisional);
    EXPECT_TRUE(r.m_mapForcedDirections.m_mapDirections.empty());
}

TEST(SeaSnakeSquares, CopiesCarryEveryFieldWithALockOfTheirOwn)
{
    const TSeaSnakeAvailableSquares source = Filled();
    {
        // The source is being read elsewhere: copying it still works and leaves the new lock free.
        TRegisterReadLock reading(source.m_mapForcedDirections.m_lockData);
        // Were the lock state copied along with the data, the reader registered on the source
        // would show up in the copy and LockFree would fail.
        const TSeaSnakeAvailableSquares copy(source);
        ExpectSameFields(copy, source);
        EXPECT_TRUE(LockFree(copy.m_mapForcedDirections.m_lockData));
    }
    TSeaSnakeAvailableSquares assigned;
    assigned = source;
    ExpectSameFields(assigned, source);
    EXPECT_TRUE(LockFree(assigned.m_mapForcedDirections.m_lockData));
    EXPECT_TRUE(LockFree(source.m_mapForcedDirections.m_lockData));
    // An assignment that locked both sides without noticing they are the same object would block
    // on itself here. The result is compared with source, since comparing it with itself would
    // prove nothing.
    const TSeaSnakeAvailableSquares& self = assigned;  // assigned to itself
    assigned = self;
    ExpectSameFields(assigned, source);
}

// An assignment waits for a reader of the destination, so the reader never sees half a record.
TEST(SeaSnakeSquares, AssignmentWaitsForTheDestinationsReaders)
{
    const TSeaSnakeAvailableSquares source = Filled();
    TSeaSnakeAvailableSquares target;
    std::atomic<bool> assigned{false};
    // Declared outside the block so that the join can come after the read lock is released;
    // joining inside would wait forever for a writer that is itself waiting for this reader.
    std::thread writer;
    {
        TRegisterReadLock reading(target.m_mapForcedDirections.m_lockData);
        writer = std::thread([&] {
            target = source;
            assigned = true;
        });
        // Gives the writer time to reach the assignment and block there.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(assigned.load());
        // Still the fresh value; a finished assignment would have put 3 here.
        EXPECT_EQ(target.m_arDistance[10], -1);
    }
    // After the join no other thread touches target, so it can be compared without a lock.
    writer.join();
    EXPECT_TRUE(assigned.load());
    ExpectSameFields(target, source);
}

}  // namespace
