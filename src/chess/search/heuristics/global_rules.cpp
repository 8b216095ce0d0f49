// Global rules and the three-moves-to-mate test: static patterns, asked without any search,
// that show White can no longer mate in the plies left. Each is a sufficient condition: 1
// proves it, 0 concludes nothing. The cheap counts come first, the move-generating
// predicates last.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/board_masks.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/heuristics/three_moves_forms.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"

namespace {

using B = TChessboard;

// The squares on files f0 .. f1 and ranks r0 .. r1, both ranges cut to the board.
uint64_t SquaresIn(int f0, int f1, int r0, int r1)
{
    f0 = std::max(f0, 0), f1 = std::min(f1, 7), r0 = std::max(r0, 0), r1 = std::min(r1, 7);
    if (f0 > f1 || r0 > r1) return 0;
    const uint64_t files = ((0xFFull >> (7 - (f1 - f0))) << f0) * 0x0101010101010101ull;
    const uint64_t ranks = (~0ull >> (8 * (7 - (r1 - r0)))) << (8 * r0);
    return files & ranks;
}

// The squares two king steps from a square (those within two steps but not within one) that
// hold none of the pieces of `black`: no count of the open squares of that ring exceeds it.
int RingTwoFreeOf(int square, uint64_t black)
{
    return std::popcount(kKingBoxTwo.squares[square] & ~kKingStepMasks.squares[square] & ~black);
}

// What the patterns read off a node: the plain facts are read from the node where a pattern
// asks them (most patterns end after a few), the counts of flight squares once.
struct TGlobalRulesView {
    const TChessboard& node;
    mutable int freeCount = -1, parentFreeCount = -1;  // -1 not counted yet

    explicit TGlobalRulesView(const TChessboard& b) : node(b) {}

    int p() const { return node.m_nPliesLeft; }            // plies left
    int v() const { return (node.m_nPliesLeft + 1) / 2; }  // White's moves left
    int bf() const { return node.m_posBlackKing.x; }       // king files and ranks
    int br() const { return node.m_posBlackKing.y; }
    int wf() const { return node.m_posWhiteKing.x; }
    int wr() const { return node.m_posWhiteKing.y; }
    int d() const { return KingDistance(wf(), wr(), bf(), br()); }  // distance of the kings
    int e() const { return g_arDistFromEdge64[node.BlackKingSquare()]; }  // black king from the edge
    int wQ() const { return node.m_arPieceCount[B::PC_WQ]; }
    int wR() const { return node.m_arPieceCount[B::PC_WR]; }
    int wB() const { return node.m_arPieceCount[B::PC_WB]; }
    int wN() const { return node.m_arPieceCount[B::PC_WN]; }
    int wP() const { return node.m_arPieceCount[B::PC_WP]; }
    int bQ() const { return node.m_arPieceCount[B::PC_BQ]; }
    int bR() const { return node.m_arPieceCount[B::PC_BR]; }
    int bB() const { return node.m_arPieceCount[B::PC_BB]; }
    int bN() const { return node.m_arPieceCount[B::PC_BN]; }
    int bP() const { return node.m_arPieceCount[B::PC_BP]; }
    int heavy() const { return wQ() + wR(); }
    int minors() const { return wB() + wN(); }
    int blackFigures() const { return bQ() + bR() + bB() + bN(); }

    // The black king's flight squares, counted at the first pattern that reads them.
    int Free() const
    {
        if (freeCount < 0) freeCount = node.GetFreeAroundBlackKing(nullptr);
        return freeCount;
    }
    // The flight squares the black king had before Black's move; -1 without a parent.
    int ParentFree() const
    {
        if (!node.m_pParent) return -1;
        if (parentFreeCount < 0) parentFreeCount = node.m_pParent->GetFreeAroundBlackKing(nullptr);
        return parentFreeCount;
    }

