#pragma once
// The three-moves-to-mate test's plain form and the bound it puts on the black king's room two
// steps out, for the comparison of the two forms.

#include "chess/board/core/chessboard.h"

// The test as Check3MovesToMate asks it (globalForm: the <true, true> form, else the
// heuristic's), but with the room two steps from the black king counted without the bound.
unsigned char ThreeMovesTestWithoutRingBound(const TChessboard& b, bool globalForm);

// The squares two king steps from the black king, on the board and free of black pieces: no
// count of the open squares of that ring exceeds it.
unsigned char RingTwoRoomAtMost(const TChessboard& b);
