// The white king's walk to the black king under "Are kings near?": the shortest path over the
// squares the king may use (no white piece, not attacked by Black, no black pawn set free by
// the king leaving its guard), kept to the squares of its colour in one-colour play.
#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

uint16_t TChessboard::GetNextSquareForWhiteKingInSHAreKingsNear() const
{
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    signed char map[64];
    // Only the attack test lifts the white king (a square behind it on a checker's line is
    // attacked); the pawn test asks about the board as it stands, and moves the king itself.
    const auto attackedWithoutTheKing = [&](char f, char r) {
        TLiftedByte lifted(*this, wk);
        return IsSquareAttackedByBlack<false>(f, r);
    };
    for (int s = 0; s < 64; ++s) {
        const unsigned char piece = m_arBoard[s];
        const char f = (char)(s & 7), r = (char)(s >> 3);
        if ((piece & WHITE) && s != wk) map[s] = 0;
        else if (s == bk) map[s] = WouldAnyBlackPawnBecomeFreeIfMoveWhiteKing((char)s) ? 0 : 1;
        else if (attackedWithoutTheKing(f, r)) map[s] = 0;
        else if (KingDistance(s, bk) == 1) map[s] = 1;
        else map[s] = WouldAnyBlackPawnBecomeFreeIfMoveWhiteKing((char)s) ? 0 : 1;
    }
    // One-colour play keeps the king on its colour; under the strict edge rule the squares
    // from which the king would open a flight square next to the black king's bishop go too.
    const unsigned char mode = m_byFlags & 3;
    if ((m_nSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) && mode) {
        for (int s = 0; s < 64; ++s) {
            const bool even = (((s & 7) + (s >> 3)) & 1) == 0;
            if ((mode == 1 && even) || (mode == 2 && !even)) map[s] = 0;
        }
        if ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && m_arPieceCount[PC_WB] &&
            GetThreadInfo().m_bKeepKingOnEdgeStrict) {
            const int parity = mode & 1;
            int bishop = -1;
            for (int s = 0; s < 64 && bishop < 0; ++s)
                if (m_arBoard[s] == WB && (((s & 7) + (s >> 3)) & 1) == parity) bishop = s;
            if (bishop >= 0 &&
                WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false, false>((char)(bishop & 7),
                                                                                           (char)(bishop >> 3))) {
                // The king is moved there on a copy, so that it covers the squares around it
                // from there and no longer from its own square.
                TChessboard work = *this;
                work.m_arBoard[wk] = 0;
                for (int s = 0; s < 64; ++s) {
                    const int df = (s & 7) - (bishop & 7), dr = (s >> 3) - (bishop >> 3);
                    if (!map[s] || m_arBoard[s] || s == bishop || (df != dr && df != -dr)) continue;
                    work.m_arBoard[s] = WK;
                    work.m_posWhiteKing = TPos::FromSquare((unsigned char)s);
                    if (work.AnyFreeAround<true, true>((unsigned char)(bk & 7), (unsigned char)(bk >> 3))) map[s] = 0;
                    work.m_arBoard[s] = 0;
                }
            }
        }
    }
    signed char path[64];
    const int length = (unsigned char)FindSeaSnakeShortestPathToTarget<false>(
        (unsigned char)(wk & 7), (unsigned char)(wk >> 3), (unsigned char)(bk & 7), (unsigned char)(bk >> 3), map, path,
        0, nullptr, (signed char)-1);
    if (length < 2 || length == 255) return 0xFFFF;
    return (uint16_t)(((length - 1) << 8) | (unsigned char)path[1]);
}
