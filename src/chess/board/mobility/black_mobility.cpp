// Black mobility counts: how many black pieces or figures can still move, with a legal move or
// with one that leaves White without a quick mate, and whether Black is down to a single move.
// White to move is first let pass on a copy; a pass made while White was in check leaves the
// black piece giving that check counted as movable (it could take the king).
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/null_move_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

namespace {

// The square of the black piece that gives the check White passed in, or 255 (a double check
// names no square).
inline int PassedChecker(const TChessboard& node)
{
    if (!IsPassInCheck(node)) return NO_SQUARE;
    const unsigned char c = node.m_pParent->m_chWhiteKingChecker;
    return c < 64 ? c : NO_SQUARE;
}

// Whether the black piece on s has a legal move; capturesOnly keeps only a pawn's captures.
bool HasLegalMove(const TChessboard& node, int s, bool capturesOnly)
{
    TMove moves[32];
    int n = node.FindMoves4BlackByIndex<false>((unsigned char)s, moves);
    if (capturesOnly) {
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (node.m_arBoard[moves[i].to] || (moves[i].from & 7) != (moves[i].to & 7))
                moves[kept++] = moves[i];
        n = kept;
    }
    return n && node.FilterOutIllegalBlackMoves<false>(moves, (unsigned char)n) != 0;
}

// Whether White, to move on the node (a child after a black move), mates within the depth:
// one move, or two moves asked within three plies.
template <unsigned char Depth>
bool WhiteMatesAfter(const TChessboard& node, TChessboard& child)
{
    if constexpr (Depth == 1) {
        return child.FindMoveThatMates<0, 0, true>() != 0;
    } else if constexpr (Depth == 4) {
        return child.FindMoveThatMatesInFourMoves<false, false>();
    } else {
        if (child.m_nPliesLeft <= 1) return child.FindMoveThatMates<0, 0, true>() != 0;
        if (child.m_nPliesLeft <= 3) return child.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
        TChessboard local;
        TChessboard* limited = child.MakeChildCopy(local);
        limited->m_nPliesLeft = 3;
        limited->m_pParent = const_cast<TChessboard*>(&node);
        return limited->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    }
}

// Whether the figure on s is one the blocked filter passes over: a figure kept blocked by
// the heuristic (unless it is also a candidate for being kept blocked) or one on a square
// blocked for Black. A node without a stack has no thread record and so no candidates: its
// figures kept blocked are all passed over.
bool IsTreatedAsBlocked(const TChessboard& node, int s)
{
    if (node.m_nSpecialHeuristics & TChessboard::SH_DONTLETFIGUREUNBLOCK) {
        bool kept = false;
        for (unsigned char sq : node.m_arDLFUSquares) kept = kept || sq == s;
        const bool candidate =
            node.m_pStack && node.GetThreadInfo().m_setAdditionalDLFU.Contains((unsigned char)s);
        if (kept && !candidate) return true;
    }
    return node.IsSquareBlocked4Black((char)s);
}

// Calls visit with the position after each legal white move (every piece's moves from a1
// upwards, or the answers to a check), each made on the node's child slot.
template <class Visit>
void ForEachLegalWhiteMove(const TChessboard& node, Visit visit)
{
    TMove moves[320];
    const int n = WhiteMovesForReplies(node, moves);
    VisitWhiteMoves(node, moves, n, [&](TChessboard& child, int) { visit(child); });
}

}  // namespace

template <bool bMateTest, bool bFillSet, bool bPawnPushFilter, unsigned char nEnPriseLevel,
          unsigned char nStopAt, bool bInclKing>
