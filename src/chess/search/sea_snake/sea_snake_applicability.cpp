// Whether the sea-snake manoeuvre applies after White's first or second move, the completion
// of a configuration the user typed in, and the manoeuvre's move generator. Until the
// applicability analysis and the generator exist, neither form is recognised, a typed-in
// configuration is left as it is, and the generator proposes no move: the root keeps its
// ordering and the heuristic stays as the user or the set-up chose it.
#include "chess/board/core/chessboard.h"

bool TChessboard::ShouldUseSeaSnakeAfterFirstMove(unsigned char, TMove*)
{
    return false;
}

bool TChessboard::ShouldUseSeaSnakeAfterSecondMove()
{
    return false;
}

template <char Mode>
void TChessboard::FillInSeaSnakeInfoIfMissing()
{
}

template void TChessboard::FillInSeaSnakeInfoIfMissing<2>();

uint16_t TChessboard::FindSeaSnakeMoves(TMove*)
{
    return 0;
}
