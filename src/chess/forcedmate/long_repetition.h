#pragma once
// The long-repetition test of a White node: whether the line up to it is a long series of
// White checks that came back to an earlier position. The forced-mate levels 0 to 2 and the
// doubtful search ask it before they list their forcing candidates.

#include "chess/board/core/chessboard.h"
#include "chess/board/core/chess_types.h"

namespace forced_mate {

// Eight or more full moves of White checks without a black capture, with a white capture and a
// white knight move among them, back to a position whose black pieces may have been taken
// meanwhile. A position that does not match leaves the walk going on to older ones.
inline bool IsLongRepetition(const TChessboard& node)
{
    if (node.m_nTaskPlies - node.m_nPliesLeft < 16 || !node.m_pParent || !node.m_arPieceCount[TChessboard::PC_WN])
        return false;
    int k = 0, j = 0, i = 0;
    const TChessboard* cur = &node;
    const TChessboard* par = node.m_pParent;
    for (;;) {
        if (cur->m_lastMove.from != cur->m_lastMove.to && par->m_arBoard[cur->m_lastMove.to]) return false;
        const TChessboard* gp = par->m_pParent;
        if (!gp || par->m_chBlackKingChecker == NO_SQUARE) return false;
        if (par->m_lastMove.from != par->m_lastMove.to && gp->m_arBoard[par->m_lastMove.to]) ++k;
        if (par->m_arBoard[par->m_lastMove.to] == WN) ++j;
        ++i;
        if (i >= 8 && k >= 1 && j >= 1) {
            bool same = true;
            for (int sq = 0; sq < 64 && same; ++sq) {
                const unsigned char now = node.m_arBoard[sq], then = gp->m_arBoard[sq];
                same = now == then || (now == 0 && (then & BLACK));
            }
            if (same) return true;
        }
        cur = gp;
        par = gp->m_pParent;
        if (!par) return false;
    }
}

}  // namespace forced_mate
