// The index's place values, placing a type's pieces on a board, the enumeration of a type's
// placements for generating threads, and the mate-mask queries.
#include "chess/registers/global/global_register.h"

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/registers/global/position_type.h"
#include "chess/util/options.h"

// Numbers a type's placements, puts them on a board, and counts or finds entries of a bit mask.
// The enumeration lives in static members shared by all registers, so only one can run at a time:
// InitPiecePositions sets the start, then threads draw placements from GetNextPiecePositions until
// it returns 0. The squares drawn can go to the first FillBoard, while the second serves types
// with blocked pieces. The mask queries work on buckets of 128 bytes, 1024 indexes, and translate
// between an index and its rank among the set bits. This mutex guards the shared enumeration
// state.
std::recursive_mutex g_csGetNextPiecePositions;

unsigned char TGlobalRegister::s_nLastWhiteKingPosCoded = 0;
unsigned char TGlobalRegister::s_whiteKingPosCount = 10;
unsigned char TGlobalRegister::s_nLastWhiteKingPos = 0;
unsigned char TGlobalRegister::s_nLastBlackKingPos = 0;
unsigned char TGlobalRegister::s_arLastPiecesPos[8] = {};
uint64_t TGlobalRegister::s_nThreads = 1;
uint64_t TGlobalRegister::s_nBucketSize = 0;
uint64_t TGlobalRegister::s_nBucketCount = 0;
uint64_t TGlobalRegister::s_nBucketToBeAllocatedNext = 0;
std::vector<uint64_t> TGlobalRegister::s_vecThreadBucket;
std::vector<uint64_t> TGlobalRegister::s_vecThreadItemToBeAllocatedNext;

namespace {

bool IsPawnLetter(char c) { return c == 'P' || c == 'p'; }

// The first letter's range never enters a multiplier, since that letter is the highest digit.
unsigned LetterRange(char c) { return c == 'X' || c == 'x' ? 8 : IsPawnLetter(c) ? 48 : 64; }

// Files and ranks are compared separately because square numbers wrap: h1 (7) and a2 (8) are
// neighbours as numbers but seven files apart. Equal squares count as not apart.
bool KingsApart(unsigned char a, unsigned char b)
{
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df * df > 1 || dr * dr > 1;
}

}  // namespace

// Each letter's place value is the product of the ranges below it, with the kings lowest. For "QR"
// without pawns or combinations the slots are 40960 (640 * 64), 640 (10 * 64) and 10; the rest
// stay 1. The array needs eight slots.
void TGlobalRegister::FillMultipliers(uint64_t* multipliers) const
{
    // For a name with a plus sign the array is left as the caller passed it.
    if (m_sPosType.find('+') != std::string::npos) return;
    const size_t letters = std::min<size_t>(m_sPosType.size(), 6);
    for (size_t i = 0; i < 8; ++i) multipliers[i] = 1;
    const uint64_t kingPlaces = m_bPawns || m_bXType ? 32 : 10;
    for (size_t i = 0; i <= letters; ++i) multipliers[i] *= kingPlaces;
    for (size_t i = 0; i < letters; ++i) multipliers[i] *= 64;
    for (size_t k = letters; k-- > 1;) {
        const char letter = m_sPosType[k];
        if (m_bCombinations) {
            // A slot with a mapping ends the walk back, so adjoining runs of one letter stay
            // separate digits.
            size_t first = k;
            while (first > 0 && m_sPosType[first - 1] == letter && !m_vecMappings[first]) --first;
            if (first < k && m_vecMappings[first]) {
                // The run is one digit: the letters before it take its count, its letters the
                // place value of its first.
                for (size_t j = 0; j < first; ++j) multipliers[j] *= m_vecCombinationCounts[first];
                for (size_t j = first + 1; j <= k; ++j) multipliers[j] = multipliers[first];
                // The loop's own decrement then moves to the letter before the run.
                k = first;
                continue;
            }
        }
        for (size_t j = 0; j < k; ++j) multipliers[j] *= LetterRange(letter);
    }
}

// Drops a blocked square when a capturable pawn stands lower on its file, since capturing that
// pawn may open the way down. With d4 (27) capturable, d6 (43) is dropped and d3 (19) stays.
void TGlobalRegister::CorrectBlockedPieces(TCustomSetOfSquares<64>& blocked, const TCustomSetOfSquares<64>& capturable)
{
    TCustomSetOfSquares<64> kept;
    kept.Clear();
    for (int i = 0; i < blocked.Size(); ++i) {
        const unsigned char sq = blocked[i];
        bool below = false;
        for (int j = 0; j < capturable.Size() && !below; ++j)
            below = (capturable[j] & 7) == (sq & 7) && capturable[j] < sq;
        if (!below) kept.Insert(sq);
    }
    blocked = kept;
}

