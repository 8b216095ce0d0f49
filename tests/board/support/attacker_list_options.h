#pragma once
// Runs the attacker list instance for options chosen at run time, and writes lists as text
// ("g2 f2/p d2/b"), so that tables of cases can name their options and expected lists.

#include <string>

#include "chess/board/core/chessboard.h"

struct TListOptions {
    bool king, pinned, oneIsEnough, batteries;
};

// The attacker list of the square for the side (WHITE or BLACK); out must hold 32 bytes.
unsigned char AttackerList(const TChessboard& b, unsigned char side, TListOptions options,
                           unsigned char square, unsigned char* out);

// "e5 f6/pb g7/b": squares with /p for the pinned flag and /b for the battery flag.
std::string ListText(const unsigned char* list, int count);
