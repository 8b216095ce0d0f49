// White's safe promotions: whether one promotion keeps the new queen (with or without a
// check) and what it gains, the best safe promotion of a pawn or of all, whether a promotion
// is advantageous, and whether White can promote safely after an exchange, after every black
// reply or within two moves; two small tests around promotions.
#include <algorithm>

#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

namespace {

inline bool WhiteAttacks(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByWhite<true>((char)(sq & 7), (char)(sq >> 3));
}

// Black's first attacker of the square without the king, pinned pieces and batteries; -1 none.
inline int BlackAttacker(const TChessboard& b, int sq)
{
    unsigned char list[32];
    return b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                      TB::EXCL_BATTERIES>((char)(sq & 7), (char)(sq >> 3), list)
               ? list[0] & TB::ATTACKER_SQUARE
               : -1;
}

// Whether the new piece on `to` stays: no black piece but the king attacks it, and the black
// king is not next to it or White covers it. The pawn is lifted by the caller.
inline bool NewPieceStays(const TChessboard& b, int to)
{
    if (BlackAttacker(b, to) >= 0) return false;
    return KingDistance(b.BlackKingSquare(), to) > 1 || WhiteAttacks(b, to);
}

}  // namespace

template <bool bCheckNotRequired, bool bIgnoreOwnCheck>
bool TChessboard::CanWhitePromoteSafelyWithCheck(char file, char rank, char toFile,
                                                 char toRank) const
{
    const int from = Sq(file, rank), to = Sq(toFile, toRank);
    // A promotion in check must block it with a checker that is pinned to its own king.
    if (!bIgnoreOwnCheck && m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != to) {
        const int c = m_chWhiteKingChecker;
        if (c == 64) return false;
        if (!IsSquareBetween((unsigned char)to, (unsigned char)c, WhiteKingSquare())) return false;
        if (!BlackPinnedFor(*this, c, to)) return false;
    }
    if (WhitePinnedFor(*this, from, to)) return false;
    TLiftedByte pawn(*this, from);
    // A discovered check keeps the queen unless the black king can take it unguarded.
    if (WouldWhiteMoveBeDiscoveredCheck((signed char)from, (signed char)to))
        return KingDistance(BlackKingSquare(), to) > 1 || WhiteAttacks(*this, to);
    // Otherwise the queen must check from the square.
    if (!bCheckNotRequired) {
        const int king = BlackKingSquare();
        if (!AreAligned(toFile, toRank, king & 7, king >> 3)) return false;
        if (!IsPathClear(m_arBoard, toFile, toRank, king & 7, king >> 3)) return false;
    }
    return NewPieceStays(*this, to);
}

template <bool bCheckNotRequired, bool bReturnGain, bool bIgnoreOwnCheck>
std::pair<bool, unsigned char> TChessboard::__CanWhitePromoteSafelyWithCheck(char file, char rank,
                                                                             char toFile,
                                                                             char toRank) const
{
    static_assert(bCheckNotRequired && bReturnGain && !bIgnoreOwnCheck,
                  "only the form true, true, false exists");
    const int from = Sq(file, rank), to = Sq(toFile, toRank);
    const std::pair<bool, unsigned char> refused{false, 0};
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != to) return refused;
    if (WhitePinnedFor(*this, from, to)) return refused;
    TLiftedByte pawn(*this, from);
    const int attacker = BlackAttacker(*this, to);
    const int v = attacker >= 0, k = KingDistance(BlackKingSquare(), to) == 1;
    if (!v && (!k || WhiteAttacks(*this, to))) return {true, 8};
    unsigned char defenders[32];
    const int d = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        toFile, toRank, defenders);
    // One attacker.
    if (v + k == 1) {
        if (d == 0 && KingDistance(WhiteKingSquare(), to) != 1) return refused;
        if (k) return {true, 8};
        return {true, (unsigned char)(ValueOf(m_arBoard[attacker]) - 1)};
    }
    // The black king and another attacker: the exchange must pay. Without pins and
    //    batteries listed every defender entry is a direct one.
    if (d == 0) return refused;
    int w = 255;
    for (int i = 0; i < d; ++i)
        if (defenders[i] < 64 && ValueOf(m_arBoard[defenders[i]]) < w)
            w = ValueOf(m_arBoard[defenders[i]]);
    const int b = ValueOf(m_arBoard[attacker]);
    if (w < b) return {true, (unsigned char)(b - w - 1)};
    return refused;
}