    // The squares of the pieces matching `code` (a colour, or a colour and a kind) within
    // `radius` (1 or 2) of the black king, the king's own square left out. Most patterns ask
    // only whether there are none or more than one, which needs no count.
    uint64_t NearBlackKing(int radius, unsigned char code) const
    {
        const uint64_t pieces = code == BLACK ? SquaresWithAnyBit(node.m_arBoard, BLACK)
                                              : SquaresWithCode(node.m_arBoard, 0xFF, code);
        return pieces & KingBox(radius, node.BlackKingSquare());
    }
    // The black pawns within `radius` of the black king, those held by the no-advance mark too.
    int BlackPawnsNearBlackKing(int radius) const
    {
        const uint64_t pawns = SquaresWithCode(node.m_arBoard, (unsigned char)~BLACK_PAWN_NO_ADVANCE, BP);
        return std::popcount(pawns & KingBox(radius, node.BlackKingSquare()));
    }
    uint64_t WhitePawns() const { return SquaresWithCode(node.m_arBoard, 0xFF, WP); }
    // The squares of the white pawns on files bf - df .. bf + df and ranks r0 .. r1.
    uint64_t WhitePawnsIn(int df, int r0, int r1) const
    {
        return SquaresWithCode(node.m_arBoard, 0xFF, WP) & SquaresIn(bf() - df, bf() + df, r0, r1);
    }

    bool DiscoveredOrDualAttack() const
    {
        return node.IsDiscoveredAttackByWhiteOnPosPossible<false, false>((char)node.BlackKingSquare()) ||
               node.IsDualAttackOnBKNeighborhoodPossible<false, true>();
    }
    bool QueenCheck() const { return wQ() > 0 && node.CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>(); }

