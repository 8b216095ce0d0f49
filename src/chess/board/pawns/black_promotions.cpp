// Black's promotions: at once with a queen White cannot take, with a safe check, with the
// material they win after a possible exchange on the promotion square, surely within two moves,
// and very likely.
#include "chess/board/core/chessboard.h"

#include <utility>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

constexpr unsigned char kQueenType = PT_QUEEN;

// The least valuable piece among the listed squares (the first of equal values); its value.
int LeastValue(const TChessboard& b, const unsigned char* list, int n)
{
    int best = 0;
    for (int i = 0; i < n; ++i) {
        const int v = ValueOf(b.m_arBoard[list[i] & TB::ATTACKER_SQUARE]);
        if (i == 0 || v < best) best = v;
    }
    return best;
}

// Whether every square strictly between a and b (on one line) is empty.
bool LineOpen(const TChessboard& b, int a, int c)
{
    return IsPathClear(b.m_arBoard, a & 7, a >> 3, c & 7, c >> 3);
}

}  // namespace

template <bool bSafe, bool bReserved>
bool TChessboard::CanBlackPromoteImmediately(unsigned char square) const
{
    static_assert(bSafe && !bReserved, "only the safe form exists");
    const int s = square, f = s & 7;
    if (m_chBlackKingChecker == NO_SQUARE) {
        // The push, then the captures, each onto a square White cannot take on with the pawn
        // gone from its square. A pawn held by the no-advance mark has no push (the move maker
        // refuses it), so it promotes only by its captures.
        const bool pushes = !IsHeldBlackPawnCode(m_arBoard[s]);
        const int targets[3] = {pushes ? s - 8 : -1, f ? s - 9 : -1, f != 7 ? s - 7 : -1};
        for (int i = 0; i < 3; ++i) {
            const int t = targets[i];
            if (t < 0) continue;
            if (i == 0 ? m_arBoard[t] != 0 : !(m_arBoard[t] & WHITE)) continue;
            bool covered;
            {
                TLiftedByte lifted(*this, s);
                covered = CouldWhiteCapture((char)(t & 7), 0);
            }
            if (!covered && !IsBlackMoveStoppedByPin(*this, f, 1, t & 7, 0)) return true;
        }
        return false;
    }
    // In check: only taking a checker on the first rank next to the pawn's file promotes.
    const int c = m_chBlackKingChecker;
    if (c >= 8) return false;
    if (!((f && c == s - 9) || (f != 7 && c == s - 7))) return false;
    bool covered;
    {
        TLiftedByte lifted(*this, s);
        covered = CouldWhiteCapture((char)(c & 7), 0);
    }
    return !covered && !IsBlackMoveStoppedByPin(*this, f, 1, c & 7, 0);
}

template <bool bCheckNotRequired, bool bEstimateExchange>
std::pair<bool, unsigned char> TChessboard::CanBlackPromoteSafelyWithCheck(char file, char rank,
                                                                           char toFile,
                                                                           char toRank) const
{
    static_assert(bCheckNotRequired, "the checking form has one switch");
    const int pawn = Sq(file, rank), target = Sq(toFile, toRank);
    if (m_chBlackKingChecker != NO_SQUARE && m_chBlackKingChecker != target) return {false, 0};
    if (IsBlackMoveStoppedByPin(*this, file, rank, toFile, toRank)) return {false, 0};
    TLiftedByte lifted(*this, pawn);
    unsigned char white[32], black[32];
    const int w = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
        toFile, toRank, white);
    const bool kingNear = KingDistance(m_posWhiteKing, target) == 1;
    if (!w && !(kingNear && !IsSquareAttackedByBlack<true>(toFile, toRank))) return {true, 8};
    if constexpr (!bEstimateExchange) {
        return {false, 0};
    } else {
        const int b = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                               EXCL_BATTERIES>(toFile, toRank, black);
        const bool blackKingNear = KingDistance(m_posBlackKing, target) == 1;
        const int wv = w ? ValueOf(m_arBoard[white[0] & ATTACKER_SQUARE]) : 0;
        if (w + kingNear == 1) {
            if (!b) {
                if (w && blackKingNear) return {true, (unsigned char)(wv - 1)};
                return blackKingNear ? std::pair<bool, unsigned char>{true, 8}
                                     : std::pair<bool, unsigned char>{false, 0};
            }
            if (!w) return {true, 8};
            return {true, (unsigned char)(wv - 1)};
        }
        if (!b) return {false, 0};
        const int bv = LeastValue(*this, black, b);
        if (bv < wv) return {true, (unsigned char)(wv - bv - 1)};
        return {false, 0};
    }
}

