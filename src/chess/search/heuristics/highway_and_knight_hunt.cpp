// The white king's highway to the black king. Its analysis is not in place yet: it answers
// that it does not apply, which leaves the heuristics and the orderings that ask it as they
// would be without it.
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
