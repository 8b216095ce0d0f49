#pragma once
// A slow, plain reference for attack questions, written independently of the engine's tests
// so that those can be cross-checked square by square.

#include "chess/board/core/chessboard.h"

// Whether the piece standing on from attacks to by its rules of movement (pins ignored).
bool BruteForcePieceAttacks(const TChessboard& b, int from, int to);

// Number of pieces of the colour (WHITE or BLACK) that attack the square, optionally
// leaving the king out.
int BruteForceAttackerCount(const TChessboard& b, int to, unsigned char colour, bool inclKing);

// The check state of the king of the colour, computed from scratch: 255, checker or 64.
unsigned char BruteForceCheckState(const TChessboard& b, unsigned char kingColour);
