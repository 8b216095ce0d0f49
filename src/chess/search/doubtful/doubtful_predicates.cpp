// The small tests that the heuristic groups of the doubtful-mate verification ask: fixed
// patterns, who can retake what, whether a moved figure can be forced back, and the few
// searches they start (all short). Every move is tried on a copy in the thread's node stack.
#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/doubtful/doubtful_groups_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace mate_search;
using doubtful::BlackFigureCount;
using doubtful::WhiteFigureCount;

namespace {

bool IsBlackFigure(unsigned char p)
{
    const unsigned char t = p & PT_MASK;
    return (p & BLACK) && t != PT_PAWN && t != PT_KING && t != 0;
}

// Follows the piece now on `square` up the line to the square it stood on at the top.
unsigned char SquareAtTop(const TChessboard& node, unsigned char square)
{
    for (const TChessboard* n = &node; n->m_pParent; n = n->m_pParent)
        if (n->m_lastMove.to == square && n->m_lastMove.from != n->m_lastMove.to) square = n->m_lastMove.from;
    return square;
}

const TChessboard* SearchRoot(const TChessboard& node)
{
    if (node.m_pStack && node.GetThreadInfo().m_pSearchRootBoard) return node.GetThreadInfo().m_pSearchRootBoard;
    const TChessboard* n = &node;
    while (n->m_pParent) n = n->m_pParent;
    return n;
}

// White to move: the mate in one, in two within three plies or within five plies (the node's
// own plies as the cap), the instance chosen by whether White is in check: out of check only
// checks, the king's steps towards the black king and captures of its defenders start the
// mate, also with three plies or fewer.
bool MateWithinFive(const TChessboard& node)
{
    const bool checked = node.m_chWhiteKingChecker != NO_SQUARE;
    if (node.m_nPliesLeft <= 1) return doubtful::MateInOne(node);
    if (node.m_nPliesLeft <= 3)
        return (checked ? node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>()
                        : node.__FindMoveThatMatesInTwoMoves<0, -1, 0, false>()) != 0;
    return checked ? doubtful::CappedTwoMoveProbe<0, 0, 1>(node, 5)
                   : doubtful::CappedTwoMoveProbe<0, -1, 1>(node, 5);
}

// Whether one of White's last three moves above `node` (the moves that led to its parent and
// to the nodes two and four plies above the parent) promoted to a queen.
bool RecentWhiteQueenPromotion(const TChessboard& node)
{
    const TChessboard* n = node.m_pParent;
    for (int i = 0; i < 3 && n; ++i) {
        if ((n->m_lastMove.promotion & PT_MASK) == PT_QUEEN) return true;
        n = n->m_pParent ? n->m_pParent->m_pParent : nullptr;
    }
    return false;
}

// White, not in check and with few figures, has freshly promoted a queen against a black king on
// the edge, and one of its queens (in square order, passing over a checking queen with Black to
// move) can give a safe check.
bool QueenCheckAfterRecentPromotion(const TChessboard& node, const TThreadInfo* info)
{
    const unsigned char* c = node.m_arPieceCount;
    if (!info || node.m_chWhiteKingChecker != NO_SQUARE || info->m_bRootWhitePromotionSure) return false;
    if (!c[TChessboard::PC_WQ] || g_arDistFromEdge64[node.BlackKingSquare()] != 0) return false;
    const int figures = doubtful::WhiteFigureCount(node);
    if (figures - 1 > 3 || (figures - 1 == 3 && (c[TChessboard::PC_WQ] != 1 || c[TChessboard::PC_WR])))
        return false;
    if (!RecentWhiteQueenPromotion(node)) return false;
    const bool blackToMove = !(node.m_nPliesLeft & 1);
    if (blackToMove && node.m_chBlackKingChecker == 64) return false;
    for (int s = 0; s < 64; ++s) {
        if (node.m_arBoard[s] != WQ || (blackToMove && node.m_chBlackKingChecker == s)) continue;
        if (node.CanWhiteSafelyCheck<false, false, false, 1, false, false, false>((unsigned char)s, nullptr))
            return true;
    }
    return false;
}

// White's rule for a free pawn: it reaches the eighth rank within White's moves left.
bool PawnRuns(const TChessboard& b)
{
    const int moves = (b.m_nPliesLeft + 1) / 2;
    for (int s = 0; s < 64; ++s)
        if (b.m_arBoard[s] == WP && 7 - (s >> 3) <= moves) return true;
    return false;
}

}  // namespace

