#pragma once
// The board the sea-snake tests work on: a problem's board with a node stack, the position
// from a FEN code, the given plies left, the thread's sea-snake record at its none value.

#include <gtest/gtest.h>

#include <memory>

#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"

namespace sea_snake_test {

inline int Sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

struct TSnakeBoard {
    TProblem problem;
    TChessboard& board = *problem.GetChessboard();
    std::unique_ptr<TChessboard::TChessboardStack> stack;

    TSnakeBoard(const char* fen, int plies)
    {
        EXPECT_TRUE(board.FromFEN(fen, nullptr, nullptr, false)) << fen;
        board.m_pProblem = &problem;
        board.m_nPliesLeft = board.m_nTaskPlies = static_cast<uint16_t>(plies);
        stack = MakeChessboardStack(&board);
        board.m_pStack = stack.get();
        board.GetThreadInfo().m_seaSnakeInfo = TChessboard::TSeaSnakeInfo::None();
    }
    TChessboard::TThreadInfo& Info() { return board.GetThreadInfo(); }
};

}  // namespace sea_snake_test
