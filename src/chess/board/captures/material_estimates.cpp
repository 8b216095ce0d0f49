// Summaries of the material situation: which black figures hang, which one is most worth
// attacking or most exposed, and whether losing a figure would cost White too much.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

// A black figure by its code, 0x84 or above: a bishop, rook, queen or knight, and also a black
// pawn held by the no-advance mark (0xA2), which counts at a pawn's value.
bool IsBlackFigureCode(unsigned char p)
{
    return p >= BB;
}

// A defended black figure White still wins: a white pawn attacks it, or it is a queen with a
// usable white attacker worth less than a queen's trade. A defended held pawn is never won so:
// a white pawn that takes it is taken back, a pawn for a pawn, and calling that a win would
// list a gain that is none.
bool WinsDefendedFigure(const TChessboard& b, int s)
{
    const char f = (char)(s & 7), r = (char)(s >> 3);
    if (IsHeldBlackPawnCode(b.m_arBoard[s])) return false;
    if (b.WhitePawnAttacks(f, r)) return true;
    if (b.m_arBoard[s] != BQ) return false;
    unsigned char list[32];
    const int n = b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS,
                                             TB::INCL_BATTERIES>(f, r, list);
    for (int i = 0; i < n; ++i)
        if (list[i] < 64 && ValueOf(b.m_arBoard[list[i]]) < 6) return true;
    return false;
}

int FigureMaterial(const unsigned char* c, int queens, int rooks, int bishops, int knights)
{
    return 9 * c[queens] + 5 * c[rooks] + 3 * (c[bishops] + c[knights]);
}

}  // namespace

template <TChessboard::EOneIsEnough OneIsEnough>
unsigned char TChessboard::FindUndefendedBlackFigures(unsigned char* squares,
                                                      unsigned char* flags) const
{
    int n = 0;
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = m_arBoard[s];
        if (!IsBlackFigureCode(p)) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        unsigned char flag;
        unsigned char list[32];
        if (IsSquareAttackedByBlack<true>(f, r)) {
            // Defended: only a pawn's attack, or a cheap attacker of a queen, wins it.
            if (!WinsDefendedFigure(*this, s)) continue;
            flag = 1;
        } else if constexpr (OneIsEnough == ONE_IS_ENOUGH) {
            if (!IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                    f, r, list))
                continue;
            flag = 0;
        } else {
            // Undefended and attacked: won when the cheapest attacker is worth less.
            const int a =
                IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    f, r, list);
            if (!a) continue;
            int cheapest = list[0];
            for (int i = 1; i < a; ++i)
                if (ValueOf(m_arBoard[list[i]]) < ValueOf(m_arBoard[cheapest])) cheapest = list[i];
            flag = ValueOf(m_arBoard[cheapest]) < ValueOf(p);
            // A single attacker that does not gain: a defender behind it on the line counts.
            if (a == 1 && !flag) {
                TLiftedByte attacker(*this, cheapest);
                if (IsSquareAttackedByBlack<true>(f, r)) continue;
            }
        }
        if constexpr (OneIsEnough == ONE_IS_ENOUGH) {
            return 1;
        } else {
            squares[n] = (unsigned char)s;
            flags[n] = flag;
            ++n;
        }
    }
    return (unsigned char)n;
}

unsigned char TChessboard::GetPosOfTheMostValuableBlackFigureUnderAttack() const
{
    const struct {
        unsigned char code;
        int count;
    } kinds[4] = {{BQ, PC_BQ}, {BR, PC_BR}, {BB, PC_BB}, {BN, PC_BN}};
    for (const auto& kind : kinds) {
        if (!m_arPieceCount[kind.count]) continue;
        for (int s = 0; s < 64; ++s)
            if (m_arBoard[s] == kind.code && __CanWhiteAdvantageouslyCapture<false>(
                                                 (char)(s & 7), (char)(s >> 3), NO_SQUARE) != -1)
                return (unsigned char)s;
    }
    return NO_SQUARE;
}

unsigned char TChessboard::GetMostVulnerableBlackFigure() const
{
    const unsigned char* c = m_arPieceCount;
    // The most valuable kind present.
    auto ofKind = [&](unsigned char p) {
        if (c[PC_BQ]) return p == BQ;
        if (c[PC_BR]) return p == BR;
        return p == BB || p == BN;
    };
    const int present = c[PC_BQ] ? c[PC_BQ] : c[PC_BR] ? c[PC_BR] : c[PC_BB] + c[PC_BN];
    if (!present) return NO_SQUARE;
    // Its only piece, else the first on an open line to the king, else the first.
    const int k = BlackKingSquare();
    int first = -1;
    for (int s = 0; s < 64; ++s) {
        if (!ofKind(m_arBoard[s])) continue;
        if (present == 1) return (unsigned char)s;
        if (first < 0) first = s;
        if (SeesAlong(m_arBoard, s, k)) return (unsigned char)s;
    }
    return first < 0 ? NO_SQUARE : (unsigned char)first;
}

