// Black's hold on the promotion squares of White's seventh-rank pawns.
#include "chess/board/chessboard.h"

unsigned char TChessboard::GetSingleUndefendedBlackPieceThatPreventsWhitePromo() const { return 255; }
template <bool B>
bool TChessboard::IsItMoveByPieceThatPreventsWhitePromotion(TMove, char) const { return false; }
template <bool B>
bool TChessboard::AreAllMovesByPieceThatPreventsWhitePromotion(const TMove*, unsigned char n) const
{
    // The moves themselves are never read: an empty list gives true and a list of one or more
    // gives false, in line with IsItMoveByPieceThatPreventsWhitePromotion, which answers false for
    // each single move.
    return n == 0;
}
bool TChessboard::BlackKnightHasLeftPromoSquareUndefended() const { return false; }
bool TChessboard::CanBlackCapturePawnNearPromo(char) const { return false; }
bool TChessboard::CanBlackAttackUndefendedPromoPos(char) const { return false; }
bool TChessboard::CanBlackPreventWhitePawnFromSafePromotion(char) const { return true; }
bool TChessboard::CanBlackPreventWhitePawnFromSafePromotionAfter(char) const { return true; }

// Both templates are instantiated for true only; a call to the false form from another source file
// would compile but not link.
template bool TChessboard::IsItMoveByPieceThatPreventsWhitePromotion<true>(TMove, char) const;
template bool TChessboard::AreAllMovesByPieceThatPreventsWhitePromotion<true>(const TMove*,
                                                                             unsigned char) const;
