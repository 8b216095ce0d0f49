/*
 * Builds a thread's node stack and ties it to a root board.
 */
#include "chess/search/thread_info.h"

#include <cstring>

TChessboard::TChessboardStack::TChessboardStack(TChessboard* root)
{
    // Clears the slots only; the thread record keeps its member defaults.
    std::memset(static_cast<void*>(m_arSlots), 0, sizeof(m_arSlots));
    m_threadInfo.m_pRootChessboard = root;
}

std::unique_ptr<TChessboard::TChessboardStack> MakeChessboardStack(TChessboard* root)
{
    return std::make_unique<TChessboard::TChessboardStack>(root);
}