unsigned char TChessboard::HowManyBlackPiecesCanMove(bool inclPawnMoves,
                                                     TCustomSetOfSquares<23>* pSet) const
{
    // The fifth switch is a count to stop at, not a mode that would answer 0 or 1 by whether
    // the checker square counted: the form that stops at 2 serves callers that tell one
    // movable piece from two (they compare its result with 1 and with 2).
    static_assert(nStopAt <= 2, "0 counts every piece; 1 or 2 stop at that count");
    // White passes first.
    TChessboard local;
    const TChessboard* node = BlackToMove(*this, local);
    const bool simple = IsPassInCheck(*node);
    const int checker = PassedChecker(*node);
    unsigned char count = 0;
    // Every black piece, the king only when asked.
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = node->m_arBoard[s];
        if (!(p & BLACK) || (!bInclKing && p == BK)) continue;
        const bool capturesOnly = !inclPawnMoves && (p & PT_MASK) == PT_PAWN;
        bool counts;
        if (simple) {
            // White passed in check: the checker could take the king.
            counts = s == checker || HasLegalMove(*node, s, capturesOnly);
        } else if constexpr (!bMateTest) {
            counts = HasLegalMove(*node, s, capturesOnly);
        } else {
            counts = node->CanBlackPieceMoveWithoutImmediateMate<bPawnPushFilter, false,
                                                                 nEnPriseLevel, false, 0>(
                         (char)s, capturesOnly) != 0;
        }
        if (!counts) continue;
        if (bFillSet && pSet) pSet->Insert((unsigned char)s);
        ++count;
        if (nStopAt && count >= nStopAt) return count;
    }
    return count;
}

template <bool bInclKing, char chLimit, unsigned char nMateDepth, bool bRememberSquare,
          char chEnPriseMode, bool bNoSafePromotion, bool bAfterFirstMove, char chBlockedFilter>
signed char TChessboard::HowManyBlackFiguresCanMove() const
{
    static_assert(nMateDepth <= 2 || nMateDepth == 4, "mate depths are 0, 1, 2 and 4");
    static_assert(chBlockedFilter == 0 || chBlockedFilter == 2, "blocked filters are 0 and 2");
    static_assert(chEnPriseMode >= 0 && chEnPriseMode <= 2, "en-prise modes are 0, 1 and 2");
    // White passes first.
    TChessboard local;
    const TChessboard* node = BlackToMove(*this, local);
    const bool simple = IsPassInCheck(*node);
    const int checker = PassedChecker(*node);
    signed char count = 0;
    bool halfSeen = false;
    for (int s = 0; s < 64; ++s) {
        // Figures, and the king when asked. The pawn kind covers the pawn held by the
        // no-advance mark too: it is a pawn, and the count is of figures only.
        const unsigned char p = node->m_arBoard[s];
        if (!(p & BLACK) || (p & PT_MASK) == PT_PAWN || (!bInclKing && p == BK)) continue;
        // Figures treated as blocked.
        if (chBlockedFilter == 2 && !(simple && s == checker) && IsTreatedAsBlocked(*node, s)) continue;
        bool counts = false, half = false;
        if (simple && s == checker) {
            counts = true;
        } else {
            TMove moves[32];
            int n = node->FindMoves4BlackByIndex<false>((unsigned char)s, moves);
            n = n ? node->FilterOutIllegalBlackMoves<false>(moves, (unsigned char)n) : 0;
            if (!n) continue;
            if (simple || (nMateDepth == 0 && chEnPriseMode == 0 && !bNoSafePromotion)) {
                counts = true;
            } else {
                // The moves one after another until one passes the tests.
                bool moved = false;
                for (int i = 0; i < n && !counts; ++i) {
                    TChessboard childLocal;
                    TChessboard* child;
                    const signed char made = TryBlackMove(*node, moves[i], childLocal, child);
                    if (made == 0) continue;
                    if (made < 0) {
                        counts = chEnPriseMode == 0;
                        half = chEnPriseMode == 1;
                        break;
                    }
                    if (nMateDepth && WhiteMatesAfter<nMateDepth>(*node, *child)) continue;
                    if (bNoSafePromotion && child->CanWhitePromoteSafelyInTwoMoves()) continue;
                    if constexpr (chEnPriseMode != 0) {
                        moved = true;
                        if (child->IsPureEnPrise()) continue;
                    }
                    counts = true;
                }
                if (!counts && chEnPriseMode == 1 && moved) half = true;
            }
        }
        // Half figures: the first is not counted, each later one is.
        if (half) {
            if (!halfSeen) {
                halfSeen = true;
                continue;
            }
            counts = true;
        }
        if (!counts) continue;
        ++count;
        // The square lives in the thread record, which a node without a stack does not have.
        if (bRememberSquare && m_pStack) GetThreadInfo().m_cLastMovableBlackFigure = (uint8_t)s;
        if (count == chLimit) return count;
    }
    return count;
}

