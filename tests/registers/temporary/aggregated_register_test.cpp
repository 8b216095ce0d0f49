/*
 * Drives a register that joins a main table of mate and no-mate depths with sub-registers of
 * doubtful entries, one per pair of heuristics and parameters, and checks its answers, counts,
 * clearing, resizing and emptying. TRegister keeps the tables small and lets a test put entries
 * straight into the main table, past the register's own insert, while doubtful entries go through
 * InsertDoubtful. Running counts are kept beside the tables, so several tests compare them with
 * what the tables hold. The emptying tests also depend on global state, which TEmptying resets
 * around them.
 */
#include "chess/registers/temporary/aggregated_register.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "registers/support/register_test_support.h"
#include "search/support/allocation_faults.h"

namespace {

constexpr uint32_t HEUR = 16, PARAMS = 3, OTHER_HEUR = 17;

// The register under test, with 64 slots in the main table and in a new sub-register, so that a
// later change to 1024 slots is a real rebuild.
struct TRegister : TAggregatedTemporaryChessboardRegister {
    explicit TRegister(uint32_t megabytes = 64)
    {
        // The limit is a global and UpdateMemSettings takes no argument, so it has to be set
        // first. It outlives the register until the next TRegister overwrites it.
        g_ulMaxMemPerProblemMBs = megabytes;
        UpdateMemSettings();
        Init(64, false);
        m_nSubregisterBuckets = 64;
    }
    // Stores a pair of mate depth and no-mate depth in the slot that the key's hash selects. The
    // slot does not touch the register's count, so it is raised here by hand, even for a key
    // already present: a test must use a fresh key for each entry.
    void Put(const TKey& key, TChessboardRegisterItemData value)
    {
        m_table.SlotOf(TRegisterCombinedMap::GetHash(key.m_arBoard)).insert(key, value);
        m_nElementsCount.fetch_add(1);
    }
};

// The parameters fill the upper 32 bits and the heuristics the lower: 3 * 4294967296 + 16 =
// 12884901904.
TEST(AggregatedRegister, HeuristicsKeyPutsTheParametersAbove)
{
    EXPECT_EQ(TAggregatedTemporaryChessboardRegister::HeuristicsKey(HEUR, PARAMS), 12884901904ull);
}

// IsMate answers 1 for a mate within the asked depth, 2 for one only within the extension, 0 for
// no mate, (char)0xFF for doubtful and (char)0xFE for nothing known. Where char is signed the last
// two are -1 and -2. _IsMate gives the depth of the mate instead.
TEST(AggregatedRegister, AnswerCodes)
{
    TRegister reg;
    const TKey doubtful = MakeKey(1), mateIn7 = MakeKey(2), proven = MakeKey(3), unknown = MakeKey(4);
    reg.InsertDoubtful<false, 0>(7, doubtful.m_arBoard, HEUR, PARAMS, true);
    reg.Put(mateIn7, {7, 0});
    // A mate in 5 plies and no mate within 3: asked 5 the entry answers 1, asked 3 it answers 0.
    reg.Put(proven, {5, 3});
    struct {
        const char* name;
        int got, expected;
    } const cases[] = {
        {"doubtful at 7, asked 7", reg.IsMate(7, doubtful.m_arBoard, HEUR, PARAMS), (char)0xFF},
        {"doubtful at 7, asked 5", reg.IsMate(5, doubtful.m_arBoard, HEUR, PARAMS), (char)0xFF},
        {"doubtful at 7, asked 9", reg.IsMate(9, doubtful.m_arBoard, HEUR, PARAMS), (char)0xFE},
        {"doubtful, other heuristics", reg.IsMate(7, doubtful.m_arBoard, OTHER_HEUR, PARAMS), (char)0xFE},
        {"mate 7 within extension 9", reg.IsMate(5, 9, mateIn7.m_arBoard, HEUR, PARAMS), 2},
        {"mate 7 beyond extension 5", reg.IsMate(5, 5, mateIn7.m_arBoard, HEUR, PARAMS), (char)0xFE},
        {"mate 5 asked 5", reg.IsMate(5, proven.m_arBoard, HEUR, PARAMS), 1},
        {"no mate 3 asked 3", reg.IsMate(3, proven.m_arBoard, HEUR, PARAMS), 0},
        {"unknown", reg.IsMate(3, unknown.m_arBoard, HEUR, PARAMS), (char)0xFE},
        {"shortest mate from 9", reg._IsMate(9, proven.m_arBoard, HEUR, PARAMS), 5},
        {"shortest mate from 1: no mate within 1", reg._IsMate(1, proven.m_arBoard, HEUR, PARAMS), 0},
        {"shortest mate, unknown", reg._IsMate(9, unknown.m_arBoard, HEUR, PARAMS), -2},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
    EXPECT_EQ(reg.GetDoubtfulElementsCount(), 1u);
    // Two entries in the main table and one doubtful make 3: this count covers both kinds, and the
    // look-ups have added nothing.
    EXPECT_EQ(reg.GetElementsCount(), 3u);
}

// AddDoubtful counts users of a sub-register and RemoveDoubtful counts them down: 2 to 1, then 1
// to 0, both returning 0 removed. Only a further call, which finds the count at 0 already, empties
// the sub-register and returns its 5 entries. The inserts themselves do not register a user.
TEST(AggregatedRegister, ASubRegisterIsEmptiedOnlyWhenNobodyUsesItAnyMore)
{
    TRegister reg;
    reg.AddDoubtful(HEUR, PARAMS);
    reg.AddDoubtful(HEUR, PARAMS);
    for (uint64_t seed = 0; seed < 5; ++seed)
        reg.InsertDoubtful<false, 7>(9, MakeKey(seed).m_arBoard, HEUR, PARAMS, true);
    ASSERT_EQ(reg.GetDoubtfulElementsCount(), 5u);
    EXPECT_EQ(reg.RemoveDoubtful(HEUR, PARAMS), 0u);
    EXPECT_EQ(reg.RemoveDoubtful(HEUR, PARAMS), 0u);
    EXPECT_EQ(reg.GetDoubtfulElementsCount(), 5u) << "the call that reaches 0 leaves the entries";
    EXPECT_EQ(reg.RemoveDoubtful(HEUR, PARAMS), 5u);
    EXPECT_EQ(reg.GetDoubtfulElementsCount(), 0u);
    EXPECT_EQ(reg.m_mapDoubtfulRegisters.size(), 1u) << "the sub-register stays, empty";
}

TEST(AggregatedRegister, NothingDoubtfulIsRecordedWithoutMemory)
{
    // With a limit of 0 megabytes the insert must give up before it makes a sub-register, hence
    // the check below that the map is still empty.
    TRegister reg(0);
    reg.InsertDoubtful<false, 0>(9, MakeKey(1).m_arBoard, HEUR, PARAMS, true);
    EXPECT_EQ(reg.GetDoubtfulElementsCount(), 0u);
    EXPECT_TRUE(reg.m_mapDoubtfulRegisters.empty());
}

TEST(AggregatedRegister, ASubRegisterMadeBeforeSizingGetsAValidTable)
{
    TRegister reg;
    // Undoes the constructor's 64, so the insert has to find a valid slot count by itself. The
    // test asks only for validity, not for a certain number.
    reg.m_nSubregisterBuckets = 0;
    reg.InsertDoubtful<false, 0>(9, MakeKey(1).m_arBoard, HEUR, PARAMS, true);
    ASSERT_EQ(reg.m_mapDoubtfulRegisters.size(), 1u);
    EXPECT_TRUE(TRegisterCombinedMap::IsValidBucketCount(
        reg.m_mapDoubtfulRegisters.begin()->second->m_table.m_nBuckets));
    EXPECT_EQ(reg.IsMate(9, MakeKey(1).m_arBoard, HEUR, PARAMS), (char)0xFF);
}

// A doubtful entry that cannot be recorded for want of memory, whichever allocation of its new
// sub-register fails (the sub-register, its slots, its first entry, its place in the map),
// leaves the doubtful count equal to the entries the sub-registers hold.
TEST(AggregatedRegister, AFailedNewSubRegisterLeavesTheDoubtfulCountRight)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    const TKey key = MakeKey(1);
    // The three functions build a fresh register, run the insert that may fail, and check what it
    // left behind.
    const unsigned long passedOn = test_support::FailEachAllocation(
        [] { return std::make_unique<TRegister>(); },
        [&](TRegister& reg) { reg.InsertDoubtful<false, 0>(9, key.m_arBoard, HEUR, PARAMS, true); },
        [&](TRegister& reg) {
            uint32_t held = 0;
            for (const auto& entry : reg.m_mapDoubtfulRegisters) held += entry.second->GetElementsCount();
            EXPECT_EQ(reg.GetDoubtfulElementsCount(), held);
            // The answer is doubtful exactly when the entry is held: a sub-register left empty by
            // a failed insert must not answer.
            EXPECT_EQ(reg.IsMate(9, key.m_arBoard, HEUR, PARAMS) == (char)0xFF, held == 1);
        });
    EXPECT_EQ(passedOn, 0u) << "the insert keeps a shortage to itself";
}

// A new slot count keeps every entry of the main table and the sub-registers; when the new
// slots cannot be had, each table keeps its old slots and entries.
TEST(AggregatedRegister, ANewSlotCountKeepsTheEntries)
{
    for (const bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "no memory for the new slots" : "rebuilt");
        if (fault && !test_support::AllocationFaultsAvailable()) continue;
        TRegister reg;
        reg.Put(MakeKey(1), {5, 0});
        reg.InsertDoubtful<false, 0>(9, MakeKey(2).m_arBoard, HEUR, PARAMS, true);
        if (fault) {
            // Matching the size of a 1024-slot array makes just the new slot arrays fail. The
            // object ends with this branch, so the checks below run with allocations working
            // again.
            const test_support::TFailAllocationsOfSize noSlots(
                1024 * sizeof(TRegisterCombinedMap::TRegisterCombinedMapItem));
            reg.SetBucketCount(1024);
            EXPECT_EQ(noSlots.Failed(), 2u) << "the main table's and the sub-register's new slots";
        } else {
            reg.SetBucketCount(1024);
        }
        EXPECT_EQ(reg.m_table.m_nBuckets, fault ? 64u : 1024u);
        EXPECT_EQ(reg.IsMate(5, MakeKey(1).m_arBoard, HEUR, PARAMS), 1);
        EXPECT_EQ(reg.IsMate(9, MakeKey(2).m_arBoard, HEUR, PARAMS), (char)0xFF);
        EXPECT_EQ(reg.GetElementsCount(), 2u);
    }
}

