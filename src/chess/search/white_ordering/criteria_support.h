#pragma once
// Small board questions the criteria files of White's ordering share. Included only by them.

#include "chess/board/core/chessboard.h"

namespace white_criteria {

inline int File(int sq) { return sq & 7; }
inline int Rank(int sq) { return sq >> 3; }

// Attacked by the side, its king counted, pins not looked at.
inline bool AttackedByWhite(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByWhite<true>((char)File(sq), (char)Rank(sq));
}
inline bool AttackedByBlack(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByBlack<true>((char)File(sq), (char)Rank(sq));
}
// Whether Black could take on the square.
inline bool BlackCouldCapture(const TChessboard& b, int sq)
{
    return b.CouldBlackCapture<false, 0, false>((char)File(sq), (char)Rank(sq));
}

// The first square holding the piece, -1 none.
inline int FirstSquareOf(const TChessboard& b, unsigned char piece)
{
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == piece) return sq;
    return -1;
}

}  // namespace white_criteria
