#pragma once
// Helpers shared by the sea-snake move generation and its stages. Included only by the .cpp
// files of the generation.

#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"

namespace sea_snake {

// The high byte of the generator's answer: a mate was proven on the way.
constexpr uint16_t MATE_PROVEN = 0x100;

inline bool IsWhiteFigure(unsigned char code) { return (code & WHITE) && code != WK && code != WP; }

inline bool IsPromotion(const TMove& move) { return (move.promotion & 0x1F) != 0; }

// Whether the move `move`, made from `before`, took a piece.
inline bool WasCapture(const TChessboard* before, const TMove& move)
{
    return before && move.from != move.to && before->m_arBoard[move.to] != 0;
}

// White's captures on a square, from the figure list when the node's list is valid.
template <bool Reserved>
unsigned char CapturesOn(const TChessboard& node, TMove* out, int square)
{
    return node.m_bWhiteFigureSquaresValid
               ? node.FindCaptureMoves4White<Reserved, true>(out, static_cast<char>(square))
               : node.FindCaptureMoves4White<Reserved, false>(out, static_cast<char>(square));
}

// Whether the white piece on `from` is pinned against its king so that it may not go to
// `to` (only a move that can uncover the king is asked about).
inline bool IsWhitePinnedForMove(const TChessboard& node, int from, int to)
{
    const int king = node.WhiteKingSquare();
    if (from == king || !MoveCanUncoverKing(from & 7, from >> 3, to & 7, to >> 3, king & 7, king >> 3)) return false;
    return node.InternalIsWhitePinned(static_cast<char>(from & 7), static_cast<char>(from >> 3),
                                      static_cast<char>(to & 7), static_cast<char>(to >> 3));
}

// Whether every square strictly between two squares is empty; true for squares on no common
// line (a knight's jump).
inline bool LineBetweenEmpty(const TChessboard& node, int a, int b)
{
    return !board_lines::Aligned(a, b) || board_lines::EmptyBetween(node.m_arBoard, a, b);
}

// What the pawn-capture stage hands back to the generator when it does not answer itself:
// the tempo moves it kept (at most 16) and the captures it put aside.
struct TSeaSnakePawnStage {
    TMove m_arTempo[16];
    unsigned char m_nTempo = 0;
    TMove m_arSaved[32];
    unsigned char m_nSaved = 0;
};

// The stage of the generator that lets the white pawns break the blockade (a node with a
// parent, after a black move that was neither a promotion nor a free piece's): true when the
// generator answers `result` at once, the list in `out`; otherwise the stage's lists.
bool RunSeaSnakePawnStage(TChessboard& node, int pendulum, TMove* out, TSeaSnakePawnStage& stage, uint16_t& result);

// The rules of running black pawns for the white rook that swept a promoted piece: the quick
// mate after a promotion beside a black bishop, the return to the return square, the sweep
// back, and the king's probes. True when the generator answers `result` at once.
bool RunSeaSnakeRookRules(TChessboard& node, int pendulum, TMove* out, uint16_t& result);

}  // namespace sea_snake
