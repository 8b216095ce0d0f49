#pragma once
// The Problem and Advanced menu commands of the reached-position engines and the regression
// tests, and the window's navigation and redo services that those engines use.

class wxFrame;
class wxMenu;
class wxMenuBar;

enum : int {
    ID_SOLVE_AND_SHOW_WHOLE_MAIN_VARIANT = 6302,
    ID_BLACK_DEFENCE = 6307,
    ID_BLACK_DEFENCE_THOROUGH = 6308,
    ID_RUN_REGRESSION_TEST = 6604,
    ID_RUN_SHORT_REGRESSION_TEST = 6605,
};

// Appends the commands to the Problem menu and an Advanced menu to the bar, binds them on the
// frame and installs the services.
void AppendReachedPositionCommands(wxFrame& frame, wxMenu& problem, wxMenuBar& bar);
// Enables the commands for the current state (called by the menu-state update).
void UpdateReachedPositionCommands(wxMenuBar& bar);
