#pragma once
// Private helpers of the tactical tests: pin tests for a move, piece values, lifting pieces
// for one question and the collection of White's line pieces. Included only by the .cpp files
// of those tests.

#include <cstdlib>
#include <cstring>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"

namespace {

using TB = TChessboard;

constexpr unsigned char ValueOf(unsigned char piece)
{
    return s_arFigureValues[piece & PT_MASK];
}

// The pin test for a move of the white (black) piece on `from` to `to`.
inline bool WhitePinnedFor(const TChessboard& b, int from, int to)
{
    return b.IsPinned((char)(from & 7), (char)(from >> 3), (char)(to & 7), (char)(to >> 3), WHITE);
}
inline bool BlackPinnedFor(const TChessboard& b, int from, int to)
{
    return b.IsBlackPinned((char)(from & 7), (char)(from >> 3), (char)(to & 7), (char)(to >> 3));
}

// Empties one board byte for the span of a question (counts and lists untouched); attack
// tests asked meanwhile must read the board only, or not look at the lifted piece's kind.
class TLiftedByte {
public:
    TLiftedByte(const TChessboard& b, int square)
        : m_pBoard(const_cast<unsigned char*>(b.m_arBoard)), m_nSquare(square),
          m_chPiece(b.m_arBoard[square])
    {
        m_pBoard[square] = 0;
    }
    ~TLiftedByte() { m_pBoard[m_nSquare] = m_chPiece; }
    TLiftedByte(const TLiftedByte&) = delete;
    TLiftedByte& operator=(const TLiftedByte&) = delete;

private:
    unsigned char* m_pBoard;
    int m_nSquare;
    unsigned char m_chPiece;
};

using TWhiteFigureListKept = TChessboard::TWhiteFigureListKept;

// Takes a piece off with its bookkeeping for the span of a question and puts it back; the
// node is as it was once it is restored.
class TTakenOff {
public:
    TTakenOff(const TChessboard& b, int square)
        : m_board(const_cast<TChessboard&>(b)), m_nSquare(square), m_chPiece(b.m_arBoard[square]),
          m_list(b)
    {
        m_board.TakePieceOff((char)square, m_chPiece);
    }
    ~TTakenOff()
    {
        m_board.RestorePiece((char)m_nSquare, m_chPiece);
        m_list.WriteBack(m_board);
    }
    TTakenOff(const TTakenOff&) = delete;
    TTakenOff& operator=(const TTakenOff&) = delete;

private:
    TChessboard& m_board;
    int m_nSquare;
    unsigned char m_chPiece;
    TWhiteFigureListKept m_list;
};

// A piece taken off with the check states brought up to date for the emptied square; both
// check-state bytes and the white figure list are written back when it is restored.
class TTakenOffWithChecks {
public:
    TTakenOffWithChecks(const TChessboard& b, int square)
        : m_board(const_cast<TChessboard&>(b)), m_nSquare(square),
          m_chPiece(b.m_arBoard[square]), m_chWhite(b.m_chWhiteKingChecker),
          m_chBlack(b.m_chBlackKingChecker), m_list(b)
    {
        m_board.TakePieceOff((char)square, m_chPiece);
        m_board.UpdateKingCheckedFlagsAfterTakeOff((char)square);
    }
    ~TTakenOffWithChecks()
    {
        m_board.RestorePiece((char)m_nSquare, m_chPiece);
        m_list.WriteBack(m_board);
        m_board.m_chWhiteKingChecker = m_chWhite;
        m_board.m_chBlackKingChecker = m_chBlack;
    }
    TTakenOffWithChecks(const TTakenOffWithChecks&) = delete;
    TTakenOffWithChecks& operator=(const TTakenOffWithChecks&) = delete;

private:
    TChessboard& m_board;
    int m_nSquare;
    unsigned char m_chPiece;
    unsigned char m_chWhite, m_chBlack;
    TWhiteFigureListKept m_list;
};

// The squares of White's pieces of one exact code (WR, WB or WQ): from the white figure list
// while it is valid, else by a board scan from a1. Writes at most `room` squares (promotions
// can give up to ten pieces of a kind, which no longer fit the list) and returns their number.
inline int WhiteSquaresOf(const TChessboard& b, unsigned char code, unsigned char* out, int room)
{
    int countIndex, slot;
    switch (code) {
    case WR: countIndex = TB::PC_WR; slot = TB::WFS_ROOK; break;
    case WB: countIndex = TB::PC_WB; slot = TB::WFS_BISHOP; break;
    default: countIndex = TB::PC_WQ; slot = TB::WFS_QUEEN; break;
    }
    int count = b.m_arPieceCount[countIndex];
    if (count > room) count = room;
    if (!count) return 0;
    if (b.m_bWhiteFigureSquaresValid) {
        const int slots = code == WQ ? 1 : 2;
        const int n = count < slots ? count : slots;
        for (int i = 0; i < n; ++i) out[i] = b.m_arWhiteFigureSquares[slot + i];
        return n;
    }
    int n = 0;
    const unsigned char* first = memchr64<false>(b.m_arBoard, code);
    if (!first) return 0;
    for (int s = (int)(first - b.m_arBoard); s < 64 && n < count; ++s)
        if (b.m_arBoard[s] == code) out[n++] = (unsigned char)s;
    return n;
}
// The same into an array: at most its size. Callers that need every piece of the kind give
// room for ten; those that ask only for the first may give less.
template <int N>
inline int WhiteSquaresOf(const TChessboard& b, unsigned char code, unsigned char (&out)[N])
{
    return WhiteSquaresOf(b, code, out, N);
}

// Whether a piece on `from` sees `to` along a shared file or rank (Straight), or diagonal,
// with every square between empty.
inline bool SeesStraight(const unsigned char* board, int from, int to)
{
    const int f = from & 7, r = from >> 3, tf = to & 7, tr = to >> 3;
    return (f == tf || r == tr) && IsPathClear(board, f, r, tf, tr);
}
inline bool SeesDiagonal(const unsigned char* board, int from, int to)
{
    const int f = from & 7, r = from >> 3, tf = to & 7, tr = to >> 3;
    return (from == to || IsDiagonal(f, r, tf, tr)) && IsPathClear(board, f, r, tf, tr);
}
inline bool SeesAlong(const unsigned char* board, int from, int to)
{
    return SeesStraight(board, from, to) || SeesDiagonal(board, from, to);
}

// The pin pre-filter of the side-wide query: a pawn able to move along its king's line is
// examined untested; any other piece pinned so that it cannot move at all is left out.
inline bool WhitePieceMayMove(const TChessboard& b, int q)
{
    const unsigned char p = b.m_arBoard[q];
    if (p == WK) return true;
    const int f = q & 7, r = q >> 3, kf = b.m_posWhiteKing.x, kr = b.m_posWhiteKing.y;
    if (p == WP) {
        if (f == kf && r < 7 && !b.m_arBoard[q + 8]) return true;
        if (r == kr + 1 && std::abs(f - kf) == 1) {
            const int bf = f + (f - kf), br = r + 1;
            if (!OnBoard(bf, br) || (b.m_arBoard[Sq(bf, br)] & BLACK)) return true;
        }
        return !b.IsWhiteFigureAbsolutelyPinned<true>((char)f, (char)r);
    }
    return !b.IsWhiteFigureAbsolutelyPinned<false>((char)f, (char)r);
}


// White's moves for a reply loop: the evasions in check, else the pseudo-legal moves of every
// white piece from a1 up. Returns their number; `moves` has room for a side's moves.
inline int WhiteMovesForReplies(const TChessboard& b, TMove* moves)
{
    if (b.m_chWhiteKingChecker != NO_SQUARE) return b.FindMoves4WhiteWhenChecked(moves);
    int n = 0;
    for (int q = 0; q < 64; ++q)
        if (b.m_arBoard[q] & WHITE)
            n += b.FindMoves4WhiteByIndex<false, false>((unsigned char)q, moves + n);
    return n;
}

// White's checking moves of every white piece from a1 up, appended to `moves` (room for a
// side's moves); returns their number, at most 255 (the most a legality filter takes).
inline int AllWhiteCheckingMoves(const TChessboard& b, TMove* moves)
{
    TMove* end = moves;
    for (int s = 0; s < 64; ++s)
        if (b.m_arBoard[s] & WHITE) end = b.FindMovesThatCheck<true>(end, (unsigned char)s);
    const int n = (int)(end - moves);
    return n < 255 ? n : 255;
}

// Black's moves for a reply loop: the evasions in check, else the pseudo-legal moves of every
// black piece from a1 up, and the null move on the black king's square under one-colour play.
inline int BlackMovesForReplies(const TChessboard& b, TMove* moves)
{
    if (b.m_chBlackKingChecker != NO_SQUARE) return b.FindMoves4BlackWhenChecked(moves);
    int n = 0;
    for (int q = 0; q < 64; ++q)
        if (b.m_arBoard[q] & BLACK) n += b.FindMoves4BlackByIndex<false>((unsigned char)q, moves + n);
    if (b.m_byFlags & 3) {
        const unsigned char k = b.BlackKingSquare();
        moves[n++] = TMove{k, k, 0, 0};
    }
    return n;
}

// Whether a knight on a attacks b.
inline bool IsKnightJump(int a, int b)
{
    const int df = std::abs((a & 7) - (b & 7)), dr = std::abs((a >> 3) - (b >> 3));
    return df * dr == 2;
}

// Writes the first three bytes of a move built by a query; the ranking byte is the caller's.
inline void PutMove(TMove* out, int from, int to, unsigned char promotion = 0)
{
    out->from = (unsigned char)from;
    out->to = (unsigned char)to;
    out->promotion = promotion;
}

}  // namespace

