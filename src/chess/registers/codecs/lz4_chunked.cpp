// The chunked "lz4 " container, compressed on one thread per chunk, and the two LZ4 files:
// a buffer saved as one extended container, and the bucketed ".packed.lz4" file.

#include "chess/registers/codecs/lz4_codec.h"

#include <sys/types.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "chess/util/cpu_count.h"
#include "chess/registers/codecs/codec_platform.h"
#include "chess/util/files.h"

namespace {

uint32_t Read32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Attempts to start one worker thread before the compressor gives up.
constexpr unsigned THREAD_START_ATTEMPTS = 200;

// One chunk's input slice and its own output.
struct TChunkJob {
    const unsigned char* m_pInput = nullptr;
    size_t m_nLength = 0;
    unsigned char* m_pOutput = nullptr;
    size_t m_nOutputLength = 0;
    bool m_bOk = false;
};

void FreeChunks(std::vector<TChunkJob>& jobs)
{
    for (TChunkJob& job : jobs) {
        std::free(job.m_pOutput);
        job.m_pOutput = nullptr;
    }
}

}  // namespace

CLZ4Codec::TChunkPlan CLZ4Codec::PlanChunks(size_t nLength, uint64_t nCPUs)
{
    TChunkPlan plan;
    if (nLength == 0) return plan;
    uint64_t c = nCPUs == 0 ? 1 : std::min<uint64_t>(nCPUs, LARGEST_INPUT);
    uint64_t s = (nLength + c - 1) / c;
    s = (s + 15) / 16 * 16;
    plan.m_nChunkSize = static_cast<size_t>(s);
    plan.m_nChunks = static_cast<size_t>((nLength + s - 1) / s);
    return plan;
}

bool CLZ4Codec::LZ4CompressThreadProc(const unsigned char* pChunk, size_t nLength,
                                      unsigned char*& pOutput, size_t& nOutputLength,
                                      unsigned char byFormat)
{
    if (byFormat != 0)
        return LZ4Compress<false, true, 1, false, false>(pChunk, nLength, pOutput, nOutputLength);
    return LZ4Compress<false, true, 0, false, false>(pChunk, nLength, pOutput, nOutputLength);
}

template <bool bReserved1, bool bReserved2, int nFormat, bool bReserved4>
bool CLZ4Codec::LZ4CompressMultithreaded(const void* pInput, size_t nLength,
                                         unsigned char*& pOutput, size_t& nOutputLength)
{
    if (nLength > LARGEST_INPUT) return false;
    const auto* pIn = static_cast<const unsigned char*>(pInput);
    TChunkPlan plan = PlanChunks(nLength, GetCPUs(false, true));

    std::vector<TChunkJob> jobs(plan.m_nChunks);
    std::vector<std::thread> threads;
    threads.reserve(plan.m_nChunks);
    bool bStarted = true;
    for (size_t i = 0; i < plan.m_nChunks && bStarted; ++i) {
        TChunkJob& job = jobs[i];
        job.m_pInput = pIn + i * plan.m_nChunkSize;
        job.m_nLength = std::min(plan.m_nChunkSize, nLength - i * plan.m_nChunkSize);
        // Thread creation may fail for a moment when the system is short of resources; it is
        // tried again after 1 ms, but not without end.
        bStarted = CodecPlatform::RetryBounded(
            THREAD_START_ATTEMPTS, std::chrono::milliseconds(1), [&threads, &job] {
                threads.emplace_back([&job] {
                    job.m_bOk = LZ4CompressThreadProc(job.m_pInput, job.m_nLength, job.m_pOutput,
                                                      job.m_nOutputLength, nFormat);
                });
                return true;
            });
    }
    for (std::thread& th : threads) th.join();

    bool bOk = bStarted;
    uint64_t nTotal = 0;
    for (const TChunkJob& job : jobs) {
        bOk = bOk && job.m_bOk && job.m_pOutput != nullptr && job.m_nOutputLength != 0;
        nTotal += job.m_nOutputLength;
    }
    if (!bOk || nTotal > LARGEST_INPUT) {
        FreeChunks(jobs);
        return false;
    }
    size_t nResult = static_cast<size_t>(nTotal) + CHUNKED_HEADER_SIZE;
    if (pOutput == nullptr) {
        pOutput = static_cast<unsigned char*>(std::malloc(nResult));
    } else if (nOutputLength < nResult) {
        auto* p = static_cast<unsigned char*>(std::realloc(pOutput, nResult));
        if (p == nullptr) {
            FreeChunks(jobs);
            return false;
        }
        pOutput = p;
    }
    if (pOutput == nullptr) {
        FreeChunks(jobs);
        return false;
    }
    Put32(pOutput, MAGIC_CHUNKED);
    Put32(pOutput + 4, static_cast<uint32_t>(nLength));
    Put32(pOutput + 8, static_cast<uint32_t>(nTotal));
    Put32(pOutput + 12, static_cast<uint32_t>(plan.m_nChunks));
    std::memset(pOutput + 16, 0, 16);
    size_t nPos = CHUNKED_HEADER_SIZE;
    for (const TChunkJob& job : jobs) {
        std::memcpy(pOutput + nPos, job.m_pOutput, job.m_nOutputLength);
        nPos += job.m_nOutputLength;
    }
    FreeChunks(jobs);
    nOutputLength = nResult;
    return true;
}

