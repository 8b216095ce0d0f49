// Black's checking moves, found from the geometry of each piece and the white king without
// generating moves: for the whole side, in or out of check, for one piece (any check, or a
// safe one that White cannot take), and after a hypothetical move. Legality is judged by pins.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/check_geometry_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

using board_lines::Aligned;
using board_lines::EmptyBetween;
using board_lines::KnightDistance;
using board_lines::LinePieceBeyond;
using board_lines::StaysOnLine;
using board_lines::StepTowards;
using board_lines::TClearedSquare;

// A checking move of the black piece on s to x: the pin test, then, for a safe check, White
// must not be able to take the piece on x. The piece is taken off meanwhile, with the checks
// that its square opens recorded, so that a discovered check beside the direct one leaves
// White only king captures; a knight opens nothing and is judged on the board as it is.
template <bool Safe>
bool BlackCheckPasses(const TChessboard& b, int s, int x)
{
    if (BlackPinnedFor(b, s, x)) return false;
    if constexpr (!Safe) {
        return true;
    } else {
        const char f = (char)(x & 7), r = (char)(x >> 3);
        if (b.m_arBoard[s] == BN) return !b.CouldWhiteCapture(f, r);
        TTakenOffWithChecks off(b, s);
        return !b.CouldWhiteCapture(f, r);
    }
}

// A black pawn on s = (f, r) checking the white king k. A pawn held by the no-advance mark
// checks by its captures alone: the move maker refuses its push, its double step and its
// promotion push, so none of them is a check Black can give.
template <bool Safe>
bool PawnChecks(const TChessboard& b, int s, int k)
{
    const unsigned char* board = b.m_arBoard;
    const int f = s & 7, r = s >> 3, kf = k & 7, kr = k >> 3;
    const bool pushes = board[s] == BP;
    if (r == 1) {
        // Promotions: the push and the two captures, first as a line piece, then as a knight.
        int targets[3], n = 0;
        if (pushes && !board[f]) targets[n++] = f;
        if (f > 0 && (board[f - 1] & WHITE)) targets[n++] = f - 1;
        if (f < 7 && (board[f + 1] & WHITE)) targets[n++] = f + 1;
        for (int i = 0; i < n; ++i) {
            const int x = targets[i], xf = x & 7;
            if (xf != kf && kr != 0 && std::abs(xf - kf) != kr) continue;
            bool clear;
            {
                TClearedSquare lifted(board, s);
                clear = EmptyBetween(board, x, k);
            }
            if (clear && BlackCheckPasses<Safe>(b, s, x)) return true;
        }
        if (kr == 1 || kr == 2)
            for (int i = 0; i < n; ++i)
                if (std::abs((targets[i] & 7) - kf) * kr == 2 && BlackCheckPasses<Safe>(b, s, targets[i]))
                    return true;
        return false;
    }
    if (kr == r - 2) {
        const int push = s - 8;
        if (pushes && !board[push] && std::abs(f - kf) == 1 && BlackCheckPasses<Safe>(b, s, push))
            return true;
        if (f > 0 && (board[push - 1] & WHITE) && (kf == f || kf == f - 2) &&
            BlackCheckPasses<Safe>(b, s, push - 1))
            return true;
        if (f < 7 && (board[push + 1] & WHITE) && (kf == f || kf == f + 2) &&
            BlackCheckPasses<Safe>(b, s, push + 1))
            return true;
        return false;
    }
    if (pushes && r == 6 && kr == 3 && std::abs(f - kf) == 1 && !board[s - 8] && !board[s - 16])
        return BlackCheckPasses<Safe>(b, s, s - 16);
    return false;
}

template <bool Safe>
auto BlackPass(const TChessboard& b, int s)
{
    return [&b, s](int x) { return BlackCheckPasses<Safe>(b, s, x); };
}

// The checks that do not come from the piece's own attack: a line it opens, en passant and
// castling.
template <bool Safe>
bool TailChecks(const TChessboard& b, int s, int k)
{
    const unsigned char* board = b.m_arBoard;
    const int f = s & 7, r = s >> 3, kf = k & 7, kr = k >> 3;
    // Discovered check: a black line piece behind s.
    if (SeesKing(board, s, k)) {
        const int d = LinePieceBeyond(board, k, s, BLACK);
        if (d >= 0) {
            const char dx = (char)Sgn(f - kf), dy = (char)Sgn(r - kr);
            if (b.CanBlackPieceLeaveLineOrDiag<false>((char)f, (char)r, dx, dy, nullptr)) {
                if constexpr (!Safe) return true;
                if (!b.CouldWhiteCapture((char)(d & 7), (char)(d >> 3))) return true;
                TMove leaving[32];
                const int n = b.CanBlackPieceLeaveLineOrDiag<true>((char)f, (char)r, dx, dy, leaving);
                for (int i = 0; i < n; ++i)
                    if (!b.CouldWhiteCaptureIfMove((char)d, leaving[i])) return true;
            }
        }
    }
    const unsigned char piece = board[s];
    // En passant of the white pawn that has just double-stepped beside the pawn.
    if (IsBlackPawnCode(piece) && r == 3) {
        const TMove& last = b.m_lastMove;
        const int t = last.to;
        if (!b.m_pParent || (t >> 3) != 3 || std::abs((t & 7) - f) != 1 || last.from != t - 16 ||
            board[t] != WP)
            return false;
        return b.DoBlackMakeDiscoveredCheckWithEnPassant((char)f, 3, (char)t) &&
               !b.IsBlackPinnedIfTakeOff((char)f, 3, (char)(t & 7), 2, (unsigned char)t);
    }
    // Castling: the rook lands on d8 or f8.
    if (piece == BK && s == 60) {
        if (kr == 7) return EmptyBetween(board, 60, k) && b.IsBlackCastlingPossible() != 0;
        if (kf == 3) return EmptyBetween(board, k, 59) && (b.IsBlackCastlingPossible() & 2);
        if (kf == 5) return EmptyBetween(board, k, 61) && (b.IsBlackCastlingPossible() & 1);
    }
    return false;
}

}  // namespace