template <bool bCheckNotRequired>
bool TChessboard::CanBlackPromoteSafelyWithCheck(char file, char rank, char toFile,
                                                 char toRank) const
{
    static_assert(!bCheckNotRequired, "the form without check returns the gain as well");
    const int pawn = Sq(file, rank), target = Sq(toFile, toRank);
    const int king = WhiteKingSquare(), bk = BlackKingSquare();
    // In check: take the checker, or block with a queen the pinned checker cannot take.
    if (m_chBlackKingChecker != NO_SQUARE) {
        const int c = m_chBlackKingChecker;
        if (c >= 64) return false;
        if (c != target) {
            const unsigned char kind = m_arBoard[c] & PT_MASK;
            if (kind == PT_KNIGHT || kind == PT_PAWN) return false;
            if (!IsSquareBetween((unsigned char)target, (unsigned char)c, (unsigned char)bk))
                return false;
            if (!InternalIsWhitePinned((char)(c & 7), (char)(c >> 3), toFile, toRank)) return false;
        }
    }
    // The pawn's own pin.
    if (IsBlackMoveStoppedByPin(*this, file, rank, toFile, toRank)) return false;
    // The new queen sees the white king over empty squares.
    if (!AreAligned(toFile, toRank, king & 7, king >> 3) || target == king) return false;
    TLiftedByte lifted(*this, pawn);
    if (!LineOpen(*this, target, king)) return false;
    // Nobody but the king can take it, and the king only when it is undefended.
    unsigned char white[32];
    if (IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
            toFile, toRank, white))
        return false;
    return KingDistance(king, target) > 1 || IsSquareAttackedByBlack<true>(toFile, toRank);
}

bool TChessboard::CanBlackPromoteSafelyWithCheck(char square) const
{
    const int s = (unsigned char)square, f = s & 7;
    // No push for a pawn held by the no-advance mark: it promotes by its captures alone.
    const bool pushes = !IsHeldBlackPawnCode(m_arBoard[s]);
    if (pushes && !m_arBoard[s - 8] && CanBlackPromoteSafelyWithCheck<false>((char)f, 1, (char)f, 0))
        return true;
    if (f && (m_arBoard[s - 9] & WHITE) &&
        CanBlackPromoteSafelyWithCheck<false>((char)f, 1, (char)(f - 1), 0))
        return true;
    return f != 7 && (m_arBoard[s - 7] & WHITE) &&
           CanBlackPromoteSafelyWithCheck<false>((char)f, 1, (char)(f + 1), 0);
}

bool TChessboard::CanBlackPromoteSafelyWithCheck() const
{
    // Black's pawns of either kind: the pawn count leaves out a pawn held by the no-advance
    // mark, which promotes by a capture, so the board is asked.
    if (!HasAnyBlackPawn()) return false;
    for (int s = 8; s < 16; ++s)
        if (IsBlackPawnCode(m_arBoard[s]) && CanBlackPromoteSafelyWithCheck((char)s)) return true;
    return false;
}

template <bool bEstimateExchange>
unsigned char TChessboard::CanBlackPromoteSafely(char square, TMove* moves) const
{
    const int s = (unsigned char)square, f = s & 7;
    int best = 0, n = 0;
    for (int side = -1; side <= 1; side += 2) {
        const int t = s - 8 + side, g = f + side;
        if (g < 0 || g > 7 || !(m_arBoard[t] & WHITE)) continue;
        const auto r =
            CanBlackPromoteSafelyWithCheck<true, bEstimateExchange>((char)f, 1, (char)g, 0);
        if (!r.first) continue;
        if (moves) {
            PutMove(moves + n++, s, t, kQueenType);
        } else {
            const int v = r.second + ValueOf(m_arBoard[t]);
            if (v > best) best = v;
        }
    }
    // A pawn held by the no-advance mark has no push: it promotes by its captures alone.
    if (best < 8 && !IsHeldBlackPawnCode(m_arBoard[s]) && !m_arBoard[s - 8]) {
        const auto r =
            CanBlackPromoteSafelyWithCheck<true, bEstimateExchange>((char)f, 1, (char)f, 0);
        if (r.first) {
            if (moves) PutMove(moves + n++, s, s - 8, kQueenType);
            else if (r.second >= best) best = r.second;
        }
    }
    return (unsigned char)(moves ? n : best);
}

template <bool bEstimateExchange>
unsigned char TChessboard::CanBlackPromoteSafely() const
{
    unsigned char best = 0;
    for (int s = 8; s < 16; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        const unsigned char v = CanBlackPromoteSafely<bEstimateExchange>((char)s, nullptr);
        if (v > best) best = v;
    }
    return best;
}