template <bool bReserved1>
bool CLZ4Codec::LZ4DecompressMultithreaded(const void* pInput, size_t nLength,
                                           unsigned char*& pOutput, size_t& nOutputLength)
{
    const auto* pIn = static_cast<const unsigned char*>(pInput);
    if (nLength < CHUNKED_HEADER_SIZE) return false;
    uint32_t nSize = Read32(pIn + 4);
    uint32_t nTotal = Read32(pIn + 8);
    uint32_t nChunks = Read32(pIn + 12);
    // The chunks must lie inside the input, each at least a header long, and the size must be
    // one the chunks can produce; a damaged header is refused before anything is allocated.
    // No chunk can produce a size above 0, so a header that names no chunk but a size is
    // damaged too: true would hand over that many bytes that nothing wrote.
    uint64_t nBody = nLength - CHUNKED_HEADER_SIZE;
    if (nTotal > nBody || static_cast<uint64_t>(nChunks) * HEADER_SIZE > nTotal ||
        nSize > static_cast<uint64_t>(nTotal) * 256 + 256 || (nChunks == 0 && nSize != 0))
        return false;

    size_t nNeeded = static_cast<size_t>(nSize) + 16;
    if (pOutput == nullptr) {
        pOutput = static_cast<unsigned char*>(std::malloc(nNeeded));
        if (pOutput == nullptr) return false;
    } else if (nOutputLength < nNeeded) {
        auto* p = static_cast<unsigned char*>(std::realloc(pOutput, nNeeded));
        if (p == nullptr) return false;
        pOutput = p;
    }
    nOutputLength = nSize;

    size_t nPos = CHUNKED_HEADER_SIZE;
    size_t nEnd = CHUNKED_HEADER_SIZE + nTotal;
    size_t nOut = 0;
    bool bOk = true;
    for (uint32_t i = 0; i < nChunks && bOk; ++i) {
        bOk = nEnd - nPos >= HEADER_SIZE;
        if (!bOk) break;
        const unsigned char* pChunk = pIn + nPos;
        size_t nChunkLength = Read32(pChunk + 8);
        size_t nChunkSize = Read32(pChunk + 4);
        // Only plain and extended containers may stand inside a chunked one: a "LZ4" + '2'
        // chunk names its size at offset 12, where the walk advances by the one at offset 4,
        // and a chunked one would nest the decoder into itself.
        bOk = pChunk[0] == 'L' && pChunk[1] == 'Z' && pChunk[2] == '4' && pChunk[3] != '2' &&
              nChunkLength >= HEADER_SIZE && nChunkLength <= nEnd - nPos &&
              nChunkSize <= nSize - nOut;
        if (!bOk) break;
        unsigned char* pDst = pOutput + nOut;
        size_t nProduced = 0;
        bOk = LZ4Decompress<false>(pChunk, nChunkLength, pDst, nProduced) &&
              nProduced == nChunkSize;
        nOut += nChunkSize;
        nPos += nChunkLength;
    }
    // Chunks that make less than the whole size, or leave bytes of the container unread, are
    // a damaged container as much as a chunk that fails: true would hand over the header's
    // size of output whose tail no chunk wrote.
    if (!bOk || nOut != nSize || nPos != nEnd) {
        std::free(pOutput);
        pOutput = nullptr;
        nOutputLength = 0;
        return false;
    }
    return true;
}

