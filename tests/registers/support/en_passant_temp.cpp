/*
 * Answers no to TChessboard's en passant query, whatever the board holds.
 */
#include "chess/board/chessboard.h"
bool TChessboard::IsEnPassantPossible() const { return false; }
