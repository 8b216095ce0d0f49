// White's mobility: how many white pieces have a move of the chosen kind (legal, or also safe
// for the moved piece and not releasing the black king), and whether the white pawn that just
// moved is en prise.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

// The pawn-block rule for the white pawn move to `to` (the child reached by it): a black
// pawn standing right in front keeps the move only when it is unprotected and attacked, or
// a black piece stands beside it. The pawn in front is one of either kind: a pawn held by the
// no-advance mark blocks the white pawn as a plain one does.
bool PawnBlockKeepsMove(const TChessboard& child, int to)
{
    const int f = to & 7, r = to >> 3;
    if (r >= 7 || !IsBlackPawnCode(child.m_arBoard[Sq(f, r + 1)])) return true;
    bool protectedPawn = child.BlackPawnAttacks((char)f, (char)(r + 1));
    for (int dx : {-1, 1})
        for (int y : {r, r + 2})
            protectedPawn = protectedPawn || (OnBoard(f + dx, y) && child.m_arBoard[Sq(f + dx, y)] == BB);
    if (!protectedPawn && child.IsSquareAttackedByWhite<true>((char)f, (char)(r + 1))) return true;
    for (int dx : {-1, 1})
        if (OnBoard(f + dx, r + 1) && (child.m_arBoard[Sq(f + dx, r + 1)] & BLACK)) return true;
    return false;
}

void RemoveSquare(TCustomSetOfSquares<64>& set, unsigned char sq)
{
    int k = 0;
    for (int i = 0; i < set.m_nCount; ++i)
        if (set.m_arSquares[i] != sq) set.m_arSquares[k++] = set.m_arSquares[i];
    set.m_nCount = (unsigned char)k;
}

}  // namespace

template <bool bKingStepWhenChecked, bool bPawnBlockRule, bool bBlockedRules, bool bSafeMovesA,
          bool bReserved, bool bSafeMovesB>
unsigned char TChessboard::HowManyWhitePiecesCanMove(bool inclPawns, TCustomSetOfSquares<64>* pSet) const
{
    constexpr bool safe = bSafeMovesA && bSafeMovesB;
    // Black to move and not in check passes first; in check the count is taken as it stands.
    if (!IsWhiteToMove() && m_chBlackKingChecker == NO_SQUARE) {
        TChessboard local;
        TChessboard* copy = MakeChildCopy(local);
        PassTurn(*copy);
        return copy->HowManyWhitePiecesCanMove<bKingStepWhenChecked, bPawnBlockRule, bBlockedRules,
                                               bSafeMovesA, bReserved, bSafeMovesB>(inclPawns, pSet);
    }
    const unsigned char wk = WhiteKingSquare();
    // In check: counted after the king's first legal step.
    if (bKingStepWhenChecked && IsWhiteToMove() && m_chWhiteKingChecker != NO_SQUARE) {
        TMove steps[16];
        unsigned char n = FindMoves4WhiteByIndex<false, false>(wk, steps);
        n = FilterOutIllegalWhiteMoves(steps, n);
        if (!n) return 0;
        unsigned char count = 0;
        const bool stepped = AnyWhiteMovePicked(*this, steps, n, [&](TChessboard& child, int i) {
            count = child.HowManyWhitePiecesCanMove<false, bPawnBlockRule, bBlockedRules,
                                                    bSafeMovesA, bReserved, bSafeMovesB>(inclPawns, pSet);
            if (pSet && pSet->Size() && pSet->Contains(steps[i].to)) {
                RemoveSquare(*pSet, steps[i].to);
                if (pSet->Size() < 64) pSet->Insert(wk);
            }
            return true;
        });
        if (stepped) return count;
    }
    const bool dlfuListed = m_pStack && GetThreadInfo().m_nDLFUCount > 0;
    const bool simple = m_pParent && m_lastMove.IsNull() && m_pParent->m_chBlackKingChecker != NO_SQUARE;
    const bool hadFlight =
        safe && AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y);
    int count = 0;
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = m_arBoard[s];
        if (!(p & WHITE) || (p == WP && !inclPawns)) continue;
        // A piece right under a black pawn (of either kind) that keeps a listed figure shut.
        if (bBlockedRules && s < 48 && IsBlackPawnCode(m_arBoard[s + 8]) && dlfuListed &&
            DoesItBlockBlockedBlackFigure((char)(s + 8)))
            continue;
        bool counts = false;
        if (simple && s == m_pParent->m_chBlackKingChecker) {
            counts = true;
        } else {
            TMove moves[64];
            unsigned char n = FindMoves4WhiteByIndex<false, false>((unsigned char)s, moves);
            if (!n) continue;
            // The one move takes a listed figure that cannot move and is defended. Only a black
            // figure there can be "one that cannot move": a listed square left empty does not
            // take the piece's move away.
            if (bBlockedRules && n == 1 && (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)) {
                const unsigned char to = moves[0].to;
                const bool listed = std::find(m_arDLFUSquares, m_arDLFUSquares + 8, to) != m_arDLFUSquares + 8;
                if (listed && (m_arBoard[to] & BLACK) &&
                    !CanBlackFigureMove<true, true, false>((char)(to & 7), (char)(to >> 3)) &&
                    IsSquareAttackedByBlack<false>((char)(to & 7), (char)(to >> 3)))
                    continue;
            }
            if constexpr (!safe) {
                counts = FilterOutIllegalWhiteMoves(moves, n) > 0;
            } else {
                counts = AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int i) {
                    const int to = moves[i].to;
                    if (bPawnBlockRule && p == WP && !PawnBlockKeepsMove(child, to)) return false;
                    if (!hadFlight &&
                        child.AnyFreeAround<true, true>((unsigned char)child.m_posBlackKing.x,
                                                        (unsigned char)child.m_posBlackKing.y))
                        return false;
                    if (child.IsEnPrise<0>()) return false;
                    return !(child.m_arBoard[to] == WP && child.IsWhitePawnEnPrise());
                });
            }
        }
        if (!counts) continue;
        ++count;
        if (pSet && pSet->Size() < 64) pSet->Insert((unsigned char)s);
    }
    return (unsigned char)count;
}

