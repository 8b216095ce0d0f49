// The single-queen-mate structure: a white queen works alone against a black king whose other
// pieces cannot move, every other white piece held in place below a defended black pawn. Such
// positions are answered by the registers of types with blocked pieces. The forms that allow a
// pawn let a lone white pawn stand for the queen: with no white figure at all, or, White to
// move and no queen, when its promotion is sure.
#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/tactics_impl.h"

#include <optional>

template <bool bAllowPawn, bool bAnyDepth>
bool TChessboard::ShouldUseSingleQueenMate(bool deepPawnTest) const
{
    if (!bAnyDepth && m_nPliesLeft < 8) return false;
    const int figures = m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] + m_arPieceCount[PC_BB] +
                             m_arPieceCount[PC_BN];
    if ((signed char)figures < 2) return false;
    if (m_arPieceCount[PC_WQ] != 1) {
        if constexpr (!bAllowPawn) {
            return false;
        } else {
            if (m_arPieceCount[PC_WP] != 1) return false;
            const bool noFigures = m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] + m_arPieceCount[PC_WB] +
                                       m_arPieceCount[PC_WN] ==
                                   0;
            const bool surePromotion = IsWhiteToMove() && m_arPieceCount[PC_WQ] == 0 &&
                                       IsWhitePromotionSure_Internal<false>();
            if (!noFigures && !surePromotion) return false;
        }
    }

    int queen = 0;
    while (queen < 64 && m_arBoard[queen] != WQ) ++queen;
    // The queen is off the board while Black's pieces are judged: what she attacks does not
    // make a black piece blocked. The pawn that stands for her stays.
    std::optional<TTakenOff> lifted;
    if (queen < 64) lifted.emplace(*this, queen);
    TCustomSetOfSquares<23> set;
    set.Clear();
    const bool frozen = deepPawnTest ? AreAllBlackPiecesButKingBlocked<-1, false>(set)
                                     : AreAllBlackPiecesButKingBlocked<1, false>(set);
    if (!frozen) return false;
    for (int square = 0; square < 64; ++square) {
        const unsigned char piece = m_arBoard[square];
        if (!(piece & WHITE) || (piece & PT_MASK) == PT_PAWN) continue;
        const int rank = square >> 3;
        if (rank > 5 || !IsBlackPawnCode(m_arBoard[square + 8])) return false;
        if (!IsSquareDefendedByBlackFigure<true>((char)(square & 7), (char)(rank + 1))) return false;
    }
    return true;
}

template bool TChessboard::ShouldUseSingleQueenMate<false, false>(bool) const;
template bool TChessboard::ShouldUseSingleQueenMate<false, true>(bool) const;
template bool TChessboard::ShouldUseSingleQueenMate<true, false>(bool) const;
template bool TChessboard::ShouldUseSingleQueenMate<true, true>(bool) const;
