#pragma once
// TProblem: one chess problem: its position, stipulation and everything kept with it.

#include <atomic>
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

    // Stop block: one pending request (level and addressed thread) guarded by a byte spin flag.
    // Levels: 0 run, 1 pause, 2 next move (or copy the line, kind 255), 3 stop. The level is
    // read without the flag as a fast pre-test; every change is made under the flag.
    static constexpr int16_t ALL_THREADS = -1;
    std::atomic<uint8_t> m_csStop{0};
    std::atomic<uint8_t> m_nStopLevel{0};
    std::atomic<int16_t> m_shStopThread{ALL_THREADS};
    uint8_t m_nSavedStopLevel = 0;           // request restored after a next-move request
    int16_t m_shSavedStopThread = ALL_THREADS;
    uint16_t m_nRequestDepth = 0;            // plies left at which a next-move request is served
    uint8_t m_nRequestKind = 0;              // 255: copy the line of moves to the clipboard
    uint64_t m_nRequestTime = 0;             // system clock, whole seconds

    void LockStop() {
        while (m_csStop.exchange(1, std::memory_order_acquire) & 1) {
        }
    }
    void UnlockStop() { m_csStop.store(0, std::memory_order_release); }
    // Sets the request unless a stop (level 3 or more) is in force.
    bool ForceSetStopThreadUnlessStop(uint8_t level, int16_t thread);
    void PauseAllThreads();
    void UnpauseAllThreads();
    void StopAllThreads();

private:
    TChessboard* m_pChessboard;
};
