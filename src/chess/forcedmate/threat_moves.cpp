// White moves that check or threaten mate, and the direct-threat tests behind them.
#include "chess/forcedmate/forcedmate_impl.h"

using namespace forced_mate;
using namespace board_lines;

namespace {

// Whether Black has exactly one legal move in the child (not in check), counting to two.
bool HasSingleReply(const TChessboard& child)
{
    // Counting stops at the second legal move, so the result separates one reply from none and
    // from several. A position with no legal reply gives false.
    int count = 0;
    // One buffer serves each piece in turn. A queen, the most mobile piece, has at most 27 moves,
    // so 32 entries are enough.
    TMove moves[32];
    for (int sq = 0; sq < 64; ++sq) {
        if (!(child.m_arBoard[sq] & BLACK)) continue;
        const int n = child.FindMoves4BlackByIndex<false>((unsigned char)sq, moves);
        for (int i = 0; i < n; ++i)
            if (child.IsBlackMoveValidWhenNotChecked(moves[i]) && ++count == 2) return false;
    }
    return count == 1;
}

// The squeeze test on the child after a White move that captured `captured` (0 nothing).
bool Squeezes(const TChessboard& node, const TChessboard& child, unsigned char captured)
{
    // The cheap tests come first: short remaining depth, or Material that is not strictly greater
    // for the side asked with true, ends the test before any king or mobility work.
    if (child.m_nPliesLeft < 3 || Material(child, true) <= Material(child, false)) return false;
    const int f = child.GetFreeAroundBlackKing<TChessboard::EXCL_BATTERIES>(nullptr);
    // Without a capture the king may have no free square at all. Taking a figure allows one, and
    // taking a pawn allows one only under the condition below.
    int allowance = 0;
    // A captured pawn gives the king one flight square only when the capturing figure now
    // keeps a black pawn from promoting.
    if (IsFigure(captured)) allowance = 1;
    else if (captured) allowance = child.DoesWhiteFigurePreventPromotion<true>((char)child.m_lastMove.to) ? 1 : 0;
    if (f > allowance) return false;
    // A single white figure that Black could capture spoils the squeeze, since NO_SQUARE is the
    // only answer that passes.
    if ((unsigned char)child.GetMostValuableCapturableWhiteFigure<false, false>(nullptr) != NO_SQUARE)
        return false;
    const unsigned char moves =
        child.HowManyBlackPiecesCanMove<true, false, false, 1, 1, true>(true, nullptr);
    // The allowance is at most 1, so f is 0 or 1 here. With f = 1 exactly one black piece must be
    // able to move, and with f = 0 none may; f = 1 with a count of 2 fails.
    return moves == (f > 0 ? 1 : 0);
}

// Whether the capture is of a cheap piece (value 3 or less) while White could have taken a
// black queen instead.
bool CheapCaptureWhileQueenHangs(const TChessboard& node, unsigned char captured)
{
    // The caller asks this only for a real capture, so `captured` is not empty here. The mask
    // strips the colour bits before the value lookup.
    if (s_arFigureValues[captured & PT_MASK] > 3 || !node.m_arPieceCount[TChessboard::PC_BQ]) return false;
    // Squares are numbered by eights: square 28 splits into 28 & 7 = 4 and 28 >> 3 = 3, the pair
    // CouldWhiteCapture takes.
    for (int sq = 0; sq < 64; ++sq)
        if (node.m_arBoard[sq] == BQ && node.CouldWhiteCapture((char)(sq & 7), (char)(sq >> 3))) return true;
    return false;
}

}  // namespace

// Black is made to pass and White then searches for a mate. The immediate mate is tried first, and
// the longer search, bounded by the level, runs only if that fails. A position in which Black
// stands in check is never a direct threat here, because Black cannot pass out of a check.
template <unsigned char nThreatLevel, bool bReserved2>
unsigned char TChessboard::IsItADirectThreat() const
{
    static_assert(nThreatLevel == 2 || nThreatLevel == 3);
    // Without a ply for White after the pass there is nothing to threaten.
    if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft < 2) return 0;
    TChessboard* pass = BlackPass(*this);
    if (pass->FindMoveThatMates<0, 0, true>()) return 1;
    // A mate in k moves takes 2k - 1 plies, so two moves need 3 and three need 5. When the pass
    // node holds no more than the level's limit, it is searched directly; with q = 7, level 2
    // works on a copy cut to 3 and level 3 on one cut to 5.
    const uint16_t q = pass->m_nPliesLeft;
    if (q <= 1) return 0;
    if (q <= 3) return pass->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() ? 1 : 0;
    if (nThreatLevel == 3 && q <= 5) return pass->__FindMoveThatMatesInTwoMoves<0, 0, 1, false>() ? 1 : 0;
    // Capped copy in the pass node's child slot, hung below this node.
    TChessboard* capped = ChildSlot(*pass);
    // The cut is made on the copy, so the pass node keeps its own ply count.
    capped->m_nPliesLeft = nThreatLevel == 2 ? 3 : 5;
    capped->m_pParent = const_cast<TChessboard*>(this);
    if constexpr (nThreatLevel == 2)
        return capped->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() ? 1 : 0;
    else return capped->__FindMoveThatMatesInTwoMoves<0, 0, 1, false>() ? 1 : 0;
}

