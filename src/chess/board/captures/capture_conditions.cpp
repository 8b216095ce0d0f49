// Side conditions of White's captures: a capturing piece that alone guards a black pawn's
// promotion square or the black king's flight squares, a figure the white king could come to
// defend, and a white piece that alone defends another.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether the white piece on `from` attacks (or defends) the square by its movement.
bool PieceReaches(const TChessboard& b, int from, int square)
{
    return b.IsSquareAttackedBy<TB::INCL_PINNED, false, TB::INCL_KING, TB::EXCL_PINNED,
                                TB::EXCL_BATTERIES>((unsigned char)square, (unsigned char)from);
}

bool IsWhiteFigure(unsigned char p)
{
    return p == WB || p == WR || p == WQ || p == WN;
}

}  // namespace

bool TChessboard::CanWhiteCaptureWithoutBeingDrawnAwayFromDefence(char from, char to) const
{
    const int f = (unsigned char)from, t = (unsigned char)to;
    // Black pawns on the second rank with a free promotion square. A pawn held by the
    // no-advance mark never steps onto the empty square below it (the move maker refuses the
    // push), so White's guard of that square holds nothing back from it.
    for (int s = 8; s <= 15; ++s) {
        const unsigned char pawn = m_arBoard[s];
        if (!IsBlackPawnCode(pawn) || IsHeldBlackPawnCode(pawn) || s == t || m_arBoard[s - 8]) continue;
        const int p = s - 8;
        const char pf = (char)(p & 7), pr = (char)(p >> 3);
        // Only the capturer guards the promotion square.
        unsigned char list[32];
        if (IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                pf, pr, list) != 1 ||
            list[0] != f)
            continue;
        // After the capture, played by hand, White must still cover the square or check.
        TSavedNode saved(*this);
        TChessboard& b = saved.Board();
        const unsigned char mover = b.m_arBoard[f], taken = b.m_arBoard[t];
        b.TakePieceOff((char)f, mover);
        if (taken) b.TakePieceOff((char)t, taken);
        b.RestorePiece((char)t, mover);
        const bool stoppable =
            b.IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                pf, pr, list) != 0 ||
            b.IsSquareAttackedByWhite<true>(b.m_posBlackKing.x, b.m_posBlackKing.y);
        // A pawn that can no longer be stopped.
        if (!stoppable) return false;
    }
    return true;
}

bool TChessboard::IsWhitePieceTooBusyToCapture(char from, char to) const
{
    const int f = (unsigned char)from, t = (unsigned char)to;
    const bool promotes = m_arBoard[f] == WP && ((t >> 3) == 0 || (t >> 3) == 7);
    const TMove move{(unsigned char)f, (unsigned char)t, (unsigned char)(promotes ? PT_QUEEN : 0),
                     0};
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    bool released = false;
    // The black king's neighbours the capturer alone holds.
    for (int nf = kf - 1; nf <= kf + 1; ++nf)
        for (int nr = kr - 1; nr <= kr + 1; ++nr) {
            if ((nf == kf && nr == kr) || !OnBoard(nf, nr)) continue;
            const int n = Sq(nf, nr);
            const unsigned char p = m_arBoard[n];
            if (p && (n == f || !IsWhiteFigure(p))) continue;
            if (!PieceReaches(*this, f, n) ||
                IsSquareAttackedByWhiteIfMove<true>((char)nf, (char)nr, move))
                continue;
            // A white figure it alone defends there gives up at once.
            if (p) return true;
            released = true;
        }
    // A released flight square costs as much as Black then wins.
    if (!released) return false;
    const auto [value, square] = CanBlackCaptureIfMove<true, 2, true>(move);
    (void)square;
    return value != 0 && value >= ValueOf(m_arBoard[t]);
}

template <bool Reserved>
bool TChessboard::CanWhiteKingDefendCapturableFigure() const
{
    char figures[16];
    const int n = GetWhiteFigures<-1>(figures);
    const int k = WhiteKingSquare();
    for (int i = 0; i < n; ++i) {
        const int s = (unsigned char)figures[i];
        const char sf = (char)(s & 7), sr = (char)(s >> 3);
        if (KingDistance(k, s) != 2) continue;
        // One black attacker, pinned or not, no white defender, and pressure on the king.
        unsigned char list[32];
        if (IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                sf, sr, list) != 1 ||
            IsSquareAttackedByWhite<true>(sf, sr) ||
            IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                sf, sr, list) != 1 ||
            !WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(sf, sr))
            continue;
        // A square next to both that Black does not hold with the white king lifted.
        TCustomSetOfSquares<23> between;
        GetSquaresInBetween((unsigned char)k, (unsigned char)s, between);
        TLiftedByte king(*this, k);
        for (int j = 0; j < between.Size(); ++j)
            if (!IsSquareAttackedByBlack<true>((char)(between[j] & 7), (char)(between[j] >> 3)))
                return true;
    }
    return false;
}

