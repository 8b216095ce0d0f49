// The main path of the automatic set-up for positions of more than seven men: the choices that
// follow from material, the late choices that read the root's reply counts, and the closing
// adjustments. Every heuristic chosen here only narrows the first passes: the relaxation drops
// them pass by pass and a mate found under them is verified before it is reported.
#include "chess/search/position_types/setup_main_path.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/square_geometry.h"
#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/position_types/setup_heuristic_trials.h"
#include "chess/search/threads/thread_info.h"

namespace setup_path {

int WhitePawnsNearBlackKing(const TChessboard& b, int files, int below)
{
    const int bk = b.BlackKingSquare(), kf = FileOf(bk), kr = RankOf(bk);
    int n = 0;
    for (int f = std::max(0, kf - files); f <= std::min(7, kf + files); ++f)
        for (int r = std::max(kr - below, 1); r <= std::min(kr + 1, 6); ++r) n += b.m_arBoard[Sq(f, r)] == WP;
    return n;
}

namespace {

int CountAround(const TChessboard& b, int radius, bool pawnsOnly)
{
    const int bk = b.BlackKingSquare();
    int n = 0;
    for (int f = FileOf(bk) - radius; f <= FileOf(bk) + radius; ++f)
        for (int r = RankOf(bk) - radius; r <= RankOf(bk) + radius; ++r)
            if (OnBoard(f, r) && (pawnsOnly ? IsBlackPawnCode(b.m_arBoard[Sq(f, r)]) : (b.m_arBoard[Sq(f, r)] & BLACK) != 0))
                ++n;
    return n;
}

}  // namespace

int BlackPiecesAround(const TChessboard& b, int radius) { return CountAround(b, radius, false); }
int BlackPawnsAround(const TChessboard& b, int radius) { return CountAround(b, radius, true); }

// The list keeps every slot it does not use at 255: a square left there from an earlier,
// longer list would name a figure to the tests that read all eight slots, and a slot never
// written holds 0, which names a1.
void ClearUnusedDLFUSlots(TChessboard::TThreadInfo& info)
{
    const int count = std::min<int>(info.m_nDLFUCount, 8);
    std::fill(info.m_arDLFUSquares + count, info.m_arDLFUSquares + 8, (unsigned char)255);
    std::fill(info.m_arDLFUOrigSquares + count, info.m_arDLFUOrigSquares + 8, (unsigned char)255);
}

void SetDLFUList(TChessboard& b, const unsigned char* squares, int n)
{
    TChessboard::TThreadInfo& info = b.GetThreadInfo();
    const int count = std::min<int>(n, 8);
    info.m_nDLFUCount = (uint8_t)count;
    std::copy(squares, squares + count, info.m_arDLFUSquares);
    ClearUnusedDLFUSlots(info);
    b.ApplyDontLetFigureUnblock();
}

// Takes entry n off the blocked-figure list of the node and the thread record; the entries
// behind it (with their root squares) move down, and the rule goes off with the last entry.
// The root squares move with their entries because every reader pairs entry i with root
// square i: the heuristic parameters of a list switched on in the search fold each entry by
// its root square (left in place, the doubtful sub-registers would be keyed by another
// figure's origin), the doubtful-mate test watches for entry i's figure leaving its root
// square, and reply counting asks whether entry i's root square is one of the figures added
// during the search. The freed slot at the end is 255 in all three lists, as the list keeps
// every slot above its count (the analysis that fills it, the relaxation's shrink and
// narrowing and the knights' removal alike), so no removed figure's square is left behind for
// the tests that read all eight squares to take as listed.
void RemoveDLFUEntry(TChessboard& b, int n)
{
    TChessboard::TThreadInfo& info = b.GetThreadInfo();
    const int count = std::min<int>(info.m_nDLFUCount, 8);
    if (n < 0 || n >= count) return;
    for (int i = n; i + 1 < count; ++i) {
        b.m_arDLFUSquares[i] = b.m_arDLFUSquares[i + 1];
        info.m_arDLFUSquares[i] = info.m_arDLFUSquares[i + 1];
        info.m_arDLFUOrigSquares[i] = info.m_arDLFUOrigSquares[i + 1];
    }
    b.m_arDLFUSquares[count - 1] = info.m_arDLFUSquares[count - 1] = 255;
    info.m_arDLFUOrigSquares[count - 1] = 255;
    info.m_nDLFUCount = (uint8_t)(count - 1);
    if (count == 1) b.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_DONTLETFIGUREUNBLOCK;
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
}

}  // namespace setup_path

