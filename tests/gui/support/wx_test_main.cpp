// Entry point of the GUI tests: starts the toolkit on this (the GUI) thread, installs the
// GUI-service layer and runs the tests with an active event loop. Without a display the
// toolkit cannot start and the run fails.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>

#include "chess/gui/service_wx.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The toolkit cannot start: no display? Run under xvfb-run -a.\n");
        return 1;
    }
    int result;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        InstallGuiService();
        result = RUN_ALL_TESTS();
        UninstallGuiService();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