bool TChessboard::WhiteVeryNearMate() const
{
    // The pattern and its mirror: king, queen, pawn squares and the white king's target.
    static const int patterns[2][5] = {{55, 53, 54, 62, 46}, {48, 50, 49, 57, 41}};
    for (const auto& p : patterns) {
        if (m_arBoard[p[0]] != BK || m_arBoard[p[1]] != WQ || m_arBoard[p[2]] != WP || m_arBoard[p[3]])
            continue;
        if (KingDistance(WhiteKingSquare(), p[4]) > 2) continue;
        if (IsSquareAttackedByBlack<false>((char)(p[1] & 7), (char)(p[1] >> 3)) ||
            IsSquareAttackedByBlack<false>((char)(p[2] & 7), (char)(p[2] >> 3)))
            continue;
        return true;
    }
    return false;
}

template <unsigned char Bound>
bool TChessboard::RunLFQMFromDontLoseAnyFigures()
{
    TThreadInfo& info = GetThreadInfo();
    // Everything the plain edge heuristic touches comes back on every way out.
    struct TSaved {
        TChessboard& node;
        TThreadInfo& info;
        const uint32_t word, params;
        const uint8_t strict, almost, corner, advanced, captures;
        const uint16_t state2;
        ~TSaved()
        {
            node.m_nSpecialHeuristics = word;
            node.m_nHeuristicsParams = params;
            info.m_bKeepKingOnEdgeStrict = strict;
            info.m_bKeepKingOnEdgeAlmostStrict = almost;
            info.m_bInclCorner = corner;
            info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN] = advanced;
            info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = captures;
            node.m_wState2 = state2;
        }
    } saved{*this, info, m_nSpecialHeuristics, m_nHeuristicsParams, info.m_bKeepKingOnEdgeStrict,
            info.m_bKeepKingOnEdgeAlmostStrict, info.m_bInclCorner,
            info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN], info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES],
            m_wState2};
    // On the edge or a sub-edge corner the plain edge heuristic is switched on.
    const int bk = BlackKingSquare();
    const int ring = DistanceFromCorner(bk);
    if (g_arDistFromEdge64[bk] == 0 || (ring == 1 && g_arDistFromEdge64[bk] == 1 &&
                                        g_arDistanceFromEdge[bk & 7] == 1 &&
                                        g_arDistanceFromEdge[bk >> 3] == 1)) {
        m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
        info.m_bInclCorner = 1;
        info.m_bKeepKingOnEdgeStrict = info.m_bKeepKingOnEdgeAlmostStrict = 0;
        info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN] = 0;
        info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 0;
        m_wState2 &= (uint16_t)~0x100u;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
    }
    return LookForQuickerMate<0, Bound, true, true>();
}

bool TChessboard::IsItPawnCaptureByBlackPawnControledByWhiteKing() const
{
    if (!m_pParent) return false;
    const int to = m_lastMove.to, wk = WhiteKingSquare();
    // A pawn held by the no-advance mark takes as a plain pawn does, and above the white king
    // it stands in the king's way as one: both are black pawns here.
    if (!IsBlackPawnCode(m_arBoard[to]) || m_pParent->m_arBoard[to] != WP) return false;
    if (KingDistance(wk, to) != 1 || KingDistance(wk, BlackKingSquare()) < 3) return false;
    if (wk == to - 8) return true;
    return !IsSquareAttackedByBlack<true>((char)(to & 7), (char)(to >> 3)) &&
           !(wk + 8 < 64 && IsBlackPawnCode(m_arBoard[wk + 8]));
}

bool TChessboard::ShouldSkipEdgeHeuristicsOnAdvancedPawn() const
{
    if (!m_arPieceCount[PC_WP]) return false;
    if (IsWhitePromotionSure_Internal<false>()) return true;
    if (BlackFigureCount(*this)) return false;
    const int bk = BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        if (m_arBoard[s] != WP) continue;
        const int f = s & 7, r = s >> 3;
        if ((bk >> 3) >= r && std::abs((bk & 7) - f) <= 7 - r) continue;
        bool blocked = false;
        for (int ff = std::max(0, f - 1); ff <= std::min(7, f + 1) && !blocked; ++ff)
            for (int rr = r + 1; rr < 8; ++rr)
                if (m_arBoard[rr * 8 + ff] & BLACK) blocked = true;
        if (!blocked) return true;
    }
    return false;
}

