// Free white pawns: a white pawn Black can no longer stop, and the quick tests of a free pawn
// in time with the plies left.
#include "chess/board/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/tactics_impl.h"
#include "chess/search/thread_info.h"

namespace {

// A white pawn on rank r promotes in time when the moves left reach the eighth rank.
inline bool InTime(const TChessboard& b, int rank)
{
    return b.m_nPliesLeft / 2 + 1 >= 7 - rank;
}

// Whether no black pawn stands in the corridor of the file on ranks from..6.
bool CorridorFree(const TChessboard& b, int file, int from)
{
    for (int y = from; y <= 6; ++y)
        for (int x = std::max(0, file - 1); x <= std::min(7, file + 1); ++x)
            if (b.m_arBoard[Sq(x, y)] == BP) return false;
    return true;
}

}  // namespace

bool TChessboard::IsWhitePawnFree(unsigned char file, unsigned char rank) const
{
    const unsigned char* c = m_arPieceCount;
    // 1. Black's figures: all kept blocked, or nothing.
    const int figures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    if (figures > 0) {
        const bool tolerated = (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) && m_pStack &&
                               GetThreadInfo().m_nDLFUCount >= figures;
        if (!tolerated) {
            // Otherwise only a lone bishop that cannot reach the pawn's way leaves it free.
            if (figures != 1 || c[PC_BB] != 1) return false;
            int bishop = 0;
            while (m_arBoard[bishop] != BB) ++bishop;
            if (CanBlackBishopStopWhitePawn((char)bishop, (char)file, (char)rank)) return false;
        }
    }
    // 2. The black king and the pawn's square.
    const int f = file, r = rank;
    const int dK = KingDistance(BlackKingSquare(), Sq(f, 7)), dP = 7 - r;
    if (dK <= dP) {
        if (std::abs(m_posBlackKing.x - f) <= 1) return false;
        TCustomSetOfSquares<64> reach{};
        GetFreeSquaresForBlackKing(reach);
        for (int i = 0; i < reach.Size(); ++i)
            if ((reach[i] & 7) == f) return false;
    }
    // 3. The way ahead.
    for (int y = r + 1; y <= 7; ++y) {
        const unsigned char p = m_arBoard[Sq(f, y)];
        if ((p & BLACK) || p == WP) return false;
        for (int x : {f - 1, f + 1})
            if (x >= 0 && x <= 7 && m_arBoard[Sq(x, y)] == BP) return false;
    }
    return true;
}

template <bool B1, bool B2>
bool TChessboard::IsThereFreeWhitePawn() const
{
    static_assert(B1 && B2, "only the pawns-only form exists");
    for (int s = 8; s < 56; ++s)
        if (m_arBoard[s] == WP && CorridorFree(*this, s & 7, (s >> 3) + 1) && InTime(*this, s >> 3))
            return true;
    return false;
}

template <bool B1, bool B2>
bool TChessboard::IsThereFreeWhitePawnIfTakeOff(char square) const
{
    static_assert(B1 && !B2, "only the basic form exists");
    TChessboard& node = const_cast<TChessboard&>(*this);
    const unsigned char code = m_arBoard[(unsigned char)square];
    if (code) node.TakePieceOff(square, code);
    bool found = false;
    for (int s = 8; s < 56 && !found && m_arPieceCount[PC_WP]; ++s)
        found = m_arBoard[s] == WP && IsWhitePawnFree((unsigned char)(s & 7), (unsigned char)(s >> 3)) &&
                InTime(*this, s >> 3);
    if (code) node.RestorePiece(square, code);
    return found;
}

template bool TChessboard::IsThereFreeWhitePawn<true, true>() const;
template bool TChessboard::IsThereFreeWhitePawnIfTakeOff<true, false>(char) const;
