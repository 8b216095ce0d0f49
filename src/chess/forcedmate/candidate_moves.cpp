// White's forcing candidate moves for the searches that follow only forcing play: the moves
// that give check or threaten mate (with the other heuristics also those that leave Black a
// single reply), and the captures after which White threatens mate. This form knows the
// threat of a mate in one only; the capture rules of the candidate lists are not part of it.
#include "chess/board/chessboard.h"

#include "chess/board/node_stack_impl.h"
#include "chess/board/tactics_impl.h"

namespace {

// Whether the move is among the first n of the list (same squares and promotion type).
bool Listed(const TMove* moves, int n, const TMove& move)
{
    for (int i = 0; i < n; ++i)
        if (moves[i].from == move.from && moves[i].to == move.to &&
            (moves[i].promotion & PT_MASK) == (move.promotion & PT_MASK))
            return true;
    return false;
}

// Black to move on the child: whether, if Black passed, White would mate at once.
bool ThreatensMateInOne(const TChessboard& child)
{
    if (child.m_nPliesLeft < 2) return false;
    TChessboard local;
    TChessboard* pass = child.MakeChildCopy(local);
    PassTurn(*pass);
    pass->m_chWhiteKingChecker = NO_SQUARE;
    return pass->FindMoveThatMates<0, 0, true>() != 0;
}

// Whether Black has exactly one legal move on the child (not in check).
bool SingleReply(const TChessboard& child)
{
    int count = 0;
    TMove moves[32];
    for (int s = 0; s < 64 && count < 2; ++s) {
        if (!(child.m_arBoard[s] & BLACK)) continue;
        const int n = child.FindMoves4BlackByIndex<false>((unsigned char)s, moves);
        for (int i = 0; i < n && count < 2; ++i) count += child.IsBlackMoveValidWhenNotChecked(moves[i]);
    }
    return count == 1;
}

}  // namespace

template <unsigned char nThreatLevel, bool bAppendChecks, bool bAppendSpecialCaptures,
          unsigned char nWithOtherHeuristics, bool bExistenceOnly, unsigned char nMode>
unsigned char TChessboard::AppendMovesThatThreatMateOrCheck(unsigned char n, TMove* moves) const
{
    static_assert(nThreatLevel == 0 && nMode == 0, "only the threat of a mate in one exists");
    TMove generated[kSideMoves];
    const int count = WhiteMovesForReplies(*this, generated);
    const int listed = n;
    for (int i = 0; i < count; ++i) {
        TMove move = generated[i];
        if (listed && Listed(moves, listed, move)) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        bool append;
        if (child->m_chBlackKingChecker != NO_SQUARE) append = bAppendChecks;
        else append = (nWithOtherHeuristics == 1 && SingleReply(*child)) || ThreatensMateInOne(*child);
        if (!append) continue;
        moves[n++] = move;
        if (bExistenceOnly) return n;
    }
    return n;
}

template <bool B1, bool B2, bool B3, signed char C4, unsigned char C5>
unsigned char TChessboard::AppendCaptureMovesThatThreatMate(unsigned char n, TMove* moves) const
{
    TMove generated[kSideMoves];
    const int count = WhiteMovesForReplies(*this, generated);
    const int listed = n;
    for (int i = 0; i < count; ++i) {
        TMove move = generated[i];
        if (!m_arBoard[move.to] || (listed && Listed(moves, listed, move))) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        if (child->m_chBlackKingChecker != NO_SQUARE || !ThreatensMateInOne(*child)) continue;
        moves[n++] = move;
    }
    return n;
}

template unsigned char TChessboard::AppendMovesThatThreatMateOrCheck<0, true, true, 1, false, 0>(
    unsigned char, TMove*) const;
template unsigned char TChessboard::AppendCaptureMovesThatThreatMate<false, false, true, -1, 0>(
    unsigned char, TMove*) const;
