// Capture tests: whether a side can legally capture on a square, now or after a
// hypothetical move. Kings capture only onto squares the other side does not control once
// they have left their own; pinned pieces only along their pin line; a side in check only
// by captures that answer it; en passant after the matching double step.

#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"

using namespace board_lines;

namespace {

// Whether the side's king may take on t as far as the other side's control goes: the king
// is lifted off its square while the other side's attack on t (lines through the king's
// square included) is tested. The caller has checked the distance.
template <bool White>
bool KingCanTake(const TChessboard& b, int t)
{
    const int k = White ? b.WhiteKingSquare() : b.BlackKingSquare();
    TClearedSquare lifted(b.m_arBoard, k);
    return White ? !b.IsSquareAttackedByBlack<true>((char)(t & 7), (char)(t >> 3))
                 : !b.IsSquareAttackedByWhite_DontUsePositions<true>((char)(t & 7), (char)(t >> 3));
}

// The pawns of the side that can take the pawn on t en passant, left neighbour first, each
// written to out (when given) unless it stands on `excluded`; returns their number, or stops
// at the first when out is null.
template <bool White>
int EnPassantCapturers(const TChessboard& b, int t, unsigned char* out, int excluded)
{
    const unsigned char* board = b.m_arBoard;
    const int rank = White ? 4 : 3;
    if ((t >> 3) != rank) return 0;
    if (White) {
        if (!IsBlackPawnCode(board[t]) || !b.m_pParent || !b.IsWhiteToMove()) return 0;
        if (b.m_lastMove.to != t || b.m_lastMove.from - t != 16) return 0;
    } else {
        if (board[t] != WP || b.IsWhiteToMove()) return 0;
        if (b.m_lastMove.to != t || t - b.m_lastMove.from != 16) return 0;
    }
    int n = 0;
    for (int dx : {-1, 1}) {
        const int file = (t & 7) + dx;
        if (file < 0 || file > 7) continue;
        const int from = rank * 8 + file;
        // Black's capturer may be a pawn held by the no-advance mark: the mark takes away
        // only the pawn's step, and its capture en passant is a legal capture like any other.
        if (White ? board[from] != WP : !IsBlackPawnCode(board[from])) continue;
        if (from == excluded) continue;
        const TMove capture{(unsigned char)from, (unsigned char)(t + (White ? 8 : -8)), 0, 0};
        if (White ? b.IsWhiteEnPassantSelfDiscover<true>(capture)
                  : b.IsBlackEnPassantSelfDiscover<true>(capture))
            continue;
        if (!out) return 1;
        out[n++] = (unsigned char)from;
    }
    return n;
}

// Whether White's capture on t may answer the check the white king is in: no check, the
// checker stands on t, or t lies between the king and a single checker.
bool WhiteCaptureMayAnswerCheck(const TChessboard& b, int t, bool interpositions)
{
    const unsigned char checker = b.m_chWhiteKingChecker;
    if (checker == NO_SQUARE || checker == t) return true;
    return interpositions && checker < 64 &&
           TChessboard::IsSquareBetween((char)t, (char)b.WhiteKingSquare(), (char)checker);
}

// The common frame of White's capture tests; `excluded` is a square whose piece is left out
// (-1 for none).
bool WhiteCouldCapture(const TChessboard& b, int t, int excluded)
{
    const int king = b.WhiteKingSquare();
    const int distance = KingDistance(king, t);
    const bool kingTries = king != excluded;
    if (!WhiteCaptureMayAnswerCheck(b, t, true))
        return kingTries && distance == 1 && KingCanTake<true>(b, t);
    if (kingTries && distance <= 1 && KingCanTake<true>(b, t)) return true;
    const char f = (char)(t & 7), r = (char)(t >> 3);
    if (excluded < 0) {
        unsigned char list[1];
        if (b.IsSquareAttackedByWhite3<TChessboard::EInclKing(0), TChessboard::EInclPinned(0),
                                       TChessboard::EOneIsEnough(1),
                                       TChessboard::EInclBatteries(0)>(f, r, list))
            return true;
    } else {
        unsigned char list[32];
        const unsigned char n =
            b.IsSquareAttackedByWhite3<TChessboard::EInclKing(0), TChessboard::EInclPinned(0),
                                       TChessboard::EOneIsEnough(0),
                                       TChessboard::EInclBatteries(0)>(f, r, list);
        if (n >= 2 || (n == 1 && list[0] != excluded)) return true;
    }
    return EnPassantCapturers<true>(b, t, nullptr, excluded) != 0;
}

// Whether Black's capture on t passes the safe-capture rule: White cannot take back at once,
// judged from attacker lists without playing the exchange out.
bool BlackCapturesSafely(const TChessboard& b, int t)
{
    using TB = TChessboard;
    const char f = (char)(t & 7), r = (char)(t >> 3);
    const unsigned char p = b.m_arBoard[t];
    const bool whiteFigure = p == WN || p == WB || p == WR || p == WQ;
    if (whiteFigure && b.BlackPawnAttacks(f, r)) return true;
    unsigned char list[32], white[1];
    const int n = b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS,
                                             TB::INCL_BATTERIES>(f, r, list);
    int usable = -1, u = 0;
    for (int i = 0; i < n; ++i)
        if (list[i] < TB::ATTACKER_PINNED) {
            ++u;
            usable = list[i];
        }
    // No usable attacker: the listed ones are pinned off the square and cannot take at all.
    if (u == 0) return false;
    if (u >= 2)
        return !b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                           TB::EXCL_BATTERIES>(f, r, white);
    // One capturer: the white king alone cannot take back when a second black piece (even a
    // pinned one or one behind the first) covers the square.
    if (n == 1 && KingDistance(b.WhiteKingSquare(), t) < 2) return false;
    TChessboard& board = const_cast<TChessboard&>(b);
    const unsigned char piece = b.m_arBoard[usable];
    board.TakePieceOff((char)usable, piece);
    const bool retaken = b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                                    TB::EXCL_BATTERIES>(f, r, white) != 0;
    board.RestorePiece((char)usable, piece);
    return !retaken;
}

// Black's en-passant captures of the pawn on t; in safe mode the capturing pawn must not be
// taken on its landing square.
template <char Mode>
bool BlackCapturesEnPassant(const TChessboard& b, int t)
{
    unsigned char pawns[2];
    const int n = EnPassantCapturers<false>(b, t, pawns, -1);
    if constexpr (Mode == 0) return n != 0;
    TChessboard& board = const_cast<TChessboard&>(b);
    for (int i = 0; i < n; ++i) {
        const unsigned char piece = b.m_arBoard[pawns[i]];
        const unsigned char white = b.m_chWhiteKingChecker, black = b.m_chBlackKingChecker;
        board.TakePieceOff((char)pawns[i], piece);
        board.UpdateKingCheckedFlagsAfterTakeOff((char)pawns[i]);
        const bool retaken = b.CouldWhiteCapture((char)(t & 7), (char)((t >> 3) - 1));
        board.RestorePiece((char)pawns[i], piece);
        board.m_chWhiteKingChecker = white;
        board.m_chBlackKingChecker = black;
        if (!retaken) return true;
    }
    return false;
}

}  // namespace