namespace {

using B = TChessboard;
using namespace setup_path;

bool IsFigureCode(unsigned char code)
{
    const unsigned char t = code & PT_MASK;
    return t == PT_QUEEN || t == PT_ROOK || t == PT_BISHOP || t == PT_KNIGHT;
}

int BlackPawnsOnTheFirstTwoRanks(const TChessboard& b)
{
    int n = 0;
    for (int sq = 0; sq < 16; ++sq) n += IsBlackPawnCode(b.m_arBoard[sq]);
    return n;
}

bool InCornerSquare(int sq) { return g_arDistanceFromEdge[FileOf(sq)] == 0 && g_arDistanceFromEdge[RankOf(sq)] == 0; }

void Set(TChessboard& b, uint32_t bits) { b.m_nSpecialHeuristics |= bits; }
void Clear(TChessboard& b, uint32_t bits) { b.m_nSpecialHeuristics &= ~bits; }
bool Has(const TChessboard& b, uint32_t bits) { return (b.m_nSpecialHeuristics & bits) != 0; }

// The black king's flight squares with the white queen taken off; the figure list's queen slot
// holds the queen's square afterwards.
int FreeWithoutTheQueen(TChessboard& b)
{
    int q = b.m_bWhiteFigureSquaresValid ? b.m_arWhiteFigureSquares[B::WFS_QUEEN] : 255;
    if (q >= 64 || b.m_arBoard[q] != WQ) {
        const unsigned char* p = std::find(b.m_arBoard, b.m_arBoard + 64, (unsigned char)WQ);
        q = p == b.m_arBoard + 64 ? -1 : (int)(p - b.m_arBoard);
    }
    if (q < 0) return b.GetFreeAroundBlackKing(nullptr);
    b.m_arBoard[q] = 0;
    --b.m_arPieceCount[B::PC_WQ];
    const int free = b.GetFreeAroundBlackKing(nullptr);
    b.m_arBoard[q] = WQ;
    ++b.m_arPieceCount[B::PC_WQ];
    b.m_arWhiteFigureSquares[B::WFS_QUEEN] = (unsigned char)q;
    return free;
}

// Save queen/rook by the material of the root: whether White's lone heavy piece must not be
// given away.
bool ShouldSaveQueenOrRook(TChessboard& b, const TSetUpRoot& r)
{
    const int bk = b.BlackKingSquare();
    if (r.WQ == 1 && r.WR == 0 && r.W < 22) {
        if (r.figsWx >= 4 && b.GetUnblockedBlackFigures() == 0) return false;
        if (InCornerSquare(bk) && r.WB + r.WN > 0) {
            const unsigned char* p = std::find(b.m_arBoard, b.m_arBoard + 64, (unsigned char)WB);
            const bool otherColour = p != b.m_arBoard + 64 && SquareColor((int)(p - b.m_arBoard)) != SquareColor(bk);
            if (!(r.WB == 1 && r.WN == 0 && RankOf(bk) == 0 && (r.free > 0 || otherColour))) return false;
        }
        for (int sq = 48; sq < 64; ++sq)
            if (b.m_arBoard[sq] == WP && b.CanWhitePromoteImmediately<true, false, false>((char)sq)) return false;
        const int freeNoQ = FreeWithoutTheQueen(b);
        const int figs = r.WQ + r.WR + r.WB + r.WN;
        if (figs < 2 || freeNoQ >= figs) return true;
        const int kr = RankOf(bk);
        if (WhitePawnsNearBlackKing(b, 2, 2 + (kr == 4 ? 1 : 0)) < 3) {
            if (freeNoQ + 2 >= figs ||
                b.HowManyBlackFiguresCanMove<false, 127, 1, false, 0, false, false, 0>() > figs)
                return true;
        }
        return r.WQ + r.WR == 1 && figs <= 3 && r.kd >= 3 &&
               b.HowManyBlackFiguresCanMove<true, 1, 1, false, 0, false, false, 0>() == 0;
    }
    if (r.WQ == 0 && r.WR == 1) {
        if (r.WB + r.WN - (b.WhiteMinorFiguresBlockingBlackPawnBeforePromo() ? 1 : 0) > 1) return false;
        if (b.HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>() == 0 &&
            b.HowManyFreeAroundBlackKing_Two<0, false, false>() >= 6)
            return true;
        return b.AnyFreeAround<true, true>((unsigned char)FileOf(bk), (unsigned char)RankOf(bk)) && r.B >= 18 &&
               b.WhitePawnsNearPromotion<true, false>() <= 1 && BlackPawnsOnTheFirstTwoRanks(b) >= 6;
    }
    return false;
}

// The forced-mate pass and its levels.
void ChooseForcedMatePass(TChessboard& b, const TSetUpRoot& r)
{
    B::TThreadInfo& info = b.GetThreadInfo();
    info.m_bFFMWithOtherHeuristics = 0;
    if (b.m_nPliesLeft < 11 || info.m_nRootMovableBlackPieces == 0 ||
        b.HowManyBlackFiguresCanMove<false, 1, 4, false, 0, false, false, 0>() <= 0)
        return;
    if (b.ShouldUseFFMWithHeuristics((int16_t)r.W, (int16_t)r.B, (unsigned char)r.free)) {
        info.m_cFFMOtherHeuristics = 1;
        info.m_nFFMExtraLevels = 0;
        if (r.B / 2 >= r.W) {
            if (r.majorsW == 0 && r.kd == 2 && 2 * r.W + r.W / 2 < r.B && b.GetFreeAroundBlackKing(nullptr) == 0)
                info.m_nFFMExtraLevels = 3;
            else if (r.figsW == 1 && BlackPiecesAround(b, 1) > 2 && BlackPiecesAround(b, 2) > 4)
                info.m_nFFMExtraLevels = 1;
        } else if (r.W + r.W / 2 <= r.B && r.figsW <= 2 && r.kd == 2) {
            info.m_nFFMExtraLevels = 2;
        }
        info.m_nFFMLevel = 3;
        info.m_nFFMBaseLevel = 3;
        Set(b, B::SH_FINDFORCEDMATE);
        return;
    }
    const unsigned short ff = b.ShouldUseFindForcedMate((short)r.W, (short)r.B, (unsigned char)r.free);
    if (!ff) return;
    // A deep task whose blocked figures can be kept by the dynamic rule and the key square
    // is better served by those than by the forced-mate pass.
    if (b.m_nPliesLeft >= 24 && info.m_nDLFUParam &&
        b.AnyAlmostBlockedBlackFiguresThatCanResultInDynamicDLFU() && b.WouldKeySquareHeuristicsBeSet(5, true))
        return;
    b.InitFFMPartiallyWithOtherHeuristics(ff);
    Set(b, B::SH_FINDFORCEDMATE);
}

// The blocked-figure list cut down to the entries White looks able to keep: the unmaintainable
// entries go; a longer list first offers each entry to the special cases, and when none went
// the list is pruned as a whole.
void PruneBlockedFigures(TChessboard& b, TMaintainabilityCache* cache)
{
    B::TThreadInfo& info = b.GetThreadInfo();
    if (info.m_nDLFUCount == 1 || info.m_setAdditionalDLFU.Size() == 0) {
        b.RemoveDLFUIfNotMaintainable<true>(-1, cache);
        return;
    }
    bool removed = false;
    for (unsigned char i = 0; i < info.m_nDLFUCount;)
        if (b.RemoveDLFUIfSpecialCase(i))
            removed = true;
        else
            ++i;
    if (removed) return;
    unsigned char squares[8];
    std::copy(b.m_arDLFUSquares, b.m_arDLFUSquares + 8, squares);
    unsigned char count = info.m_nDLFUCount;
    b.TryRemoveNonMaintainableDLFU(squares, count, cache);
    if (count < info.m_nDLFUCount) {
        info.m_nDLFUCount = count;
        for (int i = 0; i < 8; ++i) {
            const unsigned char sq = i < count ? squares[i] : (unsigned char)255;
            b.m_arDLFUSquares[i] = info.m_arDLFUSquares[i] = info.m_arDLFUOrigSquares[i] = sq;
        }
    }
}

}  // namespace

