// The choice of the forced-mate pass: whether the root position is worth a narrow first pass of
// checks and mate threats, how deep it starts and how often the relaxation may raise it; the
// thread settings a level code stands for, the swap of the edge heuristic for the
// surrounded-king one before a forced-mate run, and the counts around the two kings that the
// choice and the skip-passive test read.
#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Material as the relaxation counts it: 9 per queen, 5 per rook, 3 per minor piece, 1 per pawn,
// from the piece counts, which leave out a pawn held by the no-advance mark.
int Material(const unsigned char* c, int colour)
{
    return 9 * c[TChessboard::PC_WQ + colour] + 5 * c[TChessboard::PC_WR + colour] +
           3 * c[TChessboard::PC_WB + colour] + 3 * c[TChessboard::PC_WN + colour] +
           c[TChessboard::PC_WP + colour];
}

using B = TChessboard;

bool IsPawn(unsigned char p) { return (p & PT_MASK) == PT_PAWN; }

int WhiteFigureCount(const unsigned char* c) { return c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN]; }
int BlackFigureCount(const unsigned char* c) { return c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN]; }

// The men by the piece counts, the two kings included: the choice weighs the sum of the counts,
// and a pawn held by the no-advance mark, which has no count, is not among them.
int AllMen(const unsigned char* c)
{
    int n = 2;
    for (int i = 0; i < 10; ++i) n += c[i];
    return n;
}

// The pieces in the box of `radius` files and ranks around the black king, the king's own
// square left out (as if the king were taken off), that pass `keep`.
template <class Keep>
int AroundBlackKing(const TChessboard& b, int radius, Keep keep)
{
    const int bk = b.BlackKingSquare();
    int n = 0;
    for (int r = RankOf(bk) - radius; r <= RankOf(bk) + radius; ++r)
        for (int f = FileOf(bk) - radius; f <= FileOf(bk) + radius; ++f)
            if (OnBoard(f, r) && Sq(f, r) != bk && b.m_arBoard[Sq(f, r)] && keep(b.m_arBoard[Sq(f, r)])) ++n;
    return n;
}

bool Black(unsigned char p) { return (p & BLACK) != 0; }
bool BlackNonPawn(unsigned char p) { return (p & BLACK) && !IsPawn(p); }
bool BlackPawn(unsigned char p) { return (p & BLACK) && IsPawn(p); }
// White's pieces other than pawns; the white king counts.
bool WhiteNonPawn(unsigned char p) { return (p & WHITE) && !IsPawn(p); }

// The black king stands alone among Black's pieces (pawns counted only with `pawns`) in the
// box of `radius` around it.
bool BlackKingAloneInBox(const TChessboard& b, int radius, bool pawns)
{
    return AroundBlackKing(b, radius, pawns ? Black : BlackNonPawn) == 0;
}

// Whether Black defends the square: one black piece other than the king, pinned pieces and
// batteries left out, is enough.
bool DefendedByBlack(const TChessboard& b, int sq)
{
    unsigned char list[32];
    return b.IsSquareAttackedByBlack3<B::EXCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH, B::EXCL_BATTERIES>(
               (char)FileOf(sq), (char)RankOf(sq), list) != 0;
}

// The first white piece of the code in square order; 255 when there is none.
int FirstSquareOfCode(const TChessboard& b, unsigned char code)
{
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == code) return sq;
    return 255;
}

// The relief a kept-blocked black figure gives: while the blocked-figure heuristic holds a
// list, the values of the listed figures standing next to the black king and covering its
// square. Such figures are likely to stay tied to their king, so they weigh less in Black's
// material.
int DLFURelief(const TChessboard& b)
{
    const TThreadInfo& info = b.GetThreadInfo();
    if (!(b.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) || !info.m_nDLFUCount) return 0;
    const int bk = b.BlackKingSquare();
    int sum = 0;
    for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i) {
        const unsigned char sq = b.m_arDLFUSquares[i];
        if (sq & 0x80) continue;  // an empty slot
        const unsigned char piece = b.m_arBoard[sq];
        if (!(piece & BLACK) || KingDistance(sq, bk) > 1) continue;
        if (b.IsSquareAttackedBy<B::INCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED, B::EXCL_BATTERIES>(
                (unsigned char)bk, sq))
            sum += s_arFigureValues[piece & PT_MASK];
    }
    return sum;
}

