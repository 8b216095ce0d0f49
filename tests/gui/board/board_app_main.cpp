// Entry point of the board and tablebase window tests: the real application starts in a fresh
// temporary working directory with the tablebase client kept off the network, the tests run
// once start-up has ended, in the order they are written, against the one main window, and
// the application then quits by its Exit command. Without a display the run fails.

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/board_app_support.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/app.h"
#include "chess/gui/frame.h"
#include "chess/gui/menu_commands.h"
#include "chess/online/lichess_client.h"
#include "support/dialog_answerer.h"
#include "support/offline_tablebase.h"

std::string g_strBoardTestDir;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/tarnwick_board_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) {
        std::fprintf(stderr, "No temporary directory.\n");
        return 1;
    }
    g_strBoardTestDir = pattern;
    test_support::KeepTablebaseOffline();
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The toolkit cannot start: no display? Run under xvfb-run -a.\n");
        return 1;
    }
    int result = 1;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        if (!PumpUntil([] { return g_bAppInitialized.load(); }, std::chrono::seconds(30))) {
            std::fprintf(stderr, "The application did not finish its start-up.\n");
        } else {
            result = RUN_ALL_TESTS();
        }
        // A look-up still running ends first.
        PumpUntil([] { return g_bLiChessCallPending.load() == 0; }, std::chrono::seconds(5));
        // The problems the tests changed are not saved.
        TDialogAnswerer answerer({{"*", wxID_NO}});
        wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, ID_EXIT));
        if (!PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10))) {
            std::fprintf(stderr, "The application did not quit.\n");
            result = 1;
        }
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
