#pragma once
// Private helpers of the checking-move tests of both sides: the squares from which a knight,
// bishop or rook can check a king, found from coordinates without generating moves. Each
// candidate move from s to x is handed to `pass` (the pin test, and a safety test where the
// caller wants one); the first that passes answers true. Included only by the .cpp files of
// those tests.

#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"

namespace {

// Whether square x sees the king square k: aligned, with every square between empty.
inline bool SeesKing(const unsigned char* board, int x, int k)
{
    return board_lines::Aligned(x, k) && board_lines::EmptyBetween(board, x, k);
}

// Whether the piece on s sees the king k with a line piece of the colour (WHITE or BLACK) of
// the line's kind behind it, so that stepping off the line checks.
inline bool UncoversCheckOn(const unsigned char* board, int s, int k, unsigned char colour)
{
    return SeesKing(board, s, k) && board_lines::LinePieceBeyond(board, k, s, colour) >= 0;
}

// Pieces of the colour Own (WHITE or BLACK) block a target square; the enemy's may be taken.
template <unsigned char Own, class Pass>
bool KnightChecksKing(const TChessboard& b, int s, int k, Pass pass)
{
    const signed char* diffs = KnightDiffs(s);
    const int n = KnightJumpCount(s);
    for (int i = 0; i < n; ++i) {
        const int x = s + diffs[i];
        if (board_lines::KnightDistance(x, k) && !(b.m_arBoard[x] & Own) && pass(x)) return true;
    }
    return false;
}

// A line piece on a line of its kind with the king: taking the one enemy piece between them
// is its only check.
template <unsigned char Own, class Pass>
bool CaptureBetweenChecksKing(const TChessboard& b, int s, int k, Pass pass)
{
    const int step = board_lines::StepTowards(s, k);
    int only = -1;
    for (int x = s + step; x != k; x += step) {
        if (!b.m_arBoard[x]) continue;
        if (only >= 0 || (b.m_arBoard[x] & Own)) return false;
        only = x;
    }
    return only >= 0 && pass(only);
}

// A crossing square (xf, xr) of the piece's line and the king's line: on the board, reached
// over empty squares, seeing the king, not holding a piece of its own side.
template <unsigned char Own, class Pass>
bool CrossingChecksKing(const TChessboard& b, int s, int xf, int xr, int k, Pass pass)
{
    if (!OnBoard(xf, xr)) return false;
    const int x = Sq(xf, xr);
    const unsigned char* board = b.m_arBoard;
    return x != s && board_lines::EmptyBetween(board, s, x) &&
           board_lines::EmptyBetween(board, x, k) && !(board[x] & Own) && pass(x);
}

template <unsigned char Own, class Pass>
bool BishopChecksKing(const TChessboard& b, int s, int k, Pass pass)
{
    const int f = s & 7, r = s >> 3, kf = k & 7, kr = k >> 3;
    const int df = std::abs(f - kf), dr = std::abs(r - kr);
    if (df == dr) return CaptureBetweenChecksKing<Own>(b, s, k, pass);
    if ((df - dr) & 1) return false;
    // x - y = f - r with x + y = kf + kr, then x + y = f + r with x - y = kf - kr.
    return CrossingChecksKing<Own>(b, s, (f - r + kf + kr) / 2, (kf + kr - f + r) / 2, k, pass) ||
           CrossingChecksKing<Own>(b, s, (f + r + kf - kr) / 2, (f + r - kf + kr) / 2, k, pass);
}

template <unsigned char Own, class Pass>
bool RookChecksKing(const TChessboard& b, int s, int k, Pass pass)
{
    const int f = s & 7, r = s >> 3, kf = k & 7, kr = k >> 3;
    if (f == kf || r == kr) return CaptureBetweenChecksKing<Own>(b, s, k, pass);
    return CrossingChecksKing<Own>(b, s, f, kr, k, pass) ||
           CrossingChecksKing<Own>(b, s, kf, r, k, pass);
}

// A queen on s checking the king k from a square of one of its eight rays (an empty square or
// the first enemy piece), the king's line from there clear.
template <unsigned char Own, class Pass>
bool QueenChecksKing(const TChessboard& b, int s, int k, Pass pass)
{
    constexpr int steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                 {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    for (const auto& d : steps) {
        for (int f = (s & 7) + d[0], r = (s >> 3) + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
            const int x = Sq(f, r);
            const unsigned char p = b.m_arBoard[x];
            if (p & Own) break;
            if (x != k && board_lines::Aligned(x, k) &&
                board_lines::EmptyBetween(b.m_arBoard, x, k) && pass(x))
                return true;
            if (p) break;
        }
    }
    return false;
}

}  // namespace
