// Zugzwang positions of the mate search. Until the dual-zugzwang test is built no position is
// taken for one.
#include "chess/board/chessboard.h"

template <int mode>
bool TChessboard::IsItDualZugzwang(TMove*)
{
    return false;
}

template bool TChessboard::IsItDualZugzwang<0>(TMove*);