// Black's legal checks, found by White's generators on a copy with the colours swapped.
int BlackLegalChecks(const TChessboard& b)
{
    TChessboard swapped = b;
    swapped.SwapBlackAndWhite();
    swapped.FillKingInfo<false, false>(true);
    TMove moves[320];
    int n = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (!(swapped.m_arBoard[sq] & WHITE)) continue;
        TMove* end = swapped.FindMovesThatCheck<true>(moves, (unsigned char)sq);
        n += swapped.FilterOutIllegalWhiteMoves(moves, (unsigned char)(end - moves));
    }
    return n;
}

// White pawns that can move: nothing of a pawn's kind right in front, or a black piece to take
// diagonally in front.
int MobileWhitePawns(const TChessboard& b)
{
    int n = 0;
    for (int sq = 8; sq < 56; ++sq) {
        if (b.m_arBoard[sq] != WP) continue;
        const int f = FileOf(sq), r = RankOf(sq);
        bool mobile = !IsPawn(b.m_arBoard[sq + 8]);
        for (int df = -1; df <= 1 && !mobile; df += 2)
            mobile = OnBoard(f + df, r + 1) && (b.m_arBoard[Sq(f + df, r + 1)] & BLACK);
        n += mobile;
    }
    return n;
}

}  // namespace

unsigned char TChessboard::WhiteFiguresOnTheOtherSideOfTheChessboard() const
{
    unsigned char n = 0;
    for (int sq = 32; sq < 64; ++sq)
        if ((m_arBoard[sq] & 0x5C) >= 0x44) ++n;
    return n;
}

template <bool Reserved>
unsigned char TChessboard::HowManyAroundAttackedByBlack(char square) const
{
    unsigned char n = 0;
    for (int r = RankOf(square) - 1; r <= RankOf(square) + 1; ++r)
        for (int f = FileOf(square) - 1; f <= FileOf(square) + 1; ++f)
            if (OnBoard(f, r) && IsSquareAttackedByBlack<true>((char)f, (char)r)) ++n;
    return n;
}

template <TChessboard::EInclPinned InclPinned>
void TChessboard::GetBlackAttackersOfNeighborhood(TCustomSetOfSquares<64>& set, char square) const
{
    set.Clear();
    unsigned char list[32];
    for (int f = FileOf(square) - 1; f <= FileOf(square) + 1; ++f)
        for (int r = RankOf(square) - 1; r <= RankOf(square) + 1; ++r) {
            if (!OnBoard(f, r)) continue;
            const unsigned char n =
                IsSquareAttackedByBlack3<INCL_KING, InclPinned, ALL_ATTACKERS, EXCL_BATTERIES>(
                    (char)f, (char)r, list);
            for (unsigned char i = 0; i < n; ++i) set.Insert(list[i] & ATTACKER_SQUARE);
        }
}

unsigned char TChessboard::HowManyAroundAttackedByWhite(char file, char rank) const
{
    unsigned char n = 0;
    for (int i = 0; i < 8; ++i) {
        const int f = file + g_arNeighbourhoodDiffsX[i], r = rank + g_arNeighbourhoodDiffsY[i];
        if (OnBoard(f, r) && IsSquareAttackedByWhite<true>((char)f, (char)r)) ++n;
    }
    return n;
}

