// Relaxation of the special heuristics between passes: each step drops one heuristic, weakens
// one to a less strict form, exchanges one for another or raises the forced-mate level, until
// nothing is left and the pass without heuristics runs. The same steps, replayed on saved
// copies, count the passes in advance.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <string>

#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"

namespace {

using B = TChessboard;

std::atomic<int16_t> s_shFFMFirstRelaxTimeLock{0};
std::recursive_mutex g_csLogTryRelaxSpecialHeuristics;

// Set while the passes are counted on this thread: the steps write the problem's shared
// fields into this private copy instead.
struct TCountingCopy {
    unsigned char safeMode;
    uint64_t times[256];
};
thread_local TCountingCopy* s_pCounting = nullptr;

void SetSafeMode(TProblem* problem)
{
    if (s_pCounting) s_pCounting->safeMode = 1;
    else if (problem) problem->m_bSafeMode = 1;
}

// A counting spin lock: yields the processor after every 100 failed attempts.
struct TSpinLock {
    TSpinLock()
    {
        for (unsigned attempts = 0;; ++attempts) {
            if (s_shFFMFirstRelaxTimeLock.fetch_add(1) + 1 <= 1) return;
            s_shFFMFirstRelaxTimeLock.fetch_sub(1);
            if (attempts % 100 == 99) sched_yield();
        }
    }
    ~TSpinLock() { s_shFFMFirstRelaxTimeLock.fetch_sub(1); }
};

int Figures(const unsigned char* c, int colour)
{
    return c[B::PC_WQ + colour] + c[B::PC_WR + colour] + c[B::PC_WB + colour] +
           c[B::PC_WN + colour];
}

// A side's material from the node's piece counts, the relaxation's measure of it: a pawn held by
// the no-advance mark has no count and no worth here.
uint16_t Material(const unsigned char* c, int colour)
{
    return (uint16_t)((uint8_t)(9 * c[B::PC_WQ + colour]) + (uint8_t)(5 * c[B::PC_WR + colour]) +
                      3 * c[B::PC_WB + colour] + 3 * c[B::PC_WN + colour] + c[B::PC_WP + colour]);
}

bool IsBlackPiece(unsigned char code) { return (code & BLACK) != 0; }

// Black pieces on the black king's neighbour squares, and the number of those squares.
void Neighbours(const B& n, int& black, int& squares)
{
    black = squares = 0;
    const int kf = n.m_posBlackKing.x, kr = n.m_posBlackKing.y;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            ++squares;
            black += IsBlackPiece(n.m_arBoard[r * 8 + f]);
        }
}

unsigned char FlightSquares(const B& n)
{
    unsigned char grid[100];
    return n.GetFreeAroundBlackKing(grid);
}

bool AnyFlight(const B& n)
{
    return n.AnyFreeAround<true, true>((unsigned char)n.m_posBlackKing.x,
                                        (unsigned char)n.m_posBlackKing.y) != 0;
}

// A sure white promotion in the form that stops at Black's checks after a pawn's step to the
// seventh rank, and in the looser form that lets a sixth-rank pawn count although Black could
// then check.
bool SurePromotion(const B& n) { return n.IsWhitePromotionSure_Internal<false>(); }
bool SurePromotionCountingSixthRank(const B& n) { return n.IsWhitePromotionSure_Internal<true>(); }

// Whether a white pawn on the seventh rank promotes at once and keeps its piece, by a push or
// by a capture.
bool WhitePawnPromotesAtOnce(const B& n)
{
    for (int sq = 48; sq < 56; ++sq)
        if (n.m_arBoard[sq] == WP && n.CanWhitePromoteImmediately<true, false, false>((char)sq)) return true;
    return false;
}

// Whether a black pawn on its seventh rank promotes at once, legally, to a queen White cannot
// take.
bool BlackPawnCanPromote(const B& n)
{
    for (int sq = 8; sq < 16; ++sq)
        if ((n.m_arBoard[sq] & BLACK) && (n.m_arBoard[sq] & PT_MASK) == PT_PAWN &&
            n.CanBlackPromoteImmediately<true, false>((unsigned char)sq))
            return true;
    return false;
}

void DropDLFU(B& n, TThreadInfo& info)
{
    n.m_nSpecialHeuristics &= ~(uint32_t)B::SH_DONTLETFIGUREUNBLOCK;
    info.m_nDLFUParam = 0;
    info.m_bDLFUSetByOrdering = 0;
    if (info.m_bStrictFallbackAllowed) info.m_bDLFURelaxed = 1;
}

// Takes the entries of the adjacent-blocked set out of the list; drops the rule when nothing
// is left to take out or the list became empty. A removed entry changes places with the last
// one in use and its slot, now above the count, becomes 255 in the node and in both thread
// lists, as the list keeps every unused slot: the tests that scan all eight of the node's
// squares would otherwise still take the removed figure for one kept blocked.
void ShrinkDLFU(B& n, TThreadInfo& info)
{
    if (info.m_setBlockedFiguresA.m_nCount == 0 || info.m_nDLFUCount == 0) {
        DropDLFU(n, info);
        return;
    }
    bool removed = false;
    for (unsigned k = 0; k < info.m_setBlockedFiguresA.m_nCount; ++k) {
        const unsigned char sq = info.m_setBlockedFiguresA[k];
        for (int i = 0; i < info.m_nDLFUCount; ++i) {
            if (info.m_arDLFUSquares[i] != sq) continue;
            if (!removed) info.m_nDLFUCountBeforeShrink = info.m_nDLFUCount;
            const int last = info.m_nDLFUCount - 1;
            std::swap(info.m_arDLFUSquares[i], info.m_arDLFUSquares[last]);
            std::swap(info.m_arDLFUOrigSquares[i], info.m_arDLFUOrigSquares[last]);
            std::swap(n.m_arDLFUSquares[i], n.m_arDLFUSquares[last]);
            info.m_arDLFUSquares[last] = info.m_arDLFUOrigSquares[last] = n.m_arDLFUSquares[last] = 255;
            --info.m_nDLFUCount;
            removed = true;
            break;
        }
    }
    info.m_setBlockedFiguresA.Clear();
    if (!removed || info.m_nDLFUCount == 0) DropDLFU(n, info);
}

}  // namespace

