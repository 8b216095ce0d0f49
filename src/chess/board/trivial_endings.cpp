// Positions after a black move in which White trivially has no mate.
#include "chess/board/chessboard.h"

// Only the plainest case is recognised yet: White has nothing left but its king. Every other
// position answers "not proven", which callers treat as a position to look at further.
template <bool bSearch>
signed char TChessboard::IsTrivialPosWithoutMateAfterMakeBlackMove()
{
    const unsigned char* c = m_arPieceCount;
    const int white = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP];
    return white == 0 ? -1 : 0;
}

template signed char TChessboard::IsTrivialPosWithoutMateAfterMakeBlackMove<false>();
template signed char TChessboard::IsTrivialPosWithoutMateAfterMakeBlackMove<true>();
