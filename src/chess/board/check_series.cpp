// Checks that drive the black king away from a square or win a black piece: a pawn, bishop or
// rook check from the far side of the king, a check after which every black reply leaves White
// ahead, a second check that completes it, and a pin Black cannot meet.
#include "chess/board/chessboard.h"

#include "chess/board/tactics_impl.h"

bool TChessboard::CanWhiteBishopOrRookCheckAdjacentPullingAwayFrom(char square) const
{
    const int s = (unsigned char)square, bk = BlackKingSquare();
    // 1. A pawn check Black cannot take, after which no flight square lies next to s.
    TMove pawnChecks[8];
    const int n = CanWhitePawnCheck<true>(pawnChecks);
    for (int i = 0; i < n; ++i)
        if (!CouldBlackCaptureIfMove<false, 0, true>((char)pawnChecks[i].to, pawnChecks[i]) &&
            !AnyFreeAroundBlackKingAdjacentToIfMove(square, pawnChecks[i]))
            return true;
    // 2. The square on the other side of the king.
    const int xf = 2 * (bk & 7) - (s & 7), xr = 2 * (bk >> 3) - (s >> 3);
    if (!OnBoard(xf, xr)) return false;
    const int x = Sq(xf, xr);
    if (m_arBoard[x] & WHITE) return false;
    // 3. The bishops (s diagonal to the king) or rooks that can go there.
    unsigned char attackers[8];
    const bool diagonal = (s & 7) != (bk & 7) && (s >> 3) != (bk >> 3);
    const int m = diagonal ? GetWhiteBishopsAttacking<false>((unsigned char)x, attackers)
                           : WhiteRookAttacks<false>((char)xf, (char)xr, attackers);
    // 4. One of them checks from there with a double check, or where Black cannot take it.
    for (int i = 0; i < m; ++i) {
        const int a = attackers[i] & ATTACKER_SQUARE;
        const TMove move{(unsigned char)a, (unsigned char)x, 0, 0};
        if (WillWhiteMoveBeDiscoveredCheck<false>(move)) return true;
        TTakenOffWithChecks off(*this, a);
        if (!CouldBlackCapture<false, 0, true>((char)xf, (char)xr)) return true;
    }
    return false;
}
