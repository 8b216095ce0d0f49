// Captures by one black piece or one kind of black piece, captures of White's last figures, and
// whether Black can answer a white capture by a recapture that allows no mate in one.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether the black piece on `from`, taking on `to`, cannot be taken back there: the piece is
// lifted and the check states follow it; the white piece on `to` stays.
bool SafeBlackCapture(const TChessboard& b, int from, int to)
{
    TTakenOffWithChecks lifted(b, from);
    return !b.CouldWhiteCapture((char)(to & 7), (char)(to >> 3));
}

// The square of White's only rook or queen (the queen first), or -1.
int LastWhiteMajorFigure(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    if (c[TB::PC_WQ] + c[TB::PC_WR] != 1) return -1;
    unsigned char squares[2];
    return WhiteSquaresOf(b, c[TB::PC_WQ] ? WQ : WR, squares) ? squares[0] : -1;
}

// A line piece's safe capture on the target: the same line with nothing between, the pin
// test and, in check, only the checker.
bool LinePieceTakesSafely(const TChessboard& b, int from, int target, bool diagonals)
{
    const unsigned char checker = b.m_chBlackKingChecker;
    if (checker != NO_SQUARE && checker != target) return false;
    const bool straight = SeesStraight(b.m_arBoard, from, target);
    if (!straight && !(diagonals && SeesDiagonal(b.m_arBoard, from, target) && from != target))
        return false;
    if (BlackPinnedFor(b, from, target)) return false;
    return SafeBlackCapture(b, from, target);
}

}  // namespace

