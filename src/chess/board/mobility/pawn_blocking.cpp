// Black pawns and pieces stuck for good: stopped pawns on a file, whether any black pawn can
// still move, a black bishop shut in near a corner, a black piece both immobile and useless, a
// black figure next to a square, and whether White can keep a black pawn that just moved
// harmless (or profit from its move at once).
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// A black pawn on (f, r) whose front square is taken and that has nothing white to take. A
// pawn held by the no-advance mark never steps forward, so its empty front square frees it no
// more than a taken one: it is stopped whenever it has nothing white to take, as the test of a
// piece without any move judges it. Read by its front square alone it would count as neither
// stopped nor able to move.
bool IsStoppedPawn(const TChessboard& b, int f, int r)
{
    if (r < 1) return false;
    const unsigned char p = b.m_arBoard[Sq(f, r)];
    if (!IsBlackPawnCode(p) || (!IsHeldBlackPawnCode(p) && !b.m_arBoard[Sq(f, r - 1)])) return false;
    for (int g = f - 1; g <= f + 1; g += 2)
        if (OnBoard(g, r - 1) && (b.m_arBoard[Sq(g, r - 1)] & WHITE)) return false;
    return true;
}

}  // namespace

bool TChessboard::IsThereBlackBlockedPawnAtLine(char file) const
{
    for (int r = 1; r <= 6; ++r)
        if (IsStoppedPawn(*this, file, r)) return true;
    return false;
}

bool TChessboard::AreThereUnblockedBlackPawns() const
{
    // The quick answer asks for a held pawn too, which the pawn count leaves out. A held pawn
    // is unblocked only by a white piece it can take: its empty front square gives it no move.
    if (!HasAnyBlackPawn()) return false;
    for (int f = 0; f < 8; ++f)
        for (int r = 6; r >= 1; --r)
            if (IsBlackPawnCode(m_arBoard[Sq(f, r)]) && !IsStoppedPawn(*this, f, r)) return true;
    return false;
}

template <bool NearCorner>
bool TChessboard::IsBlackBishopVeryPassive(char square) const
{
    static_assert(NearCorner, "only the corner form exists");
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    if (g_arDistanceFromEdge[f] + g_arDistanceFromEdge[r] > 2) return false;
    if (KingDistance(m_posWhiteKing, s) == 1) return false;
    static constexpr signed char kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : kDiagonals) {
        const int x = f + d[0], y = r + d[1];
        if (OnBoard(x, y) && g_arDistFromEdge64[Sq(x, y)] && !(m_arBoard[Sq(x, y)] & BLACK))
            return false;
    }
    // Squares the bishop could reach in one or two steps that no black pawn holds.
    static constexpr signed char kFurther[4][3][2] = {{{-2, -2}, {-2, 0}, {0, -2}},
                                                      {{-2, 0}, {-2, 2}, {0, 2}},
                                                      {{0, -2}, {2, -2}, {2, 0}},
                                                      {{0, 2}, {2, 0}, {2, 2}}};
    // A pawn held by the no-advance mark holds its square as the plain pawn does: the bishop
    // cannot go there, and the held pawn leaves it only by a capture.
    const auto open = [&](int x, int y) {
        return OnBoard(x, y) && !IsBlackPawnCode(m_arBoard[Sq(x, y)]);
    };
    int count = 1;
    for (int i = 0; i < 4; ++i) {
        if (!open(f + kDiagonals[i][0], r + kDiagonals[i][1])) continue;
        if (++count > 2) return true;
        for (const auto& q : kFurther[i])
            if (open(f + q[0], r + q[1]) && ++count > 2) return true;
    }
    return count != 2;
}

