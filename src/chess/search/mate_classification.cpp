// Check and mate classification of a move or a node, for the engine's jobs, the move
// descriptions and the solution description. Moves are played as moves outside the search.
#include "chess/board/chessboard.h"

#include "chess/search/mate_search_impl.h"

using namespace mate_search;

// Plays a move on a child copy, so the node keeps its position, and turns the checker square and
// the defender's replies into a small code. IsCheck serves both colours: 0 for an illegal or quiet
// move, 1 for a check that can be answered, otherwise 2 plus the verdict of IsMate on the child,
// so 3 once that confirms mate. IsWhiteMoveCheck grades white moves on its own scale.
template <bool B1, bool B2>
unsigned char TChessboard::IsCheck(const TMove& move) const
{
    static_assert(B1 && B2, "only the full classification is built");
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove made = move;
    bool inCheck, answered;
    if (IsWhiteToMove()) {
        if (!child->MakeWhiteMove<1, false, false>(made)) return 0;
        inCheck = child->m_chBlackKingChecker != NO_SQUARE;
        answered = inCheck && child->FindOneValidMove4BlackWhenChecked();
    } else {
        if (!child->MakeBlackMove<1, false, false>(made, false)) return 0;
        inCheck = child->m_chWhiteKingChecker != NO_SQUARE;
        answered = inCheck && child->FindOneValidMove4WhiteWhenChecked<true>();
    }
    if (!inCheck) return 0;
    if (answered) return 1;
    return (unsigned char)(child->IsMate(true) + 2);
}

// Returns 3 for mate, 2 or 1 for other checks, 0 for an illegal or quiet move and -1 for
// stalemate, so a caller asking only about check must test for a value above 0.
template <bool B>
char TChessboard::IsWhiteMoveCheck(TMove& move) const
{
    static_assert(B, "only the full classification is built");
    TChessboard child = *this;
    child.m_pParent = const_cast<TChessboard*>(this);
    const bool legal = m_nPliesLeft == 1 ? child.MakeWhiteMove<1, false, true>(move)
                                         : child.MakeWhiteMove<1, false, false>(move);
    if (!legal) return 0;
    if (child.m_chBlackKingChecker != NO_SQUARE) {
        if (!child.FindOneValidMove4BlackWhenChecked()) return 3;
        return child.m_chBlackKingChecker == 64 ? 2 : 1;
    }
    // Without check: stalemate when Black has no legal move (a pass counts in one-colour play).
    if (child.m_byFlags & 3) return 0;
    TMove replies[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateBlackMoves(child, replies);
    return child.FilterOutIllegalBlackMoves<false>(replies, n) ? 0 : -1;
}

unsigned char TChessboard::IsMate(bool) const
{
    if (!IsWhiteToMove())
        return m_chBlackKingChecker != NO_SQUARE && !FindOneValidMove4BlackWhenChecked() ? 1 : 0;
    // Stalemate ends here with 0, since mate needs a check.
    if (m_chWhiteKingChecker == NO_SQUARE) return 0;
    TMove evasions[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = FindMoves4WhiteWhenChecked(evasions);
    // A listed evasion may still be illegal, so a non-empty list proves nothing: the first one the
    // move maker accepts rules out mate.
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = evasions[i];
        if (child->MakeWhiteMove<1, false, false>(move)) return 0;
    }
    return 1;
}

template unsigned char TChessboard::IsCheck<true, true>(const TMove&) const;
template char TChessboard::IsWhiteMoveCheck<true>(TMove&) const;
