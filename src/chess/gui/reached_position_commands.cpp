#include "chess/gui/reached_position_commands.h"

#include <atomic>
#include <memory>

#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/service_wx.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"

void InstallReachedPositionServices()
{
    g_pfnGoToProblemStart = [](int id, int& changedId) {
        // The test's thread shows the problem through the GUI thread, which reads the shown
        // problem (its board, whether it changed) at any moment and must never meet one that
        // is half shown. A test stopped meanwhile no longer needs it.
        //
        // `changed` is the problem whose changes stopped the test (0: none), shared, as the
        // GUI thread may serve the request after a stopped test has stopped waiting for it.
        const auto changed = std::make_shared<std::atomic<int>>(0);
        RunOnGuiThreadAndWait(
            [id, changed] {
                // Changes the user made to the problem shown and did not save are neither left
                // behind nor solved by the test, which no one watches: it goes no further.
                // The mirror image the test solves is its own change, not the user's.
                const TProblem* current = GetCurrentProblem();
                if (current && !current->m_bMirrorRun && IsDirty()) {
                    *changed = current->m_nId;
                    return;
                }
                // The problem already shown keeps what the test made of it (its mirrored
                // position): navigating to it again would discard that as an unsaved change.
                // One the user has left while the test solves its mirror image is shown again
                // only once it has its own position back: its backup, taken when it is shown,
                // must never hold the mirror image.
                if (!current || current->m_nId != id) {
                    const auto target = problemsToSolve.m_mapProblems.find(id);
                    if (target != problemsToSolve.m_mapProblems.end() && target->second &&
                        target->second->m_bMirrorRun)
                        return;
                    NavigateBetweenProblems(id, true, true, true);
                }
                MoveBackAll(true, true);
            },
            [] { return !g_bRegressionTestsPending; });
        changedId = *changed;
        return changedId == 0;
    };
}
