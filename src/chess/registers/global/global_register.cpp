// The global register's type layout, index, positions from indexes and value storage.
#include "chess/registers/global/global_register.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/registers/global/combination_mapping.h"
#include "chess/registers/global/position_type.h"
#include "chess/registers/codecs/random_access_lzw.h"
#include "chess/util/program_log.h"

const unsigned char GR_whiteKingPosCoded[64] = {
    0,   1,   2,   3,   255, 255, 255, 255,  //
    255, 4,   5,   6,   255, 255, 255, 255,  //
    255, 255, 7,   8,   255, 255, 255, 255,  //
    255, 255, 255, 9,   255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255};
const unsigned char GR_whiteKingsPos[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};
std::recursive_mutex g_csIsMateByIndex;
std::recursive_mutex TGlobalRegister::s_csBitDataAccess;

namespace {

bool IsPawnLetter(char c) { return c == 'P' || c == 'p'; }
bool IsXLetter(char c) { return c == 'X' || c == 'x'; }

// Range of a letter's own digit.
unsigned LetterRange(char c) { return IsXLetter(c) ? 8 : IsPawnLetter(c) ? 48 : 64; }

// Calls visit(i, k) for each run of k = 2 to 5 equal letters starting at letter i, the runs
// that combination indexing maps (a longer run is taken five letters at a time).
template <typename TVisit>
void ForEachCombinationRun(const std::string& type, TVisit visit)
{
    const size_t n = type.size();
    for (size_t i = 0; i + 1 < n;) {
        size_t k = 1;
        while (i + k < n && k < 5 && type[i + k] == type[i]) ++k;
        if (k >= 2) visit(i, (unsigned)k);
        i += k;
    }
}

}  // namespace

TGlobalRegister::TGlobalRegister(uint64_t nPosType)
    : m_sPosType(PositionTypeToString(nPosType, false)), m_nPosType(nPosType)
{
    for (size_t i = 0; i < m_sPosType.size() && i < 8; ++i) m_arIsPawn[i] = IsPawnLetter(m_sPosType[i]);
    for (char c : m_sPosType) {
        if (IsPawnLetter(c)) m_bPawns = true;
        if (IsXLetter(c)) m_bXType = true;
    }
    m_bTwoBitData = m_sPosType.size() >= 4;
    for (int sq = 0; sq < 64; ++sq) m_arFreeSquareIndex[sq] = (unsigned char)sq;
    m_vecMappings.assign(m_sPosType.size(), nullptr);
    m_vecRunLengths.assign(m_sPosType.size(), 0);
    m_vecCombinationCounts.assign(m_sPosType.size(), 0);
    FillMultipliers(m_arMultipliers);
}

TGlobalRegister::~TGlobalRegister()
{
    FreeData();
    if (m_pDetailsFile) std::fclose(m_pDetailsFile);
    FreeCombinations();
}

void TGlobalRegister::FreeData()
{
    if (m_pDataFile) std::fclose(m_pDataFile);
    m_pDataFile = nullptr;
    m_nDataFileBytes = 0;
    std::free(m_pData);
    m_pData = nullptr;
    m_nDataBytes = 0;
    m_nBucketDataSize = 0;
    delete m_pPackedBuffer;
    m_pPackedBuffer = nullptr;
}

void TGlobalRegister::FreeCombinations()
{
    for (CMappingCombinationIndexIntoSetBase*& mapping : m_vecMappings) {
        delete mapping;
        mapping = nullptr;
    }
    std::fill(m_vecRunLengths.begin(), m_vecRunLengths.end(), 0);
    std::fill(m_vecCombinationCounts.begin(), m_vecCombinationCounts.end(), 0);
}

bool TGlobalRegister::InitializeCombinations()
{
    FreeCombinations();
    const size_t n = m_sPosType.size();
    m_vecMappings.assign(n, nullptr);
    m_vecRunLengths.assign(n, 0);
    m_vecCombinationCounts.assign(n, 0);
    if (n < 4) return false;
    bool any = false;
    try {
        ForEachCombinationRun(m_sPosType, [this, &any](size_t i, unsigned k) {
            m_vecMappings[i] = NewCombinationMapping(k, IsPawnLetter(m_sPosType[i]));
            m_vecRunLengths[i] = (uint8_t)k;
            m_vecCombinationCounts[i] = m_vecMappings[i]->GetNumberOfCombinations();
            any = true;
        });
    } catch (...) {
        FreeCombinations();
        return false;
    }
    return any;
}