// After a new slot count the element count is what a walk over the table finds, however far
// the running count had drifted: a table that had no slots (given them now, or left without
// for want of memory) counts 0, a rebuilt one its entries.
TEST(AggregatedRegister, ANewSlotCountLeavesTheCountOfAWalkOverTheTable)
{
    struct TCase {
        const char* name;
        // Whether the table has slots before the change, and whether the allocation of the new
        // ones fails.
        bool slots, fault;
    };
    const TCase cases[] = {
        {"no slots before", false, false},
        {"no slots before, no memory for them", false, true},
        {"rebuilt", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault && !test_support::AllocationFaultsAvailable()) continue;
        TRegister reg;
        if (c.slots) {
            reg.Put(MakeKey(1), {5, 0});
            reg.Put(MakeKey(2), {7, 0});
        } else {
            // Mode 0 releases the main table's slots, which gives the state of a table without
            // any.
            reg.clear(0);
        }
        // A count that is wrong in every case: the table holds 2 entries or none.
        reg.m_nElementsCount = 5;
        if (c.fault) {
            const test_support::TFailAllocationsOfSize noSlots(
                1024 * sizeof(TRegisterCombinedMap::TRegisterCombinedMapItem));
            reg.SetBucketCount(1024);
        } else {
            reg.SetBucketCount(1024);
        }
        EXPECT_EQ(reg.IsDataInitialized(), !c.fault);
        EXPECT_EQ(reg.m_nElementsCount.load(), reg.m_table.size());
        EXPECT_EQ(reg.m_nElementsCount.load(), c.slots ? 2u : 0u);
    }
}