bool TChessboard::CanWhiteRecaptureSafelyAndDefendAssertBKS() const
{
    if (!m_pParent || m_chWhiteKingChecker != NO_SQUARE) return false;
    const int to = m_lastMove.to;
    const unsigned char taken = m_pParent->m_arBoard[to];
    if (!(taken & WHITE)) return false;
    if (!m_pParent->WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(
            (char)(to & 7), (char)(to >> 3)))
        return false;
    unsigned char takers[32];
    const unsigned char n = CanWhiteCaptureSafely<false>((char)(to & 7), (char)(to >> 3), takers);
    for (unsigned char i = 0; i < n; ++i) {
        const unsigned char p = m_arBoard[takers[i]];
        if (p == WP && (takers[i] >> 3) == 6) return true;
        switch (taken & PT_MASK) {
            case PT_PAWN: if (p == WP || p == WB || p == WQ) return true; break;
            case PT_KNIGHT: if (p == WN) return true; break;
            case PT_BISHOP: if (p == WB || p == WQ) return true; break;
            case PT_ROOK: if (p == WR || p == WQ) return true; break;
            case PT_QUEEN: if (p == WQ) return true; break;
            default: break;
        }
    }
    return false;
}

signed char TChessboard::GetAlternativePosForBishopNearBlackKing(signed char square) const
{
    static const int steps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const int f = square & 7, r = square >> 3, bk = BlackKingSquare();
    for (const auto& d : steps) {
        const int nf = f + d[0], nr = r + d[1];
        if (!OnBoard(nf, nr)) continue;
        if (KingDistance(nr * 8 + nf, bk) == 1) return (signed char)(nr * 8 + nf);
    }
    return -1;
}

bool TChessboard::ShouldRunShortFFMinIMD() const
{
    if (m_nPliesLeft < 7 || !m_pParent || !m_pStack) return false;
    const TThreadInfo& info = GetThreadInfo();
    // The moved figure, followed back to the top of the line, must be one the blocked-figure
    // analysis treats as kept blocked besides the listed ones.
    if (!info.m_setAdditionalDLFU.Contains(SquareAtTop(*this, m_lastMove.to))) return false;
    if (!m_pParent->FigureAttacksBlackKingsNeighborhood((char)m_lastMove.from) ||
        FigureAttacksBlackKingsNeighborhood((char)m_lastMove.to))
        return false;
    return GetFreeAroundBlackKing(nullptr) <= 1 &&
           WhiteFiguresAttackingBlackKingNeighbourhood<true, false, EXCL_PINNED>(nullptr) >= 2 &&
           CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(NO_SQUARE, nullptr) != 0;
}

bool TChessboard::TryChangeStartSquareForAlmostStrict()
{
    if (!m_pStack || !m_pParent) return false;
    TThreadInfo& info = GetThreadInfo();
    // Not with a white figure, nor when the king had two flight squares apart at the root.
    if (WhiteFigureCount(*this) || info.m_bTwoNonAdjacentFree || m_nTaskPlies - m_nPliesLeft > 6) return false;
    // A start square recorded at the same ply count also blocks the update.
    if (info.m_cAlmostStrictSquare < 64 && info.m_shAlmostStrictPly >= m_nPliesLeft) return false;
    const TChessboard* root = SearchRoot(*this);
    const int bk = BlackKingSquare();
    const int d = KingDistance(root->BlackKingSquare(), bk);
    if (d > 2 || (d == 2 && !(m_wState2 & 4))) return false;
    if (m_arBoard[m_lastMove.to] != BK) return false;
    if (d != 0) {
        if (root->m_arBoard[m_lastMove.to] & BLACK) return false;
        for (const TChessboard* n = this; n->m_pParent; n = n->m_pParent) {
            if (!(n->m_nPliesLeft & 1) || n->m_lastMove.from == n->m_lastMove.to) continue;
            if (IsBlackFigure(n->m_pParent->m_arBoard[n->m_lastMove.from])) return false;
        }
    }
    if (m_pParent->m_chBlackKingChecker != NO_SQUARE) {
        if (AnyFreeAroundBlackKingExcept((char)m_lastMove.from)) return false;
    } else if (AnyFreeAround<true, true>((unsigned char)(bk & 7), (unsigned char)(bk >> 3))) {
        return false;
    }
    info.m_cAlmostStrictSquare = m_lastMove.from;
    info.m_shAlmostStrictPly = m_nPliesLeft;
    return true;
}