// The whole board is scanned, whatever Black's pawn count says: the count leaves out a pawn
// held by the no-advance mark, which still captures, and asking the board whether such a pawn
// stands anywhere would cost the same scan.
bool TChessboard::CanBlackPawnCapture() const
{
    for (int s = 8; s < 64; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        const int f = s & 7, r = s >> 3;
        for (int tf = f - 1; tf <= f + 1; tf += 2)
            if (OnBoard(tf, r - 1) && (m_arBoard[Sq(tf, r - 1)] & WHITE) &&
                !BlackPinnedFor(*this, s, Sq(tf, r - 1)))
                return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::CanBlackPawnCapture(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    if (r == 0) return false;
    for (int tf = f - 1; tf <= f + 1; tf += 2) {
        if (!OnBoard(tf, r - 1)) continue;
        const int t = Sq(tf, r - 1);
        if (!(m_arBoard[t] & WHITE) || BlackPinnedFor(*this, s, t)) continue;
        if (SafeBlackCapture(*this, s, t)) return true;
    }
    return false;
}

bool TChessboard::CouldBlackPawnCaptureFrom(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    if (r == 0) return false;
    for (int tf = f - 1; tf <= f + 1; tf += 2) {
        if (!OnBoard(tf, r - 1)) continue;
        const int t = Sq(tf, r - 1);
        if ((m_arBoard[t] & WHITE) && m_arBoard[t] != WK && !BlackPinnedFor(*this, s, t))
            return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::CanBlackQueenCapture(char from, char target) const
{
    return LinePieceTakesSafely(*this, (unsigned char)from, (unsigned char)target, true);
}

template <bool Reserved>
bool TChessboard::CanBlackRookCapture(char from, char target) const
{
    return LinePieceTakesSafely(*this, (unsigned char)from, (unsigned char)target, false);
}

template <bool Reserved>
bool TChessboard::CanBlackRookLikeCapture(char target) const
{
    // The queens first, then the rooks, each kind from a1 up.
    int queens = m_arPieceCount[PC_BQ], rooks = m_arPieceCount[PC_BR];
    for (int s = 0; s < 64 && queens > 0; ++s)
        if (m_arBoard[s] == BQ) {
            --queens;
            if (CanBlackQueenCapture<Reserved>((char)s, target)) return true;
        }
    for (int s = 0; s < 64 && rooks > 0; ++s)
        if (m_arBoard[s] == BR) {
            --rooks;
            if (CanBlackRookCapture<Reserved>((char)s, target)) return true;
        }
    return false;
}

bool TChessboard::CanBlackKnightForceCapture(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    // Only squares a knight's fork of the white king could reach.
    const int d = std::abs(f - m_posWhiteKing.x) + std::abs(r - m_posWhiteKing.y);
    if (d > 6 || (d & 1) || (m_arBoard[s] & PT_MASK) == PT_KNIGHT) return false;
    // A black knight a jump from the square that can move and stands unattacked. "Can
    //    move" is a knight move at all and no pin: the generator's checking-jumps-only form
    //    would find none here, since a knight a jump from a square at an even distance from
    //    the white king stands at an odd one, from where no jump checks.
    for (int n = 0; n < 64; ++n) {
        if (m_arBoard[n] != BN || !IsKnightJump(n, s)) continue;
        TMove moves[8];
        if (!FindMovesBlackKnight<false>((char)(n & 7), (char)(n >> 3), moves)) continue;
        if (IsKnightPinned<BN>((unsigned char)n)) continue;
        if (!IsSquareAttackedByWhite<true>((char)(n & 7), (char)(n >> 3))) return true;
    }
    return false;
}

bool TChessboard::CanLastWhiteFigureOrLastMajorFigureBeCaptured() const
{
    int s = LastWhiteMajorFigure(*this);
    if (s < 0) {
        const unsigned char* c = m_arPieceCount;
        if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 1) return false;
        if (m_bWhiteFigureSquaresValid) {
            s = m_arWhiteFigureSquares[c[PC_WB] ? WFS_BISHOP : WFS_KNIGHT];
        } else {
            for (int q = 0; q < 64 && s < 0; ++q)
                if ((m_arBoard[q] & WHITE) && m_arBoard[q] >= WB) s = q;
        }
        if (s < 0) return false;
    }
    return CouldBlackCapture<false, 0, false>((char)(s & 7), (char)(s >> 3));
}

template <bool Reserved1, bool Reserved2>
bool TChessboard::CanLastWhiteMajorFigureBeCaptured() const
{
    const int s = LastWhiteMajorFigure(*this);
    if (s < 0 || m_chBlackKingChecker == s) return false;
    if (m_chBlackKingChecker == 64 &&
        IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
            BlackKingSquare(), (unsigned char)s))
        return false;
    if (KingDistance(m_posBlackKing, s) == 1) return false;
    return CouldBlackCapture<true, 0, false>((char)(s & 7), (char)(s >> 3));
}

template <bool Reserved>
bool TChessboard::CanBlackCaptureAfterWhiteCapture(char from, char to, char recapturer)
{
    const int f = (unsigned char)from, t = (unsigned char)to, b = (unsigned char)recapturer;
    // Only a white move the piece could make.
    if (!(m_arBoard[f] & WHITE)) return true;
    const bool promotes = m_arBoard[f] == WP && (t >> 3) == 7;
    TMove capture{(unsigned char)f, (unsigned char)t, (unsigned char)(promotes ? PT_QUEEN : 0), 0};
    if (!IsMoveDirectionProper(capture)) return true;
    // White's capture on a copy.
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    if (!child->MakeWhiteMove<0, false, false>(capture)) return true;
    // Black's recapture on the next copy.
    const bool queens = IsBlackPawnCode(child->m_arBoard[b]) && (t >> 3) == 0;
    TMove recapture{(unsigned char)b, (unsigned char)t, (unsigned char)(queens ? PT_QUEEN : 0), 0};
    TChessboard local2;
    TChessboard* grand = child->MakeChildCopy(local2);
    const signed char made = grand->MakeBlackMove<0, false, false>(recapture, false);
    if (made < 0) return true;
    if (made == 0) return false;
    // Harmless when White then has no mate in one.
    return grand->FindMoveThatMates<0, 0, true>() == 0;
}

template bool TChessboard::CanBlackPawnCapture<true>(char) const;
template bool TChessboard::CanBlackQueenCapture<true>(char, char) const;
template bool TChessboard::CanBlackRookCapture<true>(char, char) const;
template bool TChessboard::CanBlackRookLikeCapture<true>(char) const;
template bool TChessboard::CanLastWhiteMajorFigureBeCaptured<true, true>() const;
template bool TChessboard::CanBlackCaptureAfterWhiteCapture<true>(char, char, char);
