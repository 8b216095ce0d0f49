#include "chess/registers/temporary/combined_map.h"

#include <gtest/gtest.h>

#include <thread>

#include "chess/board/core/chessboard_id.h"
#include "registers/support/register_test_support.h"

namespace {

using TSlot = TRegisterCombinedMap::TRegisterCombinedMapItem;

TEST(CombinedMap, HashIsTheWeightedSumOfTheSquareBytes)
{
    TKey a{}, b{};
    a.m_arBoard[63] = 0x41;
    b.m_arBoard[63] = 0x42;
    EXPECT_EQ(TRegisterCombinedMap::GetHash(b.m_arBoard) - TRegisterCombinedMap::GetHash(a.m_arBoard),
              4096u);
    a.m_arBoard[0] = 0x81;  // square a1, weight 1; bytes count unsigned
    EXPECT_EQ(TRegisterCombinedMap::GetHash(a.m_arBoard), 0x81u + 0x41u * 4096u);
}

TEST(CombinedMap, KeyOrderReadsLittleEndianWordsFromTheFirst)
{
    TKey low{}, high{};
    low.m_arBoard[0] = 2;   // lowest byte of the first word
    high.m_arBoard[7] = 1;  // highest byte of the first word
    EXPECT_TRUE(low < high);
    TKey later{};
    later.m_arBoard[63] = 0xFF;  // a difference in the last word counts only after the first
    EXPECT_TRUE(later < low);
}

TEST(CombinedMap, ABucketTurnsIntoASortedMapAtTheNinthKey)
{
    std::vector<TKey> keys = KeysInBucket(0, 1, 9);
    TSlot slot;
    EXPECT_EQ(slot.find(keys[0]), nullptr);
    EXPECT_TRUE(slot.IsEmpty()) << "a look-up allocates nothing";
    for (int i = 0; i < 8; ++i) slot.insert(keys[i], {uint16_t(i + 1), 0});
    EXPECT_FALSE(slot.IsMap());
    EXPECT_EQ(slot.size(), 8u);

    // operator[] of a present key leaves a full array an array...
    EXPECT_EQ(slot[keys[3]].MovesMate, 4);
    EXPECT_FALSE(slot.IsMap());
    // ...but insert of a present key into a full array turns it into a map.
    slot.insert(keys[3], {40, 0});
    EXPECT_TRUE(slot.IsMap());
    EXPECT_EQ(slot.size(), 8u);
    EXPECT_GE(slot.capacity(), 16u);
    slot.insert(keys[8], {9, 0});
    EXPECT_EQ(slot.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(slot.find(keys[i]), nullptr);
        EXPECT_EQ(slot.find(keys[i])->MovesMate, i == 3 ? 40 : i + 1);
    }
    slot.clear(TRegisterCombinedMap::KEEP_ALL_STORAGE);
    EXPECT_TRUE(slot.IsEmpty());
    EXPECT_FALSE(slot.IsMap());
}

TEST(CombinedMap, SlotBitsAboveTheAddressSurviveEveryChange)
{
    TSlot slot;
    slot.m_nWord = 0xFE00000000000000ull;  // bits 57-63 belong to nobody here
    std::vector<TKey> keys = KeysInBucket(0, 1, 9);
    for (const TKey& key : keys) slot.insert(key, {1, 0});
    EXPECT_TRUE(slot.IsMap());
    slot.Lock();
    slot.Unlock();
    slot.clear(64);
    EXPECT_EQ(slot.m_nWord.load(), 0xFE00000000000000ull);
}

struct TRemoveCase {
    const char* name;
    std::vector<TChessboardRegisterItemData> entries;
    uint16_t maxFirst, maxSecond;
    uint32_t removed;
};

TEST(CombinedMap, RemoveNMoversKeepsExactlyTheEntriesBeyondTheLimits)
{
    auto many = [](size_t n, TChessboardRegisterItemData v) {
        return std::vector<TChessboardRegisterItemData>(n, v);
    };
    std::vector<TChessboardRegisterItemData> mixed40;
    for (int i = 0; i < 40; ++i) mixed40.push_back(i % 4 == 0 ? TChessboardRegisterItemData{9, 0}
                                                               : TChessboardRegisterItemData{3, 1});
    const TRemoveCase cases[] = {
        {"array, entries 1 and 2 removable", {{9, 0}, {3, 1}, {0, 2}, {5, 3}}, 3, 3, 2},
        {"array, nothing removable", {{9, 0}, {5, 3}}, 3, 3, 0},
        {"map of 40, all removable", many(40, {3, 1}), 3, 3, 40},
        {"map of 40, one removable", [&] { auto e = many(40, {9, 0}); e[17] = {1, 0}; return e; }(), 3, 3, 1},
        {"map of 40, two removable", [&] { auto e = many(40, {9, 0}); e[2] = e[30] = {1, 0}; return e; }(), 3, 3, 2},
        {"map of 40, thirty removable", mixed40, 3, 3, 30},
        {"limits are compared unsigned per word", {{3, 4}, {4, 3}, {3, 3}}, 3, 3, 1},
    };
    for (const TRemoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterCombinedMap table;
        table.Init(16, false);
        std::vector<TKey> keys = KeysInBucket(5, 16, c.entries.size());
        for (size_t i = 0; i < keys.size(); ++i) table.m_pBuckets[5].insert(keys[i], c.entries[i]);
        const bool wasMap = table.m_pBuckets[5].IsMap();
        EXPECT_EQ(table.RemoveNMoversFromBucket(c.maxFirst, c.maxSecond, 5 + 16), c.removed)
            << "the bucket index is taken modulo the count";
        EXPECT_EQ(table.size(), c.entries.size() - c.removed);
        EXPECT_EQ(table.m_pBuckets[5].IsMap(), wasMap) << "a map stays a map";
        for (size_t i = 0; i < keys.size(); ++i) {
            bool gone = c.entries[i].MovesMate <= c.maxFirst && c.entries[i].MovesNoMate <= c.maxSecond;
            EXPECT_EQ(table.m_pBuckets[5].find(keys[i]) == nullptr, gone) << "entry " << i;
        }
        if (c.removed == 40) {
            EXPECT_EQ(table.m_pBuckets[5].capacity(), 16u);
        }
    }
}

// A removal of three or more from a map bucket erases the first of them, trimming the bucket
// as a single erase does, before the survivors are copied through the thread's scratch map.
// Here the bucket held 40 entries and keeps 17 in storage for 40: the erase leaves 16, which is
// trimmed to its size, and that caps the scratch's reservation for the 14 survivors at 16 in
// place of 32. A thread of its own starts with an empty scratch.
TEST(CombinedMap, ARemovalOfSeveralTrimsAfterItsFirstErase)
{
    TRegisterCombinedMap table;
    table.Init(16, false);
    TSlot& slot = table.m_pBuckets[5];
    const std::vector<TKey> keys = KeysInBucket(5, 16, 40);
    for (size_t i = 0; i < keys.size(); ++i) slot.insert(keys[i], {uint16_t(i + 1), 0});
    for (uint16_t first = 1; first <= 23; ++first) ASSERT_EQ(table.RemoveNMoversFromBucket(first, 0, 5), 1u);
    ASSERT_EQ(slot.size(), 17u);
    ASSERT_GT(slot.capacity(), 32u);
    uint32_t removed = 0;
    std::thread([&] { removed = table.RemoveNMoversFromBucket(26, 0, 5); }).join();
    EXPECT_EQ(removed, 3u);
    EXPECT_EQ(slot.size(), 14u);
    EXPECT_EQ(slot.capacity(), 16u);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(slot.find(keys[i]) != nullptr, i >= 26) << "entry " << i;
}

TEST(CombinedMap, RehashAndClearKeepWhatTheyPromise)
{
    TRegisterCombinedMap table;
    table.Init(16, false);
    std::vector<TKey> keys;
    for (uint64_t seed = 0; seed < 500; ++seed) {
        keys.push_back(MakeKey(seed));
        table.SlotOf(TRegisterCombinedMap::GetHash(keys.back().m_arBoard)).insert(keys.back(), {uint16_t(seed % 50 + 1), 0});
    }
    ASSERT_EQ(table.size(), 500u);
    auto allFound = [&] {
        for (size_t i = 0; i < keys.size(); ++i) {
            TChessboardRegisterItemData* v = table.SlotOf(TRegisterCombinedMap::GetHash(keys[i].m_arBoard)).find(keys[i]);
            if (!v || v->MovesMate != i % 50 + 1) return false;
        }
        return true;
    };
    EXPECT_TRUE(table.rehash(32));
    EXPECT_EQ(table.m_nBuckets, 32u);
    EXPECT_TRUE(allFound());
    EXPECT_FALSE(table.rehash(3)) << "not a power of two";
    EXPECT_FALSE(table.rehash(uint64_t(1) << 40)) << "beyond the largest table";
    EXPECT_EQ(table.m_nBuckets, 32u);
    EXPECT_TRUE(allFound());

    table.Init(32, true);  // same count, keep: nothing changes
    EXPECT_TRUE(allFound());
    table.Init(64, true);  // another count, keep: rehashed
    EXPECT_EQ(table.m_nBuckets, 64u);
    EXPECT_TRUE(allFound());

    TSlot* slots = table.m_pBuckets;
    table.clear(true, 64);
    EXPECT_EQ(table.m_pBuckets, slots);
    EXPECT_EQ(table.m_nBuckets, 64u);
    EXPECT_EQ(table.size(), 0u);
    table.clear(false, 64);
    EXPECT_EQ(table.m_pBuckets, nullptr);

    EXPECT_THROW(table.Init(0, false), std::invalid_argument);
    EXPECT_THROW(table.Init(48, false), std::invalid_argument);
    EXPECT_THROW(table.Init(uint64_t(1) << 33, false), std::invalid_argument)
        << "a count from a file or an option is bounded before anything is allocated";
}

}  // namespace

namespace {

TEST(CombinedMap, KeyFromTheTextOfACompactId)
{
    const TKey original = MakeKey(12345);
    const std::string text = TChessboardId(original.m_arBoard).ToString6();
    TKey key{};
    EXPECT_TRUE(key.FromString6(text.c_str()) == original);
    EXPECT_THROW(key.FromString6("#"), std::string);
}

}  // namespace
