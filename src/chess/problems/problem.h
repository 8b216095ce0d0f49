#pragma once
// TProblem: one chess problem: its position, stipulation and everything kept with it.

#include <cstdint>
#include <string>

#include "chess/board/chessboard.h"

class TProblem {
public:
    // Creates a problem; with a null board it gets a node of its own.
    explicit TProblem(const TChessboard* board = nullptr);
    ~TProblem();
    TProblem(const TProblem&) = delete;
    TProblem& operator=(const TProblem&) = delete;

    TChessboard* GetChessboard() { return m_pChessboard; }
    const TChessboard* GetChessboard() const { return m_pChessboard; }

    // Squares of kings and rooks that moved before the problem's position (no castling right).
    unsigned char m_nMovedPiecesCount = 0;
    unsigned char m_arMovedPieces[6] = {255, 255, 255, 255, 255, 255};
    // Square of a pawn that has just made a double step in the start position, 255 for none.
    unsigned char m_chEnPassantSquare = 255;
    // The stipulation in half-moves, and its second copy that is always written with it.
    uint16_t m_nStipulationPlies = 0;
    uint16_t m_nStipulationPlies2 = 0;
    // Set when the problem is solved from a position reached by moves on the board.
    bool m_bSolvingFromBoardMoves = false;
    std::wstring m_wsDescription;

    bool IsMovedPiece(unsigned char square) const {
        for (int i = 0; i < m_nMovedPiecesCount; ++i)
            if (m_arMovedPieces[i] == square) return true;
        return false;
    }
    void SetStipulationPlies(uint16_t plies) { m_nStipulationPlies = m_nStipulationPlies2 = plies; }

private:
    TChessboard* m_pChessboard;
};
