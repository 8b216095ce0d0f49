#include "chess/registers/codecs/random_access_lzw.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

#include "chess/registers/codecs/codec_platform.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/memory_info.h"
#include "chess/util/ui_texts.h"

namespace RandomAccessLZWBuffer {

namespace {

constexpr uint64_t SIMPLE_DICTIONARY_BIT = 1ull << 63;
constexpr size_t HEADER_BYTES = 32;
// Elements converted at once from a raw file.
constexpr uint64_t CONVERSION_CHUNK = 536870912;
// Bytes kept readable after coded data for word-wide reads.
constexpr size_t READ_SLACK = 8;

uint64_t Get64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void Put64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A decoding slot held for one bucket: freed on every way out of the scope, a thrown error
// included, since readers waiting for a slot wait until one is freed.
template <class TBuffer>
class TSlotHold {
public:
    TSlotHold(TBuffer& buffer, uint32_t nBucket)
        : m_buffer(buffer), m_nSlot(buffer.AllocateSlot(nBucket))
    {
    }
    ~TSlotHold() { m_buffer.FreeSlot(m_nSlot); }
    TSlotHold(const TSlotHold&) = delete;
    TSlotHold& operator=(const TSlotHold&) = delete;
    auto& Slot() const { return m_buffer.m_arSlots[m_nSlot]; }

private:
    TBuffer& m_buffer;
    unsigned m_nSlot;
};

uint32_t Get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool IsPowerOfTwo(uint32_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// Reads nBits (at most 13) from bit nBit of a stream of nBytes bytes, least significant bit
// first; false when the code would end past the stream.
bool ReadCode(const unsigned char* p, uint64_t nBytes, uint64_t nBit, uint32_t nBits,
              uint32_t& nCode)
{
    if (nBit + nBits > nBytes * 8) return false;
    uint64_t nByte = nBit >> 3;
    uint32_t v = 0;
    for (uint64_t i = 0; i < 3 && nByte + i < nBytes; ++i)
        v |= static_cast<uint32_t>(p[nByte + i]) << (8 * i);
    nCode = (v >> (nBit & 7)) & ((1u << nBits) - 1);
    return true;
}

// Or-s a code of nBits into a zeroed stream at bit nBit (the caller has checked the room).
void WriteCode(unsigned char* p, uint64_t nBit, uint32_t nBits, uint32_t nCode)
{
    uint64_t nByte = nBit >> 3;
    uint32_t v = nCode << (nBit & 7);
    uint32_t nEnd = static_cast<uint32_t>(nBit & 7) + nBits;
    for (uint32_t i = 0; i * 8 < nEnd; ++i) p[nByte + i] |= static_cast<unsigned char>(v >> (8 * i));
}

uint64_t DivideUp(uint64_t n, uint64_t d)
{
    return n / d + (n % d != 0 ? 1 : 0);
}

}  // namespace

std::recursive_mutex& DiskAccessMutex()
{
    return g_csRandomAccessLZWBuf_DiskAccess;
}

// ---------------------------------------------------------------------------------------------
// Dictionary

template <typename TElement, unsigned nMaxWords, unsigned nStoreItems>
int CStaticDictionary<TElement, nMaxWords, nStoreItems>::CompareElements(TElement a, TElement b)
{
    if constexpr (sizeof(TElement) == 2) {
        auto d = static_cast<int16_t>(static_cast<uint16_t>(a - b));
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    } else {
        return a < b ? -1 : (a > b ? 1 : 0);
    }
}

template <typename TElement, unsigned nMaxWords, unsigned nStoreItems>
uint32_t CStaticDictionary<TElement, nMaxWords, nStoreItems>::Code(uint32_t nRecord) const
{
    if constexpr (sizeof(TElement) == 2)
        return m_arStore[nRecord + 1];
    else
        return m_arStore[nRecord + 1] | static_cast<uint32_t>(m_arStore[nRecord + 2]) << 8;
}

template <typename TElement, unsigned nMaxWords, unsigned nStoreItems>
bool CStaticDictionary<TElement, nMaxWords, nStoreItems>::FindWord(const TElement* pElements,
                                                                   uint32_t nLength,
                                                                   uint32_t& nPos) const
{
    uint32_t lo = 0, hi = m_nWords;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        uint32_t nRecord = m_arSorted[mid];
        uint32_t nWordLength = Length(nRecord);
        const TElement* pWord = Elements(nRecord);
        uint32_t n = std::min(nWordLength, nLength);
        int c = 0;
        for (uint32_t i = 0; i < n && c == 0; ++i) c = CompareElements(pWord[i], pElements[i]);
        if (c == 0) c = nWordLength < nLength ? -1 : (nWordLength > nLength ? 1 : 0);
        if (c == 0) {
            nPos = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    nPos = lo;
    return false;
}

template <typename TElement, unsigned nMaxWords, unsigned nStoreItems>
bool CStaticDictionary<TElement, nMaxWords, nStoreItems>::CanAdd(uint32_t nLength) const
{
    return m_nWords < nMaxWords && nLength <= MAX_WORD_LENGTH &&
           m_nStoreUsed + HEADER_ITEMS + nLength <= nStoreItems;
}

template <typename TElement, unsigned nMaxWords, unsigned nStoreItems>
template <bool bSorted>
bool CStaticDictionary<TElement, nMaxWords, nStoreItems>::AddWord(const TElement* pPrefix,
                                                                  uint32_t nPrefix, TElement last,
                                                                  uint32_t nPos)
{
    uint32_t nLength = nPrefix + 1;
    if (!CanAdd(nLength)) return false;
    uint32_t nRecord = m_nStoreUsed;
    uint32_t nCode = m_nWords;
    TElement* pRecord = m_arStore + nRecord;
    pRecord[0] = static_cast<TElement>(nLength);
    if constexpr (sizeof(TElement) == 2) {
        pRecord[1] = static_cast<TElement>(nCode);
    } else {
        pRecord[1] = static_cast<TElement>(nCode & 0xFF);
        pRecord[2] = static_cast<TElement>(nCode >> 8);
    }
    // The prefix may lie in the store itself, always before the new record.
    if (nPrefix > 0) std::memmove(pRecord + HEADER_ITEMS, pPrefix, nPrefix * sizeof(TElement));
    pRecord[HEADER_ITEMS + nPrefix] = last;
    m_nStoreUsed += HEADER_ITEMS + nLength;
    if constexpr (bSorted) {
        std::memmove(m_arSorted + nPos + 1, m_arSorted + nPos, (m_nWords - nPos) * sizeof(uint32_t));
        m_arSorted[nPos] = nRecord;
    }
    m_arByCode[nCode] = nRecord;
    ++m_nWords;
    if (IsPowerOfTwo(m_nWords)) ++m_nWidth;
    return true;
}

template <typename TElement, unsigned nMaxWords, unsigned nStoreItems>
void CStaticDictionary<TElement, nMaxWords, nStoreItems>::CopyFrom(const CStaticDictionary& other,
                                                                   bool bWordOrder, bool bCodeOrder)
{
    m_nWords = other.m_nWords;
    m_nWidth = other.m_nWidth;
    m_nStoreUsed = other.m_nStoreUsed;
    std::memcpy(m_arStore, other.m_arStore, m_nStoreUsed * sizeof(TElement));
    if (bWordOrder) std::memcpy(m_arSorted, other.m_arSorted, m_nWords * sizeof(uint32_t));
    if (bCodeOrder) std::memcpy(m_arByCode, other.m_arByCode, m_nWords * sizeof(uint32_t));
}

template <typename TElement, unsigned nMaxWords, unsigned nStoreItems>
void CStaticDictionary<TElement, nMaxWords, nStoreItems>::RenumberByOrder()
{
    for (uint32_t i = 0; i < m_nWords; ++i) {
        TElement* pRecord = m_arStore + m_arSorted[i];
        if constexpr (sizeof(TElement) == 2) {
            pRecord[1] = static_cast<TElement>(i);
        } else {
            pRecord[1] = static_cast<TElement>(i & 0xFF);
            pRecord[2] = static_cast<TElement>(i >> 8);
        }
        m_arByCode[i] = m_arSorted[i];
    }
}

// ---------------------------------------------------------------------------------------------
// Buffer

#define LZW_TEMPLATE                                                                               \
    template <typename TElement, uint32_t nBucketSize, unsigned char byReserved3, unsigned nSlots, \
              bool bLocked, unsigned char byReserved6>
#define LZW_CLASS \
    CRandomAccessLZWBuffer<TElement, nBucketSize, byReserved3, nSlots, bLocked, byReserved6>

LZW_TEMPLATE
LZW_CLASS::CRandomAccessLZWBuffer(bool bSimpleDictionary)
    : m_bSimpleDictionary(bSimpleDictionary), m_pStaticDictionary(std::make_unique<TDictionary>())
{
    constexpr TElement F = std::numeric_limits<TElement>::max();
    constexpr TElement V = sizeof(TElement) == 2 ? 1023 : 255;
    if (bSimpleDictionary) {
        TDictionary& d = *m_pStaticDictionary;
        for (uint32_t v = 0; v <= V; ++v)
            d.template AddWord<true>(nullptr, 0, static_cast<TElement>(v), v);
    } else {
        InitDictionary(true, F, 128, V);
    }
    for (TSlot& slot : m_arSlots) {
        slot.m_pDictionary = std::make_unique<TDictionary>();
        slot.m_pElements = std::make_unique<TElement[]>(nBucketSize);
    }
}

LZW_TEMPLATE
LZW_CLASS::~CRandomAccessLZWBuffer()
{
    Clear();
}

LZW_TEMPLATE
void LZW_CLASS::Clear()
{
    if (m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = nullptr;
    std::free(m_pData);
    m_pData = nullptr;
    m_nElements = 0;
    m_nBuckets = 0;
    m_nDataLength = 0;
    m_nReadBufferSize = 0;
    for (TSlot& slot : m_arSlots) std::vector<unsigned char>().swap(slot.m_arReadBuffer);
}

LZW_TEMPLATE
void LZW_CLASS::InitDictionary(bool bRuns, TElement F, unsigned nLongestRun, TElement V)
{
    TDictionary& d = *m_pStaticDictionary;
    d.m_nWords = d.m_nWidth = d.m_nStoreUsed = 0;
    auto insert = [&d](const TElement* pWord, uint32_t nLength) {
        uint32_t nPos = 0;
        if (!d.FindWord(pWord, nLength, nPos))
            d.template AddWord<true>(pWord, nLength - 1, pWord[nLength - 1], nPos);
    };
    for (uint32_t s = 0; s <= V; ++s) {
        TElement word[2] = {static_cast<TElement>(s), F};
        insert(word, 1);
        if (s >= 1 && s <= 20) insert(word, 2);
    }
    if (bRuns) {
        std::vector<TElement> run(nLongestRun, F);
        // With one-byte elements the single F is already among the values.
        for (uint32_t k = sizeof(TElement) == 2 ? 1 : 2; k <= nLongestRun; ++k)
            insert(run.data(), k);
    }
    d.RenumberByOrder();
}

LZW_TEMPLATE
bool LZW_CLASS::AreValuesCodable(const TElement* pValues, uint64_t n) const
{
    if constexpr (sizeof(TElement) == 1) {
        return true;
    } else {
        for (uint64_t i = 0; i < n; ++i) {
            TElement v = pValues[i];
            if (v > 1023 && (m_bSimpleDictionary || v != 0xFFFF)) return false;
        }
        return true;
    }
}

LZW_TEMPLATE
template <bool bReserved1>
uint64_t LZW_CLASS::CompressBucket(unsigned char* pOutput, uint64_t nCapacity,
                                   const TElement* pInput, uint32_t nCount, TSlot& slot)
{
    TDictionary& d = *slot.m_pDictionary;
    d.CopyFrom(*m_pStaticDictionary, true, false);
    const uint64_t nCapacityBits = nCapacity * 8;
    uint64_t nBit = 0;
    auto emit = [&](uint32_t nCode) {
        if (nBit + d.m_nWidth > nCapacityBits) return false;
        WriteCode(pOutput, nBit, d.m_nWidth, nCode);
        nBit += d.m_nWidth;
        return true;
    };
    if (nCount == 0) return 0;
    uint32_t e = 0, k = 1;
    uint32_t nB = 0;  // record of the last word found
    for (;;) {
        uint32_t nPos = 0;
        if (d.FindWord(pInput + e, k, nPos)) {
            nB = d.m_arSorted[nPos];
            if (e + k + 1 > nCount) break;
            ++k;
            continue;
        }
        if (k == 1) return 0;  // an element that is no word of the dictionary
        if (!emit(d.Code(nB))) return 0;
        d.template AddWord<true>(pInput + e, k - 1, pInput[e + k - 1], nPos);
        e += k - 1;
        k = 1;
    }
    if (!emit(d.Code(nB))) return 0;
    return (nBit + 7) / 8;
}

LZW_TEMPLATE
template <bool bReserved1, bool bReserved2>
uint32_t LZW_CLASS::DecompressBucket(uint32_t nWanted, const unsigned char* pCoded, uint64_t nCoded,
                                     uint32_t nBucketCount, TSlot& slot)
{
    TDictionary& d = *slot.m_pDictionary;
    d.CopyFrom(*m_pStaticDictionary, false, true);
    TElement* pOut = slot.m_pElements.get();
    uint32_t nOut = 0;
    uint64_t nBit = 0;
    uint32_t nCode = 0;
    if (nWanted == 0 || nWanted > nBucketCount) return 0;
    if (!ReadCode(pCoded, nCoded, nBit, d.m_nWidth, nCode) || nCode >= d.m_nWords) return 0;
    nBit += d.m_nWidth;
    uint32_t nP = d.m_arByCode[nCode];
    auto output = [&](uint32_t nRecord) {
        uint32_t nLength = d.Length(nRecord);
        if (nLength > nBucketCount - nOut) return false;
        std::memcpy(pOut + nOut, d.Elements(nRecord), nLength * sizeof(TElement));
        nOut += nLength;
        return true;
    };
    if (!output(nP)) return 0;
    while (nOut < nWanted) {
        // The coder added the word of the previous code before it wrote this one; when that
        // word widened the codes, so does this read.
        uint32_t nPLength = d.Length(nP);
        bool bWillAdd = d.CanAdd(nPLength + 1);
        uint32_t nWidth = d.m_nWidth + (bWillAdd && IsPowerOfTwo(d.m_nWords + 1) ? 1 : 0);
        if (!ReadCode(pCoded, nCoded, nBit, nWidth, nCode)) return 0;
        nBit += nWidth;
        TElement first;
        if (nCode < d.m_nWords)
            first = d.Elements(d.m_arByCode[nCode])[0];
        else if (nCode == d.m_nWords && bWillAdd)
            first = d.Elements(nP)[0];  // the word the coder has just added (KwKwK)
        else
            return 0;
        if (bWillAdd) d.template AddWord<false>(d.Elements(nP), nPLength, first, 0);
        nP = d.m_arByCode[nCode];
        if (!output(nP)) return 0;
    }
    return nOut;
}

LZW_TEMPLATE
bool LZW_CLASS::IsSlotFree(const TSlot& slot) const
{
    return slot.m_nInUse.load(std::memory_order_relaxed) >= m_nBuckets;
}

LZW_TEMPLATE
unsigned LZW_CLASS::AllocateSlot(uint32_t nBucket, bool)
{
    // Waits as long as it takes: a reader holds its slot for one bucket decode only and frees
    // it on every way out (TSlotHold), so a slot always comes free, however many readers
    // queue; a time limit would only fail a reader of a busy buffer.
    if constexpr (nSlots == 1) {
        // One reader at a time: the marker goes from free to the bucket in one atomic step,
        // and a second reader yields until the holder's release store gives it back.
        std::atomic<uint32_t>& marker = m_arSlots[0].m_nInUse;
        for (;;) {
            uint32_t seen = marker.load(std::memory_order_relaxed);
            if (seen >= m_nBuckets &&
                marker.compare_exchange_weak(seen, nBucket, std::memory_order_acquire, std::memory_order_relaxed))
                return 0;
            std::this_thread::yield();
        }
    } else {
        std::unique_lock<std::recursive_mutex> lock(m_csSlots);
        for (;;) {
            for (unsigned i = 0; i < nSlots; ++i) {
                if (IsSlotFree(m_arSlots[i])) {
                    m_arSlots[i].m_nInUse.store(nBucket, std::memory_order_relaxed);
                    return i;
                }
            }
            m_cvSlots.wait(lock);
        }
    }
}

LZW_TEMPLATE
void LZW_CLASS::FreeSlot(unsigned nSlot)
{
    if constexpr (nSlots == 1) {
        m_arSlots[nSlot].m_nInUse.store(0xFFFFFFFF, std::memory_order_release);
    } else {
        {
            std::lock_guard<std::recursive_mutex> lock(m_csSlots);
            m_arSlots[nSlot].m_nInUse.store(0xFFFFFFFF, std::memory_order_relaxed);
        }
        m_cvSlots.notify_one();
    }
}

LZW_TEMPLATE
uint32_t LZW_CLASS::BucketElementCount(uint32_t nBucket) const
{
    if (nBucket + 1 < m_nBuckets) return nBucketSize;
    uint32_t nRest = static_cast<uint32_t>(m_nElements % nBucketSize);
    return nRest == 0 ? nBucketSize : nRest;
}

LZW_TEMPLATE
uint64_t LZW_CLASS::BucketOffset(uint32_t nBucket) const
{
    return Get64(m_pData + HEADER_BYTES + 8 * static_cast<uint64_t>(nBucket));
}

LZW_TEMPLATE
uint64_t LZW_CLASS::BucketEnd(uint32_t nBucket) const
{
    return nBucket + 1 < m_nBuckets ? BucketOffset(nBucket + 1) : m_nDataLength;
}

LZW_TEMPLATE
uint32_t LZW_CLASS::DecompressBucket(uint32_t nBucket, int64_t nPosition, TSlot& slot)
{
    uint32_t nCount = BucketElementCount(nBucket);
    uint32_t nWanted = nPosition < 0 ? nCount : static_cast<uint32_t>(nPosition) + 1;
    uint64_t nOffset = BucketOffset(nBucket);
    uint64_t nCoded = BucketEnd(nBucket) - nOffset;
    if (m_pFile == nullptr) return DecompressBucket<true, false>(nWanted, m_pData + nOffset, nCoded, nCount, slot);
    bool bRead;
    {
        std::lock_guard<std::recursive_mutex> lock(DiskAccessMutex());
        bRead = nCoded <= slot.m_arReadBuffer.size() &&
                fseeko(m_pFile, static_cast<off_t>(nOffset), SEEK_SET) == 0 &&
                std::fread(slot.m_arReadBuffer.data(), 1, nCoded, m_pFile) == nCoded;
    }
    if (!bRead) return 0;
    return DecompressBucket<true, false>(nWanted, slot.m_arReadBuffer.data(), nCoded, nCount, slot);
}

LZW_TEMPLATE
uint32_t LZW_CLASS::Get(uint64_t nIndex, bool bWholeBucket)
{
    // An index past the elements would read the offset table past its end and decode bytes
    // beyond the data (a register asked for an index its file does not cover); the register
    // takes the exception for "no data".
    if (nIndex >= m_nElements) throw std::runtime_error("LZW buffer index out of range");
    auto nBucket = static_cast<uint32_t>(nIndex / nBucketSize);
    auto nPosition = static_cast<uint32_t>(nIndex % nBucketSize);
    uint32_t nDecoded, nValue;
    {
        TSlotHold hold(*this, nBucket);
        TSlot& slot = hold.Slot();
        nDecoded = DecompressBucket(nBucket, bWholeBucket ? int64_t{-1} : int64_t{nPosition}, slot);
        nValue = nDecoded > nPosition ? slot.m_pElements[nPosition] : 0;
    }
    if (nDecoded <= nPosition)
        throw std::string("Damaged LZW data in bucket " + std::to_string(nBucket));
    return nValue;
}

LZW_TEMPLATE
bool LZW_CLASS::Update(uint64_t, uint32_t)
{
    throw std::string("Call to Update for non-update'able instance of CRandomAccessLZWBuffer.");
}

LZW_TEMPLATE
std::pair<void*, uint64_t> LZW_CLASS::DecompressAllToMem()
{
    std::unique_lock<std::recursive_mutex> lock(m_csWholeBuffer, std::defer_lock);
    if constexpr (bLocked) lock.lock();
    const uint64_t nBytes = m_nElements * sizeof(TElement);
    auto* pArray = static_cast<TElement*>(std::malloc(nBytes == 0 ? 1 : nBytes));
    if (pArray == nullptr) return {nullptr, 0};
    uint64_t nDone = 0;
    for (uint32_t b = 0; b < m_nBuckets; ++b) {
        TSlotHold hold(*this, b);
        TSlot& slot = hold.Slot();
        uint32_t nCount = DecompressBucket(b, -1, slot);
        if (nCount != BucketElementCount(b)) break;
        std::memcpy(pArray + nDone, slot.m_pElements.get(), nCount * sizeof(TElement));
        nDone += nCount;
    }
    if (nDone * sizeof(TElement) != nBytes) {
        try {
            MessageBoxWxW(0,
                          g_lCurrentLanguage == 0
                              ? L"B\u0142\u0105d podczas rozpakowywania danych LZW do pami\u0119ci"
                              : L"Error unpacking LZW data",
                          L"Error", 0);
        } catch (const std::exception&) {
            // No window to show it in (a run without the GUI): the null result tells the caller.
        }
        std::free(pArray);
        return {nullptr, 0};
    }
    return {pArray, m_nElements};
}

LZW_TEMPLATE
uint32_t LZW_CLASS::GetMaxValueIndexes(std::set<uint64_t>& setIndexes, uint32_t nMost)
{
    std::unique_lock<std::recursive_mutex> lock(m_csWholeBuffer, std::defer_lock);
    if constexpr (bLocked) lock.lock();
    constexpr TElement F = std::numeric_limits<TElement>::max();
    uint32_t nMax = 0;
    for (uint32_t b = 0; b < m_nBuckets; ++b) {
        TSlotHold hold(*this, b);
        TSlot& slot = hold.Slot();
        uint32_t nCount = DecompressBucket(b, -1, slot);
        if (nCount != BucketElementCount(b))
            throw std::string("Damaged LZW data in bucket " + std::to_string(b));
        uint64_t nBase = static_cast<uint64_t>(b) * nBucketSize;
        for (uint32_t i = 0; i < nCount; ++i) {
            TElement v = slot.m_pElements[i];
            if (nBase + i == 0 || v == F) continue;
            if (v > nMax) {
                nMax = v;
                setIndexes.clear();
                if (nMost > 0) setIndexes.insert(nBase + i);
            } else if (v == nMax && nMax > 0 && setIndexes.size() < nMost) {
                // While the maximum is still 0 nothing is collected: the registers store 0 for
                // "no mate", so a buffer without a value above 0 would otherwise hand over
                // every one of its indexes (hundreds of millions in a large register) as the
                // positions of its longest mate.
                setIndexes.insert(nBase + i);
            }
        }
    }
    return nMax;
}

LZW_TEMPLATE
bool LZW_CLASS::LZWCompress(uint64_t n, const void* pSource, bool bShrink, uint32_t nLeastBytes,
                            uint32_t nSpareBytes, uint32_t nRepeat)
{
    Clear();
    const TElement* pSrc = static_cast<const TElement*>(pSource);
    if (n > 0 && pSrc == nullptr) return false;
    // A value the static dictionary cannot code would be coded as a wrong word.
    if (!AreValuesCodable(pSrc, n)) return false;
    const uint64_t N = n * nRepeat;
    const uint64_t B = DivideUp(N, nBucketSize);
    if (B > 0xFFFFFFFFull) return false;
    const uint64_t nPerBucket = std::max<uint64_t>(nLeastBytes, nBucketSize) + 8;
    const uint64_t nBlock = B * nPerBucket + 8 * B + 64;
    auto* pBlock = static_cast<unsigned char*>(std::calloc(nBlock + READ_SLACK, 1));
    if (pBlock == nullptr) return false;
    uint64_t nLength = HEADER_BYTES + 8 * B;
    uint64_t nCapacityLeft = B * nPerBucket + 32;
    Put64(pBlock, nLength);
    Put64(pBlock + 8, N);
    pBlock[16] = static_cast<unsigned char>(nBucketSize);
    pBlock[17] = static_cast<unsigned char>(nBucketSize >> 8);

    TSlot& slot = m_arSlots[0];
    std::vector<TElement> wrapped;
    for (uint64_t u = 0; u < B; ++u) {
        auto nCount = static_cast<uint32_t>(std::min<uint64_t>(nBucketSize, N - u * nBucketSize));
        uint64_t nStart = (u * nBucketSize) % n;
        const TElement* pIn = pSrc + nStart;
        if (nStart + nCount > n) {
            // With repetitions a bucket may run over the end of the source and start again.
            wrapped.resize(nCount);
            for (uint32_t i = 0; i < nCount; ++i) wrapped[i] = pSrc[(nStart + i) % n];
            pIn = wrapped.data();
        }
        Put64(pBlock + HEADER_BYTES + 8 * u, nLength);
        uint64_t nCoded = CompressBucket<true>(pBlock + nLength, nCapacityLeft, pIn, nCount, slot);
        if (nCoded == 0) {
            std::free(pBlock);
            return false;
        }
        uint64_t nUsed = std::max<uint64_t>(nLeastBytes, nCoded);
        if (nUsed > nCapacityLeft) {
            std::free(pBlock);
            return false;
        }
        nLength += nUsed;
        nCapacityLeft -= nUsed;
    }
    if (nSpareBytes > 0) nLength = std::min(nLength + nSpareBytes, nBlock);
    Put64(pBlock, nLength);
    if (bShrink && nLength < nBlock) {
        if (auto* p = static_cast<unsigned char*>(std::realloc(pBlock, nLength + READ_SLACK)))
            pBlock = p;
    }
    m_pData = pBlock;
    m_nDataLength = nLength;
    m_nElements = N;
    m_nBuckets = static_cast<uint32_t>(B);
    return true;
}

LZW_TEMPLATE
bool LZW_CLASS::Load(const std::wstring& wsFile, bool bDiskAccess)
{
    InvalidateAllCache();
    FILE* pFile = _wfopen(wsFile.c_str(), L"rb");
    if (pFile == nullptr) return false;
    Clear();
    unsigned char header[HEADER_BYTES];
    auto fail = [&] {
        std::fclose(pFile);
        Clear();
        return false;
    };
    if (std::fread(header, 1, HEADER_BYTES, pFile) != HEADER_BYTES) return fail();
    const uint64_t nWord0 = Get64(header);
    const uint64_t nLength = nWord0 & ~SIMPLE_DICTIONARY_BIT;
    const uint64_t N = Get64(header + 8);
    const uint32_t nFileBucketSize = Get32(header + 16);
    struct stat st {};
    // The header must fit the file and the instance: bucket size, dictionary, and a table
    // of ascending offsets inside the file whose buckets are no longer than coding allows.
    // A file packed with the other static dictionary can decode without a fault into other
    // values, which would be read as wrong mate lengths; an offset out of order or outside
    // the data would make a bucket's decode read the table, bytes past the end of the data
    // block, or a length that wraps below zero.
    if (nFileBucketSize != nBucketSize || ((nWord0 & SIMPLE_DICTIONARY_BIT) != 0) != m_bSimpleDictionary)
        return fail();
    if (fstat(fileno(pFile), &st) != 0 || nLength < HEADER_BYTES ||
        nLength > static_cast<uint64_t>(st.st_size))
        return fail();
    const uint64_t B = DivideUp(N, nBucketSize);
    if (B > (nLength - HEADER_BYTES) / 8 || B > 0xFFFFFFFFull) return fail();
    const uint64_t nTable = HEADER_BYTES + 8 * B;

    unsigned char* pBlock = nullptr;
    if (!bDiskAccess) pBlock = static_cast<unsigned char*>(std::malloc(nLength + READ_SLACK));
    bool bMemory = pBlock != nullptr;
    if (!bMemory) pBlock = static_cast<unsigned char*>(std::malloc(nTable + READ_SLACK));
    if (pBlock == nullptr) return fail();
    m_pData = pBlock;
    std::memcpy(m_pData, header, HEADER_BYTES);
    Put64(m_pData, nLength);
    uint64_t nRest = (bMemory ? nLength : nTable) - HEADER_BYTES;
    if (std::fread(m_pData + HEADER_BYTES, 1, nRest, pFile) != nRest) return fail();
    m_nElements = N;
    m_nBuckets = static_cast<uint32_t>(B);
    m_nDataLength = nLength;

    uint64_t nLargest = 0;
    for (uint32_t b = 0; b < m_nBuckets; ++b) {
        uint64_t nOffset = BucketOffset(b);
        uint64_t nEnd = BucketEnd(b);
        if (nOffset < nTable || nEnd > nLength || nEnd <= nOffset ||
            nEnd - nOffset > MAX_BUCKET_BYTES)
            return fail();
        nLargest = std::max(nLargest, nEnd - nOffset);
    }
    if (bMemory) {
        std::fclose(pFile);
        return true;
    }
    // Disk access: each slot reads a bucket into its own buffer, sized from the largest
    // bucket of this file plus the width of a word read. The writers do not keep a bucket
    // within 1.1 times the bucket size, and a buffer of that size would cut a longer bucket
    // short: its last codes would decode from bytes that were never read.
    m_pFile = pFile;
    m_nReadBufferSize = static_cast<size_t>(nLargest) + READ_SLACK;
    try {
        for (TSlot& slot : m_arSlots) slot.m_arReadBuffer.assign(m_nReadBufferSize, 0);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    return true;
}

LZW_TEMPLATE
bool LZW_CLASS::Save(const std::wstring& wsFile, bool bCommitFirst, uint16_t nFlags)
{
    if (bCommitFirst) CommitAll();
    // A buffer reading its buckets from a file holds only the header and table here.
    if (m_pData == nullptr || m_pFile != nullptr) return false;
    m_pData[24] = static_cast<unsigned char>(nFlags);
    m_pData[25] = static_cast<unsigned char>(nFlags >> 8);
    std::memset(m_pData + 26, 0, 6);
    unsigned char first[8];
    Put64(first, m_nDataLength | (m_bSimpleDictionary ? SIMPLE_DICTIONARY_BIT : 0));
    // Through a work file that replaces the old one (kept as ".BAK") only when whole: the file
    // opened with "wb" at once would be emptied before the first byte, and a short write would
    // leave neither the earlier packed data nor a whole new one.
    CodecPlatform::CSafeFileWriter writer(wsFile);
    return writer.Write(first, 8) && writer.Write(m_pData + 8, m_nDataLength - 8) &&
           writer.Commit();
}

LZW_TEMPLATE
uint64_t LZW_CLASS::GetCompressedDataSize()
{
    return m_pData == nullptr ? 8 : m_nDataLength + 8;
}

LZW_TEMPLATE
uint64_t LZW_CLASS::GetDataSizeInMem()
{
    return m_pFile != nullptr ? 8 * static_cast<uint64_t>(m_nBuckets) + 40 : GetCompressedDataSize();
}

LZW_TEMPLATE
void LZW_CLASS::InvalidateAllCache()
{
    std::unique_lock<std::recursive_mutex> lock(m_csCache, std::defer_lock);
    if constexpr (bLocked) lock.lock();
}

LZW_TEMPLATE
void LZW_CLASS::SetLastIteration(uint32_t nIteration)
{
    if (m_pData == nullptr) return;
    for (int i = 0; i < 4; ++i) m_pData[20 + i] = static_cast<unsigned char>(nIteration >> (8 * i));
}

LZW_TEMPLATE
uint32_t LZW_CLASS::GetLastIteration()
{
    return m_pData == nullptr ? 0 : Get32(m_pData + 20);
}

LZW_TEMPLATE
bool LZW_CLASS::LZWCompressAndSaveFromFile(const std::wstring& wsFile, FILE* pSource,
                                           uint64_t nElements, uint16_t nFlags)
{
    // The flags say whether the raw file holds two-byte elements; that must be this buffer's.
    if (pSource == nullptr || ((nFlags & 4) != 0) != (sizeof(TElement) == 2)) return false;
    // One chunk is read at a time and none holds more than the elements left, so a buffer of
    // the smaller of the two holds every chunk; a full chunk's 2^29 elements (1 GiB of
    // two-byte entries) for a smaller file would only make the conversion fail where memory is
    // short.
    const uint64_t nChunkElements = std::min(nElements, CONVERSION_CHUNK);
    std::unique_ptr<TElement, decltype(&std::free)> chunk(
        static_cast<TElement*>(
            std::malloc((nChunkElements == 0 ? 1 : nChunkElements) * sizeof(TElement))),
        &std::free);
    if (!chunk) return false;
    // The packed file is built in a work file that takes the target's name only when complete:
    // a conversion that fails keeps the earlier file instead of leaving a cut one under that
    // name, which the register's loader would take for its data (and the earlier file lost).
    CodecPlatform::CSafeFileWriter writer(wsFile);
    const uint64_t B = DivideUp(nElements, nBucketSize);
    if (!writer.WriteZeros(HEADER_BYTES + 8 * B)) return false;
    std::vector<unsigned char> table;
    uint64_t nFilePos = HEADER_BYTES + 8 * B;
    for (uint64_t nDone = 0; nDone < nElements;) {
        uint64_t n = std::min(CONVERSION_CHUNK, nElements - nDone);
        if (std::fread(chunk.get(), sizeof(TElement), n, pSource) != n) return false;
        if (!LZWCompress(n, chunk.get(), false, 0, 0, 1)) return false;
        const uint64_t nChunkTable = HEADER_BYTES + 8 * static_cast<uint64_t>(m_nBuckets);
        static const unsigned char s_arZeros[8] = {};
        if (!writer.Write(m_pData + nChunkTable, m_nDataLength - nChunkTable) ||
            !writer.Write(s_arZeros, 8))
            return false;
        for (uint32_t b = 0; b < m_nBuckets; ++b) {
            unsigned char entry[8];
            Put64(entry, nFilePos + (BucketOffset(b) - nChunkTable));
            table.insert(table.end(), entry, entry + 8);
        }
        nFilePos += m_nDataLength - nChunkTable + 8;
        nDone += n;
    }
    unsigned char header[HEADER_BYTES] = {};
    Put64(header, nFilePos | (m_bSimpleDictionary ? SIMPLE_DICTIONARY_BIT : 0));
    Put64(header + 8, nElements);
    Put64(header + 16, nBucketSize);
    header[24] = static_cast<unsigned char>(nFlags);
    header[25] = static_cast<unsigned char>(nFlags >> 8);
    return writer.WriteAt(0, header, HEADER_BYTES) && writer.Write(table.data(), table.size()) &&
           writer.Commit();
}

#undef LZW_CLASS
#undef LZW_TEMPLATE

#define LZW_DICTIONARY_INSTANCES(T, W, S)                                                \
    template class CStaticDictionary<T, W, S>;                                           \
    template bool CStaticDictionary<T, W, S>::AddWord<true>(const T*, uint32_t, T, uint32_t); \
    template bool CStaticDictionary<T, W, S>::AddWord<false>(const T*, uint32_t, T, uint32_t);
LZW_DICTIONARY_INSTANCES(uint16_t, 4096, 65536)
LZW_DICTIONARY_INSTANCES(uint16_t, 2048, 32768)
LZW_DICTIONARY_INSTANCES(uint8_t, 4096, 65536)
LZW_DICTIONARY_INSTANCES(uint8_t, 2048, 32768)
#undef LZW_DICTIONARY_INSTANCES

template class CRandomAccessLZWBuffer<uint16_t, 16384, 0, 1, false, 0>;
template class CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0>;
template class CRandomAccessLZWBuffer<uint16_t, 8192, 0, 8, true, 0>;
template class CRandomAccessLZWBuffer<uint16_t, 16384, 0, 8, true, 0>;
template class CRandomAccessLZWBuffer<uint8_t, 8192, 0, 8, true, 0>;
template class CRandomAccessLZWBuffer<uint8_t, 16384, 0, 8, true, 0>;

}  // namespace RandomAccessLZWBuffer