// Narrows the list to its heavy figures when it holds a queen and a minor figure.
bool TryRelaxDontLetFigureUnblock(B& n, TThreadInfo& info)
{
    if (info.m_nDLFUCount < 2 || (n.m_pProblem && n.m_pProblem->m_bAuxMate)) return false;
    int minors = 0;
    bool queen = false;
    unsigned char kept[8]{};
    int count = 0;
    for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i) {
        const unsigned char sq = info.m_arDLFUSquares[i];
        const unsigned char t = sq < 64 && IsBlackPiece(n.m_arBoard[sq]) ? (n.m_arBoard[sq] & PT_MASK) : 0;
        if (t == PT_KNIGHT || t == PT_BISHOP) {
            ++minors;
            continue;
        }
        if (t == PT_QUEEN) queen = true;
        if (std::find(kept, kept + count, sq) == kept + count) kept[count++] = sq;
    }
    if (!queen || !minors) return false;
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && kept[j - 1] > kept[j]; --j) std::swap(kept[j - 1], kept[j]);
    info.m_nDLFUCountBeforeShrink = info.m_nDLFUCount;
    unsigned char listed[8]{}, origins[8]{};
    std::memcpy(listed, info.m_arDLFUSquares, 8);
    std::memset(origins, 255, 8);
    // Emptied, both square lists hold 255 in every slot, as the list keeps its unused slots:
    // a 0 there would name the square a1 to any reader of the slots above the count.
    std::memset(n.m_arDLFUSquares, 255, 8);
    std::memset(info.m_arDLFUSquares, 255, 8);
    for (int i = 0; i < count; ++i) {
        // The origin follows its entry.
        for (int j = 0; j < info.m_nDLFUCount && j < 8; ++j)
            if (listed[j] == kept[i]) origins[i] = info.m_arDLFUOrigSquares[j];
        info.m_arDLFUSquares[i] = n.m_arDLFUSquares[i] = kept[i];
    }
    std::memcpy(info.m_arDLFUOrigSquares, origins, 8);
    info.m_nDLFUCount = (uint8_t)count;
    info.m_nDLFUApplyCount = 0;
    return true;
}

bool IsPositionSuitableForAssertBlackKingSurrounded(const B& n, const TChessboard::TThreadInfo& info)
{
    const unsigned char* c = n.m_arPieceCount;
    const int king = n.BlackKingSquare();
    const bool edge = g_arDistFromEdge64[king] == 0;
    if ((n.m_nSpecialHeuristics & B::SH_KEYWHITEFIGURE) && edge) {
        const int key = (unsigned char)info.m_cKeyWhiteFigure;
        if (key < 64 && n.m_arBoard[key] == WR &&
            ((FileOf(key) == FileOf(king) && (FileOf(king) == 0 || FileOf(king) == 7)) ||
             (RankOf(key) == RankOf(king) && (RankOf(king) == 0 || RankOf(king) == 7))))
            return false;
    }
    bool helped = c[B::PC_WQ] && (c[B::PC_WB] + c[B::PC_WN]);
    if (Figures(c, 1) == 1 && c[B::PC_BR] == 1) {
        for (int sq = 0; sq < 64; ++sq)
            if (n.m_arBoard[sq] == BR &&
                KingDistance(sq, king) == 1)
                helped = false;
    }
    if (!helped && (n.m_wState & 0x0002)) return false;
    if (Figures(c, 0) <= 2) {
        if (!helped || n.BlackPiecesAroundBlackKingOnEdge<true>()) return false;
        if (edge && KingDistance(n.m_posBlackKing, n.m_posWhiteKing) == 2 && c[B::PC_BQ]) {
            if (InCorner(king)) return false;
            const int kf = FileOf(king), kr = RankOf(king), wf = n.m_posWhiteKing.x, wr = n.m_posWhiteKing.y;
            if (std::abs(kf - wf) + std::abs(kr - wr) <= 3 &&
                ((kf == 7 && wf == 5) || (kf == 0 && wf == 2) ||
                 (kf != 0 && kf != 7 && ((kr == 7 && wr == 5) || (kr == 0 && wr == 2)))))
                return false;
        }
    }
    if (c[B::PC_WQ] + c[B::PC_WR] >= 2 && Material(c, 1) < Material(c, 0)) return false;
    if (InCorner(king) && Figures(c, 0) >= 4 && n.WhiteRookControlsLineNearBlackKing<true, true>()) return false;
    return FlightSquares(n) < 3;
}

bool IsEdgeHeuristicSuitable(const B& n)
{
    const unsigned char* c = n.m_arPieceCount;
    const bool edge = g_arDistFromEdge64[n.BlackKingSquare()] == 0;
    if (edge && !c[B::PC_WQ] && !c[B::PC_WR] && c[B::PC_WB] + c[B::PC_WN] >= 2 && !AnyFlight(n) &&
        BlackPawnCanPromote(n))
        return true;
    return !c[B::PC_WP] && !c[B::PC_WB] && !c[B::PC_WR] && c[B::PC_WQ] && c[B::PC_WN] && edge;
}

bool SetTreatCornerNeighbourhood2AsSubEdgeIfNeeded(const B& n, TThreadInfo& info)
{
    const int kf = n.m_posBlackKing.x, kr = n.m_posBlackKing.y;
    if (kf == 3 || kf == 4 || kr == 3) return false;
    const int x = kf > 2 ? 1 : 0, y = kr > 2 ? 1 : 0;
    const int squares[3][2] = {{3 + x, 2 + 3 * y}, {2 + 3 * x, 3 + y}, {3 + x, 3 + y}};
    for (const auto& s : squares) {
        const int f = s[0], r = s[1];
        const int sq = r * 8 + f;
        bool closed = false;
        if ((n.m_arBoard[sq] & BLACK) && (n.m_arBoard[sq] & PT_MASK) == PT_PAWN && r > 0 &&
            n.m_arBoard[sq - 8] == WP) {
            auto white = [&](int ff, int rr) {
                return OnBoard(ff, rr) && (n.m_arBoard[rr * 8 + ff] & WHITE);
            };
            auto black = [&](int ff, int rr) {
                return ff >= 0 && ff < 8 && (n.m_arBoard[rr * 8 + ff] & BLACK);
            };
            closed = !white(f - 1, r - 1) && !white(f + 1, r - 1) && !black(f - 1, r) && !black(f + 1, r);
        }
        if (!closed && !n.WhitePawnAttacks((char)f, (char)r)) return false;
    }
    info.m_bInclCorner = 1;
    return true;
}

