// White's immediate promotions: whether a white pawn on the seventh rank promotes on this very
// move and keeps the new piece (by taking a checker, by the push, or by a capture), a capture
// that promotes, a promotion that also threatens mate, and a promotion that stays possible
// after every black reply.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

namespace {

inline bool BlackCaptures(const TChessboard& b, int sq)
{
    return b.CouldBlackCapture<false, 0, false>((char)(sq & 7), (char)(sq >> 3));
}

// White in check from the eighth rank: the pawn on sq takes the checker and Black cannot take
// back.
bool TakesTheChecker(const TChessboard& b, int sq)
{
    const int c = b.m_chWhiteKingChecker, f = sq & 7;
    if (c < 56 || c == 64 || c == NO_SQUARE) return false;
    if (!((f > 0 && c == sq + 7) || (f < 7 && c == sq + 9))) return false;
    {
        TLiftedByte pawn(b, sq);
        if (BlackCaptures(b, c)) return false;
    }
    return !WhitePinnedFor(b, sq, c);
}

// Whether Black can take on the square once the pawn on sq has left (check states refreshed).
bool CapturedAfterLeaving(const TChessboard& b, int sq, int target)
{
    TTakenOffWithChecks pawn(b, sq);
    return BlackCaptures(b, target);
}

// The push of the pawn on sq to an eighth-rank square Black cannot take, nor force to take.
bool PushKeepsTheQueen(const TChessboard& b, int sq, bool whiteCheckCounts)
{
    const int to = sq + 8;
    if (b.m_arBoard[to] || WhitePinnedFor(b, sq, to)) return false;
    if (CapturedAfterLeaving(b, sq, to)) return false;
    if (b.m_nPliesLeft < 3 || b.m_chBlackKingChecker != NO_SQUARE) return true;
    if (whiteCheckCounts && b.m_chWhiteKingChecker != NO_SQUARE) return true;
    const TMove push{(unsigned char)sq, (unsigned char)to, PT_QUEEN, 0};
    if (b.WillWhiteMoveBeDiscoveredCheck<false>(push)) return true;
    return !b.CouldBlackForceCaptureAfter((unsigned char)to, push);
}

// A capture of the pawn on sq that promotes and keeps the piece: Black cannot take back, or a
// second white pawn next to it takes back again against a single black attacker.
bool CaptureKeepsThePiece(const TChessboard& b, int sq)
{
    const int f = sq & 7;
    TLiftedByte pawn(b, sq);
    for (int side = -1; side <= 1; side += 2) {
        if (f + side < 0 || f + side > 7) continue;
        const int x = sq + 8 + side;
        if (!(b.m_arBoard[x] & BLACK)) continue;
        if (BlackCaptures(b, x)) {
            const int second = sq + 2 * side;
            if (f + 2 * side < 0 || f + 2 * side > 7 || b.m_arBoard[second] != WP ||
                !b.WhitePawnAttacks((char)(x & 7), (char)(x >> 3)))
                continue;
            TLiftedByte other(b, second);
            unsigned char list[32];
            if (b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                           TB::INCL_BATTERIES>((char)(x & 7), (char)(x >> 3), list) < 2)
                return true;
            continue;
        }
        if (!WhitePinnedFor(b, sq, x)) return true;
    }
    return false;
}

}  // namespace

template <bool bReserved, bool bCapturesOnly, bool bCheckerRuleNearKing>
bool TChessboard::CanWhitePromoteImmediately(char square) const
{
    static_assert(bReserved, "the first switch is on in every form");
    const int sq = (unsigned char)square, f = sq & 7;
    if (m_chWhiteKingChecker != NO_SQUARE) {
        if constexpr (!bCheckerRuleNearKing) {
            return TakesTheChecker(*this, sq);
        } else {
            bool near = std::abs(m_posBlackKing.x - f) <= 2 && m_posBlackKing.y >= 5;
            if (near) {
                TLiftedByte pawn(*this, sq);
                near = !IsSquareAttackedByWhite_DontUsePositions<true>((char)f, 7);
            }
            if (near) return TakesTheChecker(*this, sq);
        }
    }
    if (!bCapturesOnly && PushKeepsTheQueen(*this, sq, bCheckerRuleNearKing)) return true;
    return CaptureKeepsThePiece(*this, sq);
}

template <bool bSafeFromRecapture>
bool TChessboard::CanWhiteCaptureWithPromo(char square) const
{
    const int x = (unsigned char)square, xf = x & 7;
    if (x < 56) return false;
    for (int side = -1; side <= 1; side += 2) {
        if (xf + side < 0 || xf + side > 7) continue;
        const int from = x - 8 + side;
        if (m_arBoard[from] != WP || WhitePinnedFor(*this, from, x)) continue;
        if (!bSafeFromRecapture) return true;
        const TMove capture{(unsigned char)from, (unsigned char)x, PT_QUEEN, 0};
        if (!CanBlackCaptureIfMove<0, false, false>((char)x, capture)) return true;
    }
    return false;
}

template <bool bReserved>
bool TChessboard::CanWhitePromoteImmediatelyAndThreatMate() const
{
    static_assert(!bReserved, "only the plain form exists");
    for (int sq = 48; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP || !CanWhitePromoteImmediately<true, false, false>((char)sq)) continue;
        // Its queen promotions onto squares Black cannot take.
        TMove promotions[3];
        int n = 0;
        const int f = sq & 7;
        const int targets[3] = {sq + 8, f > 0 ? sq + 7 : -1, f < 7 ? sq + 9 : -1};
        for (int i = 0; i < 3; ++i) {
            const int t = targets[i];
            if (t < 0 || (i == 0 ? m_arBoard[t] != 0 : !(m_arBoard[t] & BLACK))) continue;
            if (!CapturedAfterLeaving(*this, sq, t))
                promotions[n++] = TMove{(unsigned char)sq, (unsigned char)t, PT_QUEEN, 0};
        }
        // One that checks, or after which Black's pass would let White mate at once.
        if (AnyWhiteMovePicked(*this, promotions, n, [](TChessboard& child, int) {
                if (child.m_chBlackKingChecker != NO_SQUARE) return true;
                TChessboard passLocal;
                TChessboard* pass = child.MakeChildCopy(passLocal);
                PassTurn(*pass);
                pass->m_chWhiteKingChecker = NO_SQUARE;
                return pass->FindMoveThatMates<0, 0, true>() != 0;
            }))
            return true;
    }
    return false;
}

bool TChessboard::CanWhitePromoteImmediatelyAfterAnyResponse() const
{
    TMove replies[kSideMoves];
    const int n = short_mates::GenerateReplies(*this, replies);
    bool anyLegal = false;
    const bool all = short_mates::EveryReplyAnswered(*this, replies, n, anyLegal,
                                                     [](const TChessboard& next) {
        for (int sq = 48; sq < 56; ++sq)
            if (next.m_arBoard[sq] == WP &&
                next.CanWhitePromoteImmediately<true, false, false>((char)sq))
                return true;
        return false;
    });
    if (!all) return false;
    return anyLegal || m_chBlackKingChecker != NO_SQUARE;
}

template bool TChessboard::CanWhitePromoteImmediately<true, false, false>(char) const;
template bool TChessboard::CanWhitePromoteImmediately<true, true, false>(char) const;
template bool TChessboard::CanWhitePromoteImmediately<true, false, true>(char) const;
template bool TChessboard::CanWhiteCaptureWithPromo<false>(char) const;
template bool TChessboard::CanWhiteCaptureWithPromo<true>(char) const;
template bool TChessboard::CanWhitePromoteImmediatelyAndThreatMate<false>() const;
