/*
 * Classifies a move from the board before it is made; afterwards the origin square no longer holds
 * the mover.
 */
#include "board/support/move_kinds.h"

#include <cstdlib>

bool IsEnPassant(const TChessboard& node, const TMove& m)
{
    return (node.m_arBoard[m.from] & PT_MASK) == PT_PAWN && (m.from & 7) != (m.to & 7) &&
           !node.m_arBoard[m.to];
}

bool IsCastling(const TChessboard& node, const TMove& m)
{
    return (node.m_arBoard[m.from] & PT_MASK) == PT_KING &&
           std::abs((m.to & 7) - (m.from & 7)) == 2;
}

int CapturedSquare(const TChessboard& node, const TMove& m)
{
    // The taken pawn stands on the origin's rank and the destination's file: e5 to d6 gives 32 | 3
    // = 35, which is d5.
    if (IsEnPassant(node, m)) return (m.from & ~7) | (m.to & 7);
    return node.m_arBoard[m.to] ? m.to : -1;
}
