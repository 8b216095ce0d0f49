// Entry of the forced-mate search after White's first move. Until it is built it proves
// nothing, and the mate search decides the key move.
#include "chess/board/chessboard.h"

void TChessboard::MakeAdjustmentInFFMPartiallyWithOtherHeuristics() {}

template <bool log, int otherHeuristics>
bool TChessboard::RunFindForcedMateAfterFirstMove()
{
    return false;
}

template bool TChessboard::RunFindForcedMateAfterFirstMove<false, 1>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<false, 0>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<false, -1>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<true, 1>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<true, 0>();
template bool TChessboard::RunFindForcedMateAfterFirstMove<true, -1>();
