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

// The pin rule for the black piece on (f, r) stepping towards (tf, tr): when the piece shares
// a line with its king and the step leaves that line, the step is forbidden if the piece is
// pinned. The question is skipped for a piece on the board's edge unless the king stands on
// the same edge file or rank.
inline bool IsBlackMoveStoppedByPin(const TChessboard& b, int f, int r, int tf, int tr)
{
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    if (!AreAligned(f, r, kf, kr) || (f == kf && r == kr)) return false;
    const int ox = f - kf, oy = r - kr, sx = tf - f, sy = tr - r;
    if (ox * sy == oy * sx) return false;  // the step stays on the king's line
    if (g_arDistFromEdge64[Sq(f, r)] == 0) {
        const bool sameEdge = ShareEdgeLine(f, r, kf, kr);
        if (!sameEdge) return false;
    }
    return b.InternalIsBlackPinned((char)f, (char)r, (char)tf, (char)tr);
}

// The same rule for the white piece on (f, r) and the white king.
inline bool IsWhiteMoveStoppedByPin(const TChessboard& b, int f, int r, int tf, int tr)
{
    const int kf = b.m_posWhiteKing.x, kr = b.m_posWhiteKing.y;
    if (!AreAligned(f, r, kf, kr) || (f == kf && r == kr)) return false;
    const int ox = f - kf, oy = r - kr, sx = tf - f, sy = tr - r;
    if (ox * sy == oy * sx) return false;
    if (g_arDistFromEdge64[Sq(f, r)] == 0) {
        const bool sameEdge = ShareEdgeLine(f, r, kf, kr);
        if (!sameEdge) return false;
    }
    return b.InternalIsWhitePinned((char)f, (char)r, (char)tf, (char)tr);
}

}  // namespace