bool ShouldRelaxSHToDontLetKingOutOfEdge2(const B& n)
{
    const unsigned char* c = n.m_arPieceCount;
    // The pieces the board holds: a pawn held by the no-advance mark is one of them, though
    // the piece counts leave it out.
    int all = 2 + n.HeldBlackPawnCount(), white = 1;
    for (int i = 0; i < 10; ++i) all += c[i];
    for (int i = 0; i < 10; i += 2) white += c[i];
    const int kf = n.m_posBlackKing.x, kr = n.m_posBlackKing.y;
    auto box = [&](auto&& visit) {
        for (int f = std::max(0, kf - 3); f <= std::min(7, kf + 3); ++f)
            for (int r = std::max(0, kr - 3); r <= std::min(7, kr + 3); ++r) visit(f, r);
    };
    bool late = all >= 13 && white >= 6;
    if (!late) {
        int near = 0;
        box([&](int f, int r) {
            const unsigned char p = n.m_arBoard[r * 8 + f];
            near += (p & WHITE) && (p & PT_MASK) != PT_PAWN;
        });
        late = near > 2 || (!c[B::PC_WQ] && !c[B::PC_WR] && !SurePromotion(n));
    }
    if (!late) {
        if (Material(c, 0) > Material(c, 1) || FlightSquares(n) < 2 || !c[B::PC_BQ] ||
            n.HowManyFreeAroundBlackKing_Two<4, true, true>() < 4)
            return true;
        int black, squares;
        Neighbours(n, black, squares);
        if (black >= 2) return true;
    }
    if (white - c[B::PC_WP] <= 3 && !c[B::PC_WQ] && !c[B::PC_WR]) {
        int count = 0;
        box([&](int f, int r) {
            const unsigned char p = n.m_arBoard[r * 8 + f];
            if ((p & BLACK) && p != BK) return;
            count += !n.IsSquareAttackedByWhite<true>((char)f, (char)r);
        });
        const int king = n.BlackKingSquare();
        if (InCorner(king)) return count > 6;
        if (g_arDistFromEdge64[king] == 0) return count > 8;
    }
    return false;
}

signed char IsAlmostSingleWhiteQueenPosType(const B& n)
{
    const unsigned char* c = n.m_arPieceCount;
    if (c[B::PC_WQ] != 1 || Figures(c, 0) != 1) return 0;
    const int kf = n.m_posBlackKing.x, kr = n.m_posBlackKing.y;
    int pawns = 0;
    for (int f = std::max(0, kf - 1); f <= std::min(7, kf + 1); ++f)
        for (int r = std::max(0, kr - 1); r <= std::min(7, kr + 1); ++r) {
            const unsigned char p = n.m_arBoard[r * 8 + f];
            pawns += (p & BLACK) && (p & PT_MASK) == PT_PAWN;
        }
    if (pawns != 3 || g_arDistFromEdge64[n.BlackKingSquare()] != 1 || kr < 3) return 0;
    const int below = (kr - 1) * 8 + kf;
    if (!c[B::PC_WP] || n.m_arBoard[(kr - 2) * 8 + kf] != WP ||
        !((n.m_arBoard[below] & BLACK) && (n.m_arBoard[below] & PT_MASK) == PT_PAWN) ||
        (kf > 0 && n.m_arBoard[below - 1]) || (kf < 7 && n.m_arBoard[below + 1]))
        return 0;
    const int wk = n.WhiteKingSquare();
    if (RankOf(wk) != 0) return 0;
    const unsigned char front = n.m_arBoard[wk + 8];
    if (!((front & BLACK) && (front & PT_MASK) == PT_PAWN)) return 0;
    // A pinned defender counts: the white king may not take the pawn under its eye either.
    if (!n.IsSquareAttackedByBlack<false>((char)FileOf(wk + 8), (char)RankOf(wk + 8))) return 0;
    // Nothing of Black but pawns may move, and no white pawn is far enough up already.
    if (n.HowManyBlackFiguresCanMove<false, 1, 0, false, 0, false, false, 0>() > 0) return 0;
    for (int sq = 0; sq < 64; ++sq)
        if (n.m_arBoard[sq] == WP && n.CanWhitePawnBeConsideredAdvanced<0>((char)sq)) return 0;
    return kr == 3 ? -1 : 1;
}

// Whether a pass should run with the blocked-figure rule suspended: one white figure against
// a list of more than two; or every white figure presses on the black king's neighbourhood,
// a listed figure stands away from the king, Black has at most one figure (the king counted)
// with a move that allows no mate in one, and White has a figure move after which Black
// cannot make the mate doubtful within four plies.
bool ShouldRunCombinationWithoutDLFU(const B& n, const TThreadInfo& info)
{
    if (n.m_nPliesLeft < 9) return false;
    const int figures = Figures(n.m_arPieceCount, 0);
    if (figures == 1 && info.m_nDLFUCount > 2) return true;
    if (n.WhiteFiguresAttackingBlackKingNeighbourhood<false, false, B::EXCL_PINNED>(nullptr) != figures ||
        !(n.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) || info.m_nDLFUCount == 0)
        return false;
    const int king = n.BlackKingSquare();
    bool away = false;
    for (int i = 0; i < info.m_nDLFUCount && i < 8 && !away; ++i) {
        const int sq = n.m_arDLFUSquares[i];
        away = sq < 64 && KingDistance(sq, king) > 1;
    }
    if (!away) return false;
    if (n.HowManyBlackFiguresCanMove<true, 2, 1, false, 0, false, false, 0>() > 1) return false;
    return n.HowManyWhiteFiguresCanMoveWithoutMateDoubtful<true, 1, true, true>(4) != 0;
}