unsigned char TChessboard::IsBlackPromotionSure() const
{
    for (int s = 8; s < 16; ++s)
        if (IsBlackPawnCode(m_arBoard[s]) && CanBlackPromoteImmediately<true, false>((unsigned char)s))
            return (unsigned char)s;
    // The tests below promote by a push, in check onto the square in front and otherwise by a
    // step to the second rank and the push from there: a plain pawn's moves, for a pawn held by
    // the no-advance mark never steps straight on.
    if (m_chBlackKingChecker != NO_SQUARE) {
        for (int s = 8; s < 16; ++s)
            if (m_arBoard[s] == BP && IsBlackPromotionSureWhenChecked((char)s))
                return (unsigned char)s;
        return 255;
    }
    if (m_nPliesLeft == 1) return 255;
    for (int s = 16; s < 64; ++s) {
        if (m_arBoard[s] != BP) continue;
        if (s > 23) return 255;
        const int f = s & 7;
        // The white king beside the promotion square, which Black holds together with the
        // square in front of it, and no other white piece reaches either.
        if (m_posWhiteKing.y == 0 && std::abs(m_posWhiteKing.x - f) == 1) {
            bool sure;
            {
                TLiftedByte lifted(*this, s);
                unsigned char list[32];
                sure = IsSquareAttackedByBlack<true>((char)f, 1) &&
                       IsSquareAttackedByBlack<true>((char)f, 0) &&
                       !IsBlackMoveStoppedByPin(*this, f, 2, f, 1) &&
                       !IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH,
                                                 EXCL_BATTERIES>((char)f, 1, list) &&
                       !IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH,
                                                 EXCL_BATTERIES>((char)f, 0, list);
            }
            if (sure) return (unsigned char)s;
        }
        // A step to the second rank after which White can neither cover the promotion
        // square, nor come to attack it, nor check.
        int candidates[3], nc = 0;
        if (f && (m_arBoard[Sq(f - 1, 1)] & WHITE) && !m_arBoard[Sq(f - 1, 0)])
            candidates[nc++] = f - 1;
        if (f != 7 && (m_arBoard[Sq(f + 1, 1)] & WHITE) && !m_arBoard[Sq(f + 1, 0)])
            candidates[nc++] = f + 1;
        if (!m_arBoard[Sq(f, 1)] && !m_arBoard[Sq(f, 0)]) candidates[nc++] = f;
        for (int i = 0; i < nc; ++i) {
            const int x = candidates[i];
            if (IsSquareAttackedByWhite<true>((char)x, 1)) continue;
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove move{(unsigned char)s, (unsigned char)Sq(x, 1), 0, 0};
            if (child->MakeBlackMove<0, false, false>(move, false) <= 0) continue;
            if (!child->IsSquareAttackedByWhite<true>((char)x, 0) &&
                !child->CanWhiteAttack<false, INCL_KING, false, false>((char)x, 0, nullptr) &&
                !child->CanWhiteCheck())
                return (unsigned char)s;
        }
    }
    return 255;
}

bool TChessboard::IsBlackPromotionSureWhenChecked(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    if (KingDistance(m_posWhiteKing, s) <= 2 && m_posWhiteKing.y < r + 2) return false;
    if (!(m_arPieceCount[PC_WQ] | m_arPieceCount[PC_WR] | m_arPieceCount[PC_WB] |
          m_arPieceCount[PC_WN]))
        return true;
    unsigned char list[32];
    return !IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
               (char)f, 0, list) &&
           !IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
               (char)f, 1, list);
}

// A push onto the empty promotion square: a plain pawn's move, so the pawn count, which leaves
// out a pawn held by the no-advance mark, hides no pawn the test would find.
bool TChessboard::BlackHavePawnVeryLikelyToPromote() const
{
    if (!m_arPieceCount[PC_BP]) return false;
    for (int f = 0; f < 8; ++f) {
        const int s = Sq(f, 1);
        if (m_arBoard[s] != BP || m_arBoard[f]) continue;
        if (!IsWhiteToMove()) {
            if (!IsBlackMoveStoppedByPin(*this, f, 1, f, 0)) return true;
            continue;
        }
        if (CouldWhiteCapture((char)f, 1)) continue;
        // The promotion square with the pawn gone and White's king taken as not in check.
        bool promotionSquareTaken;
        TChessboard& self = const_cast<TChessboard&>(*this);
        const unsigned char checker = m_chWhiteKingChecker;
        {
            TTakenOff off(*this, s);
            self.m_chWhiteKingChecker = NO_SQUARE;
            promotionSquareTaken = CouldWhiteCapture((char)f, 0);
        }
        self.m_chWhiteKingChecker = checker;
        if (promotionSquareTaken) continue;
        bool defended;
        {
            TLiftedByte lifted(*this, s);
            defended = IsSquareAttackedByBlack<true>((char)f, 0);
        }
        bool attacked;
        if (defended) {
            attacked = CanWhiteSafelyAttackIfTakeOff<false>((signed char)f, 0, (signed char)s);
        } else {
            TTakenOff off(*this, s);
            attacked = CanWhiteSafelyAttack<true>((char)f, 0);
        }
        if (!attacked) return true;
    }
    return false;
}

template bool TChessboard::CanBlackPromoteImmediately<true, false>(unsigned char) const;
template bool TChessboard::CanBlackPromoteSafelyWithCheck<false>(char, char, char, char) const;
template std::pair<bool, unsigned char>
TChessboard::CanBlackPromoteSafelyWithCheck<true, true>(char, char, char, char) const;
template std::pair<bool, unsigned char>
TChessboard::CanBlackPromoteSafelyWithCheck<true, false>(char, char, char, char) const;
template unsigned char TChessboard::CanBlackPromoteSafely<true>(char, TMove*) const;
template unsigned char TChessboard::CanBlackPromoteSafely<false>(char, TMove*) const;
template unsigned char TChessboard::CanBlackPromoteSafely<true>() const;
template unsigned char TChessboard::CanBlackPromoteSafely<false>() const;