    // Black's pieces other than the king that can move, scanned a1..h8 and stopped at the
    // second: 0, 1 (its square in `square`) or 2.
    int MovableBlackPieces(int& square) const
    {
        int n = 0;
        for (int s = 0; s < 64 && n < 2; ++s) {
            const unsigned char piece = node.m_arBoard[s];
            if (!(piece & BLACK) || (piece & PT_MASK) == PT_KING) continue;
            const bool moves = (piece & PT_MASK) == PT_PAWN
                                   ? node.CanBlackPawnMove((char)s)
                                   : node.CanBlackFigureMove<true, false, false>((char)(s & 7), (char)(s >> 3));
            if (moves) {
                square = s;
                ++n;
            }
        }
        return n;
    }
    // Two or more movable black pieces, or exactly one that White cannot take.
    bool BlackHasSpareMoves() const
    {
        int square = -1;
        const int n = MovableBlackPieces(square);
        return n >= 2 || (n == 1 && !node.CouldWhiteCapture((char)(square & 7), (char)(square >> 3)));
    }
};

// The patterns of three moves left, White's promotions aside: 1 when the black king has too
// much room.
unsigned char ThreeMovesLeftRoom(const TGlobalRulesView& x)
{
    const TChessboard& node = x.node;
    // The room before Black's move is part of every pattern; a node without a parent is not
    // judged here. Both rooms are counted only when a pattern reads them, the child's first.
    if (!node.m_pParent) return 0;
    // No queen and no rook.
    if (x.heavy() == 0) {
        if (x.minors() > 0 && x.e() == 0) return 0;
        if (x.minors() > 0 && x.e() == 1) {
            if (x.Free() < 6 || x.ParentFree() < 5) return 0;
        } else {
            const int need = x.minors() == 0 ? (x.blackFigures() >= 1 ? 4 : 5) : 5;
            if (x.Free() < need || x.ParentFree() < need) return 0;
        }
        return x.DiscoveredOrDualAttack() ? 0 : 1;
    }
    // One rook, the black king on the second ring but not next to a corner.
    if (x.e() <= 1) {
        if (x.e() != 1 || x.wQ() != 0 ||
            DistanceFromCorner(x.bf(), x.br()) < 2)
            return 0;
        const int need = x.minors() >= 2 && x.d() < 4 ? 8 : 7;
        if (x.Free() < need || x.DiscoveredOrDualAttack() || x.ParentFree() < 6) return 0;
        if (x.d() > 3) return 1;
        int square = -1;
        return x.MovableBlackPieces(square) >= 1 ? 1 : 0;
    }
    // One queen or rook, the black king two or more squares from the edge.
    const int free = x.Free();
    if (free < 6) return 0;
    const uint64_t nearPawns = x.WhitePawnsIn(2, x.br() - 2, x.br());
    const bool noMargin = (x.wQ() == 0 && node.IsLowImpactOfMinorFiguresOnBK<true>()) || x.d() > 3;
    if (!noMargin && free < x.minors() + 6 + (MoreThanOneSquare(nearPawns) ? 1 : 0)) return 0;
    if (x.DiscoveredOrDualAttack()) return 0;
    if (x.wQ() && x.minors() >= 2 && (x.minors() != 2 || nearPawns || x.QueenCheck())) return 0;
    if (x.ParentFree() < 6) return 0;
    if (x.wQ()) {
        if (x.QueenCheck()) return 0;
        if (x.minors() >= 1 && x.d() <= 3 && !x.BlackHasSpareMoves()) return 0;
    }
    if (node.HowManyFreeAroundBlackKing_Two<3, true, true>() < 3) return 0;
    // The margin the queen's attack asks for.
    int z = 0;
    if (x.wQ()) {
        const int boxPawns = x.BlackPawnsNearBlackKing(2);
        const int m = (boxPawns >= 5 ? node.CanWhiteQueenCheckTakingFourSquares<true, true, true>()
                                     : node.CanWhiteQueenCheckTakingFourSquares<true, false, true>())
                          ? 1
                          : 0;
        const int o = node.WhiteBishopAttacksBlackKingsNeighborhood<true>() ? 1 : 0;
        const int n = x.BlackHasSpareMoves() ? 1 : 0;
        const int xr = node.HowManyFreeAroundBlackKing_Two<6, true, true>() < 6 ? 1 : 0;
        const int s = o + m + (1 - n) + xr;
        if (s == 0) {
            z = x.minors() >= 3 && node.CanWhiteMinorFigureCheck<true, true, true>() ? 1 : 0;
        } else if (s == 1 && (m == 0 || x.d() > 3)) {
            z = 1;
        } else {
            z = 2;
        }
    }
    return free >= z + 6 ? 1 : 0;
}

// Three moves left (five plies): 1 when the black king has too much room and no white pawn
// promotes in time. The promotion count is the dearest test and decides only where the room
// does, so it is asked last.
unsigned char ThreeMovesLeft(const TGlobalRulesView& x)
{
    if (x.p() != 5 || !x.node.m_bWhiteFigureSquaresValid || x.heavy() > 1) return 0;
    if (!ThreeMovesLeftRoom(x)) return 0;
    return x.node.HowManyMovesToWhitePromoAdjusted() <= x.p() / 2 + 1 ? 0 : 1;
}

// The black king off the edge, White with at most a queen or rook, or one or two minors.
// <true>: the room two steps out is bounded before it is counted; <false>: it is counted at
// once (the same answer).
template <bool RingBound>
unsigned char KingOffTheEdge(const TGlobalRulesView& x)
{
    const TChessboard& node = x.node;
    // The white king's walk below is at most the kings' distance plus the black king's
    // distance from the edge (with a queen the walk's first part is the distance to the
    // nearest square a white pawn attacks, never more than the distance from the edge): White
    // with more moves than that ends the pattern before the room is counted.
    if (x.v() > x.e() + x.d() - 2) return 0;
    // The room two steps out, counted below, is at most the ring's squares on the board that
    // hold no black piece: too few of them end the pattern before any attack is looked at. A
    // king one step from the edge has at most eleven of them on the board.
    const int bk = node.BlackKingSquare();
    if (RingBound && x.e() < 2) return 0;
    const uint64_t black = SquaresWithAnyBit(node.m_arBoard, BLACK);
    if (RingBound && RingTwoFreeOf(bk, black) < 12) return 0;
    // Fewer than two white pawns cannot fill a window twice: the board is scanned only when the
    // count allows it. The black men are read from the board at once, a pawn held by the
    // no-advance mark among them, which has no piece count.
    if (MoreThanOneSquare(black & KingBox(1, bk))) return 0;
    if (x.wP() >= 2 && MoreThanOneSquare(x.WhitePawns() & kPawnWindows.offEdge[bk])) return 0;
    const int free = x.Free();
    if (free < 5) return 0;
    if (free == 5 && x.d() <= 3 && node.FreeAroundBlackKingInWhiteKingsDir() > 2) return 0;
    if (node.HowManyFreeAroundBlackKingFurther<false>(2) < 12) return 0;
    if (x.DiscoveredOrDualAttack() || x.QueenCheck()) return 0;
    // The moves the white king needs to come near and drive the black king.
    const int t = x.wQ() ? node.DistanceToNearestSquareAttackedByWhitePawn((char)node.BlackKingSquare()) : x.e();
    const int s = t + x.d() - 2;
    if (x.v() > s) return 0;
    if (x.v() == s && !x.BlackHasSpareMoves()) return 0;
    // A new queen in time.
    if (x.wP()) {
        int u = node.HowManyMovesToWhitePromo();
        const unsigned char checker = node.m_chWhiteKingChecker;
        int c = 0;
        if (checker == 64) {
            c = 1;
        } else if (checker != NO_SQUARE) {
            c = node.CanWhiteCaptureWithPromo<false>((char)checker) ? 0 : 1;
        }
        int a = 2;
        bool pawnAhead = false;
        if (node.m_arBoard[6 * 8 + x.bf()] == WP) {
            if (x.br() == 7) {
                pawnAhead = true;
            } else if (x.br() < 6) {
                pawnAhead = true;
                for (int r = x.br() + 1; r < 6 && pawnAhead; ++r) pawnAhead = node.m_arBoard[r * 8 + x.bf()] == 0;
            }
        }
        if (x.wQ() || pawnAhead) {
            a = 1;
        } else if (u == 1 && c == 0 && node.HowManyFreeAroundBlackKingAfterWhitePromo() < 3) {
            a = 1;
        }
        u += a;
        if (c == 1) {
            const bool more = checker == 64 || IsBlackPawnCode(node.m_arBoard[checker]) ||
                              !node.BlackFigurePreventsWhitePromo<false, false, false, false>((char)checker) ||
                              !node.CouldWhiteCapture((char)(checker & 7), (char)(checker >> 3));
            if (more) ++u;
        }
        if (u <= x.v()) return 0;
    }
    return 1;
}

// The black king on the edge, White with at most one figure.
unsigned char KingOnTheEdge(const TGlobalRulesView& x, const TChessboard* start)
{
    const TChessboard& node = x.node;
    if (x.minors() + x.heavy() > 1) return 0;
    if (InCorner(x.bf(), x.br())) return 0;
    if (x.d() < x.v() + 2) return 0;
    if (start && start->m_nPliesLeft + 7 >= start->m_nTaskPlies) return 0;
    // A black man near the king, a pawn held by the no-advance mark (no piece count) too.
    if ((x.blackFigures() || node.HasAnyBlackPawn()) && x.NearBlackKing(2, BLACK)) return 0;
    for (int r = x.br() + 1; r <= 6; ++r)
        if (IsBlackPawnCode(node.m_arBoard[r * 8 + x.bf()])) return 0;
    if (x.wP() && (x.WhitePawns() & kPawnWindows.onEdge[node.BlackKingSquare()])) return 0;
    if (node.IsDualAttackOnBKNeighborhoodPossible<false, true>() || x.QueenCheck()) return 0;
    if (x.wP()) {
        const uint16_t u = node.HowManyMovesToWhitePromo();
        if (u < x.v() + (node.BlacKingOnLineOfWhitePawnThatIsNearPromo(u) ? 1 : 0)) return 0;
    }
    // A black pawn stuck behind a black piece: Black may run out of moves.
    int stuck = 255;
    int blackCanMove = -1;
    for (int s = 8; s < 64; ++s) {
        if (!IsBlackPawnCode(node.m_arBoard[s]) || !(node.m_arBoard[s - 8] & BLACK)) continue;
        const int dist = KingDistance(FileOf(s), RankOf(s), x.bf(), x.br());
        if (dist >= stuck) continue;
        if (blackCanMove < 0)
            blackCanMove = node.HowManyBlackPiecesCanMove<false, false, false, 0, 1, false>(true, nullptr);
        if (blackCanMove == 0) stuck = dist;
    }
    if (x.v() > stuck) return 0;
    if (x.wQ() && node.m_chWhiteKingChecker == NO_SQUARE && x.wP()) {
        for (int s = 8; s < 56; ++s)
            if (node.m_arBoard[s] == WP &&
                node.CanWhitePawnAttackBlackKingsNeighborhood<true, 0, 255, false>((char)(s & 7), (char)(s >> 3)))
                return 0;
    }
    // The moves the nearest white pawn needs to reach the king's neighbourhood.
    if (x.wQ() || x.br() == 7) {
        const int need = x.v() + (x.br() == 7 ? 1 : 0);
        int nearest = 255;
        for (int s = 8; s < 56; ++s) {
            if (node.m_arBoard[s] != WP) continue;
            const int f = s & 7, r = s >> 3;
            int approach;
            if (std::abs(f - x.bf()) > 2 || r > x.br()) {
                approach = 7 - r;
            } else if (x.br() - r < 3) {
                approach = 0;
            } else if (r == 1 && x.br() >= 5) {
                approach = x.br() - r - 3;
            } else {
                approach = x.br() - r - 2;
            }
            nearest = std::min(nearest, approach);
        }
        if (nearest < need) return 0;
    }
    return node.CanAnyBlackPieceMove<false, true, true, true>() ? 1 : 0;
}

// Up to seven moves left.
template <bool RingBound>
unsigned char UpToSevenMovesLeft(const TGlobalRulesView& x)
{
    const TChessboard& node = x.node;
    // Two queens or rooks, or more than seven moves left: no rule applies.
    if (x.heavy() >= 2 || x.p() > 14) return 0;
    // One queen or rook and one minor figure.
    if (x.heavy() == 1 && x.minors() == 1) {
        if (x.p() > 8 || x.d() < x.v() + 2 || x.e() < x.v() || x.NearBlackKing(1, BLACK)) return 0;
        if (node.HowManyMovesToWhitePromo() < x.v()) return 0;
        if (MoreThanOneSquare(x.NearBlackKing(2, BLACK))) return 0;
        if (x.wQ() && node.WhiteFiguresAttackingBlackKingNeighbourhood<true, true, TChessboard::EInclPinned(0)>(nullptr) >= 2)
            return 0;
        if (x.Free() < 5 || x.DiscoveredOrDualAttack() || x.QueenCheck()) return 0;
        return 1;
    }
    if ((x.heavy() == 1 && x.minors() >= 2) || (x.heavy() == 0 && x.minors() >= 3)) return 0;
    // A quicker-mate search that began within the task's first plies, on a board of
    // fewer than eight men, is never cut short here.
    // The search's start is looked up only where it matters: by the king on the edge, or
    // after a verdict.
    const auto startOfSearch = [&node]() -> const TChessboard* {
        if (!node.m_pStack) return nullptr;
        const TChessboard* root = node.GetThreadInfo().m_pQuickerMateRoot;
        return root ? root->m_pParent : nullptr;
    };
    const TChessboard* start = nullptr;
    unsigned char verdict;
    if (x.e() >= 1) {
        verdict = KingOffTheEdge<RingBound>(x);
        if (verdict) start = startOfSearch();
    } else {
        start = startOfSearch();
        verdict = KingOnTheEdge(x, start);
    }
    // The men are counted only where a pattern would decide.
    if (verdict && start && start->m_nPliesLeft + 5 >= start->m_nTaskPlies) {
        if (std::popcount(SquaresWithAnyBit(node.m_arBoard, 0xFF)) < 8) return 0;
    }
    return verdict;
}

// The three-moves-to-mate test, with the room two steps out bounded (RingBound) or counted at
// once.
template <bool GlobalForm, bool RingBound>
unsigned char ThreeMovesTest(const TChessboard& b)
{
    if constexpr (GlobalForm) {
        if (b.m_nPliesLeft != 5) return 0;
    } else {
        if (!(b.m_nSpecialHeuristics & B::SH_3MOVESTOMATE)) return 0;
    }
    // White's figures and the plies left end both tests before they are asked: the three-move
    // test wants five plies, valid figure squares and at most one queen or rook; the test of
    // up to seven moves at most seven moves and, beside at most one queen or rook, at most one
    // minor figure with it or two without.
    const int heavy = b.m_arPieceCount[B::PC_WQ] + b.m_arPieceCount[B::PC_WR];
    const int minors = b.m_arPieceCount[B::PC_WB] + b.m_arPieceCount[B::PC_WN];
    const bool threeMoves = b.m_nPliesLeft == 5 && b.m_bWhiteFigureSquaresValid && heavy <= 1;
    const bool sevenMoves = heavy <= 1 && b.m_nPliesLeft <= 14 && minors <= (heavy ? 1 : 2);
    const TGlobalRulesView x(b);
    if (threeMoves && ThreeMovesLeft(x)) return 1;
    return sevenMoves ? UpToSevenMovesLeft<RingBound>(x) : 0;
}

}  // namespace

