// The candidate list of a White node of the forced-mate search, by level: level 0 lists
// checks, each wider level adds further kinds of forcing moves. Each level's composition is
// fixed at compile time; every step appends within the list's capacity.
#include "chess/forcedmate/forcedmate_impl.h"
#include "chess/problems/problem.h"

using namespace forced_mate;
using namespace board_lines;

namespace {

constexpr unsigned char CAP = TChessboard::FFM_LIST_CAPACITY;

// Whether a White in check still has threats to try: the check is new, or comes from the
// black piece that just moved when that piece (not a pawn) can be won and taking it does not
// stalemate Black.
bool ThreatsWhileInCheck(const TChessboard& b)
{
    if (b.m_chWhiteKingChecker == NO_SQUARE) return false;
    if (!b.m_pParent || !b.m_pParent->m_pParent) return true;
    if (b.m_pParent->m_pParent->m_chWhiteKingChecker == NO_SQUARE) return true;
    const int checker = b.m_chWhiteKingChecker;
    return checker == b.m_lastMove.to && !IsPawn(b.m_arBoard[checker]) && b.IsEnPrise<1>() &&
           !b.IsStaleMateAfterCaptureOn((signed char)checker);
}

// White's previous move captured a queen: the grandparent held one on its target.
bool PreviousMoveTookQueen(const TChessboard& b)
{
    if (!b.m_pParent || !b.m_pParent->m_pParent) return false;
    return (b.m_pParent->m_pParent->m_arBoard[b.m_pParent->m_lastMove.to] & PT_MASK) == PT_QUEEN;
}

// The indicated move for this node, unless listed already or improper (not inside quicker-mate
// probes). It comes from the solve's working list, as in the other orderings: the user's
// indications together with those the variants and the predefined settings made, mirrored with
// the board.
unsigned char AppendIndicated(const TChessboard& b, unsigned char n, TMove* moves)
{
    if (!b.m_pProblem || b.m_pProblem->m_sortIndications2.empty() || b.GetThreadInfo().m_nQuickerMateNesting)
        return n;
    TMove m = b.m_pProblem->m_sortIndications2.GetIndicated(&b);
    // At the root the first indication is returned whatever it names; one written without a
    // from square ("1.Qh5", ":e4") carries from 255, which is no move: reading the board there
    // would read past the node.
    if (m.from >= 64 || m.to >= 64) return n;
    if (m.from == m.to || InList(moves, n, m) || !b.IsMoveDirectionProper(m)) return n;
    m.ranking = 0;
    Push(moves, n, CAP, m);
    return n;
}

// The threat level and the promotion form that a forced-mate level uses.
template <unsigned char nLevel>
constexpr unsigned char ThreatLevel = nLevel >= 3 ? nLevel - 3 : 0;

}  // namespace