namespace {

int FirstWhiteQueen(const B& n)
{
    int queen = 0;
    while (queen < 64 && n.m_arBoard[queen] != WQ) ++queen;
    return queen;
}

// The strict edge's shapes in which the black king may move as long as White forces it
// straight back, tested in order: a lone queen against a king on the edge two squares from
// White's king, with room but no second square to go to, or against a king without a flight
// square and nothing of Black that can move after White's best move; a king's neighbourhood
// shut but for one square; a queen with two safe checks while two white figures press on the
// king's neighbourhood; few figures and a neighbourhood shut but for two squares; a lone
// moving black rook beside the king against a queen that can check safely while White itself
// has hardly a move; a neighbourhood shut but for two squares under a white rook's pressure
// with hardly a black move left; two white rooks and a helper against a king on the edge in
// a crowd of its own pieces none of which can move.
bool KingMayMoveWithExceptions(const B& n, int black, int squares)
{
    const unsigned char* c = n.m_arPieceCount;
    const int king = n.BlackKingSquare();
    const bool edge = g_arDistFromEdge64[king] == 0;
    const bool loneQueen = c[B::PC_WQ] == 1 && Figures(c, 0) == 1;
    if (loneQueen) {
        int lowPawns = 0;
        for (int sq = 0; sq < 16; ++sq) lowPawns += IsBlackPawnCode(n.m_arBoard[sq]);
        if (lowPawns + Figures(c, 1) >= 2 && KingDistance(n.m_posBlackKing, n.m_posWhiteKing) == 2 && edge && AnyFlight(n) &&
            !n.AnySecondSquareAvailableForBlackKing())
            return true;
        if (!AnyFlight(n) && n.HowManyBlackFiguresCanMoveAfterFirstMove<true, 1, 2, false, 0, false>() == 0)
            return true;
    }
    if (black == squares - 1) return true;
    if (c[B::PC_WQ] && n.WhiteFiguresAttackingBlackKingNeighbourhood<false, false, B::EXCL_PINNED>(nullptr) >= 2) {
        const int queen = FirstWhiteQueen(n);
        if (queen < 64 &&
            n.CanWhiteSafelyCheck<false, false, false, 0, false, false, false>((unsigned char)queen, nullptr) >= 2)
            return true;
    }
    if (Figures(c, 0) + Figures(c, 1) <= 3 && black == squares - 2) return true;
    // The lone moving rook beside the king.
    if (c[B::PC_WQ] == 1) {
        TCustomSetOfSquares<23> movers{};
        if (n.HowManyBlackPiecesCanMove<false, true, false, 0, 0, true>(true, &movers) == 1) {
            const int rook = movers[0];
            const int queen = FirstWhiteQueen(n);
            if (n.m_arBoard[rook] == BR &&
                KingDistance(rook, king) == 1 &&
                n.HowManyWhitePiecesCanMove<true, false, true, false, false, false>(true, nullptr) <= 2 &&
                queen < 64 &&
                n.CanWhiteSafelyCheck<false, false, false, 1, false, false, false>((unsigned char)queen, nullptr))
                return true;
        }
    }
    // The rook pressure shape.
    if (black == squares - 2 && !AnyFlight(n) &&
        n.HowManyBlackFiguresCanMove<true, 2, 0, false, 0, false, false, 0>() <= 1 &&
        n.HowManyBlackPiecesCanMove<false, false, false, 0, 0, false>(true, nullptr) <= 2 &&
        n.WhiteRookAttacksBlackKingsNeighborhood<true>())
        return true;
    // The two-rooks shape.
    if (edge && !AnyFlight(n) && c[B::PC_WR] == 2 && c[B::PC_WQ] + c[B::PC_WB] + c[B::PC_WN] >= 1 &&
        n.WhiteMajorFigureAttacksBlackKingsNeighborhood<false>()) {
        int crowd = 0;
        for (int f = std::max(0, FileOf(king) - 2); f <= std::min(7, FileOf(king) + 2); ++f)
            for (int r = std::max(0, RankOf(king) - 2); r <= std::min(7, RankOf(king) + 2); ++r)
                crowd += IsBlackPiece(n.m_arBoard[r * 8 + f]);
        if (crowd >= 8 && n.HowManyBlackPiecesCanMove<false, false, false, 0, 1, true>(true, nullptr) == 0)
            return true;
    }
    return false;
}

// The strict-edge steps: true when one of them made the step.
bool StrictEdgeSteps(B& n, TThreadInfo& info, bool dlfuRestored)
{
    const unsigned char* c = n.m_arPieceCount;
    const int king = n.BlackKingSquare();
    const bool edge = g_arDistFromEdge64[king] == 0;
    int black, squares;
    Neighbours(n, black, squares);
    // White with no queen or rook and at most three minors, the king without a flight square,
    // Black ahead with a queen or rook or without a figure that can move, and no white pawn
    // promoting at once: the strict edge takes its exceptions.
    if (!info.m_bKeepKingOnEdgeAlmostStrict && !c[B::PC_WQ] && !c[B::PC_WR] &&
        c[B::PC_WB] + c[B::PC_WN] <= 3 && !AnyFlight(n) &&
        (((c[B::PC_BQ] || c[B::PC_BR]) && Material(c, 1) > Material(c, 0)) ||
         n.HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>() == 0) &&
        !WhitePawnPromotesAtOnce(n)) {
        info.m_bKeepKingOnEdgeAlmostStrict = 1;
        return true;
    }
    // The blocked-figure rule is suspended, unless it was just restored, when the combination
    // is to be tried without it.
    if ((n.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) && !dlfuRestored &&
        ShouldRunCombinationWithoutDLFU(n, info)) {
        n.m_nSpecialHeuristics &= ~(uint32_t)B::SH_DONTLETFIGUREUNBLOCK;
        info.m_bDLFUSuspended = 1;
        return true;
    }
    // The shapes in which the king may move as long as White forces it straight back.
    if (!info.m_bKeepKingOnEdgeAlmostStrict && KingMayMoveWithExceptions(n, black, squares)) {
        info.m_bKeepKingOnEdgeAlmostStrict = 1;
        return true;
    }
    // The king on the edge: the strict edge goes, and the surrounded king or the edge with its
    // corner takes its place where the position suits them.
    if (edge) {
        info.m_bKeepKingOnEdgeStrict = 0;
        if (info.m_nRootMovableBlackPieces >= 2) {
            if (!(n.m_wState & 0x0002) && c[B::PC_WQ] + c[B::PC_WR] == 2 && c[B::PC_WB] &&
                !AnyFlight(n)) {
                n.m_nSpecialHeuristics = (n.m_nSpecialHeuristics & ~(uint32_t)B::SH_KEEPKINGONTHEEDGE) |
                                         B::SH_ASSERTBLACKKINGSURROUNDED;
            } else if (IsPositionSuitableForAssertBlackKingSurrounded(n, info)) {
                if (IsEdgeHeuristicSuitable(n)) {
                    info.m_bEdgeHeuristicSuitable = 1;
                    bool nearCorner = InCorner(king);
                    if (!nearCorner) {
                        // On the edge next to a corner square held by a black piece.
                        for (int corner : {0, 7, 56, 63})
                            if (KingDistance(corner, king) == 1 &&
                                IsBlackPiece(n.m_arBoard[corner]))
                                nearCorner = true;
                    }
                    info.m_bInclCorner = nearCorner ? 1 : 0;
                } else {
                    n.m_nSpecialHeuristics =
                        (n.m_nSpecialHeuristics & ~(uint32_t)B::SH_KEEPKINGONTHEEDGE) |
                        B::SH_ASSERTBLACKKINGSURROUNDED;
                }
            }
        }
        return true;
    }
    return false;
}

void EdgeRemoval(B& n, TThreadInfo& info)
{
    const unsigned char* c = n.m_arPieceCount;
    const int king = n.BlackKingSquare();
    const int ring = g_arDistFromEdge64[king];
    const bool miniature = (n.m_wState & 0x0002) != 0;
    n.m_nSpecialHeuristics &= ~(uint32_t)B::SH_KEEPKINGONTHEEDGE;
    if (info.m_bEdgeHeuristicSuitable) {
        n.m_nSpecialHeuristics |= B::SH_ASSERTBLACKKINGSURROUNDED;
        return;
    }
    const bool extended = ring == 1 || (ring == 0 && (Figures(c, 0) || SurePromotionCountingSixthRank(n)));
    if (extended) {
        if (!miniature) {
            n.m_nSpecialHeuristics |= B::SH_KEEPKINGWITHINEXTEDGE;
            if (ShouldRelaxSHToDontLetKingOutOfEdge2(n)) SetTreatCornerNeighbourhood2AsSubEdgeIfNeeded(n, info);
        } else if (c[B::PC_WQ] || c[B::PC_WR] || SurePromotion(n)) {
            n.m_nSpecialHeuristics |= B::SH_KEEPKINGWITHINEXTEDGE;
            if (!(c[B::PC_WQ] && c[B::PC_WR] && c[B::PC_BQ] && c[B::PC_BR]))
                SetTreatCornerNeighbourhood2AsSubEdgeIfNeeded(n, info);
        }
    } else if (ring == 0) {
        if (FlightSquares(n) <= 1 && c[B::PC_WP]) {
            const int kf = FileOf(king), kr = RankOf(king);
            int low = std::max(kr - 3, 0);
            if (low == 2) low = 1;
            int pawns = 0;
            for (int f = std::max(0, kf - 3); f <= std::min(7, kf + 3); ++f)
                for (int r = low; r <= std::min(kr + 3, 7); ++r) pawns += n.m_arBoard[r * 8 + f] == WP;
            if (pawns >= 5) n.m_nSpecialHeuristics |= B::SH_ASSERTBLACKKINGSURROUNDED;
        }
        return;
    }
    const unsigned char flights = FlightSquares(n);
    // The pieces of both sides from the piece counts, as the relaxation counts them: a pawn held
    // by the no-advance mark is not among them.
    if (!(n.m_nSpecialHeuristics & B::SH_KEEPKINGWITHINEXTEDGE) && Figures(c, 0) >= 2 && flights <= 2 &&
        Figures(c, 0) + c[B::PC_WP] + Figures(c, 1) + c[B::PC_BP] >= 3 &&
        !(!c[B::PC_WQ] && !c[B::PC_WR] && Figures(c, 0) <= 2 &&
          (KingDistance(n.m_posBlackKing, n.m_posWhiteKing) > 2 || (c[B::PC_WN] == 2 && !c[B::PC_WP]))))
        n.m_nSpecialHeuristics |= B::SH_ASSERTBLACKKINGSURROUNDED;
    if (miniature && extended && !(n.m_nSpecialHeuristics & B::SH_ASSERTBLACKKINGSURROUNDED)) {
        n.m_nSpecialHeuristics |= B::SH_KEEPKINGWITHINEXTEDGE;
        SetTreatCornerNeighbourhood2AsSubEdgeIfNeeded(n, info);
    }
    if (!(n.m_nSpecialHeuristics & B::SH_KEEPKINGWITHINEXTEDGE) && flights <= 1)
        n.m_nSpecialHeuristics |= B::SH_ASSERTBLACKKINGSURROUNDED;
}

uint64_t RelaxationTimeOfStep(TProblem& problem, unsigned char step)
{
    const uint64_t start = (uint64_t)problem.m_nStartTimeMs.load();
    if (s_pCounting) {
        uint64_t& t = s_pCounting->times[step];
        if (t < start) t = RelaxationClockMs();
        return t;
    }
    uint64_t t = problem.m_arRelaxationTimes[step].load();
    if (t < start) {
        TSpinLock lock;
        t = problem.m_arRelaxationTimes[step].load();
        if (t < start) {
            t = RelaxationClockMs();
            problem.m_arRelaxationTimes[step].store(t);
        }
    }
    return t;
}

// The forced-mate relaxation: 1 a step made, 0xFF a time-dependent one, 0 none (go on).
unsigned char ForcedMateStep(B& n, TThreadInfo& info)
{
    const unsigned char* c = n.m_arPieceCount;
    if (info.m_bFFMExtraBit) {
        info.m_bFFMExtraBit = 0;
        n.m_nSpecialHeuristics = info.m_nSavedSHWord;
        return 1;
    }
    const int allowance = info.m_bFFMWithOtherHeuristics ? info.m_nFFMCustomRelaxations : info.m_nFFMExtraLevels;
    if (info.m_nFFMLevel - info.m_nFFMBaseLevel < allowance) {
        ++info.m_nFFMLevel;
        if (info.m_nFFMLevel == 4 && c[B::PC_WQ] == 1 && Figures(c, 0) == 1 && !SurePromotion(n) &&
            g_arDistFromEdge64[n.BlackKingSquare()] == 0 &&
            Figures(c, 1) == info.m_nRootBlockedBlackFigures)
            info.m_nFFMLevel = 5;
        return 1;
    }
    if (info.m_nFFMLevel == 5 && !c[B::PC_WQ] &&
        (((n.m_wState & 0x0020) && c[B::PC_BQ]) || n.m_nTaskPlies <= 21)) {
        info.m_nFFMLevel = 6;
        return 1;
    }
    // A pass that ran with the other heuristics moves to the partial mode, when the choice of
    // the forced-mate pass still wants one for this position.
    if (info.m_cFFMOtherHeuristics > 0) {
        const unsigned short code =
            n.ShouldUseFindForcedMate((short)Material(c, 0), (short)Material(c, 1), FlightSquares(n));
        if (code) {
            n.InitFFMPartiallyWithOtherHeuristics(code);
            return 1;
        }
    }

    const int w = Figures(c, 0);
    bool mayTime = w > 2 || (w == 2 && !c[B::PC_WQ]);
    if (mayTime) {
        const int king = n.BlackKingSquare();
        if (w >= 4 && InCorner(king) && n.WhiteRookControlsLineNearBlackKing<true, true>()) {
            int near = 0;
            for (int sq = 0; sq < 64; ++sq) {
                const unsigned char p = n.m_arBoard[sq];
                if ((p & WHITE) && (p & PT_MASK) != PT_PAWN &&
                    KingDistance(sq, king) <= 4)
                    ++near;
            }
            if (near < 2) mayTime = false;
        }
        if (mayTime && (n.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) && info.m_nDLFUCount) {
            unsigned sum = 0;
            for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i) {
                const unsigned char sq = n.m_arDLFUSquares[i];
                // Only the listed figures beside the king that cover its square: their
                // material is what White would win by breaking the king's wall.
                if (sq > 63 || !IsBlackPiece(n.m_arBoard[sq]) ||
                    KingDistance(sq, king) != 1)
                    continue;
                if (n.IsSquareAttackedBy<B::INCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED,
                                         B::EXCL_BATTERIES>((unsigned char)king, sq))
                    sum += s_arFigureValues[n.m_arBoard[sq] & PT_MASK];
            }
            if (sum && (int)Material(c, 1) - (int)sum < (int)Material(c, 0)) mayTime = false;
        }
        // A queen among three or more figures: when the first queen with a safe check finds
        // White already threatening mate, the pass did not lack depth, and no level is added.
        if (mayTime && c[B::PC_WQ] && w >= 3) {
            for (int sq = 0; sq < 64; ++sq) {
                if (n.m_arBoard[sq] != WQ ||
                    !n.CanWhiteSafelyCheck<false, false, false, 1, false, false, false>((unsigned char)sq, nullptr))
                    continue;
                if (n.IsThereAnyDirectThreat<0>()) mayTime = false;
                break;
            }
        }
    }
    if (mayTime && n.m_pProblem) {
        TProblem& problem = *n.m_pProblem;
        const uint64_t reached = RelaxationTimeOfStep(problem, info.m_nRelaxationSteps);
        const uint64_t calcTime = reached - (uint64_t)problem.m_nPassStartTimeMs.load();
        if (calcTime >= 800 && calcTime <= 1200) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "Time dependent relaxation near the limit: calcTime=%lu msec.; limit=%u "
                          "msec. %s",
                          (unsigned long)calcTime, 1000u,
                          calcTime < 1000 ? "(additional relaxation accepted)"
                                          : "(additional relaxation refused)");
            WriteLog("%s", line);
        }
        if (calcTime < 1000 && info.m_nFFMLevel <= 5 && !(info.m_nFFMLevel == 2 && c[B::PC_WQ])) {
            if (info.m_nFFMLevel == 2) info.m_nFFMLevel = 4;
            else if (info.m_nFFMLevel == 4) info.m_nFFMLevel = 6;
            else ++info.m_nFFMLevel;
            return n.m_nSpecialHeuristics ? 0xFF : 0;
        }
    }
    if (info.m_bFFMWithOtherHeuristics) {
        info.m_bFFMWithOtherHeuristics = 0;
        info.m_nFFMLevel = info.m_nFFMBaseLevel;
    } else {
        n.m_nSpecialHeuristics &= ~(uint32_t)B::SH_FINDFORCEDMATE;
    }
    return n.m_nSpecialHeuristics ? 1 : 0;
}

