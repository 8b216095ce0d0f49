// The application as a user meets it, in one run: it starts in an empty directory, creates
// its default problem file, refuses to close while starting, solves a problem on an engine
// thread when the Solve command arrives, stops a long solve, and quits by its Exit command.

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/wx.h>

#include <fstream>
#include <sstream>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/canvas.h"
#include "chess/gui/frame.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "search/support/mate_problem.h"
#include "support/pump.h"

extern std::string g_strAppTestDir;

namespace {

std::string ReadText(const std::string& name)
{
    std::ifstream in(g_strAppTestDir + "/" + name);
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

bool JobDone()
{
    return !IsAnyProblemRunning() && !g_bIsCurrentProblemRunningOrFinalizing && !g_bEngineThreadProcRunning;
}

// Puts a position on the current problem's own board and shows it.
TProblem& ShowPosition(const char* fen, int moves)
{
    TProblem* problem = GetCurrentProblem();
    EXPECT_NE(problem, nullptr);
    EXPECT_TRUE(test_support::SetUpMateProblem(*problem, fen, moves));
    UpdateCurrentChessboard(problem->GetChessboard(), false, false);
    return *problem;
}

TEST(Application, StartsInAnEmptyDirectory)
{
    MyFrame* frame = g_pMyFrame;
    ASSERT_NE(frame, nullptr);
    // A close request while starting is refused.
    frame->Close(false);
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(g_pMyFrame.load(), frame);
    EXPECT_FALSE(g_bAppInitialized);

    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && StatusText().rfind(L"Num. of problems in this file: 1", 0) == 0; },
                          std::chrono::seconds(20)))
        << wxString(StatusText());
    EXPECT_EQ(frame->GetTitle(), "Tarnwick 9.3");
    EXPECT_NE(frame->GetMenuBar(), nullptr);
    EXPECT_NE(ReadText("myChessProblems.cp").find("White: Ke1"), std::string::npos);
    EXPECT_NE(ReadText("ravivOvE.log").find("Program opened (TWK)"), std::string::npos);
    ASSERT_NE(GetCurrentProblem(), nullptr);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
}

TEST(Application, SolvesTheCurrentProblemOnAnEngineThread)
{
    g_nAnimationStepMs = 50;
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);  // a #2 whose key is Rc3-c8
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rc3-c8", 0) == 0; }, std::chrono::seconds(30)))
        << wxString(StatusText());
    const std::string log = ReadText("ravivOvE.log");
    const std::size_t at = log.find("7k/6n1/7K/8/8/2R5/8/3B4 #2: Engine has completed: Rc3-c8");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(" sec.)", at), std::string::npos);
    // After the animation the rook stands on c8.
    ASSERT_TRUE(PumpUntil([] { return g_pCurrentChessboard.load() && g_pCurrentChessboard.load()->m_arBoard[58] == WR; }));
    EXPECT_FALSE(g_bAnimatingMove);
}

TEST(Application, StopEndsALongSolve)
{
    TProblem& problem = ShowPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8);
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }, std::chrono::seconds(5)));
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && !IsProblemBeingStopped(1); }, std::chrono::seconds(20)));
    EXPECT_FALSE(IsAnyProblemRunning());
    EXPECT_EQ(ReadText("ravivOvE.log").find("Engine stopped"), std::string::npos);
}

TEST(Application, QuitsByItsExitCommand)
{
    PostCommand(ID_EXIT);
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
    EXPECT_TRUE(problemsToSolve.m_mapProblems.empty());
    EXPECT_EQ(EngineThreadCount(), 0u);
}

}  // namespace