TSetUpRoot TSetUpRoot::Measure(const TChessboard& b, int qc, bool promoSure, bool keep, bool sqmAway)
{
    const unsigned char* c = b.m_arPieceCount;
    TSetUpRoot r{};
    r.WQ = c[B::PC_WQ], r.BQ = c[B::PC_BQ], r.WR = c[B::PC_WR], r.BR = c[B::PC_BR];
    r.WB = c[B::PC_WB], r.BB = c[B::PC_BB], r.WN = c[B::PC_WN], r.BN = c[B::PC_BN];
    r.WP = c[B::PC_WP], r.BP = c[B::PC_BP];
    r.figsW = r.WQ + r.WR + r.WB + r.WN;
    r.majorsW = r.WQ + r.WR;
    r.qc = qc;
    r.WQx = r.WQ - qc, r.figsWx = r.figsW - qc, r.majorsWx = r.majorsW - qc;
    r.promoSure = promoSure;
    r.free = b.GetFreeAroundBlackKing(nullptr);
    r.W = 9 * r.WQ + 5 * r.WR + 3 * (r.WB + r.WN) + r.WP;
    r.B = 9 * r.BQ + 5 * r.BR + 3 * (r.BB + r.BN) + r.BP;
    r.kd = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare());
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char p = b.m_arBoard[sq];
        if (!p) continue;
        const bool pawn = (p & PT_MASK) == PT_PAWN;
        ++r.total;
        if (!pawn) ++r.nonPawn;
        if (p & WHITE) ++(pawn ? r.whitePawns : r.whiteNonPawn);
    }
    r.blackNonPawn = r.nonPawn - r.whiteNonPawn;
    r.nb8 = BlackPiecesAround(b, 1) - 1;
    r.keep = keep;
    r.sqmAway = sqmAway;
    return r;
}

void ChooseByMaterial(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache)
{
    B::TThreadInfo& info = b.GetThreadInfo();
    const int bk = b.BlackKingSquare();
    // The miniature analysis where one side is still small; what it sets stays.
    if (!(r.total >= 13 && r.whiteNonPawn >= 3 && r.whiteNonPawn + r.whitePawns >= 7 && r.blackNonPawn >= 3)) {
        b.AnalyzeMiniature(false, r.keep, cache);
        s.analysed = true;
        if (b.DoWhiteHaveToPromote()) {
            s.havePromo = true;
            if (r.free > 1 || r.figsWx == 0) s.res |= 0x0008;
        }
    }
    // Flags of material.
    if (r.nonPawn > 11) s.res |= 0x0020;
    if (b.ShouldWatchMaterial()) s.res |= 0x0100;
    // Black's bare king: no figure and no pawn on the board, a pawn held by the no-advance mark
    // (which has no piece count) included, since the flag's readers take it for a fact about
    // the material.
    if (r.BN + r.BB + r.BR + r.BQ == 0 && !b.HasAnyBlackPawn()) s.res |= 0x0400;
    // Blocked black figures.
    if (!Has(b, B::SH_DONTLETFIGUREUNBLOCK) && b.m_nPliesLeft >= 7 && (r.WR + r.WQx < 3 || 2 * r.W / 3 < r.B) &&
        (info.m_nDLFUCount > 0 || info.m_setAdditionalDLFU.Size() > 0))
        b.ApplyDontLetFigureUnblock();
    // The edge heuristics give way to captures in queen-against-rook endings.
    if (r.WQx == 1 && r.figsWx == 1 && r.BR == 1 && r.BB + r.BN + r.BQ == 0) {
        info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
        info.m_shEdgeD = 0;
    } else if (r.WQ == 1 && r.WR + r.WB + r.WN == 0 && r.BR == 1 && r.BB + r.BN >= 1 && r.BQ == 0) {
        info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = (uint8_t)(r.BB + r.BN + 1);
        info.m_shEdgeD = 0;
    }
    // The forced-mate pass; a preliminary one for a long task with the king near the edge.
    ChooseForcedMatePass(b, r);
    info.m_bFFMExtraBit = Has(b, B::SH_FINDFORCEDMATE) && info.m_cFFMOtherHeuristics == -1 &&
                                     b.m_nPliesLeft >= 61 && g_arDistFromEdge64[bk] <= 1
                                 ? 1
                                 : 0;
    if (ShouldSaveQueenOrRook(b, r)) Set(b, B::SH_SAVEQUEENROOK);
    // Black pawns that can still promote within the task. The lowest pawn is found by its plain
    // code: its rank counts the steps to promotion that the plies left must allow, and a pawn
    // held by the no-advance mark takes no steps.
    if (r.BP >= 1) {
        const unsigned char* p = __memchr64<BP>(b.m_arBoard);
        if (p) {
            int rank = RankOf((int)(p - b.m_arBoard));
            if (rank == 6) --rank;
            if (rank < b.m_nPliesLeft / 2) {
                if (r.figsWx >= 2)
                    Set(b, B::SH_DONTLETPROMOTEDQUEENMOVE);
                else if ((r.WQx == 0 || r.W < r.B) && (r.figsWx >= 1 || r.BR + r.BQ >= 1))
                    Set(b, B::SH_DONTLETPROMOTEDFIGUREMOVE);
                else
                    Set(b, B::SH_DONTLETPROMOTEDQUEENMOVE);
            }
        }
    }
    // Don't recede the black king: no heavy pieces, the kings two apart, few white pawns.
    if (r.WR + r.WQx == 0 && r.BR + r.BQ == 0) {
        bool advanced = false;
        for (int sq = 8; sq < 56 && !advanced; ++sq)
            advanced = b.m_arBoard[sq] == WP && b.CanWhitePawnBeConsideredAdvanced<0>((char)sq);
        if (!advanced && r.kd == 2 && g_arDistFromEdge64[bk] != 0 && !s.havePromo &&
            WhitePawnsNearBlackKing(b, 2, 2) <= 3)
            Set(b, B::SH_DONTRECEDEBLACKKING);
    }
    // The same for a queen and knight against a king in the open.
    if (g_arDistFromEdge64[bk] >= 2 && r.WP + r.WR + r.WB == 0 && r.WQ == 1 && r.WN == 1 && r.nb8 <= 2)
        Set(b, B::SH_DONTRECEDEBLACKKING);
    // The promoted queen may not check twice, unless every black queen is blocked (the root's
    // count of the blocked-figure analysis, -1 while not counted).
    if (r.BQ > std::max<int>(0, info.m_arBlockedBlackFigures[0])) Set(b, B::SH_DONTLETBLACKQUEENCHECKTWICE);
    if (r.BQ >= 1 && Has(b, B::SH_DONTLETBLACKQUEENCHECKTWICE) && b.CanEnableDontLetBlackQueenCheckTwice() == 0)
        Clear(b, B::SH_DONTLETBLACKQUEENCHECKTWICE);
}

