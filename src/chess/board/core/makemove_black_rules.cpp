// Black's search rules applied by the move maker (see makemove_black_rules.h).
#include "chess/board/core/makemove_black_rules.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "chess/board/core/static_tables.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/threads/thread_info.h"

namespace black_move_rules {

void CheckGlobalRegister(TChessboard& b)
{
    if (!g_globalRegisters) return;
    if (b.m_pStack && b.GetThreadInfo().QuickerMateAcceptsRegisterMatesBeyondDepth())
        b.ShouldUseGlobalRegister<2, false>();
    else
        b.ShouldUseGlobalRegister<0, false>();
}

void CountPromotion(TChessboard& b)
{
    if ((b.m_wState2 & BLACK_PROMOTIONS) != BLACK_PROMOTIONS) ++b.m_wState2;
}

void FollowMovedFigure(TChessboard& b, const TMove& move)
{
    const uint32_t word = b.m_nSpecialHeuristics;
    if (word & TChessboard::SH_DONTLETFIGUREUNBLOCK) {
        // The first entry that holds the from-square, found on the eight entries at once: the
        // lowest byte flagged by the zero-byte test of the entries xor the from-square is
        // exactly the first equal entry (a false flag can only follow a true one).
        static_assert(sizeof b.m_arDLFUSquares == 8 && std::endian::native == std::endian::little);
        constexpr uint64_t ones = 0x0101010101010101ull;
        uint64_t entries;
        std::memcpy(&entries, b.m_arDLFUSquares, sizeof entries);
        const uint64_t x = entries ^ (ones * move.from);
        if (const uint64_t equal = (x - ones) & ~x & (ones << 7))
            b.m_arDLFUSquares[std::countr_zero(equal) >> 3] = move.to;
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
        b.m_wState2 |= b.GetThreadInfo().m_nSaveQueenRookParam ? MAJOR_LOST_RECAPTURE_PENDING : MAJOR_LOST;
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
    if (((word & TChessboard::SH_KEEPKINGONTHEEDGE) && (info.m_bKeepKingOnEdgeStrict ? !corner : edge >= 1)) ||
        ((word & TChessboard::SH_KEEPKINGWITHINEXTEDGE) && edge >= 2))
        b.m_wState2 |= EDGE_BROKEN;
    if (!(b.m_wState2 & EDGE_BROKEN)) return;
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
    info.m_shEdgeM = (uint16_t)std::max(1, b.m_nPliesLeft - 2 * info.m_shEdgeD);
}

}  // namespace black_move_rules

namespace black_move_rules {

namespace {

// Whether White's move before Black's promoted or took a piece. The promotion shows in the
// parent's last move. A capture shows only on the node before White's move: a parent without
// a parent of its own (a search begun with Black to move) leaves it unknown, and it does not
// count; a null move takes nothing, whatever stood on its square.
bool WhitesMoveChangedMaterial(const TChessboard& b)
{
    const TChessboard* parent = b.m_pParent;
    if (!parent) return false;
    const TMove& white = parent->m_lastMove;
    if (white.promotion & PT_MASK) return true;
    return parent->m_pParent && !white.IsNull() && parent->m_pParent->m_arBoard[white.to] != 0;
}

// Whether one black pawn, plain or held, attacks both squares: they stand on one rank two files
// apart and the pawn between them a rank up.
// - One pawn must attack both (a fork), not two pawns one square each: this step is where the
//   mark is set, and it lifts the rule only for a fork; the classification's account of what
//   its callers do puts the same set-up more loosely (both squares attacked by black pawns),
//   and the narrower form of the step that sets the mark is kept.
// - A pin does not take the attack away. The queen is the only white piece that can pin the
//   pawn here (the minor piece is off the board for the test, and White has no rook), and a
//   pinned pawn still takes her along the pin line. Leaving the line frees the pawn to take
//   the minor piece, so White keeps both only with a safe square for her left on the pin line,
//   which the edge of the board or squares taken or attacked can deny. A rule that forbids
//   losing any figure must stay off wherever one may still be lost.
bool OneBlackPawnAttacksBoth(const TChessboard& b, int a, int c)
{
    if ((a >> 3) != (c >> 3) || (a >> 3) > 5 || std::abs((a & 7) - (c & 7)) != 2) return false;
    return IsBlackPawnCode(b.m_arBoard[(a + c) / 2 + 8]);
}

}  // namespace

void SetUpSingleQueenMateAfterBlackMove(TChessboard& b, unsigned char captured)
{
    const unsigned char* c = b.m_arPieceCount;
    if (b.m_nPliesLeft < 10 || b.m_byMode != 1 || c[TChessboard::PC_WQ] != 1 || c[TChessboard::PC_WR] ||
        c[TChessboard::PC_WP] || !b.m_pStack)
        return;
    if (!captured && !WhitesMoveChangedMaterial(b)) return;
    TThreadInfo& info = b.GetThreadInfo();
    if (info.m_bSingleQueenMateBlocked1 || info.m_bSingleQueenMateBlocked2 || info.m_nQuickerMateNesting) return;
    const uint32_t word = b.m_nSpecialHeuristics;
    if (word & TChessboard::SH_SINGLEQUEENMATE) {
        CheckGlobalRegister(b);
        return;
    }
    if (word & TChessboard::SH_FINDFORCEDMATE) return;
    const int minors = c[TChessboard::PC_WB] + c[TChessboard::PC_WN];
    if (minors == 0) {
        if (!b.IsPositionTypeSQM<false>()) return;
        b.GetSQMSetBlockedPieces(info.m_setSQMFixedPieces, info.m_setSQMUndefendedPawns);
        CheckGlobalRegister(b);
        b.m_nHeuristicsParams = b.CalcHeuristicsParams<true>();
        return;
    }
    if (minors != 1) return;
    char square = -1;
    const unsigned char piece = b.TakeOffMinorWhitePiece(square);
    if (!piece) return;
    if (b.IsPositionTypeSQM<false>()) {
        // The classification has just switched the single-queen-mate search on, judging the
        // board without the minor piece. That search drives a lone queen, and the piece goes
        // back on the board: the switch goes off again, and the line is marked instead as one
        // whose queen would mate alone, with every white figure kept.
        b.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_SINGLEQUEENMATE;
        b.m_wState2 |= QUEEN_FREED;
        const int queen = b.WhiteQueenSquare();
        if (queen < 0 || !OneBlackPawnAttacksBoth(b, queen, (unsigned char)square))
            b.m_nSpecialHeuristics |= TChessboard::SH_DONTLOSEANYFIGURES;
        b.m_nHeuristicsParams = b.CalcHeuristicsParams<true>();
    }
    b.RestorePiece(square, piece);
}

}  // namespace black_move_rules
