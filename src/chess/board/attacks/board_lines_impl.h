#pragma once
// Square-based walks along files, ranks and diagonals for the attacker lists, the checks and
// the capture tests, built on the (file, rank) helpers of attacks_impl.h. Squares are ints
// 0..63 (rank * 8 + file); "none" is -1.

#include <cassert>
#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/board_masks.h"

namespace board_lines {

// The line tests and steps read the tables of lines between two squares, both on the board.
inline bool OnBoardPair(int a, int b)
{
    return a >= 0 && a < 64 && b >= 0 && b < 64;
}

// Whether two different squares share a file, a rank or a diagonal.
inline bool Aligned(int a, int b)
{
    assert(OnBoardPair(a, b));
    return LineKind(a, b) != LK_NONE;
}

inline bool OnDiagonal(int a, int b)
{
    assert(OnBoardPair(a, b));
    return LineKind(a, b) == LK_DIAGONAL;
}

// The step of StepTowards for two squares off a line: the signs of the file and rank
// differences.
[[gnu::noinline]] inline int StepTowardsOffLine(int a, int b)
{
    return Sgn((b & 7) - (a & 7)) + 8 * Sgn((b >> 3) - (a >> 3));
}

// Square difference of one step from a towards b (both aligned; off a line, the signs of the
// file and rank differences as before).
inline int StepTowards(int a, int b)
{
    assert(OnBoardPair(a, b));
    const int step = LineStep(a, b);
    return step ? step : StepTowardsOffLine(a, b);
}

// The walk of EmptyBetween for two squares off a line, by the signs of the differences.
[[gnu::noinline]] inline bool EmptyBetweenOffLine(const unsigned char* board, int a, int b)
{
    return IsPathClear(board, a & 7, a >> 3, b & 7, b >> 3);
}

// Whether every square strictly between two aligned squares is empty (true for a == b).
inline bool EmptyBetween(const unsigned char* board, int a, int b)
{
    assert(OnBoardPair(a, b));
    const int step = LineStep(a, b);
    if (!step) return a == b || EmptyBetweenOffLine(board, a, b);
    for (int s = a + step; s != b; s += step)
        if (board[s]) return false;
    return true;
}

// The one piece strictly between two distinct aligned squares: its square, or -1 when the
// squares between are empty or hold more than one piece.
inline int OnlyPieceBetween(const unsigned char* board, int a, int b)
{
    const int step = StepTowards(a, b);
    int only = -1;
    for (int s = a + step; s != b; s += step)
        if (board[s]) {
            if (only >= 0) return -1;
            only = s;
        }
    return only;
}

// The first occupied square met when walking from `through` on, away from `from` (the two
// aligned), up to the board's edge; -1 when there is none.
inline int FirstPieceBeyond(const unsigned char* board, int from, int through)
{
    return FirstOccupied(board, through & 7, through >> 3, Sgn((through & 7) - (from & 7)),
                         Sgn((through >> 3) - (from >> 3)));
}

// The mask a line piece of a colour (0x40 or 0x80) must match to attack along the line
// between two aligned squares: bishop or queen on a diagonal, rook or queen otherwise.
inline unsigned char LineMask(unsigned char colour, int a, int b)
{
    return (unsigned char)(colour | (OnDiagonal(a, b) ? 0x04 : 0x08));
}

inline bool HasMask(unsigned char piece, unsigned char mask)
{
    return (piece & mask) == mask;
}

// The first piece beyond `through` seen from `from`, when it is a line piece of `colour`
// of the right kind; -1 otherwise.
inline int LinePieceBeyond(const unsigned char* board, int from, int through, unsigned char colour)
{
    const int x = FirstPieceBeyond(board, from, through);
    return x >= 0 && HasMask(board[x], LineMask(colour, from, through)) ? x : -1;
}

// Whether the move from f to t runs along the line through f and k (either way), so that the
// moving piece stays on that line.
inline bool StaysOnLine(int f, int t, int k)
{
    if (!Aligned(f, t)) return false;
    const int along = StepTowards(f, k), moving = StepTowards(f, t);
    return moving == along || moving == -along;
}

inline bool KnightDistance(int a, int b)
{
    assert(OnBoardPair(a, b));
    return (kKnightJumps.squares[a] >> b) & 1;
}

inline bool IsPawn(unsigned char p)
{
    return (p & PT_MASK) == PT_PAWN;
}

// Empties one square of a node for the span of a test and puts its byte back; piece counts
// and king squares are not touched.
class TClearedSquare {
public:
    TClearedSquare(const unsigned char* board, int sq)
        : m_p(const_cast<unsigned char*>(board) + sq), m_saved(*m_p)
    {
        *m_p = 0;
    }
    ~TClearedSquare() { *m_p = m_saved; }
    TClearedSquare(const TClearedSquare&) = delete;
    TClearedSquare& operator=(const TClearedSquare&) = delete;

private:
    unsigned char* m_p;
    unsigned char m_saved;
};

// Whether the piece that made the last move is a black bishop, rook or queen on a line of its
// own kind with the white king: the only shape in which DoesItPinWhitePiece finds a pin. Most
// moves fail it, so the ordering asks it inline before that call.
inline bool LastMoverLinesUpWithWhiteKing(const TChessboard& b)
{
    const int t = b.m_lastMove.to;
    const unsigned char p = b.m_arBoard[t];
    if (!(p & (PT_ROOK | PT_BISHOP)) || (p & PT_MASK) == PT_KNIGHT) return false;
    const unsigned char kind = LineKind(t, b.WhiteKingSquare());
    if (kind == LK_NONE) return false;
    const unsigned char mask = (unsigned char)(BLACK | (kind == LK_DIAGONAL ? PT_BISHOP : PT_ROOK));
    return (p & mask) == mask;
}

}  // namespace board_lines
