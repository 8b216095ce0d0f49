// Transformations of the whole position: colour swap, mirror, shift and quarter turn.
#include "chess/board/core/chessboard.h"

#include <cstring>

#include "chess/problems/problem.h"

namespace {

constexpr uint64_t BYTES_01 = 0x0101010101010101ull;
// The type bits of a piece code: everything below the two colour bits, so that the extra bit
// of a black pawn that may not advance travels with it.
constexpr unsigned char TYPE_BITS = 0x3F;

uint64_t LoadRank(const unsigned char* board, int rank)
{
    uint64_t bytes;
    std::memcpy(&bytes, board + rank * 8, 8);
    return bytes;
}

void StoreRank(unsigned char* board, int rank, uint64_t bytes)
{
    std::memcpy(board + rank * 8, &bytes, 8);
}

// The eight codes of a rank with their colours exchanged, without a branch: a code with the
// White bit becomes its type bits with the Black bit, any other non-zero code its type bits
// with the White bit, and an empty square stays empty.
uint64_t SwapColoursOfRank(uint64_t codes)
{
    const uint64_t white = codes & (BYTES_01 * WHITE);
    const uint64_t low7 = BYTES_01 * 0x7F;
    const uint64_t occupied = (((codes & low7) + low7) | codes) & (BYTES_01 * 0x80);
    return (codes & (BYTES_01 * TYPE_BITS)) | (white << 1) | ((occupied >> 1) & ~white);
}

// Castling could be at stake when a king stands on its home square or the mirror image of it
// and a rook of its colour on a corner of its first rank; the test answers the same for a
// position and its mirror image.
bool MirrorKeepsCastling(const unsigned char* b)
{
    if ((b[4] == WK || b[3] == WK) && (b[0] == WR || b[7] == WR)) return false;
    if (b[60] == BK || b[59] == BK) return b[56] != BR && b[63] != BR;
    return true;
}

}  // namespace

void TChessboard::SwapBlackAndWhite()
{
    unsigned char old[64];
    std::memcpy(old, m_arBoard, 64);
    for (int rank = 0; rank < 8; ++rank)
        StoreRank(m_arBoard, rank, SwapColoursOfRank(LoadRank(old, 7 - rank)));
}

bool TChessboard::MakeMirror()
{
    // The result is decided on the position before the mirror.
    const bool keepsCastling = MirrorKeepsCastling(m_arBoard);

    // Reverse every rank. A position the rebuild refuses leaves the node as it was: left
    // mirrored, its king squares and counts would be those of a half-made rebuild, and its
    // problem's identity and sort indications would still belong to the unmirrored board.
    const TChessboard before = *this;
    for (int rank = 0; rank < 8; ++rank)
        StoreRank(m_arBoard, rank, __builtin_bswap64(LoadRank(m_arBoard, rank)));
    try {
        FillKingInfo<true, true>(true);
    } catch (...) {
        *this = before;
        throw;
    }

    // The problem's identity and its user sort indications follow the mirrored board, and
    //    so does its en-passant square: left behind, it would name a square the double-stepped
    //    pawn no longer stands on.
    if (m_pProblem != nullptr) {
        m_pProblem->m_solvedProblemsRegister.UpdateMainBoard(m_arBoard, nullptr);
        m_pProblem->m_sortIndications.MakeMirror();
        if (m_pProblem->m_nEnPassantSquare != NO_SQUARE) m_pProblem->m_nEnPassantSquare ^= 7;
    }
    return keepsCastling;
}

void TChessboard::MovePosition(signed char n)
{
    if (n < -8 || n > 8 || n == 0) return;
    unsigned char moved[64] = {};
    const int df = n == 8 || n == -8 ? 0 : n;
    const int dr = n == 8 ? 1 : n == -8 ? -1 : 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int file = FileOf(sq) + df, rank = RankOf(sq) + dr;
        if (OnBoard(file, rank)) moved[rank * 8 + file] = m_arBoard[sq];
    }
    std::memcpy(m_arBoard, moved, 64);
}

void TChessboard::Rotate90()
{
    unsigned char turned[64];
    for (int sq = 0; sq < 64; ++sq) turned[(7 - FileOf(sq)) * 8 + RankOf(sq)] = m_arBoard[sq];
    std::memcpy(m_arBoard, turned, 64);
}
