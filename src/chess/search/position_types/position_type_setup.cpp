// The automatic set-up of the special heuristics at the root: the classification of the
// root position and the choice of heuristics, parameters and safe mode that follows from it.
//
// Every heuristic chosen here only narrows the first passes of the search: the relaxation
// drops them pass by pass and a mate found under them is verified before it is reported, so
// a test this file cannot answer yet chooses the heuristic that prunes less.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/problems/solve.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/heuristics/queen_check_trial.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/position_types/setup_heuristic_trials.h"
#include "chess/search/position_types/setup_main_path.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"

namespace {

using B = TChessboard;

// A side's material from the node's piece counts, which leave out a pawn held by the no-advance
// mark.
uint16_t Material(const unsigned char* c, int colour)
{
    return (uint16_t)(9 * c[B::PC_WQ + colour] + 5 * c[B::PC_WR + colour] +
                      3 * (c[B::PC_WB + colour] + c[B::PC_WN + colour]) + c[B::PC_WP + colour]);
}

int WhiteFigures(const unsigned char* c) { return c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN]; }
int BlackFigures(const unsigned char* c) { return c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN]; }

bool IsFigure(unsigned char code)
{
    const unsigned char t = code & PT_MASK;
    return t == PT_QUEEN || t == PT_ROOK || t == PT_BISHOP || t == PT_KNIGHT;
}

bool IsBlackFigure(unsigned char code) { return (code & BLACK) && IsFigure(code); }

int FirstSquareOf(const TChessboard& b, unsigned char code, int from = 0)
{
    for (int sq = from; sq < 64; ++sq)
        if (b.m_arBoard[sq] == code) return sq;
    return -1;
}

int LastSquareOf(const TChessboard& b, unsigned char code)
{
    for (int sq = 63; sq >= 0; --sq)
        if (b.m_arBoard[sq] == code) return sq;
    return -1;
}

// The square of White's first (second) bishop: the figure list's slot when the list is valid,
// else the board in square order.
int WhiteBishop(const TChessboard& b, int which)
{
    if (b.m_bWhiteFigureSquaresValid) {
        const unsigned char sq = b.m_arWhiteFigureSquares[B::WFS_BISHOP + which];
        return sq < 64 ? sq : -1;
    }
    int sq = FirstSquareOf(b, WB);
    if (which == 1 && sq >= 0) sq = FirstSquareOf(b, WB, sq + 1);
    return sq;
}

// The black attackers of the square (king, pinned pieces and batteries counted), listed.
int Defenders(const TChessboard& b, int sq, unsigned char* list)
{
    return b.IsSquareAttackedByBlack3<B::INCL_KING, B::INCL_PINNED, B::ALL_ATTACKERS, B::INCL_BATTERIES>(
        (char)FileOf(sq), (char)RankOf(sq), list);
}

int Attackers(const TChessboard& b, int sq, unsigned char* list)
{
    return b.IsSquareAttackedByWhite3<B::INCL_KING, B::INCL_PINNED, B::ALL_ATTACKERS, B::INCL_BATTERIES>(
        (char)FileOf(sq), (char)RankOf(sq), list);
}

// Appends the figure on square to the blocked-figure list of the node and the thread record.
void AppendDLFU(TChessboard& b, TChessboard::TThreadInfo& info, unsigned char square)
{
    const int i = info.m_nDLFUCount;
    b.m_arDLFUSquares[i] = square;
    info.m_arDLFUSquares[i] = square;
    info.m_arDLFUOrigSquares[i] = square;
    info.m_nDLFUCount = (uint8_t)(i + 1);
    info.m_bMayShrinkDLFU = 1;
    if (!(b.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK)) {
        b.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
        info.m_bDLFUInclPawns = 0;
        info.m_bDLFUFromRoot = b.m_nPliesLeft == b.m_nTaskPlies;
        info.m_shDLFUDynamicStartPlies = b.m_nPliesLeft;
    }
}

// The edge heuristic alone among the king's confinements, in the strict form given: the king
// may not move (strict), with the strict rule's exceptions (allowExc).
void SetKeepOnEdge(TChessboard& b, uint8_t strict, uint8_t allowExc)
{
    b.m_nSpecialHeuristics &= ~(uint32_t)(B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_KEEPKINGWITHINEXTEDGE);
    b.m_nSpecialHeuristics |= B::SH_KEEPKINGONTHEEDGE;
    TChessboard::TThreadInfo& info = b.GetThreadInfo();
    info.m_bKeepKingOnEdgeStrict = strict;
    info.m_bKeepKingOnEdgeAlmostStrict = allowExc;
}

}  // namespace

bool TChessboard::IsAnyBlackFigureUnderAttack(bool winnable) const
{
    unsigned char list[32];
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    for (int sq = 0; sq < 64; ++sq) {
        if (!IsBlackFigure(m_arBoard[sq])) continue;
        const char f = (char)FileOf(sq), r = (char)RankOf(sq);
        if (winnable) {
            const int a = Defenders(*this, sq, list);
            if (a > 1 || (a == 1 && list[0] < 64 && list[0] != bk)) continue;
            const int w = Attackers(*this, sq, list);
            if (w && a < w) return true;
        } else if (KingDistance(sq, wk) == 1) {
            if (!IsSquareAttackedByBlack<true>(f, r)) return true;
            if (IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(f, r, list))
                return true;
        } else if (IsSquareAttackedByWhite<true>(f, r)) {
            return true;
        }
    }
    return false;
}

bool TChessboard::IsBlackBishopSeparated(char file, char rank, unsigned char* path, int depth,
                                         TCustomSetOfSquares<23>& pawns, TCustomSetOfSquares<64>& area) const
{
    const int f = file, r = rank;
    auto at = [this](int ff, int rr) { return m_arBoard[rr * 8 + ff]; };
    path[depth] = (unsigned char)(r * 8 + f);
    area.Insert(path[depth]);
    for (int dx : {-1, 1}) {
        for (int dy : {-1, 1}) {
            const int nf = f + dx, nr = r + dy;
            if (!OnBoard(nf, nr)) continue;
            const unsigned char sq = (unsigned char)(nr * 8 + nf);
            if (std::find(path, path + depth + 1, sq) != path + depth + 1) continue;
            if (at(nf, nr)) {
                if (!IsBlackPawnCode(at(nf, nr)) || nr == 0 || at(nf, nr - 1) != WP) return false;
                for (int side : {-1, 1}) {
                    if (OnBoard(nf + side, nr - 1) && (at(nf + side, nr - 1) & WHITE)) return false;
                    if (OnBoard(nf + side, nr) && (at(nf + side, nr) & BLACK)) return false;
                }
                pawns.Insert(sq);
                continue;
            }
            static constexpr int kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& d : kCross)
                if (OnBoard(nf + d[0], nr + d[1]) && at(nf + d[0], nr + d[1])) return false;
            if (!IsBlackBishopSeparated((char)nf, (char)nr, path, depth + 1, pawns, area)) return false;
        }
    }
    return true;
}

template <bool Reserved>
signed char TChessboard::IsBlackBishopSeparated(TCustomSetOfSquares<23>& pawns,
                                                TCustomSetOfSquares<64>& area) const
{
    const int bishop = FirstSquareOf(*this, BB);
    if (bishop < 0) return -1;
    int empty = 0;
    for (int dx : {-1, 1}) {
        for (int dy : {-1, 1}) {
            for (int f = FileOf(bishop) + dx, r = RankOf(bishop) + dy; OnBoard(f, r);
                 f += dx, r += dy) {
                const unsigned char code = m_arBoard[r * 8 + f];
                if (!code) {
                    ++empty;
                    continue;
                }
                if (!IsBlackPawnCode(code)) return -1;
                break;
            }
        }
    }
    if (empty < 3 || empty > 11) return -1;
    unsigned char path[64];
    return IsBlackBishopSeparated((char)FileOf(bishop), (char)RankOf(bishop), path, 0, pawns, area)
               ? (signed char)bishop
               : -1;
}
template signed char TChessboard::IsBlackBishopSeparated<true>(TCustomSetOfSquares<23>&,
                                                               TCustomSetOfSquares<64>&) const;

template <bool Reserved>
bool TChessboard::IsWhiteQueenToBeCaptured(bool& exchangeOnly) const
{
    exchangeOnly = false;
    if (!m_arPieceCount[PC_WQ]) return false;
    if (!m_bWhiteFigureSquaresValid && m_arPieceCount[PC_WQ] > 1) return false;
    const int q = m_bWhiteFigureSquaresValid ? m_arWhiteFigureSquares[WFS_QUEEN] : FirstSquareOf(*this, WQ);
    if (q < 0 || q >= 64 || m_arBoard[q] != WQ) return false;
    unsigned char list[32];
    const int attackers = Defenders(*this, q, list);
    if (!attackers) return false;
    if (m_chWhiteKingChecker == 64) return true;
    if (m_chWhiteKingChecker == NO_SQUARE) {
        TMove moves[32];
        unsigned char n = FindMoves4WhiteByIndex<false, false>((unsigned char)q, moves);
        // The full legality filter, under the single-queen heuristic or not: White is not in
        // check here, so the queen's only illegal moves are those that leave the line between
        // a pinner and the king, and the filter drops exactly the moves a pin test would (a
        // queen on the edge with its king inside, or both on the edge off a common edge line,
        // has no room beyond it for a pinner). The kept moves are the same either way.
        n = FilterOutIllegalWhiteMoves(moves, n);
        TChessboard lifted = *this;
        lifted.m_arBoard[q] = 0;
        --lifted.m_arPieceCount[PC_WQ];
        const int bk = BlackKingSquare();
        for (int i = 0; i < n; ++i) {
            const int t = moves[i].to;
            const char f = (char)FileOf(t), r = (char)RankOf(t);
            if (lifted.IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(f, r, list))
                continue;
            if (KingDistance(t, bk) > 1 || lifted.IsSquareAttackedByWhite<true>(f, r)) return false;
        }
        return true;
    }
    // In check by one piece on c.
    const int c = m_chWhiteKingChecker;
    bool inList = false;
    for (int i = 0; i < attackers; ++i) inList |= (list[i] & ATTACKER_SQUARE) == c;
    const int df = FileOf(c) - FileOf(q), dr = RankOf(c) - RankOf(q);
    if (df && dr && std::abs(df) != std::abs(dr)) return true;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = FileOf(q) + sf, r = RankOf(q) + sr; f != FileOf(c) || r != RankOf(c); f += sf, r += sr)
        if (m_arBoard[r * 8 + f]) return true;
    unsigned char other[32];
    const int a = Defenders(*this, c, other);
    const int w = Attackers(*this, c, other);
    if (a == 0) return false;
    if (attackers == 1 && inList) {
        if (w < 2) {
            exchangeOnly = true;
            return true;
        }
        return false;
    }
    if (attackers != 1) return true;
    return w <= a;
}
template bool TChessboard::IsWhiteQueenToBeCaptured<false>(bool&) const;

