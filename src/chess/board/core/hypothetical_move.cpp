#include "chess/board/core/hypothetical_move.h"

#include "chess/board/attacks/board_lines_impl.h"

void MakeMoveInPlace(TChessboard& board, const TMove& move)
{
    const int from = move.from, to = move.to;
    const unsigned char piece = board.m_arBoard[from];
    const bool white = (piece & WHITE) != 0;
    const int ownKing = white ? board.WhiteKingSquare() : board.BlackKingSquare();
    const bool ownKingInCheck =
        (white ? board.m_chWhiteKingChecker : board.m_chBlackKingChecker) != NO_SQUARE;

    // What arrives on the to-square, and the pawn taken en passant.
    int enPassant = -1;
    unsigned char arriving = piece;
    if (board_lines::IsPawn(piece)) {
        if ((from & 7) != (to & 7) && !board.m_arBoard[to]) enPassant = (from & ~7) | (to & 7);
        const int toRank = to >> 3;
        if (toRank == 0 || toRank == 7) {
            unsigned char type = move.promotion & PT_MASK;
            arriving = (unsigned char)((type ? type : (unsigned char)PT_QUEEN) |
                                       (toRank == 7 ? WHITE : BLACK));
        }
    }
    const bool castling = (piece & PT_MASK) == PT_KING && (to - from == 2 || from - to == 2);

    // Take off what the move removes, then move the piece.
    if (board.m_arBoard[to]) {
        board.TakePieceOff((signed char)to, board.m_arBoard[to]);
    } else if (castling) {
        const unsigned char rook = from == 60 ? BR : WR;
        const int rookFrom = to > from ? from + 3 : from - 4;
        const int rookTo = to > from ? from + 1 : from - 1;
        board.TakePieceOff((signed char)rookFrom, rook);
        board.RestorePiece((signed char)rookTo, rook);
    } else if (enPassant >= 0) {
        board.TakePieceOff((signed char)enPassant, board.m_arBoard[enPassant]);
    }
    board.TakePieceOff((signed char)from, piece);
    board.RestorePiece((signed char)to, arriving);

    // Check states, unless the move leaves the mover's own king attacked. An en-passant
    // capture empties two squares, its from-square and the taken pawn's square (its
    // to-square only fills), so it can expose the king only when one of the two lies on a
    // line of the king; the test is skipped when neither does and the king was not in check
    // before (a check from elsewhere stays whatever the capture empties).
    bool ownKingAttacked = false;
    if (enPassant < 0 || ownKingInCheck || board_lines::Aligned(from, ownKing) ||
        board_lines::Aligned(enPassant, ownKing)) {
        ownKingAttacked = white ? board.IsSquareAttackedByBlack<true>(board.m_posWhiteKing.x,
                                                                      board.m_posWhiteKing.y)
                                : board.IsSquareAttackedByWhite<true>(board.m_posBlackKing.x,
                                                                      board.m_posBlackKing.y);
    }
    if (!ownKingAttacked) {
        if (castling) {
            const unsigned char rookSq = (unsigned char)((to & 7) < 4 ? to + 1 : to - 1);
            const unsigned char oppKing = white ? board.BlackKingSquare() : board.WhiteKingSquare();
            const bool checks =
                board.IsSquareAttackedBy<TChessboard::EInclPinned(1), false,
                                         TChessboard::EInclKing(1), TChessboard::EInclPinned(0),
                                         TChessboard::EInclBatteries(0)>(oppKing, rookSq);
            (white ? board.m_chBlackKingChecker : board.m_chWhiteKingChecker) =
                checks ? rookSq : NO_SQUARE;
        } else {
            const char extra = (char)enPassant;
            board.UpdateKingCheckedAfterMove(move, extra);
        }
    }
    board.m_lastMove = move;
}
