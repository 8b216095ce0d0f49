#pragma once
// A white node prepared as the root of a search: the problem's board set up from a FEN code
// for `plies` remaining of a task of as many plies, the register sized and the thread record
// set up as the root does.

#include <gtest/gtest.h>

#include "search/support/mate_problem.h"

namespace test_support {

inline TChessboard& PreparedRoot(TProblem& problem, const char* fen, int plies)
{
    EXPECT_TRUE(SetUpMateProblem(problem, fen, (plies + 1) / 2));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_tempRegister.SetBucketCount(16384);
    TThreadInfo& info = root.GetThreadInfo();
    info.Init<false>(true);
    info.m_pSearchRootBoard = &root;
    return root;
}

}  // namespace test_support
