// The solution description after a solving job: the file's header, notes and the walk's text
// of a two-mover, the previous file kept as its backup, and the desktop's opener (a fake one
// first on PATH) started with the file's name only when the option asks for it.

#include "chess/control/solution_description_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "control/support/fake_gui.h"
#include "online/support/local_https_server.h"
#include "search/support/mate_problem.h"
#include "support/squares.h"

namespace {

// A #2 whose only key is Rc3-c8 (checked by an independent solver): the knight must interpose
// on e8 and the rook takes it with mate.
constexpr const char* kDescribedRookKeyFen = "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1";

std::string ReadDescriptionFile(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SolutionDescription : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::InstallFakeGui(m_gui);
        char pattern[] = "/tmp/tarnwick_details_XXXXXX";
        m_strDir = mkdtemp(pattern);
        char cwd[4096];
        m_strCwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
        ASSERT_EQ(chdir(m_strDir.c_str()), 0);
        g_sChessGUILogFileName = L"ravivOvE.log";
        g_nAnimationStepMs = 5;
        // A fake opener first on PATH notes its arguments.
        mkdir("bin", 0755);
        {
            std::ofstream opener("bin/xdg-open");
            opener << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> \"" << m_strDir << "/opened.txt\"\n";
        }
        chmod("bin/xdg-open", 0755);
        const char* path = getenv("PATH");
        m_strPath = path ? path : "";
        setenv("PATH", (m_strDir + "/bin:" + m_strPath).c_str(), 1);
    }
    void TearDown() override
    {
        StopAllThreads(false);
        WaitForAllEngineThreads();
        SetCurrentProblem(0);
        g_pCurrentChessboard = nullptr;
        problemsToSolve.Clear();
        test_support::UninstallFakeGui();
        setenv("PATH", m_strPath.c_str(), 1);
        g_bPrepareSolutionDescription = 2;
        g_nAnimationStepMs = 800;
        EXPECT_EQ(chdir(m_strCwd.c_str()), 0);
        for (const char* name : {"ravivOvE.log", "SolutionDetails.log", "SolutionDetails.log.BAK", "opened.txt",
                                 "bin/xdg-open"})
            std::remove((m_strDir + "/" + name).c_str());
        rmdir((m_strDir + "/bin").c_str());
        rmdir(m_strDir.c_str());
    }

