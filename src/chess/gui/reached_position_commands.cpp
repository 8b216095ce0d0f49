#include "chess/gui/reached_position_commands.h"

#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"

void InstallReachedPositionServices()
{
    g_pfnGoToProblemStart = [](int id) {
        NavigateBetweenProblems(id, true, true, true);
        MoveBackAll(true, true);
    };
}