template <unsigned char Reserved>
bool TChessboard::AreThereAdvancedWhitePawns(unsigned char* out) const
{
    static_assert(Reserved == 0, "the only form");
    if (!m_arPieceCount[PC_WP]) return false;
    if (!out) {
        for (int sq = 8; sq < 56; ++sq)
            if (m_arBoard[sq] == WP && CanWhitePawnBeConsideredAdvanced<0>((char)sq)) return true;
        return false;
    }
    *out = 1;
    const int bk = BlackKingSquare(), bkf = FileOf(bk), bkr = RankOf(bk);
    bool advanced = false;
    unsigned char list[32];
    for (int sq = 8; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP || !CanWhitePawnBeConsideredAdvanced<0>((char)sq)) continue;
        const int pf = FileOf(sq), pr = RankOf(sq);
        // A pawn far from the king's file, or one past the king, runs on by itself.
        if (std::abs(pf - bkf) > 2 || pr > bkr) {
            *out = 0;
            return true;
        }
        advanced = true;
        if (bkr > pr || std::abs(pf - bkf) == 1) continue;
        // Level with the king, two files away: on the seventh rank, or with the square in front
        // between them covered twice, the pawn breaks through.
        if (pr == 6 || Attackers(*this, (pr + 1) * 8 + (bkf + pf) / 2, list) >= 2) {
            *out = 0;
            return true;
        }
    }
    return advanced;
}
template bool TChessboard::AreThereAdvancedWhitePawns<0>(unsigned char*) const;

bool TChessboard::UndefendedBlackPawnsInWhiteKingsNeighborhood() const
{
    const int wk = WhiteKingSquare();
    TChessboard lifted = *this;
    lifted.m_arBoard[wk] = 0;
    for (int i = 0; i < 8; ++i) {
        const int f = FileOf(wk) + g_arNeighbourhoodDiffsX[i], r = RankOf(wk) + g_arNeighbourhoodDiffsY[i];
        if (!OnBoard(f, r) || !IsBlackPawnCode(m_arBoard[r * 8 + f])) continue;
        if (!lifted.IsSquareAttackedByBlack<true>((char)f, (char)r)) return true;
    }
    return false;
}

bool TChessboard::ShouldWatchMaterial() const
{
    const unsigned char* c = m_arPieceCount;
    const int figsW = WhiteFigures(c), figsB = BlackFigures(c);
    // Neither side with a pawn: Black's are asked of the board, since a pawn held by the
    // no-advance mark has no piece count yet is a pawn on the board all the same.
    const bool noPawns = !c[PC_WP] && !HasAnyBlackPawn();
    if (figsW <= 1) return true;
    if (figsW == 2 && (c[PC_WB] == 2 || noPawns)) return true;
    const int bk = BlackKingSquare(), bkf = FileOf(bk), bkr = RankOf(bk);
    if (!c[PC_WQ] && !c[PC_WR] && figsB >= 3) {
        int black = 0;
        for (int f = std::max(0, bkf - 2); f <= std::min(7, bkf + 2); ++f)
            for (int r = std::max(0, bkr - 2); r <= std::min(7, bkr + 2); ++r)
                black += (m_arBoard[r * 8 + f] & BLACK) && r * 8 + f != bk;
        if (black <= 3) {
            int pawns = 0;
            for (int f = std::max(0, bkf - 2); f <= std::min(7, bkf + 2); ++f)
                for (int r = std::max(bkr - 2, 1); r <= std::min(bkr + 1, 6); ++r) pawns += m_arBoard[r * 8 + f] == WP;
            if (pawns < 3) return true;
        }
    }
    return noPawns && !c[PC_WQ] && !c[PC_WR] && c[PC_WB] + c[PC_WN] <= 3 && !c[PC_BB] && !c[PC_BN];
}