template <bool bReserved1>
bool CLZ4Codec::LZ4CompressAndSave(const void* pData, size_t nSize, const std::wstring& wsFile)
{
    unsigned char* pPacked = nullptr;
    size_t nPacked = 0;
    if (!LZ4Compress<false, true, 1, false, false>(pData, nSize, pPacked, nPacked)) {
        std::free(pPacked);
        return false;
    }
    // Through a work file that replaces the old one (kept as ".BAK") only when whole: the file
    // opened with "wb" at once would be emptied before the first byte, and a short write would
    // leave neither the earlier data file nor a whole new one.
    CodecPlatform::CSafeFileWriter writer(wsFile);
    bool bOk = writer.Write(pPacked, nPacked) && writer.Commit();
    std::free(pPacked);
    return bOk;
}

template <bool bReserved1>
bool CLZ4Codec::LZ4CompressAndSaveFromFile(const std::wstring& wsFile, FILE* pSource,
                                           uint64_t nSize, uint16_t nFlags)
{
    const std::wstring wsLog = wsFile + L".log";
    const uint64_t nBuckets = (nSize + FILE_BUCKET_SIZE - 1) / FILE_BUCKET_SIZE;
    const uint64_t nHeader = 32 + 8 * nBuckets;
    if (pSource == nullptr) return false;

    std::unique_ptr<unsigned char, decltype(&std::free)> work(
        static_cast<unsigned char*>(std::malloc(FILE_BUCKET_SIZE + 15)), &std::free);
    std::vector<uint64_t> offsets;
    try {
        offsets.reserve(static_cast<size_t>(nBuckets));
    } catch (...) {
        return false;
    }
    if (!work) return false;

    // The bucketed file is built in a work file that takes the target's name only when
    // complete: a conversion that fails keeps the earlier file instead of a cut one with a
    // zeroed header under that name (whose very presence the register's loader reads).
    CodecPlatform::CSafeFileWriter writer(wsFile);
    if (!writer.WriteZeros(nHeader)) return false;

    uint64_t nConsumed = 0;
    uint64_t nPayload = 0;
    for (uint64_t b = 0; b < nBuckets; ++b) {
        size_t nBucket = static_cast<size_t>(std::min(FILE_BUCKET_SIZE, nSize - nConsumed));
        bool bOk = std::fread(work.get(), 1, nBucket, pSource) == nBucket;
        nConsumed += nBucket;
        if (bOk) {
            unsigned char* pPacked = nullptr;
            size_t nPacked = 0;
            bOk = LZ4Compress<false, false, 1, false, false>(work.get(), nBucket, pPacked,
                                                             nPacked) &&
                  writer.Write(pPacked + HEADER_SIZE, nPacked - HEADER_SIZE);
            if (bOk) {
                offsets.push_back(nHeader + nPayload);
                nPayload += nPacked - HEADER_SIZE;
            }
            std::free(pPacked);
        }
        if (FILE* pLog = _wfopen(wsLog.c_str(), L"wt")) {
            std::fprintf(pLog,
                         "Compressed bucket %zd. Packed %llu of %llu (%llu%%). Compression ratio "
                         "%0.1f%%\n",
                         static_cast<ssize_t>(b), static_cast<unsigned long long>(nConsumed),
                         static_cast<unsigned long long>(nSize),
                         static_cast<unsigned long long>(nConsumed * 100 / nSize),
                         static_cast<double>(32 + nPayload) * 100.0 / static_cast<double>(nConsumed));
            std::fclose(pLog);
        }
        if (!bOk) return false;  // the writer drops its temporary file
    }

    unsigned char header[32] = {};
    Put64(header, 32 + nPayload);
    Put64(header + 8, nSize);
    Put64(header + 16, FILE_BUCKET_SIZE);
    header[24] = static_cast<unsigned char>(nFlags);
    header[25] = static_cast<unsigned char>(nFlags >> 8);
    std::memcpy(header + 28, "LZ4e", 4);
    std::vector<unsigned char> table(offsets.size() * 8);
    for (size_t i = 0; i < offsets.size(); ++i) Put64(table.data() + 8 * i, offsets[i]);
    return writer.WriteAt(0, header, sizeof(header)) &&
           writer.Write(table.data(), table.size()) && writer.Commit();
}

template bool CLZ4Codec::LZ4CompressMultithreaded<false, true, 0, false>(const void*, size_t,
                                                                         unsigned char*&, size_t&);
template bool CLZ4Codec::LZ4DecompressMultithreaded<false>(const void*, size_t, unsigned char*&,
                                                           size_t&);
template bool CLZ4Codec::LZ4CompressAndSave<false>(const void*, size_t, const std::wstring&);
template bool CLZ4Codec::LZ4CompressAndSaveFromFile<false>(const std::wstring&, FILE*, uint64_t,
                                                           uint16_t);