unsigned char ThreeMovesTestWithoutRingBound(const TChessboard& b, bool globalForm)
{
    return globalForm ? ThreeMovesTest<true, false>(b) : ThreeMovesTest<false, false>(b);
}

unsigned char RingTwoRoomAtMost(const TChessboard& b)
{
    return (unsigned char)RingTwoFreeOf(b.BlackKingSquare(), SquaresWithAnyBit(b.m_arBoard, BLACK));
}

template <bool GlobalForm, bool GlobalFormToo>
unsigned char TChessboard::Check3MovesToMate() const
{
    static_assert(GlobalForm == GlobalFormToo, "the two switches go together");
    return ThreeMovesTest<GlobalForm, true>(*this);
}

bool TChessboard::IsMateImpossibleByRules() const
{
    // The plies, the king's ring and White's figures first: most nodes end there, before the
    // node's facts are read.
    if (!g_bUseGlobalRules || m_nPliesLeft < 5) return false;
    if (m_nTaskPlies >= 19 && m_byMode == 2 && Check3MovesToMate<true, true>()) return true;
    if (m_nPliesLeft > 13 || g_arDistFromEdge64[BlackKingSquare()] == 0) return false;
    if (m_arPieceCount[PC_WQ] || m_arPieceCount[PC_WR] || m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN] > 2)
        return false;
    const TGlobalRulesView x(*this);
    // Black's pawns by the piece counts the rules read: a pawn held by the no-advance mark, which
    // has no count, is left out, and that can only keep the rules from proving no mate.
    if (x.blackFigures() < 2 || x.blackFigures() + x.bP() < 4) return false;
    int free = -1;
    if (x.d() <= 2) {
        if (x.minors()) return false;
        free = x.Free();
        if (free < 4) return false;
    }
    // No new queen within White's moves.
    if (x.wP() && x.v() > HowManyMovesToWhitePromoAdjusted()) return false;
    if (free < 0) free = x.Free();
    int need = 4;
    if (x.d() == 3 && CanWhiteKingTakeThreeFreeSquaresFromBlackKing()) need = x.wB() >= 2 ? 6 : 5;
    const bool pawnWedge = x.br() > 0 && m_arBoard[(x.br() - 1) * 8 + x.bf()] == WP &&
                           WhitePawnAttacks((char)x.bf(), (char)(x.br() - 1));
    if (x.d() == 3 || pawnWedge) {
        TCustomSetOfSquares<23> movable{};
        if (HowManyBlackPiecesCanMove<false, true, false, 0, 2, false>(true, &movable) < 2) need += 2;
    }
    // Each check judged on the node itself: the rule asks whether White has a safe check at all,
    // not whether the search's own move rules would let it be played.
    return free >= need && !CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(NO_SQUARE, nullptr);
}

