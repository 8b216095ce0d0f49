#include "chess/registers/codecs/lz4_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "chess/util/cpu_count.h"

namespace {

uint32_t Read32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Write32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Length of the common prefix of a and b, at most nMax bytes; eight bytes at a time first.
size_t CommonPrefix(const unsigned char* a, const unsigned char* b, size_t nMax)
{
    size_t n = 0;
    while (n + 8 <= nMax) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<size_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < nMax && a[n] == b[n]) ++n;
    return n;
}

// Output cursor that never writes past the buffer's capacity.
struct TOutput {
    unsigned char* m_p;
    size_t m_nCapacity;
    size_t m_nPos;
    bool m_bOverflow = false;

    void Put(unsigned char b)
    {
        if (m_nPos < m_nCapacity)
            m_p[m_nPos++] = b;
        else
            m_bOverflow = true;
    }
    void PutBytes(const unsigned char* p, size_t n)
    {
        if (n == 0) return;
        if (n > m_nCapacity - m_nPos) {
            m_bOverflow = true;
            return;
        }
        std::memcpy(m_p + m_nPos, p, n);
        m_nPos += n;
    }
    // A count above 15 (or 19, 146) continues in bytes of 255 ended by a byte below 255.
    void PutContinuation(size_t n)
    {
        for (; n >= 255 && !m_bOverflow; n -= 255) Put(255);
        Put(static_cast<unsigned char>(n));
    }
};

// Writes one sequence: literals, then a match of nMatch bytes nDistance back (nMatch 0: the
// final, literal-only sequence).
template <bool bExtended>
void PutSequence(TOutput& out, const unsigned char* pLiterals, size_t nLiterals, size_t nDistance,
                 size_t nMatch)
{
    size_t nLitNibble = std::min<size_t>(nLiterals, 15);
    size_t nMatchNibble = nMatch == 0 ? 0 : std::min<size_t>(nMatch - 4, 15);
    out.Put(static_cast<unsigned char>(nLitNibble << 4 | nMatchNibble));
    if (nLiterals >= 15) out.PutContinuation(nLiterals - 15);
    out.PutBytes(pLiterals, nLiterals);
    if (nMatch == 0) return;
    if (!bExtended || nMatchNibble < 15) {
        out.Put(static_cast<unsigned char>(nDistance));
        out.Put(static_cast<unsigned char>(nDistance >> 8));
        if (nMatchNibble == 15) out.PutContinuation(nMatch - 19);
        return;
    }
    bool bFar = nDistance > 65535;
    unsigned char byFar = bFar ? 0x80 : 0;
    if (nMatch - 19 < 127) {
        out.Put(static_cast<unsigned char>(byFar | (nMatch - 19)));
    } else {
        out.Put(static_cast<unsigned char>(byFar | 127));
        out.PutContinuation(nMatch - 146);
    }
    out.Put(static_cast<unsigned char>(nDistance));
    out.Put(static_cast<unsigned char>(nDistance >> 8));
    if (bFar) out.Put(static_cast<unsigned char>(nDistance >> 16));
}

// Reads a continuation count; false when the input ends inside it or the count exceeds nLimit.
bool ReadContinuation(const unsigned char* pIn, size_t nLength, size_t& nPos, size_t& nCount,
                      size_t nLimit)
{
    for (;;) {
        if (nPos >= nLength) return false;
        unsigned char b = pIn[nPos++];
        nCount += b;
        if (nCount > nLimit) return false;
        if (b != 255) return true;
    }
}

