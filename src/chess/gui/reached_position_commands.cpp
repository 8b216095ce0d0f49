#include "chess/gui/reached_position_commands.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include "chess/control/engine_jobs.h"
#include "chess/control/reached_positions.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/problems/problem.h"

void AppendReachedPositionCommands(wxFrame& frame, wxMenu& problem, wxMenuBar& bar)
{
    problem.Append(ID_SOLVE_AND_SHOW_WHOLE_MAIN_VARIANT, "Solve and show the whole main variant (middle click)\tAlt+F5");
    problem.Append(ID_BLACK_DEFENCE, "Find best defence for &black\tF5");
    problem.Append(ID_BLACK_DEFENCE_THOROUGH, "Find best defence for black - more &thorough search - right click on Start");
    auto* advanced = new wxMenu;
    advanced->Append(ID_RUN_REGRESSION_TEST, "Run regression test (solve all problems in the current file)");
    advanced->Append(ID_RUN_SHORT_REGRESSION_TEST,
                     "Run quick regression test (solve single problem for no longer than 64 sec.)");
    bar.Append(advanced, "&Advanced");

    frame.Bind(wxEVT_MENU, [](wxCommandEvent&) {
        if (IsCurrentProblemRunning()) return;
        g_bShowWholeSolution = 1;
        SolveCurrentProblem(false, 0);
    }, ID_SOLVE_AND_SHOW_WHOLE_MAIN_VARIANT);
    // From a position with Black to move the solving job is Black's best defence.
    frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { SolveCurrentProblem(false, 0); }, ID_BLACK_DEFENCE);
    frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { SolveCurrentProblem(true, 0); }, ID_BLACK_DEFENCE_THOROUGH);
    frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { TryRunRegressionTests(false); }, ID_RUN_REGRESSION_TEST);
    frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { TryRunRegressionTests(true); }, ID_RUN_SHORT_REGRESSION_TEST);

    g_pfnGoToProblemStart = [](int id) {
        NavigateBetweenProblems(id, true, true, true);
        MoveBackAll(true, true);
    };
}

void UpdateReachedPositionCommands(wxMenuBar& bar)
{
    const TProblem* problem = GetCurrentProblem();
    const bool running = IsCurrentProblemRunning();
    // The best-defence items share F5 with "Solve": they follow its state, so that the key
    // always reaches the one start command.
    bar.Enable(ID_SOLVE_AND_SHOW_WHOLE_MAIN_VARIANT, problem && !running);
    bar.Enable(ID_BLACK_DEFENCE, problem && !running);
    bar.Enable(ID_BLACK_DEFENCE_THOROUGH, problem && !running);
    const bool idle = !IsAnyProblemRunning() && !g_bRegressionTestsPending && !g_bRegressionsTestsProcPending;
    bar.Enable(ID_RUN_REGRESSION_TEST, idle);
    bar.Enable(ID_RUN_SHORT_REGRESSION_TEST, idle);
}
