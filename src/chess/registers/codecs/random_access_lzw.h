#pragma once
// Random-access LZW buffers: a long array of one-byte or two-byte values kept LZW-packed in
// buckets that decode on their own, so that any single element can be read quickly, from
// memory or straight from the packed file, by many threads at once.
//
// Packed LZW file (".packed.lzw", little-endian), also the buffer's image in memory:
//   0  u64  length of the whole file; bit 63 (file only): coded with the simple dictionary
//   8  u64  number of elements
//   16 u32  bucket size in elements (16,384 or 8,192)
//   20 u32  last iteration (SetLastIteration / GetLastIteration)
//   24 u16  flags word of the writer's caller; 26 u16 0; 28 u32 0
//   32 B x u64 file offset of each bucket's codes, then the coded buckets

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace RandomAccessLZWBuffer {

// What the global registers see of a packed buffer.
class CRandomAccessPackedBufferBase {
public:
    virtual ~CRandomAccessPackedBufferBase() = default;
    virtual bool Load(const std::wstring& wsFile, bool bDiskAccess) = 0;
    virtual bool Save(const std::wstring& wsFile, bool bCommitFirst, uint16_t nFlags) = 0;
    virtual uint32_t Get(uint64_t nIndex, bool bWholeBucket) = 0;
    virtual bool Update(uint64_t nIndex, uint32_t nValue) = 0;
    virtual std::pair<void*, uint64_t> DecompressAllToMem() = 0;
    virtual uint32_t GetMaxValueIndexes(std::set<uint64_t>& setIndexes, uint32_t nMost) = 0;
    virtual bool LZWCompress(uint64_t n, const void* pSource, bool bShrink, uint32_t nLeastBytes,
                             uint32_t nSpareBytes, uint32_t nRepeat) = 0;
    virtual uint64_t GetCompressedDataSize() = 0;
    virtual uint64_t GetDataSizeInMem() = 0;
    virtual void CommitAll() = 0;
    virtual void InvalidateAllCache() = 0;
    virtual void SetLastIteration(uint32_t nIteration) = 0;
    virtual uint32_t GetLastIteration() = 0;
    virtual uint32_t GetBucketSizeParam() = 0;
    virtual bool IsDiskAccess() = 0;
    virtual bool LZWCompressAndSaveFromFile(const std::wstring& wsFile, FILE* pSource,
                                            uint64_t nElements, uint16_t nFlags) = 0;
    virtual uint32_t GetSizeOfData() = 0;
};

// An LZW dictionary: words (sequences of elements) kept in a store as records
// [length, code, elements...], listed both in word order (for the coder's binary search) and
// by code (for the decoder).
template <typename TElement, unsigned nMaxWords, unsigned nStoreItems>
class CStaticDictionary {
public:
    // Record header: two items (length, code) for two-byte elements, three bytes (length,
    // code low, code high) for one-byte elements.
    static constexpr uint32_t HEADER_ITEMS = sizeof(TElement) == 2 ? 2 : 3;
    static constexpr uint32_t MAX_WORD_LENGTH = sizeof(TElement) == 2 ? 65535 : 255;
    static constexpr unsigned MAX_WORDS = nMaxWords;

    // Element order: two-byte elements by the sign of their 16-bit difference (so 65535 sorts
    // before 0), one-byte elements as unsigned bytes.
    static int CompareElements(TElement a, TElement b);

    uint32_t Length(uint32_t nRecord) const { return m_arStore[nRecord]; }
    uint32_t Code(uint32_t nRecord) const;
    const TElement* Elements(uint32_t nRecord) const { return m_arStore + nRecord + HEADER_ITEMS; }

    // Binary search in word order. True: the word exists at nPos; false: nPos is where it
    // would be inserted.
    bool FindWord(const TElement* pElements, uint32_t nLength, uint32_t& nPos) const;
    // Whether a word of nLength elements may still be added.
    bool CanAdd(uint32_t nLength) const;
    // Adds the word prefix + last with code = the number of words. bSorted: inserts it into
    // the word order at nPos. False when the limits forbid it.
    template <bool bSorted>
    bool AddWord(const TElement* pPrefix, uint32_t nPrefix, TElement last, uint32_t nPos);
    // Copies another dictionary's words, store and width; the word order and the code list
    // as asked.
    void CopyFrom(const CStaticDictionary& other, bool bWordOrder, bool bCodeOrder);
    // Sets every word's code to its place in the word order.
    void RenumberByOrder();

    uint32_t m_nWords = 0;
    uint32_t m_nWidth = 0;  // bits of the next code: floor(log2(words)) + 1
    uint32_t m_nStoreUsed = 0;
    uint32_t m_arSorted[nMaxWords];
    uint32_t m_arByCode[nMaxWords];
    TElement m_arStore[nStoreItems];
};

// Returns the process-wide lock held around every seek and read of a packed file.
std::recursive_mutex& DiskAccessMutex();

// A read-only array of elements of type TElement in the packed LZW form, in memory or with
// only the header and offset table in memory and buckets read from the file on demand. nSlots
// readers decode at once; a reader waits for a free slot. byReserved3 and byReserved6 are 0 in
// every instance; bLocked goes with eight slots.
template <typename TElement, uint32_t nBucketSize, unsigned char byReserved3, unsigned nSlots,
          bool bLocked, unsigned char byReserved6>
class CRandomAccessLZWBuffer : public CRandomAccessPackedBufferBase {
public:
    static_assert(nBucketSize == 16384 || nBucketSize == 8192, "bucket size");
    static constexpr unsigned MAX_WORDS = nBucketSize == 16384 ? 4096 : 2048;
    static constexpr unsigned STORE_ITEMS = nBucketSize == 16384 ? 65536 : 32768;
    static constexpr uint32_t MAX_CODE_BITS = nBucketSize == 16384 ? 13 : 12;
    // Most coded bytes a bucket can need: one widest code per element, plus the 8 zero bytes
    // that a file converted from raw data keeps after a chunk's last bucket.
    static constexpr uint64_t MAX_BUCKET_BYTES = (nBucketSize * MAX_CODE_BITS + 7) / 8 + 8;
    using TDictionary = CStaticDictionary<TElement, MAX_WORDS, STORE_ITEMS>;

    // Per-reader working space.
    struct TSlot {
        std::unique_ptr<TDictionary> m_pDictionary;
        std::unique_ptr<TElement[]> m_pElements;  // one bucket
        std::vector<unsigned char> m_arReadBuffer;
        // The bucket index while a reader holds the slot; free when not below the bucket
        // count (all ones when given back).
        std::atomic<uint32_t> m_nInUse{0xFFFFFFFF};
    };

    // Builds the simple dictionary (true) or the full one.
    explicit CRandomAccessLZWBuffer(bool bSimpleDictionary);
    ~CRandomAccessLZWBuffer() override;
    CRandomAccessLZWBuffer(const CRandomAccessLZWBuffer&) = delete;
    CRandomAccessLZWBuffer& operator=(const CRandomAccessLZWBuffer&) = delete;

    bool Load(const std::wstring& wsFile, bool bDiskAccess) override;
    bool Save(const std::wstring& wsFile, bool bCommitFirst, uint16_t nFlags) override;
    uint32_t Get(uint64_t nIndex, bool bWholeBucket) override;
    bool Update(uint64_t nIndex, uint32_t nValue) override;
    std::pair<void*, uint64_t> DecompressAllToMem() override;
    uint32_t GetMaxValueIndexes(std::set<uint64_t>& setIndexes, uint32_t nMost) override;
    bool LZWCompress(uint64_t n, const void* pSource, bool bShrink, uint32_t nLeastBytes,
                     uint32_t nSpareBytes, uint32_t nRepeat) override;
    uint64_t GetCompressedDataSize() override;
    uint64_t GetDataSizeInMem() override;
    void CommitAll() override {}
    void InvalidateAllCache() override;
    void SetLastIteration(uint32_t nIteration) override;
    uint32_t GetLastIteration() override;
    uint32_t GetBucketSizeParam() override { return nBucketSize; }
    bool IsDiskAccess() override { return m_pFile != nullptr; }
    bool LZWCompressAndSaveFromFile(const std::wstring& wsFile, FILE* pSource,
                                    uint64_t nElements, uint16_t nFlags) override;
    uint32_t GetSizeOfData() override { return sizeof(TElement); }

    // Builds the full dictionary: every single value 0..V, the pairs (s, F) for s = 1..20
    // and, with bRuns, the runs of F up to nLongestRun.
    void InitDictionary(bool bRuns, TElement F, unsigned nLongestRun, TElement V);
    // Whether every value is a one-element word of the static dictionary.
    bool AreValuesCodable(const TElement* pValues, uint64_t n) const;
    // Codes one bucket into a zeroed output area; the number of bytes written, or 0 when the
    // codes do not fit the capacity.
    template <bool bReserved1>
    uint64_t CompressBucket(unsigned char* pOutput, uint64_t nCapacity, const TElement* pInput,
                            uint32_t nCount, TSlot& slot);
    // Decodes coded bytes into the slot's element buffer until at least nWanted elements
    // exist, never more than nBucketCount; the number decoded, or 0 for damaged codes.
    template <bool bReserved1, bool bReserved2>
    uint32_t DecompressBucket(uint32_t nWanted, const unsigned char* pCoded, uint64_t nCoded,
                              uint32_t nBucketCount, TSlot& slot);
    // Takes the lowest free slot, waiting until one is freed when all are in use.
    unsigned AllocateSlot(uint32_t nBucket, bool bReserved = false);
    // Whether the slot's marker names no bucket.
    bool IsSlotFree(const TSlot& slot) const;
    void FreeSlot(unsigned nSlot);
    // Decodes a bucket up to nPosition (or whole for -1) into the slot; the element count,
    // or 0 when the bucket is damaged.
    uint32_t DecompressBucket(uint32_t nBucket, int64_t nPosition, TSlot& slot);
    uint32_t BucketElementCount(uint32_t nBucket) const;
    uint64_t BucketOffset(uint32_t nBucket) const;
    uint64_t BucketEnd(uint32_t nBucket) const;
    void Clear();

    bool m_bSimpleDictionary;
    std::unique_ptr<TDictionary> m_pStaticDictionary;
    uint64_t m_nElements = 0;
    uint32_t m_nBuckets = 0;
    uint64_t m_nDataLength = 0;
    unsigned char* m_pData = nullptr;  // malloc'ed image (memory) or header and table (disk)
    FILE* m_pFile = nullptr;
    size_t m_nReadBufferSize = 0;
    TSlot m_arSlots[nSlots];
    // The eight-slot instances' allocator waits for a freed slot by blocking on the condition
    // variable instead of spinning with the lock held. The wait releases the recursive slot
    // lock once, which frees it: no thread takes that lock twice (the allocator and the freeing
    // take it once each and call nothing that takes it again). Freeing a slot takes the same
    // lock: a slot freed and announced between a waiter's look at the slots and its wait
    // would otherwise go unseen, and the waiter would sleep on with a free slot until some
    // later reader happened to free another.
    std::recursive_mutex m_csSlots;
    std::condition_variable_any m_cvSlots;
    std::recursive_mutex m_csWholeBuffer;
    std::recursive_mutex m_csCache;
};

extern template class CStaticDictionary<uint16_t, 4096, 65536>;
extern template class CStaticDictionary<uint16_t, 2048, 32768>;
extern template class CStaticDictionary<uint8_t, 4096, 65536>;
extern template class CStaticDictionary<uint8_t, 2048, 32768>;
extern template class CRandomAccessLZWBuffer<uint16_t, 16384, 0, 1, false, 0>;
extern template class CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0>;
extern template class CRandomAccessLZWBuffer<uint16_t, 8192, 0, 8, true, 0>;
extern template class CRandomAccessLZWBuffer<uint16_t, 16384, 0, 8, true, 0>;
extern template class CRandomAccessLZWBuffer<uint8_t, 8192, 0, 8, true, 0>;
extern template class CRandomAccessLZWBuffer<uint8_t, 16384, 0, 8, true, 0>;

}  // namespace RandomAccessLZWBuffer
