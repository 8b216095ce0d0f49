#pragma once
// Builds a board node for tests from the placement field of a FEN code without validating
// the position, so that cross-checks can run on random placements the FEN reader refuses
// (both kings in check, more pieces than a game allows).

#include <stdexcept>
#include <string_view>

#include "chess/board/core/chessboard.h"

// A zeroed node with the pieces of the placement ("rnbqkbnr/pppppppp/8/..."), king squares,
// piece counts, the white figure list (valid when the figures fit its slots) and both check
// states filled in. whiteToMove chooses an odd or even number of plies left.
TChessboard PlacementBoard(std::string_view placement, bool whiteToMove = true);

// Square from algebraic text such as "e4".
constexpr unsigned char SquareOf(std::string_view name)
{
    return (unsigned char)((name[1] - '1') * 8 + (name[0] - 'a'));
}

// The square, its file (0 for a) and its rank (0 for 1) as chars, the type of the node's
// square fields.
constexpr char SquareChar(std::string_view name)
{
    return (char)SquareOf(name);
}
constexpr char FileChar(std::string_view name)
{
    return (char)(SquareOf(name) & 7);
}
constexpr char RankChar(std::string_view name)
{
    return (char)(SquareOf(name) >> 3);
}

// The board with its black pawn on `square` held by the no-advance mark (0xA2): the pawn may
// still capture but never advance, and the piece counts leave it out as the node's own
// bookkeeping does. Defined here, not with the placement reader, so that the tests of other
// folders, which do not link this folder's helpers, can hold a pawn too.
inline TChessboard HoldBlackPawn(TChessboard b, std::string_view square)
{
    const unsigned char sq = SquareOf(square);
    if (b.m_arBoard[sq] != BP) throw std::invalid_argument("no black pawn to hold");
    b.m_arBoard[sq] |= BLACK_PAWN_NO_ADVANCE;
    --b.m_arPieceCount[TChessboard::PC_BP];
    return b;
}
