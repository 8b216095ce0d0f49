#pragma once
// What kind of move a generated move is, read from the node it is a move of.

#include "chess/board/core/chessboard.h"

// A pawn changing file onto an empty square.
bool IsEnPassant(const TChessboard& node, const TMove& m);

// A king moving two files.
bool IsCastling(const TChessboard& node, const TMove& m);

// The square of the piece the move takes, or -1.
int CapturedSquare(const TChessboard& node, const TMove& m);
