// Small geometric tests that the forced-mate candidate moves and the short-mate finders share.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"

#include <cstdlib>

using namespace board_lines;

// The white line piece is looked for outward from Black's king, past the square, so the square
// must first share a line with the king and have nothing in between.
bool TChessboard::DoesItBlockWhiteAttacker(char square) const
{
    const int s = (unsigned char)square, king = BlackKingSquare();
    if (s == king || !Aligned(s, king) || !EmptyBetween(m_arBoard, s, king)) return false;
    return LinePieceBeyond(m_arBoard, king, s, WHITE) >= 0;
}

// The loop ends only on hitting the second square exactly, so the two squares must share a rank,
// file or diagonal. With weight 8, a defended black piece and a white knight in between give 8 + 1
// = 9.
template <unsigned char nBlockerWeight>
unsigned char TChessboard::NumOfPiecesBetween(char file1, char rank1, char file2, char rank2) const
{
    const int dx = Sgn(file2 - file1), dy = Sgn(rank2 - rank1);
    if (std::abs(file2 - file1) <= 1 && std::abs(rank2 - rank1) <= 1) return 0;
    unsigned sum = 0;
    for (int f = file1 + dx, r = rank1 + dy; f != file2 || r != rank2; f += dx, r += dy) {
        const unsigned char p = m_arBoard[r * 8 + f];
        if (!p) continue;
        if (p & BLACK) {
            sum += IsSquareAttackedByBlack<true>((char)f, (char)r) ? nBlockerWeight : 1;
        } else if (IsPawn(p) && r < 7) {
            const bool stuck = (m_arBoard[(r + 1) * 8 + f] & BLACK) != 0;
            const bool takes = (f > 0 && (m_arBoard[(r + 1) * 8 + f - 1] & BLACK)) ||
                               (f < 7 && (m_arBoard[(r + 1) * 8 + f + 1] & BLACK));
            sum += stuck && !takes ? nBlockerWeight : 1;
        } else {
            sum += 1;
        }
    }
    // At most six squares lie in between, so with weight 8 the sum stays within 48 and fits the
    // byte.
    return (unsigned char)sum;
}

template unsigned char TChessboard::NumOfPiecesBetween<8>(char, char, char, char) const;