unsigned char TChessboard::IsBlackPieceBlockedAndMeaningless(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const unsigned char piece = m_arBoard[s];
    if (piece == BR) {
        static constexpr signed char kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& d : kStraight) {
            const int x = f + d[0], y = r + d[1];
            if (OnBoard(x, y) && !(m_arBoard[Sq(x, y)] & BLACK)) return 0;
        }
        for (const auto& d : kStraight) {
            const int x = f + d[0], y = r + d[1];
            if (!OnBoard(x, y)) continue;
            const unsigned char p = m_arBoard[Sq(x, y)];
            bool useless = IsStoppedPawn(*this, x, y);
            if (!useless && p == BB) {
                useless = true;
                for (int dx = -1; dx <= 1; dx += 2)
                    for (int dy = -1; dy <= 1; dy += 2)
                        if (OnBoard(x + dx, y + dy) && !IsBlackPawnCode(m_arBoard[Sq(x + dx, y + dy)]))
                            useless = false;
            }
            if (!useless) return 0;
            TLiftedByte lifted(*this, s);
            if (!IsSquareAttackedByBlack<true>((char)x, (char)y)) return 0;
        }
        return 1;
    }
    if (piece == BB) {
        if (!m_arPieceCount[PC_BR] && !m_arPieceCount[PC_BQ]) return 0;
        if (g_arDistFromEdge64[s]) return 0;
        for (int dx = -1; dx <= 1; dx += 2)
            for (int dy = -1; dy <= 1; dy += 2)
                if (OnBoard(f + dx, r + dy) && !board_lines::IsPawn(m_arBoard[Sq(f + dx, r + dy)])) return 0;
        if (r == 0 && m_posWhiteKing.y == 0 && m_posWhiteKing.x != f) {
            const int step = f > m_posWhiteKing.x ? 1 : -1;
            for (int x = f + step; x >= 0 && x <= 7; x += step)
                if (IsBlackPawnCode(m_arBoard[Sq(x, 1)])) return 2;
        }
        return 1;
    }
    return 0;
}

signed char TChessboard::IsNearBlackFigure(char file, char rank) const
{
    // A figure by its kind, not by its code: a pawn held by the no-advance mark has a code
    // above the figures' lowest, yet it is a pawn, left out here as the plain pawn is.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if ((dx || dy) && OnBoard(file + dx, rank + dy) &&
                IsBlackFigureCode(m_arBoard[Sq(file + dx, rank + dy)]))
                return 1;
    return -1;
}