bool TChessboard::CanWhiteKingTakeThreeFreeSquaresFromBlackKing() const
{
    const int bf = m_posBlackKing.x, br = m_posBlackKing.y, wf = m_posWhiteKing.x, wr = m_posWhiteKing.y;
    if (KingDistance(wf, wr, bf, br) != 3) return false;
    // The kings face each other along a file (alongFile) or a rank; `s` points from the black
    // king to the white king, the three squares in front of the black king lie on its row
    // one step towards the white king, and the target two steps towards it.
    const bool alongFile = std::abs(wf - bf) <= 1;
    if (!alongFile && std::abs(wr - br) > 1) return false;
    if (alongFile ? (bf == 0 || bf == 7) : (br == 0 || br == 7)) return false;
    const int s = alongFile ? (wr > br ? 1 : -1) : (wf > bf ? 1 : -1);
    auto square = [&](int along, int across) {
        return alongFile ? (br + along) * 8 + (bf + across) : (br + across) * 8 + (bf + along);
    };
    const int target = square(2 * s, 0);
    for (int across = -1; across <= 1; ++across)
        if (m_arBoard[square(s, across)] & BLACK) return false;
    if (m_arBoard[target] & WHITE) return false;
    {
        TLiftedByte lifted(*this, WhiteKingSquare());
        if (IsSquareAttackedByBlack<true>((char)(target & 7), (char)(target >> 3))) return false;
    }
    for (int across = -1; across <= 1; ++across) {
        const int q = square(s, across);
        if (IsSquareAttackedByWhite<true>((char)(q & 7), (char)(q >> 3))) return false;
    }
    return true;
}