// IgnoreCheck ignores the black king's check state; Mode 0 asks for any legal capture, 2 for
// one White cannot answer by taking back at once; NoKing leaves the king's own captures out
// unless it must answer a check.
template <bool IgnoreCheck, char Mode, bool NoKing>
bool TChessboard::CouldBlackCapture(char file, char rank) const
{
    static_assert(Mode == 0 || Mode == 2, "captures are judged plainly or as safe captures");
    const int t = rank * 8 + file, king = BlackKingSquare();
    const int distance = KingDistance(king, t);
    // In check from a piece other than the one on t: another piece taking on t would leave
    //    the king in check, so only the king itself, standing next to t, may take there.
    if (!IgnoreCheck && m_chBlackKingChecker != NO_SQUARE && m_chBlackKingChecker != t)
        return distance == 1 && KingCanTake<false>(*this, t);
    // Not in check, or t holds the checker: the king takes when it stands next to t and t is
    //    not covered (unless NoKing leaves the king out); then the other pieces, then en passant.
    if (!NoKing && distance <= 1 && KingCanTake<false>(*this, t)) return true;
    if constexpr (Mode == 2) {
        if (BlackCapturesSafely(*this, t)) return true;
    } else {
        unsigned char list[1];
        if (IsSquareAttackedByBlack3<EInclKing(0), EInclPinned(0), EOneIsEnough(1),
                                     EInclBatteries(0)>(file, rank, list))
            return true;
    }
    return BlackCapturesEnPassant<Mode>(*this, t);
}

