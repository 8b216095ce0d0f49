// Material questions for move ordering: the most valuable white figure Black can win at once,
// judged from attacker and defender lists without playing the exchange out, and the black
// figures a black move has uncovered to a white line piece.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

// A black piece other than a pawn by its type: what the uncovered-figure list records beyond
// the emptied square, where a pawn of either kind ends the line. The black king passes too:
// a line piece that sees it through the square gives check, which the only caller, asking
// after Black's legal move, never meets.
bool IsBlackNonPawn(unsigned char p)
{
    return (p & BLACK) && (p & PT_MASK) != PT_PAWN;
}

// A black figure by its code, above 0x83: the figures, and also a black pawn held by the
// no-advance mark (0xA2). Black's uncovering move gives White a gain on it too when it is left
// undefended; at a pawn's value it never counts as worth more than the white line piece.
bool IsBlackFigureCode(unsigned char p)
{
    return p >= BB;
}

bool IsWhiteFigure(unsigned char p)
{
    return (p & WHITE) && p >= WB;
}

// White's defenders of the square with the judged black attacker lifted: all of them (t) and
// the usable ones (m); the first entry and the first usable one are kept.
struct TDefence {
    int total = 0, usable = 0;
    int first = -1, firstUsable = -1;
};

// The attacker's byte alone is cleared, not taken off with its bookkeeping: White's attacker
// lists read nothing of Black but the board bytes (no black count), so the defenders found are
// those of a proper take-off.
template <TB::EInclPinned InclPinned, TB::EInclBatteries InclBatteries>
TDefence DefenceWithout(const TChessboard& b, int square, int attacker)
{
    TLiftedByte lifted(b, attacker);
    unsigned char list[32];
    TDefence d;
    d.total =
        b.IsSquareAttackedByWhite3<TB::INCL_KING, InclPinned, TB::ALL_ATTACKERS, InclBatteries>(
            (char)(square & 7), (char)(square >> 3), list);
    if (d.total) d.first = list[0] & TB::ATTACKER_SQUARE;
    for (int i = 0; i < d.total; ++i)
        if (list[i] < TB::ATTACKER_PINNED) {
            if (d.firstUsable < 0) d.firstUsable = list[i];
            ++d.usable;
        }
    return d;
}

// Whether the black figure on `attacker`, one of n attackers of the minor white figure on the
// square, wins it: no usable defender; with more attackers also the king as the only usable
// defender listed first, or a single defender worth at least the attacker while Black has it
// outnumbered.
bool FigureWinsMinor(const TChessboard& b, int square, int attacker, int n)
{
    const TDefence d = DefenceWithout<TB::INCL_PINNED, TB::INCL_BATTERIES>(b, square, attacker);
    if (d.total == 0 || d.usable == 0) return true;
    if (n == 1 || d.usable != 1) return false;
    if (d.first == b.WhiteKingSquare()) return true;
    if (ValueOf(b.m_arBoard[d.firstUsable]) < ValueOf(b.m_arBoard[attacker])) return false;
    return d.total == 1 || n >= 2;
}

// Whether the white queen or rook on the square is won by one of its n attackers (list).
bool HeavyWon(const TChessboard& b, int square, const unsigned char* list, int n, bool queen)
{
    const int f = square & 7, r = square >> 3;
    auto isHeavy = [queen](unsigned char p) {
        return queen ? p == BQ : (p & 0x88) == 0x88 && (p & BLACK);
    };
    for (int i = 0; i < n; ++i) {
        const int a = list[i] & TB::ATTACKER_SQUARE;
        const unsigned char p = b.m_arBoard[a];
        if (p == BK) {
            if (!b.IsSquareAttackedByWhite<true>((char)f, (char)r)) return true;
            continue;
        }
        if (!isHeavy(p)) return true;
        const TDefence d = DefenceWithout<TB::EXCL_PINNED, TB::EXCL_BATTERIES>(b, square, a);
        if (d.total == 0 || (n > 1 && d.total == 1 && d.first == b.WhiteKingSquare()))
            return true;
    }
    return false;
}

