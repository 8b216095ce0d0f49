// Whether a black move leaves its piece safe enough, and whether a white bishop, knight or
// queen attacks a square after a move.
#include "chess/board/chessboard.h"

#include "chess/board/hypothetical_move.h"
#include "chess/board/tactics_impl.h"

bool TChessboard::CanBlackMoveBeConsideredSafe(TMove move) const
{
    const int to = move.to;
    const char tf = (char)(to & 7), tr = (char)(to >> 3);
    // 1. White cannot take on the target.
    if (!CouldWhiteCaptureIfMove((char)to, move)) return true;
    // 2. The capture is worth at least the piece.
    const unsigned char mover = m_arBoard[move.from], captured = m_arBoard[to];
    if (ValueOf(captured) >= ValueOf(mover)) return true;
    // 3. A white pawn takes it, or a heavy piece that takes little meets a white minor figure.
    if (WhitePawnAttacks(tf, tr)) return false;
    const bool heavy = (mover & PT_MASK) == PT_ROOK || (mover & PT_MASK) == PT_QUEEN;
    const bool little = !captured || (captured & PT_MASK) == PT_PAWN;
    if (heavy && little && CanWhiteMinorFigureCaptureIfMove((signed char)to, move)) return false;
    // 4. Otherwise it must be defended there.
    return CouldBlackCaptureIfMove<false, 0, false>((char)to, move);
}

bool TChessboard::CanWhiteMinorFigureCaptureIfMove(signed char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    const TChessboard& b = played.Board();
    const int s = (unsigned char)square;
    unsigned char list[32];
    const int n = b.IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        (char)(s & 7), (char)(s >> 3), list);
    for (int i = 0; i < n; ++i)
        if ((b.m_arBoard[list[i] & ATTACKER_SQUARE] & 0x54) >= 0x44) return true;
    return false;
}
