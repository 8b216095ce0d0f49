#pragma once
// The placement field of a FEN code from a board of piece letters. Header-only, so that the
// test directories that draw random positions share it.

#include <string>

// `board` holds 64 letters indexed rank * 8 + file from a1, 0 for an empty square.
inline std::string PlacementText(const char* board)
{
    std::string text;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = board[rank * 8 + file];
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) text += (char)('0' + empty);
            empty = 0;
            text += c;
        }
        if (empty) text += (char)('0' + empty);
        if (rank) text += '/';
    }
    return text;
}
