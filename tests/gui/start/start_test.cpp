// A damaged default problem file at start-up: the window opens with what could be read and
// one message about the rest, and the file stays as it was until the user saves.

#include <gtest/gtest.h>
#include <wx/wx.h>
#include <wx/generic/msgdlgg.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <fstream>
#include <sstream>

#include "chess/control/engine_jobs.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/frame.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "support/pump.h"

extern std::string g_strStartTestDir;
extern std::string g_strDefaultFileBytes;
extern const int kLargeFileProblems;
extern int g_nSecondInstanceOption;

namespace {

std::string DefaultFileOnDisk()
{
    std::ifstream in(g_strStartTestDir + "/myChessProblems.cp", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Answers every message dialog with OK and records its caption and text.
struct TMessageRecorder : wxTimer {
    TMessageRecorder() { Start(50); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxGenericMessageDialog*>(window); dialog && dialog->IsModal()) {
                m_vecSeen.push_back(dialog->GetTitle() + "|" + dialog->GetMessage());
                dialog->EndModal(wxID_OK);
            }
    }
    std::vector<wxString> m_vecSeen;
};

TMessageRecorder* s_pRecorder = nullptr;

TEST(StartWithADamagedDefaultFile, OpensTheWindowWithOneMessage)
{
    s_pRecorder = new TMessageRecorder;
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && g_pMyFrame.load() && g_pMyFrame.load()->GetMenuBar(); },
                          std::chrono::seconds(30)));
    ASSERT_TRUE(PumpUntil([] { return !s_pRecorder->m_vecSeen.empty(); }, std::chrono::seconds(10)));
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_EQ(s_pRecorder->m_vecSeen.size(), 1u);
    const wxString& message = s_pRecorder->m_vecSeen[0];
    EXPECT_TRUE(message.StartsWith("An error occurred|")) << message;
    EXPECT_NE(message.find("when loading file " + g_strStartTestDir + "/myChessProblems.cp"), wxString::npos)
        << message;
    // One empty problem to work on; the collection still belongs to the file.
    ASSERT_NE(GetCurrentProblem(), nullptr);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strStartTestDir + "/myChessProblems.cp"));
    EXPECT_EQ(DefaultFileOnDisk(), g_strDefaultFileBytes);
    EXPECT_EQ(g_pMyFrame.load()->GetTitle(), "Tarnwick 9.3");
}

TEST(StartWithADamagedDefaultFile, QuitsWithoutTouchingTheFile)
{
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, ID_EXIT));
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
    delete s_pRecorder;
    EXPECT_EQ(DefaultFileOnDisk(), g_strDefaultFileBytes);
}

// The loading screen counts the problems as they are read; once the file is read it is painted
// again, so that it shows the whole count however the periodic repaints fell.
TEST(StartWithALargeDefaultFile, TheLoadingScreenShowsTheFinalCount)
{
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized.load(); }, std::chrono::seconds(60)));
    EXPECT_EQ(problemsToSolve.m_mapProblems.size(), static_cast<std::size_t>(kLargeFileProblems));
    EXPECT_EQ(g_nLastCountOnStartupScreen.load(), static_cast<std::size_t>(kLargeFileProblems));
    // The Exit command has its handler once the frame has built its menu, which it does on the
    // start-up worker's event that follows the flag.
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() && g_pMyFrame.load()->GetMenuBar(); },
                          std::chrono::seconds(30)));
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, ID_EXIT));
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
}

// The first problem is backed up before start-up ends: from the moment the program counts as
// started, a close or a command sees the problem unchanged.
TEST(StartWithAGoodDefaultFile, TheFirstProblemIsUnchangedWhenStartUpEnds)
{
    bool checked = false;
    bool dirty = true;
    // Bound after the frame's own handler, so called before it.
    g_pMyFrame.load()->Bind(wxEventTypeTag<wxCommandEvent>(AppInitCompleteEventType),
                            [&](wxCommandEvent& event) {
                                checked = true;
                                dirty = !g_bAppInitialized || IsDirty();
                                event.Skip();
                            });
    ASSERT_TRUE(PumpUntil([&] { return checked; }, std::chrono::seconds(30)));
    EXPECT_FALSE(dirty);
    ASSERT_NE(GetCurrentProblem(), nullptr);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load()->GetMenuBar() != nullptr; },
                          std::chrono::seconds(10)));
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, ID_EXIT));
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
}

// Started in a folder that another instance holds: nothing with the option 0, a note before
// the start-up's text in the status bar with 1 (and 3), one warning box with 2; also when the
// instance that holds it was itself told of one that has ended since.
TEST(StartAsASecondInstance, SaysSoAsTheOptionAsks)
{
    s_pRecorder = new TMessageRecorder;
    const auto status = [] {
        MyFrame* frame = g_pMyFrame;
        return frame && frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0) : wxString();
    };
    ASSERT_TRUE(PumpUntil([&] { return g_bAppInitialized && status().Contains("Num. of problems in this file: 2"); },
                          std::chrono::seconds(30)));
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    const wxString note = "Another instance of the program is running in this folder. Num. of problems";
    // 0 says nothing, 2 gives the box, every other value the note.
    EXPECT_EQ(status().StartsWith(note),
              g_nSecondInstanceOption != 0 && g_nSecondInstanceOption != 2)
        << status();
    if (g_nSecondInstanceOption == 2) {
        ASSERT_EQ(s_pRecorder->m_vecSeen.size(), 1u);
        EXPECT_TRUE(s_pRecorder->m_vecSeen[0].StartsWith(
            "Warning|Another instance of this program is already running in this folder.\n\n"))
            << s_pRecorder->m_vecSeen[0];
    } else {
        EXPECT_TRUE(s_pRecorder->m_vecSeen.empty()) << s_pRecorder->m_vecSeen[0];
    }
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load()->GetMenuBar() != nullptr; }, std::chrono::seconds(10)));
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, ID_EXIT));
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
    delete s_pRecorder;
}

// Without a working directory there are no options, no problem file and no registers to start
// on: the program says so and closes instead of ending abruptly.
TEST(StartInARemovedDirectory, ReportsItAndCloses)
{
    s_pRecorder = new TMessageRecorder;
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(30)));
    ASSERT_EQ(s_pRecorder->m_vecSeen.size(), 1u);
    const wxString& message = s_pRecorder->m_vecSeen[0];
    EXPECT_TRUE(message.StartsWith("An error occurred|The working directory cannot be read"))
        << message;
    EXPECT_FALSE(g_bAppInitialized);
    delete s_pRecorder;
}

}  // namespace
