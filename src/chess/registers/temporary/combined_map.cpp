/*
 * Keeps board keys and their two depth words in a hash table of one-word slots, each leading to a
 * bucket from the shared pools. A key's hash picks the slot; the slot's methods then search or
 * grow an array bucket and turn it into a flat map once it is full. Slot methods take no lock
 * themselves: removal, detailed statistics and saving hold the spin byte around their work, while
 * clear, rehash and moveItemsFrom need the table to themselves. Slots have no destructor that
 * returns a bucket, so a slot array must be cleared before it is deleted.
 */
#include "chess/registers/temporary/combined_map.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "chess/registers/temporary/combined_buckets.h"
#include "chess/registers/temporary/register_statistics.h"

namespace {

using TKey = TChessboardRegisterItem__<false>;
using TItem = TRegisterCombinedMap::TRegisterCombinedMapItem;

constexpr uint64_t ADDRESS_MASK = (1ull << 48) - 1;
constexpr uint64_t SPIN_BIT = 1ull << 48;
// Locking sets only the lowest bit of the spin byte, while unlocking clears all eight bits.
constexpr uint64_t SPIN_MASK = 0xFFull << 48;
constexpr uint64_t MAP_BIT = 1ull << 56;
constexpr uint64_t RELEASE_MAPS_FROM = 64;  // clear(64): maps of 64 entries or more give storage back

auto& ArrayPool() { return singletonFactoryForCombinedRegisterBucketVecT; }
auto& MapPool() { return singletonFactoryForCombinedRegisterBucketMapT; }

TArrayBucket* ArrayOf(const TItem& slot) { return reinterpret_cast<TArrayBucket*>(slot.Address()); }
TMapBucket* MapOf(const TItem& slot) { return reinterpret_cast<TMapBucket*>(slot.Address()); }

// Compares two keys as eight 64-bit words, counting differing words without a branch per word.
bool SameKey(const TKey& a, const TKey& b)
{
    // One differing bit anywhere leaves diff nonzero, so all eight words are read even when the
    // first already differs.
    uint64_t diff = 0;
    for (int i = 0; i < 8; ++i) diff |= a.Word(i) ^ b.Word(i);
    return diff == 0;
}

// The result points into the bucket itself, so it is good only until the array is changed or given
// back to its pool.
TChessboardRegisterItemAndData* FindInArray(TArrayBucket& array, const TKey& key)
{
    for (uint64_t i = 0; i < array.m_nSize; ++i)
        if (SameKey(array.m_arItems[i].m_key, key)) return &array.m_arItems[i];
    return nullptr;
}

// Releases a map's storage (capacity 0).
void ReleaseStorage(TMapBucket& map)
{
    // Clearing a flat map keeps its capacity. Swapping with an empty local map hands the storage
    // to that local, which frees it on return.
    TMapBucket empty;
    map.swap(empty);
}

// Calls f(key, value) for every entry of the slot, in bucket order.
template <typename TVisit>
void ForEachEntry(const TItem& slot, TVisit&& f)
{
    // f must not insert into or clear the slot being walked, because the loops below hold
    // iterators and indexes into its bucket.
    if (slot.IsEmpty()) return;
    if (slot.IsMap()) {
        for (auto& entry : *MapOf(slot)) f(entry.first, entry.second);
    } else {
        TArrayBucket& array = *ArrayOf(slot);
        for (uint64_t i = 0; i < array.m_nSize; ++i)
            f(array.m_arItems[i].m_key, array.m_arItems[i].m_data);
    }
}

uint64_t ElapsedMs(std::chrono::steady_clock::time_point t0)
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - t0)
        .count();
}

// Storage the thread's scratch map reserves for r surviving entries.
uint64_t ScratchReserve(uint64_t r)
{
    // Rows are tried from the smallest, so 13 survivors reserve 16 and 14 reserve 32. Above 64000
    // the exact count is used, without headroom.
    static constexpr struct {
        uint64_t upTo, reserve;
    } table[] = {{13, 16},      {30, 32},      {60, 64},       {120, 128},     {241, 256},
                 {500, 512},    {1000, 1024},  {2000, 2048},   {4000, 4096},   {8000, 8192},
                 {16000, 16384}, {32000, 32768}, {64000, 65536}};
    for (const auto& row : table)
        if (r <= row.upTo) return row.reserve;
    return r;
}