uint64_t TGlobalRegister::GetDataSize() const
{
    if (!m_setBlockedSquares.empty()) return GetDataSizeWithBlockedPieces();
    return GetDataSizeOfLayout(m_bPawnsOn48, m_bCombinations);
}

uint64_t TGlobalRegister::GetDataSizeOfLayout(bool bPawnsOn48, bool bCombinations) const
{
    const size_t letters = m_sPosType.size();
    const bool pawnsOrX = m_bPawns || m_bXType;
    uint64_t n = pawnsOrX ? 32 : 10;
    for (size_t i = 0; i <= letters; ++i) n *= 64;
    if (m_bPawns && bPawnsOn48)
        for (char c : m_sPosType)
            if (IsPawnLetter(c)) n = 3 * n / 4;
    if (m_bXType) n /= 8;
    // A run of k equal letters takes one digit of C(r, k) sets of squares in place of k digits
    // of r squares each, as its combination mapper counts them.
    if (bCombinations && letters >= 4)
        ForEachCombinationRun(m_sPosType, [this, &n](size_t i, unsigned k) {
            const uint64_t r = IsPawnLetter(m_sPosType[i]) ? 48 : 64;
            uint64_t rk = 1, sets = 1;
            for (unsigned j = 0; j < k; ++j) {
                rk *= r;
                sets = sets * (r - j) / (j + 1);
            }
            n = n / rk * sets;
        });
    return n;
}

unsigned char TGlobalRegister::GetWhiteKingPosCoded(unsigned char square) const
{
    if (m_bPawns || m_bXType) return (unsigned char)((square >> 3) * 4 + (square & 7));
    return GR_whiteKingPosCoded[square & 63];
}

unsigned char TGlobalRegister::GetPiecePos_NoBlockedPieces(const TChessboard& board, size_t i) const
{
    const char letter = m_sPosType[i];
    if (letter == 'K') return board.WhiteKingSquare();
    if (letter == 'k') return board.BlackKingSquare();
    // A promotion pawn stands on the eighth (X) or first (x) rank: the rank is searched rather
    // than the square of the last move, so that a board without a parent (a position set up
    // with the pawn there) is indexed too.
    if (IsXLetter(letter)) {
        const unsigned char pawn = letter == 'X' ? WP : BP;
        const int base = letter == 'X' ? 56 : 0;
        for (int f = 0; f < 8; ++f)
            if (board.m_arBoard[base + f] == pawn) return (unsigned char)(base + f);
        return NO_SQUARE;
    }
    const unsigned char piece = PieceOfTypeLetter(letter);
    size_t skip = 0;
    for (size_t j = i; j > 0 && m_sPosType[j - 1] == letter; --j) ++skip;
    for (int sq = 0; sq < 64; ++sq) {
        if (board.m_arBoard[sq] != piece) continue;
        // Pawns on the promotion ranks belong to the X letters: a p letter must not take the x
        // pawn as the first black pawn it meets.
        if (piece == WP && sq >= 56) continue;
        if (piece == BP && sq < 8) continue;
        if (skip-- == 0) return (unsigned char)sq;
    }
    return NO_SQUARE;
}

