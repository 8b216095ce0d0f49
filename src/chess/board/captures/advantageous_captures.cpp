// White's captures that win material, around the core test __CanWhiteAdvantageouslyCapture:
// with one capturer excluded, after a move, per white piece, even trades, and captures of a
// black figure after which no white figure hangs.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// A black figure by its code, 0x84 or above: a bishop, rook, queen or knight, and also a black
// pawn held by the no-advance mark (0xA2). Taking the held pawn in is harmless wherever the
// exchange is judged or the capture is free, since its value is read as a pawn's.
inline bool IsBlackFigure(unsigned char p)
{
    return p >= BB;
}

// Whether the white pawn on s may take, as far as a pin allows, a piece on one of the two
// squares diagonally in front of it that the predicate accepts, given that square.
template <class TAccept>
bool WhitePawnTakes(const TChessboard& b, int s, TAccept accept)
{
    const int f = s & 7, r = s >> 3;
    for (int dx = -1; dx <= 1; dx += 2) {
        const int x = f + dx, y = r + 1;
        if (OnBoard(x, y) && !WhitePinnedFor(b, s, Sq(x, y)) && accept(Sq(x, y))) return true;
    }
    return false;
}

// Whether the white piece on `from` may legally capture on `to` as far as its own king's
// line goes, and attacks it by its movement.
inline bool WhiteMayTake(const TChessboard& b, int from, int to)
{
    return b.IsSquareAttackedBy<TB::EXCL_PINNED, false, TB::INCL_KING, TB::EXCL_PINNED,
                                TB::EXCL_BATTERIES>((unsigned char)to, (unsigned char)from);
}

}  // namespace

signed char TChessboard::CanWhiteAdvantageouslyCaptureExcl(char file, char rank,
                                                           char excluded) const
{
    const int t = Sq(file, rank);
    const int excl = (unsigned char)excluded;
    // White's capturers, only rooks while the sweeping-rook heuristic is on.
    unsigned char l[32];
    int n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(file,
                                                                                          rank, l);
    if (m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK) {
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (m_arBoard[l[i] & ATTACKER_SQUARE] == WR) l[kept++] = l[i];
        n = kept;
    }
    if (n == 0) return -1;
    // The cheapest usable capturer other than the excluded piece.
    int best = -1;
    for (int i = 0; i < n; ++i) {
        if (l[i] >= ATTACKER_PINNED || l[i] == excl) continue;
        if (best < 0 || ValueOf(m_arBoard[l[i]]) < ValueOf(m_arBoard[best])) best = l[i];
    }
    if (best < 0) return -1;
    // Wins outright, or takes a piece nobody defends.
    if (ValueOf(m_arBoard[best]) < ValueOf(m_arBoard[t])) return (signed char)best;
    unsigned char d[32];
    const bool defended =
        m_arBoard[best] == WK
            ? IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                  file, rank, d) != 0
            : IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                  file, rank, d) != 0;
    if (defended) return -1;
    if (n == 1 && KingDistance(m_posBlackKing, t) <= 1) return -1;
    return (signed char)best;
}

bool TChessboard::CouldWhiteAdvantageouslyCaptureIfMove(char file, char rank, char from,
                                                        char to) const
{
    return CanWhiteAdvantageouslyCaptureIfMove(
        file, rank, TMove{(unsigned char)from, (unsigned char)to, 0, 0});
}

template <bool Reserved>
bool TChessboard::CanWhitePieceCaptureAdvantageously(char square) const
{
    static_assert(!Reserved, "only the form without the king-net condition exists");
    const int s = (unsigned char)square;
    const int f = s & 7, r = s >> 3;
    const unsigned char piece = m_arBoard[s];
    auto wins = [&](int target) {
        return __CanWhiteAdvantageouslyCapture<false>((char)(target & 7), (char)(target >> 3),
                                                      (unsigned char)s) >= 0;
    };
    switch (piece) {
    case WK: {
        TLiftedByte lifted(*this, s);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int x = f + dx, y = r + dy;
                if ((!dx && !dy) || !OnBoard(x, y) || !IsBlackFigure(m_arBoard[Sq(x, y)])) continue;
                if (!IsSquareAttackedByBlack<true>((char)x, (char)y)) return true;
            }
        return false;
    }
    case WP:
        // A real figure is worth more than the pawn, so it is won whatever defends it. A pawn
        // held by the no-advance mark is worth a pawn: taking it is a gain only when nothing
        // takes back (a pawn for a pawn is none), so that capture is judged as the line
        // pieces' captures are.
        return WhitePawnTakes(*this, s, [&](int target) {
            const unsigned char p = m_arBoard[target];
            return IsHeldBlackPawnCode(p) ? wins(target) : IsBlackFigure(p);
        });
    case WN:
        for (int i = 0; i < 8; ++i) {
            const int x = f + g_arKnightDiffsX[i], y = r + g_arKnightDiffsY[i];
            if (!OnBoard(x, y) || !IsBlackFigure(m_arBoard[Sq(x, y)])) continue;
            if (WhitePinnedFor(*this, s, Sq(x, y))) return false;
            if (wins(Sq(x, y))) return true;
        }
        return false;
    case WB:
    case WR:
    case WQ:
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy) continue;
                const bool diagonal = dx && dy;
                if (diagonal ? !(piece & PT_BISHOP) : !(piece & PT_ROOK)) continue;
                const int hit = FirstOccupied(m_arBoard, f, r, dx, dy);
                if (hit < 0 || !IsBlackFigure(m_arBoard[hit])) continue;
                if (WhitePinnedFor(*this, s, hit)) continue;
                if (wins(hit)) return true;
            }
        return false;
    default:
        return false;
    }
}