bool TChessboard::ForceSafeModeIfNecessary(bool seaSnake, TMaintainabilityCache* cache)
{
    TProblem* problem = m_pProblem;
    if (!problem || problem->m_bSafeMode || m_nPliesLeft < 13) return false;
    TThreadInfo& info = GetThreadInfo();
    // The list and the edge flags may change below: the parameters word follows them on
    // every way out.
    struct TParams {
        TChessboard& node;
        ~TParams() { node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>(); }
    } params{*this};
    auto force = [problem] {
        problem->m_bSafeMode = 1;
        return true;
    };
    // A sea snake: quick mode stays only when undefended unmovable pieces or three movable
    // pawns in a row give the pendulum its limits.
    if ((m_nSpecialHeuristics & SH_SEASNAKE) || seaSnake) {
        if (!(info.m_setSeaSnakeUndefendedUnmovable.m_nCount == 0) || ThreeMovableBlackPawnsInARow()) return false;
        return force();
    }
    const unsigned char* c = m_arPieceCount;
    const int figsW = WhiteFigures(c), figsB = BlackFigures(c);
    // A lone pawn stays quick; the sweeping rook never does.
    if (c[PC_WP] == 1 && figsW == 0) return false;
    if (m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK) return force();
    // One black figure, no pawn, far outweighed. Black's pawns are asked of the board: a pawn
    // held by the no-advance mark has no piece count, yet Black with one is no lone figure.
    const uint16_t W = Material(c, 0), Bm = Material(c, 1);
    if (!HasAnyBlackPawn() && figsB == 1 && 2 * Bm < W) return force();
    const bool keyFigure = (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) != 0;
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    const unsigned char bkf = (unsigned char)FileOf(bk), bkr = (unsigned char)RankOf(bk);
    const bool dlfuOn = (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0;
    const auto isDLFUSquare = [this, &info](int sq) {
        for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i)
            if (m_arDLFUSquares[i] == sq) return true;
        return false;
    };
    const auto drop = [](auto& set, unsigned char sq) {
        for (int i = 0; i < set.m_nCount; ++i)
            if (set.m_arSquares[i] == sq) {
                for (int j = i + 1; j < set.m_nCount; ++j) set.m_arSquares[j - 1] = set.m_arSquares[j];
                --set.m_nCount;
                return true;
            }
        return false;
    };

    // The key-figure test: Black nearly immobile, White with few movers besides the
    // key figure, or a rook pinning along the edge that the other movers cannot relieve.
    auto keyFigureTest = [&]() -> bool {
        const int blackMovers = HowManyBlackPiecesCanMove<false, false, true, 0, 0, true>(false, nullptr);
        if (blackMovers != (m_chWhiteKingChecker != NO_SQUARE ? 2 : 1)) return false;
        TCustomSetOfSquares<64> movers{};
        int n = HowManyWhitePiecesCanMove<true, false, false, true, false, true>(false, &movers);
        const signed char key = info.m_cKeyWhiteFigure;
        if (key >= 0 && drop(movers, (unsigned char)key)) --n;
        if (n < 2) return force();
        const int pinned = info.m_cKeyWhiteFigure2;  // the black figure the key figure pins
        if (!(m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) || !keyFigure || g_arDistFromEdge64[bk] != 0) return false;
        if (key < 0 || key >= 64 || pinned < 0 || pinned >= 64 || m_arBoard[key] != WR) return false;
        if (g_arDistFromEdge64[key] != 0 || g_arDistFromEdge64[pinned] != 0) return false;
        const bool sameFile = FileOf(key) == FileOf(pinned);
        if (sameFile ? FileOf(key) != bkf : RankOf(key) != bkr) return false;
        TCustomSetOfSquares<23> subEdge{};
        GetSubEdgeSquaresAround<true>((char)bk, subEdge);
        int idle = 0;
        for (int i = 0; i < movers.m_nCount; ++i) {
            const unsigned char from = movers[i];
            bool attacks = false;
            for (int j = 0; j < subEdge.m_nCount && !attacks; ++j)
                attacks = subEdge[j] != from &&
                          IsSquareAttackedBy<(EInclPinned)1, false, (EInclKing)1, (EInclPinned)0, (EInclBatteries)0>(
                              subEdge[j], from);
            idle += !attacks;
        }
        return idle > 1 ? false : force();
    };

    // White in check: only the key-figure test decides.
    if (m_chWhiteKingChecker != NO_SQUARE) return keyFigure && keyFigureTest();
    // A minor-piece duel of bishop against knight.
    if (figsW == 1 && figsB == 1 && !c[PC_WQ] && !c[PC_WR] && !c[PC_BQ] && !c[PC_BR]) {
        int white = -1;
        for (int sq = 0; sq < 64 && white < 0; ++sq)
            if ((m_arBoard[sq] & WHITE) && IsFigure(m_arBoard[sq])) white = sq;
        const unsigned char black = GetFirstBlackFigure();
        if (white >= 0 && black < 64 && (m_arBoard[white] & PT_MASK) != (m_arBoard[black] & PT_MASK))
            return force();
    }

    // The movers of both sides.
    TCustomSetOfSquares<23> blackMovers{};
    TCustomSetOfSquares<64> whiteMovers{};
    int t = HowManyBlackPiecesCanMove<true, true, true, 2, 0, true>(false, &blackMovers);
    int w = HowManyWhitePiecesCanMove<false, true, true, true, false, true>(true, &whiteMovers);
    const bool blackCanMove = t > 0 || HowManyBlackPiecesCanMove<false, false, false, 0, 0, true>(true, nullptr) > 0;
    auto whitePawnMoves = [&] {
        for (int i = 0; i < whiteMovers.m_nCount; ++i)
            if (m_arBoard[whiteMovers[i]] == WP) return true;
        return false;
    };
    auto whiteMoverOf = [&](unsigned char code) {
        for (int i = 0; i < whiteMovers.m_nCount; ++i)
            if (m_arBoard[whiteMovers[i]] == code) return (int)whiteMovers[i];
        return -1;
    };
    const int soleBlack = t == 1 && blackMovers.m_nCount ? blackMovers[0] : -1;

    // A blocked king: White's pieces but the king only hold Black's pieces shut.
    if (w > 0 && t <= 1 && blackCanMove && whiteMovers.Contains((unsigned char)wk)) {
        // The blockade itself, with the edge rule in its strict form where White has at most
        // one safe threat that tightens the net.
        auto blockade = [&]() -> bool {
            if (!AllWhitePiecesButKingSeemToBeBlockingIfTakeOffDLFU()) return false;
            problem->m_bSafeMode = 1;
            info.m_bSeaSnakeLikePosition = true;
            if (AnyFreeAround<true, true>(bkf, bkr)) return true;
            TMove threats[mate_search::MOVE_LIST_CAPACITY + 1];
            const unsigned char n = CanWhiteSafelyThreatMate<1, false, false, 2, 0>(threats);
            bool strict = n == 0;
            if (n == 1) {
                const int before = HowManyAttacksInBlackKingNeighborhood<INCL_PINNED, INCL_BATTERIES, 0>();
                const int after = HowManyAttacksInBlackKingNeighborhoodIfMove<INCL_PINNED, INCL_BATTERIES>(threats[0]);
                strict = before - after >= 2;
            }
            if (strict) SetKeepOnEdge(*this, 1, 0);
            return true;
        };
        bool pendulum = (soleBlack >= 0 && (soleBlack == bk || IsBlackPawnCode(m_arBoard[soleBlack]))) || whitePawnMoves();
        if (!pendulum && soleBlack >= 0 && (c[PC_WQ] + c[PC_WR] + c[PC_BQ] + c[PC_BR]) &&
            CanBlackPieceMoveWithoutImmediateMate<false, true, 1, true, 0>((char)soleBlack, false) > 3)
            pendulum = true;
        if (!pendulum) {
            if (blockade()) return true;
        } else if (soleBlack == bk && !whitePawnMoves() && GetFreeAroundBlackKing(nullptr) == 1 &&
                   IsSquareAttackedByBlack<false>((char)bkf, (char)bkr)) {
            // The pendulum king: on its single flight square it again has one, the square it
            // came from, and nothing else of Black's moves.
            const unsigned char flight = GetFirstFreePosAroundBlackKing();
            if (flight < 64 && !m_arBoard[flight]) {
                bool swings;
                {
                    TSavedNode saved(*this);
                    m_arBoard[flight] = BK;
                    m_arBoard[bk] = 0;
                    m_posBlackKing = TPos::FromSquare(flight);
                    TCustomSetOfSquares<23> there{};
                    swings = GetFreeAroundBlackKing(nullptr) == 1 && GetFirstFreePosAroundBlackKing() == bk;
                    if (swings) {
                        const int movers = HowManyBlackPiecesCanMove<true, true, true, 2, 0, true>(false, &there);
                        swings = movers == 0 || (movers == 1 && there.Contains(flight));
                    }
                    swings = swings && AllWhitePiecesButKingSeemToBeBlockingIfTakeOffDLFU();
                }
                if (swings && blockade()) return true;
            }
        }
    }
    // The only black mover is a listed figure that a white pawn move can release.
    if (soleBlack >= 0 && dlfuOn && isDLFUSquare(soleBlack) && whitePawnMoves()) return false;
    // The key white figure does not count among White's movers.
    if (keyFigure && info.m_cKeyWhiteFigure >= 0 && drop(whiteMovers, (unsigned char)info.m_cKeyWhiteFigure)) --w;
    // Black outweighs White.
    if (Bm > W) {
        if (soleBlack >= 0 && dlfuOn && info.m_nDLFUCount <= 7 &&
            HowManyBlackPiecesCanMoveAfterBestWhiteMove<true, true, 130, false, true>(false, true) == 0 &&
            soleBlack != bk && !isDLFUSquare(soleBlack) &&
            (!IsBlackPawnCode(m_arBoard[soleBlack]) || info.m_bDLFUInclPawns || m_nPliesLeft == m_nTaskPlies)) {
            // The sole mover is kept blocked too; where that cannot be kept, the king may not
            // move either.
            const int n = info.m_nDLFUCount;
            m_arDLFUSquares[n] = (unsigned char)soleBlack;
            info.m_arDLFUSquares[n] = (unsigned char)soleBlack;
            info.m_arDLFUOrigSquares[n] = (unsigned char)soleBlack;
            info.m_nDLFUCount = (uint8_t)(n + 1);
            if (IsBlackPawnCode(m_arBoard[soleBlack])) info.m_bDLFUInclPawns = 1;
            if (cache && RemoveDLFUIfNotMaintainable<true>((signed char)n, cache) == 0) SetKeepOnEdge(*this, 1, 1);
        }
        if (!dlfuOn && 4 * W <= Bm && t >= 6 && figsW == 1) return force();
    }
    // A king that has a single way out from which it would have none is no mover.
    if (t > 0 && IsBlackKingAlmostBlocked<true>() && drop(blackMovers, (unsigned char)bk)) --t;
    // Few movers on both sides.
    if (w <= 2 && t <= 1) {
        // A black bishop the white king's approach blocks.
        if ((signed char)info.m_cKingBlockedBishop >= 0) return force();
        // Black's only mover is listed and White has little to move besides.
        if (blackMovers.m_nCount == 1 && (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) &&
            isDLFUSquare(blackMovers[0])) {
            bool few = whiteMovers.m_nCount < 2;
            for (int i = 0; i < whiteMovers.m_nCount && whiteMovers.m_nCount == 2 && !few; ++i) {
                const unsigned char code = m_arBoard[whiteMovers[i]];
                few = (code == WB || code == WR || code == WQ) && DoesItPinBlackPiece_Internal<false, true>((char)whiteMovers[i]);
            }
            if (few) return force();
        }
        // Which white pieces move decides whether the bishop duel is looked at.
        bool duel;
        if (whiteMoverOf(WQ) >= 0 || whiteMoverOf(WR) >= 0) {
            duel = false;
        } else if (whiteMovers.Contains((unsigned char)wk)) {
            if (whiteMovers.m_nCount >= 2 && KingDistance(wk, bk) == 2 && !GetFreeAroundBlackKing(nullptr)) {
                duel = true;
            } else {
                int around = 0;
                for (int f = std::max(0, (int)bkf - 1); f <= std::min(7, bkf + 1); ++f)
                    for (int r = std::max(0, (int)bkr - 1); r <= std::min(7, bkr + 1); ++r)
                        around += m_arBoard[r * 8 + f] && r * 8 + f != bk;
                duel = around >= 6 && figsB == 1 && c[PC_BB] == 1 && figsW == 1 && c[PC_WN] == 1;
            }
        } else {
            duel = true;
        }
        // A bishop duel is risky unless White's bishop can always take the last flight.
        if (duel) {
            const int whiteBishop = whiteMoverOf(WB);
            const bool bishops = blackMovers.m_nCount && m_arBoard[blackMovers[0]] == BB && whiteBishop >= 0 &&
                                 whiteMovers.m_nCount > 1 &&
                                 !IsBlackBishopWithPawnLikeCapabilities((char)blackMovers[0], nullptr);
            if (!bishops) return force();
            TMove moves[32];
            const unsigned char n = FindMoves4WhiteByIndex<false, false>((unsigned char)whiteBishop, moves);
            const bool closes = AnyWhiteMovePicked(*this, moves, n, [](TChessboard& child, int) {
                return !child.GetFreeAroundBlackKing(nullptr);
            });
            if (!closes) return force();
        }
        // Bare kings as the only movers among many figures.
        if (whiteMovers.m_nCount == 1 && whiteMovers[0] == wk && blackMovers.m_nCount == 1 && blackMovers[0] == bk &&
            GetFreeAroundBlackKing(nullptr) == 1 && figsW >= 3 && figsB >= 3)
            return force();
    }
    // Further cases where the repetitions matter.
    const int flights = GetFreeAroundBlackKing(nullptr);
    if (g_arDistFromEdge64[bk] == 0 && c[PC_WB] + c[PC_WN] <= 2 && !c[PC_WQ] && !c[PC_WR] &&
        info.m_shRootWhiteMaterial < info.m_shRootBlackMaterial && flights == 0 &&
        WhiteFiguresAttackingBlackKingNeighbourhood<false, false, EXCL_PINNED>(nullptr) >= 1)
        return force();
    if (t == 1 && blackMovers.m_nCount == 1 && blackMovers[0] == bk &&
        HowManyBlackPiecesCanMove<true, true, true, 1, 0, true>(true, &blackMovers) == 1 &&
        HowManyBlackPiecesCanMove<false, true, true, 1, 0, true>(false, &blackMovers) >= 2 && flights == 1 &&
        figsW <= 2 && !IsPositionTypeSQM<false>())
        return force();
    if (info.m_nDLFUCount >= 7 && info.m_setAdditionalDLFU.m_nCount >= 7 && c[PC_WQ] + c[PC_WR] >= 2)
        return force();
    // A mate in two unless Black checks, or Black's last free figure beside listed ones.
    if (flights) {
        if (MateInTwoUnlessBlackCheck()) return force();
    } else if (3 * W / 2 < Bm && c[PC_WQ] + c[PC_WR] <= 1 && (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) &&
               BlackPawnsNearPromotion<true>(false) <= 1 &&
               HowManyBlackFiguresCanMove<true, 2, 1, true, 0, false, false, 0>() == 1) {
        const unsigned char last = info.m_cLastMovableBlackFigure;
        for (int sq = 0; sq < 64; ++sq)
            if (IsBlackFigure(m_arBoard[sq]) && sq != last && !isDLFUSquare(sq)) TryAddToDLFU<true, true>((char)sq);
        return force();
    }
    // The key-figure test.
    return keyFigure && keyFigureTest();
}

