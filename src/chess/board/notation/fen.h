#pragma once
// FEN codes of boards that are not held in a node; the node's own FEN functions are members
// of TChessboard (chessboard_notation.inc).

#include "chess/board/core/chessboard.h"

// Writes the placement of a 64-byte board, zero-terminated, and returns buf.
char* __GetFENCode(unsigned char* board, char* buf);