template bool TChessboard::CouldBlackCapture<false, 0, false>(char, char) const;
template bool TChessboard::CouldBlackCapture<false, 2, false>(char, char) const;
template bool TChessboard::CouldBlackCapture<true, 0, false>(char, char) const;
template bool TChessboard::CouldBlackCapture<false, 0, true>(char, char) const;

bool TChessboard::CouldWhiteCapture(char file, char rank) const
{
    return WhiteCouldCapture(*this, rank * 8 + file, -1);
}

bool TChessboard::CouldWhiteCaptureExcl(char file, char rank, char excluded) const
{
    return WhiteCouldCapture(*this, rank * 8 + file, (unsigned char)excluded);
}

template <bool Reserved>
unsigned char TChessboard::CanWhiteCapture(char file, char rank, unsigned char* out) const
{
    const int t = rank * 8 + file, king = WhiteKingSquare();
    const int distance = KingDistance(king, t);
    // Case B (interposition squares do not count here).
    if (!WhiteCaptureMayAnswerCheck(*this, t, false)) {
        if (distance != 1 || !KingCanTake<true>(*this, t)) return 0;
        out[0] = (unsigned char)king;
        return 1;
    }
    unsigned char n =
        IsSquareAttackedByWhite3<EInclKing(0), EInclPinned(0), EOneIsEnough(0), EInclBatteries(0)>(
            file, rank, out);
    if (distance <= 1 && KingCanTake<true>(*this, t)) out[n++] = (unsigned char)king;
    return (unsigned char)(n + EnPassantCapturers<true>(*this, t, out + n, -1));
}

template unsigned char TChessboard::CanWhiteCapture<false>(char, char, unsigned char*) const;
template unsigned char TChessboard::CanWhiteCapture<true>(char, char, unsigned char*) const;

template <bool IgnoreCheck, char Mode, bool NoKing>
bool TChessboard::CouldBlackCaptureIfMove(char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CouldBlackCapture<IgnoreCheck, Mode, NoKing>((char)(square & 7),
                                                                       (char)(square >> 3));
}

template bool TChessboard::CouldBlackCaptureIfMove<false, 0, false>(char, TMove) const;
template bool TChessboard::CouldBlackCaptureIfMove<false, 0, true>(char, TMove) const;

// The emptied square may open a line onto a king, so the check states follow it.
template <bool IgnoreCheck, char Mode, bool NoKing>
bool TChessboard::CouldBlackCaptureIfMoveAndTakeOff(char file, char rank, TMove move,
                                                    char takeOff) const
{
    THypotheticalMove played(*this, move);
    TChessboard& b = played.Board();
    const unsigned char sq = (unsigned char)takeOff;
    if (b.m_arBoard[sq]) b.TakePieceOff(takeOff, b.m_arBoard[sq]);
    b.UpdateKingCheckedFlagsAfterTakeOff(takeOff);
    return b.CouldBlackCapture<IgnoreCheck, Mode, NoKing>(file, rank);
}

template bool TChessboard::CouldBlackCaptureIfMoveAndTakeOff<false, 0, false>(char, char, TMove,
                                                                              char) const;

bool TChessboard::CouldWhiteCaptureIfMove(char square, const TMove& move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CouldWhiteCapture((char)(square & 7), (char)(square >> 3));
}

bool TChessboard::CouldWhiteCaptureExclIfMove(char file, char rank, char excluded, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CouldWhiteCaptureExcl(file, rank, excluded);
}
