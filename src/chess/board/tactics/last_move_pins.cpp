// Pins made by the last move, graded for the move ordering, the pins a white line piece holds
// against the black king, and whether White could uncover an attack on a square by moving the
// one white piece between a white line piece and that square.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

using board_lines::Aligned;
using board_lines::LastMoverLinesUpWithWhiteKing;
using board_lines::OnlyPieceBetween;
using board_lines::EmptyBetween;
using board_lines::OnDiagonal;
using board_lines::StepTowards;

// The mask a pinner of the colour must match on the line from a to b, and the one that lets
// a pinned piece move along that line anyway.
inline unsigned char PinnerMask(unsigned char colour, int a, int b)
{
    return (unsigned char)(colour | (OnDiagonal(a, b) ? PT_BISHOP : PT_ROOK));
}

// The first piece met walking from `from` towards `to` (aligned), or -1 when there is none
// before `to`.
inline int FirstPieceTowards(const unsigned char* board, int from, int to)
{
    const int step = StepTowards(from, to);
    for (int x = from + step; x != to; x += step)
        if (board[x]) return x;
    return -1;
}

// Whether a white pawn on x, pinned along the line from the pinner t, loses a move by the pin:
// pinned on its file it must have had a capture; otherwise an empty push square suffices, and
// with the push square taken it must have had a capture (not of the pinner on a diagonal).
bool PinTakesPawnMove(const unsigned char* board, int x, int t)
{
    const int f = x & 7;
    const bool diagonal = OnDiagonal(x, t);
    auto capture = [&](int c, int df) {
        return (f + df >= 0 && f + df <= 7) && (board[c] & BLACK) && !(diagonal && c == t);
    };
    const bool canCapture = capture(x + 7, -1) || capture(x + 9, 1);
    if ((t & 7) == f) return canCapture;
    return !board[x + 8] || canCapture;
}

// Whether the last mover already pinned the same white piece from where it came, and White
// could not take it there: such a pin is not new.
bool PinHeldFromOrigin(const TChessboard& b)
{
    const int from = b.m_lastMove.from;
    const unsigned char p = b.m_arBoard[b.m_lastMove.to];
    const int wk = b.WhiteKingSquare();
    const bool straight = (from & 7) == (wk & 7) || (from >> 3) == (wk >> 3);
    const bool onLine = (p & PT_ROOK && straight) || (p & PT_BISHOP && OnDiagonal(from, wk));
    if (!onLine || !b.m_pParent || from == wk) return false;
    const unsigned char* before = b.m_pParent->m_arBoard;
    const int only = OnlyPieceBetween(before, from, wk);
    if (only < 0) return false;
    const unsigned char x = before[only];
    const unsigned char escape = OnDiagonal(from, wk) ? PT_BISHOP : PT_ROOK;
    return (x & WHITE) && x != WP && !(x & escape) &&
           !b.m_pParent->CouldWhiteCapture((char)(from & 7), (char)(from >> 3));
}

// The white piece that the black line piece on the last move's target pins against the white
// king, or -1: a line piece of the line's kind, the first piece on the way white and unable to
// move along the line, nothing else between it and its king, and a pawn only when the pin
// takes a move from it.
template <bool WithPawns>
int PinnedByLastMover(const TChessboard& b)
{
    const unsigned char* board = b.m_arBoard;
    const int t = b.m_lastMove.to, wk = b.WhiteKingSquare();
    const unsigned char p = board[t];
    if (!Aligned(t, wk)) return -1;
    const unsigned char mask = PinnerMask(BLACK, t, wk);
    if ((p & mask) != mask) return -1;
    const int x = FirstPieceTowards(board, t, wk);
    if (x < 0) return -1;
    const unsigned char piece = board[x];
    if (!(piece & WHITE)) return -1;
    const unsigned char along = PinnerMask(WHITE, t, wk);
    if ((piece & along) == along) return -1;
    if (!EmptyBetween(board, x, wk)) return -1;
    if (piece == WP) {
        if constexpr (!WithPawns)
            return -1;
        else if (!PinTakesPawnMove(board, x, t))
            return -1;
    }
    return x;
}

}  // namespace

