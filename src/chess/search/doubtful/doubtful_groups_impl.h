#pragma once
// Private to the heuristic groups of the doubtful-mate verification: the facts of one reply
// that every group reads, and the groups defined in the group files.

#include <cstdint>

#include "chess/search/doubtful/doubtful_impl.h"

namespace doubtful {

// The reply being judged (White to move on `node`, the reply its last move).
struct TGroupContext {
    TGroupContext(TChessboard& b, TCheck& c);
    TChessboard& node;
    TCheck& check;
    TChessboard* parent;
    TThreadInfo* info;        // null on a node without a stack
    unsigned char from, to;   // the reply's squares
    bool nullMove;
    unsigned char captured;   // the piece the reply took (0 none)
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
// The piece White's last move took, read two nodes up: 0 for a quiet or null move, or where the
// line does not reach back far enough.
unsigned char TakenByWhite(const TGroupContext& x);
bool OnDiagonalThrough(int square, int through);
// -2 when White mates at once, else `otherwise`.
signed char MateInOneOr(const TGroupContext& x, signed char otherwise);
// -2 when White mates within three plies, else `otherwise`.
signed char Cap3Or(const TGroupContext& x, signed char otherwise);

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
