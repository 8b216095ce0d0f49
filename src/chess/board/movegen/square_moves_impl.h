#pragma once
// Private helpers of the targeted move lists (moves onto a square, captures on a square,
// promotions): writing moves, the check gate, the pin rule and the lifted-king rule.
// Included only by the .cpp files of those lists.

#include "chess/board/attacks/board_lines_impl.h"

namespace square_moves {

// Promotion types in the order the per-square generators write them, and in the order of the
// quick capture list.
constexpr unsigned char kPromotionsQRBN[4] = {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT};
constexpr unsigned char kPromotionsQNRB[4] = {PT_QUEEN, PT_KNIGHT, PT_ROOK, PT_BISHOP};

// Writes the first three bytes of a move; the ranking byte keeps what the array held.
inline void Write(TMove& move, int from, int to, unsigned char promotion = 0)
{
    move.from = (unsigned char)from;
    move.to = (unsigned char)to;
    move.promotion = promotion;
}

// Writes the move once, or once per promotion type in the given order when it promotes.
inline unsigned char WritePawnMove(TMove* out, int from, int to, bool promotes,
                                   const unsigned char (&types)[4])
{
    if (!promotes) {
        Write(*out, from, to);
        return 1;
    }
    for (int i = 0; i < 4; ++i) Write(out[i], from, to, types[i]);
    return 4;
}

template <bool White>
unsigned char KingSquareOf(const TChessboard& b)
{
    return White ? b.WhiteKingSquare() : b.BlackKingSquare();
}

template <bool White>
unsigned char CheckerOf(const TChessboard& b)
{
    return White ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker;
}

// The pin rule: whether the piece of the side on `from` may not go to `to` because it shields
// its king (the pin screen first, the pin walk last).
template <bool White>
bool PinnedFor(const TChessboard& b, int from, int to)
{
    const char f = (char)(from & 7), r = (char)(from >> 3), tf = (char)(to & 7),
               tr = (char)(to >> 3);
    return White ? b.IsPinned(f, r, tf, tr) : b.IsBlackPinned(f, r, tf, tr);
}

// Whether a knight of the side is pinned against its king at all.
template <bool White>
bool KnightPinned(const TChessboard& b, int sq)
{
    const char f = (char)(sq & 7), r = (char)(sq >> 3);
    return White ? b.IsWhiteFigureAbsolutelyPinned<false>(f, r)
                 : b.IsBlackFigureAbsolutelyPinned(f, r);
}

// The lifted-king rule: the king of the side may step onto t when the enemy (its king
// counted) does not attack t with the king taken off its square for the test.
template <bool White>
bool KingMayStepTo(const TChessboard& b, int t)
{
    board_lines::TClearedSquare lifted(b.m_arBoard, KingSquareOf<White>(b));
    const char f = (char)(t & 7), r = (char)(t >> 3);
    return White ? !b.IsSquareAttackedByBlack<true>(f, r)
                 : !b.IsSquareAttackedByWhite_DontUsePositions<true>(f, r);
}

// The check gate of the lists onto a square: true when the side's check state leaves only
// the king to move onto t (double check, or a single check that t neither ends by capture
// nor blocks).
template <bool White>
bool OnlyKingMayGoTo(const TChessboard& b, int t)
{
    const unsigned char c = CheckerOf<White>(b);
    if (c == NO_SQUARE || c == t) return false;
    return c == 64 || !TChessboard::IsSquareBetween((unsigned char)t, KingSquareOf<White>(b), c);
}

// The king's step onto t, when the king stands next to t and (with Legal) the lifted-king
// rule allows it; returns the number written.
template <bool White, bool Legal>
unsigned char KingStep(const TChessboard& b, int t, TMove* out)
{
    const int k = KingSquareOf<White>(b);
    if (KingDistance(k, t) != 1) return 0;
    if (Legal && !KingMayStepTo<White>(b, t)) return 0;
    Write(*out, k, t);
    return 1;
}

// Whether the line piece on sq (a slot of the white figure list, 255 when empty) stands on a
// diagonal (with `diagonal`) or a file or rank (with `straight`) through t with every square
// between them empty.
inline bool ReachesAlong(const unsigned char* board, int sq, int t, bool diagonal, bool straight)
{
    if (sq == NO_SQUARE || sq == t) return false;
    const bool onDiagonal = IsDiagonal(sq & 7, sq >> 3, t & 7, t >> 3);
    const bool onLine = (sq & 7) == (t & 7) || (sq >> 3) == (t >> 3);
    return ((diagonal && onDiagonal) || (straight && onLine)) &&
           board_lines::EmptyBetween(board, sq, t);
}

// Line pieces of the side found by scanning four rays from t in the given order: the first
// occupied square of each ray, when it holds a piece matching the mask (0x44 / 0x48 White,
// 0x84 / 0x88 Black); with Legal a piece pinned for the move to t is dropped.
template <bool White, bool Legal>
unsigned char ScanRays(const TChessboard& b, int t, const int (&df)[4], const int (&dr)[4],
                       unsigned char mask, TMove* out)
{
    unsigned char n = 0;
    for (int i = 0; i < 4; ++i) {
        const int x = FirstOccupied(b.m_arBoard, t & 7, t >> 3, df[i], dr[i]);
        if (x < 0 || !board_lines::HasMask(b.m_arBoard[x], mask)) continue;
        if (Legal && PinnedFor<White>(b, x, t)) continue;
        Write(out[n++], x, t);
    }
    return n;
}

}  // namespace square_moves
