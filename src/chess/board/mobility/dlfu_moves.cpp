// The black moves that matter to the figures the search keeps blocked: a move that frees a
// listed (or another blocked) figure by leaving its way, a move onto a square that would shut
// a listed figure in, and a move after which the moved figure itself has a way out.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr unsigned char kNone = 0xFF;


// Whether a lies on the piece's lines from e: a diagonal for the bishop bit, a file or rank
// for the rook bit.
bool OnPieceLine(unsigned char piece, int e, int a)
{
    const int df = std::abs(FileOf(a) - FileOf(e)), dr = std::abs(RankOf(a) - RankOf(e));
    if (!df && !dr) return false;
    if ((piece & PT_BISHOP) && df == dr) return true;
    return (piece & PT_ROOK) && (df == 0 || dr == 0);
}

// The figure P stands on l (listed square e). Vacating a by the move a -> b: 2 (a way out),
// 1 (a way of one square), 0 (nothing through a), -1 (no answer from this figure).
int FreedThrough(const TChessboard& b, int e, int l, int a, int to, bool relaxed, bool moved)
{
    const unsigned char piece = b.m_arBoard[l];
    // A knight's jump onto the vacated square.
    if ((piece & PT_MASK) == PT_KNIGHT) return IsKnightJump(a, e) ? 2 : -1;
    if (!moved) {
        // On its listed square.
        const int df = FileOf(a) - FileOf(e), dr = RankOf(a) - RankOf(e);
        const int d = KingDistance(a, e);
        if (d == 1) {
            const bool diagonal = df && dr;
            const bool hit = diagonal ? (piece & PT_BISHOP) != 0 : (piece & PT_ROOK) != 0;
            if (!hit) return -1;
            // The square beyond a, seen from e.
            const int x = 2 * FileOf(a) - FileOf(e), y = 2 * RankOf(a) - RankOf(e);
            if (!OnBoard(x, y)) return 1;
            return IsBlackPiece(b.m_arBoard[Sq(x, y)]) ? 1 : 2;
        }
        if (d == 2 && relaxed && OnPieceLine(piece, e, a) && (df % 2 == 0) && (dr % 2 == 0)) {
            const int m = Sq(FileOf(e) + df / 2, RankOf(e) + dr / 2);
            if (to != m && !b.m_arBoard[m]) return 2;
        }
        return -1;
    }
    // Moved away from its listed square: a on its line from l, the way to a open, and the
    // move going on beyond a.
    if (KingDistance(a, e) > 2 || !OnPieceLine(piece, l, a)) return -1;
    if (!IsPathClear(b.m_arBoard, FileOf(l), RankOf(l), FileOf(a), RankOf(a))) return -1;
    const bool beyond = std::abs(FileOf(to) - FileOf(l)) > std::abs(FileOf(a) - FileOf(l)) ||
                        std::abs(RankOf(to) - RankOf(l)) > std::abs(RankOf(a) - RankOf(l));
    return beyond ? 2 : -1;
}

// Whether a move of the line from the root to the node ended on the square.
bool ReachedDuringTheLine(const TChessboard& node, int sq)
{
    for (const TChessboard* n = &node; n->m_pParent; n = n->m_pParent)
        if (!n->m_lastMove.IsNull() && n->m_lastMove.to == sq) return true;
    return false;
}

}  // namespace

// A slot counts only while a black figure stands on its square. With the figures taken to stand
// on their listed squares, a listed figure that White has captured leaves a white piece there:
// a black move beside it frees no figure kept blocked, yet the room test, which judges black
// figures only, calls that piece not free, and its kind would be read as a blocked figure's
// and answer 1 or 2.
template <bool OtherBlocked>
unsigned char TChessboard::CanUnblockFigure(char from, char to) const
{
    if (!m_pStack) return 0;
    const TThreadInfo& info = GetThreadInfo();
    const int n = std::min<int>(info.m_nDLFUCount, 8);
    const bool relaxed = info.m_bDLFURelaxed != 0;
    const int a = (unsigned char)from, b = (unsigned char)to;
    if constexpr (!OtherBlocked) {
        if (!n) return 0;
        for (int i = 0; i < n; ++i) {
            const int e = info.m_arDLFUSquares[i];
            const int l = relaxed ? m_arDLFUSquares[i] : e;
            if (l == kNone || e >= 64) continue;
            if (l == a || !IsBlackFigureCode(m_arBoard[l]) || IsItFreeDLFU<false>((char)l)) continue;
            const int r = FreedThrough(*this, e, l, a, b, relaxed, relaxed && l != e);
            if (r >= 0) return (unsigned char)r;
        }
        return 0;
    } else {
        const TCustomSetOfSquares<16>& blocked = info.m_setBlockedSquares;
        if (!blocked.Size() || blocked.Size() <= n) return 0;
        const TChessboard* root = GetRootChessboard();
        for (int k = 0; k < blocked.Size(); ++k) {
            const int g = blocked[k];
            if (std::find(info.m_arDLFUSquares, info.m_arDLFUSquares + n, (unsigned char)g) !=
                info.m_arDLFUSquares + n)
                continue;
            if (relaxed) {
                const bool same = IsBlackPiece(m_arBoard[g]) && root && root->m_arBoard[g] == m_arBoard[g];
                if (!same || (m_pProblem && m_pProblem->IsMovedPiece((unsigned char)g)) ||
                    ReachedDuringTheLine(*this, g))
                    continue;
            }
            if (g == a || !IsBlackFigureCode(m_arBoard[g]) || IsItFreeDLFU<false>((char)g)) continue;
            const int r = FreedThrough(*this, g, g, a, b, relaxed, false);
            if (r >= 0) return (unsigned char)r;
        }
        return 0;
    }
}