// Decodes the sequences of pIn[16 .. nLength) into exactly nSize bytes at pOut. Every count,
// length and offset is checked against the input and the output; false for a damaged or
// truncated stream, or one that does not produce exactly nSize bytes. A file cut at the end of
// a sequence's literals reads like a whole stream that ends there; only the size tells it, and
// true would hand the caller the header's size of output of which the tail was never written.
bool DecodeSequences(const unsigned char* pIn, size_t nLength, unsigned char* pOut, size_t nSize,
                     bool bExtended)
{
    size_t nPos = CLZ4Codec::HEADER_SIZE;
    size_t nOut = 0;
    while (nPos < nLength) {
        unsigned token = pIn[nPos++];
        size_t nLiterals = token >> 4;
        if (nLiterals == 15 && !ReadContinuation(pIn, nLength, nPos, nLiterals, nSize))
            return false;
        if (nLiterals > nLength - nPos || nLiterals > nSize - nOut) return false;
        std::memcpy(pOut + nOut, pIn + nPos, nLiterals);
        nPos += nLiterals;
        nOut += nLiterals;
        if (nPos == nLength) break;  // the final sequence holds literals only

        size_t nMatch = (token & 15) + 4;
        size_t nDistance = 0;
        if (!bExtended || nMatch < 19) {
            if (nLength - nPos < 2) return false;
            nDistance = pIn[nPos] | static_cast<size_t>(pIn[nPos + 1]) << 8;
            nPos += 2;
            if (nMatch == 19 && !ReadContinuation(pIn, nLength, nPos, nMatch, nSize)) return false;
        } else {
            if (nPos >= nLength) return false;
            unsigned x = pIn[nPos++];
            size_t nOffsetBytes = (x & 0x80) ? 3 : 2;
            if ((x & 127) < 127) {
                nMatch = 19 + (x & 127);
            } else {
                nMatch = 146;
                if (!ReadContinuation(pIn, nLength, nPos, nMatch, nSize)) return false;
            }
            if (nLength - nPos < nOffsetBytes) return false;
            nDistance = pIn[nPos] | static_cast<size_t>(pIn[nPos + 1]) << 8;
            if (nOffsetBytes == 3) nDistance |= static_cast<size_t>(pIn[nPos + 2]) << 16;
            nPos += nOffsetBytes;
        }
        if (nDistance == 0 || nDistance > nOut || nMatch > nSize - nOut) return false;
        unsigned char* pDst = pOut + nOut;
        const unsigned char* pSrc = pDst - nDistance;
        // An overlapping match repeats its last nDistance bytes: copy it in pieces that do
        // not overlap their source.
        for (size_t nDone = 0; nDone < nMatch;) {
            size_t n = std::min(nDistance, nMatch - nDone);
            std::memcpy(pDst + nDone, pSrc + nDone, n);
            nDone += n;
        }
        nOut += nMatch;
    }
    return nOut == nSize;
}

}  // namespace

struct CLZ4Codec::LZ4Map {
    static constexpr size_t LISTS = 65536;

    // One position list: the live entries are m_arPositions[m_nHead ..]; dropping old entries
    // only moves the head, and the dead front is reclaimed once it outgrows the live part.
    struct TList {
        std::vector<uint64_t> m_arPositions;
        size_t m_nHead = 0;

        size_t size() const { return m_arPositions.size() - m_nHead; }
        uint64_t operator[](size_t i) const { return m_arPositions[m_nHead + i]; }
        void DropOldest(size_t n)
        {
            m_nHead += std::min(n, size());
            if (m_nHead > 64 && m_nHead >= size()) {
                m_arPositions.erase(m_arPositions.begin(),
                                    m_arPositions.begin() + static_cast<std::ptrdiff_t>(m_nHead));
                m_nHead = 0;
            }
        }
    };
    std::vector<TList> m_arLists;

    LZ4Map() : m_arLists(LISTS) {}

    static size_t Index(uint32_t w) { return (w ^ (w >> 15)) & 0xFFFF; }

    // Appends a position; a full list is first cut to its newest entries.
    template <bool bExtended>
    void push_back(uint32_t w, uint64_t nPos)
    {
        constexpr size_t CAP = bExtended ? 4096 : 2048;
        constexpr size_t KEEP = bExtended ? 4064 : 2032;
        TList& list = m_arLists[Index(w)];
        if (list.size() >= CAP) list.DropOldest(list.size() - KEEP);
        list.m_arPositions.push_back(nPos);
    }