// Collects one square per letter (a combination run's squares ascending in its slots),
// folds the mirror images and combines the digits.
template <bool bBlocked, bool bPawns, bool bX>
uint64_t TGlobalRegister::GetIndexToData(const TChessboard& board) const
{
    if (!m_setBlockedSquares.empty()) return GetIndexToDataWithBlockedPieces(board);
    // A just-promoted piece is looked up as the pawn on its promotion square.
    if constexpr (!bX) {
        if (m_bXType) {
            int square = -1;
            if (board.m_lastMove.promotion & PT_MASK) {
                square = board.m_lastMove.to;
            } else if (board.IsWhiteToMove() && board.m_pParent &&
                       (board.m_pParent->m_lastMove.promotion & PT_MASK)) {
                square = board.m_pParent->m_lastMove.to;
            }
            if (square < 0) return GetIndexToData<bBlocked, true, true>(board);
            // The pawn goes onto a copy rather than onto the board for the call's length: the
            // board is the caller's const node, which the progress display may read from
            // another thread meanwhile. Only a lookup of a promotion type just after a
            // promotion pays for the copy.
            TChessboard copy = board;
            copy.m_arBoard[square] = square >= 56 ? WP : BP;
            return GetIndexToData<bBlocked, true, true>(copy);
        }
    }
    // Squares.
    const size_t letters = m_sPosType.size();
    unsigned char squares[8];
    for (size_t i = 0; i < letters && i < 8;) {
        if (m_bCombinations && m_vecMappings[i]) {
            for (size_t j = 0; j < m_vecRunLengths[i]; ++j)
                squares[i + j] = GetPiecePos_NoBlockedPieces(board, i + j);
            i += m_vecRunLengths[i];
        } else {
            squares[i] = GetPiecePos_NoBlockedPieces(board, i);
            ++i;
        }
    }
    // A board whose pieces do not match the type has no entry.
    for (size_t i = 0; i < letters; ++i)
        if (squares[i] == NO_SQUARE) return ~0ull;
    unsigned char wk = board.WhiteKingSquare(), bk = board.BlackKingSquare();
    // Symmetry.
    auto apply = [&](auto transform) {
        wk = transform(wk);
        bk = transform(bk);
        for (size_t i = 0; i < letters; ++i)
            if (squares[i] != NO_SQUARE) squares[i] = transform(squares[i]);
    };
    if constexpr (bPawns) {
        if ((wk & 7) >= 4) apply([](unsigned char s) { return (unsigned char)(s ^ 7); });
    } else {
        if ((wk & 7) >= 4) apply([](unsigned char s) { return (unsigned char)(s ^ 7); });
        if ((wk >> 3) >= 4) apply([](unsigned char s) { return (unsigned char)(s ^ 56); });
        if ((wk >> 3) > (wk & 7))
            apply([](unsigned char s) { return (unsigned char)(((s & 7) << 3) | (s >> 3)); });
    }
    // Digits, first letter most significant, the white king least.
    uint64_t index = 0;
    for (size_t i = 0; i < letters;) {
        const char letter = m_sPosType[i];
        if (m_bCombinations && m_vecMappings[i]) {
            const size_t k = m_vecRunLengths[i];
            std::sort(squares + i, squares + i + k);
            index = index * m_vecCombinationCounts[i] + m_vecMappings[i]->__IndexFromPositions(squares + i);
            i += k;
            continue;
        }
        const unsigned char sq = squares[i];
        const unsigned digit = IsXLetter(letter) ? (sq & 7u) : IsPawnLetter(letter) ? sq - 8u : sq;
        index = index * LetterRange(letter) + digit;
        ++i;
    }
    index = index * 64 + bk;
    constexpr uint64_t kingPlaces = bPawns ? 32 : 10;
    return index * kingPlaces + GetWhiteKingPosCoded(wk);
}

template uint64_t TGlobalRegister::GetIndexToData<true, true, false>(const TChessboard&) const;
template uint64_t TGlobalRegister::GetIndexToData<true, false, false>(const TChessboard&) const;
template uint64_t TGlobalRegister::GetIndexToData<true, true, true>(const TChessboard&) const;

template <bool bBlocked, int nFigureList, bool bPawns>
bool TGlobalRegister::GetPositionFromIndex(uint64_t index, TChessboard& board) const
{
    if constexpr (bBlocked) {
        if (!m_setBlockedSquares.empty()) return GetPositionFromIndexWithBlockedPieces(index, board);
    }
    for (unsigned char& sq : board.m_arBoard) sq = 0;
    unsigned char wk, bk;
    if constexpr (bPawns) {
        wk = (unsigned char)(((index / 4) % 8) * 8 + index % 4);
        bk = (unsigned char)((index / 32) % 64);
        index /= 2048;
    } else {
        wk = GR_whiteKingsPos[index % 10];
        bk = (unsigned char)((index / 10) % 64);
        index /= 640;
    }
    const int df = std::abs((wk & 7) - (bk & 7)), dr = std::abs((wk >> 3) - (bk >> 3));
    if (std::max(df, dr) < 2) return false;
    board.m_arBoard[wk] = WK;
    board.m_arBoard[bk] = BK;
    board.m_posWhiteKing = TPos::FromSquare(wk);
    board.m_posBlackKing = TPos::FromSquare(bk);
    // Every list place starts empty: callers decode index after index into one board, and a
    // place this position leaves unfilled (a second rook, a knight) would keep the square of
    // the previous position's figure; the placing below also takes the first place of a kind
    // only while it is empty.
    if constexpr (nFigureList == 1) {
        for (unsigned char& slot : board.m_arWhiteFigureSquares) slot = NO_SQUARE;
    }
    auto place = [&](char letter, unsigned char sq) {
        if (board.m_arBoard[sq] != 0) return false;
        const unsigned char piece = PieceOfTypeLetter(letter);
        board.m_arBoard[sq] = piece;
        if constexpr (nFigureList == 1) {
            const unsigned char type = piece & PT_MASK;
            if ((piece & WHITE) && type != PT_PAWN && type != PT_KING) {
                const int slot = type == PT_QUEEN    ? TChessboard::WFS_QUEEN
                                 : type == PT_ROOK   ? TChessboard::WFS_ROOK
                                 : type == PT_BISHOP ? TChessboard::WFS_BISHOP
                                                     : TChessboard::WFS_KNIGHT;
                unsigned char* slots = board.m_arWhiteFigureSquares + slot;
                if (slot == TChessboard::WFS_QUEEN || slots[0] == NO_SQUARE)
                    slots[0] = sq;
                else
                    slots[1] = sq;
            }
        }
        return true;
    };
    for (size_t end = m_sPosType.size(); end > 0;) {
        size_t i = end - 1;
        const char letter = m_sPosType[i];
        if (m_bCombinations) {
            size_t first = i;
            while (first > 0 && m_sPosType[first - 1] == letter && !m_vecMappings[first]) --first;
            if (first < i && m_vecMappings[first]) {
                const uint64_t count = m_vecCombinationCounts[first];
                const unsigned char* values = m_vecMappings[first]->__PositionsFromIndex(index % count);
                for (size_t j = 0; j < m_vecRunLengths[first]; ++j)
                    if (!place(letter, (unsigned char)(values[j] + (IsPawnLetter(letter) ? 8 : 0))))
                        return false;
                index /= count;
                end = first;
                continue;
            }
        }
        unsigned char sq;
        if (IsXLetter(letter)) {
            sq = (unsigned char)((letter == 'X' ? 56 : 0) + index % 8);
            index /= 8;
        } else if (IsPawnLetter(letter)) {
            sq = (unsigned char)(index % 48 + 8);
            index /= 48;
        } else {
            sq = (unsigned char)(index % 64);
            index /= 64;
        }
        if (!place(letter, sq)) return false;
        end = i;
    }
    return true;
}