void TChessboard::InitFFMPartiallyWithOtherHeuristics(unsigned short code)
{
    TThreadInfo& info = GetThreadInfo();
    const int g = code & 0xFF, h = code >> 8;
    info.m_nFFMWidth = 1;  // captures around the black king are candidates
    info.m_cFFMOtherHeuristics = -1;
    info.m_nFFMLevel = 2;
    if (g < 2) {
        // No raise; the level stays 2 plus the high byte.
        info.m_nFFMExtraLevels = 0;
    } else {
        // The raises, and level 3 against a king White already surrounds.
        info.m_nFFMExtraLevels = (unsigned char)(g == 2 && h == 0 ? 1 : g);
        const int bk = BlackKingSquare();
        bool blackNear = false;
        int whiteNear = 0;
        bool heavyNear = false;
        for (int r = RankOf(bk) - 2; r <= RankOf(bk) + 2; ++r)
            for (int f = FileOf(bk) - 2; f <= FileOf(bk) + 2; ++f) {
                if (!OnBoard(f, r) || Sq(f, r) == bk) continue;
                const unsigned char p = m_arBoard[Sq(f, r)];
                if (p & BLACK) blackNear = true;
                if ((p & WHITE) && (p & PT_MASK) != PT_PAWN) {
                    ++whiteNear;
                    heavyNear |= (p & 0x48) == 0x48;
                }
            }
        if ((m_arPieceCount[PC_WQ] >= 1 && !blackNear) || (whiteNear >= 4 && heavyNear)) info.m_nFFMLevel = 3;
    }
    // The start level, at most three raises from level 3, never beyond level 9.
    info.m_nFFMLevel = (unsigned char)(info.m_nFFMLevel + h);
    info.m_nFFMBaseLevel = info.m_nFFMLevel;
    if (info.m_nFFMLevel == 3 && info.m_nFFMExtraLevels == 4) info.m_nFFMExtraLevels = 3;
    if (info.m_nFFMLevel + info.m_nFFMExtraLevels >= 10)
        info.m_nFFMExtraLevels = (unsigned char)(9 - info.m_nFFMLevel);
}

bool TChessboard::MakeAdjustmentInFFMPartiallyWithOtherHeuristics()
{
    const TThreadInfo& info = GetThreadInfo();
    if (info.m_nFFMCustomRelaxations || !(m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) || !info.m_bKeepKingOnEdgeStrict)
        return false;
    const unsigned char* c = m_arPieceCount;
    const int figures = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    const bool queenAndBishop = c[PC_WQ] == 1 && c[PC_WB] == 1 && figures == 2;
    const bool outweighed = !c[PC_WQ] && !c[PC_WR] && (c[PC_BQ] || c[PC_BR]) && Material(c, 0) < Material(c, 1);
    if (!queenAndBishop && !outweighed) return false;
    m_nSpecialHeuristics = (m_nSpecialHeuristics & ~(uint32_t)SH_KEEPKINGONTHEEDGE) | SH_ASSERTBLACKKINGSURROUNDED;
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    return true;
}

