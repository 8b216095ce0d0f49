// The search's access to the precalculated mate data. Until the global registers are built no
// register covers any position.
#include "chess/board/chessboard.h"

void TChessboard::ShouldUseGlobalRegister() {}

bool TChessboard::CanUseGlobalRegister() const { return false; }