bool TChessboard::CanWhiteKingEscapePreventingSafeCheck() const
{
    const int wk = WhiteKingSquare(), kf = wk & 7, kr = wk >> 3;
    TChessboard scratch = *this;
    scratch.TakePieceOff((char)wk, WK);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            if (m_arBoard[r * 8 + f] & WHITE) continue;
            if (scratch.IsSquareAttackedByBlack<true>((char)f, (char)r)) continue;
            if (!CanBlackSafelyCheckIfMove(TMove{(unsigned char)wk, (unsigned char)(r * 8 + f), 0, 0})) return true;
        }
    return false;
}

bool TChessboard::IsCaptureKnightDoubtful() const
{
    const unsigned char* c = m_arPieceCount;
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    if (m_pStack && GetThreadInfo().m_bCaptureKnightParam) {
        if (!c[PC_BN]) return false;
        const TChessboard* root = SearchRoot(*this);
        for (int s = 0; s < 64; ++s) {
            if (m_arBoard[s] != BN) continue;
            bool guarded = false;
            for (unsigned char q : m_arDLFUSquares) guarded |= q == s;
            if (guarded) continue;
            const unsigned char top = SquareAtTop(*this, (unsigned char)s);
            if (root->m_arBoard[top] == BN && ((top & 4) != (s & 4)) &&
                !CouldWhiteCapture((char)(s & 7), (char)(s >> 3)))
                return true;
        }
        return false;
    }
    // Black's pawns of either kind: a pawn held by the no-advance mark still takes and
    // promotes by a capture, though the pawn count leaves it out.
    if (HasAnyBlackPawn() || !c[PC_BN] || WhiteFigureCount(*this) > 1) return false;
    const int bf = bk & 7, br = bk >> 3;
    if (InCorner(bk)) return false;
    if (g_arDistFromEdge64[bk] == 0 && KingDistance(bk, wk) == 2 &&
        ((bk & 7) == (wk & 7) || (bk >> 3) == (wk >> 3)))
        return false;
    int n = 0;
    while (n < 64 && m_arBoard[n] != BN) ++n;
    if (n == 64) return false;
    if (c[PC_WR]) {
        // White's one figure is the rook: its square from the figure list, or from the board
        // when the list is not kept.
        unsigned char rook = m_arWhiteFigureSquares[0];
        if (!m_bWhiteFigureSquaresValid) {
            rook = 0;
            while (rook < 64 && m_arBoard[rook] != WR) ++rook;
        }
        if (rook < 64 && ((rook & 7) == (n & 7) || (rook >> 3) == (n >> 3))) return false;
    }
    return std::abs((n & 7) - bf) > 2 && std::abs((n >> 3) - br) > 2 && g_arDistFromEdge64[n] > 1 &&
           KingDistance(n, wk) > 2;
}

template <bool Reserved>
bool TChessboard::CanSuspendAKNBecausOfFreeWhitePawn() const
{
    if (!m_arPieceCount[PC_WP] || WhiteFigureCount(*this) < 2) return false;
    // Black's pieces with its king, a pawn held by the no-advance mark among them: the king
    // beside a held pawn is no bare king, though the pawn count leaves the held pawn out.
    const int black = 1 + BlackFigureCount(*this) + m_arPieceCount[PC_BP] + HeldBlackPawnCount();
    if (black == 1) return PawnRuns(*this);
    if (black > 2) return false;
    for (int s = 0; s < 64; ++s) {
        if (!(m_arBoard[s] & WHITE)) continue;
        TMove moves[32];
        const unsigned char n = FindMoves4WhiteByIndex<true, false>((unsigned char)s, moves);
        if (AnyWhiteMovePicked(*this, moves, n, [](TChessboard& child, int) {
                return child.m_arPieceCount[PC_WP] && WhiteFigureCount(child) >= 2 &&
                       !BlackFigureCount(child) && !child.HasAnyBlackPawn() && PawnRuns(child);
            }))
            return true;
    }
    return false;
}

