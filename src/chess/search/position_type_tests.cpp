// Position types the white-move orderings ask about: kinds of endings that call for a quiet
// ordering rather than the forcing one. A type whose test is not built yet is never
// recognised, so the orderings take their general path.
#include "chess/board/chessboard.h"

bool TChessboard::IsWhiteKingVsBlackPawnsPosType() const
{
    return false;
}

bool TChessboard::IsItOtherNonForcingPositionType() const
{
    return false;
}

bool TChessboard::IsSingleColoredBishopsVsEdgePawnPosType() const
{
    if (m_arPieceCount[PC_BQ] || m_arPieceCount[PC_BR] || m_arPieceCount[PC_BB] || m_arPieceCount[PC_BN])
        return false;
    if (m_arPieceCount[PC_WQ] || m_arPieceCount[PC_WR] || m_arPieceCount[PC_WN] || m_arPieceCount[PC_WP] ||
        !m_arPieceCount[PC_WB] || !m_arPieceCount[PC_BP])
        return false;
    int colour = -1, file = -1;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_arBoard[sq] == WB) {
            const int c = ((sq & 7) + (sq >> 3)) & 1;
            if (colour >= 0 && c != colour) return false;
            colour = c;
        } else if (m_arBoard[sq] == BP || (m_arBoard[sq] & ~BLACK_PAWN_NO_ADVANCE) == BP) {
            if (file >= 0 && (sq & 7) != file) return false;
            file = sq & 7;
        }
    }
    return file == 0 || file == 7;
}

bool TChessboard::ShouldUseSkipPassiveWhiteMoves() const
{
    return false;
}
