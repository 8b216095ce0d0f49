// White's promotions with check: safe ones now, after a given white move, after any black reply
// or after taking the black figure that stops them; promotions with check that keep the queen
// out of pure capture; immediate ones; and the fights around a black king that stands next to
// White's promotion squares.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

namespace {

constexpr unsigned char kQueen = PT_QUEEN;

// Whether a new white queen on the target checks the black king, the pawn on its square lifted
// for the walk.
bool NewQueenChecks(const TChessboard& b, int pawn, int target)
{
    const int k = b.BlackKingSquare();
    if (k == target || !AreAligned(target & 7, target >> 3, k & 7, k >> 3)) return false;
    TLiftedByte lifted(b, pawn);
    return IsPathClear(b.m_arBoard, target & 7, target >> 3, k & 7, k >> 3);
}

// The white king in check by a piece on the eighth rank, itself on the eighth rank, with the
// square strictly between them (a push there blocks the check).
bool PushBlocksCheck(const TChessboard& b, int target)
{
    const int c = b.m_chWhiteKingChecker, k = b.WhiteKingSquare();
    return c < 64 && (c >> 3) == 7 && (k >> 3) == 7 &&
           TChessboard::IsSquareBetween((unsigned char)target, (unsigned char)c, (unsigned char)k);
}

bool PawnStepPinned(const TChessboard& b, int pawn, int target)
{
    return IsWhiteMoveStoppedByPin(b, pawn & 7, pawn >> 3, target & 7, target >> 3);
}

}  // namespace

template <bool bIgnoreOwnCheck>
bool TChessboard::CanWhitePromoteSafelyWithCheck(char square) const
{
    const int s = (unsigned char)square, f = s & 7;
    if (!m_arBoard[Sq(f, 7)] &&
        CanWhitePromoteSafelyWithCheck<false, bIgnoreOwnCheck>((char)f, 6, (char)f, 7))
        return true;
    for (int g = f - 1; g <= f + 1; g += 2)
        if (g >= 0 && g <= 7 && (m_arBoard[Sq(g, 7)] & BLACK) &&
            CanWhitePromoteSafelyWithCheck<false, bIgnoreOwnCheck>((char)f, 6, (char)g, 7))
            return true;
    return false;
}

unsigned char TChessboard::CanWhitePromoteSafelyWithCheck() const
{
    for (int s = 48; s < 56; ++s)
        if (m_arBoard[s] == WP && CanWhitePromoteSafelyWithCheck<false>((char)s)) return (unsigned char)s;
    return 0;
}

unsigned char TChessboard::CouldWhitePromoteSafelyWithCheckIfItWereNotUnderCheck() const
{
    for (int s = 48; s < 56; ++s)
        if (m_arBoard[s] == WP && CanWhitePromoteSafelyWithCheck<true>((char)s)) return (unsigned char)s;
    return 0;
}

unsigned char TChessboard::CanWhitePromoteSafelyWithCheckIfMove(TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CanWhitePromoteSafelyWithCheck();
}

bool TChessboard::CanWhitePromoteSafelyWithCheckAfterAnyBlackResponse() const
{
    TMove replies[kSideMoves];
    const int n = short_mates::GenerateReplies(*this, replies);
    bool anyMade = false;
    if (!short_mates::EveryReplyAnswered(*this, replies, n, anyMade, [](const TChessboard& next) {
            return next.CanWhitePromoteSafelyWithCheck() != 0;
        }))
        return false;
    return anyMade || m_chBlackKingChecker != NO_SQUARE;
}

bool TChessboard::CanWhitePromoteSafelyWithCheckIfCaptureBlackFigureThatPreventsWhitePromo(
    char square) const
{
    TMove moves[kSideMoves];
    const int n = FindMoves4WhiteOn<true, false>((signed char)square, moves);
    for (int i = 0; i < n; ++i) {
        if (WillWhiteMoveCheck<true>(moves[i])) {
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove move = moves[i];
            if (child->MakeWhiteMove<0, false, false>(move) &&
                child->CanWhitePromoteSafelyWithCheckAfterAnyBlackResponse())
                return true;
        } else if (CanWhitePromoteSafelyWithCheckIfMove(moves[i])) {
            return true;
        }
    }
    return false;
}

