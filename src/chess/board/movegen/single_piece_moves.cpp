// Whether one given piece can move: a black knight's jump (plain, or one White cannot simply
// win), and one legal move of a given white piece. Neither generates a move list; each stops at
// the first square that qualifies.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

constexpr TMove kNoMove{0, 0, 0, 0};

// The move from `from` to `to`, a pawn reaching rank 8 promoting to a queen.
TMove WhiteMoveTo(const TChessboard& b, int from, int to)
{
    const bool promotes = b.m_arBoard[from] == WP && to >= 56;
    return TMove{(unsigned char)from, (unsigned char)to, (unsigned char)(promotes ? PT_QUEEN : 0), 0};
}

// The eight neighbours by file, then by rank: (f-1; r-1, r, r+1), (f; r-1, r+1), (f+1; ...).
constexpr int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
constexpr int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kOrthogonals[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};

// The first step of the line piece on s along the given directions that lands on a square
// free for White and that its pin allows; the null move when there is none.
template <size_t StepCount>
TMove FirstLineStep(const TChessboard& b, int s, const int (&dirs)[StepCount][2])
{
    const int f = s & 7, r = s >> 3;
    for (const auto& d : dirs) {
        if (!OnBoard(f + d[0], r + d[1])) continue;
        const int t = Sq(f + d[0], r + d[1]);
        if (b.m_arBoard[t] & WHITE) continue;
        if (!WhitePinnedFor(b, s, t)) return WhiteMoveTo(b, s, t);
    }
    return kNoMove;
}

// A white move of the piece on s that answers the single check from c: the capture of the
// checker, else a block on the line between the king and a distant line checker.
TMove WhiteCheckAnswer(const TChessboard& b, int s, int c)
{
    const auto reaches = [&](int t) {
        return b.IsSquareAttackedBy<TB::INCL_PINNED, false, TB::INCL_KING, TB::EXCL_PINNED, TB::EXCL_BATTERIES>(
                   (unsigned char)t, (unsigned char)s) &&
               !WhitePinnedFor(b, s, t);
    };
    if (reaches(c)) return WhiteMoveTo(b, s, c);
    const int k = b.WhiteKingSquare();
    const int df = (c & 7) - (k & 7), dr = (c >> 3) - (k >> 3);
    const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    const bool line = df == 0 || dr == 0 || adf == adr;
    if (!line || (adf < 2 && adr < 2)) return kNoMove;
    const int step = (df > 0) - (df < 0) + 8 * ((dr > 0) - (dr < 0));
    const bool pawn = b.m_arBoard[s] == WP;
    for (int x = k + step; x != c; x += step) {
        if (pawn) {
            if (x == s + 8 && !WhitePinnedFor(b, s, x)) return WhiteMoveTo(b, s, x);
            if ((s >> 3) == 1 && x == s + 16 && !b.m_arBoard[s + 8] && !WhitePinnedFor(b, s, x))
                return WhiteMoveTo(b, s, x);
        } else if (b.m_arBoard[s] != WK && reaches(x)) {
            return WhiteMoveTo(b, s, x);
        }
    }
    return kNoMove;
}

}  // namespace

template <bool Pins, bool Safe>
bool TChessboard::CanBlackKnightMove(char file, char rank) const
{
    static_assert(Pins, "only the forms that honour pins exist");
    const int s = Sq(file, rank);
    // A knight never moves along its pin line: a pinned one has no jump at all.
    if (IsBlackFigureAbsolutelyPinned(file, rank)) return false;
    const signed char* diffs = KnightDiffs(s);
    for (int i = 0, n = KnightJumpCount(s); i < n; ++i) {
        const int t = s + diffs[i];
        if (m_arBoard[t] & BLACK) continue;
        if constexpr (!Safe) {
            return true;
        } else {
            const TMove jump{(unsigned char)s, (unsigned char)t, 0, 0};
            // White cannot take on the target afterwards.
            if (!CouldWhiteCaptureIfMove((char)t, jump)) return true;
            // The jump takes a white piece, or lands next to its king where White has fewer
            // than two attackers; neither counts when it lets a white pawn below a knight on
            // rank 8 promote on a square Black cannot take back.
            const bool freesPromotion =
                rank == 7 && m_arBoard[s - 8] == WP &&
                !CouldBlackCaptureIfMoveAndTakeOff<false, 0, false>(file, rank, jump, (char)t);
            if (!freesPromotion) {
                if (m_arBoard[t] & WHITE) return true;
                if (KingDistance(BlackKingSquare(), t) == 1) {
                    unsigned char attackers[32];
                    if (IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                            (char)(t & 7), (char)(t >> 3), attackers) < 2)
                        return true;
                }
            }
            // Black could take back on the target.
            if (CouldBlackCaptureIfMove<false, 0, false>((char)t, jump)) return true;
        }
    }
    return false;
}

template bool TChessboard::CanBlackKnightMove<true, false>(char, char) const;
template bool TChessboard::CanBlackKnightMove<true, true>(char, char) const;

TMove TChessboard::FindOneValidWhiteMoveBy(char square) const
{
    const int s = (unsigned char)square;
    const unsigned char piece = m_arBoard[s];
    if (!(piece & WHITE)) return kNoMove;
    // Against a check only the king's own steps, a capture of the checker or a block.
    const unsigned char checker = m_chWhiteKingChecker;
    if (checker != NO_SQUARE && piece != WK) return checker >= 64 ? kNoMove : WhiteCheckAnswer(*this, s, checker);
    // The first step in the piece's fixed order.
    const int f = s & 7, r = s >> 3;
    switch (piece) {
    case WK: {
        TLiftedByte lifted(*this, s);
        for (const auto& d : kNeighbours) {
            if (!OnBoard(f + d[0], r + d[1])) continue;
            const int t = Sq(f + d[0], r + d[1]);
            if (m_arBoard[t] & WHITE) continue;
            if (!IsSquareAttackedByBlack<true>((char)(t & 7), (char)(t >> 3))) return WhiteMoveTo(*this, s, t);
        }
        return kNoMove;
    }
    case WP:
        if (!m_arBoard[s + 8] && !WhitePinnedFor(*this, s, s + 8)) return WhiteMoveTo(*this, s, s + 8);
        if (f > 0 && (m_arBoard[s + 7] & BLACK) && !WhitePinnedFor(*this, s, s + 7))
            return WhiteMoveTo(*this, s, s + 7);
        if (f < 7 && (m_arBoard[s + 9] & BLACK) && !WhitePinnedFor(*this, s, s + 9))
            return WhiteMoveTo(*this, s, s + 9);
        return kNoMove;
    case WB: return FirstLineStep(*this, s, kDiagonals);
    case WR: return FirstLineStep(*this, s, kOrthogonals);
    case WQ: return FirstLineStep(*this, s, kNeighbours);
    case WN: {
        if (IsWhiteFigureAbsolutelyPinned<false>((char)f, (char)r)) return kNoMove;
        const signed char* diffs = KnightDiffs(s);
        for (int i = 0, n = KnightJumpCount(s); i < n; ++i)
            if (!(m_arBoard[s + diffs[i]] & WHITE)) return WhiteMoveTo(*this, s, s + diffs[i]);
        return kNoMove;
    }
    default: return kNoMove;
    }
}
