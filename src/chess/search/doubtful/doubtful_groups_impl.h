#pragma once
// Private to the heuristic groups of the doubtful-mate verification: the facts of one reply
// that every group reads, and the groups defined in the group files.

#include <bit>
#include <cstdint>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/captured_piece.h"
#include "chess/search/doubtful/doubtful_impl.h"

namespace doubtful {

// The reply being judged (White to move on `node`, the reply its last move).
struct TGroupContext {
    TGroupContext(TChessboard& b, TCheck& c)
        : node(b), check(c), parent(b.m_pParent), info(b.m_pStack ? &b.GetThreadInfo() : nullptr),
          from(b.m_lastMove.from), to(b.m_lastMove.to), nullMove(b.m_lastMove.from == b.m_lastMove.to),
          captured(parent ? CapturedPiece(*parent, b.m_lastMove) : 0),
          moving(parent ? parent->m_arBoard[b.m_lastMove.from] : 0)
    {
    }
    TChessboard& node;
    TCheck& check;
    TChessboard* parent;
    // Null on a node without a node stack. Every node a search judges lives in its thread's
    // node stack, so only a bare node (a board set up outside any search: the board's own
    // checks, tests) has none, and with it no thread record: no heuristic parameters were set
    // for it and no probe has stack slots to play its moves in. The groups whose heuristic
    // rests on what a search put in the record (the kept-figure list, the key squares, the
    // main diagonal's figure, the king's region and its exceptions, the saved queen's
    // recapture) pass on there: guessing those would give a verdict under settings nobody
    // chose. The others read in its place what a fresh record holds, each heuristic's plain
    // form: no quicker-mate or doubtful search open, so no slack for the kings' distance; no
    // sea-snake turn-back; the don't-lose test counts figures only and allows no loss; the
    // promoted-figure test sets no mark (only the strict parameter makes White's next move
    // answer it, and no next move of a bare node is searched) and keeps White's promotion
    // escapes, as a root without a sure promotion does. Probes that play in the stack's slots
    // are left out.
    TThreadInfo* info;
    unsigned char from, to;   // the reply's squares
    bool nullMove;
    unsigned char captured;   // the piece the reply took (0 none; a pawn taken en passant too)
    unsigned char moving;     // the piece that made the reply
    uint32_t reason = 0;      // the reason code a verdict of 1 carries
};

// The side's queens, rooks, bishops and knights (inline: every group asks them).
inline int WhiteFigureCount(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    return c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WB] + c[TChessboard::PC_WN];
}
inline int BlackFigureCount(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    return c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] + c[TChessboard::PC_BB] + c[TChessboard::PC_BN];
}
bool IsFigure(unsigned char piece);
// The node the thread's search started at (the top of the line without a stack).
const TChessboard* RootOf(const TGroupContext& x);
// The men of the problem's starting position, which the material heuristics measure White's
// gains and losses against: counted when the search was prepared, from the problem's own
// position also when the search starts from a position reached by moves, or below the root
// (the best-defence search). A node without a prepared problem counts the search's root.
struct TStartCounts {
    int whiteFigures = 0, blackFigures = 0;  // queens, rooks, bishops and knights
    int whitePawns = 0, blackPawns = 0;
    int blackQueens = 0;
};
TStartCounts StartCounts(const TGroupContext& x);
// The piece White's last move took, read two nodes up: 0 for a quiet or null move, or where the
// line does not reach back far enough.
unsigned char TakenByWhite(const TGroupContext& x);
bool OnDiagonalThrough(int square, int through);
// -2 when White mates at once, else `otherwise`.
signed char MateInOneOr(const TGroupContext& x, signed char otherwise);
// -2 when White mates within three plies, else `otherwise`.
signed char Cap3Or(const TGroupContext& x, signed char otherwise);

// The first tests of the groups that most heuristics words carry, asked by the dispatch before
// it calls the group: each is false only where its group passes on at once, without touching
// the node or the check, so the call is skipped there.
inline bool PromotedQueenMayAct(const TGroupContext& x)
{
    const TChessboard& b = x.node;
    return (b.m_wState2 & 3) && b.m_arBoard[x.to] == BQ && !IsBlackPawnCode(x.moving);
}
inline bool QueenChecksTwiceMayAct(const TGroupContext& x)
{
    return x.node.m_chWhiteKingChecker != NO_SQUARE && x.node.m_arBoard[x.to] == BQ;
}
// The edge group: under the strict edge only a king move, or any move where exceptions are
// allowed; under the plain edge only with the king off the edge, the sweeping rook in play or
// the key white figure on its line.
inline bool OnTheEdgeMayAct(const TGroupContext& x)
{
    if (!x.info) return false;
    const TChessboard& b = x.node;
    const TThreadInfo& info = *x.info;
    const uint32_t w = b.m_nSpecialHeuristics;
    const bool customFFM = (w & TChessboard::SH_FINDFORCEDMATE) && info.m_bFFMWithOtherHeuristics;
    if (info.m_bKeepKingOnEdgeStrict && !(b.m_wState2 & 0x8000) && !customFFM)
        return b.m_arBoard[x.to] == BK || info.m_bKeepKingOnEdgeAlmostStrict;
    return !OnEdge(b.BlackKingSquare()) || (w & TChessboard::SH_SWEEPINGWHITEROOK) || info.m_bKeyWhiteFigurePinned;
}

// Whether the black king's room as the surrounded-king group counts it may exceed `limit`:
// only where more than `limit` of the king's neighbours hold no black piece. The extended count
// (whether edge squares weigh half or not) counts no more than those squares before it passes
// the limit, and looks again with loose black pieces taken off only after that.
inline bool KingRoomMayExceed(const TChessboard& b, int limit)
{
    const uint64_t open = kKingStepMasks.squares[b.BlackKingSquare()] & ~SquaresWithAnyBit(b.m_arBoard, BLACK);
    return std::popcount(open) > limit;
}

// Material and promoted pieces.
signed char SaveQueenRook(TGroupContext& x);
signed char PromotedQueen(TGroupContext& x);
signed char PromotedFigure(TGroupContext& x);
signed char QueenChecksTwice(TGroupContext& x);
signed char DontLoseFigures(TGroupContext& x);
signed char CaptureKnight(TGroupContext& x);
signed char KeyWhiteFigure(TGroupContext& x);
// The kept-blocked black figures.
signed char KeptBlockedFigures(TGroupContext& x);
// The black king's region.
signed char KingsNear(TGroupContext& x);
signed char NearCorner(TGroupContext& x);
signed char OnTheEdge(TGroupContext& x);
signed char WithinExtendedEdge(TGroupContext& x);
signed char KingSurrounded(TGroupContext& x);

}  // namespace doubtful