unsigned short TChessboard::ShouldUseFindForcedMate(short W, short B, unsigned char free) const
{
    // Positions that want the pass whatever else holds.
    if (const unsigned short v = IsFFMRecommendedAnyway(W, B, free))
        return (unsigned short)(v <= 255 ? v + 2 : v + 0x200);

    const unsigned char* c = m_arPieceCount;
    const int WQc = c[PC_WQ], WRc = c[PC_WR], WBc = c[PC_WB], WNc = c[PC_WN];
    const int BQc = c[PC_BQ], BRc = c[PC_BR], BBc = c[PC_BB], BNc = c[PC_BN];
    const int nW = WhiteFigureCount(c), nB = BlackFigureCount(c), men = AllMen(c);
    const int bk = BlackKingSquare();
    const TThreadInfo& info = GetThreadInfo();
    const bool limited = SingleWhiteRookWithLimitedEffect<true>();
    const int blackNeighbours = AroundBlackKing(*this, 1, Black);
    TCustomSetOfSquares<23> set{};

    // Block N: a king without flight squares against minor pieces (or one rook of little
    // use) that Black's heavy material does not outweigh.
    bool toQ = free != 0;
    if (!toQ && WQc + WRc != 0 && (!limited || B - DLFURelief(*this) < W)) toQ = true;
    if (!toQ && WBc + WNc + (limited ? 1 : 0) < 3) toQ = true;
    if (!toQ && men < 10) toQ = true;
    if (!toQ) {
        const unsigned char mt =
            ShouldUseFindForcedMateWithMateThreat(W, (short)(B + 2 * HowManyBlackPawnsBeforePromotion<true, false, false>()),
                                                  0, limited);
        return (unsigned short)(mt ? mt + 1 : 1);
    }

    // Block Q: the queen.
    bool toK = false;
    if (WQc) {
        if (IsFFMWithWhiteQueenAndBishop(W, B)) return 3;
        toK = true;
        if (blackNeighbours >= 5 && WQc + WRc == 1 && nW <= 3) {
            // With Black to move a queen that checks is passed over, and all of them while
            // the king is in double check.
            const bool blackToMove = (m_nPliesLeft & 1) == 0;
            bool safeCheck = false;
            for (int sq = 0; sq < 64 && !safeCheck; ++sq) {
                if (m_arBoard[sq] != WQ) continue;
                if (blackToMove && (m_chBlackKingChecker == 64 || m_chBlackKingChecker == sq)) continue;
                safeCheck = CanWhiteSafelyCheck<false, false, false, 1, false, false, false>((unsigned char)sq,
                                                                                              nullptr) != 0;
            }
            if (!safeCheck && BlackFiguresAttackingBlackKingNeighbourhood<false>(set) >= 3) {
                TCustomSetOfSquares<64> room{};
                AddSquaresAvailableForBlackKingAround((char)bk, room);
                if (room.Size() >= 29) return 4;
            }
        }
    }

    // Block K: a black king crowded by its own unblocked figures.
    if (toK) {
        if ((uint8_t)(nB - info.m_nRootBlockedBlackFigures) < 3) return 0;
        if (men < 13) return 0;
        if (AroundBlackKing(*this, 2, Black) == 0 && nW < 3) return 0;
        if (blackNeighbours >= 4 && 4 * B / 3 > W && GetFreeAroundBlackKing(nullptr) <= 1 &&
            BlackFiguresAttackingBlackKingNeighbourhood<true>(set) >
                WhiteFiguresAttackingBlackKingNeighbourhood<true, true, EXCL_PINNED>(nullptr))
            return 2;
    }

    // Block M: the material, Black's pawns near promotion and White's sure promotion
    // counted, a queen about to be lost not.
    const int Bp = B + 2 * HowManyBlackPawnsBeforePromotion<true, false, false>();
    const bool promotionSure = IsWhitePromotionSure_Internal<false>();
    bool exchangeOnly = false;
    const bool queenLost = WQc == 1 && IsWhiteQueenToBeCaptured<false>(exchangeOnly);
    int Wp = W + (promotionSure ? 8 : 0) - (queenLost ? 7 : 0);
    const bool corner = InCorner(bk);
    bool toT = corner ? !(Wp > Bp) : !(4 * Wp / 3 > Bp);

    // Block P: White is ahead; is the pass still of use?
    if (!toT) {
        const int rook = FirstSquareOfCode(*this, WR);
        const auto rookLimited = [&] { return rook < 64 && IsWhiteRookEffectLimited((char)rook); };
        // Absolutely pinned figures count for a pawn.
        TCustomSetOfSquares<23> pinned{};
        GetWhiteFiguresAbsolutelyPinned(pinned);
        for (int i = 0; i < pinned.Size(); ++i) Wp -= s_arFigureValues[m_arBoard[pinned[i]] & PT_MASK] - 1;
        // Without a queen a single rook (or none) weighs less, a hampered one less still.
        if (WQc == 0 && WRc <= 1) {
            Wp += WRc - 2;
            if (WRc == 1 && rookLimited()) Wp -= 2;
        }
        if (WQc == 0 && WRc == 1 && Wp <= Bp && rookLimited()) toT = true;
        else if (4 * Wp / 3 <= Bp) toT = true;
        // A light attack that can check or threaten at once.
        else if (Wp <= 8 && (CanWhiteCheck() || CanWhiteThreatMate<1, false, false>())) toT = true;
        // Black's many unblocked figures and its checks.
        else if (BQc > std::max<int>(0, info.m_arBlockedBlackFigures[0]) &&
                 BRc - std::max<int>(0, info.m_arBlockedBlackFigures[1]) >= 2 &&
                 BBc - std::max<int>(0, info.m_arBlockedBlackFigures[2]) >= 2 &&
                 BNc - std::max<int>(0, info.m_arBlockedBlackFigures[3]) >= 2 &&
                 (m_chWhiteKingChecker != NO_SQUARE || BlackLegalChecks(*this) > 1))
            toT = true;
        // Black would mate at once.
        else if (FindMoveThatMates4Black<true>() > 0) toT = true;
    }
    if (!toT) {
        const int rook = FirstSquareOfCode(*this, WR);
        // A rook or less against a shut king and White's mobile pawns.
        if (free == 0 && WQc == 0 && Bp >= Wp && WRc <= 1) {
            if (!c[PC_WP] || MobileWhitePawns(*this) < 3) return 2;
            if (5 * Wp / 4 <= Bp || BRc + BQc > 1 || (BRc + BQc == 1 && BBc + BNc > 2) ||
                (WRc == 1 && rook < 64 && IsWhiteRookEffectLimited((char)rook)))
                return 2;
        }
        // A queen short of material, checking badly or about to be lost.
        if (Wp < Bp && WQc == 1) {
            const int q = m_bWhiteFigureSquaresValid ? m_arWhiteFigureSquares[WFS_QUEEN]
                                                     : FirstSquareOfCode(*this, WQ);
            const bool noCheckNear =
                KingDistance(q, bk) == 2 &&
                CanWhiteSafelyCheck<false, false, false, 1, false, false, false>((unsigned char)q, nullptr) == 0;
            if (noCheckNear || queenLost) return queenLost ? 3 : 2;
        }
        // Black with too little to defend, or a king White already holds.
        if (nB < 2 || GetUnblockedBlackFigures() < 2) return 0;
        if (corner && GetFreeAroundBlackKing(nullptr) <= (promotionSure ? 1 : 0)) return 0;
        if (Wp > Bp && WQc + WRc >= 2 && GetFreeAroundBlackKing(nullptr) == 0 &&
            WQc + WRc - WhiteRooksWithLimitedEffect() > 1)
            return 0;
        if (!(3 * Bp / 2 > Wp) &&
            WhiteFiguresAttackingBlackKingNeighbourhood<true, false, EXCL_PINNED>(nullptr) >= 5)
            return 0;
    }

    // Block T: the threats.
    if (WBc == 0) {
        if (2 * Wp >= B) return 0;  // the material passed in, without Black's pawns near promotion
        if (WQc + WRc + WNc < 2) return 0;
        if (WQc >= 1 && (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) && info.m_nDLFUCount > 3) return 0;
    }
    if (const unsigned char mt = ShouldUseFindForcedMateWithMateThreat((short)Wp, (short)Bp, free, limited))
        return (unsigned short)(mt + 1);
    if (Wp > 8) return 1;
    if (CanWhiteCheck() || CanWhiteThreatMate<1, false, false>()) return 3;
    return 1;
}

