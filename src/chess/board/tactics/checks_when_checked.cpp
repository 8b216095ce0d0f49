// Whether the side to move, in check, has an answer to the check that gives check itself:
// taking the checker (en passant too) with a piece that then checks or uncovers a check,
// interposing such a piece against a line piece, or the king stepping off a line to the enemy
// king with a line piece of its side behind it. One template serves both sides.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/check_geometry_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

template <bool White>
bool CheckWhenChecked(const TChessboard& b)
{
    constexpr unsigned char own = White ? WHITE : BLACK;
    const unsigned char* board = b.m_arBoard;
    const int king = White ? b.WhiteKingSquare() : b.BlackKingSquare();
    const int k = White ? b.BlackKingSquare() : b.WhiteKingSquare(), kf = k & 7, kr = k >> 3;
    const int c = White ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker;
    if (c < 64) {
        const char cf = (char)(c & 7), cr = (char)(c >> 3);
        // Taking the checker, so that the capturer checks from there or uncovers a check.
        //    The king takes only a checker the other side does not cover.
        unsigned char list[32];
        const int n = White ? b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::EXCL_PINNED,
                                                         TB::ALL_ATTACKERS, TB::EXCL_BATTERIES>(
                                  cf, cr, list)
                            : b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::EXCL_PINNED,
                                                         TB::ALL_ATTACKERS, TB::EXCL_BATTERIES>(
                                  cf, cr, list);
        for (int i = 0; i < n; ++i) {
            const int a = list[i] & TB::ATTACKER_SQUARE;
            if (a == king) {
                TLiftedByte lifted(b, king);
                if (White ? b.IsSquareAttackedByBlack<true>(cf, cr)
                          : b.IsSquareAttackedByWhite<true>(cf, cr))
                    continue;
            }
            if (b.WouldPieceAttackPos(board[a], (unsigned char)c, (unsigned char)k)) return true;
            // A capture along the capturer's own line to the enemy king keeps that line shut,
            // so it uncovers nothing. With the line open such a checker could only stand
            // beyond the capturer, where it, not a line piece of this side, is the first piece
            // met, so the uncover test fails by itself; the condition keeps the capture in step
            // with the interposition below, where it decides.
            if (UncoversCheckOn(board, a, k, own) && !board_lines::StaysOnLine(a, c, k))
                return true;
        }
        // Taking a checking pawn that has just double-stepped, en passant.
        const int pawnRank = White ? 4 : 3, landRank = White ? 5 : 2, kingRank = White ? 6 : 1;
        const TMove& last = b.m_lastMove;
        if (cr == pawnRank && c == last.to && last.from == c + (White ? 16 : -16) &&
            board[c] == (White ? BP : WP)) {
            for (int pf = cf - 1; pf <= cf + 1; pf += 2) {
                if (pf < 0 || pf > 7 || (board[Sq(pf, pawnRank)] & (own | PT_MASK)) != (own | PT_PAWN))
                    continue;
                const bool pinned =
                    White ? b.IsWhitePinnedIfTakeOff((char)pf, (char)pawnRank, cf, (char)landRank,
                                                     (unsigned char)c)
                          : b.IsBlackPinnedIfTakeOff((char)pf, (char)pawnRank, cf, (char)landRank,
                                                     (unsigned char)c);
                if (pinned) continue;
                if (kr == kingRank && std::abs(kf - cf) == 1) return true;
                if (White ? b.DoWhiteMakeDiscoveredCheckWithEnPassant((char)pf, (char)pawnRank, (char)c)
                          : b.DoBlackMakeDiscoveredCheckWithEnPassant((char)pf, (char)pawnRank, (char)c))
                    return true;
            }
        }
        // Interposing against a line piece, so that the interposed piece checks or uncovers
        //    a check.
        if ((board[c] & (PT_BISHOP | PT_ROOK)) && (board[c] & PT_MASK) != PT_KNIGHT) {
            const int step = board_lines::StepTowards(king, c);
            for (int x = king + step; x != c; x += step) {
                TPos movers[16];
                const char xf = (char)(x & 7), xr = (char)(x >> 3);
                const int m = White ? b.WhoIsSquareApproachableBy_White<true, false, true>(xf, xr, movers)
                                    : b.WhoIsSquareApproachableBy_Black<true, false, true>(xf, xr, movers);
                for (int i = 0; i < m; ++i) {
                    const int p = movers[i].ToSquare();
                    if (b.WouldPieceAttackPos(board[p], (unsigned char)x, (unsigned char)k))
                        return true;
                    // A piece that steps between along its own line to the enemy king still
                    // shuts that line, so it uncovers no check: counting it would report a
                    // check that the move does not give (a pawn pushed up the file between
                    // its rook and the enemy king).
                    if (UncoversCheckOn(board, p, k, own) && !board_lines::StaysOnLine(p, x, k))
                        return true;
                }
            }
        }
    }
    // In single or double check: the king steps off a line to the enemy king.
    if (!UncoversCheckOn(board, king, k, own)) return false;
    const char f = (char)(king & 7), r = (char)(king >> 3);
    const char dx = (char)Sgn(f - kf), dy = (char)Sgn(r - kr);
    return White ? b.CanWhitePieceLeaveLineOrDiag(f, r, dx, dy)
                 : b.CanBlackPieceLeaveLineOrDiag<false>(f, r, dx, dy, nullptr) != 0;
}

}  // namespace

bool TChessboard::CanWhiteCheckWhenChecked() const
{
    return CheckWhenChecked<true>(*this);
}

bool TChessboard::CanBlackCheckWhenChecked() const
{
    return CheckWhenChecked<false>(*this);
}