uint16_t TChessboard::AnalyzeMiniature(bool miniature, bool keep, TMaintainabilityCache* cache)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem* problem = m_pProblem;
    const unsigned char* c = m_arPieceCount;
    uint32_t& sh = m_nSpecialHeuristics;

    // The miniature mark and the quantities of the position. The thread record keeps the
    // mark too: a miniature neither asks the driver for more threads nor lets the key-move pool
    // enlarge its thread count.
    if (miniature) {
        m_wState |= 0x0002;
        info.m_bMiniature = 1;
    }
    bool ex = false;
    const int qc = IsWhiteQueenToBeCaptured<false>(ex) ? 1 : 0;
    // The piece counts; the piece codes (WP, BB, ...) name what stands on a square. The black
    // pawn count leaves out a pawn held by the no-advance mark, which has no count of its own.
    // The rules that ask whether Black has pawns, or how few men it has, ask nBPOnBoard, which
    // takes the held pawns in: a rule for a Black without pawns would otherwise be chosen for a
    // position with one on the board, and the rules that go on to scan the board for the black
    // pawns (which finds a held one) would never reach a held pawn standing alone.
    const int nWQ = c[PC_WQ], nWR = c[PC_WR], nWB = c[PC_WB], nWN = c[PC_WN], nWP = c[PC_WP];
    const int nBQ = c[PC_BQ], nBR = c[PC_BR], nBB = c[PC_BB], nBN = c[PC_BN], nBP = c[PC_BP];
    const int nBPOnBoard = nBP + HeldBlackPawnCount();
    const int WQx = nWQ - qc;
    const int figsW = nWQ + nWR + nWB + nWN, figsWx = figsW - qc;
    const int figsB = nBQ + nBR + nBB + nBN, figsBx = figsB - (qc && ex ? 1 : 0);
    // T counts the men on the board, a held pawn among them (it has no piece count).
    int T = 2 - qc - (qc && ex ? 1 : 0) + HeldBlackPawnCount();
    for (int i = 0; i < 10; ++i) T += c[i];
    const uint16_t W = Material(c, 0), Bm = Material(c, 1);
    const bool prom = DoWhiteHaveToPromote();
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    const int bkf = FileOf(bk), bkr = RankOf(bk);
    const int kd = KingDistance(bk, wk);
    const int d = g_arDistFromEdge64[bk];
    const bool corner = InCorner(bkf, bkr);
    bool cap = false;
    uint16_t res = 0x0002;
    if (ShouldWatchMaterial()) res |= 0x0100;
    // Black's bare king: no figure and no pawn on the board. A pawn held by the no-advance mark
    // has no piece count, yet the king is not bare beside it, and the flag's readers take a
    // bare king for a fact about the material.
    if (!figsB && !HasAnyBlackPawn()) res |= 0x0400;
    if (prom) res |= 0x0008;
    const unsigned char freeSquares = GetFreeAroundBlackKing(nullptr);

    // The blocked black figures, unless the root analysis has run. A list held without that
    // analysis does not stand in for it: only the analysis' own list belongs to this position,
    // and off the root, where the analysis leaves no mark, running it again gives the same list.
    if (!info.m_bRootBlockedAnalysis) ListBlockedBlackFigures(*this, info);

    // Tests that read the white figure list.
    if (m_bWhiteFigureSquaresValid) {
        // One black figure.
        if (figsB == 1) {
            if (nWR == 1 && nWP == 0) {
                if (figsWx == 1 && nBN == 1) {
                    cap = true;
                    if (AnyFreeAround<true, true>((unsigned char)bkf, (unsigned char)bkr)) {
                        sh |= SH_CAPTUREKNIGHT;
                        info.m_bCaptureKnightParam = 0;
                        info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
                        info.m_shEdgeD = 3;
                    }
                } else if (figsWx == 1) {
                    cap = true;
                    info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
                    info.m_shEdgeD = 1;
                } else if (figsWx == 2 && nBN == 1 && nWB + nWN == 1) {
                    sh |= SH_CAPTUREKNIGHT;
                    info.m_bCaptureKnightParam = 0;
                    if ((sh & SH_KEEPKINGONTHEEDGE) && d == 0)
                        sh = (sh & ~(uint32_t)SH_KEEPKINGONTHEEDGE) | SH_KEEPKINGWITHINEXTEDGE;
                    info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
                    info.m_shEdgeD = 2;
                }
            }
            if (WQx == 1 && figsWx == 1 && nBR == 1) {
                info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
                info.m_shEdgeD = 0;
            }
        }
        // A bare king off the centre, or a king on the edge with room.
        if (figsB == 0 && (bkf < 2 || bkf > 5 || bkr < 2 || bkr > 5) && (WQx >= 1 || nWR >= 1) && nWB == 0)
            res |= 0x0004;
        if (figsB <= 1 && d == 0 && freeSquares > 1) res |= 0x0004;
        // Two minor pieces.
        if (figsWx == 2 && nWB + nWN == 2 && !prom &&
            figsB - (IsAnyBlackFigureUnderAttack(false) ? 1 : 0) >= nWP) {
            int near = 0;
            for (int i = 0; i < 8; ++i) {
                const int f = bkf + g_arNeighbourhoodDiffsX[i], r = bkr + g_arNeighbourhoodDiffsY[i];
                if (OnBoard(f, r)) near += (m_arBoard[r * 8 + f] & BLACK) != 0;
            }
            if (near < (corner ? 1 : d == 0 ? 2 : 4)) {
                res |= 0x0004;
                if (nWN == 2) {
                    bool winnable = false;
                    unsigned char list[32];
                    for (int sq = 0; sq < 64 && !winnable; ++sq) {
                        if (!IsBlackFigure(m_arBoard[sq])) continue;
                        const int a = Defenders(*this, sq, list);
                        if (a > 1 || (a == 1 && list[0] < 64 && list[0] != bk)) continue;
                        const int w = Attackers(*this, sq, list);
                        winnable = w > 0 && w > a;
                    }
                    if (figsB - (winnable ? 1 : 0) > 0) sh |= SH_DONTLOSEANYFIGURES;
                } else {
                    sh |= SH_DONTLOSEANYFIGURES;
                }
                if (qc) info.m_bDontLoseFiguresExtra = 1;
            }
        }
        // Rook and two bishops against more.
        if (figsWx == 3 && nWR == 1 && nWB == 2 && nWP == 0 && W + 2 < Bm && !prom && kd >= 5) {
            bool alone = true;
            for (int f = std::max(0, bkf - 2); f <= std::min(7, bkf + 2) && alone; ++f)
                for (int r = std::max(0, bkr - 2); r <= std::min(7, bkr + 2) && alone; ++r)
                    alone = !(m_arBoard[r * 8 + f] & BLACK) || r * 8 + f == bk;
            if (alone) sh |= SH_DONTLOSEANYFIGURES;
        }
        // One black bishop: one-colour play.
        if (nBQ + nBR == 0 && nBB == 1) {
            if (nBN == 0) {
                TCustomSetOfSquares<23> pawns{};
                TCustomSetOfSquares<64> area{};
                // The separated-bishop mode itself is not switched on at the root: a mate
                // found with the bishop lifted for the whole tree would be reported without
                // the check in the real position that the lifted nodes of the search get.
                if (IsBlackBishopSeparated<true>(pawns, area) >= 0) {
                    sh |= SH_ONECOLORPLAYPOSSIBLE;
                    info.m_setSeparatedBishopPawns = pawns;
                    info.m_setSeparatedBishopArea = area;
                }
            }
            if (!(sh & SH_ONECOLORPLAYPOSSIBLE) && nWB == 1) {
                const int white = WhiteBishop(*this, 0), black = FirstSquareOf(*this, BB);
                if (white >= 0 && black >= 0 && SquareColor(white) != SquareColor(black)) {
                    res |= 0x0010;
                    if (nWR + WQx == 0 && nBN == 0) sh |= SH_ONECOLORPLAYPOSSIBLE;
                }
            }
        }
        // Black queens not blocked may check twice in a row. The root's count is the one the
        // blocked-figure analysis keeps, read where it is needed: the analysis may run during
        // the set-up itself (above, and again for a key white figure), and a count taken before
        // it would miss the queens it finds blocked. -1, not yet counted, is none blocked.
        const int rootBlockedQueens = std::max<int>(0, info.m_arBlockedBlackFigures[0]);
        int blockedQueens = 0;
        if (m_nPliesLeft == m_nTaskPlies) {
            blockedQueens = rootBlockedQueens;
        } else if (rootBlockedQueens && info.m_pSearchRootBoard) {
            std::vector<const TChessboard*> line;
            for (const TChessboard* n = this; n && n != info.m_pSearchRootBoard; n = n->m_pParent) line.push_back(n);
            TCustomSetOfSquares<23> figures{}, guards{};
            for (int i = 0; i < info.m_nDLFUCount; ++i) {
                int sq = info.m_arDLFUSquares[i];
                if (sq >= 64 || info.m_pSearchRootBoard->m_arBoard[sq] != BQ) continue;
                for (auto it = line.rbegin(); it != line.rend() && sq >= 0; ++it) {
                    const TMove& m = (*it)->m_lastMove;
                    if (m.from == m.to) continue;
                    if (m.from == sq) sq = m.to;
                    else if (m.to == sq) sq = -1;
                }
                if (sq >= 0 && m_arBoard[sq] == BQ)
                    blockedQueens += IsBlackQueenBlockedEffectively((char)FileOf(sq), (char)RankOf(sq), figures, guards);
            }
        }
        // The rule wants pawns on the board; a pawn held by the no-advance mark is one there,
        // though the piece counts leave it out, so the count alone would hide it.
        if (figsWx >= 2 && WQx >= 1 && blockedQueens != nBQ && nWP + nBPOnBoard >= 1)
            sh |= SH_DONTLETBLACKQUEENCHECKTWICE;
        // Keep the queen.
        if (miniature && WQx == 1 && nWR == 0) {
            const int highest = nWP ? LastSquareOf(*this, WP) : -1;
            if (!(nWP >= 1 && highest > 39)) {
                if (figsWx == 1 || d != 0) {
                    sh |= SH_SAVEQUEENROOK;
                } else if (figsWx == 2) {
                    const int k = std::min(7, (m_nPliesLeft + 1) / 2);
                    bool pawnNear = false;
                    for (int sq = 56 - 8 * k; sq <= 55 && !pawnNear; ++sq) pawnNear = m_arBoard[sq] == WP;
                    if (!pawnNear) {
                        bool pawnOnFile = false;
                        for (int r = 1; r <= 6 && !pawnOnFile; ++r) pawnOnFile = IsBlackPawnCode(m_arBoard[r * 8 + bkf]);
                        if (bkr > 3 || nWN == 0 || nBPOnBoard == 0 || !pawnOnFile) sh |= SH_SAVEQUEENROOK;
                    }
                }
            }
        }
    }

    // With enough plies left. The lowest black pawn may be one held by the no-advance mark: it
    // still promotes by a capture.
    int lowestBlackPawn = -1;
    for (int sq = 0; sq < 64 && lowestBlackPawn < 0; ++sq)
        if (IsBlackPawnCode(m_arBoard[sq])) lowestBlackPawn = sq;
    int pawnRank = lowestBlackPawn >= 0 ? RankOf(lowestBlackPawn) : 8;
    if (pawnRank == 6) --pawnRank;
    if (m_nPliesLeft >= 11) {
        // Promoted pieces.
        if (nBPOnBoard >= 1 && pawnRank < m_nPliesLeft / 2) {
            if ((figsWx > 1 || WQx >= 1) && (nWR + nWQ >= 1 || nWB + nWN > 2 || nWP >= 1))
                sh |= SH_DONTLETPROMOTEDQUEENMOVE;
            else if (figsWx == 0 && nBR + nBQ == 0)
                sh |= SH_DONTLETPROMOTEDQUEENMOVE;
            else
                sh |= SH_DONTLETPROMOTEDFIGUREMOVE;
        }
        // The blocked figures stay blocked.
        if (nWR + WQx <= 1 && (info.m_nDLFUCount || info.m_setAdditionalDLFU.m_nCount != 0)) ApplyDontLetFigureUnblock();
        // Kings near, unless an advanced white pawn runs on by itself (past the black king
        // or away from its file) or White's figures have the king alone to deal with.
        bool kingsNear = miniature && (nWR + WQx == 0 || nWQ + nWR + nWB + nWN + nWP == 1);
        unsigned char pawnsNearKing = 1;
        if (kingsNear && figsWx >= 1 && AreThereAdvancedWhitePawns<0>(&pawnsNearKing))
            kingsNear = pawnsNearKing && !(figsBx == 0 && (figsWx > 2 || (figsWx == 2 && d < 2)));
        if (kingsNear) {
            if (figsWx < 3 || d != 0 || figsBx != 0) {
                sh |= SH_AREKINGSNEAR;
            } else {
                int black = 0;
                for (int f = std::max(0, bkf - 2); f <= std::min(7, bkf + 2); ++f)
                    for (int r = std::max(0, bkr - 2); r <= std::min(7, bkr + 2); ++r)
                        black += (m_arBoard[r * 8 + f] & BLACK) && r * 8 + f != bk;
                if (!black) {
                    sh |= SH_AREKINGSNEAR;
                } else {
                    bool edge;
                    {
                        TEdgeTrial trial(*this, 0, 0, false);
                        edge = DoesHeuristicsLookMaintainable(SH_KEEPKINGONTHEEDGE, cache, 0);
                    }
                    if (!edge) sh |= SH_AREKINGSNEAR;
                }
            }
        }
        // By the black king's distance from the edge.
        if (d == 0) {
            sh |= SH_KEEPKINGONTHEEDGE;
            if (corner) {
                info.m_bKeepKingOnEdgeStrict = 1;
                if (nWB == 2 && nWQ + nWR + nWN + nWP == 0 && m_bWhiteFigureSquaresValid) {
                    for (int i = 0; i < 2; ++i) {
                        const int b = WhiteBishop(*this, i);
                        if (b < 0) continue;
                        const bool longDiagonal = (g_arIsMainDiagonal[RankOf(b)] >> FileOf(b)) & 1;
                        const bool throughKing = std::abs(FileOf(b) - bkf) == std::abs(RankOf(b) - bkr);
                        if (longDiagonal && throughKing) {
                            sh |= SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL;
                            info.m_cMainDiagonalSquare = NO_SQUARE;
                            break;
                        }
                    }
                }
            } else if (WQx == 0 && nWR == 0) {
                info.m_bKeepKingOnEdgeStrict = 0;
            }
        } else if (d >= 2 && !AreThereAdvancedWhitePawns<0>(nullptr)) {
            // Unless a white pawn is advanced: White's material, few black pawns by the king
            // and few white pawns around it.
            const bool material = (nWR + WQx == 0 && nWB + nWN < 4) || (WQx == 0 && nWR == 1 && nWB + nWN <= 2);
            int nearPawns = 0;
            for (int f = std::max(0, bkf - 1); f <= std::min(7, bkf + 1); ++f)
                for (int r = std::max(0, bkr - 1); r <= std::min(7, bkr + 1); ++r)
                    nearPawns += IsBlackPawnCode(m_arBoard[r * 8 + f]);
            int whitePawns = 0;
            if (nWP) {
                const int lo = std::max(bkr - 2, 0) == 2 ? 1 : std::max(bkr - 2, 0);
                for (int f = std::max(0, bkf - 2); f <= std::min(7, bkf + 2); ++f)
                    for (int r = lo; r <= std::min(bkr + 2, 7); ++r) whitePawns += m_arBoard[r * 8 + f] == WP;
            }
            if (material && !(nBPOnBoard >= 1 && nearPawns > 1) && whitePawns <= 2) {
                if (nWR >= 1 && figsBx == 0 && m_nPliesLeft / 3 >= d) {
                    if (AreThereUnblockedBlackPawns()) {
                        if (!prom) sh |= SH_DONTLOSEANYFIGURES;
                    } else {
                        sh |= SH_SAVEQUEENROOK;
                    }
                } else if (!prom) {
                    sh |= SH_DONTLOSEANYFIGURES;
                }
                // Undefended black pawns next to the white king keep the black king near.
                if (kd == 2 && !prom && !UndefendedBlackPawnsInWhiteKingsNeighborhood()) sh |= SH_DONTRECEDEBLACKKING;
                if (nBPOnBoard >= 1) sh |= SH_DONTLETPROMOTEDQUEENMOVE;
            }
        }
    }

    // A pair of passed black pawns on adjacent files.
    if (nWR + WQx == 0 && nBPOnBoard >= 1 && pawnRank < m_nPliesLeft / 2) {
        bool white[8] = {}, black[8] = {};
        int lowest[8];
        std::fill(lowest, lowest + 8, 64);
        for (int sq = 0; sq < 64; ++sq) {
            if (m_arBoard[sq] == WP) white[FileOf(sq)] = true;
            if (sq >= 8 && sq <= 56 && IsBlackPawnCode(m_arBoard[sq])) {
                black[FileOf(sq)] = true;
                lowest[FileOf(sq)] = std::min(lowest[FileOf(sq)], sq);
            }
        }
        auto clearBelow = [this, &lowest](int f) {
            for (int sq = f; sq < lowest[f]; sq += 8)
                if (m_arBoard[sq] & WHITE) return false;
            return true;
        };
        for (int f = 0; f <= 6; ++f) {
            if (!black[f] || !black[f + 1] || white[f] || white[f + 1] || (f > 0 && white[f - 1]) ||
                (f + 2 < 8 && white[f + 2]))
                continue;
            if (!clearBelow(f) || !clearBelow(f + 1)) continue;
            res |= 0x0040;
            info.m_chBlackPawnDuoFile = (uint8_t)f;
            break;
        }
    }

    // The black king surrounded.
    if (d >= 1) {
        const int fr = freeSquares;
        if (fr < 3 || (fr == 3 && figsB == 0 &&
                       WhiteFiguresAttackingBlackKingNeighbourhood<true, true, EXCL_PINNED>(nullptr) >= 4)) {
            if (figsWx > 2) {
                sh |= SH_ASSERTBLACKKINGSURROUNDED;
            } else if (figsWx == 2 && T >= 5 && kd <= 2) {
                if (nWN == 2) {
                    bool pawn = false;
                    const int lo = bkr - 2 > 0 ? bkr - 2 : 1;
                    for (int f = std::max(0, bkf - 2); f <= std::min(7, bkf + 2) && !pawn; ++f)
                        for (int r = lo; r <= std::min(bkr + 1, 6) && !pawn; ++r) pawn = m_arBoard[r * 8 + f] == WP;
                    if (pawn || IsWhitePromotionSure_Internal<false>() || (fr == 0 && nWP >= 1))
                        sh |= SH_ASSERTBLACKKINGSURROUNDED;
                } else {
                    sh |= SH_ASSERTBLACKKINGSURROUNDED;
                }
            }
        }
    }

    // Closing adjustments.
    if (d == 0 && problem) {
        // The men of the position the search was prepared from, kings included: the problem's
        // own position also when the search starts from a position reached by moves. A problem
        // no search has prepared (the problem search's choice of heuristics) has no counts (its
        // white count, which holds the king, reads 0): the analysed board's men stand in, every
        // pawn on it counted as a pawn, as the prepared counts do.
        int rootPieces = problem->m_arHeuristicBytes[6], rootWhite = problem->m_arHeuristicBytes[7];
        if (!rootWhite) {
            rootPieces = rootWhite = 0;
            for (unsigned char code : m_arBoard) {
                rootPieces += code != 0;
                rootWhite += code != 0 && !(code & BLACK);
            }
        }
        if ((rootPieces <= 10 && WQx + nWR + nBQ + nBR <= 1 && (nWR + nWQ + nWB + nWN >= 1 || figsB == 0)) ||
            (rootWhite == 2 && nWB + nWP >= 1))
            info.m_bMiniatureEdgeCase = 1;
    }
    if (sh & SH_ASSERTBLACKKINGSURROUNDED) sh &= ~(uint32_t)SH_DONTRECEDEBLACKKING;
    if (((sh & SH_CAPTUREKNIGHT) || cap) && nBPOnBoard == 0 && (sh & SH_KEEPKINGONTHEEDGE))
        sh = (sh & ~(uint32_t)SH_KEEPKINGONTHEEDGE) | SH_KEEPKINGWITHINEXTEDGE;
    if (nWP == 0 && figsWx <= 2 && WQx == 0 && nBPOnBoard == 0)
        sh = (sh & ~(uint32_t)SH_ASSERTBLACKKINGSURROUNDED) | SH_AREKINGSNEAR;
    if ((sh & SH_DONTLOSEANYFIGURES) && nWR >= 1 && figsBx + nBPOnBoard <= 1)
        sh = (sh & ~(uint32_t)SH_DONTLOSEANYFIGURES) | SH_SAVEQUEENROOK;
    if (d == 1 && miniature && !(sh & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED)) &&
        (nWR + nWQ >= 1 || nWN >= 2))
        sh |= SH_KEEPKINGWITHINEXTEDGE;
    // White's figures far outplaying Black's: the promoted-queen rule is the first to go.
    if (miniature && (sh & SH_DONTLETPROMOTEDQUEENMOVE) && ShouldRelaxDLPQMFirst()) info.m_bRelaxDLPQMFirst = 1;
    // King and two knights: every black figure is kept blocked.
    if (nWN == 2 && nWQ + nWR + nWB + nWP == 0) {
        sh &= ~(uint32_t)(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
        if (!(sh & SH_DONTLETFIGUREUNBLOCK)) {
            // The rule is off, so the list keeps nothing in force: it gives way to Black's
            // figures, all of them in square order, whether or not the analysis that filled
            // it ran at the root.
            info.m_nDLFUCount = 0;
            setup_path::ClearUnusedDLFUSlots(info);
            std::memset(m_arDLFUSquares, 255, sizeof m_arDLFUSquares);
        }
        for (int sq = 0; sq < 64; ++sq) {
            if (!IsBlackFigure(m_arBoard[sq]) || info.m_nDLFUCount >= 8) continue;
            const unsigned char* listed = info.m_arDLFUSquares;
            if (std::find(listed, listed + info.m_nDLFUCount, (unsigned char)sq) != listed + info.m_nDLFUCount) continue;
            AppendDLFU(*this, info, (unsigned char)sq);
        }
    }
    // The edge, tried in its strict forms first.
    if (m_nTaskPlies >= 24 && (sh & SH_KEEPKINGONTHEEDGE)) {
        const bool promotedQueen = (sh & SH_DONTLETPROMOTEDQUEENMOVE) != 0;
        bool kept = DoesDontLetKingOutOfEdgeLookMaintainable(info.m_bKeepKingOnEdgeStrict, info.m_bKeepKingOnEdgeAlmostStrict,
                                                             promotedQueen, cache);
        if (!kept && !info.m_bKeepKingOnEdgeAlmostStrict) {
            {
                TEdgeTrial trial(*this, info.m_bKeepKingOnEdgeStrict, 1, true);
                kept = DoesHeuristicsLookMaintainable(SH_KEEPKINGONTHEEDGE | (promotedQueen ? SH_DONTLETPROMOTEDQUEENMOVE : 0u),
                                                      cache, 0);
            }
            if (kept) info.m_bKeepKingOnEdgeAlmostStrict = 1;
        }
        if (!kept) {
            info.m_bStrictEdgeNotMaintainable = 1;
            if (info.m_bKeepKingOnEdgeStrict) {
                {
                    TEdgeTrial trial(*this, 0, info.m_bKeepKingOnEdgeAlmostStrict, info.m_bKeepKingOnEdgeAlmostStrict != 0);
                    kept = DoesHeuristicsLookMaintainable(SH_KEEPKINGONTHEEDGE, cache, 0);
                }
                info.m_bKeepKingOnEdgeStrict = 0;
            }
            if (!kept) {
                sh &= ~(uint32_t)SH_KEEPKINGONTHEEDGE;
                if (DoesHeuristicsLookMaintainable(SH_KEEPKINGWITHINEXTEDGE, cache, 0)) sh |= SH_KEEPKINGWITHINEXTEDGE;
            }
        }
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
    }
    if ((sh & SH_DONTLETPROMOTEDQUEENMOVE) && (sh & (SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGONTHEEDGE)) && nWQ >= 1 &&
        W >= (uint16_t)(3 * Bm / 2))
        sh &= ~(uint32_t)SH_DONTLETPROMOTEDQUEENMOVE;
    if ((sh & SH_DONTLETPROMOTEDQUEENMOVE) && (sh & SH_DONTLETPROMOTEDFIGUREMOVE)) sh &= ~(uint32_t)SH_DONTLETPROMOTEDQUEENMOVE;
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    if (m_pProblem) m_pProblem->ApplyHardcodedHeuristics(this);
    return (uint16_t)(res | (keep ? 0x0800 : 0));
}