unsigned short TChessboard::IsFFMRecommendedAnyway(short W, short B, unsigned char free) const
{
    const unsigned char* c = m_arPieceCount;
    const int WQc = c[PC_WQ], WRc = c[PC_WR], WBc = c[PC_WB], WNc = c[PC_WN], WPc = c[PC_WP];
    const int BQc = c[PC_BQ], BRc = c[PC_BR];
    const int nW = WhiteFigureCount(c), nB = BlackFigureCount(c);
    const int bk = BlackKingSquare();

    // Black's heavy pieces outweigh White and give checks.
    if (W < B && BQc + BRc >= 2 &&
        (m_chWhiteKingChecker != NO_SQUARE || CanBlackSafelyCheck<true, 0, false, true>(nullptr, -1) > 3))
        return 2;
    // Black pawns on their last two ranks.
    int n = 0;
    for (int sq = 0; sq < 16; ++sq) n += BlackPawn(m_arBoard[sq]);
    if (B + (nW >= 2 ? 2 * n : 0) < W) return 0;
    if (3 * n + B > 2 * W && n >= 3 && (nW >= 2 || (nW == 1 && IsWhitePromotionSure_Internal<false>())))
        return 1;

    const auto safeCheckAnywhere = [&] {
        return CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(255, nullptr) != 0;
    };
    if (WQc >= 1) {
        // A cornered king.
        if (InCorner(bk)) return BlackKingAloneInBox(*this, 3, false) && nW > 3 ? 1 : 0;
        // One working heavy piece and few white pieces near a king with room.
        if (free >= 2) {
            int blockedRooks = 0;
            for (int sq = 0; sq < 64; ++sq)
                if (m_arBoard[sq] == WR && IsWhiteRookBlocked<true>((char)sq)) ++blockedRooks;
            if (WQc + WRc - blockedRooks == 1 && AroundBlackKing(*this, 3, WhiteNonPawn) <= 2 &&
                nW + WPc + 1 >= 4) {
                int blockedFigures = 0;
                for (int sq = 0; sq < 64; ++sq)
                    if ((m_arBoard[sq] & WHITE) && !IsPawn(m_arBoard[sq]) && (m_arBoard[sq] & PT_MASK) != PT_KING &&
                        IsWhiteFigureBlocked<true>((char)sq))
                        ++blockedFigures;
                if (nW - blockedFigures > 1) return 1;
            }
        }
        // A defended black pawn shelter and a defended figure beside the king.
        if (free >= 1 && W + W / 3 < B) {
            int pawns = 0;
            for (int r = RankOf(bk) - 1; r <= RankOf(bk) + 2; ++r)
                for (int f = FileOf(bk) - 2; f <= FileOf(bk) + 2; ++f)
                    if (OnBoard(f, r) && BlackPawn(m_arBoard[Sq(f, r)]) && DefendedByBlack(*this, Sq(f, r))) ++pawns;
            if (pawns >= 3) {
                int figures = 0;
                for (int r = RankOf(bk) - 1; r <= RankOf(bk) + 1; ++r)
                    for (int f = FileOf(bk) - 1; f <= FileOf(bk) + 1; ++f)
                        if (OnBoard(f, r) && Sq(f, r) != bk && BlackNonPawn(m_arBoard[Sq(f, r)]) &&
                            DefendedByBlack(*this, Sq(f, r)))
                            ++figures;
                if (figures >= 1 && nW >= 2)
                    return (unsigned short)(2 - (CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>() ? 1 : 0));
            }
        }
        // A crowded board with Black's queens hemmed in.
        if (W <= B && free <= 1 && nW >= 4 && AllMen(c) >= free + 22) {
            bool queensLimited = true;
            for (int sq = 0; sq < 64 && queensLimited; ++sq)
                if (m_arBoard[sq] == BQ) queensLimited = IsBlackQueenEffectLimited((char)sq);
            if (queensLimited) return 1;
        }
        // A king on the edge among its own pieces.
        if (g_arDistFromEdge64[bk] != 0 || nW < 2) return 0;
        if (AroundBlackKing(*this, 1, Black) >= 3 && AroundBlackKing(*this, 2, Black) > 6) return 1;
        // A closely covered field, pawns around the king, heavy pieces on both sides and
        // no safe check yet.
        TCustomSetOfSquares<23> defenders{};
        if (GetIndicatorOfBlackKingNeighborhood() >= 5 && AroundBlackKing(*this, 1, BlackPawn) >= 1 &&
            AroundBlackKing(*this, 2, BlackPawn) >= 2 && nW + nB >= 9 && WQc + WRc + BQc + BRc >= 5 &&
            WhiteFiguresAttackingBlackKingNeighbourhood<true, false, EXCL_PINNED>(nullptr) >= 3 &&
            BlackFiguresAttackingBlackKingNeighbourhood<true>(defenders) >= 3 && !safeCheckAnywhere())
            return 3;
        // A central white king against a black queen and many figures, a pawn about to
        // promote and no safe check.
        const int wk = WhiteKingSquare();
        bool pawnOn7th = false;
        for (int sq = 48; sq < 56; ++sq) pawnOn7th |= m_arBoard[sq] == WP;
        if ((wk == 27 || wk == 28 || wk == 35 || wk == 36) && BQc >= 1 && nB >= 5 && nW <= 3 && n >= 2 &&
            pawnOn7th && CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1) != 0 && !safeCheckAnywhere())
            return 0x302;
        return 0;
    }

    // Two rooks.
    if (WRc != 2) return 0;
    if (WBc + WNc >= 3 && AroundBlackKing(*this, 1, WhiteNonPawn) < 3) return 1;
    if (WBc + WNc >= 2) {
        unsigned char rooks[2] = {255, 255};
        if (m_bWhiteFigureSquaresValid) {
            rooks[0] = m_arWhiteFigureSquares[WFS_ROOK];
            rooks[1] = m_arWhiteFigureSquares[WFS_ROOK + 1];
        } else {
            for (int sq = 0, k = 0; sq < 64 && k < 2; ++sq)
                if (m_arBoard[sq] == WR) rooks[k++] = (unsigned char)sq;
        }
        for (const unsigned char rook : rooks) {
            if (rook > 63 || !WhiteRookLikeControlsLineNearBlackKing<false, false>((char)rook)) continue;
            int score = WhiteFiguresAttackingBlackKingNeighbourhood<true, true, EXCL_PINNED>(nullptr);
            TCustomSetOfSquares<23> attackers{};
            WhiteFiguresAttackingBlackKingNeighbourhood<true, true, EXCL_PINNED>(&attackers);
            for (int sq = 0; sq < 64; ++sq)
                if ((m_arBoard[sq] & WHITE) && !attackers.Contains((unsigned char)sq) &&
                    CanWhitePieceCheck<true, true, false>((unsigned char)sq))
                    ++score;
            if (KingDistance(WhiteKingSquare(), bk) == 3) ++score;
            if (score >= 3) {
                if (B >= 2 * W - 2) return 2;
                return GetFreeAroundBlackKing(nullptr) > 3 ? 2 : 1;
            }
            break;
        }
    }
    if (free == 0 && BQc >= 1 && BQc + BRc >= 2 && WBc + WNc >= 2 && AroundBlackKing(*this, 1, Black) >= 5)
        return 1;
    return 0;
}

