// Companions of the white level: the search again under the strict edge heuristic, the proof
// of a mate found under one-colour play, the rook test of the sweeping-white-rook heuristic and
// the look-up of solved positions above a node.
#include "chess/board/core/chessboard.h"

#include <cstdlib>
#include <cstring>

#include "chess/board/core/static_tables.h"
#include "chess/search/mate_search/mate_search_impl.h"

using namespace mate_search;

namespace {

constexpr unsigned char BLACK_BISHOP = 0x84;

}  // namespace

// Narrows the search to lines that keep the king on the edge and runs FindMate_WhiteMoves again on
// the same node. The heuristics word, its params and the thread's strict flag are saved first and
// put back on both ways out.
template <bool bLog, int nMode>
signed char TChessboard::PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove()
{
    TThreadInfo& info = GetThreadInfo();
    const uint32_t word = m_nSpecialHeuristics, params = m_nHeuristicsParams;
    const uint8_t strict = info.m_bKeepKingOnEdgeStrict;
    ++info.m_nStrictFallbackNesting;
    m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
    const unsigned char* c = m_arPieceCount;
    // Tested only when White has no queen or rook and at most two minor pieces. The kings-near bit
    // is only added here, so one already set in the word stays set.
    if (!c[PC_WQ] && !c[PC_WR] && c[PC_WB] + c[PC_WN] <= 2) {
        // A white bishop or knight, not pinned to its king, attacks a square next to the black king.
        TCustomSetOfSquares<23> attackers;
        attackers.Clear();
        if (WhiteFiguresAttackingBlackKingNeighbourhood<false, false, 0>(attackers) > 0)
            m_nSpecialHeuristics |= SH_AREKINGSNEAR;
    }
    info.m_bKeepKingOnEdgeStrict = 1;
    // Must follow the changes to the heuristics word and the strict flag, so that the params are
    // calculated with the new settings in place.
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    signed char r;
    try {
        r = FindMate_WhiteMoves<bLog, nMode, false>(true);
    } catch (...) {
        // The counter and the strict flag belong to the thread and outlive this node, so an
        // exception must not leave them changed.
        --info.m_nStrictFallbackNesting;
        m_nSpecialHeuristics = word;
        m_nHeuristicsParams = params;
        info.m_bKeepKingOnEdgeStrict = strict;
        throw;
    }
    --info.m_nStrictFallbackNesting;
    m_nSpecialHeuristics = word;
    m_nHeuristicsParams = params;
    info.m_bKeepKingOnEdgeStrict = strict;
    return r > 0 ? r : 0;
}

// Puts an extra black bishop on each empty square of one colour in turn and demands a white mate
// every time. A single square without a mate refutes the proof.
template <bool bLog, int nMode>
bool TChessboard::FindMateByRemovingOneColorPlay()
{
    const unsigned char p = m_byFlags & 1;
    const unsigned char oneColour = m_byFlags & 3;
    m_byFlags &= (unsigned char)~3u;
    const uint32_t params = m_nHeuristicsParams;
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    // Taken after the two flag bits are cleared and the params recalculated, so each pass starts
    // from that state. giveUp therefore has to put both back by hand.
    const TChessboard copy = *this;
    auto giveUp = [&] {
        *this = copy;
        m_byFlags |= oneColour;
        m_nHeuristicsParams = params;
        return false;
    };
    for (unsigned i = 0; i < 32; ++i) {
        *this = copy;
        // The 32 squares of the removed bishop's colour, rank by rank from a1 upwards.
        const unsigned char s = (unsigned char)((i & 4) ? 2 * i + p : 2 * i + 1 - p);
        // With p = 0, i = 0 gives square 1 (b1) and i = 4 gives square 8 (a2). The bishop's
        // arrival is recorded as a move from its square to itself.
        m_lastMove = TMove{s, s, 0, 0};
        if (m_arBoard[s]) continue;
        m_arBoard[s] = BLACK_BISHOP;
        ++m_arPieceCount[PC_BB];
        // The new bishop may block the line of a checking piece, in which case the stored checker
        // no longer holds.
        if (m_chWhiteKingChecker != NO_SQUARE &&
            !IsSquareAttackedByBlack<false>(m_posWhiteKing.x, m_posWhiteKing.y))
            m_chWhiteKingChecker = NO_SQUARE;
        if (m_nPliesLeft >= 3 && !(m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) &&
            LookForQuickerMate<nMode, -1, true, true>())
            continue;
        if (FindMate_WhiteMoves<bLog, nMode, false>(true) <= 0) return giveUp();
    }
    return true;
}

