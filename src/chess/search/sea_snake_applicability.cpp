// Whether the sea-snake manoeuvre applies after White's first or second move. Until the
// applicability analysis exists, neither form is recognised: the root keeps its ordering and
// the heuristic stays as the user or the set-up chose it.
#include "chess/board/chessboard.h"

bool TChessboard::ShouldUseSeaSnakeAfterFirstMove(unsigned char, TMove*)
{
    return false;
}

bool TChessboard::ShouldUseSeaSnakeAfterSecondMove()
{
    return false;
}
