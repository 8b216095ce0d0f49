// The white king's highway to the black king and the knight hunt's search. Their analyses are
// not in place yet: each answers that it does not apply, which leaves the heuristics and the
// orderings that ask them as they would be without them.
#include "chess/board/core/chessboard.h"

template <unsigned char Variant>
signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack() const
{
    return -1;
}

template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<0>() const;
template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<1>() const;
template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<2>() const;

bool TChessboard::ShouldUseHighwayToBlackKing(bool) const
{
    return false;
}

bool TChessboard::ShouldUseHighwayToBlackKingAfterForcedMove(unsigned char) const
{
    return false;
}

void TChessboard::FillSquaresExcludedFromPathInHighwayToBlackKing() {}

signed char TChessboard::CaptureKnight_WhiteMoves(uint16_t, TMove&, bool)
{
    return 0;
}
