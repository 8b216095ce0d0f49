#pragma once
// Board nodes for tests, set up through the FEN reader.

#include "chess/board/core/chessboard.h"

// A zeroed node with the given plies left and task plies (both default to one: White to move
// at the root of a mate in one).
TChessboard EmptyNode(uint16_t pliesLeft = 1, uint16_t taskPlies = 1);

// A node read from a FEN code (or a placement alone); fails the current test when the reader
// refuses it.
TChessboard NodeFromFen(const char* fen);

// A node whose squares are those of the placement whether or not the position is valid;
// derived fields are whatever the refused rebuild left.
TChessboard SquaresFromFen(const char* fen);

// Bytes of two nodes equal.
bool SameBytes(const TChessboard& a, const TChessboard& b);