template <bool FollowLastMove>
unsigned char TChessboard::CanBlockFigureToBeUnblocked(char, char target) const
{
    if (!m_pStack) return 0;
    const TThreadInfo& info = GetThreadInfo();
    const int n = std::min<int>(info.m_nDLFUCount, 8);
    if (!n) return 0;
    const int a = (unsigned char)target, af = FileOf(a), ar = RankOf(a);
    // The node's squares follow a figure that made the last move (a lasting change).
    unsigned char* squares = const_cast<unsigned char*>(m_arDLFUSquares);
    for (int i = 0; i < n; ++i) {
        if (FollowLastMove && squares[i] == m_lastMove.from && !m_lastMove.IsNull())
            squares[i] = m_lastMove.to;
        const int c = squares[i];
        if (c == kNone || c == a || c >= 64 || IsItFreeDLFU<false>((char)c)) continue;
        if (KingDistance(info.m_arDLFUSquares[i], a) > 2) continue;
        const unsigned char piece = m_arBoard[c];
        if ((piece & PT_MASK) == PT_KNIGHT) {
            if (IsKnightJump(a, c)) return 1;
            continue;
        }
        // A listed pawn is blocked by a piece on the square in front of it, which takes its
        // push. A pawn held by the no-advance mark has no push to take: by its code it matches
        // none of the kinds here and the square blocks it no more.
        if (piece == BP) {
            if (a == c - 8) return 1;
            continue;
        }
        const int df = af - FileOf(c), dr = ar - RankOf(c);
        const bool straight = (df == 0) != (dr == 0), diagonal = df && std::abs(df) == std::abs(dr);
        if (!((straight && (piece & PT_ROOK)) || (diagonal && (piece & PT_BISHOP)))) continue;
        const int sx = Sgn(df), sy = Sgn(dr);
        if (!IsPathClear(m_arBoard, FileOf(c), RankOf(c), af, ar)) continue;
        const int bx = af + sx, by = ar + sy;
        if (OnBoard(bx, by) && !IsBlackPiece(m_arBoard[Sq(bx, by)])) return 1;
        // Beyond a the way is shut: a way through a to a square without a black piece.
        const int qx = af - sy, qy = ar + sy;
        for (int x = qx - 1; x <= qx + 1; ++x)
            for (int y = qy - 1; y <= qy + 1; ++y)
                if ((x != qx || y != qy) && OnBoard(x, y) && Sq(x, y) != c &&
                    !IsBlackPiece(m_arBoard[Sq(x, y)]))
                    return 1;
    }
    return 0;
}

bool TChessboard::DoesThisMoveAllowUnblocking(TMove move) const
{
    const int t = move.to, f = move.from, tf = FileOf(t), tr = RankOf(t);
    const unsigned char piece = m_arBoard[t];
    if (IsItFreeDLFU<false>((char)t)) return false;
    // Unless it took a white figure, the moved piece must be safe where it stands.
    const unsigned char taken = m_pParent ? m_pParent->m_arBoard[t] : 0;
    if (!((taken & WHITE) && ValueOf(taken) >= 3)) {
        if (tr >= 2)
            for (int dx : {-1, 1})
                if (OnBoard(tf + dx, tr - 1) && m_arBoard[Sq(tf + dx, tr - 1)] == WP) return false;
        if (IsSquareAttackedByWhite<true>((char)tf, (char)tr) && !IsSquareAttackedByBlack<true>((char)tf, (char)tr))
            return false;
    }
    // A way on along the figure's lines.
    static constexpr signed char rays[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1},
                                               {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int k = 0; k < 8; ++k) {
        const int dx = rays[k][0], dy = rays[k][1];
        if ((k < 4 && !(piece & PT_ROOK)) || (k >= 4 && !(piece & PT_BISHOP))) continue;
        if (OnBoard(tf + dx, tr + dy) && Sq(tf + dx, tr + dy) == f) continue;
        for (int x = tf + dx, y = tr + dy; OnBoard(x, y); x += dx, y += dy) {
            const unsigned char p = m_arBoard[Sq(x, y)];
            if (IsBlackPiece(p)) break;
            if ((p & WHITE) && ValueOf(p) >= ValueOf(piece)) return true;
            if (!WhitePawnAttacks((char)x, (char)y)) {
                if (!IsSquareAttackedByWhite<true>((char)x, (char)y)) return true;
                unsigned char list[32];
                if (IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                        (char)x, (char)y, list) > 1)
                    return true;
            }
            if (p & WHITE) break;
        }
    }
    return false;
}

template unsigned char TChessboard::CanUnblockFigure<false>(char, char) const;
template unsigned char TChessboard::CanUnblockFigure<true>(char, char) const;
template unsigned char TChessboard::CanBlockFigureToBeUnblocked<false>(char, char) const;
template unsigned char TChessboard::CanBlockFigureToBeUnblocked<true>(char, char) const;
