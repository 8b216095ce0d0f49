// Pieces of the choice of the forced-mate pass: the thread settings a level code stands for,
// the swap of the edge heuristic for the surrounded-king one before a forced-mate run, and the
// counts around the two kings that the choice and the skip-passive test read.
#include <algorithm>

#include "chess/board/attacks_impl.h"
#include "chess/board/chessboard.h"
#include "chess/board/static_tables.h"
#include "chess/search/thread_info.h"

namespace {

// Material as the relaxation counts it: 9 per queen, 5 per rook, 3 per minor piece, 1 per pawn.
int Material(const unsigned char* c, int colour)
{
    return 9 * c[TChessboard::PC_WQ + colour] + 5 * c[TChessboard::PC_WR + colour] +
           3 * c[TChessboard::PC_WB + colour] + 3 * c[TChessboard::PC_WN + colour] +
           c[TChessboard::PC_WP + colour];
}

}  // namespace

unsigned char TChessboard::WhiteFiguresOnTheOtherSideOfTheChessboard() const
{
    unsigned char n = 0;
    for (int sq = 32; sq < 64; ++sq)
        if ((m_arBoard[sq] & 0x5C) >= 0x44) ++n;
    return n;
}

template <bool B>
unsigned char TChessboard::HowManyAroundAttackedByBlack(char square) const
{
    unsigned char n = 0;
    for (int r = RankOf(square) - 1; r <= RankOf(square) + 1; ++r)
        for (int f = FileOf(square) - 1; f <= FileOf(square) + 1; ++f)
            if (OnBoard(f, r) && IsSquareAttackedByBlack<true>((char)f, (char)r)) ++n;
    return n;
}

template <TChessboard::EInclPinned P>
void TChessboard::GetBlackAttackersOfNeighborhood(TCustomSetOfSquares<64>& set, char square) const
{
    set.Clear();
    unsigned char list[32];
    for (int f = FileOf(square) - 1; f <= FileOf(square) + 1; ++f)
        for (int r = RankOf(square) - 1; r <= RankOf(square) + 1; ++r) {
            if (!OnBoard(f, r)) continue;
            const unsigned char n =
                IsSquareAttackedByBlack3<INCL_KING, P, ALL_ATTACKERS, EXCL_BATTERIES>((char)f, (char)r, list);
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
    // 1.
    info.m_nFFMWidth = 1;  // captures around the black king are candidates
    info.m_chFFMWithOtherHeuristics = -1;
    info.m_nFFMLevel = 2;
    if (g < 2) {
        // 2. No raise; the level stays 2 plus the high byte.
        info.m_nFFMExtraLevels = 0;
    } else {
        // 3-4. The raises, and level 3 against a king White already surrounds.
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
    // 5-7. The start level, at most three raises from level 3, never beyond level 9.
    info.m_nFFMLevel = (unsigned char)(info.m_nFFMLevel + h);
    info.m_nFFMBaseLevel = info.m_nFFMLevel;
    if (info.m_nFFMLevel == 3 && info.m_nFFMExtraLevels == 4) info.m_nFFMExtraLevels = 3;
    if (info.m_nFFMLevel + info.m_nFFMExtraLevels >= 10)
        info.m_nFFMExtraLevels = (unsigned char)(9 - info.m_nFFMLevel);
}

bool TChessboard::MakeAdjustmentInFFMPartiallyWithOtherHeuristics()
{
    const TThreadInfo& info = GetThreadInfo();
    if (info.m_nFFMCustomRelaxations || !(m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) || !info.m_bDontLetKingMove)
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

template unsigned char TChessboard::HowManyAroundAttackedByBlack<true>(char) const;
template void TChessboard::GetBlackAttackersOfNeighborhood<TChessboard::INCL_PINNED>(TCustomSetOfSquares<64>&,
                                                                                   char) const;
