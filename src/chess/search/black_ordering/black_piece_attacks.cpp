// What a black piece that has just moved attacks: the black-move ordering ranks a reply higher
// when it threatens a white figure.
#include "chess/board/core/chessboard.h"

namespace {

bool IsWhiteFigure(unsigned char piece)
{
    return (piece & WHITE) && (piece & PT_MASK) >= PT_BISHOP;
}

}  // namespace

bool TChessboard::AttacksWhiteFigure(unsigned char square) const
{
    const unsigned char kind = m_arBoard[square] & PT_MASK;
    const int f = square & 7, r = square >> 3;
    const auto figureAt = [&](int x, int y) {
        return OnBoard(x, y) && IsWhiteFigure(m_arBoard[y * 8 + x]);
    };
    if (kind == PT_KING) return false;
    if (kind == PT_KNIGHT) {
        static constexpr int jumps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                            {1, -2},  {1, 2},  {2, -1},  {2, 1}};
        for (const auto& j : jumps)
            if (figureAt(f + j[0], r + j[1])) return true;
        return false;
    }
    if (kind == PT_PAWN) return figureAt(f - 1, r - 1) || figureAt(f + 1, r - 1);
    // Line pieces: a black piece ends a line; a white king or pawn is passed over.
    const auto scan = [&](int df, int dr) {
        for (int x = f + df, y = r + dr; OnBoard(x, y); x += df, y += dr) {
            const unsigned char p = m_arBoard[y * 8 + x];
            if (p & BLACK) return false;
            if (IsWhiteFigure(p)) return true;
        }
        return false;
    };
    if (kind & PT_ROOK) {
        if (scan(-1, 0) || scan(1, 0) || scan(0, -1) || scan(0, 1)) return true;
    }
    if (kind & PT_BISHOP) {
        if (scan(-1, -1) || scan(-1, 1) || scan(1, -1) || scan(1, 1)) return true;
    }
    return false;
}