template <bool Reserved>
bool TChessboard::IsLowImpactOfMinorFiguresOnBK() const
{
    static_assert(Reserved, "the only form");
    const int minors = m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN];
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    if (minors <= 1) return true;
    if (KingDistance(bk, wk) > 3) return true;
    const int movable = HowManyBlackPiecesCanMove<false, false, false, 0, 0, false>(true, nullptr);
    // The bishops, then the knights.
    unsigned char squares[16];
    int n = 0;
    if (m_bWhiteFigureSquaresValid) {
        for (int slot = WFS_BISHOP; slot < WFS_QUEEN; ++slot)
            if (m_arWhiteFigureSquares[slot] < 64) squares[n++] = m_arWhiteFigureSquares[slot];
    } else {
        for (const unsigned char code : {WB, WN})
            for (int s = 0; s < 64 && n < 16; ++s)
                if (m_arBoard[s] == code) squares[n++] = (unsigned char)s;
    }
    int attacking = 0;
    for (int i = 0; i < n; ++i) {
        const char f = (char)(squares[i] & 7), r = (char)(squares[i] >> 3);
        attacking += movable <= 1 ? WhiteFigureAttacksBlackKingsNeighborhood<true, true, false, false, false>(f, r)
                                  : WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(f, r);
    }
    return attacking < 2;
}

