#pragma once
// A white node prepared as the root of a search: the problem's board set up from a FEN code
// for `plies` remaining of a task of as many plies, the register sized and the thread record
// set up as the root does.

#include <gtest/gtest.h>

#include <initializer_list>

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

// Plays a line from the node, White first, on the node's stack (each move on the next slot);
// the last node reached, or nullptr when a move of the line is not legal.
inline TChessboard* PlayedLine(TChessboard& root, std::initializer_list<TMove> line)
{
    TChessboard* node = &root;
    bool white = true;
    for (const TMove step : line) {
        TChessboard local;
        TChessboard* child = node->MakeChildCopy(local);
        TMove made = step;
        const bool legal = white ? child->MakeWhiteMove<0, false, false>(made) != 0
                                 : child->MakeBlackMove<0, false, false>(made, false) != 0;
        if (!legal) return nullptr;
        node = child;
        white = !white;
    }
    return node;
}

}  // namespace test_support