template <bool bMateTest, bool bPawnPushFilter, unsigned char nEnPriseLevel, bool bFillSet,
          bool bInclKing>
unsigned char TChessboard::HowManyBlackPiecesCanMoveAfterBestWhiteMove(bool pawnMoves,
                                                                       bool bSkipChecks) const
{
    // The starting bound from the node's piece counts, which leave a pawn held by the
    // no-advance mark out by rule.
    unsigned best = m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] + m_arPieceCount[PC_BB] +
                    m_arPieceCount[PC_BN] + (pawnMoves ? m_arPieceCount[PC_BP] : 0) + 1;
    // The count after each legal white move; no early exit.
    ForEachLegalWhiteMove(*this, [&](const TChessboard& child) {
        if (bSkipChecks && child.m_chBlackKingChecker != NO_SQUARE) return;
        const unsigned count =
            child.HowManyBlackPiecesCanMove<bMateTest, bFillSet, bPawnPushFilter, nEnPriseLevel, 0,
                                            bInclKing>(pawnMoves, nullptr);
        if (count) {
            if (count < best) best = count;
            return;
        }
        if (child.m_chBlackKingChecker != NO_SQUARE) {
            best = 0;
            return;
        }
        // Nothing counted: a stalemate is no answer for White, any legal black move is.
        TMove replies[320];
        const unsigned char r = short_mates::GenerateReplies(child, replies);
        if (child.FilterOutIllegalBlackMoves<false>(replies, r)) best = 0;
    });
    return (unsigned char)best;
}

template <bool bInclKing, char chLimit, unsigned char nMateDepth, bool bRememberSquare,
          char chEnPriseMode, bool bNoSafePromotion>
signed char TChessboard::HowManyBlackFiguresCanMoveAfterFirstMove() const
{
    int best = m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] + m_arPieceCount[PC_BB] +
               m_arPieceCount[PC_BN] + 1;
    // The count after each legal white move; no early exit.
    ForEachLegalWhiteMove(*this, [&](const TChessboard& child) {
        const int count = child.HowManyBlackFiguresCanMove<bInclKing, chLimit, nMateDepth,
                                                           bRememberSquare, chEnPriseMode,
                                                           bNoSafePromotion, true, 0>();
        if (count < best) best = count;
    });
    return (signed char)best;
}

template <bool bInclKing, unsigned char nStopAt, bool bReserved, bool bDLFU>
signed char TChessboard::HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise() const
{
    static_assert(!bReserved, "the third switch selects nothing");
    TChessboard local;
    const TChessboard* node = BlackToMove(*this, local);
    const int checker = PassedChecker(*node);
    const bool dlfu = bDLFU && (node->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    signed char count = 0;
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = node->m_arBoard[s];
        const unsigned char type = p & PT_MASK;
        if (!(p & BLACK) || type == PT_PAWN || (!bInclKing && p == BK)) continue;
        // A figure kept blocked is judged only when it is also an additional DLFU figure. A
        // node without a stack has no thread record, so no count of kept figures and no list
        // of additional ones: its kept figures are all passed over, as the blocked filter of
        // the figure count passes them over.
        if (dlfu) {
            bool onDLFU = false;
            for (unsigned char sq : node->m_arDLFUSquares) onDLFU = onDLFU || sq == s;
            if (onDLFU) {
                if (!m_pStack) continue;
                const TThreadInfo& info = GetThreadInfo();
                int k = -1;
                for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i)
                    if (node->m_arDLFUSquares[i] == s) {
                        k = i;
                        break;
                    }
                if (k < 0 || !info.m_setAdditionalDLFU.Contains(info.m_arDLFUSquares[k])) continue;
            }
        }
        bool counts = s == checker;
        if (!counts) {
            TMove moves[32];
            const int n = node->FindMoves4BlackByIndex<false>((unsigned char)s, moves);
            for (int i = 0; i < n && !counts; ++i) {
                TChessboard childLocal;
                TChessboard* child;
                const signed char made = TryBlackMove(*node, moves[i], childLocal, child);
                if (made == 0) continue;
                counts = made < 0 || (!child->FindMoveThatMates<0, 0, true>() && !child->IsPureEnPrise());
            }
        }
        if (!counts) continue;
        ++count;
        if (nStopAt && count == (signed char)nStopAt) return count;
    }
    return count;
}