// One step on a White-to-move node.
unsigned char RelaxOneStep(B& n, TThreadInfo& info)
{
    uint32_t& w = n.m_nSpecialHeuristics;
    const unsigned char* c = n.m_arPieceCount;
    auto done = [&] { return (unsigned char)(w ? 1 : 0); };
    auto clear = [&](uint32_t bit) {
        w &= ~bit;
        return done();
    };

    bool restored = false;
    if (info.m_bDLFUSuspended) {
        info.m_bDLFUSuspended = 0;
        w |= B::SH_DONTLETFIGUREUNBLOCK;
        restored = true;
    }
    if (info.m_bSwapDLFUWithKeyWhiteFigure) {
        if (w & B::SH_DONTLETFIGUREUNBLOCK) {
            w = (w & ~(uint32_t)B::SH_DONTLETFIGUREUNBLOCK) | B::SH_KEYWHITEFIGURE;
            return 1;
        }
        w = (w & ~(uint32_t)B::SH_KEYWHITEFIGURE) | B::SH_DONTLETFIGUREUNBLOCK;
        info.m_bSwapDLFUWithKeyWhiteFigure = 0;
    }
    const bool dlfu = (w & B::SH_DONTLETFIGUREUNBLOCK) || info.m_bDLFUSetByOrdering;
    auto keyFigureOff = [&] {
        w &= ~(uint32_t)B::SH_KEYWHITEFIGURE;
        if ((w & B::SH_KEEPKINGONTHEEDGE) && (w & B::SH_DONTLETFIGUREUNBLOCK) && info.m_bKeepKingOnEdgeStrict)
            info.m_bSwapDLFUWithKeyWhiteFigure = 1;
        return (unsigned char)1;
    };

    if (w & B::SH_FINDFORCEDMATE) return ForcedMateStep(n, info);
    if (w & B::SH_SWEEPINGWHITEROOK) return clear(B::SH_SWEEPINGWHITEROOK);
    if (w & B::SH_ZUGZWANG) return clear(B::SH_ZUGZWANG);
    if (w & B::SH_SEASNAKE) {
        if (info.m_setSeaSnakeUndefendedUnmovable.m_nCount == 0) SetSafeMode(n.m_pProblem);
        return clear(B::SH_SEASNAKE);
    }
    if (w & B::SH_ONECOLORPLAYPOSSIBLE) {
        n.m_byFlags = (unsigned char)(n.m_byFlags & ~3u);
        return clear(B::SH_ONECOLORPLAYPOSSIBLE);
    }
    if (w & B::SH_KEEPKINGNEARCORNER) return clear(B::SH_KEEPKINGNEARCORNER);
    if ((w & B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict &&
        info.m_bStrictEdgeWithFlight) {
        w = (w & ~(uint32_t)B::SH_KEEPKINGONTHEEDGE) | B::SH_ASSERTBLACKKINGSURROUNDED;
        return done();
    }
    if (info.m_bMayShrinkDLFU && dlfu && info.m_nRootUnblockedBlackFigures >= 3) {
        ShrinkDLFU(n, info);
        return done();
    }
    if (w & B::SH_DONTLEAVEMAINDIAGONAL) return clear(B::SH_DONTLEAVEMAINDIAGONAL);
    if (w & B::SH_KEYWHITEFIGURE) {
        const int king = n.BlackKingSquare();
        int black, squares;
        Neighbours(n, black, squares);
        if (Figures(c, 0) >= 2 && InCorner(king) && black == squares) return keyFigureOff();
    }
    if ((w & B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && StrictEdgeSteps(n, info, restored))
        return 1;
    if (info.m_bMayShrinkDLFU && ((w & B::SH_DONTLETFIGUREUNBLOCK) || info.m_bDLFUSetByOrdering)) {
        ShrinkDLFU(n, info);
        return done();
    }
    if (w & B::SH_KEYWHITEFIGURE) return keyFigureOff();
    if ((w & B::SH_DONTLETPROMOTEDQUEENMOVE) && info.m_bRelaxDLPQMFirst)
        return clear(B::SH_DONTLETPROMOTEDQUEENMOVE);
    if (info.m_nDLFUCount && !info.m_bDLFUEff) {
        info.m_bDLFUEff = 1;
        return 1;
    }
    if (w & B::SH_SINGLEQUEENMATE) return clear(B::SH_SINGLEQUEENMATE);
    bool assertInstead = false;
    if (w & B::SH_DONTLOSEANYFIGURES) {
        // Against the bare king a white pawn that counts as advanced ends the heuristic;
        // otherwise a few minor figures keep it while the surrounded-king step goes first.
        bool advancedPawn = false;
        if (n.m_wState & 0x400)
            for (int sq = 0; sq < 64 && !advancedPawn; ++sq)
                advancedPawn = n.m_arBoard[sq] == WP && n.CanWhitePawnBeConsideredAdvanced<0>((char)sq);
        if ((n.m_wState & 0x400) && !advancedPawn && (w & B::SH_ASSERTBLACKKINGSURROUNDED) && !c[B::PC_WQ] &&
            !c[B::PC_WR] && c[B::PC_WB] + c[B::PC_WN] <= 3)
            assertInstead = true;
        else
            return clear(B::SH_DONTLOSEANYFIGURES);
    }
    if (assertInstead || (w & B::SH_ASSERTBLACKKINGSURROUNDED)) {
        if (info.m_bAssertSurroundedParam) {
            info.m_bAssertSurroundedParam = 0;
            return done();
        }
        bool released = false;
        if ((w & B::SH_DONTLETFIGUREUNBLOCK) && info.m_nDLFUCount) {
            int kept = 0;
            for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i) {
                if (info.m_setDLFUReleasedWithAssertBKS.Contains(info.m_arDLFUSquares[i])) {
                    released = true;
                    continue;
                }
                info.m_arDLFUSquares[kept] = info.m_arDLFUSquares[i];
                info.m_arDLFUOrigSquares[kept] = info.m_arDLFUOrigSquares[i];
                n.m_arDLFUSquares[kept] = n.m_arDLFUSquares[i];
                ++kept;
            }
            if (released) {
                for (int i = kept; i < 8; ++i)
                    info.m_arDLFUSquares[i] = info.m_arDLFUOrigSquares[i] = n.m_arDLFUSquares[i] = 255;
                info.m_nDLFUCount = (uint8_t)kept;
                if (!kept) w &= ~(uint32_t)B::SH_DONTLETFIGUREUNBLOCK;
                return done();
            }
        }
        return clear(B::SH_ASSERTBLACKKINGSURROUNDED);
    }
    if (w & B::SH_KEEPKINGONTHEEDGE) {
        EdgeRemoval(n, info);
        return done();
    }
    if ((w & B::SH_DONTLETFIGUREUNBLOCK) || info.m_bDLFUSetByOrdering) {
        const int king = n.BlackKingSquare();
        unsigned char out[16];
        const int guards =
            n.IsSquareAttackedByBlack3<B::EXCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS, B::EXCL_BATTERIES>(
                (char)FileOf(king), (char)RankOf(king), out);
        bool onlyPawns = true;
        for (int i = 0; i < guards; ++i)
            onlyPawns = onlyPawns && (n.m_arBoard[out[i] & B::ATTACKER_SQUARE] & PT_MASK) == PT_PAWN;
        // The list stays while the king is kept near the edge, no black figure (the king not
        // counted) can move, only pawns guard the king and no figure's wall can give way.
        const bool skip = (w & B::SH_KEEPKINGWITHINEXTEDGE) &&
                          n.HowManyBlackFiguresCanMove<false, 1, 0, false, 0, false, false, 0>() <= 0 &&
                          onlyPawns && !n.AnyBlackFigureBlockedByWeaklyBlockedBlackPawn();
        if (!skip) {
            if (!TryRelaxDontLetFigureUnblock(n, info)) {
                w &= ~(uint32_t)B::SH_DONTLETFIGUREUNBLOCK;
                info.m_nDLFUParam = 0;
                info.m_bDLFUSetByOrdering = 0;
            }
            return done();
        }
    }
    if (w & B::SH_KEEPKINGWITHINEXTEDGE) {
        if (info.m_bExtEdgeStrict) {
            info.m_bExtEdgeStrict = 0;
            return done();
        }
        w &= ~(uint32_t)B::SH_KEEPKINGWITHINEXTEDGE;
        if (FlightSquares(n) < 2 || IsAlmostSingleWhiteQueenPosType(n))
            w |= B::SH_ASSERTBLACKKINGSURROUNDED;
        return done();
    }
    if (w & B::SH_DONTLETBLACKQUEENCHECKTWICE) return clear(B::SH_DONTLETBLACKQUEENCHECKTWICE);
    if (w & B::SH_SKIPWORSTWHITEMOVES) return clear(B::SH_SKIPWORSTWHITEMOVES);
    if (w & B::SH_SAVEQUEENROOK) return clear(B::SH_SAVEQUEENROOK);
    if (w & B::SH_AREKINGSNEAR) return clear(B::SH_AREKINGSNEAR);
    w = 0;
    return 0;
}

}  // namespace

