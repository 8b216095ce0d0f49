// Black's search rules applied by the move maker (see makemove_black_rules.h).
#include "chess/board/core/makemove_black_rules.h"

#include <algorithm>

#include "chess/board/core/static_tables.h"
#include "chess/search/threads/thread_info.h"

namespace black_move_rules {

void CountPromotion(TChessboard& b)
{
    if ((b.m_wState2 & BLACK_PROMOTIONS) != BLACK_PROMOTIONS) ++b.m_wState2;
}

void FollowMovedFigure(TChessboard& b, const TMove& move)
{
    const uint32_t word = b.m_nSpecialHeuristics;
    if (word & TChessboard::SH_DONTLETFIGUREUNBLOCK)
        for (unsigned char& sq : b.m_arDLFUSquares)
            if (sq == move.from) {
                sq = move.to;
                break;
            }
    if (!(word & TChessboard::SH_KEYSQUARE) || !b.m_pStack) return;
    const unsigned char key = b.GetThreadInfo().m_chKeySquare;
    if (key >= 64 || KingDistance(move.from, key) != 1) return;
    // A promoted piece moved as a pawn.
    const unsigned char type = b.m_arBoard[move.to] & PT_MASK;
    if ((type != PT_ROOK && type != PT_QUEEN) || (move.to < 8 && (move.promotion & PT_MASK))) return;
    b.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_KEYSQUARE;
    b.m_wState2 &= (uint16_t)~KEY_SQUARE_ROUTE;
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
}

void NoteCapturedWhitePiece(TChessboard& b, const TMove& move, unsigned char captured)
{
    if (!(captured & WHITE)) return;
    const unsigned char type = captured & PT_MASK;
    if ((type == PT_ROOK || type == PT_QUEEN) && (move.promotion & DOUBTFUL_MARK) &&
        (b.m_nSpecialHeuristics & TChessboard::SH_SAVEQUEENROOK) && b.m_pStack) {
        b.m_wState2 |= b.GetThreadInfo().m_chSaveQueenRookMode ? MAJOR_LOST_RECAPTURE_PENDING : MAJOR_LOST;
        b.m_nHeuristicsParams = b.CalcHeuristicsParams<true>();
    }
    if (type != PT_PAWN && !(b.m_wState & WHITE_MUST_PROMOTE) && b.DoWhiteHaveToPromote())
        b.m_wState |= WHITE_MUST_PROMOTE;
}

void MarkWatchedKingMove(TChessboard& b, const TMove& move)
{
    if (!(move.promotion & DOUBTFUL_MARK) || !b.m_pStack) return;
    TThreadInfo& info = b.GetThreadInfo();
    const uint32_t word = b.m_nSpecialHeuristics;
    const int edge = g_arDistFromEdge64[move.to];
    const bool corner = InCorner(move.to);
    if (((word & TChessboard::SH_KEEPKINGONTHEEDGE) && (info.m_bDontLetKingMove ? !corner : edge >= 1)) ||
        ((word & TChessboard::SH_KEEPKINGWITHINEXTEDGE) && edge >= 2))
        b.m_wState2 |= EDGE_BROKEN;
    if (!(b.m_wState2 & EDGE_BROKEN)) return;
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
    info.m_shDeferCheckPlyLimit = (uint16_t)std::max(1, b.m_nPliesLeft - 2 * info.m_shDeferCheckMoves);
}

}  // namespace black_move_rules
