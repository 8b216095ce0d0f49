// The doubtful-mate verification: after one black reply, whether a mate the search finds while
// special heuristics prune Black's defences can still be trusted. Cheap tests come first; each
// heuristic's group runs only when its bit is set; the material rules close the chain.
#include <bit>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/board_masks.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/doubtful/doubtful_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace mate_search;

namespace {

// Raises the thread's doubtful-check nesting count for the span of one check; it comes back
// on every way out, an unwinding search included.
class TDoubtfulNesting {
public:
    explicit TDoubtfulNesting(TThreadInfo* info) : m_pInfo(info)
    {
        if (m_pInfo) ++m_pInfo->m_nDoubtfulNesting;
    }
    ~TDoubtfulNesting()
    {
        if (m_pInfo) --m_pInfo->m_nDoubtfulNesting;
    }
    TDoubtfulNesting(const TDoubtfulNesting&) = delete;
    TDoubtfulNesting& operator=(const TDoubtfulNesting&) = delete;

private:
    TThreadInfo* m_pInfo;
};

TThreadInfo* InfoOf(const TChessboard& node) { return node.m_pStack ? &node.GetThreadInfo() : nullptr; }

// Writes the reason code of a verdict for the moves log (logging instances only).
template <bool log>
void SetReason(const TChessboard& node, int32_t code)
{
    if constexpr (log) {
        if (node.m_pStack && g_bCustomLogging == 0) node.GetThreadInfo().m_nLogHeuristic = code;
    }
}

// --- The material rules ------------------------------------------------------------------------

// Facts of the node the rules share (White to move).
struct TMaterial {
    const TChessboard& node;
    int n, m, h;     // remaining plies, White's moves left, n / 2
    int bk, wk;      // king squares
    int e;           // the black king's ring (0 on the edge)
    int kings;       // king distance of the two kings
    int wq, wr, wb, wn;
    int bq, br, bb, bn;

    explicit TMaterial(const TChessboard& b)
        : node(b), n(b.m_nPliesLeft), m((n + 1) / 2), h(n / 2), bk(b.BlackKingSquare()),
          wk(b.WhiteKingSquare()), e(g_arDistFromEdge64[bk]), kings(KingDistance(bk, wk))
    {
        const unsigned char* c = b.m_arPieceCount;
        wq = c[TChessboard::PC_WQ], wr = c[TChessboard::PC_WR], wb = c[TChessboard::PC_WB];
        wn = c[TChessboard::PC_WN];
        bq = c[TChessboard::PC_BQ], br = c[TChessboard::PC_BR], bb = c[TChessboard::PC_BB];
        bn = c[TChessboard::PC_BN];
    }

    // The pawns of each side, counted at the first rule that reads them (a white rook or queen
    // ends most chains before any does).
    int WhitePawns() const
    {
        CountPawns();
        return wp;
    }
    int BlackPawns() const
    {
        CountPawns();
        return bp;
    }

    int Figures() const { return wq + wr + wb + wn; }
    bool BlackHasFigure() const { return bq + br + bb + bn > 0; }
    // Black pieces other than the king within the box of radius r around the black king;
    // pawnsOnly and figuresOnly narrow the kind.
    int BlackInBox(int r, bool pawnsOnly = false, bool figuresOnly = false) const
    {
        // Only the box's own squares are looked at.
        const int kf = bk & 7, kr = bk >> 3;
        const int f0 = kf - r < 0 ? 0 : kf - r, f1 = kf + r > 7 ? 7 : kf + r;
        const int r0 = kr - r < 0 ? 0 : kr - r, r1 = kr + r > 7 ? 7 : kr + r;
        int k = 0;
        for (int y = r0; y <= r1; ++y)
            for (int f = f0; f <= f1; ++f) {
                const unsigned char p = node.m_arBoard[y * 8 + f];
                if (!(p & BLACK) || p == BK) continue;
                const bool pawn = board_lines::IsPawn(p);
                if ((pawnsOnly && !pawn) || (figuresOnly && pawn)) continue;
                ++k;
            }
        return k;
    }
    // White pawns in the pawn box: files within m + 2 of the black king's, ranks from the
    // king's rank - m - 2 (the third rank widened to the second) to its rank + m + 2.
    int WhitePawnsInPawnBox() const
    {
        const int kf = bk & 7, kr = bk >> 3;
        int lo = kr - m - 2;
        if (lo < 0) lo = 0;
        if (lo == 2) lo = 1;
        const int hi = kr + m + 2 > 7 ? 7 : kr + m + 2;
        int k = 0;
        for (int s = 0; s < 64; ++s)
            if (node.m_arBoard[s] == WP && std::abs((s & 7) - kf) <= m + 2 && (s >> 3) >= lo &&
                (s >> 3) <= hi)
                ++k;
        return k;
    }
    // A white pawn on rank 8 - m or higher (every pawn from m = 6 on, none with m = 0).
    bool WhitePawnNearPromotion() const
    {
        if (m == 0) return false;
        const uint64_t ranks = m >= 7 ? ~0ull : ~0ull << (8 * (7 - m));
        return (SquaresWithCode(node.m_arBoard, 0xFF, WP) & ranks) != 0;
    }
    bool BlackKingInCorner() const { return InCorner(bk); }

private:
    mutable int wp = -1, bp = -1;  // -1 not counted yet