template <unsigned char Reserved1, bool Reserved2, bool WithPawns>
unsigned char TChessboard::DoesItPinWhitePiece() const
{
    // Only a line piece pins, and only one of the line's kind on a line with the white king
    //    (the full evaluation's first test, asked before the look at the parent).
    if (!LastMoverLinesUpWithWhiteKing(*this)) return 0;
    // The piece already pinned the same white piece from where it came.
    if (PinHeldFromOrigin(*this)) return 0;
    // The full evaluation.
    return DoesItPinWhitePiece_Internal<Reserved2, WithPawns>();
}

template <bool Reserved, bool WithPawns>
unsigned char TChessboard::DoesItPinWhitePiece_Internal() const
{
    const int x = PinnedByLastMover<WithPawns>(*this);
    return x < 0 ? 0 : GradeWhitePin(x);
}

template <bool WithPawns>
int TChessboard::WhitePiecePinnedByLastMove() const
{
    // The pin on the board is looked for first: most movers pin nothing, and the look at the
    // parent (with its capture test) is left for those that do.
    if (!LastMoverLinesUpWithWhiteKing(*this)) return -1;
    const int x = PinnedByLastMover<WithPawns>(*this);
    return x < 0 || PinHeldFromOrigin(*this) ? -1 : x;
}

unsigned char TChessboard::GradeWhitePin(int x) const
{
    // How well White can defend the pinned piece.
    const int wk = WhiteKingSquare();
    const char xf = (char)(x & 7), xr = (char)(x >> 3);
    if (IsSquareAttackedByWhite<false>(xf, xr)) return 1;
    unsigned char list[32];
    const int n = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        xf, xr, list);
    const int d = KingDistance(x, wk);
    if (d <= 1 && n < 2) return 1;
    if (d == 2 && n == 1)
        return CanWhiteAttack<false, INCL_KING, false, false>(xf, xr, nullptr) ? 1 : 2;
    return CanWhiteAttack<false, EXCL_KING, false, false>(xf, xr, nullptr) ? 1 : 2;
}

template <bool Reserved, bool NoPawns>
unsigned char TChessboard::DoesItPinBlackPiece_Internal(char square) const
{
    const int s = (unsigned char)square, bk = BlackKingSquare();
    if (!Aligned(s, bk)) return 0;
    const unsigned char mask = PinnerMask(WHITE, s, bk);
    if ((m_arBoard[s] & mask) != mask) return 0;
    const int x = FirstPieceTowards(m_arBoard, s, bk);
    if (x < 0) return 0;
    const unsigned char piece = m_arBoard[x];
    if (!(piece & BLACK)) return 0;
    // Black's pawns never count in the form without pawns, one held by the no-advance mark
    // among them: it is a pawn, and its code alone would let it pass as a figure.
    if (NoPawns && IsBlackPawnCode(piece)) return 0;
    const unsigned char along = PinnerMask(BLACK, s, bk);
    if ((piece & along) == along) return 0;
    return EmptyBetween(m_arBoard, x, bk) ? (unsigned char)x : 0;
}

template <bool AnyPiece, bool NoPawns>
bool TChessboard::DoesItPinUndefendedBlackPiece_Internal(char square) const
{
    if constexpr (!AnyPiece) {
        return DoesItPinBlackPiece_Internal<false, NoPawns>(square) != 0;
    } else {
        // Exactly one piece between the line piece and the black king: a white one, or a black
        // one that cannot move along the line.
        const int s = (unsigned char)square, bk = BlackKingSquare();
        if (!Aligned(s, bk)) return false;
        const unsigned char mask = PinnerMask(WHITE, s, bk);
        if ((m_arBoard[s] & mask) != mask) return false;
        const int x = FirstPieceTowards(m_arBoard, s, bk);
        if (x < 0) return false;
        const unsigned char piece = m_arBoard[x];
        const unsigned char along = PinnerMask(BLACK, s, bk);
        if ((piece & BLACK) && (piece & along) == along) return false;
        return EmptyBetween(m_arBoard, x, bk);
    }
}

