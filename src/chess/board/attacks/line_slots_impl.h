#pragma once
// The white figure list asked for the line pieces that may stand on a ray, before a walk
// along it.

#include <cstdint>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"

namespace {

// The ray index (see kRays) of each step between aligned squares, by step + 9.
inline constexpr signed char kRayOfStep[19] = {3, 5, 2, -1, -1, -1, -1, -1, 6, -1,
                                               7, -1, -1, -1, -1, -1, 1, 4, 0};

// Whether a white piece that attacks along the line from the square k through the aligned
// square `from` (a queen or a rook along a file or rank, a queen or a bishop along a
// diagonal) may stand on the ray from k through `from`: no, when the white figure list is
// valid and none of its slots lies on that ray; yes otherwise, and the caller walks.
[[gnu::always_inline]] inline bool WhiteLinePieceMayStandOnRay(const TChessboard& b, int k, int from,
                                                               bool straight)
{
    if (!b.m_bWhiteFigureSquaresValid) return true;
    const unsigned char* slots = b.m_arWhiteFigureSquares;
    const unsigned char* counts = b.m_arPieceCount;
    const uint64_t ray = kRays.ray[k][kRayOfStep[LineStep(k, from) + 9]];
    const auto on = [ray](int s) { return ((ray >> s) & 1) != 0; };
    if (counts[TChessboard::PC_WQ] && on(slots[TChessboard::WFS_QUEEN])) return true;
    const int first = straight ? TChessboard::WFS_ROOK : TChessboard::WFS_BISHOP;
    const unsigned n = counts[straight ? TChessboard::PC_WR : TChessboard::PC_WB];
    return n && (on(slots[first]) || (n > 1 && on(slots[first + 1])));
}

}  // namespace