template bool TGlobalRegister::GetPositionFromIndex<true, 0, true>(uint64_t, TChessboard&) const;
template bool TGlobalRegister::GetPositionFromIndex<true, 0, false>(uint64_t, TChessboard&) const;
template bool TGlobalRegister::GetPositionFromIndex<false, 1, true>(uint64_t, TChessboard&) const;
template bool TGlobalRegister::GetPositionFromIndex<false, 1, false>(uint64_t, TChessboard&) const;

bool TGlobalRegister::AreThereDuplicatePieces() const
{
    for (size_t i = 0; i < m_sPosType.size(); ++i)
        if (m_sPosType.find(m_sPosType[i], i + 1) != std::string::npos) return true;
    return false;
}

short TGlobalRegister::IsMate(const TChessboard& board) const
{
    const uint64_t index = m_bPawns || m_bXType ? GetIndexToData<true, true, false>(board)
                                                : GetIndexToData<true, false, false>(board);
    return IsMateByIndex(index);
}

namespace {

short HalfMovesOfByte(unsigned value)
{
    if (value == 255) return -1;
    return value == 0 ? 0 : (short)(2 * value - 1);
}

}  // namespace

short TGlobalRegister::IsMateByIndex(uint64_t index) const
{
    if (index >= GetDataSize()) return -1;
    // The data file, read per lookup.
    if (m_pDataFile) {
        unsigned char bytes[2] = {0, 0};
        std::lock_guard<std::recursive_mutex> lock(g_csIsMateByIndex);
        if (fseeko(m_pDataFile, (off_t)(index * m_nEntryWidth), SEEK_SET) != 0) return -1;
        if (std::fread(bytes, 1, m_nEntryWidth, m_pDataFile) != m_nEntryWidth) return -1;
        const unsigned value = bytes[0] | (unsigned)bytes[1] << 8;
        if (m_nEntryWidth == 1) return HalfMovesOfByte(value);
        return value == 0 ? 0 : (short)(2 * value - 1);
    }
    // Two-bit codes, returned as they are.
    if (m_bTwoBitData) {
        if (!m_pData || index / 4 >= m_nDataBytes) return -1;
        return (short)((m_pData[index / 4] >> (2 * (index % 4))) & 3);
    }
    switch (m_nStorageForm) {
        case SF_PLAIN: {
            if (!m_pData || (index + 1) * m_nEntryWidth > m_nDataBytes) return -1;
            if (m_nEntryWidth == 2) {
                const unsigned value = m_pData[2 * index] | (unsigned)m_pData[2 * index + 1] << 8;
                return value == 0 ? 0 : (short)(2 * value - 1);
            }
            // A register being generated is read by the other generation threads and by the
            // solver while its entries are written: one-byte entries are read and written whole.
            return HalfMovesOfByte(std::atomic_ref<unsigned char>(m_pData[index]).load(std::memory_order_relaxed));
        }
        case SF_BUCKETS:
            return IsMateInBuckets(index);
        case SF_PACKED: {
            if (!m_pPackedBuffer) return -1;
            uint32_t got = 0;
            try {
                got = m_pPackedBuffer->Get(index, false);
            } catch (const std::string& fault) {
                return NoDataAfterDecodeFault(fault.c_str());
            } catch (const std::exception& fault) {
                return NoDataAfterDecodeFault(fault.what());
            }
            if (got == 255 && m_pPackedBuffer->GetSizeOfData() == 1) return -1;
            const short g = (short)got;
            return g <= 0 ? g : (short)(2 * g - 1);
        }
        default:
            throw std::string("Unknown random access buffer in TGlobalRegister::IsMateByIndex()");
    }
}

