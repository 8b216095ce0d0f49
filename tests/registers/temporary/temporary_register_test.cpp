/*
 * Tests the hash table that remembers for each board the shortest mate depth and the deepest
 * no-mate depth, as a main table (TTable<false>) and as a doubtful sub-register (TTable<true>).
 * Most tests build a small TTable, put depths in through Insert, and read them back raw through
 * Entry or through the look-ups, which take the hash of the same board. The pruning test fills the
 * slots directly instead. The memory limits come from the global g_ulMaxMemPerProblemMBs, which
 * has to be set before they are worked out.
 */
#include "chess/registers/temporary/temporary_register.h"

#include <gtest/gtest.h>

#include <cstring>

#include "chess/registers/temporary/aggregated_register.h"
#include "registers/support/register_test_support.h"

namespace {

// A main table or sub-register built with 64 buckets and room for entries.
template <bool bDoubtful>
struct TTable : TTemporaryChessboardRegister<bDoubtful> {
    // The base constructor has already run when this body starts, so the limits are worked out
    // again once the global is changed, and only then are the 64 buckets made.
    TTable()
    {
        g_ulMaxMemPerProblemMBs = 64;
        this->UpdateMemSettings();
        this->Init(64, false);
    }
    TChessboardRegisterItemData Entry(const TKey& key)
    {
        TChessboardRegisterItemData* v = this->m_table.SlotOf(TRegisterCombinedMap::GetHash(key.m_arBoard)).find(key);
        // 0xEEEE marks an absent key; no test here stores such a depth, so MovesMate alone tells
        // whether an entry is present.
        return v ? *v : TChessboardRegisterItemData{0xEEEE, 0xEEEE};
    }
};

uint32_t Hash(const TKey& key) { return TRegisterCombinedMap::GetHash(key.m_arBoard); }

TEST(TemporaryRegister, MemorySettingsFollowThePerProblemMegabytes)
{
    // 1000 MB is 1000 * 1048576 = 1048576000 bytes; 73 percent of that is the budget 765460480,
    // and 765460480 / 68 rounds down to 11256771 entries. 4096 MB is cut to 2147483648 bytes
    // before the same steps.
    struct {
        uint32_t mb;
        uint64_t maxBytes, budget;
        uint32_t maxElements;
    } const cases[] = {{1000, 1048576000ull, 765460480ull, 11256771},
                       {4096, 2147483648ull, 1567663063ull, 23053868},
                       {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mb);
        g_ulMaxMemPerProblemMBs = c.mb;
        TTemporaryChessboardRegister<false> table;
        EXPECT_EQ(table.m_nMaxMemBytes, c.maxBytes);
        EXPECT_EQ(table.m_nMemBudget, c.budget);
        EXPECT_EQ(table.m_nMaxElements, c.maxElements);
        EXPECT_TRUE(table.m_bTemporary);
        EXPECT_TRUE(table.m_bStoreShortDepths);
        EXPECT_EQ(table.GetElementsCount(), 0u);
        EXPECT_EQ(table.EmptyNotNeededSubregisters(), 0u);
    }
}

// One key, a sequence of inserts (depth, mate?) into the main table by bare key, the entry after.
struct TInsertCase {
    const char* name;
    std::vector<std::pair<uint16_t, bool>> inserts;
    TChessboardRegisterItemData after;
};

TEST(TemporaryRegister, MainTableKeepsTheShortestMateAndTheDeepestProofCoherent)
{
    // A mate in d plies holds the no-mate depth to d - 2 at most, but not below 0: after no mate
    // 6, mate 5 leaves 3; after no mate 4, mate 1 leaves 0.
    const TInsertCase cases[] = {
        {"shorter mate wins, longer changes nothing", {{5, true}, {3, true}, {7, true}}, {3, 0}},
        {"no mate 6 then mate 5", {{6, false}, {5, true}}, {5, 3}},
        {"no mate 4 then mate 1", {{4, false}, {1, true}}, {1, 0}},
        {"deeper proof wins", {{4, false}, {8, false}, {6, false}}, {0, 8}},
    };
    for (const TInsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTable<false> table;
        TKey key = MakeKey(11);
        bool first = true;
        for (auto [depth, mate] : c.inserts) {
            EXPECT_EQ(table.Insert<true>(depth, &key, mate), first) << "true only when a new entry is made";
            first = false;
        }
        EXPECT_EQ(table.Entry(key).MovesMate, c.after.MovesMate);
        EXPECT_EQ(table.Entry(key).MovesNoMate, c.after.MovesNoMate);
        EXPECT_EQ(table.GetElementsCount(), 1u);
    }
}

TEST(TemporaryRegister, ShortDepthsAreRefusedWhileSwitchedOff)
{
    TTable<false> table;
    table.m_bStoreShortDepths = false;
    TKey a = MakeKey(1), b = MakeKey(2);
    // Depth 3 counts as short and is turned away without making an entry, while depth 4 below is
    // taken.
    EXPECT_FALSE(table.Insert<true>(3, &a, true));
    EXPECT_EQ(table.GetElementsCount(), 0u);
    EXPECT_TRUE(table.Insert<true>(4, &b, false));
    table.clear(true, TRegisterCombinedMap::KEEP_ALL_STORAGE);
    EXPECT_TRUE(table.m_bStoreShortDepths) << "clear switches short depths on again";
}

TEST(TemporaryRegister, LookUpsAnswerByTheirOwnOrder)
{
    TTable<false> table;
    TKey key = MakeKey(7);
    table.Insert<true>(5, &key, true);
    table.Insert<true>(3, &key, false);  // (5, 3)
    const uint32_t h = Hash(key);
    // With (5, 3) stored, a mate is known from depth 5 up and ruled out up to depth 3; depth 4 is
    // open, which is answered with (char)0xFE or -2. IsMate<true> returns the mate depth itself.
    // The form with two depths answers 2 when the mate lies beyond the first depth but within the
    // second, as 5 does in 4 to 6.
    struct {
        const char* name;
        int got, expected;
    } const cases[] = {
        {"mate first, d 5", table.IsMate<false>(5, &key, h), 1},
        {"mate first, d 4", table.IsMate<false>(4, &key, h), (char)0xFE},
        {"mate first, d 3", table.IsMate<false>(3, &key, h), 0},
        {"short form, d 7", table.IsMate<true>(7, &key, h), 5},
        {"short form, d 4", table.IsMate<true>(4, &key, h), -2},
        {"no-mate first, d 3", table.IsMate(3, key.m_arBoard, h), 0},
        {"no-mate first, d 6", table.IsMate(6, key.m_arBoard, h), 1},
        {"extension, d 4 up to 6", table.IsMate(4, 6, key.m_arBoard, h), 2},
        {"extension, d 4 up to 4", table.IsMate(4, 4, key.m_arBoard, h), (char)0xFE},
        {"absent key", table.IsMate(9, MakeKey(8).m_arBoard, Hash(MakeKey(8))), (char)0xFE},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
    uint16_t depth = 0;
    uint32_t hash = 0;
    // The exact form answers 2 when asked for the very depth of the stored mate and 1 when the
    // stored mate is shorter. The hash pointer may be null.
    EXPECT_EQ(table.IsMateExact(5, key.m_arBoard, &hash, depth), 2);
    EXPECT_EQ(depth, 5);
    EXPECT_EQ(hash, h);
    EXPECT_EQ(table.IsMateExact(9, key.m_arBoard, nullptr, depth), 1);
    EXPECT_EQ(depth, 5);
}

TEST(TemporaryRegister, DoubtfulSubRegisterWordsOnlyRise)
{
    TTable<true> sub;
    TKey key = MakeKey(3);
    const uint32_t h = Hash(key);
    sub.Insert<true>(6, &key, false);  // doubtful depth 6
    // A lower depth changes nothing: the word stays at 6 after this 4.
    sub.Insert<true>(4, &key, false);
    EXPECT_EQ(sub.Entry(key).MovesNoMate, 6);
    EXPECT_EQ(sub.IsMate(6, key.m_arBoard, h), 0);
    EXPECT_EQ(sub.IsMate(7, key.m_arBoard, h), (char)0xFE);
    EXPECT_EQ(sub.IsNotDoubtful(7, 1, key.m_arBoard, h), 0);
    sub.Insert<true>(9, &key, true);  // not doubtful up to 9; no coherence step here
    EXPECT_EQ(sub.Entry(key).MovesMate, 9);
    EXPECT_EQ(sub.Entry(key).MovesNoMate, 6);
    EXPECT_EQ(sub.IsNotDoubtful(7, 5, key.m_arBoard, h), 1);
}

TEST(TemporaryRegister, RemoveNMoversPrunesCheapPositions)
{
    // Each pair is MovesMate, MovesNoMate. With limit 3 the main table drops the pairs in which
    // neither depth exceeds 3, so {5, 3} and {0, 4} stay. The sub-register drops only {3, 1} of
    // the same five.
    const TChessboardRegisterItemData entries[] = {{3, 1}, {0, 2}, {5, 3}, {0, 4}, {3, 2}};
    struct {
        bool doubtful;
        std::vector<bool> kept;
    } const cases[] = {{false, {false, false, true, true, false}},
                       {true, {false, true, true, true, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doubtful ? "doubtful" : "main");
        TTable<false> main;
        TTable<true> sub;
        TTemporaryChessboardRegister<false>& mainTable = main;
        for (int i = 0; i < 5; ++i) {
            TKey key = MakeKey(i);
            // The slots are filled directly because Insert in the main table would lower the 2 of
            // {3, 2} to 1. Going round Insert means that m_nElementsCount has to be set by hand
            // below, as the counts are checked after the removal.
            auto& slot = (c.doubtful ? sub.m_table : main.m_table).SlotOf(Hash(key));
            slot.insert(key, entries[i]);
        }
        (c.doubtful ? sub.m_nElementsCount : main.m_nElementsCount) = 5;
        uint32_t removed = c.doubtful ? sub.RemoveNMovers(3) : mainTable.RemoveNMovers(3);
        int keptCount = 0;
        for (int i = 0; i < 5; ++i) {
            TKey key = MakeKey(i);
            bool present = (c.doubtful ? sub.Entry(key) : main.Entry(key)).MovesMate != 0xEEEE;
            EXPECT_EQ(present, c.kept[i]) << "entry " << i;
            keptCount += c.kept[i];
        }
        EXPECT_EQ(removed, 5u - keptCount);
        EXPECT_EQ((c.doubtful ? sub.GetElementsCount() : main.GetElementsCount()), (uint32_t)keptCount);
    }
}

TEST(TemporaryRegister, ClearKeepingTheSlotsForgetsEverything)
{
    TTable<false> table;
    TKey key = MakeKey(5);
    table.Insert<true>(7, &key, true);
    // The solved-problem record keeps its depth; its two solution flags are cleared.
    const unsigned char record[4] = {9, 0, 1, 1};
    std::memcpy(table.m_solvedProblem, record, sizeof record);
    table.clear(true, 64);
    EXPECT_EQ(table.m_table.m_nBuckets, 64u);
    EXPECT_EQ(table.GetElementsCount(), 0u);
    EXPECT_EQ(table.IsMate(7, key.m_arBoard, Hash(key)), (char)0xFE);
    const unsigned char cleared[4] = {9, 0, 0, 0};
    EXPECT_EQ(std::memcmp(table.m_solvedProblem, cleared, sizeof cleared), 0);
}

}  // namespace
