// Short and quicker mates beyond mate in one. They only end lines early: until they are
// built they find nothing, and the full search decides every line itself.
#include "chess/board/chessboard.h"

bool TChessboard::__FindMoveThatMatesInTwoMoves() const { return false; }

bool TChessboard::FindMoveThatMatesInThreeMoves() const { return false; }

template <int mode, int maxPlies, bool deepen, bool keepBook>
bool TChessboard::LookForQuickerMate()
{
    return false;
}

template <int mode, bool keepBook>
bool TChessboard::LookForQuickerMateDispatcher(uint16_t)
{
    return false;
}

uint16_t TChessboard::GetLFQMDepthForPassTwo() const { return 0; }

template bool TChessboard::LookForQuickerMate<0, -1, true, true>();
template bool TChessboard::LookForQuickerMate<2, -1, true, true>();
template bool TChessboard::LookForQuickerMateDispatcher<0, true>(uint16_t);
template bool TChessboard::LookForQuickerMateDispatcher<2, true>(uint16_t);
