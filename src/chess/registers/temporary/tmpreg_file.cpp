// Temporary-register files (".tmpReg"): sections of a 12-byte header (marker FF FF FF FF and
// the 64-bit key of the table: 0 the main table, else a doubtful sub-register's heuristics key)
// followed by 68-byte records (two 16-bit depths and the 64-byte key), deepest level first,
// stored plain or wrapped whole in one LZ4 container.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/fen.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "chess/util/memory_info.h"

namespace {

bool IsContainerMagic(const unsigned char* bytes)
{
    uint32_t magic;
    std::memcpy(&magic, bytes, 4);
    return magic == CLZ4Codec::MAGIC_PLAIN || magic == CLZ4Codec::MAGIC_EXTENDED ||
           magic == CLZ4Codec::MAGIC_CHUNKED || magic == CLZ4Codec::MAGIC_CHUNKED_E;
}

bool StartsWithMarker(const unsigned char* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word == REGISTER_FILE_MARKER;
}

void PutHeader(unsigned char* header, uint64_t key)
{
    const uint32_t marker = REGISTER_FILE_MARKER;
    std::memcpy(header, &marker, 4);
    std::memcpy(header + 4, &key, 8);
}

// The largest uncompressed size a container may declare: what the register could hold at all.
uint64_t LargestUncompressedSize()
{
    return std::max<uint64_t>(GetRAMAvailableToApp() / 2, 64ull << 20);
}

// Whether a board read from a file holds a square byte that is no piece: its FEN placement
// then shows the letter 'e' (a black byte of no piece type). Such a board can never be reached
// by a search, so storing it proves nothing; it only makes the load report errors.
bool HasInvalidSquare(const unsigned char* board)
{
    unsigned char squares[64];
    std::memcpy(squares, board, 64);
    char placement[128];
    return std::strchr(__GetFENCode(squares, placement), 'e') != nullptr;
}

// The bytes of a load: a decompressed block, or the file read record by record.
class TRecordSource {
public:
    TRecordSource(std::FILE* file, const unsigned char* data, uint64_t size)
        : m_pFile(file), m_pData(data), m_nSize(size)
    {
    }
    // Copies up to count bytes; the number copied.
    uint64_t Take(unsigned char* out, uint64_t count)
    {
        if (m_pData == nullptr) return std::fread(out, 1, count, m_pFile);
        const uint64_t n = std::min(count, m_nSize - m_nPos);
        std::memcpy(out, m_pData + m_nPos, n);
        m_nPos += n;
        return n;
    }
    bool Failed() const { return m_pData == nullptr && std::ferror(m_pFile) != 0; }

private:
    std::FILE* m_pFile;
    const unsigned char* m_pData;
    uint64_t m_nSize;
    uint64_t m_nPos = 0;
};

}  // namespace

template <bool bToMemory>
bool TAggregatedTemporaryChessboardRegister::SaveExact(TRegisterFileOutput<bToMemory> out,
                                                       uint64_t limit, uint64_t& size,
                                                       int16_t level)
{
    // Writes a header; false when it would pass the end of a memory buffer.
    auto header = [&](uint64_t key) {
        unsigned char bytes[REGISTER_FILE_HEADER_SIZE];
        PutHeader(bytes, key);
        if constexpr (bToMemory) {
            if (size + sizeof bytes > limit) return false;
            std::memcpy(out + size, bytes, sizeof bytes);
        } else if (std::fwrite(bytes, 1, sizeof bytes, out) != sizeof bytes) {
            throw std::string("Cannot write in TAggregatedTemporaryChessboardRegister::SaveExact");
        }
        size += sizeof bytes;
        return true;
    };
    // The sub-register map first, then each table: the aggregate lock before a table's lock.
    TRegisterReadLock lock(m_lockSubproblems);
    if (!header(0)) return false;
    {
        TRegisterReadLock tableLock(m_lockTable);
        if (m_table.m_pBuckets && !m_table.template SaveExact<bToMemory>(out, limit, size, level))
            return false;
    }
    for (auto& [key, sub] : m_mapDoubtfulRegisters) {
        if (!header(key)) return false;
        TRegisterReadLock tableLock(sub->m_lockTable);
        if (sub->m_table.m_pBuckets && !sub->m_table.template SaveExact<bToMemory>(out, limit, size, level))
            return false;
    }
    return true;
}

