// Small geometric tests that the forced-mate candidate moves and the short-mate finders share.
#include "chess/board/chessboard.h"

#include "chess/board/board_lines_impl.h"

using namespace board_lines;

bool TChessboard::DoesItBlockWhiteAttacker(char square) const
{
    const int s = (unsigned char)square, king = BlackKingSquare();
    if (s == king || !Aligned(s, king) || !EmptyBetween(m_arBoard, s, king)) return false;
    return LinePieceBeyond(m_arBoard, king, s, WHITE) >= 0;
}