bool TChessboard::IsWhitePawnEnPrise() const
{
    const int to = m_lastMove.to, from = m_lastMove.from;
    const int f = to & 7, r = to >> 3;
    // A capture.
    if (m_pParent && m_pParent->m_arBoard[to] && from != to) return false;
    // A double step past a black pawn.
    if (to - from == 16 && r == 3 && BlackPawnAttacks((char)f, 2) && !WhitePawnAttacks((char)f, 2)) {
        if (!IsSquareAttackedByWhite<true>((char)f, 2)) return true;
        // Black pawns on both sides, held ones too: they take en passant as plain pawns do.
        if (f > 0 && f < 7 && IsBlackPawnCode(m_arBoard[Sq(f - 1, 3)]) && IsBlackPawnCode(m_arBoard[Sq(f + 1, 3)]))
            return true;
    }
    // Out of reach of Black.
    if (KingDistance(BlackKingSquare(), to) >= 2 && !IsSquareAttackedByBlack<false>((char)f, (char)r))
        return false;
    // Defenders against attackers.
    const int d = KingDistance(WhiteKingSquare(), to);
    unsigned char defenders[32], attackers[32];
    const int n = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
        (char)f, (char)r, defenders);
    const int a = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        (char)f, (char)r, attackers);
    if (n == 0) return d > 1 || a >= 2;
    if (d == 1) return false;
    if (a < 2) return false;
    int cheapest = -1;
    for (int i = 0; i < a; ++i) {
        if (attackers[i] & ATTACKER_BATTERY) continue;
        const int sq = attackers[i] & ATTACKER_SQUARE;
        if (cheapest < 0 || ValueOf(m_arBoard[sq]) < ValueOf(m_arBoard[cheapest])) cheapest = sq;
    }
    return cheapest >= 0 &&
           ValueOf(m_arBoard[cheapest]) <= ValueOf(m_arBoard[defenders[0] & ATTACKER_SQUARE]);
}

template <bool bInclKing, unsigned char Limit, bool bReserved3, bool bReserved4>
unsigned char TChessboard::HowManyWhiteFiguresCanMoveWithoutMateDoubtful(unsigned short depth) const
{
    static_assert(Limit == 1 && bReserved3 && bReserved4, "only the first-figure form exists");
    // No deeper than the plies left, with Black to move at the end.
    unsigned short d = depth;
    if (m_nPliesLeft <= depth) d = (unsigned short)(m_nPliesLeft - (m_nPliesLeft & 1));
    // The key figure's square is the low byte; the high byte only tells that the black king
    // stepped off its line and can be forced back.
    const unsigned char key =
        (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) && m_pStack ? (unsigned char)__GetKeyWhiteFigure() : 255;
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = m_arBoard[s];
        if (!IsWhiteFigureCode(p) && !(bInclKing && p == WK)) continue;
        if (s == key) continue;
        TMove moves[32];
        const unsigned char n = FindMoves4WhiteByIndex<false, false>((unsigned char)s, moves);
        if (AnyWhiteMovePicked(*this, moves, n, [d](TChessboard& child, int) {
                return !child.CanBlackTriggerDoubtful<true>(d);
            }))
            return 1;
    }
    return 0;
}

template unsigned char TChessboard::HowManyWhiteFiguresCanMoveWithoutMateDoubtful<true, 1, true, true>(
    unsigned short) const;
template unsigned char TChessboard::HowManyWhiteFiguresCanMoveWithoutMateDoubtful<false, 1, true, true>(
    unsigned short) const;

#define TARNWICK_WHITE_PIECES(K, P, X, S)                                                          \
    template unsigned char TChessboard::HowManyWhitePiecesCanMove<K, P, X, S, false, S>(          \
        bool, TCustomSetOfSquares<64>*) const;
TARNWICK_WHITE_PIECES(false, false, false, false)
TARNWICK_WHITE_PIECES(true, false, true, false)
TARNWICK_WHITE_PIECES(false, false, true, false)
TARNWICK_WHITE_PIECES(false, true, true, true)
TARNWICK_WHITE_PIECES(true, false, false, true)
TARNWICK_WHITE_PIECES(false, false, false, true)
#undef TARNWICK_WHITE_PIECES
