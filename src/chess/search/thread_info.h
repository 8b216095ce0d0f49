#pragma once
// The per-thread node stack and the thread's search state.

#include <cstdint>
#include <memory>

#include "chess/board/chessboard.h"

// Search state of one thread. Fields grow with the search subsystems that use them.
struct TThreadInfo {
    TChessboard* m_pRootChessboard = nullptr;  // board the thread's search started from
    // Pieces captured along the line and where (three entries per side).
    unsigned char m_arCapturedByWhite[3] = {};
    unsigned char m_arCaptureSquaresByWhite[3] = {};
    unsigned char m_arCapturedByBlack[3] = {};
    unsigned char m_arCaptureSquaresByBlack[3] = {};
    uint16_t m_arPlyCounters[600] = {};  // indexed by m_nPliesLeft
    unsigned char m_byPromotionMarker = 0;
    TCustomSetOfSquares<64> m_setSingleQueenMateSquares{};
};

// 600 node slots followed by the thread's TThreadInfo. The child of a node with
// m_nPliesLeft == n is built in slot n.
struct TChessboard::TChessboardStack {
    static constexpr int SLOTS = 600;

    // Creates a zeroed stack whose root board is the given node.
    explicit TChessboardStack(TChessboard* root);

    TChessboard m_arSlots[SLOTS];
    TThreadInfo m_threadInfo;
};
// Heap-allocates a stack (it is about 90 KB, too large for a thread's own stack).
std::unique_ptr<TChessboard::TChessboardStack> MakeChessboardStack(TChessboard* root);