uint16_t TChessboard::GetPositionType(int, const std::map<int, std::vector<TMove>>& replyCounts)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const unsigned char* c = m_arPieceCount;

    // While the heuristics are being chosen, the trial searches (the quicker mates, the
    // orderings and their doubtful checks) run under settings of the thread record that the
    // choice is still changing and that the heuristics key of a register entry does not hold:
    // a doubtful verdict stored now would be read by the solve under the same key but other
    // settings. The doubtful stores stay shut until the classification ends, on every way out.
    struct TClassifying {
        explicit TClassifying(TThreadInfo& i) : info(i), previous(i.m_bClassifyingPosition)
        {
            info.m_bClassifyingPosition = 1;
        }
        ~TClassifying() { info.m_bClassifyingPosition = previous; }
        TThreadInfo& info;
        const uint8_t previous;
    } classifying(info);

    // Safe mode from the options; the global-register flag survives.
    problem.m_bSafeMode =
        g_bOptionAddRepPosToRegister ? (unsigned char)((problem.m_nOptions & PO_SAFEMODE) ? 1 : 0) : 1;
    const uint16_t keep = m_wState & 0x0800;
    problem.m_shLookForQuickerMateDepth = -1;

    // The thread record's heuristic settings start afresh.
    info.m_setHighwayExcluded.Clear();
    // The analysed board is the root the heuristic parameters are folded from, also when the
    // set-up runs on a board the thread's search did not start from (the dialog's board).
    info.m_pSearchRootBoard = this;
    std::memset(info.m_arCurMoveIndex, 255, sizeof info.m_arCurMoveIndex);
    std::memset(info.m_arCurMoveIndex2, 255, sizeof info.m_arCurMoveIndex2);
    // The move lists of an earlier run are gone: no ply keeps a count or a pointer to them.
    std::memset(info.m_arMoveCount, 0, sizeof info.m_arMoveCount);
    std::fill(std::begin(info.m_arMoveList), std::end(info.m_arMoveList), nullptr);
    info.m_setSeaSnakeUndefendedUnmovable.Clear();
    info.m_bSeaSnakeLikePosition = false;
    {
        // A zigzagging pendulum's area outlives the record (it is read only with its flag).
        const TCustomSetOfSquares<23> area = info.m_seaSnakeInfo.m_pendulumArea;
        info.m_seaSnakeInfo = TSeaSnakeInfo::None();
        info.m_seaSnakeInfo.m_pendulumArea = area;
    }
    info.m_seaSnakeInfoEx = TSeaSnakeInfoEx::None();
    // The sets an earlier analysis of the blockade or an earlier line left behind.
    for (auto* set : {&info.m_seaSnakeMatingPieces, &info.m_seaSnakeRecordedWhitePawns, &info.m_seaSnakePawnMateSquares,
                      &info.m_seaSnakeBishopBlockingPawns, &info.m_seaSnakeFreeBlackPieces, &info.m_seaSnakeReleasedPawns})
        set->Clear();
    info.m_seaSnakeDoomedFigures.Clear();
    info.m_bSeaSnakeInfoGiven = false;
    info.m_bSeaSnakeCompletionFailed = false;
    info.m_bPendulumCanCheck = false;
    info.m_cSeaSnakeTurnBackMode = 0;
    info.m_chStalemateSquarePiece = 0;
    info.m_nStalemateDLFUCount = 0;
    info.m_setSQMFixedPieces.Clear();
    info.m_setSQMUndefendedPawns.Clear();
    info.m_cSingleQueenMateState = -1;
    info.m_cMainDiagonalSquare = NO_SQUARE;
    info.m_cFFMOtherHeuristics = -1;
    info.m_bSweepingWhiteBishopSortInd = 0;
    info.m_bKeepKingOnEdgeStrict = 1;
    info.m_bKeepKingOnEdgeAlmostStrict = 0;
    info.m_bExtEdgeStrict = 0;
    info.m_bAssertSurroundedParam = 0;
    info.m_cKingNearCornerDistance = 0;
    info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 0;
    info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS] = 0;
    info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN] = 0;
    info.m_bInclCorner = 0;
    info.m_nDontLoseFiguresMode = 0;
    info.m_nSaveQueenRookParam = 1;
    info.m_nDLFUParam = 1;
    info.m_bDLFUInclPawns = 0;
    info.m_bDLFUFromRoot = 0;
    info.m_bNoDoubtfulStoreA = 0;
    info.m_chSubSearchState = 0;
    info.m_bDontLoseFiguresExtra = 0;
    info.m_bMiniatureEdgeCase = 0;
    info.m_chBlackPawnDuoFile = 255;
    info.m_setSeparatedBishopPawns.Clear();
    info.m_setSeparatedBishopArea.Clear();
    // No zugzwang square of an earlier search: the set-up's trial searches and the fastest
    // returns of the ordering find their own (a square once set is never replaced).
    info.m_cLastZugzwangSquare = -1;
    info.m_shLastZugzwangPly = 0;
    // Nor what an earlier search may have left in the other per-search bytes this run reads:
    // the black-pawns level of a dual-zugzwang test (a split gate), the relaxation's pending
    // exchange of the key white figure and the blocked-figure rule and its one-pass suspension,
    // the count of scheduler cuts (which stops the register stores) and the key figure's square
    // as the black ordering last saw it.
    info.m_shBlockBlackPawnsLevel = -1;
    info.m_bSwapDLFUWithKeyWhiteFigure = 0;
    info.m_bDLFUSuspended = 0;
    info.m_nSchedulerCuts = 0;
    info.m_cKeyWhiteFigureSort = 255;
    // The problem's sea-snake turn-back maps and only-after moves are this run's to choose
    // (an earlier run of the default heuristics may have left its own). The second moves stay:
    // they are kept until a new choice of the sea snake after a second move replaces them.
    problem.m_seaSnakeTurnBackMaps.clear();
    problem.m_seaSnakeOnlyAfter.clear();
    TMaintainabilityCache cache;

    // Measurements of the root.
    const bool promoSure = IsWhitePromotionSure_Internal<false>();
    info.m_bRootWhitePromotionSure = promoSure;
    info.m_nRootBlackMajors = (uint8_t)(c[PC_BR] + c[PC_BQ]);
    info.m_nRootWhiteMajors = (uint8_t)(c[PC_WR] + c[PC_WQ]);
    info.m_nRootWhiteMinors = (uint8_t)(c[PC_WN] + c[PC_WB]);
    int blockedWhite = 0;
    for (int sq = 0; sq < 64; ++sq)
        if ((m_arBoard[sq] & WHITE) && IsFigure(m_arBoard[sq]) && IsWhiteFigureBlocked((char)sq)) ++blockedWhite;
    info.m_nRootBlockedWhiteFigures = (uint8_t)blockedWhite;
    bool ex = false;
    const int qc = IsWhiteQueenToBeCaptured<false>(ex) ? 1 : 0;
    info.m_bRootWhiteQueenToBeCaptured = (uint8_t)qc;

    // Reduction to a position of the global registers. A black pawn held by the no-advance mark
    // has no piece count but is one of the pawns the reduction takes off.
    const int bk = BlackKingSquare();
    m_nSpecialHeuristics = 0;
    if (HasAnyBlackPawn() && c[PC_WP] == 0 && c[PC_WQ] == 1 && c[PC_WB] + c[PC_WN] == 0 && c[PC_WR] == 0 &&
        c[PC_BR] >= 1 && g_arDistFromEdge64[bk] == 0 && (c[PC_BB] >= 1 || (c[PC_BN] >= 2 && m_nPliesLeft >= 51)))
        m_nSpecialHeuristics = SH_REDUCTIONTOGLOBREGPOS;

    // The black king's room, the movers, the wrong bishop and the material.
    info.m_nRootMovableBlackPieces = HowManyBlackPiecesCanMove<false, false, false, 0, 0, true>(true, nullptr);
    constexpr uint16_t WRONG_BISHOP = 0x0800;
    m_wState2 &= (uint16_t)~WRONG_BISHOP;
    if (ArePrerequisitesForWhiteEdgePawnAndWrongBishop()) {
        const int pawn = FirstSquareOf(*this, WP);
        const int bishop = WhiteBishop(*this, 0);
        if (pawn >= 0 && bishop >= 0 && (FileOf(pawn) == 0 || FileOf(pawn) == 7) &&
            SquareColor(bishop) != SquareColor(56 + FileOf(pawn)))
            m_wState2 |= WRONG_BISHOP;
    }
    info.m_shRootWhiteMaterial = Material(c, 0);
    info.m_shRootBlackMaterial = Material(c, 1);
    uint16_t on7th = 0;
    for (int sq = 48; sq < 56 && c[PC_WP]; ++sq) on7th += m_arBoard[sq] == WP;
    info.m_shRootWhitePawnsOn7th = on7th;
    // Two flight squares apart count when the white king is far off or Black has a figure;
    // otherwise they must survive every safe step of the white king towards them.
    info.m_bTwoNonAdjacentFree = 0;
    if (TwoNonAdjacentSquaresFreeAroundBlackKing())
        info.m_bTwoNonAdjacentFree = KingDistance(bk, WhiteKingSquare()) > 3 || BlackFigures(c) ||
                                             TwoNonAdjacentSquaresFreeAroundBlackKingAfterWhiteKingApproachesSafely()
                                         ? 1
                                         : 0;

    // A black bishop pinned on the long diagonal of a cornered king, which every capture
    // would stalemate: the king is kept on its diagonal.
    TCustomSetOfSquares<23> movers{};
    if (info.m_nRootMovableBlackPieces <= 3 &&
        HowManyBlackPiecesCanMove<true, true, false, 0, 0, true>(true, &movers) == 1 && movers.m_nCount == 1) {
        const int x = movers.m_arSquares[0];
        const bool corner = InCorner(bk);
        const bool onLong = (g_arIsMainDiagonal[RankOf(x)] >> FileOf(x)) & 1;
        const bool kingsDiagonal = std::abs(FileOf(x) - FileOf(bk)) == std::abs(RankOf(x) - RankOf(bk));
        TMove captures[64];
        const bool listed = m_bWhiteFigureSquaresValid;
        const unsigned char n = (onLong && (m_arBoard[x] & BLACK) && (m_arBoard[x] & 0x04) && corner && kingsDiagonal)
                                    ? listed ? FindCaptureMoves4White<false, true>(captures, (char)x)
                                             : FindCaptureMoves4White<false, false>(captures, (char)x)
                                    : 0;
        int bishop = -1;
        bool stalemates = n > 0;
        for (int i = 0; i < n && stalemates; ++i) {
            const int from = captures[i].from;
            if (bishop < 0 && m_arBoard[from] == WB &&
                std::abs(FileOf(from) - FileOf(x)) == std::abs(RankOf(from) - RankOf(x)) &&
                std::abs(FileOf(from) - FileOf(bk)) == std::abs(RankOf(from) - RankOf(bk)))
                bishop = from;
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove m = captures[i];
            if (!child->MakeWhiteMove<0, false, false>(m)) continue;
            if (child->m_chBlackKingChecker != NO_SQUARE) {
                stalemates = false;
                break;
            }
            TMove replies[256];
            int count = 0;
            for (int sq = 0; sq < 64; ++sq)
                if (child->m_arBoard[sq] & BLACK) count += child->FindMoves4BlackByIndex<false>((unsigned char)sq, replies + count);
            if (child->m_byFlags & 3) replies[count++] = TMove{(unsigned char)bk, (unsigned char)bk, 0, 0};
            if (child->FilterOutIllegalBlackMoves<false>(replies, (unsigned char)count)) stalemates = false;
        }
        auto between = [](int a, int m, int b) { return (a < m && m < b) || (b < m && m < a); };
        if (stalemates && bishop >= 0 && between(FileOf(bk), FileOf(x), FileOf(bishop)) &&
            between(RankOf(bk), RankOf(x), RankOf(bishop))) {
            m_nSpecialHeuristics |= SH_DONTLEAVEMAINDIAGONAL;
            info.m_cMainDiagonalSquare = (uint8_t)x;
            problem.m_bSafeMode = 1;
        }
    }

    // The sea snake.
    std::vector<std::pair<unsigned char, TCustomSetOfSquares<23>>> seaSnakeControls;
    const TSeaSnakeInfo seaSnake = ShouldUseSeaSnake(info.m_seaSnakeInfoEx, seaSnakeControls);
    if (seaSnake.IsSeaSnake()) {
        m_nSpecialHeuristics |= SH_SEASNAKE;
        info.m_seaSnakeInfo = seaSnake;
    }
    // The single queen mate, with the pieces it takes as fixed.
    if (IsPositionTypeSQM<false>()) GetSQMSetBlockedPieces(info.m_setSQMFixedPieces, info.m_setSQMUndefendedPawns);
    // A lone queen (or a pawn sure to become one, a queen about to be lost not counted)
    // against king and pawns, with a single-queen-mate target more than two squares from the
    // white king: the queen mates there alone, so the kings need not be kept near. Black's
    // pawns are asked of the board, a pawn held by the no-advance mark among them.
    const int figsWx = WhiteFigures(c) - qc, queensWx = c[PC_WQ] - qc;
    const bool sqmAway = BlackFigures(c) == 0 && HasAnyBlackPawn() &&
                         ((figsWx == 1 && queensWx == 1) || (figsWx == 0 && promoSure)) &&
                         IsThereSQMSquareAwayFromWhiteKing(FindSingleQueenMateTargetSquares());

    // The men on the board, kings included; the three-moves-to-mate rule always. The board is
    // counted, not the piece counts: a pawn held by the no-advance mark has no count of its
    // own, yet it is one of the men that make the position too large for a miniature.
    int total = 0;
    for (const unsigned char code : m_arBoard) total += code != 0;
    m_nSpecialHeuristics |= SH_3MOVESTOMATE;
    const uint16_t loneBishop =
        c[PC_WB] == 1 && c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP] == 1 ? 0x0080 : 0;

    // The miniature path, or the main path.
    uint16_t result;
    if (total <= 7) {
        result = (uint16_t)(AnalyzeMiniature(true, keep != 0, &cache) | loneBishop);
        if (sqmAway) m_nSpecialHeuristics &= ~(uint32_t)SH_AREKINGSNEAR;
        if (c[PC_BQ] >= 1 && (m_nSpecialHeuristics & SH_DONTLETBLACKQUEENCHECKTWICE) &&
            !CanEnableDontLetBlackQueenCheckTwice())
            m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETBLACKQUEENCHECKTWICE;
        ForceSafeModeIfNecessary(false, nullptr);
        problem.ApplyHardcodedHeuristics(this);
    } else {
        // The main path: material, late choices (an empty reply-count map ends the set-up
        // there), closing adjustments.
        const TSetUpRoot root = TSetUpRoot::Measure(*this, qc, promoSure, keep != 0, sqmAway);
        TSetUpState state;
        state.res = loneBishop;
        ChooseByMaterial(*this, root, state, &cache);
        ChooseConfinement(*this, root, state, &cache);
        if (!MakeLateChoices(*this, root, state, replyCounts, &cache)) return state.res;
        MakeClosingAdjustments(*this, root, state, &cache);
        result = (uint16_t)(state.res | keep);
    }

    // The predefined additions of known problems.
    if (g_bUsePredefinedIndications || (problem.m_nOptions & PO_USEPREDEFINEDSETTINGS))
        ApplyPredefinedAdditionalHeuristics();
    // A single white piece besides the king is solved in safe mode.
    if (total > 7 && !problem.m_bSafeMode &&
        !(m_nSpecialHeuristics & (SH_REDUCTIONTOGLOBREGPOS | SH_SINGLEQUEENMATE | SH_DONTLETFIGUREUNBLOCK)) &&
        c[PC_WR] + c[PC_WQ] + c[PC_WB] + c[PC_WN] + c[PC_WP] == 1)
        problem.m_bSafeMode = 1;
    // A run whose published settings ask for no special heuristics (the brute-force run)
    // searches without them.
    if (SetsNoSpecialHeuristics(problem)) {
        m_nSpecialHeuristics = 0;
        m_nHeuristicsParams = 0;
        m_byMode = 2;
        return result;
    }
    // The parameters word follows the heuristics chosen.
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    return result;
}