    TProblem& SolveTwoMover()
    {
        auto* problem = new TProblem(nullptr);
        EXPECT_TRUE(test_support::SetUpMateProblem(*problem, kDescribedRookKeyFen, 2));
        problem->m_nId = 1;
        problem->m_bFixedThreadCount = true;
        problemsToSolve.m_mapProblems[1] = problem;
        SetCurrentProblem(1);
        UpdateCurrentChessboard(problem->GetChessboard(), false, false);
        g_bForceLock = true;
        SolveCurrentProblem(false, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (IsAnyProblemRunning() || g_bIsCurrentProblemRunningOrFinalizing || g_bEngineThreadProcRunning) {
            EXPECT_LT(std::chrono::steady_clock::now(), deadline);
            if (std::chrono::steady_clock::now() > deadline) break;
            test_support::ServeFakeGuiPosts();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        test_support::ServeFakeGuiPosts();
        return *problem;
    }

    test_support::TFakeGui m_gui;
    std::string m_strDir, m_strCwd, m_strPath;
};

TEST_F(SolutionDescription, FileHoldsHeaderNotesAndTheVariationsAndIsOpened)
{
    g_bPrepareSolutionDescription = 2;
    {
        std::ofstream old("SolutionDetails.log");
        old << "previous\n";
    }
    SolveTwoMover();
    const std::string text = ReadDescriptionFile("SolutionDetails.log");
    const std::string head = "Tarnwick 9.3.0\n#2 7k/6n1/7K/8/8/2R5/8/3B4\n\nNotes:\n * in order to stop";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_NE(text.find("\n * duals are not searched for in the single solution mode"), std::string::npos);
    EXPECT_NE(text.find("\n * late duals not always will be found/displayed\n\n1. Rc3-c8 Ng7-e8 2. Rc8:e8x\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(ReadDescriptionFile("SolutionDetails.log.BAK"), "previous\n");
    // The opener got the file's name as its one argument.
    EXPECT_EQ(ReadDescriptionFile("opened.txt"), "1|SolutionDetails.log|");
}

TEST_F(SolutionDescription, ValueOneWritesTheFileWithoutOpeningIt)
{
    g_bPrepareSolutionDescription = 1;
    SolveTwoMover();
    EXPECT_NE(ReadDescriptionFile("SolutionDetails.log").find("1. Rc3-c8 Ng7-e8 2. Rc8:e8x"),
              std::string::npos);
    EXPECT_EQ(ReadDescriptionFile("opened.txt"), "");
}

TEST_F(SolutionDescription, AllSolutionsLeaveOutTheDualsNoteAndQuietCallsNameTheProblem)
{
    TProblem& problem = SolveTwoMover();
    TMoves<TMove> keys;
    keys.push_back(TMove{18, 58, 0, 0});
    PrepareSolutionDescription(keys, &problem, false, true);
    const std::string name = "SolutionDetails_1.log";
    EXPECT_EQ(SolutionDescriptionFileName(problem, false), name);
    const std::string text = ReadDescriptionFile(name);
    std::remove(name.c_str());
    EXPECT_EQ(text.find("duals are not searched"), std::string::npos) << text;
    EXPECT_NE(text.find("1. Rc3-c8 Ng7-e8 2. Rc8:e8x\n"), std::string::npos) << text;
}

std::atomic<int> s_nProgressReports{0};
void CountProgressReport(TChessboard*, TChessboard*)
{
    ++s_nProgressReports;
}

// The walk asks the tablebase as deep as it describes and reports no progress, and both are its
// problem's alone: while it waits for the server, the option, the progress callback and what
// another problem's search would use are as they were, and the walk's problem has them back
// after it.
TEST_F(SolutionDescription, TheWalksTablebaseDepthAndQuietProgressBelongToItsProblemAlone)
{
    std::filesystem::create_directory("SavedTmpSyzygyData");
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    const int16_t levels = g_nOptionLichessLevels;
    const auto progress = TChessboard::ProgressCallback;
    // The option lets the search look nothing up: only the walk's own depth asks the server.
    g_nOptionLichessLevels = 0;
    TChessboard::ProgressCallback = CountProgressReport;
    TChessboard::s_liChess.Connect(server.Host().c_str());
    TChessboard::CLiChess::ClearLichessCache();

    // King and rook against king as a mate in nine: the white nodes after the key and a reply
    // have 15 plies left, deep enough for the walk's tablebase filter.
    TProblem problem, other;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 9));
    problem.GetChessboard()->PrepareFindMate(17, false, nullptr);
    problem.m_nSolutionDetailsMoves = 2;
    TMoves<TMove> keys;
    keys.push_back(TMove{Sq("a1"), Sq("a4"), 0, 0});

    server.HoldRequests(true);
    s_nProgressReports = 0;
    std::string text;
    std::thread walk([&] { text = problem.PrepareSolutionDescription(keys); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server.IsHoldingARequest() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(server.IsHoldingARequest());
    EXPECT_EQ(g_nOptionLichessLevels.load(), 0);
    EXPECT_EQ(LichessLevelsInUse(&other), 0);
    EXPECT_EQ(LichessLevelsInUse(&problem), 2);
    EXPECT_EQ(TChessboard::ProgressCallback, &CountProgressReport);
    EXPECT_EQ(TChessboard::ProgressCallbackFor(&other), &CountProgressReport);
    EXPECT_EQ(TChessboard::ProgressCallbackFor(&problem), nullptr);
    server.HoldRequests(false);
    walk.join();

    EXPECT_EQ(s_nProgressReports.load(), 0);
    EXPECT_EQ(LichessLevelsInUse(&problem), 0);
    EXPECT_EQ(TChessboard::ProgressCallbackFor(&problem), &CountProgressReport);
    EXPECT_EQ(text.rfind("1. Ra1-a4", 0), 0u) << text;
    TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
    TChessboard::CLiChess::ClearLichessCache();
    TChessboard::ProgressCallback = progress;
    g_nOptionLichessLevels = levels;
    std::filesystem::remove_all("SavedTmpSyzygyData");
}

TEST(SolutionDescriptionText, DefenceSegmentsBecomeLinesOfTheirOwn)
{
    struct TCase {
        const char* segment;
        const char* expected;
    };
    const TCase cases[] = {
        {" Kb1-a1 3. Rc2-c1x", "\t\t2. ... Kb1-a1 3. Rc2-c1x"},
        {"\n Kb1-a1 3. Rc2-c1x", "\n\t\t2. ... Kb1-a1 3. Rc2-c1x"},
        {"\t\t2. ...Kb1-a1", "\t\t2. ...Kb1-a1"},
        {"1. ...b5-b4", "1. ...b5-b4"},
        {" Kb1-a1", " Kb1-a1"},
        // A number at the start of a line is no white move after a blank: nothing to rewrite.
        {"\n3. Rc2-c1x", "\n3. Rc2-c1x"},
        {"", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(TProblem::TrimMovesForRearrange(c.segment), c.expected) << c.segment;
}

}  // namespace