bool TChessboard::__CanWhiteForceDLFUReturn(signed char) const
{
    const int o = m_lastMove.from, bk = BlackKingSquare();
    if (KingDistance(o, bk) > 1) return false;
    const bool anyFree = AnyFreeAround<true, true>((unsigned char)(bk & 7), (unsigned char)(bk >> 3)) != 0;
    const bool open = !IsSquareAttackedByWhite<true>((char)(o & 7), (char)(o >> 3)) &&
                      GetFreeAroundBlackKing(nullptr) == 1;
    if (!open && anyFree) return false;
    // The walk from the origin away from the king.
    const int dx = (o & 7) > (bk & 7) ? 1 : (o & 7) < (bk & 7) ? -1 : 0;
    const int dy = (o >> 3) > (bk >> 3) ? 1 : (o >> 3) < (bk >> 3) ? -1 : 0;
    if (!dx && !dy) return false;
    const unsigned char kind = dx && dy ? PT_BISHOP : PT_ROOK;
    int blocker = -1, battery = -1;
    for (int f = (o & 7) + dx, r = (o >> 3) + dy; OnBoard(f, r); f += dx, r += dy) {
        const unsigned char p = m_arBoard[r * 8 + f];
        if (!p) continue;
        if (p & BLACK) return false;
        if (blocker < 0) {
            blocker = r * 8 + f;
        } else if ((p & kind) == kind && (p & PT_MASK) != PT_KNIGHT) {
            battery = r * 8 + f;
            break;
        }
    }
    if (battery < 0) return false;
    if (CouldBlackCapture<false, 0, false>((char)(battery & 7), (char)(battery >> 3))) return false;
    const int wk = WhiteKingSquare();
    if (m_arBoard[blocker] != WK) {
        if (m_arBoard[blocker] == WP) {
            const bool front = (blocker & 7) == (wk & 7) && blocker + 8 < 64 && !m_arBoard[blocker + 8];
            const bool left = blocker == wk + 7 && (wk & 7) != 0 &&
                              ((wk & 7) == 1 || (blocker + 7 < 64 && (m_arBoard[blocker + 7] & BLACK)));
            const bool right = blocker == wk + 9 && (wk & 7) != 7 &&
                               ((wk & 7) == 6 || (blocker + 9 < 64 && (m_arBoard[blocker + 9] & BLACK)));
            if (!front && !left && !right &&
                IsWhiteFigureAbsolutelyPinned<true>((char)(blocker & 7), (char)(blocker >> 3)))
                return false;
        } else if (IsWhiteFigureAbsolutelyPinned<false>((char)(blocker & 7), (char)(blocker >> 3))) {
            return false;
        }
        if (m_chWhiteKingChecker != NO_SQUARE) return false;
    }
    return CanWhitePieceLeaveLineOrDiag((char)(blocker & 7), (char)(blocker >> 3), (char)dx, (char)dy);
}

template <bool Reserved1, bool Reserved2>
unsigned char TChessboard::BlackHaveSingleMoveAfterRecapture() const
{
    const int to = m_lastMove.to;
    // Black took a white rook or queen: White's safe recaptures.
    if (m_pParent && (m_pParent->m_arBoard[to] & WHITE) && (m_pParent->m_arBoard[to] & PT_ROOK) == PT_ROOK) {
        if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != to) return 0;
        unsigned char takers[32];
        const unsigned char n = CanWhiteCaptureSafely<false>((char)(to & 7), (char)(to >> 3), takers);
        // Each recapture as White plays it (a pawn beside the square takes en passant, a pawn
        // reaching the eighth rank becomes a queen). A pinned taker needs no test of its own:
        // the move maker refuses a move that leaves the white king attacked, and the recapture
        // is skipped as illegal.
        for (unsigned char i = 0; i < n; ++i) {
            TMove m = WhiteCaptureMove(takers[i], (unsigned char)to);
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            if (!child->MakeWhiteMove<0, false, false>(m)) continue;
            if (const unsigned char r = child->BlackHaveSingleMove<true, false>()) return r;
        }
        return 0;
    }
    // White in check: its evasions.
    if (m_chWhiteKingChecker != NO_SQUARE) {
        TMove moves[MOVE_LIST_CAPACITY + 1];
        const unsigned char n = FindMoves4WhiteWhenChecked(moves);
        // The first evasion after which Black has a single move tells it.
        unsigned char single = 0;
        AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int) {
            single = child.BlackHaveSingleMove<true, false>();
            return single != 0;
        });
        return single;
    }
    // White passes.
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    const unsigned char wk = WhiteKingSquare();
    child->m_lastMove = TMove{wk, wk, 0, 0};
    child->m_nPliesLeft = (uint16_t)(m_nPliesLeft - 1);
    if (m_pStack) RepetitionMark(GetThreadInfo(), child->m_nPliesLeft) = 0;
    return child->BlackHaveSingleMove<true, true>();
}

