#pragma once
// What a move takes off the board, en passant included: the balances, the exchange values and
// the facts of a reply count what leaves the board, and a pawn taken en passant leaves it from
// a square its taker does not land on.

#include "chess/board/core/chessboard.h"

// The square of the piece `move` takes when made from `before`: its destination, or, for a
// pawn that changes file onto an empty square (en passant), the square beside it on the pawn's
// own rank; -1 for a quiet or null move.
inline int CapturedSquare(const TChessboard& before, const TMove& move)
{
    if (move.from == move.to) return -1;
    if (before.m_arBoard[move.to]) return move.to;
    const bool enPassant =
        (before.m_arBoard[move.from] & PT_MASK) == PT_PAWN && ((move.from ^ move.to) & 7);
    return enPassant ? (move.from & ~7) | (move.to & 7) : -1;
}

// The piece `move` takes when made from `before` (the code on CapturedSquare), 0 for a quiet
// or null move.
inline unsigned char CapturedPiece(const TChessboard& before, const TMove& move)
{
    const int square = CapturedSquare(before, move);
    return square >= 0 ? before.m_arBoard[square] : 0;
}
