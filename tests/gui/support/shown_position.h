#pragma once
// Puts a test position on the window's current problem, with stored variants when asked.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/frame.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/variant.h"
#include "search/support/mate_problem.h"
#include "support/pump.h"

// Lets the start-up end: until then the window has no current problem and no menu bar. A test
// that works on the window waits for it itself, so that it runs alone as well as after others.
inline bool WaitForStartUp()
{
    const auto ended = [] {
        MyFrame* frame = g_pMyFrame;
        return g_bAppInitialized && GetCurrentProblem() != nullptr && frame &&
               frame->GetMenuBar() != nullptr;
    };
    if (ended()) return true;
    if (!PumpUntil(ended, std::chrono::seconds(30))) return false;
    // The start-up's status text arrives just after the menu bar is built.
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    return true;
}

// Puts a position with White to move on the current problem's own board and shows it.
inline TProblem& ShowPosition(const char* fen, int moves)
{
    EXPECT_TRUE(WaitForStartUp());
    TProblem* problem = GetCurrentProblem();
    EXPECT_NE(problem, nullptr);
    EXPECT_TRUE(test_support::SetUpMateProblem(*problem, fen, moves));
    UpdateCurrentChessboard(problem->GetChessboard(), false, false);
    return *problem;
}

// Stores a variant of the problem, given by its name and the text of its moves.
inline void AddVariant(TProblem& problem, const std::wstring& name, const std::wstring& moves)
{
    TVariant variant;
    variant.FromString(L"{" + name + L"} " + moves, false);
    problem.m_variants[name] = variant;
}

// The position of a mate in two whose main variant is its key Rc3-c8 (with a comment) and
// whose variant "try" starts with Bd1-f3; locked, nothing to redo (the caller repaints).
inline TProblem& PutPositionWithTwoVariants()
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    AddVariant(problem, wszMainVariant[problem_text::Language()], L"Rc3-c8[the key]");
    AddVariant(problem, L"try", L"Bd1-f3");
    return problem;
}
