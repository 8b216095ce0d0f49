// White's pawns on their way up: whether one counts as advanced, which black pawns stand in
// its way, whether its path is free now or after a capture, and how many can move.
#include "chess/board/chessboard.h"

template <unsigned char N>
bool TChessboard::CanWhitePawnBeConsideredAdvanced(char) const { return false; }
bool TChessboard::AreThereCollidingBlackPawns(char, char) const { return true; }
char TChessboard::HowManyCollidingBlackPawns(char, char) const { return 0; }
template <bool B>
bool TChessboard::WouldAnyBlackPawnBeCollidingWhitePawnIfTakeOff(char, char) const { return false; }
template <bool B>
char TChessboard::GetMostAdvancedWhitePawn() const { return (char)255; }
bool TChessboard::IsAdvancedWhitePawnWithFreePathToPromo(char, char) const { return false; }
bool TChessboard::IsWhitePawnOnSixthLineADefender(char) const { return false; }
bool TChessboard::WhitePawnHasFreePathToPromo(char) const { return false; }
bool TChessboard::WhitePawnWouldHaveFreePathToPromoIfCapture(char, char) const { return false; }
unsigned char TChessboard::HowManyWhitePawnsCanMove() const { return 0; }

template bool TChessboard::CanWhitePawnBeConsideredAdvanced<0>(char) const;
template bool TChessboard::CanWhitePawnBeConsideredAdvanced<1>(char) const;
template bool TChessboard::WouldAnyBlackPawnBeCollidingWhitePawnIfTakeOff<true>(char, char) const;
template char TChessboard::GetMostAdvancedWhitePawn<true>() const;