template <bool bCheckNotRequired>
unsigned char TChessboard::CanWhitePromoteSafely(char square, TMove* moves) const
{
    static_assert(bCheckNotRequired, "only the plain form exists");
    const int sq = (unsigned char)square, f = sq & 7, r = sq >> 3;
    int g = 0, c = 0;
    // The captures, left first.
    for (int side = -1; side <= 1; side += 2) {
        if (f + side < 0 || f + side > 7) continue;
        const int to = sq + 8 + side;
        if (!(m_arBoard[to] & BLACK)) continue;
        const auto safe = __CanWhitePromoteSafelyWithCheck<true, true, false>(
            (char)f, (char)r, (char)(f + side), (char)(r + 1));
        if (!safe.first) continue;
        if (moves) {
            moves[c++] = TMove{(unsigned char)sq, (unsigned char)to, PT_QUEEN, 0};
        } else {
            const int gain = safe.second + ValueOf(m_arBoard[to]);
            if (gain > g) g = gain;
        }
    }
    // The push, unless a capture already keeps a queen's worth.
    if (g < 8 && !m_arBoard[sq + 8]) {
        const auto safe = __CanWhitePromoteSafelyWithCheck<true, true, false>((char)f, (char)r,
                                                                             (char)f, (char)(r + 1));
        if (safe.first) {
            if (moves) moves[c++] = TMove{(unsigned char)sq, (unsigned char)(sq + 8), PT_QUEEN, 0};
            else if (safe.second > g) g = safe.second;
        }
    }
    return (unsigned char)(moves ? c : g);
}

template <bool bCheckNotRequired>
unsigned char TChessboard::CanWhitePromoteSafely() const
{
    static_assert(bCheckNotRequired, "only the plain form exists");
    unsigned char best = 0;
    for (int sq = 48; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        const unsigned char g = CanWhitePromoteSafely<true>((char)sq, nullptr);
        if (g > best) best = g;
    }
    return best;
}

unsigned char TChessboard::CanWhitePromoteSafely(TMove* moves) const
{
    int n = 0;
    for (int sq = 48; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        const int f = sq & 7;
        const int targets[3] = {sq + 8, f > 0 ? sq + 7 : -1, f < 7 ? sq + 9 : -1};
        for (int i = 0; i < 3; ++i) {
            const int t = targets[i];
            if (t < 0 || (i == 0 ? m_arBoard[t] != 0 : !(m_arBoard[t] & BLACK))) continue;
            if (!CanWhitePromoteSafelyWithCheck<true, false>((char)f, 6, (char)(t & 7), 7)) continue;
            if (!moves) return 1;
            moves[n++] = TMove{(unsigned char)sq, (unsigned char)t, PT_QUEEN, 0};
        }
    }
    return (unsigned char)n;
}

