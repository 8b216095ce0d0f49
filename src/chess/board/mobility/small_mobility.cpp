// Small mobility tests: the directions a piece can step in, and whether Black has a quiet move
// that avoids an immediate mate (and whether White can take every such move away).
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

// Counts the up to eight neighbouring squares that are on the board and hold no piece of the
// mover's colour; pins and attacks are not looked at. A queen on square 0 with a friendly piece on
// square 1 gets 2.
template <unsigned char Kind>
unsigned char TChessboard::GetNumOfPossibleMoveDirections(char square) const
{
    static_assert(Kind == PT_QUEEN, "only the queen's directions are counted");
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const unsigned char colour = m_arBoard[s] & (WHITE | BLACK);
    unsigned char n = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if ((dx || dy) && OnBoard(f + dx, r + dy) && !(m_arBoard[Sq(f + dx, r + dy)] & colour))
                ++n;
    return n;
}

bool TChessboard::CanBlackAvoidImmediateMateNotChecking() const
{
    TMove moves[kSideMoves];
    const bool check = m_chBlackKingChecker != NO_SQUARE;
    const int n = FilterOutIllegalBlackMoves<false>(moves, short_mates::GenerateReplies(*this, moves));
    // With no legal reply, stalemate counts as avoiding mate, while a king in check is already
    // mated.
    if (!n) return !check;
    // A reply that checks White is rejected even if it stops the mate; any sweep result but
    // Exhausted counts as an escape.
    return SweepBlackReplies(*this, moves, n, [](TChessboard& child, int) {
               return child.m_chWhiteKingChecker == NO_SQUARE && !child.FindMoveThatMates<0, 0, true>();
           }) != TReplySweep::Exhausted;
}

// Since checking replies are not counted as escapes, true does not prove a forced mate. A
// stalemating white move is not picked.
bool TChessboard::MateInTwoUnlessBlackCheck() const
{
    TMove moves[kSideMoves];
    const int n = WhiteMovesForReplies(*this, moves);
    return AnyWhiteMovePicked(*this, moves, n, [](TChessboard& child, int) {
        return !child.CanBlackAvoidImmediateMateNotChecking();
    });
}

template unsigned char TChessboard::GetNumOfPossibleMoveDirections<PT_QUEEN>(char) const;