bool IsPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

// After an erase: gives surplus storage back at power-of-two sizes only, so that a shrinking
// bucket is not reallocated at every removal.
void TrimAfterErase(TMapBucket& map, uint64_t survivors)
{
    uint64_t size = map.size(), cap = map.capacity();
    // With 16 entries left, 16 survivors and capacity 40, the limit is 2 * 16 + 4 = 36, so the map
    // shrinks. At capacity 36 it stays as it is, and so does a map of 17 entries.
    if (size >= 16 && IsPowerOfTwo(size) && cap >= 17 && cap > 2 * survivors + 4 && size < cap) {
        try {
            // Shrinking may need a new allocation. If that fails the entries are still in place,
            // so the exception is dropped and the map merely stays larger.
            map.shrink_to_fit();
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

// ---- one slot ---------------------------------------------------------------------------

void TItem::Lock()
{
    // Acquire order pairs with the release in Unlock, so the new holder sees the bucket as the
    // previous one left it. Not recursive: a thread that locks a slot it already holds spins for
    // ever.
    while (m_nWord.fetch_or(SPIN_BIT, std::memory_order_acquire) & SPIN_BIT) {
    }
}

void TItem::Unlock() { m_nWord.fetch_and(~SPIN_MASK, std::memory_order_release); }

uint64_t TItem::Address() const
{
    uint64_t w = m_nWord.load(std::memory_order_relaxed) & ADDRESS_MASK;
    // The shift up and the arithmetic shift down copy bit 47 into bits 48-63, which drops the spin
    // byte and map flag: 0x800000000000 becomes 0xFFFF800000000000.
    return (uint64_t)((int64_t)(w << 16) >> 16);  // sign-extended from bit 47
}

void TItem::SetAddress(uint64_t address)
{
    uint64_t old = m_nWord.load(std::memory_order_relaxed);
    // Only the low 48 bits are replaced. A failed exchange reloads old, so the spin byte, the map
    // flag and the upper bits are carried over as they stand at the moment of the store.
    while (!m_nWord.compare_exchange_weak(old, (old & ~ADDRESS_MASK) | (address & ADDRESS_MASK),
                                          std::memory_order_relaxed)) {
    }
}

void TItem::SetMapFlag(bool isMap)
{
    if (isMap)
        m_nWord.fetch_or(MAP_BIT, std::memory_order_relaxed);
    else
        m_nWord.fetch_and(~MAP_BIT, std::memory_order_relaxed);
}

// The pointer leads into the bucket, so it must be used before the spin byte is released and
// before another key is inserted in this slot.
TChessboardRegisterItemData* TItem::find(const TKey& key)
{
    if (IsEmpty()) return nullptr;
    if (IsMap()) {
        TMapBucket& map = *MapOf(*this);
        auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }
    TChessboardRegisterItemAndData* item = FindInArray(*ArrayOf(*this), key);
    return item ? &item->m_data : nullptr;
}

void TItem::insert(const TKey& key, TChessboardRegisterItemData value)
{
    if (IsEmpty()) {
        // The bucket is filled before its address goes into the slot, so a throw from Take leaves
        // the slot empty.
        TArrayBucket* array = ArrayPool().Take();
        array->m_arItems[0] = TChessboardRegisterItemAndData{key, value};
        array->m_nSize = 1;
        SetAddress(reinterpret_cast<uint64_t>(array));
        return;
    }
    if (!IsMap()) {
        TArrayBucket& array = *ArrayOf(*this);
        // Below 8 entries a known key is overwritten and a new one appended. At 8 the array is
        // converted even if the key is already in it; the map assignment then overwrites that
        // entry.
        if (array.m_nSize < 8) {
            if (TChessboardRegisterItemAndData* item = FindInArray(array, key))
                item->m_data = value;
            else
                array.m_arItems[array.m_nSize++] = TChessboardRegisterItemAndData{key, value};
            return;
        }
        MoveContentToMap();  // a full array turns into a map before it is searched
    }
    (*MapOf(*this))[key] = value;
}

// A missing key is added with both words zero. The reference is valid only until the next
// insertion or removal in this slot, which may move entries or replace the bucket.
TChessboardRegisterItemData& TItem::operator[](const TKey& key)
{
    if (IsEmpty()) {
        TArrayBucket* array = ArrayPool().Take();
        array->m_nSize = 0;
        SetAddress(reinterpret_cast<uint64_t>(array));
    }
    if (!IsMap()) {
        TArrayBucket& array = *ArrayOf(*this);
        // Searching before the size test lets a full array return a key it already holds without
        // becoming a map; only a ninth key forces the change.
        if (TChessboardRegisterItemAndData* item = FindInArray(array, key)) return item->m_data;
        if (array.m_nSize < 8) {
            array.m_arItems[array.m_nSize] = TChessboardRegisterItemAndData{key, {0, 0}};
            return array.m_arItems[array.m_nSize++].m_data;
        }
        MoveContentToMap();
    }
    return (*MapOf(*this))[key];
}

// Copies the full array into a pooled map and swaps the buckets. On failure the slot gets its
// array back and the exception goes on to the caller, so no entry is lost.
void TItem::MoveContentToMap()
{
    for (int attempt = 0;; ++attempt) {
        TArrayBucket* array = ArrayOf(*this);
        SetAddress(0);
        TMapBucket* map = nullptr;
        try {
            map = MapPool().Take();
            SetAddress(reinterpret_cast<uint64_t>(map));
            // Room for 16 holds the eight old entries and the new key without another allocation
            // during the copy.
            if (map->capacity() <= 15) map->reserve(16);
            for (uint64_t i = 0; i < array->m_nSize; ++i)
                map->emplace(array->m_arItems[i].m_key, array->m_arItems[i].m_data);
            // The flag is set only after the last entry is copied. Until then a failure can
            // restore the array by its address alone, as the slot still counts as an array.
            SetMapFlag(true);
            ArrayPool().Delete(array);
            return;
        } catch (const std::bad_alloc&) {
            // The array still holds everything: it goes back into the slot.
            SetAddress(reinterpret_cast<uint64_t>(array));
            // A null map means that Take itself failed, and that is passed on at once. If growing
            // the map failed, that map is destroyed and one more attempt is made with another.
            if (!map) throw;
            delete map;
            if (attempt > 0) throw;
        }
    }
}

// Gives the bucket back to its pool and leaves the slot empty and marked as an array. With a limit
// of 64, a map of capacity 100 loses its storage first, while one of capacity 40 enters the pool
// with it. The capacity test against zero spares a pointless swap when the limit is 0.
void TItem::clear(uint64_t maxCapacityToKeep)
{
    if (!IsEmpty()) {
        if (IsMap()) {
            TMapBucket* map = MapOf(*this);
            map->clear();
            if (map->capacity() != 0 && map->capacity() >= maxCapacityToKeep) ReleaseStorage(*map);
            MapPool().Delete(map);
        } else {
            ArrayPool().Delete(ArrayOf(*this));
        }
        SetAddress(0);
    }
    if (IsMap()) SetMapFlag(false);
}

uint64_t TItem::size() const
{
    if (IsEmpty()) return 0;
    return IsMap() ? MapOf(*this)->size() : ArrayOf(*this)->m_nSize;
}

uint64_t TItem::capacity() const
{
    if (IsEmpty()) return 0;
    return IsMap() ? MapOf(*this)->capacity() : 8;
}

// The flag selects the pair of histograms, since the two words mean other things in a doubtful
// register. A zero word is not counted, so one entry adds to two, one or no histograms.
void TItem::appendDetailedStatistics(TempRegStatistics& stats, bool isDoubtful) const
{
    if (IsEmpty()) return;
    stats.m_nCapacity += capacity();
    ForEachEntry(*this, [&](const TKey&, const TChessboardRegisterItemData& value) {
        if (value.MovesMate != 0)
            ++(isDoubtful ? stats.m_mapNotDoubtful : stats.m_mapMate)[(int16_t)value.MovesMate];
        if (value.MovesNoMate != 0)
            ++(isDoubtful ? stats.m_mapDoubtful : stats.m_mapNoMate)[(int16_t)value.MovesNoMate];
    });
}

void TItem::appendCapacityStatistics(CapacityStatistics& stats, bool mapsOnly) const
{
    if (IsEmpty()) return;
    if (IsMap())
        stats.add(MapOf(*this)->capacity());
    else if (!mapsOnly)
        stats.add(8);
}

// ---- the table --------------------------------------------------------------------------

void TRegisterCombinedMap::Init(uint64_t count, bool keepContents)
{
    // The check comes before anything is touched, so a bad count leaves an existing table intact.
    // It also makes the later cast to 32 bits lossless.
    if (!IsValidBucketCount(count))
        throw std::invalid_argument("Invalid register bucket count " + std::to_string(count));
    if (m_pBuckets && m_nBuckets == count) {
        if (!keepContents) clear(true, KEEP_ALL_STORAGE);
        return;
    }
    if (m_pBuckets) {
        // A table that cannot be rebuilt keeps its slots and its entries. The rehash fails only
        // when the new slot array cannot be had; clearing the table and allocating that array
        // anew would most likely fail as well, leave no table, and lose the proofs the user may
        // be about to save.
        if (keepContents) {
            rehash(count);
            return;
        }
        clear(false, KEEP_ALL_STORAGE);
    }
    m_pBuckets = new TRegisterCombinedMapItem[count];
    m_nBuckets = (uint32_t)count;
}

// Builds the new slots beside the old ones and empties each old slot once it is copied, so at most
// one bucket's entries exist twice at a time.
bool TRegisterCombinedMap::rehash(uint64_t count)
{
    if (!IsValidBucketCount(count)) return false;
    TRegisterCombinedMapItem* slots = new (std::nothrow) TRegisterCombinedMapItem[count];
    if (!slots) return false;
    try {
        for (uint32_t i = 0; i < m_nBuckets; ++i) {
            ForEachEntry(m_pBuckets[i], [&](const TKey& key, const TChessboardRegisterItemData& v) {
                // The mask works as a remainder because count is a power of two: hash 300 goes to
                // slot 44 of 256 and to slot 300 of 1024.
                slots[GetHash(key.m_arBoard) & (count - 1)].insert(key, v);
            });
            m_pBuckets[i].clear(RELEASE_MAPS_FROM);
        }
    } catch (const std::bad_alloc&) {
        // Entries are now spread over both arrays, so the copied ones move back. The slot that
        // failed midway still has all its entries, and inserting them again just overwrites equal
        // values.
        moveItemsFrom(slots, (uint32_t)count);
        delete[] slots;
        return false;
    }
    delete[] m_pBuckets;
    m_pBuckets = slots;
    m_nBuckets = (uint32_t)count;
    return true;
}

void TRegisterCombinedMap::moveItemsFrom(TRegisterCombinedMapItem* slots, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        ForEachEntry(slots[i], [&](const TKey& key, const TChessboardRegisterItemData& value) {
            // Waits and retries until memory is found, since giving up would drop an entry. The
            // return ends only this entry's loop; the walk goes on with the next one.
            for (;;) {
                try {
                    SlotOf(GetHash(key.m_arBoard)).insert(key, value);
                    return;
                } catch (const std::bad_alloc&) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
        slots[i].clear(RELEASE_MAPS_FROM);
    }
}

void TRegisterCombinedMap::clear(bool keepArray, uint64_t maxCapacityToKeep)
{
    if (!m_pBuckets) return;
    // A very large table is emptied quickly once 750 ms have passed: the rest keep their storage.
    // The clock is read once every 1024 slots: read at every slot it cost more than emptying
    // the slots of a small table.
    auto t0 = std::chrono::steady_clock::now();
    uint64_t keep = maxCapacityToKeep;
    for (uint32_t i = 0; i < m_nBuckets; ++i) {
        if ((i & 1023) == 0 && keep != KEEP_ALL_STORAGE && ElapsedMs(t0) >= 750) keep = KEEP_ALL_STORAGE;
        m_pBuckets[i].clear(keep);
    }
    if (keepArray) return;
    for (uint32_t i = 0; i < m_nBuckets; ++i) m_pBuckets[i].clear(RELEASE_MAPS_FROM);
    delete[] m_pBuckets;
    m_pBuckets = nullptr;
    m_nBuckets = 0;
}

// Takes no spin bytes, so the sum is exact only while no other thread changes the table.
uint64_t TRegisterCombinedMap::size() const
{
    uint64_t n = 0;
    for (uint32_t i = 0; i < m_nBuckets; ++i) n += m_pBuckets[i].size();
    return n;
}

// Every slot without a map counts as 8, an empty one too, whereas the slot's own capacity gives 0
// when empty.
uint64_t TRegisterCombinedMap::capacity(bool mapsOnly) const
{
    uint64_t n = 0;
    for (uint32_t i = 0; i < m_nBuckets; ++i) {
        const TRegisterCombinedMapItem& slot = m_pBuckets[i];
        if (slot.IsMap())
            n += slot.capacity();
        else if (!mapsOnly)
            n += 8;
    }
    return n;
}

// Returns the number of entries removed. The bucket number is masked, so a running counter may
// pass the end of the table and wrap round.
uint32_t TRegisterCombinedMap::RemoveNMoversFromBucket(uint16_t maxFirst, uint16_t maxSecond,
                                                       uint32_t bucket)
{
    thread_local TMapBucket scratch;
    auto removable = [=](const TChessboardRegisterItemData& v) {
        return v.MovesMate <= maxFirst && v.MovesNoMate <= maxSecond;
    };
    TRegisterCombinedMapItem& slot = m_pBuckets[bucket & (m_nBuckets - 1)];
    slot.Lock();
    uint32_t removed = 0;
    if (slot.IsEmpty()) {
    } else if (!slot.IsMap()) {
        TArrayBucket& array = *ArrayOf(slot);
        uint64_t kept = 0;
        for (uint64_t i = 0; i < array.m_nSize; ++i) {
            if (removable(array.m_arItems[i].m_data))
                ++removed;
            else
                array.m_arItems[kept++] = array.m_arItems[i];
        }
        // Survivors were moved down in order. An array left with no entries stays attached to its
        // slot for later keys.
        array.m_nSize = kept;
    } else {
        TMapBucket& map = *MapOf(slot);
        for (const auto& entry : map) removed += removable(entry.second);
        const uint64_t survivors = map.size() - removed;
        auto eraseFirstRemovable = [&] {
            for (auto it = map.begin(); it != map.end(); ++it)
                if (removable(it->second)) {
                    map.erase(it);
                    break;
                }
            TrimAfterErase(map, survivors);
        };
        if (removed == 0) {
        } else if (survivors == 0) {
            map.clear();
            // The slot remains a map even when nothing survives. Storage for 32 entries or more is
            // exchanged for room for 16; if that allocation fails, the old storage stays.
            if (map.capacity() >= 32) {
                try {
                    TMapBucket fresh;
                    fresh.reserve(16);
                    map.swap(fresh);
                } catch (const std::exception&) {
                }
            }
        } else if (removed <= 2) {
            // With one or two to remove, erasing in place is cheap. Each erase shifts the later
            // entries down, so larger removals copy the survivors once instead.
            eraseFirstRemovable();
            if (removed == 2) eraseFirstRemovable();
        } else {
            // The first removable entry goes, with its trim, before the survivors are copied:
            // a trimmed bucket caps the scratch's reservation and is the storage the scratch
            // keeps for the thread's next call.
            eraseFirstRemovable();
            bool copied = false;
            try {
                scratch.clear();
                if (scratch.capacity() >= 17 && scratch.capacity() > 2 * survivors + 4)
                    ReleaseStorage(scratch);
                // For 40 survivors the table gives 64, but a map of capacity 50 caps the
                // reservation at 50, which still holds them all.
                if (scratch.capacity() < survivors)
                    scratch.reserve(std::min<uint64_t>(map.capacity(), ScratchReserve(survivors)));
                // The map is walked in key order, so each survivor belongs at the end of scratch
                // and the hint avoids a search and any shifting.
                for (const auto& entry : map)
                    if (!removable(entry.second))
                        scratch.emplace_hint(scratch.end(), entry.first, entry.second);
                // The swap comes last: if anything above throws, the map is still complete and the
                // loop below erases in place. The map's former storage stays in scratch for this
                // thread.
                map.swap(scratch);
                copied = true;
            } catch (const std::exception&) {
            }
            if (!copied) {
                for (auto it = map.begin(); it != map.end();)
                    it = removable(it->second) ? map.erase(it) : it + 1;
            }
        }
    }
    slot.Unlock();
    return removed;
}

void TRegisterCombinedMap::appendDetailedStatistics(TempRegStatistics& stats, bool isDoubtful) const
{
    for (uint32_t i = 0; i < m_nBuckets; ++i) {
        TRegisterCombinedMapItem& slot = m_pBuckets[i];
        slot.Lock();
        // The exception must be caught before Unlock is reached, or the slot would stay locked and
        // the next thread to want it would spin for ever.
        try {
            slot.appendDetailedStatistics(stats, isDoubtful);
        } catch (const std::bad_alloc&) {
            // That bucket's entries are missing from the maps; the census goes on.
        }
        slot.Unlock();
    }
}

void TRegisterCombinedMap::appendCapacityStatistics(CapacityStatistics& stats, bool mapsOnly) const
{
    for (uint32_t i = 0; i < m_nBuckets; ++i) m_pBuckets[i].appendCapacityStatistics(stats, mapsOnly);
}

template <bool bToMemory>
bool TRegisterCombinedMap::SaveExact(TRegisterFileOutput<bToMemory> out, uint64_t limit,
                                     uint64_t& size, int16_t level)
{
    const uint16_t wanted = (uint16_t)level;
    for (uint32_t i = 0; i < m_nBuckets; ++i) {
        TItem& slot = m_pBuckets[i];
        slot.Lock();
        bool cut = false;
        try {
            ForEachEntry(slot, [&](const TChessboardRegisterItem__<false>& key,
                                   const TChessboardRegisterItemData& value) {
                // An entry with words 5 and 8 belongs to level 8 only, so saving level by level
                // writes it once. After a cut the walk still runs through the bucket, but writes
                // nothing more.
                if (cut || std::max(value.MovesMate, value.MovesNoMate) != wanted) return;
                unsigned char record[REGISTER_FILE_RECORD_SIZE];
                std::memcpy(record, &value.MovesMate, 2);
                std::memcpy(record + 2, &value.MovesNoMate, 2);
                std::memcpy(record + 4, key.m_arBoard, 64);
                if constexpr (bToMemory) {
                    if (size + REGISTER_FILE_RECORD_SIZE > limit) {
                        cut = true;
                        return;
                    }
                    std::memcpy(out + size, record, sizeof record);
                } else if (std::fwrite(record, 1, sizeof record, out) != sizeof record) {
                    throw std::string("Cannot write to file in TRegisterCombinedMap::SaveExact");
                }
                size += REGISTER_FILE_RECORD_SIZE;
                // Stops when no full record fits any more. With limit 136 the bound is 69: the
                // first record brings size to 68 and goes on, the second brings it to 136 and
                // cuts.
                if (size >= limit - (REGISTER_FILE_RECORD_SIZE - 1)) cut = true;
            });
        } catch (...) {
            // Both a failed write and an exception from the walk pass through here, so the spin
            // byte is released before the caller sees the error.
            slot.Unlock();
            throw;
        }
        slot.Unlock();
        if (cut) return false;
    }
    return true;
}

template bool TRegisterCombinedMap::SaveExact<false>(std::FILE*, uint64_t, uint64_t&, int16_t);
template bool TRegisterCombinedMap::SaveExact<true>(unsigned char*, uint64_t, uint64_t&, int16_t);