template <bool Reserved>
unsigned char TChessboard::RemoveDLFUIfNotMaintainable(signed char index,
                                                       TMaintainabilityCache* cache)
{
    TThreadInfo& info = GetThreadInfo();
    const unsigned char* c = m_arPieceCount;
    // A strict edge that outweighed White relies on is probed along with the list.
    const uint32_t extra = 2 * Material(c, 0) < Material(c, 1) && (m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) &&
                                   info.m_bKeepKingOnEdgeStrict && WhiteFigures(c) <= 2 && !c[PC_WQ] && !c[PC_WR]
                               ? (uint32_t)SH_KEEPKINGONTHEEDGE
                               : 0u;
    if (info.m_nDLFUCount == 0) return 0;
    unsigned char removed = 0;
    if (index < 0) {
        // Every entry; a removed one is replaced by the next, which is tested in its place.
        for (int i = 0; i < info.m_nDLFUCount;) {
            if (!DoDLFUsLookMaintainable((unsigned char)(1u << i), extra, cache)) {
                setup_path::RemoveDLFUEntry(*this, i);
                ++removed;
            } else if (RemoveDLFUIfSpecialCase((unsigned char)i)) {
                ++removed;
            } else {
                ++i;
            }
        }
        return removed;
    }
    // The entry at index, and whatever slides into its place after a special case.
    while (index < info.m_nDLFUCount) {
        if (!DoDLFUsLookMaintainable((unsigned char)(1u << index), extra, cache)) {
            setup_path::RemoveDLFUEntry(*this, index);
            return (unsigned char)(removed + 1);
        }
        if (!RemoveDLFUIfSpecialCase((unsigned char)index)) break;
        ++removed;
    }
    return removed;
}
template unsigned char TChessboard::RemoveDLFUIfNotMaintainable<true>(signed char, TMaintainabilityCache*);

