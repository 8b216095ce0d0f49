// The sea-snake rules for running black pawns whose promotion square a white rook covers:
// after the rook (or another white figure) has swept the promoted piece it goes back, to the
// return square when it came from there, else the way it came; the quick mates these
// positions allow are probed first.

#include <cstdlib>

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/sea_snake/sea_snake_moves_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"

namespace sea_snake {

namespace {

// The black pawns on the second rank that could move on: the square below them empty, or a
// white piece to take diagonally below. A pawn held by the no-advance mark is one of them only
// by a capture, since it never steps forward.
int SecondRankPawns(const TChessboard& node)
{
    int count = 0;
    for (int s = 8; s < 16; ++s) {
        if (!IsBlackPawnCode(node.m_arBoard[s])) continue;
        const int f = s & 7;
        const bool push = node.m_arBoard[s - 8] == 0 && !IsHeldBlackPawnCode(node.m_arBoard[s]);
        if (push || (f > 0 && (node.m_arBoard[s - 9] & WHITE)) ||
            (f < 7 && (node.m_arBoard[s - 7] & WHITE)))
            ++count;
    }
    return count;
}

// Whether the White move that led to the Black-to-move node `x` took the piece Black had just
// promoted on that square.
bool IsPromotedCapture(const TChessboard* x)
{
    if (!x || !x->m_pParent || !x->m_pParent->m_pParent) return false;
    const TMove white = x->m_lastMove, black = x->m_pParent->m_lastMove;
    return !white.IsNull() && !black.IsNull() && IsPromotion(black) && white.to == black.to &&
           x->m_pParent->m_arBoard[white.to] != 0;
}

// The king's probes: a king step off the first rank after which a quicker mate exists, looked
// up with the heuristic's bit cleared (its parameters kept).
bool KingProbesMate(TChessboard& node)
{
    const int king = node.WhiteKingSquare();
    TMove moves[16];
    const unsigned char n = node.FindMovesWhiteKing<false, false>(static_cast<char>(king & 7), static_cast<char>(king >> 3), moves);
    const uint32_t word = node.m_nSpecialHeuristics;
    node.m_nSpecialHeuristics &= ~static_cast<uint32_t>(TChessboard::SH_SEASNAKE);
    bool mate = false;
    for (unsigned char i = 0; i < n && !mate; ++i)
        if ((moves[i].to >> 3) != 0) mate = node.LookForQuickerMateAfter<0, 13, true, 0>(moves[i]);
    node.m_nSpecialHeuristics = word;
    return mate;
}

// The suspended quicker-mate probe of the return rules, then the king's probes when the king
// stands on the first rank and a black pawn of the second rank can still move.
bool ReturnProbesMate(TChessboard& node)
{
    {
        THeuristicsWordScope suspend(node);
        suspend.Set(node.m_nSpecialHeuristics & ~static_cast<uint32_t>(TChessboard::SH_SEASNAKE));
        if (node.LookForQuickerMate<0, 11, true, true>()) return true;
    }
    return (node.WhiteKingSquare() >> 3) == 0 && SecondRankPawns(node) > 0 && KingProbesMate(node);
}

TMove Move(int from, int to)
{
    return TMove{static_cast<unsigned char>(from), static_cast<unsigned char>(to), 0, 0};
}

// The way back of the figure that took on `d` coming from `o`: when the White move one full
// move before that capture (`before`, the node it led to) was itself the capture of a promoted
// piece ending on `o`, from a square other than `d`, and the line from there to `d` is open,
// the figure goes all the way back to that square; otherwise to `o`.
TMove SweepBack(const TChessboard& node, const TChessboard* before, int o, int d)
{
    const TMove previous = before ? before->m_lastMove : TMove{};
    const bool longer = IsPromotedCapture(before) && previous.to == o && previous.from != d &&
                        LineBetweenEmpty(node, previous.from, d);
    return Move(d, longer ? previous.from : o);
}

}  // namespace

bool RunSeaSnakeRookRules(TChessboard& node, int pendulum, TMove* out, uint16_t& result)
{
    const TChessboard::TSeaSnakeInfo& info = node.GetThreadInfo().m_seaSnakeInfo;
    if (node.GetThreadInfo().m_nQuickerMateNesting == 0 &&
        node.IsQuickMateAfterPromoInSeaSnakeWithSweepingRook(static_cast<signed char>(pendulum))) {
        result = MATE_PROVEN;
        return true;
    }
    const TChessboard* p1 = node.m_pParent;
    if (!p1) return false;
    const TChessboard* p0 = p1->m_pParent;
    const TChessboard* pp = p0 ? p0->m_pParent : nullptr;
    const TChessboard* earlier = pp && pp->m_pParent ? pp->m_pParent->m_pParent : nullptr;
    const TMove whiteLast = p1->m_lastMove;
    const int ret = info.m_cForcingReturnPiece;
    const unsigned char retCode = static_cast<unsigned char>(info.m_cForcingReturnPieceCode);
    // Back to the return square.
    if (IsSquare(ret) && whiteLast.to != ret && (IsPromotedCapture(p1) || IsPromotedCapture(pp)) &&
        node.m_arBoard[whiteLast.to] == retCode &&
        node.WouldWhiteMoveBeValid(static_cast<char>(whiteLast.to), static_cast<char>(ret))) {
        if (ReturnProbesMate(node)) {
            result = MATE_PROVEN;
            return true;
        }
        out[0] = Move(whiteLast.to, ret);
        result = 1;
        return true;
    }
    // The sweep back.
    if (IsPromotedCapture(p1) && IsWhiteFigure(node.m_arBoard[whiteLast.to])) {
        if (ReturnProbesMate(node)) {
            result = MATE_PROVEN;
            return true;
        }
        const int o = whiteLast.from, d = whiteLast.to;
        if (!LineBetweenEmpty(node, o, d)) return false;
        out[0] = SweepBack(node, pp, o, d);
        result = 1;
        return true;
    }
    // A capture one or two full moves back.
    const TChessboard* capture = IsPromotedCapture(pp) ? pp : IsPromotedCapture(earlier) ? earlier : nullptr;
    if (!capture) return false;
    // The node Black's move after that capture led to.
    const TChessboard* x = capture == pp ? p0 : pp->m_pParent;
    const int o = capture->m_lastMove.from, d = capture->m_lastMove.to;
    if (x->m_chWhiteKingChecker != NO_SQUARE) {
        if (!IsWhiteFigure(node.m_arBoard[d]) || !LineBetweenEmpty(node, o, d)) return false;
        // The capture one full move before the swept one, seen from the swept capture's squares.
        const TChessboard* before = capture->m_pParent ? capture->m_pParent->m_pParent : nullptr;
        out[0] = SweepBack(node, before, o, d);
        result = 1;
        return true;
    }
    const int king = node.WhiteKingSquare();
    const int pawns = SecondRankPawns(node);
    // The king beside the rook that came back to the return square: a black figure the
    // promotion let loose must be mated or forced home within a few moves.
    if ((king >> 3) == 1 && IsSquare(ret) && std::abs((king & 7) - (ret & 7)) == 1 && pawns > 0 &&
        node.m_arBoard[ret] == retCode) {
        const uint16_t loose = node.AnyBlackFigureLetLooseInSeaSnakeSince(x->m_pParent);
        THeuristicsWordScope suspend(node);
        suspend.Set(node.m_nSpecialHeuristics & ~static_cast<uint32_t>(TChessboard::SH_SEASNAKE));
        if (node.FindMateOrForceReturn<1, 0, true, 5>(7, static_cast<signed char>(loose >> 8),
                                                      static_cast<signed char>(loose & 0xFF))) {
            result = MATE_PROVEN;
            return true;
        }
    }
    if ((king >> 3) == 0 && pawns > 0 && KingProbesMate(node)) {
        result = MATE_PROVEN;
        return true;
    }
    return false;
}

}  // namespace sea_snake
