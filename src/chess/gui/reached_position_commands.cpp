#include "chess/gui/reached_position_commands.h"

#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/problems/problem.h"

void InstallReachedPositionServices()
{
    g_pfnGoToProblemStart = [](int id) {
        // The problem already shown keeps what the test made of it (its mirrored position):
        // navigating to it again would discard that as an unsaved change.
        const TProblem* current = GetCurrentProblem();
        if (!current || current->m_nId != id) NavigateBetweenProblems(id, true, true, true);
        MoveBackAll(true, true);
    };
}