bool TChessboard::RemoveDLFUIfSpecialCase(unsigned char index)
{
    TThreadInfo& info = GetThreadInfo();
    // A lone extra rook that the strict edge rule keeps near its king need not be listed
    // while the king's flight squares all lie off the edge.
    if (index >= info.m_nDLFUCount || index >= 8) return false;
    const unsigned char sq = m_arDLFUSquares[index];
    if (info.m_setAdditionalDLFU.m_nCount != 1 || info.m_setAdditionalDLFU[0] != sq) return false;
    if (sq >= 64 || m_arBoard[sq] != BR) return false;
    if (info.m_nDLFUCount < 2 || info.m_nDLFUCount != BlackFigures(m_arPieceCount)) return false;
    if (!(m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) || !info.m_bKeepKingOnEdgeStrict) return false;
    if (GetFreeAroundBlackKing(nullptr) != HowManyFreeAroundBlackKing_NotEdge()) return false;
    setup_path::RemoveDLFUEntry(*this, index);
    return true;
}

void TChessboard::TryRemoveNonMaintainableDLFU(unsigned char* squares, unsigned char& count,
                                               TMaintainabilityCache* cache)
{
    if (count < 2) return;
    TThreadInfo& info = GetThreadInfo();
    // The node's list and words come back on every way out, a throw included.
    struct TRestore {
        TChessboard& node;
        TThreadInfo& info;
        uint32_t word, params;
        uint8_t count;
        unsigned char nodeSquares[8], listed[8], origins[8];
        ~TRestore()
        {
            node.m_nSpecialHeuristics = word;
            node.m_nHeuristicsParams = params;
            info.m_nDLFUCount = count;
            std::memcpy(node.m_arDLFUSquares, nodeSquares, 8);
            std::memcpy(info.m_arDLFUSquares, listed, 8);
            std::memcpy(info.m_arDLFUOrigSquares, origins, 8);
        }
    } restore{*this, info, m_nSpecialHeuristics, m_nHeuristicsParams, info.m_nDLFUCount, {}, {}, {}};
    std::memcpy(restore.nodeSquares, m_arDLFUSquares, 8);
    std::memcpy(restore.listed, info.m_arDLFUSquares, 8);
    std::memcpy(restore.origins, info.m_arDLFUOrigSquares, 8);

    // The candidates become the list, each with its own square as its root square (the set-up
    // runs on the root). A list not yet marked as set from the root, as the set-up's list may
    // be until its closing steps, has its parameters word fold each entry by its root square:
    // the root squares of the list before would key every probe below by other figures.
    const int n = std::min<int>(count, 8);
    m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    info.m_nDLFUCount = (uint8_t)n;
    for (int i = 0; i < 8; ++i) {
        const unsigned char sq = i < n ? squares[i] : (unsigned char)255;
        m_arDLFUSquares[i] = info.m_arDLFUSquares[i] = info.m_arDLFUOrigSquares[i] = sq;
    }
    m_nHeuristicsParams = CalcHeuristicsParams<false>();

    // Each candidate alone; a removal lets the next one slide into its place.
    bool removedAny = false;
    for (int i = 0; i < info.m_nDLFUCount;) {
        const unsigned char removed = RemoveDLFUIfNotMaintainable<true>((signed char)i, cache);
        if (!removed) {
            ++i;
            continue;
        }
        removedAny = true;
        count = info.m_nDLFUCount;
        for (int k = 0; k < 8; ++k) squares[k] = k < count ? info.m_arDLFUSquares[k] : (unsigned char)255;
    }
    // Pairs of a rook or queen with a lighter figure: the first pair that cannot be kept
    // blocked together loses the lighter one.
    if (!removedAny) {
        auto major = [this](unsigned char sq) { return sq < 64 && (m_arBoard[sq] & PT_ROOK); };
        for (int i = 0; i < count; ++i) {
            for (int j = i + 1; j < count; ++j) {
                if (major(squares[i]) == major(squares[j])) continue;
                if (DoDLFUsLookMaintainable((unsigned char)((1u << i) | (1u << j)), 0, cache)) continue;
                const int lighter = major(squares[i]) ? j : i;
                for (int k = lighter; k + 1 < count; ++k) squares[k] = squares[k + 1];
                squares[--count] = 255;
                return;
            }
        }
    }
    // The restore happens on the way out.
}

