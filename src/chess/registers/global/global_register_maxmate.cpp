// The positions with the longest mate of a register: the scan for the maximal value and its
// indexes in every storage form, the cache file of those indexes, the browser's forward and
// backward steps, and the longest mates of related types.
#include "chess/registers/global/global_register.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <string>
#include <set>

#include "chess/board/core/chessboard.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/registers/codecs/random_access_lzw.h"
#include "chess/util/files.h"
#include "chess/util/string_utils.h"

bool g_bUseMaxMateIndexesCache = true;

namespace {

constexpr size_t SCAN_CHUNK = 0x40000;
constexpr size_t CACHE_BLOCK = 2048;

// The position of a stored index. The index of a promotion type is laid out as one of a type
// with pawns (32 white-king places), since its promoting pawn is one; but its X or x is no
// pawn letter, so a promotion type without other pawns has no pawn flag, and choosing the
// layout by the flag alone would place its kings and pieces wrongly.
bool PositionOfStoredIndex(const TGlobalRegister& reg, uint64_t index, TChessboard& board)
{
    return reg.m_bPawns || reg.m_bXType ? reg.GetPositionFromIndex<true, 0, true>(index, board)
                                        : reg.GetPositionFromIndex<true, 0, false>(index, board);
}

// The mate length in moves of an entry of the browser's set, or 0: the entry is skipped. The
// set lists the positions of the register's longest mate, so an entry that holds no mate in
// the data now, or nothing determined, comes from a cache file written for other data. Its
// value cannot be shown: the half-move formula reads an undetermined value as a mate in one,
// and 0 and -1 are the steps' answers for nothing more to show and nothing before, on which
// the window announces nothing although the step has moved the iterator and rewritten the
// board.
short MateMovesOfEntry(const TGlobalRegister& reg, uint64_t index)
{
    const short h = reg.IsMateByIndex(index);
    return h > 0 ? (short)(h / 2 + 1) : 0;
}

// Whether the built position holds a black pawn on every square of the set.
bool BlackPawnsStand(const TChessboard& board, bool built, const TCustomSetOfSquares<23>& pawns)
{
    for (int i = 0; built && i < pawns.Size(); ++i) built = board.m_arBoard[pawns[i]] == BP;
    return built;
}

}  // namespace

std::string TGlobalRegister::GetMaxMateIndexesCacheFileName() const
{
    return wstring2string(RegisterFilesDirectory()) + "MaxMateIndexesCache/" + CorrectForBlackPieces(m_sPosType) + ".idx";
}

short TGlobalRegister::TryGetMaxMateIndexesFromCache(std::set<uint64_t>& indexes) const
{
    FILE* file = std::fopen(GetMaxMateIndexesCacheFileName().c_str(), "rb");
    if (!file) return -1;
    int64_t head = 0;
    if (std::fread(&head, 8, 1, file) != 1) {
        std::fclose(file);
        return -1;
    }
    uint64_t block[CACHE_BLOCK];
    for (;;) {
        const size_t got = std::fread(block, 8, CACHE_BLOCK, file);
        indexes.insert(block, block + got);
        if (got < CACHE_BLOCK) break;
    }
    std::fclose(file);
    return (short)(head & 0xFFFF);
}

bool TGlobalRegister::WriteMaxMateIndexesToCache(short value, const std::set<uint64_t>& indexes) const
{
    FILE* file = std::fopen(GetMaxMateIndexesCacheFileName().c_str(), "wb");
    if (!file) return false;
    const int64_t head = value;
    bool ok = std::fwrite(&head, 8, 1, file) == 1;
    std::vector<uint64_t> block;
    for (auto it = indexes.begin(); ok && it != indexes.end();) {
        block.clear();
        for (; it != indexes.end() && block.size() < CACHE_BLOCK; ++it) block.push_back(*it);
        ok = std::fwrite(block.data(), 8, block.size(), file) == block.size();
    }
    return std::fclose(file) == 0 && ok;
}

