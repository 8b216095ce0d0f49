// Position-type tests of queen endings and of white figures parked on black promotion squares.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/static_tables.h"
#include "chess/search/position_types/position_type_impl.h"
#include "chess/search/threads/thread_info.h"

signed char TChessboard::IsWhiteQueenPositionType() const
{
    const unsigned char* c = m_arPieceCount;
    // A lone white queen.
    if (c[PC_WQ] != 1 || c[PC_WR] || c[PC_WB] || c[PC_WN]) return 0;
    const int figures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    // Heavy or several black figures: only when some were found blocked at the root, at most
    //    one black piece can move and a black pawn runs free, the queen must stop the pawn.
    if (c[PC_BQ] || c[PC_BR] || figures >= 2) {
        if (!m_pStack) return 0;
        const TThreadInfo& info = GetThreadInfo();
        int blocked = 0;
        for (const signed char count : info.m_arBlockedBlackFigures) blocked += std::max<int>(0, count);
        if (!blocked) return 0;
        if (HowManyBlackPiecesCanMove<false, false, false, 0, 0, true>(false, nullptr) > 1) return 0;
        return GetFreeBlackPawn() != NO_SQUARE ? -1 : 0;
    }
    // No black figure, or one bishop or knight.
    const int bk = BlackKingSquare();
    const int around = position_types::BlackPiecesNextTo(*this, bk);
    const bool onEdge = g_arDistFromEdge64[bk] == 0;
    const bool corner = (bk & 7) % 7 == 0 && (bk >> 3) % 7 == 0;
    if (around <= 2 && !onEdge) return 1;
    if (around <= 1 && onEdge && !corner) return 1;
    const int wk = WhiteKingSquare();
    const int distance = KingDistance(wk, bk);
    bool pawnOnSeventh = false;
    for (int s = 48; s < 56; ++s) pawnOnSeventh = pawnOnSeventh || m_arBoard[s] == WP;
    if (distance >= 4 && !position_types::WhitePawnsNearBlackKing(*this) && !pawnOnSeventh) return 1;
    if (c[PC_WP] || onEdge) return 0;
    if (around < 4) return 1;
    if (figures > 0) return 0;
    // The king walled in by its own pawns: the lowest pawn must stand unsupported on its
    //    second rank.
    int lowest = -1;
    for (int s = 8; s < 56 && lowest < 0; ++s)
        if (IsBlackPawnCode(m_arBoard[s])) lowest = s;
    if (lowest < 0 || (lowest >> 3) > 1) return 0;
    const char f = (char)(lowest & 7);
    if (BlackPawnAttacks(f, 0) || BlackPawnAttacks(f, (char)(lowest >> 3))) return 0;
    return 1;
}

template <bool Reserved>
bool TChessboard::AnyWhiteFiguresBlockingPromotionOfBlackPawns() const
{
    static_assert(Reserved, "the only form");
    // Only a plain pawn's promotion is blocked by a piece in front of it: a pawn held by the
    // no-advance mark never steps forward, and a piece there does not stop its captures.
    for (int f = 0; f < 8; ++f) {
        const unsigned char front = m_arBoard[f];
        if (m_arBoard[8 + f] == BP && BlackPawnAttacks((char)f, 1) && (front & WHITE) && front >= WB)
            return true;
    }
    return false;
}

template bool TChessboard::AnyWhiteFiguresBlockingPromotionOfBlackPawns<true>() const;

bool TChessboard::IsWhiteQueenVsBlackBishopZugwangPosTypeBasicCheck() const
{
    const unsigned char* c = m_arPieceCount;
    // A lone white queen, White not in check, a black bishop on the board.
    if (m_chWhiteKingChecker != NO_SQUARE || !c[PC_BB] || !m_bWhiteFigureSquaresValid) return false;
    if (c[PC_WQ] != 1 || c[PC_WR] || c[PC_WB] || c[PC_WN] || c[PC_WP]) return false;
    // The black king on the a- or h-file, the queen higher up that file, not right above it.
    const int bk = BlackKingSquare(), q = m_arWhiteFigureSquares[WFS_QUEEN];
    if ((bk & 7) != 0 && (bk & 7) != 7) return false;
    if (q >= 64 || (q & 7) != (bk & 7) || q <= bk + 8) return false;
    // The kings two apart.
    const int wk = WhiteKingSquare();
    if (KingDistance(wk, bk) != 2) return false;
    // Between the queen and the king only black bishops, the nearest one right above the king.
    int nearest = -1;
    for (int s = q - 8; s > bk; s -= 8) {
        if (m_arBoard[s] == BB)
            nearest = s;
        else if (m_arBoard[s])
            return false;
    }
    return nearest == bk + 8;
}

bool TChessboard::InternalIsWhiteQueenVsBlackBishopZugwangPosType() const
{
    // Every black figure is stuck, and so is the black king: a king that can still step is
    //    no zugzwang.
    if (HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>() != 0) return false;
    // The lowest black pawn of each file, in square order. A pawn that can still move, or
    //      that a white figure stops, must stand on a file the queen does not reach in time and
    //      away from the white king's neighbouring files, with no such pawn on a neighbouring file.
    const int qf = m_arWhiteFigureSquares[WFS_QUEEN] & 7, wkf = m_posWhiteKing.x;
    bool seen[8] = {};
    bool chosen[8] = {};
    for (int s = 8; s < 56; ++s) {
        const int f = s & 7;
        if (!IsBlackPawnCode(m_arBoard[s]) || seen[f]) continue;
        seen[f] = true;
        if ((f > 0 && chosen[f - 1]) || (f < 7 && chosen[f + 1])) return false;
        // A pawn held by the no-advance mark is the lowest of its file, but it neither steps nor
        // needs a white figure to stop it: it is passed over as a stopped pawn is.
        if (IsHeldBlackPawnCode(m_arBoard[s])) continue;
        const unsigned char below = m_arBoard[s - 8];
        if (below && (!(below & WHITE) || below == WK)) continue;
        const int fromQueen = std::abs(f - qf);
        if (fromQueen < 2 || (s >> 3) < 7 - fromQueen || std::abs(f - wkf) == 1) return false;
        chosen[f] = true;
    }
    return true;
}