unsigned char TChessboard::CanEnableDontLetBlackQueenCheckTwice()
{
    const unsigned char* c = m_arPieceCount;
    // No black queen, or Black's figures outweighed.
    if (!c[PC_BQ]) return 0;
    if (BlackFigures(c) >= 2 && 2 * Material(c, 1) - 18 < Material(c, 0)) return 0;
    // Short tasks keep the rule.
    if (m_nPliesLeft < 17) return 1;
    // A black king with room, or a white king off the queen's lines.
    const int q = FirstSquareOf(*this, BQ), wk = WhiteKingSquare(), bk = BlackKingSquare();
    const int flights = GetFreeAroundBlackKing(nullptr);
    if (flights > 1) return 1;
    if (flights == 1 && FileOf(wk) != FileOf(q) && RankOf(wk) != RankOf(q) &&
        std::abs(FileOf(wk) - FileOf(q)) != std::abs(RankOf(wk) - RankOf(q)))
        return 1;
    // The box around the black king: no white piece but pawns, or enough black figures
    // with no white queen near.
    int whitePieces = 0, queens = 0, figures = 0;
    for (int f = std::max(0, FileOf(bk) - 2); f <= std::min(7, FileOf(bk) + 2); ++f) {
        for (int r = std::max(0, RankOf(bk) - 2); r <= std::min(7, RankOf(bk) + 2); ++r) {
            const unsigned char code = m_arBoard[r * 8 + f];
            if ((code & WHITE) && code != WP) ++whitePieces;
            queens += code == BQ;
            figures += IsBlackFigure(code);
        }
    }
    if (!whitePieces) return 1;
    if (figures > (queens ? 1 : 0) && !WhiteQueenInBlackKingsNeighborhood()) return 1;
    // An auxiliary search keeps it.
    if (m_pProblem && m_pProblem->m_bAuxMate) return 1;
    // The trial: the rule stays when White finds no mate under it. A node without a stack
    // cannot run it, and a trial that fails with an error proves nothing: the rule goes.
    if (!m_pStack) return 0;
    try {
        return QueenCheckTrialFindsMate(*this) ? 0 : 1;
    } catch (const std::exception& e) {
        WriteLog("The trial of the queen-check rule failed: %s", e.what());
        return 0;
    }
}

template <bool Reserved>
std::pair<uint32_t, bool> TChessboard::FindDefaultHeuristics(bool clearRegisters)
{
    // Black in check is no position to start from.
    if (m_chBlackKingChecker != NO_SQUARE) return {0, false};
    TProblem& problem = *m_pProblem;
    TThreadInfo& info = GetThreadInfo();

    // A fresh stop block, the register sized for the task, no key moves yet.
    problem.ResetStopBlock();
    problem.m_tempRegister.SetBucketCount(TProblem::TempRegisterBucketCount(m_nTaskPlies));
    {
        std::lock_guard<std::recursive_mutex> lock(g_csPartialSolutionFound);
        problem.m_solutions.clear();
    }
    // The problem's current board may be a node reached by moves made on this board, held in
    // the node stack whose slots the set-up's trials overwrite: the current board becomes this
    // board, and a window that shows the problem is told to follow.
    problem.m_pCurrentChessboard = this;
    if (problem.m_pfnBoardChangedCallback) problem.m_pfnBoardChangedCallback(&problem, 0);

    // The root ordering runs the set-up, marked as a default-heuristics run.
    TMove moves[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned char count = mate_search::GenerateWhiteMoves(*this, moves);
    m_byMode = 1;
    if (m_nPliesLeft > 3) {
        struct TMark {
            TThreadInfo& info;
            const uint8_t was;
            ~TMark() { info.m_bDefaultHeuristicsRun = was; }
        } mark{info, info.m_bDefaultHeuristicsRun};
        info.m_bDefaultHeuristicsRun = 1;
        int mates = 0;
        SortWhiteMoves_TopLevel(count, moves, mates);
    }

    // The registers start empty when asked, the types that failed to load forgotten too. Only
    // the search by heuristics asks, and it never runs beside a solve, so no search holds a
    // register that the clear could pull away.
    if (clearRegisters) {
        mate_search::TempRegClear(problem);
        if (g_globalRegisters) g_globalRegisters->clear(false, 0);
    }
    return {m_nSpecialHeuristics, problem.m_bSafeMode != 0};
}
template std::pair<uint32_t, bool> TChessboard::FindDefaultHeuristics<true>(bool);
