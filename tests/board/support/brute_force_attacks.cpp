/*
 * Answers attack questions from the board array alone, one pair of squares at a time. The attacker
 * count and the check state both scan all 64 squares and leave geometry and blockers to the
 * single-piece test.
 */
#include "board/support/brute_force_attacks.h"

#include <cstdlib>

bool BruteForcePieceAttacks(const TChessboard& b, int from, int to)
{
    const unsigned char p = b.m_arBoard[from];
    if (!p || from == to) return false;
    const int fx = from % 8, fy = from / 8, tx = to % 8, ty = to / 8;
    const int dx = tx - fx, dy = ty - fy, ax = std::abs(dx), ay = std::abs(dy);
    const unsigned char type = p & PT_MASK;
    if (type == PT_KING) return ax <= 1 && ay <= 1;
    if (type == PT_KNIGHT) return (ax == 1 && ay == 2) || (ax == 2 && ay == 1);
    // A pawn attacks its diagonals whether or not anything stands there; its pushes don't count.
    if (type == PT_PAWN) return ax == 1 && dy == ((p & WHITE) ? 1 : -1);
    const bool straight = (dx == 0) != (dy == 0);
    const bool diagonal = ax == ay;
    const bool moves = (type == PT_ROOK && straight) || (type == PT_BISHOP && diagonal) ||
                       (type == PT_QUEEN && (straight || diagonal));
    if (!moves) return false;
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    // The walk leaves out both end squares, so a piece of either colour on the target doesn't
    // block. It ends because the line is already known to be straight or diagonal.
    for (int x = fx + sx, y = fy + sy; x != tx || y != ty; x += sx, y += sy)
        if (b.m_arBoard[y * 8 + x]) return false;
    return true;
}

int BruteForceAttackerCount(const TChessboard& b, int to, unsigned char colour, bool inclKing)
{
    int n = 0;
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = b.m_arBoard[s];
        if (!(p & colour)) continue;
        if (!inclKing && (p & PT_MASK) == PT_KING) continue;
        if (BruteForcePieceAttacks(b, s, to)) ++n;
    }
    return n;
}

unsigned char BruteForceCheckState(const TChessboard& b, unsigned char kingColour)
{
    const unsigned char enemy = kingColour == WHITE ? BLACK : WHITE;
    const int king = kingColour == WHITE ? b.WhiteKingSquare() : b.BlackKingSquare();
    // 255 means no checker yet; the first stores its square, a second turns that into 64, and
    // further ones keep 64.
    unsigned char state = 255;
    for (int s = 0; s < 64; ++s)
        if ((b.m_arBoard[s] & enemy) && BruteForcePieceAttacks(b, s, king))
            state = state == 255 ? (unsigned char)s : 64;
    return state;
}