template <bool Reserved>
bool TChessboard::IsItTheOnlyValidMoveForBlackWhenNotChecked(TMove& move) const
{
    if (m_chBlackKingChecker != NO_SQUARE) return false;
    const int bk = BlackKingSquare(), kf = bk & 7, kr = bk >> 3;
    const auto differs = [&](int from, int to) { return from != move.from || to != move.to; };
    // A piece on a line with the king that leaves it counts only when it is not pinned.
    const auto counted = [&](int from, int to) {
        if (board_lines::Aligned(from, bk) && !board_lines::StaysOnLine(from, to, bk) &&
            InternalIsBlackPinned((char)(from & 7), (char)(from >> 3), (char)(to & 7), (char)(to >> 3)))
            return false;
        return true;
    };
    // The king.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            if ((m_arBoard[r * 8 + f] & BLACK) || IsSquareAttackedByWhite<true>((char)f, (char)r)) continue;
            if (differs(bk, r * 8 + f)) return false;
        }
    // The pawns, a pawn held by the no-advance mark among them with its captures: the pawn
    // count leaves the held pawn out, so a board whose pawns are all held is looked at too,
    // or its captures would not count as Black's other moves. The held pawn's step forward is
    // none of Black's moves: the move maker refuses it.
    const bool pawns = HasAnyBlackPawn();
    for (int s = 8; s < 64 && pawns; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        const int f = s & 7;
        if (!m_arBoard[s - 8] && !IsHeldBlackPawnCode(m_arBoard[s]) && counted(s, s - 8) && differs(s, s - 8))
            return false;
        for (int df : {-1, 1}) {
            if (f + df < 0 || f + df > 7) continue;
            const int t = s - 8 + df;
            if ((m_arBoard[t] & WHITE) && counted(s, t) && differs(s, t)) return false;
            if ((s >> 3) == 3 && m_arBoard[s + df] == WP && m_lastMove.to == s + df &&
                m_lastMove.from == s + df - 16 && !m_arBoard[t] &&
                !IsBlackPinnedIfTakeOff((char)f, (char)(s >> 3), (char)(t & 7), (char)(t >> 3), (char)(s + df)) &&
                differs(s, t))
                return false;
        }
    }
    // The figures.
    if (BlackFigureCount(*this)) {
        static const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        static const int lines[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (int s = 0; s < 64; ++s) {
            const unsigned char p = m_arBoard[s];
            if (!IsBlackFigure(p)) continue;
            const int f = s & 7, r = s >> 3;
            if ((p & PT_MASK) == PT_KNIGHT) {
                for (const auto& k : knight) {
                    const int nf = f + k[0], nr = r + k[1];
                    if (!OnBoard(nf, nr) || (m_arBoard[nr * 8 + nf] & BLACK)) continue;
                    if (counted(s, nr * 8 + nf) && differs(s, nr * 8 + nf)) return false;
                }
                continue;
            }
            for (int l = 0; l < 8; ++l) {
                const unsigned char need = l < 4 ? PT_ROOK : PT_BISHOP;
                if ((p & need) != need) continue;
                int nf = f + lines[l][0], nr = r + lines[l][1];
                while (OnBoard(nf, nr) && !m_arBoard[nr * 8 + nf])
                    nf += lines[l][0], nr += lines[l][1];
                if (!OnBoard(nf, nr) || !(m_arBoard[nr * 8 + nf] & WHITE)) continue;
                if (counted(s, nr * 8 + nf) && differs(s, nr * 8 + nf)) return false;
            }
        }
    }
    return true;
}