template <bool DirectOnly, bool SafeOnly>
bool TChessboard::CanBlackPieceCheck(char square) const
{
    const int s = (unsigned char)square, k = WhiteKingSquare();
    switch (m_arBoard[s] & (BLACK | PT_MASK)) {
    case BP:
        if (PawnChecks<SafeOnly>(*this, s, k)) return true;
        break;
    case BN:
        if (KnightChecksKing<BLACK>(*this, s, k, BlackPass<SafeOnly>(*this, s))) return true;
        break;
    case BB:
        if (BishopChecksKing<BLACK>(*this, s, k, BlackPass<SafeOnly>(*this, s))) return true;
        break;
    case BR:
        if (RookChecksKing<BLACK>(*this, s, k, BlackPass<SafeOnly>(*this, s))) return true;
        break;
    case BQ:
        return CanBlackQueenCheck<SafeOnly>(square);
    case BK:
        break;
    default:
        return false;
    }
    if constexpr (DirectOnly)
        return false;
    else
        return TailChecks<SafeOnly>(*this, s, k);
}

template <bool SafeOnly>
bool TChessboard::CanBlackQueenCheck(char square) const
{
    const int s = (unsigned char)square;
    return QueenChecksKing<BLACK>(*this, s, WhiteKingSquare(), BlackPass<SafeOnly>(*this, s));
}

template <bool DirectOnly, bool SafeOnly>
bool TChessboard::CanBlackPieceCheckIfMove(char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CanBlackPieceCheck<DirectOnly, SafeOnly>(square);
}

bool TChessboard::CanBlackFigureCheck(char square) const
{
    if (square < 0) return false;
    const int s = (unsigned char)square, k = WhiteKingSquare();
    const unsigned char p = m_arBoard[s];
    if (!(p & BLACK)) return false;
    if ((p & PT_MASK) == PT_KNIGHT) return false;
    if (p & PT_ROOK) return RookChecksKing<BLACK>(*this, s, k, BlackPass<false>(*this, s));
    if (p & PT_BISHOP) return BishopChecksKing<BLACK>(*this, s, k, BlackPass<false>(*this, s));
    return false;
}

bool TChessboard::CanBlackCheck() const
{
    // In check only the answers to the check count.
    if (m_chBlackKingChecker != NO_SQUARE) return CanBlackCheckWhenChecked();
    const int k = WhiteKingSquare(), kf = k & 7, kr = k >> 3;
    // Pawn moves onto the squares diagonally above the white king. The steps onto an empty
    // square are a plain pawn's: a pawn held by the no-advance mark never steps straight on,
    // and checks only by its captures.
    if (kr <= 4) {
        for (int xf = kf - 1; xf <= kf + 1; xf += 2) {
            if (xf < 0 || xf > 7) continue;
            const int x = Sq(xf, kr + 1);
            const unsigned char p = m_arBoard[x];
            if (!p) {
                const int above = x + 8;
                if (m_arBoard[above] == BP) {
                    if (!BlackPinnedFor(*this, above, x)) return true;
                } else if (!m_arBoard[above] && kr == 3 && m_arBoard[x + 16] == BP &&
                           !BlackPinnedFor(*this, x + 16, x)) {
                    return true;
                }
            } else if (p & WHITE) {
                for (int pf = xf - 1; pf <= xf + 1; pf += 2) {
                    if (pf < 0 || pf > 7) continue;
                    const int pawn = Sq(pf, kr + 2);
                    if (IsBlackPawnCode(m_arBoard[pawn]) && !BlackPinnedFor(*this, pawn, x)) return true;
                }
            }
        }
    }
    // En passant whose capturing pawn lands next to the white king's rank and checks.
    if (kr == 1 && m_pParent) {
        const int t = m_lastMove.to, tf = t & 7;
        if (m_arBoard[t] == WP && t - m_lastMove.from == 16 && std::abs(tf - kf) == 1)
            for (int pf = tf - 1; pf <= tf + 1; pf += 2) {
                if (pf < 0 || pf > 7 || !IsBlackPawnCode(m_arBoard[Sq(pf, 3)])) continue;
                if (!IsBlackPinnedIfTakeOff((char)pf, 3, (char)tf, 2, (unsigned char)t)) return true;
            }
    }
    // Every black piece.
    for (int s = 0; s < 64; ++s)
        if ((m_arBoard[s] & BLACK) && CanBlackPieceCheck<false, false>((char)s)) return true;
    return false;
}

template bool TChessboard::CanBlackPieceCheck<false, false>(char) const;
template bool TChessboard::CanBlackPieceCheck<false, true>(char) const;
template bool TChessboard::CanBlackPieceCheck<true, false>(char) const;
template bool TChessboard::CanBlackQueenCheck<false>(char) const;
template bool TChessboard::CanBlackQueenCheck<true>(char) const;
template bool TChessboard::CanBlackPieceCheckIfMove<false, true>(char, TMove) const;
