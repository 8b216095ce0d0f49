#include "chess/gui/reached_position_commands.h"

#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/service_wx.h"
#include "chess/problems/problem.h"

void InstallReachedPositionServices()
{
    g_pfnGoToProblemStart = [](int id) {
        // The test's thread shows the problem through the GUI thread, which reads the shown
        // problem (its board, whether it changed) at any moment and must never meet one that
        // is half shown. A test stopped meanwhile no longer needs it.
        RunOnGuiThreadAndWait(
            [id] {
                // The problem already shown keeps what the test made of it (its mirrored
                // position): navigating to it again would discard that as an unsaved change.
                const TProblem* current = GetCurrentProblem();
                if (!current || current->m_nId != id) NavigateBetweenProblems(id, true, true, true);
                MoveBackAll(true, true);
            },
            [] { return !g_bRegressionTestsPending; });
    };
}
