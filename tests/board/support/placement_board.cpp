/*
 * Reads a FEN placement straight into a zeroed node and derives the fields that depend on it.
 * Pieces, king squares and counts are gathered in one pass; the white figure list and the check
 * states follow, since both are worked out from the finished board. Malformed input throws, while
 * impossible positions are accepted.
 */
#include "board/support/placement_board.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

unsigned char PieceFromLetter(char c)
{
    switch (c) {
        case 'K':
            return WK;
        case 'Q':
            return WQ;
        case 'R':
            return WR;
        case 'B':
            return WB;
        case 'N':
            return WN;
        case 'P':
            return WP;
        case 'k':
            return BK;
        case 'q':
            return BQ;
        case 'r':
            return BR;
        case 'b':
            return BB;
        case 'n':
            return BN;
        case 'p':
            return BP;
        default:
            throw std::invalid_argument(std::string("bad piece letter ") + c);
    }
}

// Fills the white figure list in square order; it stays valid only when every figure fits.
void FillWhiteFigureList(TChessboard& b)
{
    // Marks every slot unused with 255, since 0 would mean a1.
    std::memset(b.m_arWhiteFigureSquares, 255, sizeof b.m_arWhiteFigureSquares);
    bool valid = true;
    int rooks = 0, bishops = 0, knights = 0, queens = 0;
    for (int sq = 0; sq < 64; ++sq) {
        switch (b.m_arBoard[sq]) {
            case WR:
                // The scan runs from a1 to h8, so the lower square takes the first slot. A third
                // rook is not stored but makes the list invalid.
                if (rooks < 2)
                    b.m_arWhiteFigureSquares[TChessboard::WFS_ROOK + rooks] = (unsigned char)sq;
                valid &= ++rooks <= 2;
                break;
            case WB:
                // Two bishops fit only when they stand on different colours: c1 with f1 keeps the
                // list valid, c1 with e3 does not.
                if (bishops == 1 &&
                    SquareColor(b.m_arWhiteFigureSquares[TChessboard::WFS_BISHOP]) ==
                        SquareColor(sq))
                    valid = false;
                if (bishops < 2)
                    b.m_arWhiteFigureSquares[TChessboard::WFS_BISHOP + bishops] = (unsigned char)sq;
                valid &= ++bishops <= 2;
                break;
            case WN:
                if (knights < 2)
                    b.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT + knights] = (unsigned char)sq;
                valid &= ++knights <= 2;
                break;
            case WQ:
                if (queens < 1)
                    b.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN] = (unsigned char)sq;
                valid &= ++queens <= 1;
                break;
            default:
                break;
        }
    }
    b.m_bWhiteFigureSquaresValid = valid ? 1 : 0;
}

}  // namespace

TChessboard PlacementBoard(std::string_view placement, bool whiteToMove)
{
    TChessboard b;
    std::memset(&b, 0, sizeof b);
    int file = 0, rank = 7;
    for (char c : placement) {
        // Stops at the first blank, so a whole FEN code may be passed; its side to move is ignored
        // in favour of whiteToMove.
        if (c == ' ') break;
        if (c == '/') {
            file = 0;
            --rank;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            // Checked only for letters, as nothing else writes to the board. A ninth piece in a
            // rank or a ninth rank with a piece throws.
            if (file > 7 || rank < 0) throw std::invalid_argument("placement overflows the board");
            const unsigned char piece = PieceFromLetter(c);
            // In "4k3" the digit moves file to 4, so the king lands on 7 * 8 + 4 = 60, which is
            // e8, and file goes on to 5.
            const int sq = rank * 8 + file++;
            b.m_arBoard[sq] = piece;
            if (piece == WK) b.m_posWhiteKing = TPos::FromSquare((unsigned char)sq);
            if (piece == BK) b.m_posBlackKing = TPos::FromSquare((unsigned char)sq);
            // A negative index means the piece has no counter.
            if (TChessboard::PieceCountIndex(piece) >= 0) ++b.m_arPieceCount[TChessboard::PieceCountIndex(piece)];
        }
    }
    FillWhiteFigureList(b);
    // An odd number of plies left means White is to move.
    b.m_nTaskPlies = b.m_nPliesLeft = whiteToMove ? 5 : 4;
    // Both kings are examined whatever the side to move, so a placement may have both in check.
    b.m_chWhiteKingChecker =
        b.IsSquareAttackedByBlack2(b.m_posWhiteKing.x, b.m_posWhiteKing.y, nullptr, nullptr);
    b.m_chBlackKingChecker =
        b.IsSquareAttackedByWhite2(b.m_posBlackKing.x, b.m_posBlackKing.y, nullptr, nullptr);
    return b;
}