bool TChessboard::CanWhitePromoteAdvantageously(char from, char to) const
{
    const int f = (unsigned char)from, t = (unsigned char)to;
    const char tf = (char)(t & 7), tr = (char)(t >> 3);
    if (WhitePinnedFor(*this, f, t)) return false;
    const bool kingNear = KingDistance(BlackKingSquare(), t) == 1;
    int n, j = 0, cheapest = -1;
    {
        TLiftedByte pawn(*this, f);
        unsigned char list[32];
        n = IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(tf, tr,
                                                                                           list);
        for (int i = 0; i < n; ++i) {
            if (list[i] >= 64) continue;
            ++j;
            if (cheapest < 0 || ValueOf(m_arBoard[list[i]]) < ValueOf(m_arBoard[cheapest]))
                cheapest = list[i];
        }
        // Nobody but perhaps the king attacks the square.
        if (!j) return !kingNear || IsSquareAttackedByWhite_DontUsePositions<true>(tf, tr);
        // Only a rook or queen is worth the queen.
        if (!(m_arBoard[cheapest] & PT_ROOK)) return false;
        if (j != 1 || kingNear) return WhitePawnAttacks(tf, tr);
    }
    TTakenOff pawn(*this, f);
    TTakenOff attacker(*this, cheapest);
    unsigned char list[32];
    if (n < 2)
        return IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                   tf, tr, list) != 0;
    return IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
               tf, tr, list) != 0;
}

bool TChessboard::CanWhitePromoteSafelyAfterExchangeOn(char square) const
{
    const int x = (unsigned char)square;
    bool pawn = false;
    for (int s = 48; s < 64; ++s) pawn = pawn || m_arBoard[s] == WP;
    if (!pawn || m_nPliesLeft < 3) return false;
    TMove captures[32];
    const int n = FindCaptureMoves4WhiteOn<EXCL_KING>((char)x, captures);
    return AnyWhiteMovePicked(*this, captures, n, [x](TChessboard& child, int) {
        TMove recaptures[32];
        const int m = child.FindCaptureMoves4BlackOn<EXCL_KING>((char)x, recaptures);
        if (!m) return true;
        bool anyLegal = false;
        return short_mates::EveryReplyAnswered(
            child, recaptures, m, anyLegal,
            [](const TChessboard& next) { return next.CanWhitePromoteSafely(nullptr) != 0; });
    });
}

bool TChessboard::CanWhitePromoteSafelyAfterAnyBlackMove() const
{
    TMove replies[kSideMoves];
    const int n = short_mates::GenerateReplies(*this, replies);
    bool anyLegal = false;
    if (!short_mates::EveryReplyAnswered(*this, replies, n, anyLegal, [](const TChessboard& next) {
            return next.CanWhitePromoteSafely(nullptr) != 0;
        }))
        return false;
    return anyLegal || m_chBlackKingChecker != NO_SQUARE;
}

bool TChessboard::CanWhitePromoteSafelyInTwoMoves() const
{
    if (CanWhitePromoteSafely(nullptr)) return true;
    // The sixth-rank pawns' moves, then checks, threats and captures that threaten mate.
    TMove candidates[kSideMoves];
    int n = 0;
    for (int s = 40; s < 48; ++s)
        if (m_arBoard[s] == WP) n += FindMoves4WhiteByIndex<false, false>((unsigned char)s, candidates + n);
    n = AppendMovesThatThreatMateOrCheck<0, true, true, 1, false, 0>((unsigned char)n, candidates, (unsigned char)std::min(kSideMoves, 255));
    n = AppendCaptureMovesThatThreatMate<false, false, true, -1, 0>((unsigned char)n, candidates, (unsigned char)std::min(kSideMoves, 255));
    return AnyWhiteMovePicked(*this, candidates, n, [](TChessboard& child, int) {
        return child.CanWhitePromoteSafelyAfterAnyBlackMove();
    });
}

bool TChessboard::CanWhiteBlockAttackOnPromoSquare(char square) const
{
    const int p = (unsigned char)square;
    // A single black attacker on the eighth rank, two or more files away.
    unsigned char list[32];
    if (IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            (char)(p & 7), (char)(p >> 3), list) != 1)
        return false;
    const int a = list[0] & ATTACKER_SQUARE;
    if ((a >> 3) != 7 || std::abs((a & 7) - (p & 7)) < 2) return false;
    // A white move onto the square next to p towards the attacker that leaves it covered
    //    by at most one black piece.
    const int s = p + ((a & 7) > (p & 7) ? 1 : -1);
    TMove moves[kSideMoves];
    const int n = FindMoves4WhiteOn<true, false>((signed char)s, moves);
    for (int i = 0; i < n; ++i)
        if (IsSquareAttackedByBlack3IfMove<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                (char)(s & 7), (char)(s >> 3), list, moves[i]) < 2)
            return true;
    return false;
}