// Whether the white bishop or knight on the square is won by one of its n attackers.
bool MinorWon(const TChessboard& b, int square, const unsigned char* list, int n, bool queenRule)
{
    const int f = square & 7, r = square >> 3;
    for (int i = 0; i < n; ++i) {
        const int a = list[i] & TB::ATTACKER_SQUARE;
        const unsigned char p = b.m_arBoard[a];
        if (queenRule && p != BQ) continue;
        if (IsBlackPawnCode(p)) return true;
        if (p == BK) {
            if (!b.IsSquareAttackedByWhite<true>((char)f, (char)r)) return true;
            continue;
        }
        if (FigureWinsMinor(b, square, a, n)) return true;
    }
    return false;
}

// Whether Black, to move with its only queen attacked, should count only the queen's gains.
bool QueenUnderAttack(const TChessboard& b)
{
    return b.m_arPieceCount[TB::PC_BQ] == 1 && !b.IsWhiteToMove() &&
           b.IsAttackOnBlackQueen<false>();
}

}  // namespace

template <bool Reserved, bool QueenCondition>
char TChessboard::GetMostValuableCapturableWhiteFigure(char*) const
{
    // In check: the checker, or what the black king can take.
    if (m_chBlackKingChecker != NO_SQUARE) {
        int best = -1;
        const int c = m_chBlackKingChecker;
        if (c != 64 && IsWhiteFigure(m_arBoard[c])) {
            unsigned char list[32];
            const int n = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                   EXCL_BATTERIES>((char)(c & 7), (char)(c >> 3),
                                                                   list);
            const unsigned char kind = m_arBoard[c] & PT_MASK;
            const bool rule = QueenCondition && (kind == PT_BISHOP || kind == PT_KNIGHT) &&
                              QueenUnderAttack(*this);
            for (int i = 0; i < n; ++i) {
                const int a = list[i] & ATTACKER_SQUARE;
                if (rule && m_arBoard[a] != BQ) continue;
                bool won;
                if (n == 1) {
                    won = DefenceWithout<INCL_PINNED, INCL_BATTERIES>(*this, c, a).usable == 0;
                } else {
                    won = FigureWinsMinor(*this, c, a, n);
                }
                if (won) {
                    best = c;
                    break;
                }
            }
        }
        const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
        TLiftedByte king(*this, BlackKingSquare());
        for (int f = kf - 1; f <= kf + 1; ++f)
            for (int r = kr - 1; r <= kr + 1; ++r) {
                if ((f == kf && r == kr) || !OnBoard(f, r)) continue;
                const int s = Sq(f, r);
                if (!IsWhiteFigure(m_arBoard[s])) continue;
                if (best >= 0 && ValueOf(m_arBoard[s]) <= ValueOf(m_arBoard[best])) continue;
                if (!IsSquareAttackedByWhite_DontUsePositions<true>((char)f, (char)r)) best = s;
            }
        return (char)best;
    }
    // Out of check: queens, rooks, bishops, knights, each kind from a1 up.
    const unsigned char kinds[4] = {WQ, WR, WB, WN};
    const int counts[4] = {PC_WQ, PC_WR, PC_WB, PC_WN};
    const bool rule = QueenCondition && QueenUnderAttack(*this);
    for (int k = 0; k < 4; ++k) {
        int left = m_arPieceCount[counts[k]];
        for (int s = 0; s < 64 && left > 0; ++s) {
            if (m_arBoard[s] != kinds[k]) continue;
            --left;
            unsigned char list[32];
            const int n = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                   EXCL_BATTERIES>((char)(s & 7), (char)(s >> 3),
                                                                   list);
            if (n == 0) continue;
            const bool won = k < 2 ? HeavyWon(*this, s, list, n, k == 0)
                                   : MinorWon(*this, s, list, n, rule);
            if (won) return (char)s;
        }
    }
    return -1;
}