uint64_t RelaxationClockMs()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TChessboard::LogTryRelaxSpecialHeuristics(bool before) const
{
    if (!g_bOptionTryRelaxSpecialHeuristicsLog) return;
    std::lock_guard<std::recursive_mutex> lock(g_csLogTryRelaxSpecialHeuristics);
    const std::string desc = GetHeuristicsDesc(this, true);
    const std::string time = GetCurrentTimeDesc();
    const int thread = m_pStack ? GetThreadInfo().m_shThreadId : 0;
    std::FILE* file = std::fopen(kRelaxationLogFile, "a");
    if (!file) return;
    std::fprintf(file, "%s %s th=%d %s\n", time.c_str(), before ? "BEFORE" : "AFTER ", thread,
                 desc.c_str());
    std::fclose(file);
}

bool TChessboard::PrepareWordForPreliminaryFFM()
{
    if (!(m_nSpecialHeuristics & SH_FINDFORCEDMATE)) return false;
    TThreadInfo& info = GetThreadInfo();
    if (!info.m_bFFMExtraBit) return false;
    info.m_nSavedSHWord = m_nSpecialHeuristics;
    m_nSpecialHeuristics &= ~(uint32_t)(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED);
    m_nSpecialHeuristics |= SH_KEEPKINGWITHINEXTEDGE;
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    return true;
}

