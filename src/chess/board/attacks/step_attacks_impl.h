#pragma once
// The attacks of one side that no piece between can block: its king's, its pawns' and its
// knights', as one square mask. The mask forms of the attack tests start from it and then ask
// only the line pieces.

#include <cstdint>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"

// The squares of the 3 x 3 box around a king standing off the board that lie on it.
inline uint64_t OnBoardKingBox(const TPos& king)
{
    uint64_t box = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if (OnBoard(king.x + df, king.y + dr)) box |= 1ull << Sq(king.x + df, king.y + dr);
    return box;
}

// The squares White's pawns attack, one rank up; a pawn on the first rank counts only when
// FirstRankPawns is set.
template <bool FirstRankPawns>
[[gnu::always_inline]] inline uint64_t WhitePawnAttacks(const unsigned char* board)
{
    constexpr uint64_t kFileA = 0x0101010101010101ull, kFileH = kFileA << 7;
    uint64_t pawns = SquaresWithCode(board, 0xFF, WP);
    if constexpr (!FirstRankPawns) pawns &= ~0xFFull;
    return (pawns & ~kFileH) << 9 | (pawns & ~kFileA) << 7;
}

// The squares the king of the side White (true) or Black attacks, its own square included,
// with those its pawns and its knights attack. White's pawns attack one rank up, Black's (with
// or without the no-advance bit) one rank down; a pawn on its side's first rank counts only
// when FirstRankPawns is set. A king off the board attacks the squares of its box that are on
// it when KingMayBeOff is set; otherwise the king must stand on the board. White's knights come
// from the figure list while it is valid (it holds at most two).
template <bool White, bool FirstRankPawns = false, bool KingMayBeOff = false>
[[gnu::always_inline]] inline uint64_t KingPawnKnightAttacks(const TChessboard& b)
{
    const unsigned char* board = b.m_arBoard;
    const unsigned char* counts = b.m_arPieceCount;
    constexpr uint64_t kFileA = 0x0101010101010101ull, kFileH = kFileA << 7;
    constexpr uint64_t kBlackFirstRank = 0xFFull << 56;

    const TPos& king = White ? b.m_posWhiteKing : b.m_posBlackKing;
    uint64_t near;
    if (!KingMayBeOff || OnBoard(king.x, king.y)) [[likely]] {
        const int k = king.ToSquare();
        near = kKingStepMasks.squares[k] | 1ull << k;
    } else {
        near = OnBoardKingBox(king);
    }

    if constexpr (White) {
        near |= WhitePawnAttacks<FirstRankPawns>(board);
    } else {
        uint64_t pawns = SquaresWithCode(board, 0x82, 0x82);
        if constexpr (!FirstRankPawns) pawns &= ~kBlackFirstRank;
        near |= (pawns & ~kFileH) >> 7 | (pawns & ~kFileA) >> 9;
    }

    if (const unsigned knights = counts[TChessboard::PC_WN + (White ? 0 : 1)]) {
        if (White && b.m_bWhiteFigureSquaresValid) {
            const unsigned char* slots = b.m_arWhiteFigureSquares;
            near |= kKnightJumps.squares[slots[TChessboard::WFS_KNIGHT]];
            if (knights > 1) near |= kKnightJumps.squares[slots[TChessboard::WFS_KNIGHT + 1]];
        } else {
            constexpr unsigned char knight = White ? WN : BN;
            for (uint64_t squares = SquaresWithCode(board, 0xFF, knight); squares;)
                near |= kKnightJumps.squares[PopLowestSquare(squares)];
        }
    }
    return near;
}