    // Pawns from the board's square masks: a black pawn that may not advance is still a pawn
    // here.
    void CountPawns() const
    {
        if (wp >= 0) return;
        wp = std::popcount(SquaresWithCode(node.m_arBoard, 0xFF, WP));
        bp = std::popcount(SquaresWithCode(node.m_arBoard, BLACK | PT_MASK, BLACK | PT_PAWN));
    }
};

enum class ERule { ENTRY, MINOR, SIX, NINE, FINAL, DEFAULT };

}  // namespace

[[gnu::noinline]] signed char doubtful::MaterialChain(const TChessboard& node, int32_t& code)
{
    const TMaterial x(node);
    // The black king's free squares, counted at the first rule that reads them (most chains
    // end before any does).
    int freeSquares = -1;
    auto free = [&node, &freeSquares]() {
        if (freeSquares < 0) freeSquares = node.GetFreeAroundBlackKing(nullptr);
        return freeSquares;
    };
    auto verdict = [&code](signed char v, int32_t c) {
        code = c;
        return v;
    };

    // Rule -2: the king and at most one rook (pawns aside).
    ERule next = ERule::ENTRY;
    if (x.wr <= 1 && !x.wq && !x.wb && !x.wn) {
        if (!x.WhitePawnNearPromotion()) {
            if (x.BlackInBox(x.h + 2) || (x.WhitePawns() && x.WhitePawnsInPawnBox() >= 2))
                next = ERule::FINAL;
            else if (x.kings + 2 * x.e - 2 > x.m)
                return verdict(2, -2);
            else
                next = ERule::FINAL;
        }
    }
    if (next == ERule::ENTRY) {
        if (x.wq || x.wr) next = ERule::FINAL;
        else next = x.wb + x.wn == 1 ? ERule::MINOR : ERule::SIX;
    }

    // Rules -3, -4 and -5: a single white minor piece.
    if (next == ERule::MINOR) {
        next = ERule::SIX;
        if (x.n >= 2 && (!x.WhitePawns() || node.AreWhitePawnsTooFarAway())) {
            const bool pawnNear = x.BlackInBox(x.h + 1, true) > 0;
            if (!pawnNear && (!x.BlackHasFigure() || x.BlackInBox(1, false, true) == 0))
                return verdict(2, -3);
            if (x.e > 0 && free() > (x.kings == 3 ? 5 : 4)) return verdict(1, -4);
            TCustomSetOfSquares<23> set;
            if (x.BlackHasFigure() && !node.AreAllBlackPiecesButKingBlocked<0, false>(set) &&
                !x.BlackKingInCorner() && free() > (x.kings <= 3 ? 3 : 2)) {
                const unsigned char first = node.GetFirstBlackFigure();
                const bool single = x.bq + x.br + x.bb + x.bn == 1;
                const bool capturable = single && first < 64 &&
                                        node.CanWhiteCaptureSafely<false>((char)(first & 7),
                                                                          (char)(first >> 3));
                if (!capturable && node.HowManyFreeAroundBlackKingFurther<false>(2) >= 8)
                    return verdict(1, -5);
            }
        }
    }

    // Rule -6: minor pieces only, the black king at least m rings from the edge.
    if (next == ERule::SIX) {
        if (x.wb > 2) next = ERule::FINAL;
        else if (x.wn > 1) next = ERule::NINE;
        else if (x.m <= x.e && !x.BlackInBox(x.h + 2) && !x.WhitePawnsInPawnBox() &&
                 !x.WhitePawnNearPromotion())
            return verdict(2, -6);
        else next = ERule::NINE;
    }

    // Rule -9: two knights.
    if (next == ERule::NINE) {
        next = ERule::FINAL;
        if (!x.wb && x.wn == 2 && !x.WhitePawnsInPawnBox() && !x.WhitePawnNearPromotion()) {
            const int k = x.BlackInBox(1);
            if ((k == 0 || (k == 1 && x.e > 0)) && x.kings > x.m + 1) return verdict(2, -9);
        }
    }

    // The final rules: nothing with a white pawn or rook.
    if (x.wr || x.WhitePawns()) return 0;
    if (x.wq == 1) {
        // Rule -13: king and queen against a black queen.
        if (x.wb || x.wn || !x.bq || x.kings < 4) return 0;
        int q = 0;
        while (q < 64 && node.m_arBoard[q] != BQ) ++q;
        if (q == 64) return 0;
        const int dq = KingDistance(q, x.bk);
        if (dq == 1) {
            if (free() < 3) return 0;
        } else {
            const int df = std::abs((q & 7) - (x.bk & 7)), dr = std::abs((q >> 3) - (x.bk >> 3));
            if (free() < 4 || df == 0 || dr == 0 || df == dr) return 0;
        }
        if (x.e == 0) return 0;
        if (x.BlackInBox(1) <= 2 && !node.IsBlackQueenBlocked<true>((char)q) &&
            !node.IsSquareAttackedByWhite<true>((char)(q & 7), (char)(q >> 3)))
            return verdict(1, -13);
        return 0;
    }
    if (x.wq >= 2) return 0;

    // Rule -10: bishop and knight.
    if (x.wb == 1 && x.wn == 1 && x.e > 0) {
        const int k = x.BlackInBox(1);
        const int d = x.kings + x.e, w = x.m + k;
        if (k < 2 && w < d) {
            int movable = 0, last = -1;
            for (int s = 0; s < 64 && movable < 2; ++s) {
                const unsigned char p = node.m_arBoard[s];
                if (!(p & BLACK) || p == BK) continue;
                const bool moves = board_lines::IsPawn(p)
                                       ? node.CanBlackPawnMove((char)s)
                                       : node.CanBlackFigureMove<true, false, false>((char)(s & 7),
                                                                                     (char)(s >> 3));
                if (moves) ++movable, last = s;
            }
            const int extra = movable == 0 ? 1
                              : movable == 1
                                  ? (node.CouldWhiteCapture((char)(last & 7), (char)(last >> 3)) ? 1 : 0)
                                  : 0;
            if (w + extra < d) return verdict(2, -10);
        }
    }
    // Rule -11: two bishops.
    if (x.wb == 2 && !x.wn && x.BlackPawns() <= 1 && x.m <= x.e) {
        if (free() > 2) return verdict(1, -11);
    }
    // Rule -12: two minor pieces against a rook.
    if (x.wb + x.wn == 2 && x.br && x.e > 0 && x.BlackPawns() <= 1) {
        if (!x.BlackInBox(1) && node.IsBlackRookSafe()) return verdict(1, -12);
    }
    return 0;
}

