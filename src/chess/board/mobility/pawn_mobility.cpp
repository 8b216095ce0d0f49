// Black pawn mobility counts and the threat of a black pawn against White's figures.

#include "chess/board/core/chessboard.h"

#include "chess/search/threads/thread_info.h"

namespace {

// A white bishop, rook, queen or knight.
bool IsWhiteFigure(unsigned char code) { return (code & WHITE) && code >= WB; }

}  // namespace

// Walks the black pawns in square order; a pawn counts once, at its first legal move: the
// push onto an empty square, then the capture towards the a-file, then towards the h-file.
// A pawn held by the no-advance mark counts by its captures alone: its capture is a legal
// move, and passed over by its code a held pawn that can take would leave the count saying
// that Black's pawns are stuck.
// The pin test decides legality; it also lets a capture along the pinning line through. With
// the sea-snake rule, while the sea-snake heuristic is on, a push onto one of the pendulum's
// two squares does not count: only the pawn's captures are examined.
template <bool bSeaSnakeRule>
unsigned char TChessboard::HowManyBlackPawnsCanMove(char excluded) const
{
    int pendulum1 = -1, pendulum2 = -1;
    if constexpr (bSeaSnakeRule) {
        if ((m_nSpecialHeuristics & SH_SEASNAKE) && m_pStack) {
            const TSeaSnakeInfo& snake = GetThreadInfo().m_seaSnakeInfo;
            pendulum1 = snake.m_cPendulumSquare1;
            pendulum2 = snake.m_cPendulumSquare2;
        }
    }
    unsigned char count = 0;
    for (int s = 8; s < 64; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s]) || s == (unsigned char)excluded) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        if (m_arBoard[s] == BP && m_arBoard[s - 8] == 0 && s - 8 != pendulum1 && s - 8 != pendulum2 &&
            !IsBlackPinned(f, r, f, (char)(r - 1))) {
            ++count;
            continue;
        }
        if (f > 0 && (m_arBoard[s - 9] & WHITE) && !IsBlackPinned(f, r, (char)(f - 1), (char)(r - 1))) {
            ++count;
            continue;
        }
        if (f < 7 && (m_arBoard[s - 7] & WHITE) && !IsBlackPinned(f, r, (char)(f + 1), (char)(r - 1)))
            ++count;
    }
    return count;
}

template unsigned char TChessboard::HowManyBlackPawnsCanMove<false>(char) const;
template unsigned char TChessboard::HowManyBlackPawnsCanMove<true>(char) const;

// The pawn on the last move's to-square T attacks a white figure now, or will after its
// step to T - 8, unless the white king can stop that step: it stands next to T - 8 already,
// or reaches it in two steps through a square Black does not attack while Black has another
// pawn move to spend (so the pawn need not hurry).
template <bool Reserved>
bool TChessboard::IsItBlackPawnsAttackOnWhiteFigure()
{
    const int t = m_lastMove.to;
    // A last move whose to-square is off the board names no pawn; its byte would be read
    // beyond the 64 board bytes.
    if (t >= 64 || !IsBlackPawnCode(m_arBoard[t])) return false;
    const int file = t & 7;
    if ((file != 0 && IsWhiteFigure(m_arBoard[t - 9])) ||
        (file != 7 && IsWhiteFigure(m_arBoard[t - 7])))
        return true;
    // The threat of the next step is a plain pawn's: a pawn held by the no-advance mark that
    // has come to T by a capture attacks from there and never steps on.
    if (m_arBoard[t] != BP || t < 16 || m_arBoard[t - 8] != 0) return false;

    const int step = t - 8;
    if (!IsSquareAttackedByBlack<true>((char)(step & 7), (char)(step >> 3))) {
        const int king = WhiteKingSquare();
        const int d = KingDistance(step, king);
        if (d <= 1) return false;
        if (d == 2) {
            TCustomSetOfSquares<23> between{};
            GetSquaresInBetween((unsigned char)step, (unsigned char)king, between);
            unsigned char attackers[16];
            for (int i = 0; i < between.Size(); ++i) {
                const int sq = between[i];
                if (IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                        (char)(sq & 7), (char)(sq >> 3), attackers) == 0) {
                    if (HowManyBlackPawnsCanMove<true>((char)t) != 0) return false;
                    break;
                }
            }
        }
    }
    return (file != 0 && IsWhiteFigure(m_arBoard[t - 17])) ||
           (file != 7 && IsWhiteFigure(m_arBoard[t - 15]));
}

template bool TChessboard::IsItBlackPawnsAttackOnWhiteFigure<true>();