// Mode -1 drops the doubtful entries and keeps the main table, 1 empties the main table but keeps
// its slots and the doubtful entries, and 0 clears both and frees the main slots.
TEST(AggregatedRegister, ClearModes)
{
    for (int mode : {-1, 0, 1}) {
        SCOPED_TRACE(mode);
        TRegister reg;
        reg.Put(MakeKey(1), {5, 0});
        reg.InsertDoubtful<false, 0>(9, MakeKey(2).m_arBoard, HEUR, PARAMS, true);
        reg.clear((char)mode);
        EXPECT_EQ(reg.m_mapDoubtfulRegisters.empty(), mode <= 0);
        EXPECT_EQ(reg.GetDoubtfulElementsCount() == 0, mode <= 0);
        EXPECT_EQ(reg.IsDataInitialized(), mode != 0) << "clear(0) releases the main table's slots";
        EXPECT_EQ(reg.m_nElementsCount == 0, mode >= 0);
    }
}

TEST(AggregatedRegister, PruningTheSubRegistersNeverWrapsTheDoubtfulCount)
{
    TRegister reg;
    reg.InsertDoubtful<false, 0>(9, MakeKey(1).m_arBoard, HEUR, PARAMS, false);  // (9, 0)
    reg.InsertDoubtful<false, 0>(5, MakeKey(2).m_arBoard, HEUR, PARAMS, false);  // (5, 0)
    // An entry pruned before its insert was counted: the count is behind the table.
    reg.m_nDoubtfulCount = 0;
    // The entry (5, 0) goes and (9, 0) stays. Taking 1 from an unsigned count of 0 would wrap to a
    // huge number, so the count has to stop at 0.
    EXPECT_EQ(reg.RemoveNMovers(5), 1u);
    EXPECT_EQ(reg.GetDoubtfulElementsCount(), 0u);
}

