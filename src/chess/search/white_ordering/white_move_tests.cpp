// Small white-side tests of the move orderings: a pawn on the seventh rank that promotes next
// with check, White's checks and mate threats that Black cannot simply take, and White's safe
// captures of a black figure that check or threaten mate.
#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"

using mate_search::MOVE_LIST_CAPACITY;

bool TChessboard::IsMoveByWhitePawnReadyToPromoteWithCheck() const
{
    const int t = m_lastMove.to;
    if ((t >> 3) != 6 || m_arBoard[t] != WP) return false;
    const int s = t + 8, sf = s & 7, sr = s >> 3;
    if (m_arBoard[s]) return false;
    if (CouldBlackCapture<false, 0, false>((char)(t & 7), (char)(t >> 3))) return false;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int df = kf - sf, dr = kr - sr;
    // The promotion square and the king on one line.
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return false;
    TLiftedByte pawn(*this, t);
    if (IsSquareAttackedByBlack<false>((char)sf, (char)sr)) return false;
    if (KingDistance(s, kf + 8 * kr) <= 1 &&
        !IsSquareAttackedByWhite_DontUsePositions<true>((char)sf, (char)sr))
        return false;
    // Nothing between the new piece and the king.
    const int stepF = (df > 0) - (df < 0), stepR = (dr > 0) - (dr < 0);
    for (int f = sf + stepF, r = sr + stepR; f != kf || r != kr; f += stepF, r += stepR)
        if (m_arBoard[r * 8 + f]) return false;
    return true;
}

template <char Kind, bool Reserved1, bool Reserved2, char Reserved3, unsigned char Reserved4>
unsigned char TChessboard::CanWhiteSafelyThreatMate(TMove* moves) const
{
    TMove candidates[MOVE_LIST_CAPACITY + 1];
    const unsigned char n =
        AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 0>(0, candidates, MOVE_LIST_CAPACITY);
    unsigned char found = 0;
    const auto threatens = [&](TChessboard& child, int i) {
        const unsigned char checker = child.m_chBlackKingChecker;
        const int t = candidates[i].to, tf = t & 7, tr = t >> 3;
        bool qualifies;
        if (checker == NO_SQUARE) {
            qualifies = !child.CouldBlackCapture<false, 0, false>((char)tf, (char)tr);
            if (qualifies && Kind == 1) {
                // Black is left with king moves only.
                TCustomSetOfSquares<23> movers;
                movers.m_nCount = 0;
                qualifies = child.HowManyBlackPiecesCanMove<true, true, false, 1, 0, true>(
                                true, &movers) == 1 &&
                            movers.m_nCount > 0 && movers.m_arSquares[0] == child.BlackKingSquare();
            }
        } else if (Kind == 1) {
            // Single or double check: only a check Black cannot answer counts.
            qualifies = !child.FindOneValidMove4BlackWhenChecked();
        } else if (checker != 64) {
            qualifies = !child.CouldBlackCapture<false, 0, false>((char)(checker & 7), (char)(checker >> 3));
        } else {
            qualifies = KingDistance(t, child.BlackKingSquare()) >= 2;
            if (!qualifies) {
                TLiftedByte king(child, child.BlackKingSquare());
                qualifies =
                    child.IsSquareAttackedByWhite_DontUsePositions<true>((char)tf, (char)tr);
            }
        }
        if (!qualifies) return false;
        if (Kind == 0) return true;
        moves[found++] = candidates[i];
        return false;
    };
    if (AnyWhiteMovePicked(*this, candidates, n, threatens)) return 1;
    return found;
}

template unsigned char TChessboard::CanWhiteSafelyThreatMate<0, false, true, 0, 0>(TMove*) const;
template unsigned char TChessboard::CanWhiteSafelyThreatMate<1, false, false, 2, 0>(TMove*) const;

template <bool Reserved>
bool TChessboard::CanWhiteSafelyCaptureAndThreatMate() const
{
    static_assert(Reserved);
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = mate_search::GenerateWhiteMoves(*this, moves);
    // The captures of a black figure.
    const auto figureCapture = [&](int i) {
        const unsigned char taken = m_arBoard[moves[i].to] & PT_MASK;
        return (m_arBoard[moves[i].to] & BLACK) &&
               (taken == PT_BISHOP || taken == PT_ROOK || taken == PT_QUEEN || taken == PT_KNIGHT);
    };
    const auto threatens = [&](TChessboard& child, int i) {
        const char tf = (char)(moves[i].to & 7), tr = (char)(moves[i].to >> 3);
        if (child.CouldBlackCapture<false, 0, false>(tf, tr)) return false;
        if (child.m_chBlackKingChecker != NO_SQUARE) return true;
        // A threat needs a black pass and a white move after it.
        if (child.m_nPliesLeft < 2) return false;
        TChessboard local2;
        TChessboard* pass = child.MakeChildCopy(local2);
        const unsigned char king = child.BlackKingSquare();
        TMove null{king, king, 0, 0};
        pass->MakeBlackMove<0, false, false>(null, true);
        return pass->FindMoveThatMates<0, 0, true>() != 0;
    };
    return AnyWhiteMovePicked(*this, moves, n, threatens, figureCapture);
}

template bool TChessboard::CanWhiteSafelyCaptureAndThreatMate<true>() const;