template <bool Reserved>
bool TChessboard::CanWhitePieceCaptureAdvantageouslyIfMove(char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CanWhitePieceCaptureAdvantageously<Reserved>(square);
}

bool TChessboard::CanWhitePieceCaptureEqual(char square) const
{
    const int s = (unsigned char)square;
    const unsigned char piece = m_arBoard[s];
    const unsigned char type = piece & PT_MASK;
    if (!(piece & WHITE) || type == PT_KING) return false;
    // The black pieces of the same kind (a bishop and a knight pass for one kind here).
    auto sameKind = [&](unsigned char p) {
        if (!(p & BLACK)) return false;
        const unsigned char t = p & PT_MASK;
        if (type == PT_BISHOP || type == PT_KNIGHT) return t == PT_BISHOP || t == PT_KNIGHT;
        return t == type;
    };
    const unsigned char checker = m_chWhiteKingChecker;
    // Double check.
    if (checker == 64) return false;
    // Single check: only the checker, of exactly the same type.
    if (checker != NO_SQUARE)
        return (m_arBoard[checker] & PT_MASK) == type && (m_arBoard[checker] & BLACK) &&
               WhiteMayTake(*this, s, checker);
    // Not in check.
    if (type == PT_PAWN)
        return WhitePawnTakes(*this, s, [&](int target) { return IsBlackPawnCode(m_arBoard[target]); });
    for (int t = 0; t < 64; ++t)
        if (sameKind(m_arBoard[t]) && WhiteMayTake(*this, s, t)) return true;
    return false;
}

template <bool Reserved>
bool TChessboard::AnyWhiteFigureCapturableIfMove(char from, char to) const
{
    static_assert(Reserved, "only the plain form exists");
    const bool promotes = m_arBoard[(unsigned char)from] == WP && ((unsigned char)to >> 3) == 7;
    THypotheticalMove played(*this, TMove{(unsigned char)from, (unsigned char)to, 0, 0});
    const TChessboard& b = played.Board();
    char figures[16];
    const int n = b.GetWhiteFigures(figures);
    for (int i = 0; i < n; ++i) {
        const int s = (unsigned char)figures[i];
        if (promotes && s == (unsigned char)to) continue;
        if (b.CouldBlackCapture<false, 0, false>((char)(s & 7), (char)(s >> 3))) return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::CanWhiteCaptureAdvantageouslyBlackFigure() const
{
    static_assert(Reserved,
                  "only the form that asks about the white figures afterwards exists");
    const unsigned char checker = m_chWhiteKingChecker;
    // Not in check: every black figure White wins without leaving a figure to be taken.
    if (checker == NO_SQUARE) {
        for (int s = 0; s < 64; ++s) {
            if (!IsBlackFigure(m_arBoard[s])) continue;
            const signed char c =
                __CanWhiteAdvantageouslyCapture<false>((char)(s & 7), (char)(s >> 3), NO_SQUARE);
            if (c >= 0 && !AnyWhiteFigureCapturableIfMove<true>(c, (char)s)) return true;
        }
        return false;
    }
    // In check: the king takes a black figure next to it, or a piece takes the checker.
    const int k = WhiteKingSquare(), kf = k & 7, kr = k >> 3;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = kf + dx, y = kr + dy;
            if ((!dx && !dy) || !OnBoard(x, y) || !IsBlackFigure(m_arBoard[Sq(x, y)])) continue;
            bool covered;
            {
                TLiftedByte lifted(*this, k);
                covered = IsSquareAttackedByBlack<true>((char)x, (char)y);
            }
            if (!covered && !AnyWhiteFigureCapturableIfMove<true>((char)k, (char)Sq(x, y)))
                return true;
        }
    if (checker == 64) return false;
    const signed char c = __CanWhiteAdvantageouslyCapture<false>((char)(checker & 7),
                                                                 (char)(checker >> 3), NO_SQUARE);
    return c >= 0 && !AnyWhiteFigureCapturableIfMove<true>(c, (char)checker);
}

template bool TChessboard::CanWhitePieceCaptureAdvantageously<false>(char) const;
template bool TChessboard::CanWhitePieceCaptureAdvantageouslyIfMove<false>(char, TMove) const;
template bool TChessboard::AnyWhiteFigureCapturableIfMove<true>(char, char) const;
template bool TChessboard::CanWhiteCaptureAdvantageouslyBlackFigure<true>() const;