// One entry point for levels 0 to 6, resolved at compile time. Levels 2 and 3 go to
// IsItADirectThreat; the others share its guard and its first search for an immediate mate, then
// add the search of their level. Level 0 adds nothing and ends at the last return.
template <unsigned char nThreatLevel>
bool TChessboard::IsDirectThreatOfLevel() const
{
    static_assert(nThreatLevel <= 6);
    if constexpr (nThreatLevel == 2 || nThreatLevel == 3) {
        return IsItADirectThreat<nThreatLevel, false>() != 0;
    } else {
        if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft < 2) return false;
        TChessboard* pass = BlackPass(*this);
        if (pass->FindMoveThatMates<0, 0, true>()) return true;
        if constexpr (nThreatLevel == 1) return pass->FindMoveThatMates<0, 1, true>() != 0;
        if constexpr (nThreatLevel == 4) return pass->FindMoveThatMatesInThreeMoves<false>();
        if constexpr (nThreatLevel == 5) return pass->FindMoveThatMatesInFourMoves<false, false>();
        if constexpr (nThreatLevel == 6) return pass->LookForQuickerMate<0, 9, false, true>();
        return false;
    }
}

// Each generated White move is played into a child and kept if one of the enabled tests accepts
// it. Accepted moves go behind the n entries already in the list, and the new length is returned,
// so callers can chain several sources into one array.
template <unsigned char nThreatLevel, bool bAppendChecks, bool bAppendSpecialCaptures,
          unsigned char nWithOtherHeuristics, bool bExistenceOnly, unsigned char nMode>
unsigned char TChessboard::AppendMovesThatThreatMateOrCheck(unsigned char n, TMove* moves,
                                                            unsigned char capacity) const
{
    // The deeper level for promising captures: 0 becomes 2, 1 becomes 3, 2 becomes 4, and from 3
    // on it is 5.
    constexpr unsigned char deep = nThreatLevel + 2 < 5 ? nThreatLevel + 2 : 5;
    TMove generated[SIDE_MOVES];
    const int total = GenerateWhiteMoves(*this, generated);
    // Duplicates are sought only among the entries the caller brought, so the length on entry is
    // kept while n grows.
    const unsigned char present = n;
    const bool majorWhite = m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] > 0;
    const bool fewBlack = BlackFigures(*this) <= 4;
    for (int i = 0; i < total && n < capacity; ++i) {
        TMove move = generated[i];
        if (present && InList(moves, present, move)) continue;
        // Read from the board before the move. An en passant capture lands on an empty square and
        // so counts here as no capture.
        const unsigned char captured = m_arBoard[move.to];
        TChessboard* child = TryWhiteMove(*this, move);
        if (!child) continue;
        bool append = false;
        if constexpr (nMode == 5) {
            TMove defence{0, 0, 0, 0};
            // Below two plies the child cannot hold the threat (White has no move left after
            // Black's pass), and the single-defence test would play Black's replies past the
            // last ply: it is not asked there.
            if (child->m_nPliesLeft >= 2 && child->IsSingleDefence<0, 2, false>(defence, -1) == 1 &&
                child->IsDirectThreatOfLevel<5>())
                append = true;
            else
                append = Squeezes(*this, *child, captured);
        } else if (child->m_chBlackKingChecker != NO_SQUARE) {
            // Checking moves never reach the threat tests, which reject a position with Black in
            // check. With bAppendChecks off, a check can still enter as a squeeze.
            append = bAppendChecks || Squeezes(*this, *child, captured);
        } else {
            if constexpr (nWithOtherHeuristics == 1) append = HasSingleReply(*child);
            // Read from the child, so a pawn that has just promoted counts as a figure.
            const bool lands = !IsPawn(child->m_arBoard[move.to]);
            if constexpr (bAppendSpecialCaptures) {
                if (!append && captured && lands && child->DoesItBlockWhiteAttacker((char)move.to))
                    append = true;
                if constexpr (nThreatLevel >= 1) {
                    // This applies to a black figure taken within three king steps of the black
                    // king, which Black cannot retake. Whether that figure was blocked is asked of
                    // the position before the move, where it still stands. Level 1 also needs a
                    // white queen or rook; level 0 skips this test altogether.
                    if (!append && (nThreatLevel != 1 || majorWhite) &&
                        KingDistance(move.to, BlackKingSquare()) <= 3 && IsBlackFigure(captured) &&
                        fewBlack && !child->CouldBlackCapture<false, 0, false>((char)(move.to & 7), (char)(move.to >> 3)) &&
                        !IsBlackFigureAbsolutelyBlocked<false>((char)(move.to & 7), (char)(move.to >> 3)))
                        append = true;
                }
            }
            if (!append) {
                // The costlier search is kept for captures that cannot be retaken, with a major
                // white piece and few black figures left. At level 0 such a capture is tested at
                // level 2, while others get only the immediate mate test.
                const bool useDeep = captured && majorWhite && fewBlack &&
                                     !CheapCaptureWhileQueenHangs(*this, captured) &&
                                     !child->CouldBlackCapture<false, 0, false>((char)(move.to & 7), (char)(move.to >> 3));
                append = useDeep ? child->IsDirectThreatOfLevel<deep>()
                                 : child->IsDirectThreatOfLevel<nThreatLevel>();
                if (!append) append = Squeezes(*this, *child, captured);
            }
        }
        if (!append) continue;
        moves[n++] = move;
        // In this form one hit settles the question, so at most one move is added: a list that
        // came in empty returns 0 or 1.
        if constexpr (bExistenceOnly) return n;
    }
    return n;
}

