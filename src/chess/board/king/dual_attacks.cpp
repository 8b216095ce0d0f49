// Two attacks on the black king's neighbourhood from one white move: the moving piece and the
// line piece it uncovers.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// How many white pieces of the two kinds stand on the board other than on `square`.
int OthersOf(const TChessboard& b, unsigned char kind1, unsigned char kind2, int square)
{
    int n = 0;
    for (int s = 0; s < 64; ++s)
        n += s != square && (b.m_arBoard[s] == kind1 || b.m_arBoard[s] == kind2);
    return n;
}

}  // namespace

template <bool Reserved1, bool Reserved2>
bool TChessboard::IsDualAttackOnBKNeighborhoodPossible() const
{
    static_assert(!Reserved1 && Reserved2, "the only form");
    const unsigned char* c = m_arPieceCount;
    if (!c[PC_WR] && !c[PC_WQ] && !c[PC_WB]) return false;
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    const int d = KingDistance(bk, wk);
    // Every white piece but the queens.
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = m_arBoard[s];
        if (!IsWhitePiece(p) || p == WQ) continue;
        if (p == WK) {
            if (d != 3) continue;
            for (int i = 0; i < 8; ++i) {
                const int x = (s & 7) + g_arNeighbourhoodDiffsX[i], y = (s >> 3) + g_arNeighbourhoodDiffsY[i];
                if (!OnBoard(x, y) || IsWhitePiece(m_arBoard[Sq(x, y)]) || KingDistance(Sq(x, y), bk) != 2)
                    continue;
                bool attacked;
                {
                    TLiftedByte lifted(*this, s);
                    attacked = IsSquareAttackedByBlack<true>((char)x, (char)y);
                }
                TMove step{};
                step.from = (unsigned char)s;
                step.to = (unsigned char)Sq(x, y);
                if (!attacked && WillMoveDiscoverAttackOnBKNeighborhood<false, true>(step)) return true;
            }
            continue;
        }
        // A piece not needed where it stands, able to join the attack, with a line piece behind.
        // Needed means it alone takes a flight square from the king: a square next to the king
        // that holds a black piece is no flight square, whoever attacks it.
        TCustomSetOfSquares<23> alone{};
        if (GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<true, true>((char)s, alone)) continue;
        if (!CanWhitePieceAttackBlackKingsNeighborhood<true>((char)s)) continue;
        if (!OthersOf(*this, WR, WQ, s) && !OthersOf(*this, WB, WB, s)) continue;
        if (WillMoveByDiscoverAttackOnBKNeighborhood<true>((char)s)) return true;
    }
    return false;
}

template bool TChessboard::IsDualAttackOnBKNeighborhoodPossible<false, true>() const;