template <bool bPlainForm, bool bNoMoveIsSingle>
unsigned char TChessboard::BlackHaveSingleMove()
{
    static_assert(bPlainForm, "only the plain form exists");
    // Black's legal moves, gathered until there are more than two.
    TMove moves[250];
    int n = 0;
    const bool checked = m_chBlackKingChecker != NO_SQUARE;
    if (checked) {
        n = FindMoves4BlackWhenChecked(moves);
        n = n ? FilterOutIllegalBlackMoves<false>(moves, (unsigned char)n) : 0;
    } else {
        for (int s = 0; s < 64 && n <= 2; ++s) {
            if (!(m_arBoard[s] & BLACK)) continue;
            int k = FindMoves4BlackByIndex<false>((unsigned char)s, moves + n);
            k = k ? FilterOutIllegalBlackMoves<false>(moves + n, (unsigned char)k) : 0;
            n += k;
        }
    }
    if (n == 1) return 1;
    if (n == 0) return bNoMoveIsSingle || checked ? 1 : 0;
    if (n > 2) return 0;
    const int king = BlackKingSquare();
    const bool pawns = (m_arBoard[moves[0].from] & PT_MASK) == PT_PAWN &&
                       (m_arBoard[moves[1].from] & PT_MASK) == PT_PAWN;
    return g_arDistFromEdge64[king] == 0 && pawns &&
                   !AnyFreeAround<true, true>((unsigned char)(king & 7), (unsigned char)(king >> 3))
               ? 2
               : 0;
}

template unsigned char TChessboard::HowManyBlackPiecesCanMove<true, false, false, 1, 1, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<true, true, false, 1, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<false, true, false, 0, 2, false>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<false, false, false, 0, 0, false>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<false, false, false, 0, 1, false>(
    bool, TCustomSetOfSquares<23>*) const;
// The piece counts the set-up, the relaxation and the mate-threat test ask.
template unsigned char TChessboard::HowManyBlackPiecesCanMove<false, false, false, 0, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<false, false, false, 0, 1, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<false, true, false, 0, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<true, true, false, 0, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<true, true, true, 2, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<true, true, true, 1, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<false, true, true, 1, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<false, false, true, 0, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<true, false, true, 130, 0, true>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::HowManyBlackPiecesCanMove<true, false, false, 2, 1, false>(
    bool, TCustomSetOfSquares<23>*) const;
template unsigned char
TChessboard::HowManyBlackPiecesCanMoveAfterBestWhiteMove<true, true, 130, false, true>(bool,
                                                                                      bool) const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 1, 1, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 1, 2, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 1, 0, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 1, 0, true, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 2, 0, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 2, 0, true, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 127, 1, false, 1, true, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 2, 0, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 2, 1, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 1, 2, false, 0, false, true, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 127, 0, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 1, 4, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 127, 1, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 1, 0, false, 1, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 3, 1, false, 1, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 127, 1, false, 0, false, false, 2>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<true, 2, 1, true, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 1, 1, false, 0, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMove<false, 127, 1, false, 2, false, false, 0>() const;
template signed char TChessboard::HowManyBlackFiguresCanMoveAfterFirstMove<true, 1, 2, false, 0, false>()
    const;
template signed char
TChessboard::HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<false, 0, false, true>()
    const;
template signed char
TChessboard::HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<true, 2, false, false>()
    const;
template unsigned char TChessboard::BlackHaveSingleMove<true, false>();
template unsigned char TChessboard::BlackHaveSingleMove<true, true>();