// The level where the last emptying stopped is a global that outlives the register. Without the
// reset a test would start pruning where an earlier one ended.
class TEmptying : public ::testing::Test {
protected:
    void SetUp() override { g_nLastRemovedNMoversLevel = 0; }
    void TearDown() override { g_nLastRemovedNMoversLevel = 0; }
};

TEST_F(TEmptying, RunsAtMostOncePer64MsAndNotBesideAnotherEmptying)
{
    TRegister reg;
    // Makes the last emptying look long past, so the 64 ms wait does not hold back the first call.
    reg.m_nLastEmptyingMs = 0;
    reg.Put(MakeKey(1), {3, 1});
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_EQ(reg.GetElementsCount(), 0u) << "positions of 3 plies go first";
    reg.Put(MakeKey(2), {3, 1});
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_EQ(reg.GetElementsCount(), 1u) << "a second call within 64 ms does nothing";

    // With the wait out of the way, the pending flag alone decides the next call. That call
    // returns false, while the one held back by the wait returned true.
    reg.m_nLastEmptyingMs = 0;
    g_bEmptySomeDataWhenRegisterFullPending = true;
    EXPECT_FALSE(reg.EmptySomeDataWhenRegisterFull(false));
    g_bEmptySomeDataWhenRegisterFullPending = false;
    EXPECT_EQ(reg.GetElementsCount(), 1u);
}

TEST_F(TEmptying, PreemptiveCallsWaitUntilLessThanAQuarterIsFree)
{
    TRegister reg;
    reg.m_nMaxElements = 10;
    reg.m_nLastEmptyingMs = 0;
    for (uint64_t seed = 0; seed < 7; ++seed) reg.Put(MakeKey(seed), {3, 1});  // 30 % free
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(true));
    EXPECT_EQ(reg.GetElementsCount(), 7u);
    reg.Put(MakeKey(7), {3, 1});
    reg.Put(MakeKey(8), {3, 1});  // 10 % free
    // The last emptying time is not reset before this call: a preemptive call that finds enough
    // room must not start the 64 ms wait, or this one could do nothing.
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(true));
    EXPECT_EQ(reg.GetElementsCount(), 0u);
}

TEST_F(TEmptying, PrunesDeeperPairsFromWhereTheLastEmptyingStopped)
{
    TRegister reg;
    reg.m_nMaxElements = 10;  // enough once a fifth is free: 8 entries or fewer
    reg.m_bStoreShortDepths = false;
    // Thirteen entries against a limit of 8: one for each depth from 4 to 9, which the pairs
    // remove two at a time, and seven of depth 13 that must survive.
    const uint16_t depths[] = {5, 4, 7, 6, 9, 8, 13, 13, 13, 13, 13, 13, 13};
    for (int i = 0; i < 13; ++i) reg.Put(MakeKey(i), {depths[i], 0});
    reg.m_nLastEmptyingMs = 0;
    reg.EmptySomeDataWhenRegisterFull(false);
    // The pairs (5,4) and (7,6) leave 9 entries, (9,8) leaves 7.
    EXPECT_EQ(g_nLastRemovedNMoversLevel, 9);
    EXPECT_EQ(reg.GetElementsCount(), 7u);

    g_nLastRemovedNMoversLevel = 11;
    // Seven entries of depth 13 plus these two make 9, one too many. Starting at (9, 8) removes
    // both and leaves 7; starting at (5, 4) would remove only the 7 at the pair (7, 6) and stop
    // with 8.
    reg.Put(MakeKey(20), {9, 0});
    reg.Put(MakeKey(21), {7, 0});
    reg.m_nLastEmptyingMs = 0;
    reg.EmptySomeDataWhenRegisterFull(false);
    EXPECT_EQ(g_nLastRemovedNMoversLevel, 9) << "starts with the pair (9, 8)";
    EXPECT_EQ(reg.GetElementsCount(), 7u) << "a start at (5, 4) would have stopped at (7, 6)";
}

}  // namespace