bool TChessboard::ShouldTriggerDontLetPromotedQueenMove(TMove* move)
{
    const TThreadInfo* info = m_pStack ? &GetThreadInfo() : nullptr;
    const bool strictFlag = info && info->m_bDontLetPromotedStrict;
    const bool strict = strictFlag || (info && (info->m_nOriginalSHWord & SH_SWEEPINGWHITEROOK));
    const auto mark = [move]() {
        if (move) move->promotion |= 0x80;
        return false;
    };
    const int t = m_lastMove.to;
    if (!strict && BlackFigureCount(*this) <= 1 && info && info->m_nRootUnblockedBlackFigures > 1) return false;
    // The capture test.
    if (m_pParent && IsSquareAttackedByWhite<true>((char)(t & 7), (char)(t >> 3))) {
        const unsigned char taken = m_pParent->m_arBoard[t];
        const bool tookMajor = (taken & WHITE) && (taken & PT_ROOK) == PT_ROOK;
        // The queen stands where White takes it: no real defence (the strict rule marks the
        // move for White's capture). Only the capture of a pinned heavy piece that White cannot
        // answer on the square, or only with the king on a square Black defends, goes on.
        if (!tookMajor || m_pParent->m_chBlackKingChecker != NO_SQUARE) return strict ? mark() : false;
        if (!strictFlag) {
            unsigned char list[32];
            const bool pinned = m_pParent->IsWhiteFigureAbsolutelyPinned<false>((char)(t & 7), (char)(t >> 3));
            const unsigned char n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                (char)(t & 7), (char)(t >> 3), list);
            const bool kingOnly = n == 1 && m_arBoard[list[0] & 63] == WK &&
                                  IsSquareAttackedByBlack<true>((char)(t & 7), (char)(t >> 3));
            if (pinned && n && !kingOnly) return strict ? mark() : false;
        }
    }
    // A white promotion at hand may excuse the queen's move.
    if (!strict && WhiteFigureCount(*this) <= 2 && !(info && info->m_bRootWhitePromotionSure)) {
        bool promotion = m_arPieceCount[PC_WQ] && (m_wState2 & 0x80);
        for (int s = 48; s < 64 && !promotion; ++s)
            promotion = m_arBoard[s] == WP && CanWhitePromoteImmediately<true, false, false>((char)s);
        if (promotion && CanBeExceptionFromDLPFMDueToWhitePromotion()) return false;
    }
    if (FindMoveThatMates<0, 0, true>()) return false;
    // The king's room.
    const int bk = BlackKingSquare();
    const bool corner = InCorner(bk);
    bool roomy = false;
    if (!corner) {
        TChessboard scratch = *this;
        scratch.TakePieceOff((char)bk, BK);
        const unsigned char free = scratch.HowManyFreeAroundBlackKing_Ineff_Fill();
        const bool queenPromotion = m_pParent && (m_pParent->m_lastMove.promotion & PT_MASK) == PT_QUEEN;
        roomy = !queenPromotion && free >= 1 &&
                (free > 1 || (info && !IsDiscoveredAttackByWhiteOnPosPossible<false, false>(
                                          (char)info->m_arFreeAroundBlackKing[0])));
    }
    if (roomy) {
        if (strict) return true;
    } else {
        // A short mate.
        if (MateWithinFive(*this)) return false;
        if (strict) return true;
    }
    // A queen White has just promoted may mate with a check from it against a king on the
    // edge.
    if (QueenCheckAfterRecentPromotion(*this, info) && (info->m_nQuickerMateDoubtfulNesting ||
                                                        LookForQuickerMate<0, 11, true, true>()))
        return false;
    // A series of safe checks with single defences.
    return FindMateAfterCheckingMovesWithSingleDefence<1, true, -1, 0>(7) == 0;
}

template bool TChessboard::RunLFQMFromDontLoseAnyFigures<9>();
template bool TChessboard::RunLFQMFromDontLoseAnyFigures<11>();
template bool TChessboard::CanSuspendAKNBecausOfFreeWhitePawn<true>() const;
template unsigned char TChessboard::BlackHaveSingleMoveAfterRecapture<true, true>() const;
template bool TChessboard::IsItTheOnlyValidMoveForBlackWhenNotChecked<true>(TMove&) const;
