// Small board questions the doubtful-mate verification asks: the black king's room on the
// second ring, whether White's pawns are too far away to matter, and whether one black piece
// can move at all.
#include <cstdlib>

#include "chess/board/board_lines_impl.h"
#include "chess/board/chessboard.h"
#include "chess/search/doubtful_impl.h"

namespace {

// Whether (file, rank) is a free square for the black king: on the board, no black piece on
// it and no white attack (the caller has lifted the king).
bool FreeForBlackKing(const TChessboard& node, int file, int rank)
{
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return false;
    if (node.m_arBoard[rank * 8 + file] & BLACK) return false;
    return !node.IsSquareAttackedByWhite<true>((char)file, (char)rank);
}

// Calls visit(file, rank) for the squares of the ring at distance d around (kf, kr): for each
// file offset the square d ranks up, then d ranks down; then for the inner rank offsets the
// square d files right, then d files left.
template <class Visit>
void VisitRing(int kf, int kr, int d, Visit visit)
{
    for (int df = -d; df <= d; ++df) {
        visit(kf + df, kr + d);
        visit(kf + df, kr - d);
    }
    for (int dr = -d + 1; dr <= d - 1; ++dr) {
        visit(kf + d, kr + dr);
        visit(kf - d, kr + dr);
    }
}

}  // namespace

unsigned char doubtful::FreeSquaresOnRing(const TChessboard& node, int d)
{
    const unsigned char king = node.BlackKingSquare();
    board_lines::TClearedSquare lifted(node.m_arBoard, king);
    unsigned char count = 0;
    VisitRing(king & 7, king >> 3, d, [&](int f, int r) { count += FreeForBlackKing(node, f, r); });
    return count;
}

bool doubtful::WhitePawnsTooFarAway(const TChessboard& node)
{
    const int n = node.m_nPliesLeft, m = (n + 1) / 2;
    const int kf = node.m_posBlackKing.x, kr = node.m_posBlackKing.y;
    for (int sq = 8; sq < 64; ++sq) {
        if (node.m_arBoard[sq] != WP) continue;
        const int pf = sq & 7, pr = sq >> 3;
        const int df = std::abs(kf - pf), dr = std::abs(kr - pr);
        if (m > 4) {
            if (7 - pr <= m || pr == 1) return false;
            if (df <= m + 1) {
                if (kr > pr) {
                    if (m >= dr - 1) return false;
                } else if (n == 1 || pr - kr + 3 <= m) {
                    return false;
                }
            }
        } else {
            if (pr != 1 && 7 - pr <= m) return false;
            if (df <= m + 1) {
                if (kr > pr) {
                    const int d = pr == 1 && dr - 1 != 0 ? dr - 2 : dr - 1;
                    if (m >= d) return false;
                } else if (n == 1 || pr - kr + 3 <= m) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool TChessboard::CanBlackPawnMove(char square) const
{
    return CanBlackFigureMove<true, false, false>((char)(square & 7), (char)(square >> 3));
}

template <bool A, bool B, bool C>
bool TChessboard::CanBlackFigureMove(char file, char rank) const
{
    TMove moves[32];
    const unsigned char n = FindMoves4BlackByIndex<false>((unsigned char)(rank * 8 + file), moves);
    return n && FilterOutIllegalBlackMoves<false>(moves, n) != 0;
}

template bool TChessboard::CanBlackFigureMove<true, false, false>(char, char) const;
