// A white pawn stepping onto a given square: the move that does it, and whether the pawn would
// stand there defended and safe from capture.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether Black (Black: true) or White could capture on t with the pawn lifted off its origin
// and the lines it opens recorded in the check states.
bool CouldCaptureWithPawnLifted(const TChessboard& b, int origin, int t, bool black)
{
    TTakenOffWithChecks off(b, origin);
    const char f = (char)(t & 7), r = (char)(t >> 3);
    return black ? b.CouldBlackCapture<false, 0, false>(f, r) : b.CouldWhiteCapture(f, r);
}

}  // namespace

template <bool SafeAndDefended>
bool TChessboard::CanWhitePawnMoveTo(char target) const
{
    const int t = (unsigned char)target;
    if (t < 16 || t > 63) return false;
    int origin;
    if (m_arBoard[t - 8] == WP)
        origin = t - 8;
    else if ((t >> 3) == 3 && !m_arBoard[t - 8] && m_arBoard[t - 16] == WP)
        origin = t - 16;
    else
        return false;
    if (WhitePinnedFor(*this, origin, t)) return false;
    if (CouldCaptureWithPawnLifted(*this, origin, t, true)) return false;
    return CouldCaptureWithPawnLifted(*this, origin, t, false);
}

TMove TChessboard::GetMoveByWhitePawnTo(char target) const
{
    const int t = (unsigned char)target;
    if (t < 16 || t > 63) return TMove{0, 0, 0, 0};
    const unsigned char promotion = t >= 56 ? PT_QUEEN : 0;
    auto move = [&](int from) { return TMove{(unsigned char)from, (unsigned char)t, promotion, 0}; };
    if (!m_arBoard[t]) {
        if (m_arBoard[t - 8] == WP) {
            if (!WhitePinnedFor(*this, t - 8, t)) return move(t - 8);
        } else if ((t >> 3) == 3 && !m_arBoard[t - 8] && m_arBoard[t - 16] == WP &&
                   !WhitePinnedFor(*this, t - 16, t)) {
            return move(t - 16);
        }
    } else if (m_arBoard[t] & BLACK) {
        if ((t & 7) > 0 && m_arBoard[t - 9] == WP && !WhitePinnedFor(*this, t - 9, t))
            return move(t - 9);
        if ((t & 7) < 7 && m_arBoard[t - 7] == WP && !WhitePinnedFor(*this, t - 7, t))
            return move(t - 7);
    }
    return TMove{0, 0, 0, 0};
}

template bool TChessboard::CanWhitePawnMoveTo<true>(char) const;
