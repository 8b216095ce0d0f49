#pragma once
// Puts a test position on the window's current problem.

#include <gtest/gtest.h>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/problems/problem.h"
#include "search/support/mate_problem.h"

// Puts a position with White to move on the current problem's own board and shows it.
inline TProblem& ShowPosition(const char* fen, int moves)
{
    TProblem* problem = GetCurrentProblem();
    EXPECT_NE(problem, nullptr);
    EXPECT_TRUE(test_support::SetUpMateProblem(*problem, fen, moves));
    UpdateCurrentChessboard(problem->GetChessboard(), false, false);
    return *problem;
}
