// White moves that close in on the black king: a white king step that leaves it without
// moves, any white move that takes its squares off the edge, the white king's approach to a
// black piece, and whether the white king itself can leave the edge.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

// Looks for one white king step, from distance three to distance two, that leaves the black king
// shut in. Each candidate is played by hand on this node, judged and undone. The first that passes
// ends the search, so true means at least one such step exists, without saying which.
template <bool CameFromRule, bool NoCheckRule>
bool TChessboard::CanWhiteKingMakeBlackKingSurrounded()
{
    static_assert(CameFromRule && NoCheckRule, "only the form with both switches on exists");
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (KingDistance(wk, bk) != 3) return false;
    // The square the black king came from, when the last move was its step.
    int cameFrom = -1;
    // The from-square is already vacated in this node, so the parent's board tells whether the
    // king made the last move. The value stays -1 at a node without a parent or after another
    // piece's move.
    if (m_pParent && m_pParent->m_arBoard[m_lastMove.from] == BK) cameFrom = m_lastMove.from;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int x = m_posWhiteKing.x + df, y = m_posWhiteKing.y + dr;
            if ((!df && !dr) || !OnBoard(x, y)) continue;
            const int t = Sq(x, y);
            // With kings on e3 and e6 only d4, e4 and f4 pass. A step that keeps distance three
            // gains nothing here, and a square holding a white piece cannot be entered.
            if (KingDistance(t, bk) != 2 || (m_arBoard[t] & WHITE)) continue;
            {
                // The king is off its old square during the attack test; otherwise it would shield
                // the square behind it from a line piece checking it.
                TLiftedByte lifted(*this, wk);
                if (IsSquareAttackedByBlack<false>((char)x, (char)y)) continue;
            }
            // The step made by hand; the saved node comes back whole.
            TSavedNode saved(*this);
            // White pieces were excluded above, so anything here is a black piece being captured.
            // It has to be taken off before the king's code overwrites the byte.
            if (m_arBoard[t]) TakePieceOff((char)t, m_arBoard[t]);
            m_arBoard[wk] = 0;
            m_arBoard[t] = WK;
            m_posWhiteKing.x = (signed char)x;
            m_posWhiteKing.y = (signed char)y;
            m_chWhiteKingChecker = NO_SQUARE;
            const unsigned char n = GetFreeAroundBlackKing(nullptr);
            bool promising = n == 0;
            // One free square is still accepted when no came-from square is known, or when White
            // does not attack that square.
            if (n == 1 && !promising) {
                promising = cameFrom < 0 ||
                            !IsSquareAttackedByWhite<true>((char)(cameFrom & 7), (char)(cameFrom >> 3));
            }
            if (!promising) continue;
            // The white step has used up a ply, so Black's checks are asked about with one ply
            // fewer.
            --m_nPliesLeft;
            const bool check = CanBlackCheck();
            ++m_nPliesLeft;
            if (!check) return true;
        }
    return false;
}

// One move is enough: it passes when the position after it leaves the black king no free square
// off the edge. Free squares on the edge itself do not count against it.
bool TChessboard::CanWhiteMakeBlackKingSurroundedOnSubedge()
{
    TMove moves[kSideMoves];
    const int count = WhiteMovesForReplies(*this, moves);
    return AnyWhiteMovePicked(*this, moves, count, [](TChessboard& child, int) {
        return !child.HowManyNonEdgeFreeAroundBlackKing<true>();
    });
}

// Returns the square the white king would step through, not the neighbour of the given square it
// is heading for. The answer may be 0, which is a1, so callers must compare with -1 instead of
// testing for zero.
template <bool AttackedByPiece, bool SafeSquare>
char TChessboard::CanWhiteKingGetNearer(char square) const
{
    static_assert(AttackedByPiece && SafeSquare, "only the form with both switches on exists");
    const int s = (unsigned char)square, wk = WhiteKingSquare();
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = (s & 7) + dx, y = (s >> 3) + dy;
            if ((!dx && !dy) || !OnBoard(x, y)) continue;
            const int near = Sq(x, y);
            // The neighbour must be covered by the piece on the given square and lie two king
            // steps away, so that an intermediate square exists to be tested.
            if ((m_arBoard[near] & BLACK) || KingDistance(near, wk) != 2 ||
                !IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>((unsigned char)near, (unsigned char)s))
                continue;
            TCustomSetOfSquares<23> between;
            GetSquaresInBetween((unsigned char)near, (unsigned char)wk, between);
            for (int i = 0; i < between.Size(); ++i) {
                const int v = between[i];
                if (!IsSquareAttackedByBlack<true>((char)(v & 7), (char)(v >> 3))) return (char)v;
            }
        }
    return -1;
}

bool TChessboard::CanWhiteKingGetOutOfEdge() const
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = m_posWhiteKing.x + dx, y = m_posWhiteKing.y + dy;
            if ((!dx && !dy) || !OnBoard(x, y)) continue;
            if (!IsSquareAttackedByBlack<true>((char)x, (char)y)) return true;
        }
    return false;
}

template bool TChessboard::CanWhiteKingMakeBlackKingSurrounded<true, true>();
template char TChessboard::CanWhiteKingGetNearer<true, true>(char) const;