template <unsigned char nThreatLevel>
bool TChessboard::IsThereAnyDirectThreat() const
{
    TMove generated[SIDE_MOVES];
    const int total = GenerateWhiteMoves(*this, generated);
    for (int i = 0; i < total; ++i) {
        TChessboard* child = TryWhiteMove(*this, generated[i]);
        // Checks are passed over, so this answers for quiet threats only.
        if (!child || child->m_chBlackKingChecker != NO_SQUARE) continue;
        if (child->IsDirectThreatOfLevel<nThreatLevel>()) return true;
    }
    return false;
}

template <unsigned char nThreatLevel>
bool TChessboard::IsThereADirectThreatAfterEveryBlackMove() const
{
    if (m_nPliesLeft < 3) return false;
    TMove generated[SIDE_MOVES];
    int total = GenerateBlackMoves(*this, generated);
    // The extra entry holds the king's square twice and goes through the same MakeBlackMove and
    // result test as the generated moves.
    if (m_chBlackKingChecker == NO_SQUARE && (m_byFlags & 3)) {
        const unsigned char king = BlackKingSquare();
        generated[total++] = TMove{king, king, 0, 0};
    }
    for (int i = 0; i < total; ++i) {
        TChessboard* child = ChildSlot(*this);
        const signed char made = child->MakeBlackMove<0, false, false>(generated[i], false);
        // Zero skips the move, a negative result ends the whole test with false, and only a
        // positive one leads on to White's search for a threat.
        if (made == 0) continue;
        if (made < 0) return false;
        if (!child->IsThereAnyDirectThreat<nThreatLevel>()) return false;
    }
    // Also reached when no black move could be made, so true does not prove that Black had a move.
    return true;
}

// The template bodies live in this source file, so other files can link only to the forms
// instantiated here. A new combination of arguments needs its own line.
template unsigned char TChessboard::IsItADirectThreat<2, false>() const;
template unsigned char TChessboard::IsItADirectThreat<3, false>() const;

// For each level this gives the full move source with and without the single-reply test, each as a
// list and as an existence query, plus the two threat questions.
#define FFM_THREAT_FORMS(G)                                                                              \
    template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<G, true, true, 0, false, 0>(    \
        unsigned char, TMove*, unsigned char) const;                                                     \
    template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<G, true, true, 0, true, 0>(     \
        unsigned char, TMove*, unsigned char) const;                                                     \
    template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<G, true, true, 1, false, 0>(    \
        unsigned char, TMove*, unsigned char) const;                                                     \
    template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<G, true, true, 1, true, 0>(     \
        unsigned char, TMove*, unsigned char) const;                                                     \
    template bool TChessboard::IsThereAnyDirectThreat<G>() const;                                        \
    template bool TChessboard::IsThereADirectThreatAfterEveryBlackMove<G>() const;
FFM_THREAT_FORMS(0)
FFM_THREAT_FORMS(1)
FFM_THREAT_FORMS(2)
FFM_THREAT_FORMS(3)
FFM_THREAT_FORMS(4)
FFM_THREAT_FORMS(5)
FFM_THREAT_FORMS(6)
#undef FFM_THREAT_FORMS
// The forms other parts of the search use as a source of forcing moves.
template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 0>(
    unsigned char, TMove*, unsigned char) const;
// The last argument selects the mode that replaces the check and threat tests with the
// single-defence test and, failing that, the squeeze.
template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 5>(
    unsigned char, TMove*, unsigned char) const;
template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<0, true, false, 0, false, 0>(
    unsigned char, TMove*, unsigned char) const;
template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<0, true, false, 1, false, 0>(
    unsigned char, TMove*, unsigned char) const;
template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<3, false, false, 0, false, 0>(
    unsigned char, TMove*, unsigned char) const;