short TGlobalRegister::GetMaxMateIndexes(std::set<uint64_t>& indexes, uint32_t limit, bool useCache) const
{
    // The cache.
    if (useCache) {
        const short cached = TryGetMaxMateIndexesFromCache(indexes);
        if (cached != -1) return cached;
        limit = 0xFFFFFFFF;
    }
    // Identical pieces without combination indexes give one position several indexes.
    const uint64_t n = GetDataSize();
    const bool duplicates = AreThereDuplicatePieces() && !m_bCombinations;
    std::set<std::array<unsigned char, 64>> seen;
    TChessboard board{};
    auto add = [&](uint64_t index) {
        if (indexes.size() >= limit) return false;
        if (duplicates) {
            const bool built = PositionOfStoredIndex(*this, index, board);
            if (!built) return true;
            std::array<unsigned char, 64> squares;
            std::copy(board.m_arBoard, board.m_arBoard + 64, squares.begin());
            if (!seen.insert(squares).second) return true;
        }
        indexes.insert(index);
        return true;
    };
    // Values compared as the form stores them: one-byte 255 never counts, two-byte values
    // as signed numbers.
    auto value = [this](const unsigned char* at) -> int {
        if (m_nEntryWidth == 2) return (int16_t)(at[0] | at[1] << 8);
        return at[0] == 255 ? -1 : at[0];
    };
    short best = 0;
    // By storage form.
    if (m_pDataFile) {
        const uint64_t cap = duplicates && limit <= 0x1FFFFFFF ? 8ull * limit : limit;
        std::vector<uint64_t> candidates;
        std::lock_guard<std::recursive_mutex> lock(g_csIsMateByIndex);
        if (fseeko(m_pDataFile, 0, SEEK_SET) != 0) return 0;
        std::vector<unsigned char> chunk;
        try {
            chunk.resize(SCAN_CHUNK - SCAN_CHUNK % m_nEntryWidth);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        for (uint64_t index = 0; index < n;) {
            const size_t got = std::fread(chunk.data(), 1, chunk.size(), m_pDataFile);
            if (got < m_nEntryWidth) break;
            for (size_t at = 0; at + m_nEntryWidth <= got; at += m_nEntryWidth, ++index) {
                if (index == 0 || index >= n) continue;
                const int v = value(&chunk[at]);
                if (v > best) {
                    best = (short)v;
                    candidates.clear();
                }
                if (v == best && best > 0 && candidates.size() < cap) candidates.push_back(index);
            }
        }
        for (uint64_t index : candidates)
            if (!add(index)) break;
    } else if (m_bTwoBitData) {
        return 0;
    } else if (m_nStorageForm == SF_PLAIN && m_pData) {
        const uint64_t entries = std::min(n, m_nDataBytes / m_nEntryWidth);
        for (uint64_t i = 1; i < entries; ++i) best = (short)std::max<int>(best, value(m_pData + i * m_nEntryWidth));
        if (limit != 0 && best >= 1 && entries >= 2)
            for (uint64_t i = 1; i < entries; ++i)
                if (value(m_pData + i * m_nEntryWidth) == best && !add(i)) break;
    } else if (m_nStorageForm == SF_BUCKETS && m_pData && m_nDataBytes >= 8) {
        const uint64_t buckets = m_pData[4] | (uint64_t)m_pData[5] << 8 | (uint64_t)m_pData[6] << 16 |
                                 (uint64_t)m_pData[7] << 24;
        const uint64_t start = 8 + 4 * buckets;
        auto walk = [&](auto visit) {
            uint64_t index = 0;
            for (uint64_t at = start; at < m_nDataBytes; ++at) {
                const unsigned c = m_pData[at];
                if (c >= 0x80 && c <= 0xFE) {
                    index += c - 0x7F;
                    continue;
                }
                unsigned run = 1;
                if (at + 1 < m_nDataBytes && m_pData[at + 1] >= 0x80 && m_pData[at + 1] <= 0xFE)
                    run = m_pData[at + 1] - 126u;
                if (!visit(index, c, run)) return;
                ++index;
            }
        };
        walk([&](uint64_t index, unsigned c, unsigned) {
            if (index != 0 && c != 0xFF && (short)c > best) best = (short)c;
            return true;
        });
        if (best >= 1 && limit != 0)
            walk([&](uint64_t index, unsigned c, unsigned run) {
                if (c != (unsigned)best) return true;
                for (unsigned k = 0; k < run; ++k)
                    if (index + k != 0 && !add(index + k)) return false;
                return true;
            });
    } else if (m_nStorageForm == SF_PACKED && m_pPackedBuffer) {
        // Damaged packed data gives no positions (and is logged once), never an exception.
        std::set<uint64_t> found;
        try {
            best = (short)m_pPackedBuffer->GetMaxValueIndexes(found, limit);
        } catch (const std::string& fault) {
            NoDataAfterDecodeFault(fault.c_str());
            return 0;
        } catch (const std::exception& fault) {
            NoDataAfterDecodeFault(fault.what());
            return 0;
        }
        // A maximum of 0 is no mate: as in the other forms, no index is kept for it (nor
        // cached), whatever the buffer collected.
        if (best >= 1)
            for (uint64_t index : found)
                if (!add(index)) break;
    }
    // The cache keeps the scan of data read from files.
    if (useCache && !indexes.empty() && (m_pDataFile || m_pPackedBuffer)) WriteMaxMateIndexesToCache(best, indexes);
    return best;
}

short TGlobalRegister::GetNextMaxMatePosition(TChessboard& board, std::set<uint64_t>& indexes,
                                              std::set<uint64_t>::iterator& it, const TCustomSetOfSquares<23>* pawns,
                                              uint64_t& skipped) const
{
    if (indexes.empty()) {
        GetMaxMateIndexes(indexes, 2048, g_bUseMaxMateIndexesCache);
        it = indexes.begin();
    }
    for (;;) {
        if (it == indexes.end()) return 0;
        const uint64_t index = *it;
        ++it;
        const short moves = MateMovesOfEntry(*this, index);
        if (moves <= 0) {
            ++skipped;
            continue;
        }
        const bool built = PositionOfStoredIndex(*this, index, board);
        if (!pawns || BlackPawnsStand(board, built, *pawns)) return moves;
        ++skipped;
    }
}

short TGlobalRegister::GetPrevMaxMatePosition(TChessboard& board, std::set<uint64_t>& indexes,
                                              std::set<uint64_t>::iterator& it, const TCustomSetOfSquares<23>* pawns,
                                              uint64_t& skipped) const
{
    if (indexes.empty()) {
        GetMaxMateIndexes(indexes, 2048, g_bUseMaxMateIndexesCache);
        it = indexes.empty() ? indexes.end() : std::prev(indexes.end());
    }
    // The iterator stands one past the position shown, or past entries without a mate that a
    // forward step stepped over to the end: the candidates come before the position shown.
    auto shown = it;
    do {
        if (shown == indexes.begin()) return -1;
        --shown;
    } while (MateMovesOfEntry(*this, *shown) <= 0);
    for (auto candidate = shown; candidate != indexes.begin();) {
        --candidate;
        const uint64_t index = *candidate;
        const short moves = MateMovesOfEntry(*this, index);
        if (moves > 0) {
            const bool built = PositionOfStoredIndex(*this, index, board);
            if (!pawns || BlackPawnsStand(board, built, *pawns)) {
                it = std::next(candidate);
                return moves;
            }
        }
        ++skipped;
    }
    return -1;
}

short TGlobalRegister::GetMaxMateForPositionType(const std::string& text, const TChessboard& templateBoard) const
{
    if (!g_globalRegisters) return 0;
    TChessboard board = templateBoard;
    for (unsigned char& sq : board.m_arBoard) sq = 0;
    board.m_arBoard[53] = WK;  // f7
    board.m_arBoard[55] = BK;  // h7
    for (size_t i = 0; i < text.size() && i < 40; ++i) board.m_arBoard[8 + i] = PieceOfTypeLetter(text[i]);
    board.m_pParent = nullptr;
    if (!board.FillKingInfo<false, true>(false)) return 0;
    TCustomSetOfSquares<64> blocked, capturable;
    uint64_t code = 0;
    try {
        code = Chessboard2PositionType<false, false>(board, blocked, capturable);
    } catch (const ChessException&) {
        return 0;
    }
    if (code == 0) return 0;
    const bool known = g_globalRegisters->IsKnown(code);
    TGlobalRegister* reg = g_globalRegisters->GetRegister<1, false, false, false>(board);
    if (!reg) return 0;
    std::set<uint64_t> none;
    const short value = reg->GetMaxMateIndexes(none, 0, false);
    g_globalRegisters->ReleasePin(reg);
    if (!known) g_globalRegisters->RemoveRegister(reg);
    return value;
}

short TGlobalRegister::GetMaxMateForSubpositions(const TChessboard& templateBoard) const
{
    short best = 0;
    // A pawn replaced by each promotion piece.
    for (char pawn : {'P', 'p'}) {
        const size_t at = m_sPosType.find(pawn);
        if (at == std::string::npos) continue;
        for (char figure : {'B', 'R', 'Q', 'N'}) {
            std::string text = m_sPosType;
            text[at] = pawn == 'P' ? figure : (char)(figure - 'A' + 'a');
            best = std::max(best, std::max<short>(0, GetMaxMateForPositionType(text, templateBoard)));
        }
    }
    // Every text with one letter left out.
    for (size_t i = 0; i < m_sPosType.size(); ++i)
        best = std::max(best, GetMaxMateForPositionType(m_sPosType.substr(0, i) + m_sPosType.substr(i + 1),
                                                        templateBoard));
    return best;
}
