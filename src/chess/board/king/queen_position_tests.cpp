// Tests of the queen position types that the black king's movement tests ask.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/tactics_impl.h"

bool TChessboard::IsObviousMateInWhQPosTypeAfterBlackKingRecedesTo(char file, char rank) const
{
    if (!m_arPieceCount[PC_WQ] || !m_bWhiteFigureSquaresValid) return false;
    if (file != 0 && file != 7) return false;
    const int s = Sq(file, rank);
    if (KingDistance(s, WhiteKingSquare()) < 3) return false;
    // Between its own pawns: one above without a pawn beside it towards the centre, one below.
    // The pawns wall the king in by standing there, so a pawn held by the no-advance mark is
    // one of them as a plain pawn is.
    const int inward = file == 0 ? 1 : -1;
    if (rank < 7 && (!IsBlackPawnCode(m_arBoard[s + 8]) || IsBlackPawnCode(m_arBoard[s + 8 + inward])))
        return false;
    if (rank > 0 && !IsBlackPawnCode(m_arBoard[s - 8])) return false;
    // The queen's check from the third file.
    const int t = Sq(file == 0 ? 2 : 5, rank);
    const int q = m_arWhiteFigureSquares[WFS_QUEEN];
    if (q >= 64 || !board_lines::Aligned(q, t) || !board_lines::EmptyBetween(m_arBoard, q, t)) return false;
    return !IsSquareAttackedByBlack<false>((char)(t & 7), (char)(t >> 3));
}