template bool TAggregatedTemporaryChessboardRegister::SaveExact<false>(std::FILE*, uint64_t, uint64_t&, int16_t);
template bool TAggregatedTemporaryChessboardRegister::SaveExact<true>(unsigned char*, uint64_t, uint64_t&, int16_t);

template <bool bLog, typename TKey>
bool TAggregatedTemporaryChessboardRegister::Load(std::FILE* file, uint32_t buckets,
                                                  uint64_t fileSize, Statistics* statistics)
{
    // Tables of the asked size; what the register holds stays.
    SetBucketCount(buckets);
    Statistics local;
    Statistics& stats = statistics ? *statistics : local;
    stats = Statistics{};
    unsigned char magic[4];
    if (std::fread(magic, 1, 4, file) < 4) throw std::string("Error - data file is empty.");
    // A container is read whole and unpacked; its declared size is checked before any
    // allocation (the codec bounds it by the input, this by what memory could hold).
    std::unique_ptr<unsigned char, decltype(&std::free)> data(nullptr, &std::free);
    uint64_t dataSize = 0;
    if (IsContainerMagic(magic)) {
        if (fileSize < CLZ4Codec::HEADER_SIZE || fileSize > LargestUncompressedSize())
            throw std::string("An error occurred during LZ4 decompression.");
        std::unique_ptr<unsigned char, decltype(&std::free)> packed(
            static_cast<unsigned char*>(std::malloc(fileSize + 16)), &std::free);
        if (!packed) throw std::string("Error allocating memory");
        std::memcpy(packed.get(), magic, 4);
        if (std::fread(packed.get() + 4, 1, fileSize - 4, file) != fileSize - 4)
            throw std::string("Error reading file");
        uint32_t declared;
        std::memcpy(&declared, packed.get() + 4, 4);
        if (declared > LargestUncompressedSize())
            throw std::string("An error occurred during LZ4 decompression.");
        unsigned char* out = nullptr;
        size_t outSize = 0;
        if (!CLZ4Codec::LZ4Decompress<false>(packed.get(), fileSize, out, outSize))
            throw std::string("An error occurred during LZ4 decompression.");
        data.reset(out);
        dataSize = outSize;
        if constexpr (bLog) {
            if (std::FILE* copy = std::fopen("UncompressedTmpRegLoadData.tmpReg", "wb")) {
                std::fwrite(data.get(), 1, dataSize, copy);
                std::fclose(copy);
            }
        }
    } else {
        std::rewind(file);
    }
    TRecordSource source(file, data.get(), dataSize);

    // The record loop.
    bool allValid = true;
    uint64_t key = 0;
    bool first = true;
    unsigned char record[REGISTER_FILE_RECORD_SIZE];
    auto completeAfterHeader = [&]() {
        // The header's key, then the last 56 bytes as the start of the next record.
        std::memcpy(&key, record + 4, 8);
        std::memmove(record, record + REGISTER_FILE_HEADER_SIZE,
                     REGISTER_FILE_RECORD_SIZE - REGISTER_FILE_HEADER_SIZE);
        const uint64_t got = source.Take(record + REGISTER_FILE_RECORD_SIZE - REGISTER_FILE_HEADER_SIZE,
                                         REGISTER_FILE_HEADER_SIZE);
        if (got == REGISTER_FILE_HEADER_SIZE) return true;
        if (source.Failed())
            throw std::string("Error reading file in TAggregatedTemporaryChessboardRegister::Load");
        return false;
    };
    // Stores a main-table result after the full-register rule.
    auto storeMain = [&](uint16_t depth, const unsigned char* board, bool mate) {
        if (GetElementsCount() > m_nMaxElements - 1 && EmptySomeDataWhenRegisterFull(false) &&
            GetElementsCount() >= m_nMaxElements)
            return;
        Insert<true>(depth, board, mate);
    };
    for (;;) {
        if (source.Take(record, sizeof record) < sizeof record) break;
        if (first) {
            first = false;
            if (std::all_of(record, record + 66, [](unsigned char b) { return b == 0; })) continue;
        }
        bool complete = true;
        while (complete && StartsWithMarker(record)) complete = completeAfterHeader();
        if (!complete) break;

        uint16_t w0, w1;
        std::memcpy(&w0, record, 2);
        std::memcpy(&w1, record + 2, 2);
        const unsigned char* board = record + 4;
        ++stats.m_nRecords;
        const uint16_t level = std::max(w0, w1);
        if (level != 0 && level < stats.m_nMinLevel) stats.m_nMinLevel = level;
        if (level > stats.m_nMaxLevel) stats.m_nMaxLevel = level;
        // The record is stored in any case; the main table's inserts make a mate and a no-mate
        // of one board coherent, as the search's heuristic nodes may have left them.
        if (HasInvalidSquare(board)) allValid = false;
        if (key != 0) {
            const uint32_t heur = (uint32_t)key, params = (uint32_t)(key >> 32);
            if (w0 != 0) {
                ++stats.m_nNotDoubtful;
                InsertDoubtful<true, 12>(w0, board, heur, params, false);
            }
            if (w1 != 0) {
                ++stats.m_nDoubtful;
                InsertDoubtful<true, 12>(w1, board, heur, params, true);
            }
        } else {
            if (w0 != 0) {
                ++stats.m_nMate;
                storeMain(w0, board, true);
            }
            if (w1 != 0) {
                ++stats.m_nNoMate;
                storeMain(w1, board, false);
            }
        }
        if constexpr (bLog)
            LogToFileTmpRegLoad((int16_t)w0, (int16_t)w1, (uint32_t)key, (uint32_t)(key >> 32), board);
    }
    return allValid;
}

