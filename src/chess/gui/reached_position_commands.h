#pragma once
// The window's navigation service that the reached-position engines and the regression tests
// use: going to a problem's starting position.

#include "chess/gui/menu_commands.h"

// Installs the services (once the menu bar exists).
void InstallReachedPositionServices();
