// Whether a black figure has no move at all because its own pieces hem it in.
#include "chess/board/core/chessboard.h"

namespace {

constexpr signed char kOrthogonal[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr signed char kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Whether every on-board neighbour in the four directions holds a black piece.
bool ClosedBy(const unsigned char* board, int f, int r, const signed char (*dirs)[2])
{
    for (int i = 0; i < 4; ++i) {
        const int x = f + dirs[i][0], y = r + dirs[i][1];
        if (!OnBoard(x, y)) continue;
        if (!(board[8 * y + x] & BLACK)) return false;
    }
    return true;
}

}  // namespace

template <bool NoRecursion>
bool TChessboard::IsBlackFigureAbsolutelyBlocked(char file, char rank) const
{
    const int f = file, r = rank;
    const unsigned char piece = m_arBoard[8 * r + f];
    // A stopped pawn: the square in front is taken and nothing white waits diagonally. A pawn
    // held by the no-advance mark has no push whatever stands in front, so only a capture frees
    // it; left to the rules below it would count as blocked even with a white piece to take.
    if (IsBlackPawnCode(piece)) {
        if (r == 0 || (piece == BP && !m_arBoard[8 * (r - 1) + f])) return false;
        for (int x = f - 1; x <= f + 1; x += 2)
            if (x >= 0 && x < 8 && (m_arBoard[8 * (r - 1) + x] & WHITE)) return false;
        return true;
    }
    // A knight whose every jump square holds a black piece.
    if (piece == BN) return IsBlackKnightBlocked<0, true>(file, rank);
    // Rook and queen: closed on the file and rank; a black rook or queen beside it must
    // itself be blocked, since it could make room.
    if (piece & 0x08) {
        if (!ClosedBy(m_arBoard, f, r, kOrthogonal)) return false;
        if constexpr (!NoRecursion) {
            for (int i = 0; i < 4; ++i) {
                const int x = f + kOrthogonal[i][0], y = r + kOrthogonal[i][1];
                if (!OnBoard(x, y)) continue;
                if ((m_arBoard[8 * y + x] & 0x88) == 0x88 &&
                    !IsBlackFigureAbsolutelyBlocked<true>((char)x, (char)y))
                    return false;
            }
        }
    }
    // Bishop and queen: closed on the diagonals.
    if ((piece & 0x04) && !ClosedBy(m_arBoard, f, r, kDiagonal)) return false;
    return true;
}

template bool TChessboard::IsBlackFigureAbsolutelyBlocked<false>(char, char) const;
template bool TChessboard::IsBlackFigureAbsolutelyBlocked<true>(char, char) const;
