// White against a black promotion: whether a white pawn's move leads to a promotion whose new
// queen stops one of Black's most advanced free pawns.
#include "chess/board/chessboard.h"

#include "chess/board/attacks_impl.h"

bool TChessboard::CanPawnGoToPromoAndPreventPromo(char from, char to) const
{
    const int f = (unsigned char)to & 7, ra = (unsigned char)from >> 3;
    TCustomSetOfSquares<23> advanced{};
    bool computed = false;
    auto isAdvanced = [&](int sq) {
        if (!computed) {
            GetMostAdvancedFreeBlackPawns(advanced);
            computed = true;
        }
        return advanced.Contains((unsigned char)sq);
    };
    // 1. From the edge file the new queen sees the long diagonal.
    if (f == 0 || f == 7) {
        const int sq = Sq(7 - f, 7 - ra);
        if (m_arBoard[sq] == BP && isAdvanced(sq)) return true;
    }
    // 2. A black pawn further down the file with nothing between.
    if (ra > 1)
        for (int i = 1; i < ra; ++i) {
            const int sq = Sq(f, i);
            if (m_arBoard[sq] != BP) continue;
            bool clear = true;
            for (int y = i + 1; y < ra && clear; ++y) clear = !m_arBoard[Sq(f, y)];
            if (clear && isAdvanced(sq)) return true;
        }
    return false;
}
