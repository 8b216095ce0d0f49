// How many black figures are not blocked, judged from the blocked-figure analysis of the root.
#include "chess/board/chessboard.h"

unsigned char TChessboard::GetUnblockedBlackQueens() const { return m_arPieceCount[PC_BQ]; }
unsigned char TChessboard::GetUnblockedBlackRooks() const { return m_arPieceCount[PC_BR]; }
unsigned char TChessboard::GetUnblockedBlackBishops() const { return m_arPieceCount[PC_BB]; }
unsigned char TChessboard::GetUnblockedBlackMajorFigures() const
{
    return (unsigned char)(GetUnblockedBlackQueens() + GetUnblockedBlackRooks());
}
unsigned char TChessboard::GetUnblockedBlackFigures() const
{
    return (unsigned char)(GetUnblockedBlackMajorFigures() + GetUnblockedBlackBishops() +
                           m_arPieceCount[PC_BN]);
}