template <bool bRootNode, unsigned char nLevel, bool bWithOtherHeuristics, bool bKeyMoveProbe, bool bExistenceOnly>
unsigned char TChessboard::FindMovesForFindForcedMate(TMove* pMoves, TMove* pKeyMove, bool bLongRepetition) const
{
    static_assert(nLevel <= 9);
    constexpr unsigned char W = bWithOtherHeuristics ? 1 : 0;
    constexpr unsigned char G = ThreatLevel<nLevel>;
    unsigned char n = 0;
    // In existence mode an early step that yields a move ends the call.
#define FFM_EARLY_END()                                     \
    do {                                                    \
        if constexpr (bExistenceOnly)                       \
            if (n) return n;                                \
    } while (0)

    if constexpr (nLevel <= 2) {
        // Checks.
        TMove* end = pMoves;
        unsigned gathered = 0;
        for (int sq = 0; sq < 64; ++sq) {
            if (!(m_arBoard[sq] & WHITE)) continue;
            TMove local[64];
            TMove* stop = FindMovesThatCheck<true>(local, (unsigned char)sq);
            for (TMove* p = local; p != stop && end - pMoves < CAP; ++p) *end++ = *p;
            gathered = (unsigned)(end - pMoves);
        }
        if (gathered) n = FilterOutIllegalWhiteMoves(pMoves, (unsigned char)gathered);
        FFM_EARLY_END();
    }
    if constexpr (nLevel >= 1) {
        // Threats of a safe promotion with check.
        if (GetFreeAroundBlackKing<EXCL_BATTERIES>(nullptr) <= 2)
            n = AppendMovesThatThreatSafePromotionToQueenWithCheck(n, pMoves, CAP);
        FFM_EARLY_END();
        // Answers to a check.
        if (m_chWhiteKingChecker != NO_SQUARE) n = AppendDefencesThatCheckOrThreatSafePromotionWithCheck(n, pMoves, CAP);
        FFM_EARLY_END();
    }
    if constexpr (nLevel == 1 || nLevel == 2) {
        // Captures that threaten mate.
        n = AppendCaptureMovesThatThreatMate<true, bExistenceOnly, false, 0, 0>(n, pMoves, CAP);
        FFM_EARLY_END();
        // Pawn moves that threaten mate.
        if constexpr (nLevel == 2) n = AppendMovesByPawnThatThreatMate<true, bExistenceOnly>(n, pMoves, CAP);
        FFM_EARLY_END();
        // Bishop moves that threaten mate.
        n = AppendSafeMovesByBishopsThatThreatMate<true, bExistenceOnly>(n, pMoves, CAP);
        FFM_EARLY_END();
        // Threats while in check.
        if (ThreatsWhileInCheck(*this)) n = AppendMovesThatThreatMateOrCheck<0, true, true, 0, false, 0>(n, pMoves, CAP);
        FFM_EARLY_END();
        // Deeper threats after a long repetition.
        if (bLongRepetition) n = AppendMovesThatThreatMateOrCheck<3, true, true, W, bExistenceOnly, 0>(n, pMoves, CAP);
    }
    if constexpr (nLevel >= 3) {
        // Threats of the level; level 5 looks deeper at White's first three turns of long tasks.
        if (nLevel == 5 && m_nTaskPlies >= 23 && m_nPliesLeft + 5 >= m_nTaskPlies)
            n = AppendMovesThatThreatMateOrCheck<3, true, true, W, bExistenceOnly, 0>(n, pMoves, CAP);
        else
            n = AppendMovesThatThreatMateOrCheck<G, true, true, W, bExistenceOnly, 0>(n, pMoves, CAP);
        FFM_EARLY_END();
        // Moves of an attacked rear battery piece.
        n = AppendMovesByAttackedDiscoveredCheckerer(n, pMoves, CAP);
        FFM_EARLY_END();
        // Captures of Black's last queen.
        n = AppendCapturesOfTheLastBlackQueen<true>(n, pMoves, CAP);
        FFM_EARLY_END();
        // Promotions after White took a queen.
        if (PreviousMoveTookQueen(*this)) n = AppendPromosAndNearPromosIfThreatSureInNextMove<G>(n, pMoves, CAP);
        FFM_EARLY_END();
        if constexpr (bRootNode) {
            n = AppendMovesThatLookLikeNovotnyOrPlachuta(n, pMoves, CAP);
            FFM_EARLY_END();
        }
    }
    if constexpr (bKeyMoveProbe) {
        static_assert(bRootNode && !bExistenceOnly);
        n = AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 5>(n, pMoves, CAP);
        if (pKeyMove && !InList(pMoves, n, *pKeyMove) && n < CAP) {
            const unsigned char before = m_arBoard[pKeyMove->from];
            TChessboard* child = TryWhiteMove(*this, *pKeyMove);
            // Black's pass needs a ply for White's mate after it: in a mate in one the pass
            // node's unsigned ply count would wrap (and index the node stack far past its
            // end), and a quiet key move cannot mate in one anyway.
            if (child && child->m_chBlackKingChecker == NO_SQUARE && child->m_nPliesLeft >= 2) {
                const int bk = BlackKingSquare();
                const bool approach = before == WK && KingDistance(pKeyMove->from, bk) >= 3 &&
                                      KingDistance(pKeyMove->to, bk) == 2;
                TChessboard* pass = BlackPass(*child);
                if (pass->FindMoveThatMates<0, 0, true>() ||
                    (approach && pass->FindMoveThatMatesInFourMoves<false, false>()))
                    pMoves[n++] = *pKeyMove;
            }
        }
    }
#undef FFM_EARLY_END
    // Captures by one of two white queens.
    if (m_arPieceCount[PC_WQ] >= 2)
        n = AppendCaptureMovesThatThreatMate<true, bExistenceOnly, true, 5, 5>(n, pMoves, CAP);
    // Captures near the black king.
    if constexpr (nLevel >= 5) {
        if (GetThreadInfo().m_nFFMWidth)  // the neighbourhood-captures switch
            n = AppendMovesThatCaptureFigureInBKNeighborhood<true, 2, true, false>(n, pMoves, CAP);
    }
    // Promotions to a queen.
    if constexpr (nLevel >= 1) {
        const int others = m_arPieceCount[PC_WR] + m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN];
        if (m_arPieceCount[PC_WQ] == 0 || (m_arPieceCount[PC_WQ] == 1 && others <= 2))
            n = AppendPromotionsToQueen<-1>(n, pMoves, CAP);
    }
    // The user's indicated move.
    return AppendIndicated(*this, n, pMoves);
}