template <bool PawnRush, unsigned char RushResult>
unsigned char TChessboard::IsItMoveByUltimatelyBlockedBlackPawn() const
{
    static_assert(PawnRush && RushResult == 2, "only the form with the pawn rush exists");
    const int to = m_lastMove.to, from = m_lastMove.from;
    const int f = to & 7, r = to >> 3, ff = from & 7, fr = from >> 3;
    // A promotion: whether White takes the new piece safely. A pawn held by the no-advance
    // mark is a black pawn like the plain one: its capture is judged as a pawn's capture and
    // its capture that promotes as a promotion.
    if (!IsBlackPawnCode(m_arBoard[to])) {
        if (m_pParent && IsBlackPawnCode(m_pParent->m_arBoard[from]))
            return CanWhiteCaptureSafely<false>((char)f, (char)r) ? 1 : 0;
        return 0;
    }
    // A push: a white pawn waiting below, or something in front for good.
    if (f == ff) {
        bool leave = false;
        for (int k = r; k >= 0 && !leave; --k) {
            if (k >= 1 && ((OnBoard(f - 1, k - 1) && m_arBoard[Sq(f - 1, k - 1)] == WP) ||
                           (OnBoard(f + 1, k - 1) && m_arBoard[Sq(f + 1, k - 1)] == WP))) {
                if (!BlackPawnAttacks((char)f, (char)k)) return 1;
                leave = true;
                continue;
            }
            const unsigned char p = m_arBoard[Sq(f, k)];
            // A black pawn in front stops the pushed one for good, a held one all the more.
            if (k != r && IsBlackPawnCode(p)) return 1;
            if ((p & WHITE) && !BlackPawnAttacks((char)f, (char)k)) return 1;
        }
        // The white king reaching the promotion square in time.
        if (!leave) {
            const int wkf = m_posWhiteKing.x, wkr = m_posWhiteKing.y;
            const int d = KingDistance(wkf, wkr, f, 0);
            if (d <= r + 1) {
                signed char marks[64];
                for (int q = 0; q < 64; ++q) {
                    const unsigned char p = m_arBoard[q];
                    const bool free = !(p & WHITE) || p == WK;
                    marks[q] = free && (q == BlackKingSquare() ||
                                        !IsSquareAttackedByBlack<false>((char)(q & 7), (char)(q >> 3)))
                                   ? 1
                                   : 0;
                }
                const unsigned char steps =
                    IsTherePathBetween((char)wkf, (char)wkr, (char)f, 0, marks);
                // No walk (also one cut short by a stop) goes on to the openings beside the pawn.
                if (steps <= r + 1) return 1;
            }
        }
    }
    // An opening beside the pawn for White.
    for (int x = f - 1; x <= f + 1; x += 2) {
        if (x < 0 || x > 7) continue;
        const unsigned char p = m_arBoard[Sq(x, r)];
        bool opening = false;
        if (!p) {
            TPos who[32];
            opening = WhoIsSquareApproachableBy_White<false, true, false>((char)x, (char)r, who) != 0;
        } else if (p & BLACK) {
            unsigned char capturers[32];
            const int n = CanWhiteCapture<false>((char)x, (char)r, capturers);
            for (int i = 0; i < n && !opening; ++i) opening = m_arBoard[capturers[i] & 63] > 0x43;
        }
        if (!opening) continue;
        if (FindMoveThatMates<0, 0, true>()) return 1;
        if (m_nPliesLeft > 1 && GetFreeAroundBlackKing<EXCL_BATTERIES>(nullptr) < 2) {
            TMove checks[kSideMoves];
            TMove* const end = FindWhiteMovesThatCheck(checks);
            if (AnyWhiteMovePicked(*this, checks, (int)(end - checks), [](TChessboard& child, int) {
                    return child.IsShortMateAfterAnyDefence<2>();
                }))
                return 1;
        }
        break;
    }
    // A white pawn rushing at the black king after a capture.
    if (m_chWhiteKingChecker != NO_SQUARE || f == ff) return 0;
    const int kf = m_posBlackKing.x, e = std::abs(ff - kf);
    if (e >= 4) return 0;
    const int toward = kf > ff ? 1 : -1;
    const auto rushes = [&](int x, int y, bool doubleOnly) {
        return !WhitePawnExclusivelyAttacksBlackKingsNeighborhood<false, false>((char)x, (char)y) &&
               (doubleOnly ? CanWhitePawnAttackBlackKingsNeighborhood<true, 7, 1, true>((char)x, (char)y)
                           : CanWhitePawnAttackBlackKingsNeighborhood<true, 7, 1, false>((char)x, (char)y));
    };
    int target = -1, files[2], nf = 0;
    if (e == 3) {
        files[nf++] = ff + toward;
    } else {
        if (fr >= 1 && m_arBoard[Sq(ff, fr - 1)] == WP && rushes(ff, fr - 1, false))
            target = Sq(ff, fr - 1);
        else if (!(fr >= 1 && m_arBoard[Sq(ff, fr - 1)] == WP) && fr == 3 &&
                 m_arBoard[Sq(ff, 1)] == WP && !m_arBoard[Sq(ff, 2)] && rushes(ff, 1, true))
            target = Sq(ff, 1);
        if (target < 0) {
            if (e >= 2) {
                files[nf++] = ff + toward;
            } else {
                if (ff > 0) files[nf++] = ff - 1;
                if (ff < 7) files[nf++] = ff + 1;
            }
        }
    }
    for (int i = 0; i < nf; ++i) {
        const int c = files[i];
        if (c < 0 || c > 7) continue;
        if (fr == 4) {
            if (m_arBoard[Sq(c, 2)] == WP && !m_arBoard[Sq(c, 3)] && rushes(c, 2, false))
                target = Sq(c, 2);
            if (m_arBoard[Sq(c, 1)] == WP && !m_arBoard[Sq(c, 2)] && !m_arBoard[Sq(c, 3)] &&
                rushes(c, 1, true))
                target = Sq(c, 1);
        } else if (fr >= 3 && m_arBoard[Sq(c, fr - 2)] == WP && !m_arBoard[Sq(c, fr - 1)] &&
                   rushes(c, fr - 2, false)) {
            target = Sq(c, fr - 2);
        }
    }
    if (target < 0) return 0;
    TMove moves[16];
    const int n = FindMovesWhitePawn<false, false, false>((char)(target & 7), (char)(target >> 3), moves);
    const bool rushed = AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int i) {
        const int t = moves[i].to;
        return child.WhitePawnExclusivelyAttacksBlackKingsNeighborhood<true, true>(
                   (char)(t & 7), (char)(t >> 3)) &&
               child.GetFreeAroundBlackKing<EXCL_BATTERIES>(nullptr) < 2 &&
               !child.CouldBlackCapture<false, 0, false>((char)(t & 7), (char)(t >> 3)) &&
               child.FindMoveThatMatesInFourMovesAfterAnyDefence<false>();
    });
    return rushed ? 2 : 0;
}

template bool TChessboard::IsBlackBishopVeryPassive<true>(char) const;
template unsigned char TChessboard::IsItMoveByUltimatelyBlockedBlackPawn<true, 2>() const;
