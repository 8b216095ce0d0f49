// The black pieces standing next to a square.
#include "chess/board/chessboard.h"

// Rebuilds the set from nothing, so earlier contents are lost, and returns its final size. The
// black king is listed like the other pieces; pawns and the centre square's own occupant are not.
template <unsigned char Mode, bool B1, bool B2>
unsigned char TChessboard::GetBlackFiguresInNeighborhood(char file, char rank,
                                                         TCustomSetOfSquares<23>& set) const
{
    static_assert(Mode == 0 && !B1 && !B2, "only the plain listing of the neighbours exists");
    set.Clear();
    for (int r = rank + 1; r >= rank - 1; --r)
        for (int f = file - 1; f <= file + 1; ++f) {
            // The unsigned casts turn -1 into a huge number, so one comparison drops both edges:
            // around file 0, rank 0 only three neighbours remain.
            if ((f == file && r == rank) || (unsigned)f > 7 || (unsigned)r > 7) continue;
            const unsigned char p = m_arBoard[r * 8 + f];
            if ((p & BLACK) && (p & PT_MASK) != PT_PAWN) set.Insert((unsigned char)(r * 8 + f));
        }
    return (unsigned char)set.Size();
}

template unsigned char TChessboard::GetBlackFiguresInNeighborhood<0, false, false>(
    char, char, TCustomSetOfSquares<23>&) const;