unsigned char TChessboard::ShouldUseFindForcedMateWithMateThreat(short W, short B, unsigned char,
                                                                 bool limited) const
{
    const unsigned char* c = m_arPieceCount;
    const int WQc = c[PC_WQ], WRc = c[PC_WR], WBc = c[PC_WB], WNc = c[PC_WN], WPc = c[PC_WP];
    const int BQc = c[PC_BQ], BRc = c[PC_BR];
    const int nW = WhiteFigureCount(c);
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    const int kings = KingDistance(wk, bk);

    // Minor pieces only, and no sure promotion.
    if (WQc + WRc == 0 && !IsWhitePromotionSure_Internal<false>()) {
        bool advancedPawn = false;
        for (int sq = 48; sq < 64; ++sq) advancedPawn |= m_arBoard[sq] == WP;
        return nW > 2 || 5 * W / 2 > B || advancedPawn ? 2 : 4;
    }
    // A single rook (a queen only when its checks will not count).
    const bool pawnsAllow =
        WPc == 0 || (RankOf(bk) == 0 && BQc >= 1 && BQc + BRc >= 3 && 3 * W / 2 < B);
    if (pawnsAllow && (WQc == 0 || IsEffectOfWhiteQueensMinorInFFM()) && WRc == 1 && WBc + WNc <= 2)
        return WBc + WNc + WQc >= 2 || 5 * W / 2 > B ? 2 : 4;
    // Far behind in material.
    if (2 * W < B && nW <= 3) return WQc == 0 ? 3 : 2;
    // Minor pieces and at most two rooks around a king Black does not defend.
    const int relief = DLFURelief(*this);
    if (!(relief != 0 && B - relief <= W)) {
        if (WQc == 0 && WRc <= 2 && WBc + WNc + (kings == 2 ? 1 : 0) >= 3) {
            const unsigned char v = WRc < 2 ? 3 : 2;
            if (!InCorner(bk)) return v;
            if (BlackKingAloneInBox(*this, 2, false)) {
                TCustomSetOfSquares<23> defenders{};
                const unsigned char d = BlackFiguresAttackingBlackKingNeighbourhood<false>(defenders);
                if (d == 0) return v;
                if (d == 1) {
                    const char a = (char)defenders[0];
                    if (CanBlackAttackerBeAdvantageouslyCapturedOrBlocked(a, SquareAttackedByInNeighborhoodOf(a, (char)bk)))
                        return v;
                }
            }
        }
        if (WQc == 0 && limited) return 2;
    }
    // Black's material and the kings' surroundings.
    if (B >= 2 * W - 2) return 1;
    if (B > 36 || (kings == 2 && HowManyFreeAroundWhiteKing<false, false>() < 3)) return 1;
    if (B >= 35 && HowManyAttacksInBlackKingNeighborhood<EXCL_PINNED, EXCL_BATTERIES, 0>() < 4) return 1;
    if (WQc + WRc == 0) return 1;
    if (WQc >= 1) return 0;
    if (3 * W / 2 > B) return 0;
    if (WRc != 1) return 0;
    if (WBc + WNc + WPc < 3) return 1;
    if (WBc + WNc != 2) return 0;
    // White's pieces within reach of the black king.
    int near = kings <= 4 ? 1 : 0;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char p = m_arBoard[sq];
        if (p == WB || p == WR || p == WQ) ++near;
        else if (p == WN && KingDistance(sq, bk) <= 5) ++near;
    }
    return near < 3 ? 1 : 0;
}