template bool TAggregatedTemporaryChessboardRegister::Load<false, TChessboardRegisterItem__<true>>(std::FILE*, uint32_t, uint64_t, Statistics*);
template bool TAggregatedTemporaryChessboardRegister::Load<true, TChessboardRegisterItem__<true>>(std::FILE*, uint32_t, uint64_t, Statistics*);
template bool TAggregatedTemporaryChessboardRegister::Load<false, TChessboardRegisterItem__<false>>(std::FILE*, uint32_t, uint64_t, Statistics*);
template bool TAggregatedTemporaryChessboardRegister::Load<true, TChessboardRegisterItem__<false>>(std::FILE*, uint32_t, uint64_t, Statistics*);

void TAggregatedTemporaryChessboardRegister::LogToFileTmpRegLoad(int16_t first, int16_t second,
                                                                 uint32_t heur, uint32_t params,
                                                                 const unsigned char* board)
{
    // One load logs at a time (loads run on the GUI thread).
    static std::FILE* s_pFile = nullptr;
    static uint64_t s_nLines = 0;
    if (s_pFile == nullptr) {
        s_pFile = std::fopen("TmpRegLoad.log", "at");
        if (s_pFile == nullptr) return;
    }
    if (s_nLines == 0)
        std::fputs("nMovesMate/Doubtful,nMovesNoMate/NotDoubtful,Heuristics,HeurParams,FEN\n", s_pFile);
    char fen[128];
    const int length = TChessboard::GetFENCodeFromBoard(fen, board);
    std::fprintf(s_pFile, "%d,%d,%d,%d,%.*s\n", first, second, (int32_t)heur, (int32_t)params,
                 length, fen);
    if (++s_nLines % 65536 == 0) {
        std::fclose(s_pFile);
        s_pFile = nullptr;
    } else {
        std::fflush(s_pFile);
    }
}

std::wstring TAggregatedTemporaryChessboardRegister::Statistics::ToWString() const
{
    return L"Total number of positions: " + std::to_wstring(m_nRecords) + L"\n" + L"#n range: #" +
           std::to_wstring(m_nMinLevel / 2 + 1) + L"-#" + std::to_wstring(m_nMaxLevel / 2 + 1) + L"\n" +
           L"Total number of 'mate' positions: " + std::to_wstring(m_nMate) + L"\n" +
           L"Total number of 'no mate' positions: " + std::to_wstring(m_nNoMate) + L"\n" +
           L"Total number of 'mate doubtful' positions: " + std::to_wstring(m_nDoubtful) + L"\n" +
           L"Total number of 'mate not doubtful' positions: " + std::to_wstring(m_nNotDoubtful);
}