bool TChessboard::WillFigureLossBeHighForWhite() const
{
    const unsigned char* c = m_arPieceCount;
    const int fw = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    const int hw = c[PC_WQ] + c[PC_WR];
    const int fb = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    const int hb = c[PC_BQ] + c[PC_BR];
    // One or two white figures.
    if (fw == 1) return true;
    if (fw == 2 && (hw == 0 || fb + (hb >= 2) > 3)) return true;
    // With the black king kept on the edge, three black pawns close to promotion, a pawn held
    // by the no-advance mark among them: it still promotes by its captures. That the sum of
    // free figure material below takes it in as well counts nothing twice, since this test
    // answers on its own.
    if ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && fb > 0) {
        int pawns = 0;
        for (int s = 0; s < 24; ++s) pawns += IsBlackPawnCode(m_arBoard[s]);
        if (pawns >= 3) return true;
    }
    // Enough black figure material, enough of it free to move.
    if (FigureMaterial(c, PC_BQ, PC_BR, PC_BB, PC_BN) < 11) return false;
    int mobile = 0;
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = m_arBoard[s];
        if (!IsBlackFigureCode(p)) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        if (!IsBlackFigureAbsolutelyPinned(f, r) && !IsBlackFigureAbsolutelyBlocked<false>(f, r))
            mobile += ValueOf(p);
    }
    if (mobile < 11) return false;
    if (mobile < 3 * FigureMaterial(c, PC_WQ, PC_WR, PC_WB, PC_WN) / 2) return false;
    // And room for the black king.
    return GetFreeAroundBlackKing(nullptr) > 2;
}

namespace {

// Whether a piece of one of the two codes (the second may be 0), from a1 up, is one that
// `takes` finds takeable.
template <class TTakes>
bool AnyTakeable(const TChessboard& b, unsigned char code, unsigned char code2, TTakes takes)
{
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = b.m_arBoard[s];
        if (p && (p == code || p == code2) && takes(s)) return true;
    }
    return false;
}

// The most the side to move can win at once (9 for a promotion or a queen taken, 5 for a
// rook, 3 for a bishop or knight, 1 for a pawn), looked for only down to the value `least`
// (at least 1): 0 when nothing worth that much can be won. White's queens and rooks come from
// the figure list when it is valid. A black pawn held by the no-advance mark is a pawn here:
// White wins a pawn by taking it, and on the second rank it promotes by its captures. Black's
// pawn count leaves it out, so the board is scanned for Black's pawns whatever that count says.
unsigned char HighestMaterialChangeFrom(const TChessboard& b, int least)
{
    const unsigned char* c = b.m_arPieceCount;
    const unsigned char* board = b.m_arBoard;
    if (b.IsWhiteToMove()) {
        // A promotion at once, then Black's pieces White can take, the most valuable first.
        for (int s = 48; s < 56; ++s)
            if (board[s] == WP && b.CanWhitePromoteImmediately<true, false, false>((char)s)) return 9;
        auto takes = [&](int s) { return b.CouldWhiteCapture((char)(s & 7), (char)(s >> 3)); };
        if (c[TChessboard::PC_BQ] && AnyTakeable(b, BQ, 0, takes)) return 9;
        if (least > 5) return 0;
        if (c[TChessboard::PC_BR] && AnyTakeable(b, BR, 0, takes)) return 5;
        if (least > 3) return 0;
        if ((c[TChessboard::PC_BB] || c[TChessboard::PC_BN]) && AnyTakeable(b, BB, BN, takes)) return 3;
        if (least > 1) return 0;
        return AnyTakeable(b, BP, BP | BLACK_PAWN_NO_ADVANCE, takes) ? 1 : 0;
    }
    // Black the same way.
    for (int s = 8; s < 16; ++s)
        if (IsBlackPawnCode(board[s]) &&
            b.CanBlackPromoteImmediately<true, false>((unsigned char)s))
            return 9;
    auto takes = [&](int s) { return b.CouldBlackCapture<false, 0, false>((char)(s & 7), (char)(s >> 3)); };
    unsigned char majors[10];
    for (int i = 0, n = WhiteSquaresOf(b, WQ, majors); i < n; ++i)
        if (takes(majors[i])) return 9;
    if (least > 5) return 0;
    for (int i = 0, n = WhiteSquaresOf(b, WR, majors); i < n; ++i)
        if (takes(majors[i])) return 5;
    if (least > 3) return 0;
    if ((c[TChessboard::PC_WB] || c[TChessboard::PC_WN]) && AnyTakeable(b, WB, WN, takes)) return 3;
    if (least > 1) return 0;
    return c[TChessboard::PC_WP] && AnyTakeable(b, WP, 0, takes) ? 1 : 0;
}

}  // namespace

unsigned char TChessboard::GetHighestPossibleMaterialChange() const
{
    return HighestMaterialChangeFrom(*this, 1);
}

bool TChessboard::IsPossibleMaterialChangeAtLeast(int least) const
{
    if (least <= 0) return true;
    if (least > 9) return false;
    return HighestMaterialChangeFrom(*this, least) >= least;
}

bool TChessboard::IsLastBlackFigureUnderAttack(char square) const
{
    const unsigned char* c = m_arPieceCount;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] > 1) return false;
    if (!(c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN]) || !c[PC_WP]) return false;
    const char f = (char)(square & 7), r = (char)((unsigned char)square >> 3);
    if (!IsSquareAttackedByWhite<true>(f, r) || IsSquareAttackedByBlack<true>(f, r)) return false;
    // White must also be on its way to a new queen.
    for (int s = 8; s < 56; ++s)
        if (m_arBoard[s] == WP && CanWhitePawnBeConsideredAdvanced<1>((char)s)) return true;
    return false;
}

template unsigned char TChessboard::FindUndefendedBlackFigures<TChessboard::ALL_ATTACKERS>(
    unsigned char*, unsigned char*) const;
template unsigned char TChessboard::FindUndefendedBlackFigures<TChessboard::ONE_IS_ENOUGH>(
    unsigned char*, unsigned char*) const;
