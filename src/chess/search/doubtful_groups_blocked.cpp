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

// White's figure balance against the root, raised by one for a sure promotion when it is
// 0 or 1.
int MaterialGain(const TGroupContext& x)
{
    const TChessboard& b = x.node;
    const TChessboard& root = *RootOf(x);
    int g = (WhiteFigureCount(b) - BlackFigureCount(b)) - (WhiteFigureCount(root) - BlackFigureCount(root));
    if ((g == 0 || g == 1) && b.IsWhitePromotionSure_Internal<false>()) ++g;
    return g;
}

// White's pieces other than pawns in the box of `radius` around the black king.
int WhitePiecesNearBlackKing(const TChessboard& b, int radius)
{
    const int bk = b.BlackKingSquare();
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if ((b.m_arBoard[s] & WHITE) && b.m_arBoard[s] != WP && KingDistance(s, bk) <= radius) ++n;
    return n;
}

// The end of the released figure's chain: a series of safe checks that mates, a two-move mate
// (a partial one only marks the check), the figure forced back, (minor figures) a short forced
// mate, or a series of threats, each accepting the release; else the reply is doubtful. `deep` selects the searches with
// sacrifices and the wider two-move candidates.
template <bool deep>
signed char ForcingChain(TGroupContext& x, signed char index)
{
    TChessboard& b = x.node;
    if (b.FindMateAfterCheckingMovesWithSingleDefence<deep ? 2 : 1, true, 0, 0>(7)) return PASS_ON;
    bool partial = false;
    if (b.FindMoveThatMatesInTwoMovesWrapper<0, deep ? 2 : 0, 128>(partial, index)) {
        if (partial) {
            x.check.partial = true;
            return PASS_ON;
        }
        return -2;
    }
    if (b.__CanWhiteForceDLFUReturn((signed char)x.to)) return PASS_ON;
    // A released minor figure that no longer guards the king's surroundings: a short forced
    // mate against every defence keeps the line.
    if constexpr (!deep)
        if (b.ShouldRunShortFFMinIMD() && b.FindForcedMate<false, false, 3, 1, 3, 0, false, false>(4))
            return PASS_ON;
    if (b.FindMateAfterMateThreatWithSingleDefence<false, true, true, true, 0>(65535)) return PASS_ON;
    return 1;
}

// A released rook or queen: a corner or a step next to its first square changes nothing, nor
// does a capture that leaves it hanging; with material to spare the king's neighbourhood
// decides which searches may settle the line.
signed char ReleasedHeavyFigure(TGroupContext& x, int i, int home)
{
    TChessboard& b = x.node;
    const bool tookWhiteFigure = (x.captured & WHITE) && IsFigure(x.captured);
    const char tf = (char)(x.to & 7), tr = (char)(x.to >> 3);
    // 1-2.
    if (InCorner(x.to) && !tookWhiteFigure) return PASS_ON;
    if (home < 64 && KingDistance(x.to, home) <= 1) return PASS_ON;
    // 5. A capture by the only black heavy piece that White takes back with a promotion.
    const unsigned char* c = b.m_arPieceCount;
    if (tookWhiteFigure && c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] == 1 &&
        b.CanWhiteCaptureWithPromo<true>((char)x.to)) {
        const bool attacked = b.IsSquareAttackedByWhite<true>(tf, tr);
        const bool defended = b.IsSquareAttackedByBlack<true>(tf, tr);
        if (b.WhitePawnAttacks(tf, tr) || (attacked && !defended) ||
            (attacked && defended && b.CanWhitePromoteSafelyAfterExchangeOn((char)x.to))) {
            if (x.check.move) x.check.move->promotion |= 0x80;
            return PASS_ON;
        }
    }
    // 6. A sure promotion after taking the figure.
    if (c[TChessboard::PC_WQ] && b.IsWhitePromotionSureAfterCapture<true>((char)x.to)) return PASS_ON;
    // 7-8. With more material than at the root.
    const int g = MaterialGain(x);
    if (g > 0 && !(g == 1 && b.GetFreeAroundBlackKing(nullptr) >= 2)) {
        if (g >= 2 && (b.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE)) {
            if (x.check.move) x.check.move->promotion |= 0x80;
            return PASS_ON;
        }
        if (b.BlackFiguresInBlackKingNeighborhood<1, false>((char)x.to) == 0) {
            if (WhitePiecesNearBlackKing(b, 1) >= 2 && WhitePiecesNearBlackKing(b, 2) >= 3) return PASS_ON;
            if (b.FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, 0>(7)) return PASS_ON;
            bool partial = false;
            if (b.FindMoveThatMatesInTwoMovesWrapper<0, 0, 128>(partial, (signed char)i)) {
                if (partial) {
                    x.check.partial = true;
                    return PASS_ON;
                }
                return -2;
            }
            if (b.__CanWhiteForceDLFUReturn((signed char)x.to)) return PASS_ON;
            if (b.m_nPliesLeft < 5 || c[TChessboard::PC_WQ] < 2) return 1;
            int pressure = 0;
            for (int s = 0; s < 64; ++s)
                if (b.m_arBoard[s] == WQ) pressure += b.QueenAttacksBlackKingsNeighborhood((char)s);
            if (pressure < 2) return 1;
            return b.FindMoveThatMatesInThreeMoves<false>() ? PASS_ON : 1;
        }
    }
    // 9-10.
    return ForcingChain<true>(x, (signed char)i);
}

// A released bishop or knight: a step next to its first square changes nothing, nor does a
// figure left hanging without a capture; otherwise the forcing searches decide.
signed char ReleasedMinorFigure(TGroupContext& x, int i, int home)
{
    TChessboard& b = x.node;
    const bool tookWhiteFigure = (x.captured & WHITE) && IsFigure(x.captured);
    // 2. A capture that keeps the figure safe and was not forced.
    TMove move = b.m_lastMove;
    const bool a = tookWhiteFigure && !b.IsSquareAttackedByWhite<true>((char)(x.to & 7), (char)(x.to >> 3)) &&
                   x.parent &&
                   !x.parent->IsItTheOnlyValidMoveForBlackWhenNotChecked<true>(move);
    if (!a && g_arDistFromEdge64[x.to] == 0 && !(b.m_nSpecialHeuristics & TChessboard::SH_SWEEPINGWHITEROOK))
        return PASS_ON;
    // 3. A step next to its first square changes nothing; nor does a step of the only defender
    // of the figure the key white figure pins onto the key line between that figure and the
    // king: the defender takes the pinned figure's place on the line and leaves it undefended.
    if (home < 64 && KingDistance(x.to, home) <= 1) return PASS_ON;
    if (b.IsItReplacementOfPinnedInKeyWhiteFigure()) return PASS_ON;
    // 5. A hanging figure.
    if (!a && Hangs(b, x.to)) {
        if (x.check.move) x.check.move->promotion |= 0x80;
        return PASS_ON;
    }
    // 9.
    const int g = MaterialGain(x);
    if (g >= 2 && (b.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE)) return PASS_ON;
    // 10-12.
    return ForcingChain<false>(x, (signed char)i);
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
            if (b.FindMateAfterCheckingMovesWithSingleDefence<1, false, 0, 0>(7)) return -2;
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
        const signed char v = (piece & PT_ROOK) == PT_ROOK && (piece & PT_MASK) != PT_KNIGHT
                                  ? ReleasedHeavyFigure(x, i, home)
                                  : ReleasedMinorFigure(x, i, home);
        if (v != PASS_ON) return v;
    }
    return PASS_ON;
}

}  // namespace doubtful