template <bool SafeAttacker, bool Reserved>
bool TChessboard::IsDiscoveredAttackByWhiteOnPosPossible(char square) const
{
    const int p = (unsigned char)square, wk = WhiteKingSquare();
    const unsigned char* board = m_arBoard;
    auto safe = [&](int y) {
        return !CouldBlackCapture<false, 0, false>((char)(y & 7), (char)(y >> 3));
    };
    if (m_chWhiteKingChecker != NO_SQUARE) {
        // A. In check. 1. The king is the piece that steps off the line.
        if (Aligned(p, wk) && EmptyBetween(board, wk, p)) {
            const int x = board_lines::LinePieceBeyond(board, p, wk, WHITE);
            if (x >= 0 &&
                CanWhitePieceLeaveLineOrDiag(m_posWhiteKing.x, m_posWhiteKing.y,
                                             (char)Sgn((wk & 7) - (p & 7)),
                                             (char)Sgn((wk >> 3) - (p >> 3))) &&
                (!SafeAttacker || safe(x)))
                return true;
        }
        // In single check, a piece that answers the check by moving off such a line.
        const int c = m_chWhiteKingChecker;
        if (c == 64) return false;
        int squares[8], n = 0;
        if (Aligned(c, wk) && KingDistance(c, wk) >= 2) {
            const int step = StepTowards(c, wk);
            for (int x = c + step; x != wk; x += step) squares[n++] = x;
        }
        squares[n++] = c;
        for (int i = 0; i < n; ++i) {
            unsigned char movers[32];
            const int m = CanWhiteCapture<true>((char)(squares[i] & 7), (char)(squares[i] >> 3),
                                                movers);
            for (int j = 0; j < m; ++j) {
                const int y = movers[j] & ATTACKER_SQUARE;
                if (y != p && Aligned(y, p) && EmptyBetween(board, y, p) &&
                    board_lines::LinePieceBeyond(board, p, y, WHITE) >= 0)
                    return true;
            }
        }
        return false;
    }
    // B. Not in check: White's line pieces on a line with the square, one white piece between.
    unsigned char candidates[16];
    int n = 0;
    if (m_bWhiteFigureSquaresValid) {
        if (!m_arPieceCount[PC_WQ] && !m_arPieceCount[PC_WR] && !m_arPieceCount[PC_WB]) return false;
        n += WhiteSquaresOf(*this, WB, candidates + n, 16 - n);
        n += WhiteSquaresOf(*this, WR, candidates + n, 16 - n);
        n += WhiteSquaresOf(*this, WQ, candidates + n, 16 - n);
    } else {
        for (int s = 0; s < 64 && n < 16; ++s)
            if (board[s] == WB || board[s] == WR || board[s] == WQ) candidates[n++] = (unsigned char)s;
    }
    for (int i = 0; i < n; ++i) {
        const int y = candidates[i];
        if (y == p || !Aligned(y, p)) continue;
        const unsigned char mask = PinnerMask(WHITE, y, p);
        if ((board[y] & mask) != mask) continue;
        const int b = FirstPieceTowards(board, y, p);
        if (b < 0 || !(board[b] & WHITE) || !EmptyBetween(board, b, p)) continue;
        if (!CanWhitePieceLeaveLineOrDiag((char)(b & 7), (char)(b >> 3), (char)Sgn((y & 7) - (p & 7)),
                                          (char)Sgn((y >> 3) - (p >> 3))))
            continue;
        if (!SafeAttacker || safe(y) || CanWhitePieceBlockAttackOn<true>((char)b, (char)y))
            return true;
    }
    return false;
}

template unsigned char TChessboard::DoesItPinWhitePiece<2, true, true>() const;
template unsigned char TChessboard::DoesItPinWhitePiece<2, true, false>() const;
template unsigned char TChessboard::DoesItPinWhitePiece_Internal<true, true>() const;
template unsigned char TChessboard::DoesItPinWhitePiece_Internal<true, false>() const;
template int TChessboard::WhitePiecePinnedByLastMove<true>() const;
template int TChessboard::WhitePiecePinnedByLastMove<false>() const;
template unsigned char TChessboard::DoesItPinBlackPiece_Internal<false, true>(char) const;
template unsigned char TChessboard::DoesItPinBlackPiece_Internal<false, false>(char) const;
template bool TChessboard::DoesItPinUndefendedBlackPiece_Internal<false, true>(char) const;
template bool TChessboard::DoesItPinUndefendedBlackPiece_Internal<true, false>(char) const;
template bool TChessboard::IsDiscoveredAttackByWhiteOnPosPossible<true, true>(char) const;
template bool TChessboard::IsDiscoveredAttackByWhiteOnPosPossible<true, false>(char) const;
template bool TChessboard::IsDiscoveredAttackByWhiteOnPosPossible<false, false>(char) const;