bool TChessboard::IsFFMWithWhiteQueenAndBishop(short W, short B) const
{
    const unsigned char* c = m_arPieceCount;
    if (c[PC_WQ] < 1 || c[PC_WR] + c[PC_WN] + c[PC_WP] != 0 || c[PC_BB] < 1 || WhiteFigureCount(c) != 2 ||
        B < 3 * W / 2)
        return false;
    TCustomSetOfSquares<23> set{};
    const int a = WhiteFiguresAttackingBlackKingNeighbourhood<false, false, EXCL_PINNED>(&set);
    if (BlackFiguresAttackingBlackKingNeighbourhood<true>(set) != 0 &&
        !(a >= 2 && BlackKingAloneInBox(*this, 3, true)))
        return false;
    return BlackKingAloneInBox(*this, 2, false);
}

bool TChessboard::IsEffectOfWhiteQueensMinorInFFM() const
{
    const unsigned char* c = m_arPieceCount;
    const int bk = BlackKingSquare();
    if (!InCorner(bk) || KingDistance(WhiteKingSquare(), bk) < 4 || WhiteFigureCount(c) > 3 || c[PC_BR] < 1 ||
        BlackFigureCount(c) < 2)
        return false;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_arBoard[sq] != BR || !BlackRookControlsBlackKingsNeighborhood((char)sq)) continue;
        return IsCenterControlledByBlack<true>() &&
               WhiteFiguresAttackingBlackKingNeighbourhood<true, true, EXCL_PINNED>(nullptr) < 2;
    }
    return false;
}

template unsigned char TChessboard::HowManyAroundAttackedByBlack<true>(char) const;
template void TChessboard::GetBlackAttackersOfNeighborhood<TChessboard::INCL_PINNED>(TCustomSetOfSquares<64>&,
                                                                                   char) const;