namespace {

// The moves a query has found: in Fill mode written into the caller's array and counted, in
// answer mode the first one ends the query (Hit returns true, and the query returns 1).
template <bool Fill>
struct THits {
    TMove* out;
    int n = 0;

    bool Hit(int from, int to, unsigned char promotion = 0)
    {
        if constexpr (Fill) PutMove(out + n, from, to, promotion);
        ++n;
        return !Fill;
    }
    // A move taken from a generated list: its first three bytes, the ranking byte left as the
    // caller's array holds it (the list's own byte was never written).
    bool HitWhole(const TMove& move)
    {
        if constexpr (Fill) PutMove(out + n, move.from, move.to, move.promotion);
        ++n;
        return !Fill;
    }
    // Moves another query has written at Next(); answer mode stops on any.
    bool Added(int count)
    {
        n += count;
        return !Fill && count != 0;
    }
    TMove* Next() const { return Fill ? out + n : nullptr; }
    unsigned char Result() const { return (unsigned char)(Fill ? n : (n != 0)); }
};

// Whether t lies on the line through s with the direction (dx, dy) (cross product zero).
inline bool OnLineThrough(int s, int dx, int dy, int t)
{
    return ((t & 7) - (s & 7)) * dy == ((t >> 3) - (s >> 3)) * dx;
}

}  // namespace