short TGlobalRegister::NoDataAfterDecodeFault(const char* fault) const
{
    if (!m_bDecodeFaultLogged.exchange(true)) {
        const std::string text = "type " + m_sPosType + ": " + fault;
        WriteLog("Precalculated data that fails to decode answers no data: %s", text.c_str());
    }
    return -1;
}

// The image: u32 size, u32 bucket count B, B u32 offsets into the payload, the payload. Every
// read is checked against the bytes held, so a damaged image answers -1.
short TGlobalRegister::IsMateInBuckets(uint64_t index) const
{
    if (!m_pData || m_nDataBytes < 8) return -1;
    auto u32 = [this](uint64_t at) {
        return (uint32_t)m_pData[at] | (uint32_t)m_pData[at + 1] << 8 |
               (uint32_t)m_pData[at + 2] << 16 | (uint32_t)m_pData[at + 3] << 24;
    };
    const uint64_t buckets = u32(4);
    const uint64_t bucket = index / BUCKET_ENTRIES, position = index % BUCKET_ENTRIES;
    const uint64_t payload = 8 + 4 * buckets;
    if (bucket >= buckets || payload > m_nDataBytes) return -1;
    uint64_t at = payload + u32(8 + 4 * bucket);
    if (at >= m_nDataBytes) return -1;
    unsigned value = m_pData[at++];
    if (value >= 0x80 && value != 0xFF) return -1;  // a bucket starts with a value
    for (uint64_t covered = 0; covered < position;) {
        if (at >= m_nDataBytes) return -1;
        const unsigned c = m_pData[at++];
        if (c >= 0x80 && c <= 0xFE) {
            covered += c - 0x7F;
        } else {
            value = c;
            ++covered;
        }
    }
    return HalfMovesOfByte(value);
}

void TGlobalRegister::SetMateByIndex(uint64_t index, short value)
{
    if (m_bTwoBitData) {
        if (!m_pData || index / 4 >= m_nDataBytes) return;
        std::lock_guard<std::recursive_mutex> lock(s_csBitDataAccess);
        m_pData[index / 4] |= (unsigned char)((value & 3) << (2 * (index % 4)));
        return;
    }
    if (m_pPackedBuffer) {
        if (!m_pPackedBuffer->Update(index, (uint32_t)(uint16_t)value))
            throw std::string(
                "Error (no mem.) in call to CRandomAccessPackedBufferBase::Update in "
                "TGlobalRegister::SetMateByIndex()");
        return;
    }
    if (!m_pData || (index + 1) * m_nEntryWidth > m_nDataBytes) return;
    if (m_nEntryWidth == 2) {
        m_pData[2 * index] = (unsigned char)(value & 0xFF);
        m_pData[2 * index + 1] = (unsigned char)((uint16_t)value >> 8);
    } else {
        std::atomic_ref<unsigned char>(m_pData[index]).store((unsigned char)(value & 0xFF), std::memory_order_relaxed);
    }
}

uint64_t TGlobalRegister::GetDataSizeInMem() const
{
    if (m_pDataFile) return 0;
    const uint64_t n = GetDataSize();
    // Types with blocked pieces and types of at most two letters count one byte per entry,
    // whatever form their data is in.
    if (!m_setBlockedSquares.empty() || m_sPosType.size() <= 2) return n;
    if (m_bTwoBitData) return n / 4;
    switch (m_nStorageForm) {
        case SF_PLAIN: return n * m_nEntryWidth;
        case SF_BUCKETS: return m_nBucketDataSize;
        case SF_PACKED: return m_pPackedBuffer ? m_pPackedBuffer->GetDataSizeInMem() : 0;
        default: return 0;
    }
}
