// How likely and how timely a white promotion is: whether a pawn will promote whatever Black
// does and in how many moves, whether it walks straight up, whether a promotion just made
// should rather have waited, and whether a white king move guards a promotion square.
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

constexpr unsigned char kNotLikely = 255;

bool BlackOn(const TChessboard& b, int x, int y)
{
    return OnBoard(x, y) && IsBlackPiece(b.m_arBoard[Sq(x, y)]);
}

// Whether the seventh-rank pawn on (f, 6) has a promotion onto a square Black cannot take
// on (or where the black king's capture is covered): push first, then the captures.
bool PromotesSafelyNow(const TChessboard& b, int f)
{
    const unsigned char checker = b.m_chWhiteKingChecker;
    const bool inCheck = checker != NO_SQUARE;
    auto safe = [&](int g) {
        TLiftedByte lifted(b, Sq(f, 6));
        if (!b.IsSquareAttackedByBlack<true>((char)g, 7)) return true;
        return KingDistance(b.m_posBlackKing, Sq(g, 7)) == 1 &&
               b.IsSquareAttackedByWhite_DontUsePositions<true>((char)g, 7);
    };
    if (!inCheck && !b.m_arBoard[Sq(f, 7)] && safe(f)) return true;
    for (int g : {f - 1, f + 1})
        if (BlackOn(b, g, 7) && (!inCheck || checker == Sq(g, 7)) && safe(g)) return true;
    return false;
}

// Whether Black has pieces that can fight the pawn on the square: rooks and queens, or
// bishops unless the sixth-rank pawn's every move leaves Black without a stop. Under the rule
// that keeps blocked black figures blocked only the unblocked ones count; knights never do.
bool HasCounterplay(const TChessboard& b, int pawn)
{
    const unsigned char* c = b.m_arPieceCount;
    const bool kept = (b.m_nSpecialHeuristics & TB::SH_DONTLETFIGUREUNBLOCK) != 0;
    const int majors = kept ? b.GetUnblockedBlackQueens() + b.GetUnblockedBlackRooks()
                            : c[TB::PC_BQ] + c[TB::PC_BR];
    if (majors) return true;
    const int bishops = kept ? b.GetUnblockedBlackBishops() : c[TB::PC_BB];
    if (!bishops) return false;
    return !((pawn >> 3) == 5 && !b.CanBlackPreventWhitePawnFromSafePromotionAfter((char)pawn));
}

// Whether the pawn walks up its file over squares Black neither holds nor fights for.
bool WalksUp(const TChessboard& b, int f, int r)
{
    for (int k = r + 1; k <= 7; ++k) {
        if (IsBlackPiece(b.m_arBoard[Sq(f, k)])) return false;
        const bool white = b.IsSquareAttackedByWhite<true>((char)f, (char)k);
        if (white && b.IsSquareAttackedByBlack<false>((char)f, (char)k)) return false;
        if (!white && b.IsSquareAttackedByBlack<true>((char)f, (char)k)) return false;
    }
    return true;
}

}  // namespace

unsigned char TChessboard::IsPromotionVeryLikely(bool tryCaptures) const
{
    if (!m_arPieceCount[PC_WP]) return kNotLikely;
    // Black to move: after a pass, or after the first evasion that can be made.
    if (!IsWhiteToMove()) {
        if (!m_nPliesLeft) return kNotLikely;
        TChessboard local;
        if (m_chBlackKingChecker == NO_SQUARE) {
            TChessboard* copy = MakeChildCopy(local);
            PassTurn(*copy);
            return copy->IsPromotionVeryLikely(tryCaptures);
        }
        TMove evasions[kSideMoves];
        const unsigned char n = FindMoves4BlackWhenChecked(evasions);
        for (int i = 0; i < n; ++i) {
            TChessboard* child = nullptr;
            const signed char made = TryBlackMove(*this, evasions[i], local, child);
            if (made == 0) continue;
            if (made < 0) return kNotLikely;
            return child->IsPromotionVeryLikely(tryCaptures);
        }
        return 1;
    }
    // White to move: the pawns on the fifth rank and higher.
    unsigned char best = kNotLikely;
    for (int s = 32; s < 56; ++s) {
        if (m_arBoard[s] != WP) continue;
        const int f = s & 7, r = s >> 3;
        if (r == 6 && PromotesSafelyNow(*this, f)) return 1;
        if (!HasCounterplay(*this, s) && WalksUp(*this, f, r)) {
            best = (unsigned char)std::min<int>(best, 7 - r);
            continue;
        }
        // A capture Black cannot answer on the spot.
        if (!tryCaptures) continue;
        for (int g : {f - 1, f + 1}) {
            if (!BlackOn(*this, g, r + 1)) continue;
            if (CouldBlackCapture<false, 0, false>((char)g, (char)(r + 1))) continue;
            if (r == 6) {
                best = 1;
                continue;
            }
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove capture{(unsigned char)s, (unsigned char)Sq(g, r + 1), 0, 0};
            if (child->MakeWhiteMove<0, false, false>(capture) &&
                child->IsPromotionVeryLikely(false) != kNotLikely)
                best = (unsigned char)std::min<int>(best, 7 - r);
        }
    }
    return best;
}