bool TGlobalRegister::AreThereUnblockedBlackPawns(const TChessboard& board, const TCustomSetOfSquares<64>& blocked)
{
    for (int sq = 0; sq < 64; ++sq)
        if (IsBlackPawnCode(board.m_arBoard[sq]) && !blocked.Contains((unsigned char)sq)) return true;
    return false;
}

bool TGlobalRegister::IsStandardChessboard(const TChessboard& node) { return node.m_bWhiteFigureSquaresValid != 0; }

// Squares must be distinct, as a later piece overwrites an earlier one or a king. Only the board
// array changes, so data derived from it must be rebuilt afterwards.
void TGlobalRegister::FillBoard(TChessboard& board, unsigned char whiteKing, unsigned char blackKing,
                                const unsigned char* squares) const
{
    for (unsigned char& sq : board.m_arBoard) sq = 0;
    board.m_arBoard[whiteKing] = WK;
    board.m_arBoard[blackKing] = BK;
    for (size_t i = 0; i < m_sPosType.size() && i < 8; ++i) board.m_arBoard[squares[i]] = PieceOfTypeLetter(m_sPosType[i]);
}

// Blocked squares keep their contents; everything else, a king included, is wiped before the free
// pieces are set.
void TGlobalRegister::FillBoard(TChessboard& board, const unsigned char* squares, size_t count) const
{
    for (int sq = 0; sq < 64; ++sq)
        if (!m_setBlockedSquares.count((unsigned char)sq)) board.m_arBoard[sq] = 0;
    size_t placed = 0;
    for (size_t i = 0; i < m_sPosType.size() && m_sPosType[i] != '+' && placed < count; ++i) {
        board.m_arBoard[squares[placed++]] = PieceOfTypeLetter(m_sPosType[i]);
        // Skips a moved-back square: in "p(e7)Q+" the index goes from p to the closing bracket,
        // and the loop steps on to Q.
        if (i + 1 < m_sPosType.size() && m_sPosType[i + 1] == '(') i += 4;
    }
}

// Steps an ascending choice of k numbers below n in lexicographic order; the caller supplies the
// first, 0 to k-1. With n = 4 and k = 2, {0,3} becomes {1,2}. After {2,3} it returns 0 and leaves
// zeros, not the first choice.
int TGlobalRegister::GetNextCombination(int n, int k, int* values)
{
    int j = k - 1;
    while (j >= 0 && values[j] >= n - k + j) values[j--] = 0;
    if (j < 0) return 0;
    ++values[j];
    for (int i = j + 1; i < k; ++i) values[i] = values[i - 1] + 1;
    return 1;
}

// Takes no lock, so it must finish before any thread draws. The start state itself is never handed
// out, which loses nothing: with pawns both kings are on a1, otherwise the first piece shares a1
// with the black king.
void TGlobalRegister::InitPiecePositions(bool bPawns, const bool* pawnFlags, uint64_t dataSize, uint64_t threads,
                                         uint64_t bucketSize, uint64_t bucketCount) const
{
    s_nLastWhiteKingPosCoded = 0;
    s_whiteKingPosCount = bPawns ? 32 : 10;
    s_nLastWhiteKingPos = bPawns ? 0 : GR_whiteKingsPos[0];
    s_nLastBlackKingPos = 0;
    for (size_t i = 0; i < 8; ++i) s_arLastPiecesPos[i] = pawnFlags && pawnFlags[i] ? 8 : 0;
    s_nDataSize = dataSize;
    s_nThreads = threads ? threads : 1;
    s_nBucketSize = s_nThreads > 1 ? bucketSize : 0;
    s_nBucketCount = s_nThreads > 1 ? bucketCount : 0;
    s_vecThreadBucket.assign(s_nThreads, 0);
    s_vecThreadItemToBeAllocatedNext.assign(s_nThreads, 0);
    // Thread t begins in bucket t, so the next unassigned bucket is the thread count.
    for (uint64_t t = 0; t < s_nThreads; ++t) s_vecThreadBucket[t] = t;
    s_nBucketToBeAllocatedNext = s_nThreads;
}

