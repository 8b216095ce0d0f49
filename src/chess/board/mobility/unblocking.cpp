// Whether a blocked black figure is only blocked for a moment: a black piece hemming it in can
// simply step aside, or a black pawn that can move stands where a blocked figure would step.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/static_tables.h"
#include "chess/board/mobility/blocking_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Whether the black piece on (f, r) may step to (x, y): on the board, not onto a black piece,
// and not off the line of a pin.
inline bool MayStep(const TChessboard& b, int f, int r, int x, int y)
{
    return OnBoard(x, y) && !IsBlackPiece(b.m_arBoard[Sq(x, y)]) &&
           !IsBlackMoveStoppedByPin(b, f, r, x, y);
}

}  // namespace

bool TChessboard::CanBlackBlockedFigureBeEasilyUnblocked(char square) const
{
    static constexpr int kBishop[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr int kRook[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    static constexpr int kQueen[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                         {0, 1},   {1, -1},  {1, 0},  {1, 1}};
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    auto frees = [&](int x, int y) {
        return OnBoard(x, y) && IsBlackPiece(m_arBoard[Sq(x, y)]) &&
               CanBlackBlockedFigureBeEasilyUnblockedBy(square, (char)Sq(x, y));
    };
    // A line piece's neighbour counts only when the square beyond it is on the board.
    auto lines = [&](const auto& steps) {
        for (const auto& st : steps)
            if (OnBoard(f + 2 * st[0], r + 2 * st[1]) && frees(f + st[0], r + st[1])) return true;
        return false;
    };
    switch (m_arBoard[s]) {
    case BB: return lines(kBishop);
    case BR: return lines(kRook);
    case BQ: return lines(kQueen);
    case BN:
        for (int i = 0; i < 8; ++i)
            if (frees(f + g_arKnightDiffsX[i], r + g_arKnightDiffsY[i])) return true;
        return false;
    default: return false;
    }
}

bool TChessboard::CanBlackBlockedFigureBeEasilyUnblockedBy(char, char blocker) const
{
    const int b = (unsigned char)blocker, f = b & 7, r = b >> 3;
    const unsigned char p = m_arBoard[b];
    if (p == BK)
        return AnyFreeAround<true, true>((unsigned char)f, (unsigned char)r) != 0;
    if (!IsBlackPiece(p)) return false;
    switch (p & PT_MASK) {
    case PT_PAWN: {
        if (r == 0) return false;
        // A pawn held by the no-advance mark has its captures only: it never steps forward.
        if (!IsHeldBlackPawnCode(p) && !m_arBoard[b - 8] &&
            !IsBlackMoveStoppedByPin(*this, f, r, f, r - 1))
            return true;
        for (int dx = -1; dx <= 1; dx += 2)
            if (OnBoard(f + dx, r - 1) && IsWhitePiece(m_arBoard[Sq(f + dx, r - 1)]) &&
                !IsBlackMoveStoppedByPin(*this, f, r, f + dx, r - 1))
                return true;
        return false;
    }
    case PT_KNIGHT:
        for (int i = 0; i < 8; ++i)
            if (MayStep(*this, f, r, f + g_arKnightDiffsX[i], r + g_arKnightDiffsY[i])) return true;
        return false;
    default:
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy) continue;
                const bool diagonal = dx && dy;
                if (diagonal ? !(p & PT_BISHOP) : !(p & PT_ROOK)) continue;
                if (MayStep(*this, f, r, f + dx, r + dy)) return true;
            }
        return false;
    }
}

bool TChessboard::CanBlackPawnUnblockBlackFigure() const
{
    // Black's pawns are those the scan below takes, a pawn held by the no-advance mark among
    // them (it frees a figure by a capture), so the quick answer for a board without pawns
    // looks for a held pawn too: the pawn count leaves it out, and a board whose pawns are all
    // held would be answered otherwise than the same held pawn beside a plain one.
    if (!m_pStack) return false;
    if (!HasAnyBlackPawn()) return false;
    const TThreadInfo& info = GetThreadInfo();
    const TCustomSetOfSquares<16>& blocked = info.m_setBlockedSquares;  // the root's blocked figures
    if (!info.m_nDLFUCount || !blocked.m_nCount) return false;
    for (int i = 0; i < blocked.m_nCount; ++i) {
        const int g = blocked[i];
        const unsigned char figure = m_arBoard[g];
        // Only a figure on the listed square is looked at: a held pawn that has come there by
        // a capture is none of the four kinds the squares beside it are judged by, and the
        // last case below stands for the queen.
        if (!IsBlackFigureCode(figure)) continue;
        for (int c = 0; c < 64; ++c) {
            if ((m_arBoard[c] & (BLACK | PT_MASK)) != BP) continue;
            const int df = std::abs((c & 7) - (g & 7)), dr = std::abs((c >> 3) - (g >> 3));
            bool where;
            switch (figure) {
            case BN: where = df * dr == 2; break;
            case BB: where = df == 1 && dr == 1; break;
            case BR: where = df + dr == 1; break;
            default: where = df <= 1 && dr <= 1; break;
            }
            if (where && CanBlackPawnMove((char)c)) return true;
        }
    }
    return false;
}
