// Whether one black piece can move at all, as the doubtful-mate verification asks it.
#include "chess/board/core/chessboard.h"
#include "chess/search/doubtful/doubtful_impl.h"

bool TChessboard::CanBlackPawnMove(char square) const
{
    return CanBlackFigureMove<true, false, false>((char)(square & 7), (char)(square >> 3));
}

template <bool A, bool B, bool C>
bool TChessboard::CanBlackFigureMove(char file, char rank) const
{
    TMove moves[32];
    const unsigned char n = FindMoves4BlackByIndex<false>((unsigned char)(rank * 8 + file), moves);
    return n && FilterOutIllegalBlackMoves<false>(moves, n) != 0;
}

template bool TChessboard::CanBlackFigureMove<true, false, false>(char, char) const;
