#pragma once
// Runs the window tests of a program against the real application object: the object starts
// on this (the GUI) thread in the current directory, the tests run with an active event loop,
// and the application is shut down after them. Without a display the toolkit cannot start and
// the run fails. toolkitArgc: how many of the arguments are the toolkit's (the program's own
// come after them).

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>

#include "chess/gui/app.h"

inline int RunTestsInApplication(int toolkitArgc, char** argv)
{
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The toolkit cannot start: no display? Run under xvfb-run -a.\n");
        return 1;
    }
    int result;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