unsigned char TChessboard::IsWhitePieceTheOnlyDefender(char square) const
{
    // The white pieces the piece defends.
    unsigned char defended[8];
    const int n = GetWhitePiecesAttackedBy<false>((unsigned char)square, defended);
    for (int i = 0; i < n; ++i) {
        const int q = defended[i] & ATTACKER_SQUARE;
        const char qf = (char)(q & 7), qr = (char)(q >> 3);
        // Black must attack it.
        unsigned char list[32];
        const int m =
            IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(qf, qr,
                                                                                            list);
        int attackers = 0;
        for (int j = 0; j < m; ++j) attackers += list[j] < 64;
        const bool kingOnly = !attackers && KingDistance(m_posBlackKing, q) == 1;
        if (!attackers && !kingOnly) continue;
        // Exactly one defender; against the king alone pinned and hidden ones count too.
        const int w =
            IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(qf, qr,
                                                                                            list);
        int defenders = 0;
        for (int j = 0; j < w; ++j) defenders += kingOnly || list[j] < 64;
        defenders += KingDistance(m_posWhiteKing, q) == 1;
        if (defenders == 1) return (unsigned char)q;
    }
    return NO_SQUARE;
}

template bool TChessboard::CanWhiteKingDefendCapturableFigure<true>() const;

namespace {

// The number of black figures (bishops, rooks, queens, knights) that can move, counted up to
// `limit`: pins are honoured, a rook, bishop or queen needs more than one square, and whether
// the black king is in check is not considered.
int BlackFiguresThatCanMove(const TChessboard& b, int limit)
{
    int n = 0;
    for (int s = 0; s < 64 && n < limit; ++s) {
        const unsigned char p = b.m_arBoard[s];
        if (!(p & BLACK) || !(p & (PT_BISHOP | PT_ROOK | PT_KNIGHT))) continue;
        n += b.CanBlackFigureMove<true, false, true>((char)(s & 7), (char)(s >> 3));
    }
    return n;
}

}  // namespace

bool TChessboard::CanWhiteSafelyRecaptureAfterCaptureOnAndHaveGoodPos(char square) const
{
    const int s = (unsigned char)square;
    const char sf = (char)(s & 7), sr = (char)(s >> 3);
    auto figures = [](const TChessboard& b) {
        const unsigned char* c = b.m_arPieceCount;
        return c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    };
    auto majors = [](const TChessboard& b) {
        return b.m_arPieceCount[PC_WQ] + b.m_arPieceCount[PC_WR];
    };
    // Enough white material, the major count telling what the move left, and Black's
    //    figures all but immobile.
    const unsigned char p = m_arBoard[s];
    const int lastRank = sr == 7;
    if (figures(*this) - IsWhiteFigure(p) + lastRank < 4) return false;
    if (majors(*this) + lastRank == (p > 0x47)) return false;
    if (BlackFiguresThatCanMove(*this, 2) > 1) return false;
    // Black's captures on the square.
    TMove captures[64];
    const int n = FindMoves4BlackOn<false, false>((signed char)s, captures);
    // Each capture on a copy; one White cannot win after settles it against White.
    const TReplySweep sweep = SweepBlackReplies(*this, captures, n, [&](TChessboard& child, int) {
        // A good recapture.
        TMove recaptures[64];
        const int m = child.FindMoves4WhiteOn<false, false>((signed char)s, recaptures);
        return !AnyWhiteMovePicked(child, recaptures, m, [&](TChessboard& grand, int) {
            return majors(grand) >= 1 && figures(grand) >= 4 &&
                   !grand.CouldBlackCapture<false, 0, false>(sf, sr) &&
                   grand.WhiteFiguresAttackingBlackKingNeighbourhood<false, false, EXCL_PINNED>(
                       nullptr) >= 3 &&
                   BlackFiguresThatCanMove(grand, 1) == 0;
        });
    });
    // Every capture answered.
    return sweep == TReplySweep::Exhausted;
}