// Returns the square of the black piece that the rook meets on its rank and that is pinned to the
// king, or 0 for none. Rook a5, king g8 and a piece on d5 give 4 * 8 + 3 = 35.
signed char TChessboard::WhiteRookAttacksBlackPinnedFigureInSWR(signed char rookSquare) const
{
    const int f = rookSquare & 7, r = rookSquare >> 3;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    if (kf == f) return 0;
    const int step = kf > f ? 1 : -1;
    // The walk goes towards the king's file but does not stop there, so a piece beyond it can also
    // be found.
    int x = f + step;
    while (x >= 0 && x <= 7 && !m_arBoard[r * 8 + x]) x += step;
    if (x < 0 || x > 7) return 0;
    const unsigned char piece = m_arBoard[r * 8 + x];
    if (!(piece & BLACK) || piece == BK) return 0;
    // A pin needs a shared line with the king: the same file or a diagonal. For d5 and g8 both
    // distances are 3.
    if (x != kf && std::abs(x - kf) != std::abs(r - kr)) return 0;
    if (r == kr) return 0;
    // Pieces on the edge are refused, except on the a or h file when the king stands on that same
    // file.
    if (g_arDistFromEdge64[r * 8 + x] == 0 &&
        !(g_arDistFromEdge64[kr * 8 + kf] == 0 && x == kf && (kf == 0 || kf == 7)))
        return 0;
    if (!InternalIsBlackPinned((char)x, (char)r, (char)f, (char)r)) return 0;
    return (signed char)(r * 8 + x);
}

// Packs the plies left at the ancestor into the low 16 bits and the result code into the byte
// above.
uint32_t TChessboard::IsOldPosAlreadySolved() const
{
    constexpr uint32_t NONE = (uint32_t)(unsigned char)TR_NOT_FOUND << 16;
    if (!m_pParent) return NONE;
    // Steps two plies at a time, so the same side is to move in each position examined. The walk
    // ends before a node that has the full task depth.
    for (const TChessboard* p = m_pParent->m_pParent; p; p = p->m_pParent ? p->m_pParent->m_pParent : nullptr) {
        if (p->m_nPliesLeft == m_nTaskPlies) break;
        // The look-up refuses short tasks, shallow nodes outside a quicker-mate search with an
        // allowance, positions the key cannot tell apart, and doubtful answers in the plain pass.
        const signed char code = (signed char)p->IsMateByTempReg<true, 0, false, false>(0xFFFF);
        // Other negative codes let the walk go on. The cast keeps the sign of -1 out of the top
        // byte: 5 plies and -1 give 0x00FF0005.
        if (code >= 0 || code == -1) return p->m_nPliesLeft | (uint32_t)(unsigned char)code << 16;
    }
    return NONE;
}

// The template bodies are in this .cpp, so a further nMode used elsewhere needs its own
// instantiation here.
template signed char TChessboard::PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove<false, 0>();
template signed char TChessboard::PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove<true, 0>();
template signed char TChessboard::PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove<false, 1>();
template signed char TChessboard::PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove<true, 1>();
template signed char TChessboard::PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove<false, 2>();
template signed char TChessboard::PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove<true, 2>();
template bool TChessboard::FindMateByRemovingOneColorPlay<false, 0>();
template bool TChessboard::FindMateByRemovingOneColorPlay<true, 0>();
template bool TChessboard::FindMateByRemovingOneColorPlay<false, 1>();
template bool TChessboard::FindMateByRemovingOneColorPlay<true, 1>();
template bool TChessboard::FindMateByRemovingOneColorPlay<false, 2>();
template bool TChessboard::FindMateByRemovingOneColorPlay<true, 2>();