unsigned char TChessboard::IsPromotionVeryLikelyAfterCaptureOn(char square) const
{
    const int x = (unsigned char)square;
    const unsigned char* c = m_arPieceCount;
    // Black's last figure, or none, on the square.
    const int figures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    if (figures > 1 || (figures == 1 && !IsBlackFigureCode(m_arBoard[x]))) return kNotLikely;
    // The white king takes it safely.
    if (KingDistance(m_posWhiteKing, x) != 1) return kNotLikely;
    {
        TLiftedByte lifted(*this, WhiteKingSquare());
        if (IsSquareAttackedByBlack<true>((char)(x & 7), (char)(x >> 3))) return kNotLikely;
    }
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove take{WhiteKingSquare(), (unsigned char)x, 0, 0};
    if (!child->MakeWhiteMove<0, false, false>(take)) return kNotLikely;
    return child->IsPromotionVeryLikely(true);
}

bool TChessboard::IsWhitePawnLikelyToPromoteDirectly(char square) const
{
    const int f = (unsigned char)square & 7, r = (unsigned char)square >> 3;
    if ((m_nPliesLeft + 1) / 2 < 6 - r) return false;
    unsigned char list[32];
    for (int k = r + 1; k <= 7; ++k) {
        if (m_arBoard[Sq(f, k)]) return false;
        if (IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                (char)f, (char)k, list))
            return false;
        if (KingDistance(m_posBlackKing, Sq(f, k)) == 1 &&
            !IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                (char)f, (char)k, list))
            return false;
    }
    return true;
}

bool TChessboard::WhiteHaveMoreThanOnePromotablePawn(char square) const
{
    const int r = (unsigned char)square >> 3;
    if (r >= 7) return false;
    for (int s = Sq(0, r); s < 56; ++s) {
        if (s == (unsigned char)square || m_arBoard[s] != WP) continue;
        // Each pawn's own next rank, not the next rank of the pawn passed in: the most
        // advanced pawn ranks a pawn on its starting rank level with one on the rank above,
        // so a second-rank pawn may come in while another pawn stands on the third rank,
        // whose push square would then be that pawn's own, occupied square.
        const int f = s & 7, y = (s >> 3) + 1;
        if (!m_arBoard[Sq(f, y)] && !IsSquareAttackedByBlack<true>((char)f, (char)y)) return true;
        for (int g : {f - 1, f + 1})
            if (BlackOn(*this, g, y) && !IsSquareAttackedByBlack<true>((char)g, (char)y)) return true;
    }
    return false;
}

void TChessboard::GetWhitePawnsNearPromo(TCustomSetOfSquares<23>& set) const
{
    set.Clear();
    for (int s = 48; s < 56; ++s)
        if (m_arBoard[s] == WP) set.Insert((unsigned char)s);
}

