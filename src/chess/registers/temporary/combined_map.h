#pragma once
// TRegisterCombinedMap: the hash table inside every temporary register. One 8-byte slot per
// bucket carries the bucket's address, its spin byte and its kind; a bucket starts as an array
// of 8 entries and becomes a sorted flat map at the ninth key. Buckets come from and go back
// to process-wide pools. Whole-table operations need exclusive use (the owner's write lock);
// single entries are read and changed under the owner's read lock plus the slot's spin byte.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "chess/registers/temporary/register_keys.h"

struct TempRegStatistics;
struct CapacityStatistics;

// Where register files are written: an open file, or the start of a memory buffer whose
// running size says where the next bytes go.
template <bool bToMemory>
using TRegisterFileOutput = std::conditional_t<bToMemory, unsigned char*, std::FILE*>;

// The two words of a register-file record, or of a section header when both are 0xFFFF.
constexpr uint32_t REGISTER_FILE_MARKER = 0xFFFFFFFFu;
constexpr uint64_t REGISTER_FILE_HEADER_SIZE = 12;
constexpr uint64_t REGISTER_FILE_RECORD_SIZE = 68;

class TRegisterCombinedMap {
public:
    // The largest slot count a table may have (sizes can come from files and options).
    static constexpr uint32_t MAX_BUCKETS = 1u << 28;
    static constexpr uint64_t KEEP_ALL_STORAGE = std::numeric_limits<uint64_t>::max();

    // One slot: bits 0-47 the bucket's address (0 empty), bits 48-55 the spin byte, bit 56 set
    // for a map bucket, bits 57-63 preserved.
    struct TRegisterCombinedMapItem {
        std::atomic<uint64_t> m_nWord{0};

        void Lock();
        void Unlock();
        bool IsEmpty() const { return Address() == 0; }
        bool IsMap() const { return (m_nWord.load(std::memory_order_relaxed) >> 56) & 1; }
        uint64_t Address() const;

        // The caller holds the spin byte (or has exclusive use of the table).
        TChessboardRegisterItemData* find(const TChessboardRegisterItem__<false>& key);
        void insert(const TChessboardRegisterItem__<false>& key, TChessboardRegisterItemData value);
        TChessboardRegisterItemData& operator[](const TChessboardRegisterItem__<false>& key);
        void MoveContentToMap();
        void clear(uint64_t maxCapacityToKeep);
        uint64_t size() const;
        // Map capacity, 8 for an array bucket, 0 for an empty slot.
        uint64_t capacity() const;

        void appendDetailedStatistics(TempRegStatistics& stats, bool isDoubtful) const;
        void appendCapacityStatistics(CapacityStatistics& stats, bool mapsOnly) const;

        void SetAddress(uint64_t address);
        void SetMapFlag(bool isMap);
    };

    TRegisterCombinedMapItem* m_pBuckets = nullptr;
    uint32_t m_nBuckets = 0;
    uint32_t m_nSweepStart = 0;

    TRegisterCombinedMap() = default;
    ~TRegisterCombinedMap() { clear(false, KEEP_ALL_STORAGE); }
    TRegisterCombinedMap(const TRegisterCombinedMap&) = delete;
    TRegisterCombinedMap& operator=(const TRegisterCombinedMap&) = delete;

    static uint32_t GetHash(const unsigned char* board) { return RegisterKeyHash(board); }
    // True for a slot count a table accepts: a power of two from 1 to MAX_BUCKETS.
    static bool IsValidBucketCount(uint64_t count)
    {
        return count != 0 && count <= MAX_BUCKETS && (count & (count - 1)) == 0;
    }
    TRegisterCombinedMapItem& SlotOf(uint32_t hash) { return m_pBuckets[hash & (m_nBuckets - 1)]; }

    // Builds the table with count slots (throws std::invalid_argument for a count that is not
    // a power of two within MAX_BUCKETS).
    void Init(uint64_t count, bool keepContents);
    // Rebuilds with count slots keeping every entry; false (table unchanged) when memory ran
    // out or the count is not valid.
    bool rehash(uint64_t count);
    // Re-inserts every entry of the given slots into this table and empties them; never fails.
    void moveItemsFrom(TRegisterCombinedMapItem* slots, uint32_t count);
    void clear(bool keepArray, uint64_t maxCapacityToKeep);
    uint64_t size() const;
    uint64_t capacity(bool mapsOnly) const;
    // Removes, under the slot's spin byte, the entries whose words are both within the limits.
    uint32_t RemoveNMoversFromBucket(uint16_t maxFirst, uint16_t maxSecond, uint32_t bucket);

    void appendDetailedStatistics(TempRegStatistics& stats, bool isDoubtful) const;
    void appendCapacityStatistics(CapacityStatistics& stats, bool mapsOnly) const;

    // Writes the entries of one level (the larger of their two words) as 68-byte records:
    // both words, then the key, bucket by bucket under each bucket's spin byte. size grows by
    // 68 a record; once it reaches limit - 67 the level is cut and the result is false (a
    // limit below 67 wraps round: no limit). Into memory nothing passes the limit, which is
    // then the buffer's capacity. A failed file write throws a narrow string. The caller
    // holds the owner's read lock.
    template <bool bToMemory>
    bool SaveExact(TRegisterFileOutput<bToMemory> out, uint64_t limit, uint64_t& size,
                   int16_t level);
};
