// Small position tests of the blocked-figure rule and its maintainability probe: the black
// figures beside a square, a white queen beside a square, the white rook or queen that bears on
// the black king's field unhindered, the promoted-queen rule about to fire, and the indexes of
// a selection mask.
#include <algorithm>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"

bool TChessboard::IsDontLetPromotedQueenMoveProbableToTrigger() const
{
    if (!(m_nSpecialHeuristics & SH_DONTLETPROMOTEDQUEENMOVE)) return false;
    // A pawn held by the no-advance mark never steps onto the empty square in front of it: only
    // a plain pawn is about to promote there.
    for (int file = 0; file < 8; ++file) {
        const int pawn = Sq(file, 1), promotion = Sq(file, 0);
        if (m_arBoard[pawn] != BP || m_arBoard[promotion]) continue;
        TChessboard lifted = *this;
        lifted.m_arBoard[pawn] = 0;
        if (!lifted.IsSquareAttackedByWhite_DontUsePositions<true>((char)file, 0)) return true;
    }
    return false;
}

unsigned char TChessboard::HowManyAdjacentBlackFigures(char square) const
{
    unsigned char n = 0;
    for (int i = 0; i < 8; ++i) {
        const int f = FileOf(square) + g_arNeighbourhoodDiffsX[i], r = RankOf(square) + g_arNeighbourhoodDiffsY[i];
        if (!OnBoard(f, r)) continue;
        const unsigned char p = m_arBoard[Sq(f, r)];
        if ((p & BLACK) && (p & (PT_BISHOP | PT_ROOK | PT_KNIGHT))) ++n;
    }
    return n;
}

unsigned char TChessboard::WhiteQueenInNeighborhood(char file, char rank) const
{
    for (int f = file - 1; f <= file + 1; ++f)
        for (int r = rank - 1; r <= rank + 1; ++r)
            if ((f != file || r != rank) && OnBoard(f, r) && m_arBoard[Sq(f, r)] == WQ)
                return (unsigned char)Sq(f, r);
    return 255;
}

template <class TMask>
void TChessboard::FillIndexesFromBitmask(TMask mask, TCustomSetOfSquares<23>& set)
{
    set.Clear();
    for (unsigned char i = 0; i < 8; ++i)
        if (mask & (TMask(1) << i)) set.m_arSquares[set.m_nCount++] = i;
}

bool TChessboard::IsNonrestrictedWhiteRookAttacker(char square) const
{
    const int f = FileOf(square), r = RankOf(square);
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int df = std::abs(f - kf), dr = std::abs(r - kr);
    // Next to the king, or off both its files and its ranks.
    if (df <= 1 && dr <= 1) return true;
    if (df >= 2 && dr >= 2) return false;
    // The square beside the king on the piece's line, on the piece's side.
    const int target = dr <= 1 ? Sq(kf + Sgn(f - kf), r) : Sq(f, kr + Sgn(r - kr));
    // A queen needs an empty way there (a rook's way is not asked).
    if (m_arBoard[(unsigned char)square] == WQ &&
        !IsPathClear(m_arBoard, f, r, FileOf(target), RankOf(target)))
        return false;
    return m_arBoard[target] != WP;
}

template void TChessboard::FillIndexesFromBitmask<unsigned char>(unsigned char, TCustomSetOfSquares<23>&);