template <bool bSkipCaptureTest>
signed char TChessboard::ShouldWhitePromoBePostponed() const
{
    const int t = m_lastMove.to, tf = t & 7, tr = t >> 3;
    const unsigned char c = m_chBlackKingChecker;
    // The move uncovered a check: the piece waits only if the king could simply take it.
    if (c < 128 && c != t) {
        if (KingDistance(m_posBlackKing, t) != 1) return 0;
        TLiftedByte lifted(*this, BlackKingSquare());
        return IsSquareAttackedByWhite_DontUsePositions<true>((char)tf, (char)tr) ? 0 : 1;
    }
    if (!bSkipCaptureTest && !CouldBlackCapture<false, 0, false>((char)tf, (char)tr))
        return (signed char)CouldSingleWhiteFigureUnderCaptureCheckSafelyBeforePromo();
    // Black's real attackers of the new piece.
    unsigned char black[32], white[32];
    const unsigned char nB =
        IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)tf, (char)tr, black);
    const unsigned char realB = GetRealAttackersInclBtrs(nB, black, (char)t);
    if (realB > 1) return 1;
    // White's defenders, and Black's first direct attacker.
    const unsigned char nW =
        IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)tf, (char)tr, white);
    int a = -1;
    for (int i = 0; i < nB && a < 0; ++i)
        if (black[i] < 64) a = black[i];
    // On the parent, before the promotion: could White have taken that attacker, or put a
    // piece between it and the square? Without a parent or an attacker, no.
    auto parentAnswers = [&](char mode) {
        const TChessboard* parent = m_pParent;
        if (!parent || a < 0) return false;
        if (parent->CouldWhiteCapture((char)(a & 7), (char)(a >> 3))) return true;
        if (mode == 1) {
            if (!AreAligned(a & 7, a >> 3, tf, tr)) return false;
            return parent->CanWhiteMoveInBetween<true, false, 1, true>((char)a, (char)t, nullptr) != 0;
        }
        if ((m_arBoard[a] & (PT_BISHOP | PT_ROOK)) == 0 || (m_arBoard[a] & PT_KNIGHT)) return false;
        return parent->CanWhiteMoveInBetween<true, false, 2, true>((char)a, (char)t, nullptr) != 0;
    };
    if (KingDistance(m_posBlackKing, t) == 1) {
        // The black king next to the new piece.
        const int kw = KingDistance(m_posWhiteKing, t) == 1 ? 1 : 0;
        if (realB == 0 || nW + kw < 2 || GetRealAttackersInclBtrs(nW, white, (char)t) + kw < 2) return 1;
        if (parentAnswers(1)) return 1;
        return (signed char)CouldSingleWhiteFigureUnderCaptureCheckSafelyBeforePromo();
    }
    // The black king away from it.
    const unsigned char d =
        nB < 2 ? IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>((char)tf, (char)tr, white)
               : IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>((char)tf, (char)tr, white);
    if (d == 0) return 1;
    if (parentAnswers(2)) return 1;
    return (signed char)CouldSingleWhiteFigureUnderCaptureCheckSafelyBeforePromo();
}

unsigned char TChessboard::CouldSingleWhiteFigureUnderCaptureCheckSafelyBeforePromo() const
{
    const int t = m_lastMove.to;
    // The one white figure (the moved piece aside) Black could win.
    int single = -1;
    for (int s = 0; s < 64; ++s) {
        if (s == t || !IsWhiteFigureCode(m_arBoard[s]) || !CouldBlackCaptureAdvantageously<true>((char)s))
            continue;
        if (single >= 0) return 0;
        single = s;
    }
    const TChessboard* parent = m_pParent;
    if (single < 0 || !parent) return 0;
    // The parent's child slot is this node's own record: keep a copy to put back.
    const TChessboard saved = *this;
    auto restore = [&] { const_cast<TChessboard&>(*this) = saved; };
    unsigned char answer = 0;
    if (KingDistance(parent->m_posBlackKing, t) == 2) {
        TMove checks[80];
        const unsigned char n =
            parent->CanWhiteSafelyCheck<false, false, false, -1, false, true, false>((unsigned char)single, checks);
        for (int i = 0; i < n && !answer; ++i)
            if (!parent->CanBlackKingApproachIfMove<false>((char)t, checks[i])) answer = (unsigned char)(single + 64);
    } else if (parent->CanWhiteSafelyCheck<false, false, false, 1, false, true, false>((unsigned char)single, nullptr)) {
        answer = (unsigned char)(single + 64);
    }
    restore();
    return answer;
}

template <bool Reserved>
bool TChessboard::MoveByWhiteKingHelpsPromote() const
{
    const int kf = m_posWhiteKing.x;
    if (m_posWhiteKing.y < 6 || !m_pParent) return false;
    // The seventh-rank pawns beside the king whose promotion square it now guards.
    for (int g : {kf - 1, kf + 1}) {
        if (g < 0 || g > 7 || m_arBoard[Sq(g, 6)] != WP || IsWhitePiece(m_arBoard[Sq(g, 7)])) continue;
        if (BlackOn(*this, g - 1, 7) || BlackOn(*this, g + 1, 7)) continue;
        const int q = Sq(g, 7);
        if (KingDistance(m_pParent->m_posWhiteKing, q) == 1) continue;
        if (IsBlackPiece(m_arBoard[q])) {
            if (!IsSquareAttackedByBlack<true>((char)g, 7) &&
                CanBlackAttack<ANSWER_ONLY, 0, true, false, false>((char)g, 7, nullptr, -1) == 0)
                return true;
        } else if (!m_arBoard[q]) {
            unsigned char list[32];
            if (IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)g, 7, list) != 1)
                continue;
            TMove moves[kSideMoves];
            if (CanBlackAttack<FILL_MOVES, 1, true, false, false>((char)g, 7, moves,
                                                                 (signed char)(list[0] & ATTACKER_SQUARE)) == 0)
                return true;
        }
    }
    return false;
}

template signed char TChessboard::ShouldWhitePromoBePostponed<false>() const;
template signed char TChessboard::ShouldWhitePromoBePostponed<true>() const;
template bool TChessboard::MoveByWhiteKingHelpsPromote<false>() const;
