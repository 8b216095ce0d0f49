// Blocked white figures: bishops, knights, rooks and queens shut in by their own stuck pawns
// and by squares black pawns guard.
#include "chess/board/chessboard.h"

// Answers false for every square without reading the board, so Guarded makes no difference to the
// result.
template <bool Guarded>
bool TChessboard::IsWhiteBishopBlocked(char) const { return false; }
template <bool Guarded>
bool TChessboard::IsWhiteKnightBlocked(char) const { return false; }
template <bool Guarded>
bool TChessboard::IsWhiteRookBlocked(char) const { return false; }
template <bool Guarded>
bool TChessboard::IsWhiteQueenBlocked(char) const { return false; }
template <bool B>
bool TChessboard::IsSquareAttackedByBlackBlockedFigure(char) const { return false; }
// Does not call the methods for the single figures, so a change in one of them leaves this answer
// as it is.
template <bool B>
bool TChessboard::IsWhiteFigureBlocked(char) const { return false; }

// Bishop, knight and rook are instantiated for both values of Guarded, the queen only for true, so
// IsWhiteQueenBlocked<false> would not link from another source file.
template bool TChessboard::IsWhiteBishopBlocked<false>(char) const;
template bool TChessboard::IsWhiteBishopBlocked<true>(char) const;
template bool TChessboard::IsWhiteKnightBlocked<false>(char) const;
template bool TChessboard::IsWhiteKnightBlocked<true>(char) const;
template bool TChessboard::IsWhiteRookBlocked<false>(char) const;
template bool TChessboard::IsWhiteRookBlocked<true>(char) const;
template bool TChessboard::IsWhiteQueenBlocked<true>(char) const;
template bool TChessboard::IsSquareAttackedByBlackBlockedFigure<true>(char) const;
template bool TChessboard::IsWhiteFigureBlocked<true>(char) const;