bool TChessboard::CanWhitePromoteWithCheckNoPureEnPrise(char square) const
{
    const int s = (unsigned char)square, f = s & 7;
    const bool inCheck = m_chWhiteKingChecker != NO_SQUARE;
    // The push.
    const int push = Sq(f, 7);
    if (!m_arBoard[push] && (!inCheck || PushBlocksCheck(*this, push)) &&
        !PawnStepPinned(*this, s, push)) {
        if (WouldWhiteMoveBeDiscoveredCheck((signed char)s, (signed char)push)) {
            if (KingDistance(m_posBlackKing, push) > 1) return true;
            TLiftedByte lifted(*this, s);
            if (IsSquareAttackedByWhite_DontUsePositions<true>((char)f, 7)) return true;
        } else if (NewQueenChecks(*this, s, push)) {
            const TMove m{(unsigned char)s, (unsigned char)push, kQueen, 0};
            if (!CanBlackCaptureIfMove<0, false, false>((char)push, m) ||
                CouldWhiteCaptureIfMove((char)push, m))
                return true;
        }
    }
    // The captures: a check is enough, the queen's safety does not matter.
    for (int g = f - 1; g <= f + 1; g += 2) {
        if (g < 0 || g > 7) continue;
        const int t = Sq(g, 7);
        if (!(m_arBoard[t] & BLACK) || (inCheck && m_chWhiteKingChecker != t)) {
            if (g > f) return false;
            continue;
        }
        if (PawnStepPinned(*this, s, t)) {
            if (g > f) return false;
            continue;
        }
        if (WouldWhiteMoveBeDiscoveredCheck((signed char)s, (signed char)t) ||
            NewQueenChecks(*this, s, t))
            return true;
    }
    return false;
}

bool TChessboard::CanWhitePromoteWithCheckNoPureEnPrise() const
{
    for (int s = 48; s < 56; ++s)
        if (m_arBoard[s] == WP && CanWhitePromoteWithCheckNoPureEnPrise((char)s)) return true;
    return false;
}

template <bool bNeighbourhoodAttackSuffices>
bool TChessboard::CanWhitePromoteImmediatelyWithCheck(char square) const
{
    const int s = (unsigned char)square, f = s & 7;
    // The new queen's lines are walked with the pawn gone from its square.
    const auto qualifies = [&](int t) {
        if (NewQueenChecks(*this, s, t)) return true;
        if constexpr (bNeighbourhoodAttackSuffices) {
            TLiftedByte lifted(*this, s);
            return QueenAttacksBlackKingsNeighborhood((char)t);
        }
        return false;
    };
    const auto lostThere = [&](int t) {
        TLiftedByte lifted(*this, s);
        return CouldBlackCapture<false, 0, false>((char)(t & 7), 7);
    };
    const int checker = m_chWhiteKingChecker;
    if (checker == NO_SQUARE) {
        const int targets[3] = {f, f - 1, f + 1};
        for (int g : targets) {
            if (g < 0 || g > 7) continue;
            const int t = Sq(g, 7);
            if (g == f ? m_arBoard[t] != 0 : !(m_arBoard[t] & BLACK)) continue;
            if (qualifies(t) && !lostThere(t) && !PawnStepPinned(*this, s, t)) return true;
        }
        return false;
    }
    // In check: only by taking a checker on the eighth rank.
    if (checker >= 64 || (checker >> 3) != 7 || std::abs((checker & 7) - f) != 1) return false;
    if (!qualifies(checker) || lostThere(checker)) return false;
    return !PawnStepPinned(*this, s, checker);
}

bool TChessboard::CanWhiteCheckEnablingPromo() const
{
    const int kf = m_posBlackKing.x, bk = BlackKingSquare();
    if (m_posBlackKing.y != 6) return false;
    int squares[2], np = 0;
    for (int x = kf - 1; x <= kf + 1; x += 2)
        if (x >= 0 && x <= 7 && m_arBoard[Sq(x, 6)] == WP) squares[np++] = Sq(x, 7);
    if (!np) return false;
    TMove checks[kSideMoves];
    TMove* const end = FindWhiteMovesThatCheck(checks);
    const int n = FilterOutIllegalWhiteMoves(checks, (unsigned char)(end - checks));
    for (int i = 0; i < n; ++i) {
        const TMove& m = checks[i];
        if (WillWhiteMoveBeDiscoveredCheck<false>(m)) return true;
        for (int j = 0; j < np; ++j)
            if (squares[j] != m.to && WillWhiteMoveBeDiscoveredAttackOn<false>(m, (signed char)squares[j]))
                return true;
        if (CanBlackCaptureIfMove<0, true, false>((char)m.to, m)) continue;
        if (np == 2) return true;
        const int p = squares[0];
        if (IsSquareAttackedByWhiteIfMoveAndTakeOff<true>((unsigned char)p, m, (unsigned char)bk))
            return true;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = m;
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        TChessboard local2;
        TChessboard* next = child->MakeChildCopy(local2);
        TMove step{(unsigned char)bk, (unsigned char)p, 0, 0};
        if (next->MakeBlackMove<0, false, false>(step, false) > 0 &&
            next->FindMoveThatMates<0, 0, true>())
            return true;
    }
    return false;
}