namespace {

// The edge forms after the confinement: the extended edge for a king one square off the edge,
// the edge giving way to captures against a lone free black queen, the strict edge checked
// once more, and the plain edge with its corner variant.
void ChooseEdgeForms(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache)
{
    B::TThreadInfo& info = b.GetThreadInfo();
    const int bk = b.BlackKingSquare(), kf = FileOf(bk), kr = RankOf(bk);
    const bool onEdge = g_arDistFromEdge64[bk] == 0;
    auto dhlm = [&](uint32_t word) { return b.DoesHeuristicsLookMaintainable(word, cache, 0); };
    // The extended edge for a king one square off the edge.
    uint8_t ext = 255;
    if (!s.dontLoseSet && g_arDistFromEdge64[bk] == 1 && !Has(b, B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE)) {
        if (Has(b, B::SH_ASSERTBLACKKINGSURROUNDED)) {
            const signed char a = IsAlmostSingleWhiteQueenPosType(b);
            if (a != 0) {
                if (dhlm(B::SH_KEEPKINGWITHINEXTEDGE)) {
                    Set(b, B::SH_KEEPKINGWITHINEXTEDGE);
                    if (a != -1) Clear(b, B::SH_ASSERTBLACKKINGSURROUNDED);
                }
            } else if (r.WQ + r.WR + (r.kd == 2 ? 1 : 0) >= 2 && r.WN + r.WB >= 1 &&
                       info.m_nRootUnblockedBlackFigures == 0 && b.WhiteRooksAttackBlackKingNeighborhood<false>() >= 2) {
                const uint8_t corner = info.m_bInclCorner;
                info.m_bInclCorner = 1;
                if (dhlm(B::SH_KEEPKINGWITHINEXTEDGE)) {
                    Set(b, B::SH_KEEPKINGWITHINEXTEDGE);
                    Clear(b, B::SH_ASSERTBLACKKINGSURROUNDED);
                } else {
                    info.m_bInclCorner = corner;
                }
            }
        } else if (r.WR + r.WQ >= 1) {
            ext = dhlm(B::SH_KEEPKINGWITHINEXTEDGE) ? 1 : 0;
            if (ext) Set(b, B::SH_KEEPKINGWITHINEXTEDGE);
        }
    }
    // The edge becomes the extended edge among pawns.
    if (s.f && Has(b, B::SH_KEEPKINGONTHEEDGE) && r.figsWx >= 2 && !info.m_bKeepKingOnEdgeStrict && r.kd <= 3 &&
        WhitePawnsNearBlackKing(b, 3, 3) >= 3 && BlackPawnsAround(b, 1) >= 2 && ext != 0 &&
        (ext != 255 || dhlm(B::SH_KEEPKINGWITHINEXTEDGE))) {
        Clear(b, B::SH_KEEPKINGONTHEEDGE);
        Set(b, B::SH_KEEPKINGWITHINEXTEDGE);
    }
    // The edge gives way to captures against a lone free black queen. The root's counts of
    // blocked figures are -1 until an analysis at the root counts them: none counted is none
    // blocked.
    const auto blocked = [&info](int kind) { return std::max<int>(0, info.m_arBlockedBlackFigures[kind]); };
    if (Has(b, B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE) && r.BQ - blocked(0) == 1 &&
        r.WR + r.WQ == 0 && !r.promoSure && r.BR == blocked(1) && r.BB == blocked(2) && r.BN == blocked(3)) {
        const unsigned char* q = std::find(b.m_arBoard, b.m_arBoard + 64, (unsigned char)BQ);
        const int sq = (int)(q - b.m_arBoard);
        if (sq < 64 && !b.IsSquareAttackedByWhite<true>((char)FileOf(sq), (char)RankOf(sq))) {
            info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
            info.m_shEdgeD = 0;
            info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 0;
        }
    }
    // The strict edge once more.
    if (Has(b, B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && !CachedEdgeTest(b, s, cache)) {
        info.m_bKeepKingOnEdgeStrict = 0;
        if (!onEdge) Clear(b, B::SH_KEEPKINGONTHEEDGE);
    }
    // The plain edge: kept where White looks able to hold the king there, with the squares
    // next to the corner when the king stands near one; else the surrounded king or the
    // extended edge.
    if (!Has(b, B::SH_KEEPKINGONTHEEDGE) || info.m_bKeepKingOnEdgeStrict) return;
    for (;;) {
        uint8_t& v = info.m_bKeepKingOnEdgeAlmostStrict ? s.strictEdgeVerdict : s.plainEdgeVerdict;
        const bool cp = b.CanBlackPromoteSafelyWithCheck();
        if (!info.m_bKeepKingOnEdgeAlmostStrict && onEdge &&
            std::max(g_arDistanceFromEdge[kf], g_arDistanceFromEdge[kr]) <= 2) {
            const int x = Sq(kf < 4 ? 1 : 6, kr < 4 ? 1 : 6);
            if (!b.m_arBoard[x] && !b.IsSquareAttackedByWhite<true>((char)FileOf(x), (char)RankOf(x))) {
                info.m_bInclCorner = 1;
                TEdgeTrial trial(b, 0, 0, false);
                if (dhlm(B::SH_KEEPKINGONTHEEDGE)) return;
            }
        }
        if (onEdge && v != 0) {
            if (v == 255)
                v = b.DoesDontLetKingOutOfEdgeLookMaintainable(false, info.m_bKeepKingOnEdgeAlmostStrict, cp, cache) ? 1 : 0;
            if (v != 0) return;
        }
        if (info.m_bKeepKingOnEdgeAlmostStrict) {
            info.m_bKeepKingOnEdgeAlmostStrict = 0;
            continue;
        }
        if (info.m_shEdgeD != 0) return;
        Clear(b, B::SH_KEEPKINGONTHEEDGE);
        Set(b, IsPositionSuitableForAssertBlackKingSurrounded(b, info) ? B::SH_ASSERTBLACKKINGSURROUNDED
                                                                       : B::SH_KEEPKINGWITHINEXTEDGE);
        return;
    }
}

}  // namespace

bool MakeLateChoices(TChessboard& b, const TSetUpRoot& r, TSetUpState& s,
                     const std::map<int, std::vector<TMove>>& replyCounts, TMaintainabilityCache* cache)
{
    B::TThreadInfo& info = b.GetThreadInfo();
    TProblem& problem = *b.m_pProblem;
    constexpr uint32_t CONFINED = B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE | B::SH_ASSERTBLACKKINGSURROUNDED;
    // The blocked figures of a key white figure's position.
    if (Has(b, B::SH_KEYWHITEFIGURE)) {
        unsigned char squares[64];
        const unsigned char n = b.FindBlockedBlackFigures(squares, false);
        if (n > 0 && (r.WR + r.WQx < 3 || 2 * r.W / 3 < r.B) && b.m_byMode <= 1) SetDLFUList(b, squares, n);
    }
    // The reply counts of the root moves.
    if (replyCounts.empty()) {
        problem.ApplyHardcodedHeuristics(&b);
        b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
        return false;
    }
    const int bound = replyCounts.rbegin()->first / 5;
    size_t few = 0;
    for (const auto& [count, moves] : replyCounts)
        if (count >= 0 && count <= bound) few += moves.size();
    if (few > 0 || (r.B >= 15 && 3 * r.W / 2 <= r.B)) s.res |= 0x0001;
    if (r.sqmAway) Clear(b, B::SH_AREKINGSNEAR);
    if (!Has(b, CONFINED) && b.CanWhiteDoubleCheckExt<3, 3>(nullptr)) Set(b, B::SH_ASSERTBLACKKINGSURROUNDED);
    ChooseEdgeForms(b, r, s, cache);
    // A king with little room among several white figures stays surrounded.
    if (!s.dontLoseSet && r.free <= 2 && !Has(b, B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE) &&
        r.figsW >= 3)
        Set(b, B::SH_ASSERTBLACKKINGSURROUNDED);
    // The sea snake after White's first or second move (the moves found stay in the problem
    // for the key-move ordering); outside the pass without heuristics of a brute-force solve.
    s.sea = false;
    if (!problem.m_bBruteForcePass && problem.m_nHybridBruteForce != 2 && !Has(b, B::SH_SEASNAKE) &&
        info.m_bSeaSnakeEnabled && b.m_nPliesLeft >= 17) {
        TMove moves[mate_search::MOVE_LIST_CAPACITY + 1];
        const unsigned char n = mate_search::GenerateWhiteMoves(b, moves);
        s.sea = b.ShouldUseSeaSnakeAfterFirstMove(n, moves);
        if (!s.sea && b.m_nPliesLeft >= 16) s.sea = b.ShouldUseSeaSnakeAfterSecondMove();
    }
    // The blocked-figure list is pruned to what White looks able to keep.
    if (Has(b, B::SH_DONTLETFIGUREUNBLOCK)) PruneBlockedFigures(b, cache);
    // The sea snake takes the king's confinement over.
    if (s.sea || Has(b, B::SH_SEASNAKE)) {
        Clear(b, B::SH_FINDFORCEDMATE);
        const bool strictEdge =
            Has(b, B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict;
        const int bk = b.BlackKingSquare();
        if ((Has(b, B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_KEEPKINGWITHINEXTEDGE) || strictEdge) &&
            !b.AnyFreeAround<true, true>((unsigned char)FileOf(bk), (unsigned char)RankOf(bk))) {
            Clear(b, CONFINED);
            Set(b, B::SH_KEEPKINGONTHEEDGE);
            info.m_bKeepKingOnEdgeStrict = 1;
            info.m_bKeepKingOnEdgeAlmostStrict = 0;
        }
    }
    // Promoted black pieces against the confinement.
    if (Has(b, B::SH_DONTLOSEANYFIGURES)) Clear(b, B::SH_SAVEQUEENROOK);
    if (Has(b, B::SH_DONTLETPROMOTEDQUEENMOVE) && Has(b, B::SH_DONTLETPROMOTEDFIGUREMOVE))
        Clear(b, B::SH_DONTLETPROMOTEDQUEENMOVE);
    const uint32_t promoted =
        Has(b, B::SH_DONTLETPROMOTEDFIGUREMOVE)  ? uint32_t(B::SH_DONTLETPROMOTEDFIGUREMOVE)
        : Has(b, B::SH_DONTLETPROMOTEDQUEENMOVE) ? uint32_t(B::SH_DONTLETPROMOTEDQUEENMOVE)
                                                 : 0u;
    if (promoted) {
        for (;;) {
            uint32_t edge = r.BQ + r.BR + r.BB + r.BN == 0 ? 0 : (b.m_nSpecialHeuristics & B::SH_KEEPKINGONTHEEDGE);
            if (edge && Has(b, B::SH_DONTLETFIGUREUNBLOCK) && s.strictEdgeVerdict == 2 && info.m_bKeepKingOnEdgeStrict &&
                info.m_bKeepKingOnEdgeAlmostStrict)
                edge |= B::SH_DONTLETFIGUREUNBLOCK;
            const bool ok1 = b.DoesHeuristicsLookMaintainable(promoted | edge, cache, 0);
            if (!ok1 && edge != 0 && !b.DoesHeuristicsLookMaintainable(edge, cache, info.m_chMaintainTestMode)) {
                if (info.m_bKeepKingOnEdgeStrict && g_arDistFromEdge64[b.BlackKingSquare()] == 0) {
                    info.m_bKeepKingOnEdgeStrict = 0;
                    info.m_bKeepKingOnEdgeAlmostStrict = 0;
                    continue;
                }
                break;
            }
            if (!ok1) Clear(b, B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_DONTLETPROMOTEDFIGUREMOVE);
            break;
        }
    }
    // Registered zugzwang positions.
    if (problem.m_pMapZugzwangPositions && !problem.m_pMapZugzwangPositions->empty()) Set(b, B::SH_ZUGZWANG);
    // The blocked-figure list may shrink where the king's confinement or White's material
    // carries the search.
    if (Has(b, B::SH_DONTLETFIGUREUNBLOCK) && IsAlmostSingleWhiteQueenPosType(b) == 0) {
        if ((Has(b, B::SH_ASSERTBLACKKINGSURROUNDED) && r.figsWx >= 2) ||
            (Has(b, B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && r.figsWx >= 2 && info.m_bStrictEdgeWithFlight) ||
            r.W > r.B)
            info.m_bMayShrinkDLFU = 1;
    }
    // The promoted-queen rule: relaxed first where the pawn matters little, or left for
    // the queen-check rule against many black pawns on their first two ranks.
    if (Has(b, B::SH_DONTLETPROMOTEDQUEENMOVE) &&
        (b.ShouldRelaxDLPQMFirst() || b.IsQuickMateWithoutMostAdvancedBlackPawn()))
        info.m_bRelaxDLPQMFirst = 1;
    if (r.figsWx == 1 && Has(b, B::SH_DONTLETPROMOTEDFIGUREMOVE) && r.WN == 1 && r.WP == 0) {
        Clear(b, B::SH_DONTLETPROMOTEDFIGUREMOVE);
        Set(b, B::SH_DONTLETPROMOTEDQUEENMOVE);
    }
    if (Has(b, B::SH_DONTLETPROMOTEDQUEENMOVE) && BlackPawnsOnTheFirstTwoRanks(b) >= 5 &&
        (r.WQ >= 1 || r.promoSure)) {
        Clear(b, B::SH_DONTLETPROMOTEDQUEENMOVE);
        Set(b, B::SH_DONTLETBLACKQUEENCHECKTWICE);
    }
    // The single queen mate needs neither the forced-mate pass nor the edge.
    if (Has(b, B::SH_DONTLEAVEMAINDIAGONAL) && Has(b, B::SH_KEYWHITEFIGURE) &&
        info.m_cMainDiagonalSquare != 255) {
        const int x = info.m_cMainDiagonalSquare, k = (unsigned char)info.m_cKeyWhiteFigure;
        if (k < 64 && std::abs(FileOf(x) - FileOf(k)) == std::abs(RankOf(x) - RankOf(k)))
            Clear(b, B::SH_KEYWHITEFIGURE);
    }
    if (Has(b, B::SH_SINGLEQUEENMATE)) Clear(b, B::SH_FINDFORCEDMATE | B::SH_REDUCTIONTOGLOBREGPOS | B::SH_KEEPKINGONTHEEDGE);
    // No black piece can move and White has a heavy piece among its figures.
    if (info.m_nRootMovableBlackPieces == 0 && r.figsW >= 2 && r.WR + r.WQ >= 1) s.res |= 0x4000;
    // A lone movable black rook against the strict edge: the king is kept surrounded.
    if (Has(b, B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && r.nb8 == 0 && info.m_nRootMovableBlackPieces <= 3) {
        TCustomSetOfSquares<23> movers{};
        if (b.HowManyBlackPiecesCanMove<true, true, false, 0, 0, true>(true, &movers) == 1 && movers.m_nCount == 1 &&
            b.m_arBoard[movers.m_arSquares[0]] == BR && !b.IsBishopLikeAttackOnBlackKing()) {
            Clear(b, B::SH_KEEPKINGONTHEEDGE);
            Set(b, B::SH_ASSERTBLACKKINGSURROUNDED);
        }
    }
    // The white king's highway to the black king.
    if (b.ShouldUseHighwayToBlackKing(true) || b.ShouldUseHighwayToBlackKingAfterForcedMove(1)) b.m_wState2 |= 0x4000;
    // The stalemate type: White's only movable piece is recorded for the white ordering.
    const signed char mover = b.IsPutBlackKingInStalematePosType<true>();
    if (mover >= 0) {
        b.m_wState2 |= 0x0008;
        info.m_chStalemateSquarePiece = b.m_arBoard[mover];
        info.m_nStalemateDLFUCount = info.m_nDLFUCount;
    }
    // The sweeping white rook, and the key rook that would sweep.
    if (b.ShouldUseSweepingWhiteRook()) {
        Set(b, B::SH_SWEEPINGWHITEROOK);
        const int key = (unsigned char)info.m_cKeyWhiteFigure, bk = b.BlackKingSquare();
        if (Has(b, B::SH_KEYWHITEFIGURE) && key < 64 && b.m_arBoard[key] == WR && (RankOf(key) == 0 || r.WR == 1)) {
            const unsigned char* first = std::find(b.m_arBoard, b.m_arBoard + 64, (unsigned char)WR);
            const int rook = first == b.m_arBoard + 64 ? -1 : (int)(first - b.m_arBoard);
            if (rook < 0) {
                Clear(b, B::SH_SWEEPINGWHITEROOK);
            } else if (RankOf(rook) != 0 || RankOf(bk) != 0 ||
                       b.AnyFreeAround<true, true>((unsigned char)FileOf(bk), (unsigned char)RankOf(bk))) {
                Clear(b, B::SH_KEYWHITEFIGURE);
            } else {
                bool elsewhere = false;
                for (int sq = 8; sq < 56; ++sq)
                    elsewhere |= IsBlackPawnCode(b.m_arBoard[sq]) && FileOf(sq) != FileOf(rook) && FileOf(sq) != FileOf(bk);
                Clear(b, elsewhere ? B::SH_KEYWHITEFIGURE : B::SH_SWEEPINGWHITEROOK);
            }
        }
    }
    if (Has(b, B::SH_FINDFORCEDMATE) && info.m_cFFMOtherHeuristics != 1 && !info.m_bFFMExtraBit)
        b.TryUsePassWithHeuristicsInFFM();
    return true;
}

void MakeClosingAdjustments(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache)
{
    B::TThreadInfo& info = b.GetThreadInfo();
    TProblem& problem = *b.m_pProblem;
    const int bk = b.BlackKingSquare();
    // Forced safe mode; a promoted-piece rule that no longer fits the edge it brought goes.
    if (!problem.m_bSafeMode) {
        const uint32_t before = b.m_nSpecialHeuristics;
        b.ForceSafeModeIfNecessary(s.sea, cache);
        const uint32_t p = Has(b, B::SH_DONTLETPROMOTEDFIGUREMOVE) ? B::SH_DONTLETPROMOTEDFIGUREMOVE
                                                                  : B::SH_DONTLETPROMOTEDQUEENMOVE;
        if (Has(b, B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_DONTLETPROMOTEDFIGUREMOVE) &&
            !(before & B::SH_KEEPKINGONTHEEDGE) && Has(b, B::SH_KEEPKINGONTHEEDGE) &&
            !b.DoesHeuristicsLookMaintainable(p | B::SH_KEEPKINGONTHEEDGE, cache, 0))
            Clear(b, B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_DONTLETPROMOTEDFIGUREMOVE);
    }
    // The strict extended edge.
    if (Has(b, B::SH_KEEPKINGWITHINEXTEDGE) && r.WQ >= 1 && r.figsW >= 4 && g_arDistFromEdge64[bk] == 1 &&
        b.GetFreeAroundBlackKing(nullptr) <= 2)
        info.m_bExtEdgeStrict = 1;
    // Single-coloured bishops against an edge pawn: the king is kept near its corner.
    if (b.IsSingleColoredBishopsVsEdgePawnPosType()) {
        const int d = g_arDistanceFromEdge[FileOf(bk)] + g_arDistanceFromEdge[RankOf(bk)];
        info.m_cKingNearCornerDistance = (uint8_t)(d == 3 ? 3 : d + 1);
        Clear(b, B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE | B::SH_DONTLETPROMOTEDQUEENMOVE |
                     B::SH_DONTLETPROMOTEDFIGUREMOVE | B::SH_KEEPKINGNEARCORNER);
        Set(b, B::SH_KEEPKINGNEARCORNER | B::SH_DONTLETPROMOTEDQUEENMOVE);
        if (r.WB >= 4)
            Set(b, B::SH_ASSERTBLACKKINGSURROUNDED);
        else
            Clear(b, B::SH_ASSERTBLACKKINGSURROUNDED);
    }
    // Skip passive white moves.
    if (b.ShouldUseSkipPassiveWhiteMoves()) {
        const bool ext = Has(b, B::SH_KEEPKINGWITHINEXTEDGE);
        Set(b, B::SH_SKIPWORSTWHITEMOVES);
        info.m_bSkipPassiveWhiteMoves = 1;
        const unsigned char attacked = b.HowManyAroundAttackedByWhite((char)FileOf(bk), (char)RankOf(bk));
        if (ext && BlackPiecesAround(b, 2) - 1 + attacked >= 5) {
            Clear(b, B::SH_KEEPKINGWITHINEXTEDGE);
            Set(b, B::SH_ASSERTBLACKKINGSURROUNDED);
        }
        if (attacked == 0) problem.m_shLookForQuickerMateDepth = 5;
    }
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
    // The doubtful results kept without heuristics do not hold for a search narrowed so.
    if (b.m_byMode > 1 || problem.m_bSafeMode ||
        (Has(b, B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict &&
         r.figsW < 2) ||
        Has(b, B::SH_FINDFORCEDMATE))
        problem.m_tempRegister.RemoveDoubtful(0, 0);
    problem.AddSolvedPositionsToGlobReg(&b);
    // A sweeping white bishop: its figure is saved and Black's pieces are kept blocked.
    info.m_bSweepingWhiteBishopSortInd = b.ShouldUseSweepingWhiteBishopSortIndication() ? 1 : 0;
    if (info.m_bSweepingWhiteBishopSortInd && !Has(b, B::SH_SAVEQUEENROOK)) {
        Set(b, B::SH_SAVEQUEENROOK);
        info.m_nSaveQueenRookParam = 0;
        // Black's pieces by their codes: from 0x84 up first, which takes a pawn held by the
        // no-advance mark (0xA2) in square order with the figures, then the pawns left.
        for (int sq = 0; sq < 64; ++sq)
            if (b.m_arBoard[sq] >= 0x84) b.TryAddToDLFU<true, true>((char)sq);
        for (int sq = 0; sq < 64; ++sq)
            if (IsBlackPawnCode(b.m_arBoard[sq])) b.TryAddToDLFU<true, true>((char)sq);
    }
    // Where the blocked-figure list comes from.
    if (Has(b, B::SH_DONTLETFIGUREUNBLOCK)) {
        const TChessboard* root = b.m_nPliesLeft == b.m_nTaskPlies ? &b : info.m_pSearchRootBoard;
        for (int i = 0; i < std::min<int>(info.m_nDLFUCount, 8) && root; ++i) {
            const unsigned char sq = info.m_arDLFUSquares[i];
            if (sq < 64 && IsBlackPawnCode(root->m_arBoard[sq])) info.m_bDLFUInclPawns = 1;
        }
    }
    info.m_bDLFUFromRoot = 1;
    info.m_shDLFUDynamicStartPlies = b.m_nPliesLeft;
    // The position after a shoot-out exchange: its key white figure and its blocked black
    // figures count for the root.
    if (const TChessboard* out = b.IsShootOutPosition()) {
        TChessboard& after = const_cast<TChessboard&>(*out);
        const unsigned char capture = after.m_pParent ? after.m_pParent->m_lastMove.to : (unsigned char)255;
        if (!Has(b, B::SH_KEYWHITEFIGURE) && after.DetectKeyWhiteFigure() &&
            (unsigned char)info.m_cKeyWhiteFigure != capture)
            Set(b, B::SH_KEYWHITEFIGURE);
        unsigned char squares[64];
        unsigned char n = after.FindBlockedBlackFigures(squares, false);
        n = (unsigned char)(std::remove(squares, squares + n, after.m_lastMove.to) - squares);
        if (n > 0) {
            if (Has(b, B::SH_DONTLETFIGUREUNBLOCK)) {
                for (unsigned char i = 0; i < n; ++i) b.TryAddToDLFU<true, true>((char)squares[i]);
            } else if (b.m_byMode <= 1) {
                SetDLFUList(b, squares, n);
            }
        }
        if (Has(b, B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict &&
            after.HowManyWhiteFiguresCanMoveWithoutMateDoubtful<false, 1, true, true>(2) == 1 &&
            after.HowManyBlackFiguresCanMove<true, 2, 1, false, 0, false, false, 0>() <= 1)
            problem.m_bSafeMode = 1;
    }
    // A key white figure with the blocked-figure rule: every black figure is kept blocked
    // where White's figures cannot move without making the mate doubtful.
    if (!s.sea && Has(b, B::SH_KEYWHITEFIGURE) && Has(b, B::SH_DONTLETFIGUREUNBLOCK) && !Has(b, B::SH_SEASNAKE) &&
        r.figsW >= 2 && b.HowManyWhiteFiguresCanMoveWithoutMateDoubtful<false, 1, true, true>(2) == 0 &&
        b.HowManyBlackFiguresCanMove<true, 2, 1, false, 0, false, false, 0>() >= 2) {
        for (int sq = 0; sq < 64; ++sq)
            if ((b.m_arBoard[sq] & BLACK) && IsFigureCode(b.m_arBoard[sq])) b.TryAddToDLFU<true, true>((char)sq);
        b.RemoveDLFUIfNotMaintainable<true>(-1, cache);
        problem.m_bSafeMode = 1;
    }
    // The pendulum must swing: a blocked-figure entry on either pendulum square goes (the
    // entries behind it move down), and the rule goes with its last entry.
    const B::TSeaSnakeInfo& seaSnake = info.m_seaSnakeInfo;
    if (Has(b, B::SH_DONTLETFIGUREUNBLOCK) && (s.sea || Has(b, B::SH_SEASNAKE)) && seaSnake.IsSeaSnake() &&
        info.m_nDLFUCount > 0) {
        for (int i = 0; i < info.m_nDLFUCount;) {
            const signed char sq = (signed char)b.m_arDLFUSquares[i];
            if (sq != seaSnake.m_cPendulumSquare2 && sq != seaSnake.m_cPendulumSquare1) ++i;
            else RemoveDLFUEntry(b, i);
        }
    }
    // Against the black king and two white pawns the king is not held on the edge.
    if (Has(b, B::SH_SEASNAKE) && seaSnake.m_bBlackKingVsTwoWhitePawns)
        Clear(b, B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE);
    // The strict form of the surrounded king.
    if (Has(b, B::SH_ASSERTBLACKKINGSURROUNDED)) {
        const int rooks = b.SingleWhiteRookWithLimitedEffect<true>() ? 3 * r.WR : 0;
        if (r.W < r.B || r.B + 5 * BlackPawnsOnTheFirstTwoRanks(b) + rooks > r.W) b.TrySetAssertBksStrict();
    }
    // A cornered king against a queen and a pawn about to promote may step along the edge.
    if (Has(b, B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && !info.m_bKeepKingOnEdgeAlmostStrict && r.W > r.B &&
        InCornerSquare(bk) && r.WQ >= 1 && r.kd == 2 && r.BQ + r.BR == 0 && b.m_chWhiteKingChecker == NO_SQUARE) {
        --b.m_nPliesLeft;
        const bool checks = b.CanBlackCheck();
        ++b.m_nPliesLeft;
        if (!checks && b.WhitePawnsNearPromotion<true, true>()) info.m_bKeepKingOnEdgeStrict = 0;
    }
    if (Has(b, B::SH_SEASNAKE) && Has(b, B::SH_ZUGZWANG)) Clear(b, B::SH_ZUGZWANG);
}