template <bool bExistenceOnly>
unsigned char TChessboard::FindMovesForFindForcedMate(TMove* pMoves, bool bLongRepetition) const
{
    const TThreadInfo& info = GetThreadInfo();
    const bool w = info.m_cFFMOtherHeuristics == 1 || info.m_bFFMWithOtherHeuristics;
    const bool root = m_nPliesLeft == m_nTaskPlies;
#define FFM_SELECT(L)                                                                                         \
    case L:                                                                                                   \
        if (root)                                                                                             \
            return w ? FindMovesForFindForcedMate<true, L, true, false, bExistenceOnly>(pMoves, nullptr, bLongRepetition) \
                     : FindMovesForFindForcedMate<true, L, false, false, bExistenceOnly>(pMoves, nullptr, bLongRepetition); \
        return w ? FindMovesForFindForcedMate<false, L, true, false, bExistenceOnly>(pMoves, nullptr, bLongRepetition) \
                 : FindMovesForFindForcedMate<false, L, false, false, bExistenceOnly>(pMoves, nullptr, bLongRepetition);
    switch (info.m_nFFMLevel) {
        FFM_SELECT(2)
        FFM_SELECT(3)
        FFM_SELECT(4)
        FFM_SELECT(5)
        FFM_SELECT(6)
        FFM_SELECT(7)
        FFM_SELECT(8)
        FFM_SELECT(9)
        default: return 0;
    }
#undef FFM_SELECT
}

// The node's forms (level 0 and 1 are reached only by the widening of lower levels), the key
// forms of the after-first-move entry and the two selectors.
#define FFM_NODE_FORMS(L)                                                                                       \
    template unsigned char TChessboard::FindMovesForFindForcedMate<false, L, false, false, false>(TMove*, TMove*, bool) const; \
    template unsigned char TChessboard::FindMovesForFindForcedMate<false, L, true, false, false>(TMove*, TMove*, bool) const;  \
    template unsigned char TChessboard::FindMovesForFindForcedMate<true, L, false, true, false>(TMove*, TMove*, bool) const;   \
    template unsigned char TChessboard::FindMovesForFindForcedMate<true, L, true, true, false>(TMove*, TMove*, bool) const;
FFM_NODE_FORMS(0)
FFM_NODE_FORMS(1)
FFM_NODE_FORMS(2)
FFM_NODE_FORMS(3)
FFM_NODE_FORMS(4)
FFM_NODE_FORMS(5)
FFM_NODE_FORMS(6)
FFM_NODE_FORMS(7)
FFM_NODE_FORMS(8)
FFM_NODE_FORMS(9)
#undef FFM_NODE_FORMS
#define FFM_SELECTOR_FORMS(L)                                                                                   \
    template unsigned char TChessboard::FindMovesForFindForcedMate<false, L, false, false, true>(TMove*, TMove*, bool) const; \
    template unsigned char TChessboard::FindMovesForFindForcedMate<false, L, true, false, true>(TMove*, TMove*, bool) const;  \
    template unsigned char TChessboard::FindMovesForFindForcedMate<true, L, false, false, false>(TMove*, TMove*, bool) const; \
    template unsigned char TChessboard::FindMovesForFindForcedMate<true, L, true, false, false>(TMove*, TMove*, bool) const;  \
    template unsigned char TChessboard::FindMovesForFindForcedMate<true, L, false, false, true>(TMove*, TMove*, bool) const;  \
    template unsigned char TChessboard::FindMovesForFindForcedMate<true, L, true, false, true>(TMove*, TMove*, bool) const;
FFM_SELECTOR_FORMS(2)
FFM_SELECTOR_FORMS(3)
FFM_SELECTOR_FORMS(4)
FFM_SELECTOR_FORMS(5)
FFM_SELECTOR_FORMS(6)
FFM_SELECTOR_FORMS(7)
FFM_SELECTOR_FORMS(8)
FFM_SELECTOR_FORMS(9)
#undef FFM_SELECTOR_FORMS
template unsigned char TChessboard::FindMovesForFindForcedMate<false>(TMove*, bool) const;
template unsigned char TChessboard::FindMovesForFindForcedMate<true>(TMove*, bool) const;