    // Every list drops its oldest nDrop entries (all of them when it holds fewer).
    void Trim(uint64_t nDrop)
    {
        for (TList& list : m_arLists)
            list.DropOldest(static_cast<size_t>(std::min<uint64_t>(nDrop, list.size())));
    }
};

namespace {

// The greedy scan: at each position the longest match among the indexed earlier positions,
// else one more literal. Writes the sequences from offset 16 of out.
template <bool bExtended>
void CompressSequences(const unsigned char* pIn, size_t nLength, TOutput& out)
{
    constexpr uint64_t WINDOW = bExtended ? 16777215 : 65535;
    constexpr uint64_t PERIOD = WINDOW + 1;
    CLZ4Codec::LZ4Map map;
    size_t p = 0, s = 0, q = 0, t = 0;
    while (p < nLength && !out.m_bOverflow) {
        if (p > 0) {
            // A position with fewer than four bytes after it can never be matched.
            for (; q < p; ++q)
                if (nLength - q >= 4) map.push_back<bExtended>(Read32(pIn + q), q);
            if (p - t >= PERIOD) {
                map.Trim(p + 1 - PERIOD);
                t = p;
            }
        }
        size_t nBest = 0, nBestDistance = 0;
        size_t nRemaining = nLength - p;
        if (nRemaining >= 4) {
            uint32_t w = Read32(pIn + p);
            const CLZ4Codec::LZ4Map::TList& list = map.m_arLists[CLZ4Codec::LZ4Map::Index(w)];
            for (size_t i = list.size(); i-- > 0;) {
                size_t e = static_cast<size_t>(list[i]);
                if (Read32(pIn + e) != w) continue;
                size_t d = p - e;
                if (d > WINDOW) break;
                if (d < 4) continue;
                // Below 16 bytes back a match never overlaps the bytes it produces.
                size_t nMax = d >= 16 ? nRemaining : std::min(d, nRemaining);
                size_t nLen = 4 + CommonPrefix(pIn + e + 4, pIn + p + 4, nMax - 4);
                if (bExtended && d > 65535 && nLen < 19) continue;
                if (nLen > nBest) {
                    nBest = nLen;
                    nBestDistance = d;
                    if (nBest == nRemaining) break;  // nothing can be longer
                }
            }
        }
        if (nBest > 0) {
            PutSequence<bExtended>(out, pIn + s, p - s, nBestDistance, nBest);
            p += nBest;
            s = p;
        } else {
            ++p;
        }
    }
    PutSequence<bExtended>(out, pIn + s, nLength - s, 0, 0);
}

}  // namespace

size_t CLZ4Codec::LZ4CompressBound(size_t nLength)
{
    size_t n = nLength / 100 * 105 + nLength % 100 * 105 / 100 + 16;
    return std::max(n, nLength + 18);
}

