// The search's access to the precalculated mate data. Until the global registers are built no
// register covers any position.
#include "chess/board/chessboard.h"

namespace {

// Whether a side may still castle: its king and one of its rooks on their squares since the
// root, and no move of the line ended on either square.
bool CastlingRightAlive(const TChessboard& node, unsigned char king, unsigned char kingCode,
                        unsigned char rookCode)
{
    const unsigned char* b = node.m_arBoard;
    if (b[king] != kingCode || !node.HasKeptCastlingRight(king)) return false;
    for (const unsigned char rook : {(unsigned char)(king - 4), (unsigned char)(king + 3)})
        if (b[rook] == rookCode && node.HasKeptCastlingRight(rook)) return true;
    return false;
}

}  // namespace

void TChessboard::ShouldUseGlobalRegister() {}

bool TChessboard::CanUseGlobalRegister() const
{
    // The precalculated data knows neither one-colour play, castling nor en passant.
    if (m_byFlags & 3) return false;
    if (CastlingRightAlive(*this, 4, WK, WR) || CastlingRightAlive(*this, 60, BK, BR)) return false;
    return !IsEnPassantPossible();
}