template <bool Reserved1, bool Reserved2, bool Reserved3, bool Reserved4>
bool TChessboard::CanAnyBlackPieceMove() const
{
    static_assert(!Reserved1 && Reserved2 && Reserved3 && Reserved4, "the only form");
    int movable = -1, count = 0;
    for (int s = 0; s < 64 && count < 2; ++s) {
        const unsigned char piece = m_arBoard[s];
        if (!(piece & BLACK) || (piece & PT_MASK) == PT_KING) continue;
        const bool moves = (piece & PT_MASK) == PT_PAWN ? CanBlackPawnMove((char)s)
                                                         : CanBlackFigureMove<true, false, false>((char)(s & 7), (char)(s >> 3));
        if (moves) {
            movable = s;
            ++count;
        }
    }
    if (count >= 2) return true;
    if (count == 0) return false;
    // A single mobile piece White can take is no spare move.
    if (CouldWhiteCapture((char)(movable & 7), (char)(movable >> 3))) return false;
    // A pawn held by the no-advance mark is judged as the pawn it is, not as a figure whose
    // single move would count at once.
    if (!IsBlackPawnCode(m_arBoard[movable])) return true;
    // A single pawn whose push square the white king guards.
    const int push = movable - 8, wk = WhiteKingSquare();
    if (KingDistance(push, wk) != 1) return true;
    const int f = movable & 7;
    if (f > 0 && (m_arBoard[movable - 9] & WHITE) && m_arBoard[movable - 9] != WK) return true;
    if (f < 7 && (m_arBoard[movable - 7] & WHITE) && m_arBoard[movable - 7] != WK) return true;
    {
        TLiftedByte lifted(*this, wk);
        if (IsSquareAttackedByBlack<true>((char)(push & 7), (char)(push >> 3))) return true;
    }
    if ((wk >> 3) >= 6) return false;
    return IsBlackPawnCode(m_arBoard[wk + 8]);
}

template unsigned char TChessboard::Check3MovesToMate<true, true>() const;
template unsigned char TChessboard::Check3MovesToMate<false, false>() const;
template bool TChessboard::IsLowImpactOfMinorFiguresOnBK<true>() const;
template bool TChessboard::CanAnyBlackPieceMove<false, true, true, true>() const;