namespace {

// Whether White's figures, the kings and the moves left let any rule of the chain decide:
// false only where every rule the chain reaches asks for a count or a distance the node does
// not have, so the chain would end without a verdict.
[[gnu::always_inline]] inline bool MaterialVerdictPossible(const TChessboard& node)
{
    using B = TChessboard;
    const unsigned char* count = node.m_arPieceCount;
    const int q = count[B::PC_WQ], r = count[B::PC_WR], b = count[B::PC_WB], n = count[B::PC_WN];
    // A rook beside a second rook or any other figure: the first rule wants at most a lone
    // rook, the rest of the chain leads to the final rules, which end at once with a rook.
    if (r && (r > 1 || q || b || n)) return false;
    const int bk = node.BlackKingSquare();
    const int moves = (node.m_nPliesLeft + 1) / 2, ring = g_arDistFromEdge64[bk];
    const int kings = KingDistance(bk, node.WhiteKingSquare());
    // A queen: only the lone queen against a black queen, kings four apart, the black king
    // off the edge.
    if (q) return q == 1 && !b && !n && count[B::PC_BQ] && kings >= 4 && ring > 0;
    switch (b + n) {
    case 0:  // the king and at most a rook: the first rule alone
        return kings + 2 * ring - 2 > moves;
    case 1:  // a single minor piece
        return true;
    case 2:
        // Two bishops: the king's rings (-6, -11) or the black rook (-12).
        if (b == 2) return moves <= ring || (count[B::PC_BR] && ring > 0);
        // Bishop and knight: the rings (-6), the kings' walk (-10) or the black rook (-12).
        if (b == 1) return moves <= ring || (ring > 0 && (moves < kings + ring || count[B::PC_BR]));
        // Two knights: the kings' distance (-9) or the black rook (-12).
        return kings > moves + 1 || (count[B::PC_BR] && ring > 0);
    default:  // two bishops and a knight the rings alone (-6); nothing for the others
        return b == 2 && n == 1 && moves <= ring;
    }
}

// The chain of material rules; 2 or 1 with the rule's code, 0 when none decides. The node's
// facts are gathered only where a rule can decide.
[[gnu::always_inline]] inline signed char MaterialRules(const TChessboard& node, int32_t& code)
{
    return MaterialVerdictPossible(node) ? doubtful::MaterialChain(node, code) : 0;
}

}  // namespace