bool TChessboard::CanBlackSafelyCheckAfterAnyMoveThatMakesWhitePromoNearBlackKingSafe() const
{
    const int kf = m_posBlackKing.x;
    if (m_posBlackKing.y != 6) return true;
    TChessboard& self = const_cast<TChessboard&>(*this);
    for (int x = kf - 1; x <= kf + 1; x += 2) {
        if (x < 0 || x > 7 || m_arBoard[Sq(x, 6)] != WP || m_arBoard[Sq(x, 7)] ||
            PawnStepPinned(*this, Sq(x, 6), Sq(x, 7)))
            continue;
        const int p = Sq(x, 7);
        bool answered = true;
        {
            TLiftedByte lifted(*this, Sq(x, 6));
            --self.m_arPieceCount[PC_WP];
            unsigned char attackers[32];
            const int a = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                   INCL_BATTERIES>((char)x, 7, attackers);
            if (a <= 1) {
                // White's ways to make the promotion square safe: taking its single guard,
                // or covering it.
                TMove moves[kSideMoves];
                int n = 0;
                if (a == 1)
                    n = FindMoves4WhiteOn<false, false>((signed char)(attackers[0] & ATTACKER_SQUARE),
                                                        moves);
                if (!IsSquareAttackedByWhite<true>((char)x, 7))
                    n += FindMoves4WhiteThatAttack<INCL_KING, EXCL_PINNED>(moves + n, (unsigned char)p);
                n = FilterOutIllegalWhiteMoves(moves, (unsigned char)n);
                for (int i = 0; i < n && answered; ++i) {
                    const bool promotes = m_arBoard[moves[i].from] == WP && moves[i].to >= 56;
                    if (!promotes && !CanBlackSafelyCheckIfMove(moves[i])) answered = false;
                }
            }
            ++self.m_arPieceCount[PC_WP];
        }
        if (!answered) return false;
    }
    return true;
}

template <bool Reserved>
unsigned char TChessboard::BlackKingNearWhitePromoSquare(unsigned char* squares) const
{
    static_assert(Reserved, "only the listing form exists");
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    unsigned char n = 0;
    if (kr < 6) return 0;
    for (int x = kf - 1; x <= kf + 1; x += 2) {
        if (x < 0 || x > 7) continue;
        const int p = Sq(x, 7);
        if (kr == 6) {
            if (m_arBoard[Sq(x, 6)] == WP && (!m_arBoard[p] || (m_arBoard[Sq(kf, 7)] & BLACK)))
                squares[n++] = (unsigned char)p;
        } else if ((m_arBoard[p] & BLACK) && WhitePawnAttacks((char)x, 7)) {
            squares[n++] = (unsigned char)p;
        }
    }
    return n;
}

bool TChessboard::IsBlackKingNeighborhoodAttackedAfterSafePromoBy(char square) const
{
    const int s = (unsigned char)square, f = s & 7;
    const int checker = m_chWhiteKingChecker;
    const int wk = WhiteKingSquare();
    int targets[3], n = 0;
    const int push = Sq(f, 7);
    if (!m_arBoard[push] &&
        (checker == NO_SQUARE ||
         (checker < 64 && (checker >> 3) == 7 && (wk >> 3) == 7 &&
          std::min(checker & 7, wk & 7) < f && f < std::max(checker & 7, wk & 7))))
        targets[n++] = push;
    for (int g = f - 1; g <= f + 1; g += 2) {
        const int t = Sq(g, 7);
        if (g >= 0 && g <= 7 && (m_arBoard[t] & BLACK) && (checker == NO_SQUARE || checker == t))
            targets[n++] = t;
    }
    // The first promotion a pin does not stop decides.
    for (int i = 0; i < n; ++i) {
        const int t = targets[i];
        if (PawnStepPinned(*this, s, t)) continue;
        const TMove m{(unsigned char)s, (unsigned char)t, kQueen, 0};
        return !CanBlackCaptureIfMove<0, false, false>((char)t, m) &&
               IsBlackKingNeighborhoodAttackedByIfMove((char)t, m);
    }
    return false;
}

template bool TChessboard::CanWhitePromoteSafelyWithCheck<false>(char) const;
template bool TChessboard::CanWhitePromoteSafelyWithCheck<true>(char) const;
template bool TChessboard::CanWhitePromoteImmediatelyWithCheck<false>(char) const;
template bool TChessboard::CanWhitePromoteImmediatelyWithCheck<true>(char) const;
template unsigned char TChessboard::BlackKingNearWhitePromoSquare<true>(unsigned char*) const;