template <bool Reserved>
unsigned char TChessboard::GetUncoveredFigures(unsigned char square, unsigned char* targets,
                                               unsigned char* attackers) const
{
    const unsigned char* c = m_arPieceCount;
    if ((!c[PC_WQ] && !c[PC_WR] && !c[PC_WB]) || m_arBoard[square]) return 0;
    const int s = square;
    int n = 0;
    // The black figure beyond the square, seen from the white line piece on w.
    auto judge = [&](int w) {
        if (WhitePinnedFor(*this, w, s)) return;
        const int df = Sgn((s & 7) - (w & 7)), dr = Sgn((s >> 3) - (w >> 3));
        const int y = FirstOccupied(m_arBoard, s & 7, s >> 3, df, dr);
        if (y < 0 || !IsBlackNonPawn(m_arBoard[y])) return;
        if (__CanWhiteAdvantageouslyCapture<false>((char)(y & 7), (char)(y >> 3),
                                                   (unsigned char)w) < 0)
            return;
        targets[n] = (unsigned char)y;
        attackers[n] = (unsigned char)w;
        ++n;
    };
    if (m_bWhiteFigureSquaresValid) {
        // Files and ranks first (the queen, then the rooks), then diagonals (the queen, then
        // the bishops); each piece must see the square over empty squares.
        unsigned char queens[2], rooks[2], bishops[2];
        const int nq = WhiteSquaresOf(*this, WQ, queens);
        const int nr = WhiteSquaresOf(*this, WR, rooks);
        const int nb = WhiteSquaresOf(*this, WB, bishops);
        for (int i = 0; i < nq; ++i)
            if (SeesStraight(m_arBoard, queens[i], s)) judge(queens[i]);
        for (int i = 0; i < nr; ++i)
            if (SeesStraight(m_arBoard, rooks[i], s)) judge(rooks[i]);
        for (int i = 0; i < nq; ++i)
            if (SeesDiagonal(m_arBoard, queens[i], s) && queens[i] != s) judge(queens[i]);
        for (int i = 0; i < nb; ++i)
            if (SeesDiagonal(m_arBoard, bishops[i], s) && bishops[i] != s) judge(bishops[i]);
    } else {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const int w = FirstOccupied(m_arBoard, s & 7, s >> 3, df, dr);
                if (w < 0) continue;
                const unsigned char p = m_arBoard[w];
                if (df && dr ? IsWhiteBishopLike(p) && p != WR : IsWhiteRookLike(p) && p != WB)
                    judge(w);
            }
    }
    return (unsigned char)n;
}

char TChessboard::IsBlackUncoverForAdvantageousCapture() const
{
    // White must first answer a check.
    if (m_chWhiteKingChecker != NO_SQUARE) return -1;
    const int s = m_lastMove.from, sf = s & 7, sr = s >> 3;
    // A white line piece on one side of the emptied square, a black figure on the other.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int x = FirstOccupied(m_arBoard, sf, sr, df, dr);
            if (x < 0) continue;
            const unsigned char px = m_arBoard[x];
            const bool fits = df && dr ? px == WB || px == WQ : px == WR || px == WQ;
            if (!fits || WhitePinnedFor(*this, x, s)) continue;
            const int y = FirstOccupied(m_arBoard, sf, sr, -df, -dr);
            if (y < 0 || !IsBlackFigureCode(m_arBoard[y])) continue;
            // Worth more than the white piece, or undefended.
            if (ValueOf(px) < ValueOf(m_arBoard[y])) return (char)y;
            TTakenOffWithChecks lifted(*this, x);
            if (!CouldBlackCapture<false, 0, false>((char)(y & 7), (char)(y >> 3))) return (char)y;
        }
    return -1;
}

template char TChessboard::GetMostValuableCapturableWhiteFigure<false, false>(char*) const;
template char TChessboard::GetMostValuableCapturableWhiteFigure<false, true>(char*) const;
template unsigned char TChessboard::GetUncoveredFigures<true>(unsigned char, unsigned char*,
                                                              unsigned char*) const;