template <bool bReserved1, bool bShrink, int nFormat, bool bReserved4, bool bMaySplit>
bool CLZ4Codec::LZ4Compress(const void* pInput, size_t nLength, unsigned char*& pOutput,
                            size_t& nOutputLength)
{
    static_assert(nFormat == 0 || nFormat == 1, "format is 0 (plain) or 1 (extended)");
    if (nLength > LARGEST_INPUT) return false;
    if constexpr (bMaySplit) {
        if (nLength >= MULTITHREAD_THRESHOLD) {
            if (GetCPUs(false, true) >= 2) {
                // A caller's buffer holds the compressor's bound (see LZ4CompressBound).
                if (pOutput != nullptr) nOutputLength = LZ4CompressBound(nLength);
                return LZ4CompressMultithreaded<false, true, 0, false>(pInput, nLength, pOutput,
                                                                       nOutputLength);
            }
        }
    }
    const auto* pIn = static_cast<const unsigned char*>(pInput);
    size_t nCapacity = LZ4CompressBound(nLength);
    bool bAllocated = false;
    if (pOutput == nullptr) {
        pOutput = static_cast<unsigned char*>(std::malloc(nCapacity));
        if (pOutput == nullptr) return false;
        bAllocated = true;
    }
    TOutput out{pOutput, nCapacity, HEADER_SIZE};
    try {
        CompressSequences<nFormat == 1>(pIn, nLength, out);
    } catch (const std::bad_alloc&) {
        out.m_bOverflow = true;
    }
    // A container must stay below 4 GiB.
    if (out.m_bOverflow || out.m_nPos > LARGEST_INPUT) {
        if (bAllocated || out.m_nPos > LARGEST_INPUT) {
            std::free(pOutput);
            pOutput = nullptr;
        }
        return false;
    }
    Write32(pOutput, nFormat == 1 ? MAGIC_EXTENDED : MAGIC_PLAIN);
    Write32(pOutput + 4, static_cast<uint32_t>(nLength));
    Write32(pOutput + 8, static_cast<uint32_t>(out.m_nPos));
    Write32(pOutput + 12, 0);
    nOutputLength = out.m_nPos;
    if (bShrink && out.m_nPos < nCapacity) {
        if (auto* p = static_cast<unsigned char*>(std::realloc(pOutput, out.m_nPos))) pOutput = p;
    }
    return true;
}

template <bool bReserved1>
bool CLZ4Codec::LZ4Decompress(const void* pInput, size_t nLength, unsigned char*& pOutput,
                              size_t& nOutputLength)
{
    const auto* pIn = static_cast<const unsigned char*>(pInput);
    if (nLength >= 4) {
        uint32_t magic = Read32(pIn);
        if (magic == MAGIC_CHUNKED || magic == MAGIC_CHUNKED_E)
            return LZ4DecompressMultithreaded<false>(pInput, nLength, pOutput, nOutputLength);
    }
    // The magic is tested before the size is taken from the header: a size read from bytes
    // that are no container would allocate a buffer of any size up to 4 GiB for nothing and
    // leave it to a caller that is told only of the failure.
    if (nLength < HEADER_SIZE || pIn[0] != 'L' || pIn[1] != 'Z' || pIn[2] != '4') return false;
    uint32_t nSize = Read32(pIn + (pIn[3] == '2' ? 12 : 4));
    nOutputLength = nSize;
    // Every input byte yields at most 255 bytes of output: a larger size is a damaged header,
    // refused before anything is allocated.
    if (nSize > (static_cast<uint64_t>(nLength) - HEADER_SIZE) * 256 + 256) return false;
    bool bAllocated = false;
    if (pOutput == nullptr) {
        pOutput = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(nSize) + 32));
        if (pOutput == nullptr) return false;
        bAllocated = true;
    }
    if (!DecodeSequences(pIn, nLength, pOutput, nSize, pIn[3] == 'e')) {
        if (bAllocated) {
            std::free(pOutput);
            pOutput = nullptr;
        }
        return false;
    }
    return true;
}

template bool CLZ4Codec::LZ4Compress<false, true, 0, false, true>(const void*, size_t,
                                                                  unsigned char*&, size_t&);
template bool CLZ4Codec::LZ4Compress<false, true, 0, false, false>(const void*, size_t,
                                                                   unsigned char*&, size_t&);
template bool CLZ4Codec::LZ4Compress<false, true, 1, false, false>(const void*, size_t,
                                                                   unsigned char*&, size_t&);
template bool CLZ4Codec::LZ4Compress<false, false, 1, false, false>(const void*, size_t,
                                                                    unsigned char*&, size_t&);
template bool CLZ4Codec::LZ4Decompress<false>(const void*, size_t, unsigned char*&, size_t&);
