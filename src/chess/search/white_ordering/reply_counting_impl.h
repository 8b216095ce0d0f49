#pragma once
// Helpers shared by reply counting and the tests it asks about a move: copies of a node with a
// shorter horizon, and the quick mate test after a black answer.

#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace reply_counting {

// A copy of `node` in the next slot with a shorter horizon of `plies` plies: the same position,
// the same parent, the thread's per-ply word carried over.
inline TChessboard* LimitedCopy(const TChessboard& node, TChessboard& local, uint16_t plies)
{
    TChessboard* copy = node.MakeChildCopy(local);
    copy->m_pParent = node.m_pParent;
    copy->m_nPliesLeft = plies;
    TThreadInfo& info = node.GetThreadInfo();
    info.m_arRepetitionDepth[plies] = info.m_arRepetitionDepth[node.m_nPliesLeft];
    return copy;
}

// White to move after a black answer: whether White mates within two moves (one with a single
// ply left), longer horizons cut to three plies.
inline bool WhiteMatesInTwo(const TChessboard& node)
{
    const uint16_t p = node.m_nPliesLeft;
    if (p == 0) return false;
    if (p == 1) return node.FindMoveThatMates<0, 0, true>() != 0;
    if (p <= 3) return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    TChessboard local;
    return LimitedCopy(node, local, 3)->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
}

// White's figures that can still take part in an attack: every queen, each rook, bishop and
// knight not shut in by its own stuck pawns, one fewer while a figure holds a defended black
// pawn back from promoting.
int WhiteFiguresInPlay(const TChessboard& node);
// White has few free figures: fewer than three, or three of which one is blocked or one holds
// a black pawn back from promoting.
bool FewFreeWhiteFigures(const TChessboard& node);

// Two answers survived the count of `node`'s move (`after` is the position it leads to), one
// or both taking a white figure while White keeps at most two figures in play: a capture after
// which White still forces the mate (within 11 plies, 15 when more than 29 are left) no longer
// counts, and its record counters drop with it. At the root such a capture is recorded in the
// problem as solved. Returns the new count, 0, 1 or 2.
short DropCapturesThatStillLose(TChessboard& node, TChessboard::THowManyAnswersInfo& info,
                                TChessboard* after, const TMove* pair);

}  // namespace reply_counting