unsigned char TChessboard::TryRelaxSpecialHeuristics()
{
    LogTryRelaxSpecialHeuristics(true);
    struct TAfter {
        const TChessboard& node;
        ~TAfter() { node.LogTryRelaxSpecialHeuristics(false); }
    } after{*this};
    TThreadInfo& info = GetThreadInfo();
    info.m_bDLFURelaxed = 0;
    if (!info.m_bRelaxAllowed) {
        m_nSpecialHeuristics = 0;
        m_nHeuristicsParams = 0;
        return 0;
    }
    if (!IsWhiteToMove()) {
        if (!m_pParent) return 0;
        // The parent's tests may use this node's slot of the stack.
        const TChessboard saved = *this;
        const unsigned char result = m_pParent->TryRelaxSpecialHeuristics();
        *this = saved;
        if (result) {
            m_nSpecialHeuristics = m_pParent->m_nSpecialHeuristics;
            std::memcpy(m_arDLFUSquares, m_pParent->m_arDLFUSquares, sizeof m_arDLFUSquares);
        } else {
            m_nSpecialHeuristics = 0;
        }
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
        return result;
    }
    ++info.m_nRelaxationSteps;
    const unsigned char result = RelaxOneStep(*this, info);
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    return result;
}

std::pair<int, int> TChessboard::GetTotalRelaxationCount(bool edgeOnly)
{
    if (!m_pStack) return {0, 0};
    TThreadInfo& info = GetThreadInfo();
    // The node and the thread record come back on every way out; the problem's shared fields
    // are never written: the steps write a private copy of them meanwhile.
    struct TRestore {
        TChessboard& node;
        TThreadInfo& info;
        const TChessboard savedNode;
        // The record's plain part byte for byte: a copy of the whole record would drop the
        // per-ply move lists of the running search. The steps change no container.
        std::unique_ptr<TThreadInfoState> savedInfo;
        TCountingCopy copy;
        TCountingCopy* previous;
        ~TRestore()
        {
            s_pCounting = previous;
            node = savedNode;
            CopyThreadInfoState(info, *savedInfo);
        }
    } restore{*this, info, *this, std::make_unique<TThreadInfoState>(), {}, s_pCounting};
    CopyThreadInfoState(*restore.savedInfo, info);
    if (m_pProblem) {
        restore.copy.safeMode = m_pProblem->m_bSafeMode.load();
        for (int i = 0; i < 256; ++i) restore.copy.times[i] = m_pProblem->m_arRelaxationTimes[i].load();
    }
    s_pCounting = &restore.copy;

    PrepareWordForPreliminaryFFM();
    int steps = 0, timed = 0;
    // Every step drops, weakens or exchanges something; the cap only guards the count.
    for (int guard = 0; guard < 1024; ++guard) {
        const unsigned char result = TryRelaxSpecialHeuristics();
        if (!result) break;
        ++steps;
        if (result & 0x80) ++timed;
        if (edgeOnly && !(m_nSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)))
            break;
    }
    return {steps, timed};
}
