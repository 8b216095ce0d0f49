// The inputs a user gives the window, in one run against one main window: keys, pasted texts,
// search patterns and the files saved. Each test leaves a problem shown for the next.

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/frame.h"
#include "chess/gui/search_dialog.h"
#include "chess/gui/small_dialogs.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/util/gui_service.h"
#include "search/support/mate_problem.h"
#include "support/dialog_answerer.h"
#include "support/pump.h"
#include "support/shown_position.h"

extern std::string g_strAppTestDir;

namespace {

[[maybe_unused]] std::string ReadFile(const std::string& name)
{
    std::ifstream in(g_strAppTestDir + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::wstring StatusText()
{
    MyFrame* frame = g_pMyFrame;
    return frame && frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0).ToStdWstring() : L"";
}

// A menu command as the menu bar sends it, queued for the GUI thread.
void PostCommand(int id)
{
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, id));
}

void Serve(int ms = 150)
{
    PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
}

bool JobDone()
{
    return !IsAnyProblemRunning() && !g_bIsCurrentProblemRunningOrFinalizing && !g_bEngineThreadProcRunning;
}

bool IsMenuItemEnabled(int id)
{
    wxMenuBar* bar = g_pMyFrame.load()->GetMenuBar();
    return bar && bar->FindItem(id) && bar->IsEnabled(id);
}

// A key pressed and released through the X server, with the main window in front.
void PressKeyInWindow(int code)
{
    MyFrame* frame = g_pMyFrame;
    frame->Raise();
    g_pMyCanvas.load()->SetFocus();
    Serve(100);
    wxUIActionSimulator simulator;
    simulator.Char(code);
    Serve(100);
}

TEST(WindowInputs, StartsInAnEmptyDirectory)
{
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && g_pMyFrame.load() && g_pMyFrame.load()->GetMenuBar(); },
                          std::chrono::seconds(20)));
    ASSERT_NE(GetCurrentProblem(), nullptr);
}

// F5 starts the job its menu items show: the solve with White to move, Black's best defence
// with Black to move (both items carry F5; only one of them is enabled at a time).
TEST(WindowInputs, F5StartsTheSolveOrTheBestDefenceTheMenuShows)
{
    g_nAnimationStepMs = 10;
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);  // a #2 whose key is Rc3-c8
    UpdateMenuVisibility();
    Serve(50);
    ASSERT_TRUE(IsMenuItemEnabled(ID_PROBLEM_SOLVE));
    PressKeyInWindow(WXK_F5);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rc3-c8", 0) == 0; }, std::chrono::seconds(30)))
        << wxString(StatusText());
    ASSERT_TRUE(PumpUntil([] { return !g_bAnimatingMove; }));
    MoveBackAll(true, true);

    // After a white move Black is to move.
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{3, 21, 0, 0}, true));  // Bd1-f3, no mate in one
    UpdateMenuVisibility();
    Serve(50);
    ASSERT_FALSE(IsMenuItemEnabled(ID_PROBLEM_SOLVE));
    ASSERT_TRUE(IsMenuItemEnabled(ID_BLACK_DEFENCE));
    PressKeyInWindow(WXK_F5);
    EXPECT_TRUE(PumpUntil(
        [] { return JobDone() && StatusText() == L"Mate in the requested stipulation was refuted with: Ng7-f5, Ng7-e6, Ng7-e8, Kh8-g8"; },
        std::chrono::seconds(10)))
        << wxString(StatusText());
    ASSERT_TRUE(PumpUntil([] { return !g_bAnimatingMove; }));

    // Back at the start, F5 is the solve again.
    MoveBackAll(true, true);
    UpdateMenuVisibility();
    Serve(50);
    PressKeyInWindow(WXK_F5);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rc3-c8", 0) == 0; }, std::chrono::seconds(30)))
        << wxString(StatusText());
    ASSERT_TRUE(PumpUntil([] { return !g_bAnimatingMove; }));
    MoveBackAll(true, true);
}

// Acts once on the open "Find" dialog, when no message box stands over it.
struct TFindDriver : wxTimer {
    std::function<void(SearchProblemsDlg&)> m_fnAct;
    bool m_bDone = false;
    explicit TFindDriver(std::function<void(SearchProblemsDlg&)> act) : m_fnAct(std::move(act)) { Start(50); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxDialog*>(window); box && box->IsModal() && box != g_pCurSearchProblemsDlg)
                return;
        if (SearchProblemsDlg* dialog = g_pCurSearchProblemsDlg; dialog && dialog->IsModal() && !m_bDone) {
            m_bDone = true;
            m_fnAct(*dialog);
        }
    }
};

// The search's regular expression "(a+)+b" against a description of thirty letters "a", on
// which a backtracking matcher would take minutes on the window's thread: the search ends and
// says that nothing matched.
TEST(WindowInputs, NoSearchPatternHangsTheWindow)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    problem.SetDescription(std::wstring(30, L'a'));
    TDialogAnswerer answerer({{"No problem found*", wxID_OK}});
    TFindDriver driver([](SearchProblemsDlg& dialog) {
        wxCommandEvent reset;
        dialog.OnReset(reset);
        dialog.m_pSearchText->SetValue("(a+)+b");
        dialog.m_pRegexp->SetValue(true);
        wxCommandEvent click(wxEVT_BUTTON, dialog.m_pOK->GetId());
        click.SetEventObject(dialog.m_pOK);
        dialog.m_pOK->GetEventHandler()->ProcessEvent(click);
    });
    PostCommand(ID_FIND_PROBLEM);
    EXPECT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1 && g_pCurSearchProblemsDlg.load() == nullptr; }));
    driver.Stop();
    EXPECT_TRUE(driver.m_bDone);
    problem.SetDescription(L"");
}

// Confirms the register-size dialog, as Enter in it does.
struct TSaveDialogConfirmer : wxTimer {
    TSaveDialogConfirmer() { Start(50); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<SaveTmpRegDlg*>(window); dialog && dialog->IsModal()) {
                dialog->m_pSize->SetValue("10");
                dialog->OnOK();
            }
    }
};

// Started in a directory without the register folder (the checkout ships it, the program
// never creates it), "Save temporary register" fails with a message that names the missing
// folder; with the folder there the same command writes the problem's register file.
TEST(WindowInputs, SavingTheRegisterNamesAMissingFolder)
{
    const std::string folder = g_strAppTestDir + "/SavedTmpRegisterData/";
    ASSERT_FALSE(std::filesystem::exists(folder));
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    TSaveDialogConfirmer confirmer;
    {
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PostCommand(ID_TEMP_REG_SAVE);
        ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1; }));
        const std::string message = answerer.m_vecMessages[0].utf8_string();
        EXPECT_EQ(message.rfind("Error opening file " + folder, 0), 0u) << message;
        EXPECT_NE(message.find("\n\n" + folder + " - this folder does not exist"), std::string::npos) << message;
    }
    std::filesystem::create_directory(folder);
    {
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PostCommand(ID_TEMP_REG_SAVE);
        ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1; }));
        const std::string message = answerer.m_vecMessages[0].utf8_string();
        EXPECT_EQ(message.rfind("File created: " + folder, 0), 0u) << message;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().extension() == ".tmpReg" && entry.file_size() > 0;
    EXPECT_EQ(files, 1u);
    Serve(50);
}

TEST(WindowInputs, QuitsByItsExitCommand)
{
    // The problems the tests changed are not saved.
    TDialogAnswerer answerer({{"*", wxID_NO}});
    PostCommand(ID_EXIT);
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
}

}  // namespace
