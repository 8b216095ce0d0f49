// The heuristic group of the kept-blocked black figures: when Black moves a figure that the
// heuristic keeps blocked, the mate holds only if the release does not matter. A release that
// changes nothing (a rook into a corner, a step next to its first square, a figure that hangs)
// is accepted; otherwise the reply is doubtful unless a series of safe checks mates.
#include <algorithm>
#include <cstdlib>

#include "chess/board/board_lines_impl.h"
#include "chess/board/static_tables.h"
#include "chess/search/doubtful_groups_impl.h"
#include "chess/search/thread_info.h"

using board_lines::KingDistance;

namespace doubtful {

namespace {

bool InCorner(int s)
{
    const int f = s & 7, r = s >> 3;
    return (f == 0 || f == 7) && (r == 0 || r == 7);
}

// The moved figure hangs: a white pawn attacks it, or White attacks it and Black does not
// defend it.
bool Hangs(const TChessboard& b, int s)
{
    const char f = (char)(s & 7), r = (char)(s >> 3);
    return b.WhitePawnAttacks(f, r) ||
           (b.IsSquareAttackedByWhite<true>(f, r) && !b.IsSquareAttackedByBlack<true>(f, r));
}

// Whether an earlier move of the line arrived on `square`.
bool ReachedBefore(const TChessboard& node, int square)
{
    for (const TChessboard* n = node.m_pParent; n && n->m_pParent; n = n->m_pParent)
        if (n->m_lastMove.to == square && n->m_lastMove.from != n->m_lastMove.to) return true;
    return false;
}

}  // namespace

signed char KeptBlockedFigures(TGroupContext& x)
{
    TChessboard& b = x.node;
    if (!x.info || x.nullMove) return PASS_ON;
    TThreadInfo& info = *x.info;
    // 1. Under the sweeping white bishop's pattern a nearly bare, boxed-in king is left alone.
    // 2. White without figures: only a far advanced pawn keeps the heuristic's promise.
    if (!WhiteFigureCount(b)) {
        int top = -1;
        for (int s = 63; s >= 0 && top < 0; --s)
            if (b.m_arBoard[s] == WP) top = s;
        if (top < 0 || (top >> 3) <= 3) return 1;
        if ((top >> 3) == 4 &&
            b.HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>() > 0)
            return 1;
    }
    // 3.
    const int n = std::min<int>(info.m_nDLFUCount, 8);
    if (n == 0) return PASS_ON;
    const bool tookWhiteFigure = (x.captured & WHITE) && IsFigure(x.captured);

    for (int i = 0; i < n; ++i) {
        const int home = info.m_arDLFUOriginSquares[i];
        if (!info.m_bDLFUEff) {
            // Mode B: the figure leaves its first square for the first time.
            if (x.from != home || ReachedBefore(b, home)) continue;
            if (b.FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, 0>(7)) return -2;
            const char tf = (char)(x.to & 7), tr = (char)(x.to >> 3);
            if (tookWhiteFigure || b.IsSquareAttackedByBlack<true>(tf, tr) || !b.IsSquareAttackedByWhite<true>(tf, tr))
                return 1;
            continue;
        }
        // Mode A: the figure now stands on the reply's destination.
        const unsigned char sq = b.m_arDLFUSquares[i];
        if (sq == 255 || sq != x.to) continue;
        const unsigned char piece = b.m_arBoard[x.to];
        if ((piece & PT_MASK) == PT_PAWN) continue;
        const bool heavy = (piece & PT_ROOK) == PT_ROOK && (piece & PT_MASK) != PT_KNIGHT;
        // Releases that do not matter.
        if (heavy && InCorner(x.to) && !tookWhiteFigure) continue;
        if (home < 64 && KingDistance(x.to, home) <= 1) continue;
        if (!tookWhiteFigure && Hangs(b, x.to)) {
            if (x.check.move) x.check.move->promotion |= 0x80;
            continue;
        }
        // A series of safe checks that mates settles the line; otherwise it is doubtful.
        if (b.FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, 0>(7)) continue;
        return 1;
    }
    return PASS_ON;
}

}  // namespace doubtful