bool TChessboard::IsStaleMateAfterCapturedPromotion(char file, char rank,
                                                    const unsigned char* squares,
                                                    unsigned char n) const
{
    if (m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] + m_arPieceCount[PC_BB] + m_arPieceCount[PC_BN])
        return false;
    const int pawnSq = Sq(file, rank), front = Sq(file, rank - 1);
    if (m_arBoard[front]) return false;
    // Every other black pawn must be stuck, one held by the no-advance mark too: its capture
    // gives Black a move. The pawn count leaves held pawns out, so it must not close the scan
    // on them; a held pawn needs no occupied square below it, having no push.
    if (m_arPieceCount[PC_BP] + HeldBlackPawnCount() > 1)
        for (int s = 8; s < 64; ++s) {
            if (!IsBlackPawnCode(m_arBoard[s]) || s == pawnSq) continue;
            if (m_arBoard[s] == BP && !m_arBoard[s - 8]) return false;
            if (m_arBoard[s] == BP && n && s - 8 == squares[0]) return false;
            for (int side = -1; side <= 1; side += 2) {
                const int x = (s & 7) + side;
                if (x < 0 || x > 7) continue;
                const int c = s - 8 + side;
                if (!(m_arBoard[c] & WHITE)) continue;
                if (n <= 1 && n && c == squares[0]) continue;
                return false;
            }
        }
    TLiftedByte pawn(*this, pawnSq);
    if (!n) return true;
    // Each listed white piece in turn steps in front of the pawn.
    TChessboard& b = const_cast<TChessboard&>(*this);
    const unsigned char valid = m_bWhiteFigureSquaresValid;
    bool free = false;
    for (int i = 0; i < n && !free; ++i) {
        const int s = squares[i];
        b.m_bWhiteFigureSquaresValid = 0;
        b.m_arBoard[front] = m_arBoard[s];
        b.m_arBoard[s] = 0;
        free = AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x,
                                         (unsigned char)m_posBlackKing.y) != 0;
        b.m_arBoard[s] = m_arBoard[front];
        b.m_arBoard[front] = 0;
        b.m_bWhiteFigureSquaresValid = valid;
    }
    return !free;
}

template bool TChessboard::CanWhitePromoteSafelyWithCheck<false, false>(char, char, char, char) const;
template bool TChessboard::CanWhitePromoteSafelyWithCheck<true, false>(char, char, char, char) const;
template bool TChessboard::CanWhitePromoteSafelyWithCheck<false, true>(char, char, char, char) const;
template std::pair<bool, unsigned char>
TChessboard::__CanWhitePromoteSafelyWithCheck<true, true, false>(char, char, char, char) const;
template unsigned char TChessboard::CanWhitePromoteSafely<true>(char, TMove*) const;
template unsigned char TChessboard::CanWhitePromoteSafely<true>() const;

bool TChessboard::WhiteHaveSafelyPromotablePawn() const
{
    for (int sq = 48; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        const int f = FileOf(sq);
        int targets[3], n = 0;
        if (!m_arBoard[sq + 8]) targets[n++] = sq + 8;
        if (f > 0 && (m_arBoard[sq + 7] & BLACK)) targets[n++] = sq + 7;
        if (f < 7 && (m_arBoard[sq + 9] & BLACK)) targets[n++] = sq + 9;
        TLiftedByte pawn(*this, sq);
        for (int i = 0; i < n; ++i)
            if (KingDistance(m_posBlackKing, targets[i]) > 1 &&
                !IsSquareAttackedByBlack<false>((char)FileOf(targets[i]), (char)RankOf(targets[i])))
                return true;
    }
    return false;
}
