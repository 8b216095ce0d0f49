#pragma once
// Private helpers of the forced-mate candidate generators and search node: trial children in
// the node stack, Black's pass, list appends bounded by the caller's capacity, and piece tests.
// Included only by the .cpp files of this directory.

#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

namespace forced_mate {

using mate_search::GenerateBlackMoves;
using mate_search::GenerateWhiteMoves;

// Room for every pseudo-legal move of one side.
inline constexpr int SIDE_MOVES = 250;

inline bool InList(const TMove* moves, int n, const TMove& m)
{
    for (int i = 0; i < n; ++i)
        if (moves[i] == m) return true;
    return false;
}

// Appends when there is room; false when the list is full.
inline bool Push(TMove* moves, unsigned char& n, unsigned char capacity, const TMove& m)
{
    if (n >= capacity) return false;
    moves[n++] = m;
    return true;
}

// A copy of the node in its child slot, linked to it (the node must own a stack).
inline TChessboard* ChildSlot(const TChessboard& node)
{
    TChessboard* child = &node.m_pStack->m_pBoards[node.m_nPliesLeft];
    *child = node;
    child->m_pParent = const_cast<TChessboard*>(&node);
    return child;
}

// White's move on a copy in the node's child slot; null when it is illegal.
inline TChessboard* TryWhiteMove(const TChessboard& node, TMove& move)
{
    TChessboard* child = ChildSlot(node);
    return child->MakeWhiteMove<0, false, false>(move) ? child : nullptr;
}

// Black passes (the null move of the black king) on a copy of the node, Black to move, in the
// node's child slot. The white king's check state is cleared as the move maker does.
inline TChessboard* BlackPass(const TChessboard& node)
{
    TChessboard* pass = ChildSlot(node);
    const unsigned char king = node.BlackKingSquare();
    TMove null{king, king, 0, 0};
    pass->MakeBlackMove<0, false, false>(null, true);
    return pass;
}

inline bool IsFigure(unsigned char p)
{
    const unsigned char t = p & PT_MASK;
    return t == PT_BISHOP || t == PT_ROOK || t == PT_QUEEN || t == PT_KNIGHT;
}

inline bool IsBlackFigure(unsigned char p) { return (p & BLACK) && IsFigure(p); }
inline bool IsWhiteFigure(unsigned char p) { return (p & WHITE) && IsFigure(p); }

inline int WhiteFigures(const TChessboard& b)
{
    return b.m_arPieceCount[TChessboard::PC_WQ] + b.m_arPieceCount[TChessboard::PC_WR] +
           b.m_arPieceCount[TChessboard::PC_WB] + b.m_arPieceCount[TChessboard::PC_WN];
}

inline int BlackFigures(const TChessboard& b)
{
    return b.m_arPieceCount[TChessboard::PC_BQ] + b.m_arPieceCount[TChessboard::PC_BR] +
           b.m_arPieceCount[TChessboard::PC_BB] + b.m_arPieceCount[TChessboard::PC_BN];
}

// Material of a side: queen 9, rook 5, bishop and knight 3, pawn 1, from the piece counts, which
// leave out a pawn held by the no-advance mark.
inline int Material(const TChessboard& b, bool white)
{
    const int c = white ? 0 : 1;
    return 9 * b.m_arPieceCount[TChessboard::PC_WQ + c] + 5 * b.m_arPieceCount[TChessboard::PC_WR + c] +
           3 * b.m_arPieceCount[TChessboard::PC_WB + c] + 3 * b.m_arPieceCount[TChessboard::PC_WN + c] +
           b.m_arPieceCount[TChessboard::PC_WP + c];
}

}  // namespace forced_mate