int TGlobalRegister::GetNextPiecePositions(unsigned char& whiteKing, unsigned char& whiteKingCoded,
                                           unsigned char& blackKing, unsigned char* pieces, uint64_t threads,
                                           const bool* pawnFlags) const
{
    std::unique_lock<std::recursive_mutex> lock(g_csGetNextPiecePositions, std::defer_lock);
    // Held until return, so stepping and copying out are one action and no two threads draw the
    // same step. With one thread the caller must be the only user.
    if (threads > 1) lock.lock();
    const size_t count = std::min<size_t>(m_sPosType.size(), 8);
    const bool pawns = s_whiteKingPosCount == 32;
    auto isPawn = [&](size_t i) { return pawnFlags && pawnFlags[i]; };
    for (;;) {
        // The counter stays at its limit once exhausted, so further calls keep returning 0 with
        // the outputs untouched.
        if (s_nLastWhiteKingPosCoded >= s_whiteKingPosCount) return 0;
        // The odometer: the last piece fastest, then the black king, then the white king.
        size_t i = count;
        while (i > 0) {
            unsigned char& sq = s_arLastPiecesPos[i - 1];
            if (sq < (isPawn(i - 1) ? 55 : 63)) {
                ++sq;
                break;
            }
            sq = isPawn(i - 1) ? 8 : 0;
            --i;
        }
        if (i == 0) {
            if (s_nLastBlackKingPos < 63) {
                ++s_nLastBlackKingPos;
            } else {
                s_nLastBlackKingPos = 0;
                if (++s_nLastWhiteKingPosCoded >= s_whiteKingPosCount) return 0;
            }
        }
        const unsigned char digit = s_nLastWhiteKingPosCoded;
        // With pawns the white king keeps to files a to d: digit 13 gives 3 * 8 + 1 = 25, b4.
        s_nLastWhiteKingPos =
            pawns ? (unsigned char)((digit / 4) * 8 + digit % 4) : GR_whiteKingsPos[digit];
        const unsigned char wk = s_nLastWhiteKingPos, bk = s_nLastBlackKingPos;
        if (!KingsApart(wk, bk)) continue;
        // Only the squares handed out are tested, the first four pieces, and of those only the
        // type's own: the entries past its pieces keep their start values (a1, or a2 for a
        // pawn flag), so testing them would make every placement of a type with one or two
        // pieces clash, and for three pieces every placement with a man on that square.
        bool clash = false;
        for (size_t p = 0; p < std::min<size_t>(count, 4) && !clash; ++p) {
            const unsigned char sq = s_arLastPiecesPos[p];
            clash = sq == wk || sq == bk;
            for (size_t q = 0; q < p && !clash; ++q) clash = s_arLastPiecesPos[q] == sq;
        }
        if (clash) continue;
        whiteKing = wk;
        whiteKingCoded = digit;
        blackKing = bk;
        // Four entries are written whatever the type's piece count, so the caller's array must
        // hold four.
        for (size_t p = 0; p < 4; ++p) pieces[p] = s_arLastPiecesPos[p];
        return 1;
    }
}

// The size test cuts a short last bucket, and a bucket past the end counts 0.
uint32_t TGlobalRegister::GetMateCountInBucket(uint64_t bucket) const
{
    uint32_t count = 0;
    for (uint64_t at = bucket * 128; at < bucket * 128 + 128 && at < m_nDataBytes; ++at) count += g_arBitCount[m_pData[at]];
    return count;
}

// Counts the set bits before the index within its bucket, without testing the index's own bit.
// Index 1030 lies in byte 128, the first of bucket 1, so only that byte's bits 0 to 5 count. The 0
// for absent data looks like a first position.
uint32_t TGlobalRegister::GetPosInBucket(uint64_t index) const
{
    const uint64_t byte = index / 8;
    if (!m_pData || byte >= m_nDataBytes) return 0;
    uint32_t count = 0;
    for (uint64_t at = index / 1024 * 128; at < byte; ++at) count += g_arBitCount[m_pData[at]];
    return count + g_arBitCount[m_pData[byte] & ((1u << (index % 8)) - 1)];
}

// Inverse of GetPosInBucket for set bits, with pos counted from 0. If byte 128 has bits 2 and 4
// set, bucket 1 and pos 1 give 128 * 8 + 4 = 1028.
uint64_t TGlobalRegister::GetIndexByPosInBucket(uint64_t bucket, uint32_t pos) const
{
    uint32_t before = 0;
    for (uint64_t at = bucket * 128; at < bucket * 128 + 128 && at < m_nDataBytes; ++at) {
        const unsigned char bits = m_pData[at];
        // A byte is passed over whole when the wanted bit lies beyond it, which also covers empty
        // bytes.
        if (before + g_arBitCount[bits] <= pos) {
            before += g_arBitCount[bits];
            continue;
        }
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (!(bits >> bit & 1)) continue;
            if (before++ == pos) return at * 8 + bit;
        }
    }
    return ~0ull;  // pos is not below the bucket's count
}

// The global option alone decides; no register state is consulted.
uint8_t TGlobalRegister::ShouldUseDataPackedForRandomAccess() { return g_bOptionUseDataPackedForRandomAccess; }
