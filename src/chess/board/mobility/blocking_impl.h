#pragma once
// Private helpers of the blocked-figure tests: the pin rule for a black piece's step and the
// piece kinds they look at. Included only by the .cpp files of those tests.

#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/chessboard.h"

namespace {

inline bool IsBlackPiece(unsigned char p)
{
    return (p & BLACK) != 0;
}

inline bool IsWhitePiece(unsigned char p)
{
    return (p & WHITE) != 0;
}

// A white knight, bishop, rook or queen.
inline bool IsWhiteFigureCode(unsigned char p)
{
    return p == WN || p == WB || p == WR || p == WQ;
}

inline bool IsBlackFigureCode(unsigned char p)
{
    return (p & BLACK) && (p & (PT_BISHOP | PT_ROOK | PT_KNIGHT));
}

// The pin rule for a piece on (f, r) stepping towards (tf, tr) with its own king on (kf, kr):
// whether the pin must be asked about, that is, the piece shares a line with its king and the
// step leaves that line. The question is skipped for a piece on the board's edge unless the
// king stands on the same edge file or rank.
inline bool PinRuleAsks(int f, int r, int tf, int tr, int kf, int kr)
{
    if (!AreAligned(f, r, kf, kr) || (f == kf && r == kr)) return false;
    const int ox = f - kf, oy = r - kr, sx = tf - f, sy = tr - r;
    if (ox * sy == oy * sx) return false;  // the step stays on the king's line
    return g_arDistFromEdge64[Sq(f, r)] != 0 || ShareEdgeLine(f, r, kf, kr);
}

// Whether the pin rule forbids the black piece on (f, r) the step towards (tf, tr): the rule
// asks and the piece is pinned.
inline bool IsBlackMoveStoppedByPin(const TChessboard& b, int f, int r, int tf, int tr)
{
    return PinRuleAsks(f, r, tf, tr, b.m_posBlackKing.x, b.m_posBlackKing.y) &&
           b.InternalIsBlackPinned((char)f, (char)r, (char)tf, (char)tr);
}

// The same for the white piece on (f, r) and the white king.
inline bool IsWhiteMoveStoppedByPin(const TChessboard& b, int f, int r, int tf, int tr)
{
    return PinRuleAsks(f, r, tf, tr, b.m_posWhiteKing.x, b.m_posWhiteKing.y) &&
           b.InternalIsWhitePinned((char)f, (char)r, (char)tf, (char)tr);
}

}  // namespace
