// How likely and how timely a white promotion is.
#include "chess/board/chessboard.h"

unsigned char TChessboard::IsPromotionVeryLikely(bool) const { return 255; }
unsigned char TChessboard::IsPromotionVeryLikelyAfterCaptureOn(char) const { return 255; }
bool TChessboard::IsWhitePawnLikelyToPromoteDirectly(char) const { return false; }
bool TChessboard::WhiteHaveMoreThanOnePromotablePawn(char) const { return false; }
void TChessboard::GetWhitePawnsNearPromo(TCustomSetOfSquares<23>& set) const
{
    // Emptying the set first drops whatever the caller left in it, so without a white pawn on
    // these squares the result is an empty set.
    set.Clear();
    // A square is rank times 8 plus file, both from 0, so 48 to 55 run from a7 to h7; 52 is e7.
    for (int s = 48; s < 56; ++s)
        if (m_arBoard[s] == WP) set.Insert((unsigned char)s);
}
template <bool bSkipCaptureTest>
signed char TChessboard::ShouldWhitePromoBePostponed() const { return 0; }
unsigned char TChessboard::CouldSingleWhiteFigureUnderCaptureCheckSafelyBeforePromo() const { return 0; }
template <bool B>
bool TChessboard::MoveByWhiteKingHelpsPromote() const { return false; }

// The template bodies stand in this source file, so other sources can link only to forms
// instantiated here.
template signed char TChessboard::ShouldWhitePromoBePostponed<false>() const;
template signed char TChessboard::ShouldWhitePromoBePostponed<true>() const;
template bool TChessboard::MoveByWhiteKingHelpsPromote<false>() const;