signed char TChessboard::DoubtfulMaterialVerdict(int32_t& code) const
{
    return MaterialRules(*this, code);
}

template <bool log, bool Reserved>
signed char TChessboard::IsMateDoubtful(TMove* move)
{
    // One ply left: the mate in one alone decides; the nesting count stays as it is.
    if (m_nPliesLeft == 1) {
        if (!doubtful::MateInOne(*this)) return 1;
        SetReason<log>(*this, -15);
        return 0;
    }
    TDoubtfulNesting nesting(InfoOf(*this));
    doubtful::TCheck check{move, false, 0};

    // The three-moves-to-mate pattern.
    if ((m_nSpecialHeuristics & SH_3MOVESTOMATE) && Check3MovesToMate<false, false>()) {
        SetReason<log>(*this, (int32_t)SH_3MOVESTOMATE);
        return 1;
    }
    // Black's reply has mated White.
    if (m_chWhiteKingChecker != NO_SQUARE && HowManyFreeAroundWhiteKing<true, true>() == 0 &&
        !FindOneValidMove4WhiteWhenChecked<false>())
        return 2;

    // The heuristic groups (none with the word 0 or no plies left).
    if (m_nSpecialHeuristics == 0) {
        if (m_nTaskPlies < 6) return 0;
    } else if (m_nPliesLeft != 0) {
        const signed char v = doubtful::RunHeuristicGroups(*this, check);
        if (v == doubtful::END_NOT_DOUBTFUL) return 0;
        if (v != doubtful::PASS_ON) {
            if (v == 1) SetReason<log>(*this, check.code);
            return v;
        }
    }

    // The material rules.
    int32_t code = 0;
    if (const signed char v = MaterialRules(*this, code)) {
        SetReason<log>(*this, code);
        return v;
    }
    return check.partial ? -1 : 0;
}

template <bool log>
bool TChessboard::IsMateDoubtfulFFM(TMove* /*Reserved*/) const
{
    TDoubtfulNesting nesting(InfoOf(*this));
    // Only a black king with much room, before and after the reply, under the
    // surrounded-king heuristic.
    if (!(m_nSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) || !m_pParent) return false;
    if (GetFreeAroundBlackKing(nullptr) < 5 || m_pParent->GetFreeAroundBlackKing(nullptr) < 5)
        return false;
    // A short mate by checks keeps the line.
    bool mate;
    if (m_nPliesLeft <= 1) {
        mate = doubtful::MateInOne(*this);
    } else if (m_nPliesLeft <= 3) {
        mate = __FindMoveThatMatesInTwoMoves<0, 1, 0, false>() != 0;
    } else {
        TChessboard local;
        TChessboard* cut = m_pStack ? &m_pStack->m_pBoards[m_nPliesLeft] : &local;
        *cut = *this;
        cut->m_nPliesLeft = 3;
        mate = cut->__FindMoveThatMatesInTwoMoves<0, 1, 0, false>() != 0;
    }
    if (mate) return false;
    SetReason<log>(*this, (int32_t)SH_ASSERTBLACKKINGSURROUNDED);
    return true;
}

template signed char TChessboard::IsMateDoubtful<false, false>(TMove*);
template signed char TChessboard::IsMateDoubtful<true, false>(TMove*);
template bool TChessboard::IsMateDoubtfulFFM<false>(TMove*) const;
template bool TChessboard::IsMateDoubtfulFFM<true>(TMove*) const;
