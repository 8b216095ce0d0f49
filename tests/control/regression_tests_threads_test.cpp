// The regression test over a problem file, driven as the menu command drives it: the log's
// header and one verdict line per problem and pass (normal "M0", mirrored "M1"), the main
// variant whose stored defence the best-defence engine does not play, and a stop that ends the
// test and keeps the log.

#include "chess/control/regression_tests.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/util/ini_file.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "control/support/fake_gui.h"
#include "online/support/local_https_server.h"
#include "support/offline_tablebase.h"

namespace {

// Two problems whose only keys an independent solver confirmed (Rc3-c8 and Kc3-b3); the third
// repeats the mate in three with a main variant whose defence Kb1-a1 is not Black's best
// (b5-b4 holds longer).
const char* const kThreeProblems =
    "UTF-8\n"
    "1 #2\n"
    "{\n"
    "\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n"
    "\tAnswer:  Rc3-c8\n"
    "}\n"
    "\n"
    "2 #3\n"
    "{\n"
    "\tFEN: 8/8/8/1p6/8/2K5/2R5/1k6\n"
    "\tAnswer:  Kc3-b3\n"
    "}\n"
    "\n"
    "3 #3 NoMirror GUICHECKBESTDEFENCE\n"
    "//!VARIANTS\n"
    "//!{Main variant} Kc3-b3 Kb1-a1 Rc2-c1\n"
    "//!ENDVARIANTS\n"
    "{\n"
    "\tFEN: 8/8/8/1p6/8/2K5/2R5/1k6\n"
    "\tAnswer:  Kc3-b3\n"
    "}\n";

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class RegressionTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::InstallFakeGui(m_gui);
        char pattern[] = "/tmp/tarnwick_regression_XXXXXX";
        m_strDir = mkdtemp(pattern);
        char cwd[4096];
        m_strCwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
        ASSERT_EQ(chdir(m_strDir.c_str()), 0);
        g_sChessGUILogFileName = L"ravivOvE.log";
        g_bPrepareSolutionDescription = 0;
    }
    void TearDown() override
    {
        g_bRegressionTestsPending = false;
        StopAllThreads(false);
        WaitForAllEngineThreads();
        JoinRegressionTestsThread();
        SetCurrentProblem(0);
        g_pCurrentChessboard = nullptr;
        problemsToSolve.Clear();
        test_support::UninstallFakeGui();
        g_bPrepareSolutionDescription = 2;
        EXPECT_EQ(chdir(m_strCwd.c_str()), 0);
        for (const char* name : {"ravivOvE.log", "test.cp", "RegressionTest_9_3_0__1041.log",
                                 "RegressionTest_9_3_0__1041.log.BAK"})
            std::remove((m_strDir + "/" + name).c_str());
        rmdir(m_strDir.c_str());
    }

    void Open(const char* text)
    {
        {
            std::ofstream out("test.cp");
            out << text;
        }
        std::atomic<bool> lock{false};
        TProblem::ReadProblems(L"test.cp", problemsToSolve, lock, false, true);
        ASSERT_FALSE(problemsToSolve.m_mapProblems.empty());
        const int first = problemsToSolve.m_mapProblems.begin()->first;
        SetCurrentProblem(first);
        TProblem* problem = GetCurrentProblem();
        ASSERT_NE(problem, nullptr);
        UpdateCurrentChessboard(problem->GetChessboard(), false, false);
        g_bForceLock = true;
    }

    template <class TCondition>
    bool PumpUntil(TCondition condition, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        return test_support::PumpUntil(condition, limit);
    }

    bool TestEnded() { return !g_bRegressionTestsPending && !g_bRegressionsTestsProcPending; }

    // Runs the test over the open file, with or without the mirrored pass, to its end.
    bool RunToTheEnd(bool withMirror)
    {
        RunRegressionTestsInThread(withMirror, false, nullptr);
        const bool ended = PumpUntil([this] { return TestEnded(); });
        if (ended) JoinRegressionTestsThread();
        return ended;
    }

    test_support::TFakeGui m_gui;
    std::string m_strDir, m_strCwd;
};

TEST_F(RegressionTests, EveryProblemAndPassGetsItsLineAndAWrongDefenceIsReported)
{
    Open(kThreeProblems);
    {
        std::ofstream old("RegressionTest_9_3_0__1041.log");
        old << "previous run\n";
    }
    ASSERT_TRUE(RunToTheEnd(true));

    const std::string log = ReadFile("RegressionTest_9_3_0__1041.log");
    EXPECT_EQ(log.rfind("Regression test started of TWK, file test.cp\n", 0), 0u) << log;
    for (const char* line : {"Test #1 M0 ok (", "Test #1 M1 ok (", "Test #2 M0 ok (", "Test #2 M1 ok (",
                             "Test #3 M0 ok ("})
        EXPECT_EQ(Count(log, line), 1) << line << "\n" << log;
    EXPECT_EQ(Count(log, " M1 "), 2) << log;  // problem 3 is not mirrored
    EXPECT_EQ(Count(log, "Failed: Error in best defence:\n\nexpected Kb1-a1\nfound b5-b4\n"), 1) << log;
    EXPECT_EQ(Count(log, "Failed"), 1) << log;
    EXPECT_EQ(ReadFile("RegressionTest_9_3_0__1041.log.BAK"), "previous run\n");

    // The problems are as they were read: not mirrored, their descriptions kept.
    const TProblem* second = problemsToSolve.m_mapProblems.at(2);
    EXPECT_EQ(second->m_bMirrored, 0);
    EXPECT_EQ(second->m_answer.at(0), (TMove{18, 17, 0, 0}));
    EXPECT_TRUE(m_gui.boxes.empty());
}

// A problem that keeps main variants under two languages' names is checked against the one
// the window shows, the English one here: a wrong defence stored under the Polish name goes
// unreported, one stored under the English name is reported.
TEST_F(RegressionTests, TheMainVariantCheckedIsTheOneOfTheInterfacesLanguage)
{
    const auto problem = [](int id, const char* polish, const char* english) {
        return std::to_string(id) + " #3 NoMirror GUICHECKBESTDEFENCE\n"
               "//!VARIANTS\n"
               "//!{Wariant główny} " + polish + "\n"
               "//!{Main variant} " + english + "\n"
               "//!ENDVARIANTS\n"
               "{\n"
               "\tFEN: 8/8/8/1p6/8/2K5/2R5/1k6\n"
               "\tAnswer:  Kc3-b3\n"
               "}\n\n";
    };
    const std::string file =
        "UTF-8\n" + problem(1, "Kc3-b3 Kb1-a1", "Kc3-b3 b5-b4") + problem(2, "Kc3-b3 b5-b4", "Kc3-b3 Kb1-a1");
    Open(file.c_str());
    ASSERT_EQ(problemsToSolve.m_mapProblems.at(1)->m_variants.size(), 2u);
    ASSERT_TRUE(RunToTheEnd(false));
    const std::string log = ReadFile("RegressionTest_9_3_0__1041.log");
    const std::string failure = "Failed: Error in best defence:\n\nexpected Kb1-a1\nfound b5-b4\n";
    EXPECT_EQ(Count(log, failure), 1) << log;
    EXPECT_EQ(Count(log, "Failed"), 1) << log;
    EXPECT_GT(log.find(failure), log.find("Test #2 M0 ok (")) << "the failure is the second problem's\n" << log;
}

// The mirrored pass checks a mirrored copy of the main variant: the stored variant keeps its
// castling move, which has no mirror image, and every move after it.
TEST_F(RegressionTests, TheMirroredPassLeavesTheStoredMainVariantWhole)
{
    Open("UTF-8\n"
         "1 #2 GUICHECKBESTDEFENCE\n"
         "//!VARIANTS\n"
         "//!{Main variant} 0-0 Ka8-b7 Rf1-f7\n"
         "//!ENDVARIANTS\n"
         "{\n"
         "\tFEN: k7/8/8/8/8/8/8/4K2R\n"
         "}\n");
    ASSERT_TRUE(RunToTheEnd(true));
    const std::string log = ReadFile("RegressionTest_9_3_0__1041.log");
    EXPECT_EQ(Count(log, "Test #1 M1 "), 1) << log;
    TProblem* problem = problemsToSolve.m_mapProblems.at(1);
    long language = 0;
    const auto main = problem->m_variants.GetMainVariant(language);
    ASSERT_NE(main, problem->m_variants.end());
    ASSERT_EQ(main->second.m_vecMoves.size(), 3u);
    EXPECT_EQ(main->second.m_vecMoves[0].m_strDescription, "0-0");
}

// The canvas draws the shown problem's board and description under the paint lock while a test
// with mirror positions mirrors the problem and puts it back. A reader stands for the canvas:
// under the lock it always finds the problem whole, in the mirror pass mirrored with the
// mirror's description, else as it was read, and under ThreadSanitizer a change of the problem
// outside the lock, while the reader reads it, stops the test. The description is long, so
// that each new text is a new buffer.
TEST_F(RegressionTests, TheCanvasNeverSeesAHalfMirroredProblem)
{
    const std::string description(200, 'd');
    Open(("UTF-8\n1 #2\n{\n\tDescription: " + description +
          "\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n")
             .c_str());
    const test_support::TPaintLockHook paintLock;
    std::mutex& paint = test_support::TPaintLockHook::Mutex();
    const TProblem* problem = problemsToSolve.m_mapProblems.at(1);
    const std::wstring plain(description.begin(), description.end());
    std::atomic<bool> done{false};
    std::atomic<int> mirroredReads{0}, torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            {
                std::lock_guard<std::mutex> lock(paint);
                const std::wstring text = problem->m_wstrDescription;
                const bool rookOnF3 = problem->GetChessboard()->m_arBoard[21] != 0;  // c3 mirrored
                if (problem->m_bMirrorRun) {
                    ++mirroredReads;
                    if (text != L"Mirror: " + plain || !rookOnF3) ++torn;
                } else if (text != plain || rookOnF3) {
                    ++torn;
                }
            }
            std::this_thread::yield();
        }
    });
    RunRegressionTestsInThread(true, false, nullptr);
    const bool ended = PumpUntil([this] { return TestEnded(); });
    done = true;
    reader.join();
    ASSERT_TRUE(ended);
    JoinRegressionTestsThread();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(mirroredReads.load(), 0);
    EXPECT_EQ(problem->m_wstrDescription, plain);
    const std::string log = ReadFile("RegressionTest_9_3_0__1041.log");
    EXPECT_EQ(Count(log, "Test #1 M1 ok ("), 1) << log;
}

// A problem without an answer is judged by its main variant's first move; the mirrored pass
// expects that move mirrored, since the stored variant keeps its own squares. Problem 2's main
// variant names a move that is not the key.
TEST_F(RegressionTests, TheMirroredPassExpectsTheMainVariantsKeyMirrored)
{
    Open("UTF-8\n"
         "1 #2\n//!VARIANTS\n//!{Main variant} Rc3-c8\n//!ENDVARIANTS\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}\n\n"
         "2 #2\n//!VARIANTS\n//!{Main variant} Rc3-c7\n//!ENDVARIANTS\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}\n");
    ASSERT_TRUE(RunToTheEnd(true));
    const std::string log = ReadFile("RegressionTest_9_3_0__1041.log");
    EXPECT_EQ(Count(log, "Test #1 M0 ok ("), 1) << log;
    EXPECT_EQ(Count(log, "Test #1 M1 ok ("), 1) << log;
    EXPECT_EQ(Count(log, "Test #2 M0 failed:\n\tfound:\n\n1. c3-c8\n\tshould be:\n\n1. c3-c7\n"), 1) << log;
    EXPECT_EQ(Count(log, "Test #2 M1 failed:\n\tfound:\n\n1. f3-f8\n\tshould be:\n\n1. f3-f7\n"), 1) << log;
}

TEST_F(RegressionTests, StopEndsTheTestAndKeepsTheLog)
{
    // The opening position as a mate in eight: a solve that does not end by itself.
    Open("UTF-8\n1 #8\n{\n\tFEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n}\n");
    RunRegressionTestsInThread(false, false, nullptr);
    ASSERT_TRUE(PumpUntil([] { return IsAnyProblemRunning(); }, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    StopOrContinueSolving(0);
    ASSERT_TRUE(PumpUntil([this] { return TestEnded(); }, std::chrono::seconds(60)));
    JoinRegressionTestsThread();
    EXPECT_EQ(ReadFile("RegressionTest_9_3_0__1041.log").rfind("Regression test started of TWK, file test.cp\n", 0), 0u);
    EXPECT_FALSE(IsAnyProblemRunning());
}

TEST_F(RegressionTests, ProblemsWhoseRequirementsAreMissingAreSkippedOrSolvedForOneSolution)
{
    // No global register is available here and the tablebase does not answer; with the
    // tablebase switched off it is not asked, and gives no answer either.
    const int16_t savedLevels = g_nOptionLichessLevels;
    for (const int16_t levels : {1, 0}) {
        SCOPED_TRACE(levels);
        g_nOptionLichessLevels = levels;
        Open("UTF-8\n"
             "1 #2 Requires Q\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n\n"
             "2 #2 AllSolutions AllSolutionsRequires R\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n\n"
             "3 #2 RequiresSyzygy\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n\n"
             "4 #2 AllSolutions AllSolutionsRequiresSyzygy\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n");
        ASSERT_TRUE(RunToTheEnd(false));
        g_nOptionLichessLevels = savedLevels;

        const std::string log = ReadFile("RegressionTest_9_3_0__1041.log");
        EXPECT_EQ(Count(log, "\nRequires clause not satisfied\n"), 1) << log;
        EXPECT_EQ(Count(log, "AllSolutionsRequires clause not satisfied\n"), 1) << log;
        EXPECT_EQ(Count(log, "\nRequiresSyzygy not satisfied\n"), 1) << log;
        EXPECT_EQ(Count(log, "AllSolutionsRequiresSyzygy not satisfied\n"), 1) << log;
        EXPECT_EQ(Count(log, "Test #1 "), 0) << log;
        EXPECT_EQ(Count(log, "Test #3 "), 0) << log;
        EXPECT_EQ(Count(log, "Test #2 M0 ok ("), 1) << log;
        EXPECT_EQ(Count(log, "Test #4 M0 ok ("), 1) << log;
        // The problems keep their option (a save writes it), and a run over them again solves
        // them for one solution again, saying why.
        EXPECT_NE(problemsToSolve.m_mapProblems.at(2)->m_nOptions & PO_ALLSOLUTIONS, 0u);
        EXPECT_NE(problemsToSolve.m_mapProblems.at(4)->m_nOptions & PO_ALLSOLUTIONS, 0u);
        g_nOptionLichessLevels = levels;
        RunRegressionTestsInThread(false, false, nullptr);
        ASSERT_TRUE(PumpUntil([this] { return TestEnded(); }));
        JoinRegressionTestsThread();
        g_nOptionLichessLevels = savedLevels;
        const std::string again = ReadFile("RegressionTest_9_3_0__1041.log");
        EXPECT_EQ(Count(again, "AllSolutionsRequires clause not satisfied\n"), 1) << again;
        EXPECT_EQ(Count(again, "AllSolutionsRequiresSyzygy not satisfied\n"), 1) << again;
    }
}

// The test checks a problem's requirements before it shows the problem: one skipped for a
// missing global register is never shown, the others are shown for each of their passes.
TEST_F(RegressionTests, AProblemSkippedForItsRequirementsIsNeverShown)
{
    Open("UTF-8\n"
         "1 #2 Requires Q\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n\n"
         "2 #2\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n");
    static std::vector<int> shown;
    shown.clear();
    g_pfnGoToProblemStart = [](int id, int&) {
        shown.push_back(id);
        TProblem* problem = problemsToSolve.m_mapProblems.at(id);
        SetCurrentProblem(id);
        problem->m_pCurrentChessboard = problem->GetChessboard();
        UpdateCurrentChessboard(problem->GetChessboard(), false, false);
        return true;
    };
    const bool ended = RunToTheEnd(true);
    g_pfnGoToProblemStart = nullptr;
    ASSERT_TRUE(ended);
    const std::string log = ReadFile("RegressionTest_9_3_0__1041.log");
    EXPECT_EQ(Count(log, "\nRequires clause not satisfied\n"), 1) << log;
    EXPECT_EQ(Count(log, "Test #2 M0 ok ("), 1) << log;
    EXPECT_EQ(Count(log, "Test #2 M1 ok ("), 1) << log;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 1), 0);
    EXPECT_GE(std::count(shown.begin(), shown.end(), 2), 2);
}

TEST_F(RegressionTests, FenCodesMissingFromTheOpenFileAreListed)
{
    Open(kThreeProblems);
    m_gui.boxAnswer = IDYES;
    {
        std::ofstream text("codes.txt");
        text << "present 7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1\n"
                "no placement here 8/8/8\n"
                "two 8/8/8/8/8/8/8/K6k and 8/8/8/8/8/8/8/k6K\n"
                "\t8/8/8/1p6/8/2K5/2R5/1k6 is there too\n";
    }
    CheckFENCodesFromFile(L"codes.txt");
    EXPECT_EQ(ReadFile("codes.txt.FENNotFound.txt"),
              "two 8/8/8/8/8/8/8/K6k and 8/8/8/8/8/8/8/k6K\ntwo 8/8/8/8/8/8/8/K6k and 8/8/8/8/8/8/8/k6K\n");
    ASSERT_EQ(m_gui.boxes.size(), 2u);
    EXPECT_EQ(m_gui.boxes[1].rfind(L"4 FEN code(s) found.\n\n2 of them were not found", 0), 0u);

    // Every code present: nothing written; no code at all: its own message.
    std::remove("codes.txt.FENNotFound.txt");
    {
        std::ofstream text("codes.txt");
        text << "7k/6n1/7K/8/8/2R5/8/3B4\n";
    }
    CheckFENCodesFromFile(L"codes.txt");
    {
        std::ofstream text("none.txt");
        text << "no codes\n";
    }
    CheckFENCodesFromFile(L"none.txt");
    ASSERT_EQ(m_gui.boxes.size(), 6u);
    EXPECT_EQ(m_gui.boxes[3], L"All FEN codes found in this file are already present in the current .cp file opened in "
                              L"program window.");
    EXPECT_EQ(m_gui.boxes[5], L"No FEN codes found in this file");
    EXPECT_FALSE(std::ifstream("codes.txt.FENNotFound.txt").good());
    for (const char* name : {"codes.txt", "none.txt"}) std::remove(name);
}

TEST(RegressionTestLog, NameCarriesVersionAndBuild)
{
    EXPECT_EQ(GetRegTestFileName(), "RegressionTest_9_3_0__1041.log");
}

// A line goes to the log the running test names (a script's own name too), and without a test
// to the log of this version and build; a test gives its name up when it ends.
TEST_F(RegressionTests, LinesGoToTheLogTheTestNamesElseToTheVersionsLog)
{
    const std::string versionLog = "RegressionTest_9_3_0__1041.log";
    TProblem::WriteToRegressionTestsLog("outside a test\n");
    EXPECT_EQ(ReadFile(versionLog), "outside a test\n");
    g_sRegTestCustomFileName = "script.log";
    EXPECT_EQ(GetRegTestFileName(), "script.log");
    TProblem::WriteToRegressionTestsLog("named\n");
    g_sRegTestCustomFileName.clear();
    EXPECT_EQ(ReadFile("script.log"), "named\n");

    Open("UTF-8\n1 #2\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n");
    RunRegressionTestsInThread(false, false, "script.log");
    ASSERT_TRUE(PumpUntil([this] { return TestEnded(); }));
    JoinRegressionTestsThread();
    const std::string log = ReadFile("script.log");
    EXPECT_EQ(log.rfind("Regression test started of ", 0), 0u) << log;
    EXPECT_EQ(Count(log, "] Test #1 M0 ok ("), 1) << log;
    EXPECT_EQ(ReadFile("script.log.BAK"), "named\n");
    EXPECT_EQ(GetRegTestFileName(), versionLog);
    EXPECT_EQ(ReadFile(versionLog), "outside a test\n");
    for (const char* name : {"script.log", "script.log.BAK"}) std::remove(name);
}

// The settings come from the program's options file, not from the working directory the test
// has moved on to; the loop question is answered OK, not Yes, so the test runs once.
TEST_F(RegressionTests, SettingsAreReadFromTheProgramsOptionsFile)
{
    // The program's directory was fixed by the first test that asked for it, and that test's
    // directory may be gone by now.
    const std::string ini = wstring2string(GetIniFileName());
    const std::filesystem::path iniDir = std::filesystem::path(ini).parent_path();
    const bool hadDir = std::filesystem::exists(iniDir);
    std::filesystem::create_directories(iniDir);
    const bool hadIni = std::ifstream(ini).good();
    const std::string savedIni = ReadFile(ini);
    std::ofstream(ini) << "[chess]\nRunRegressionTestInLoop=1\n";
    Open("UTF-8\n1 #2\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer:  Rc3-c8\n}\n");
    ASSERT_EQ(mkdir("elsewhere", 0700), 0);
    ASSERT_EQ(chdir("elsewhere"), 0);
    RunRegressionTestsInThread(false, false, "../RegressionTest_9_3_0__1041.log");
    const bool ended = PumpUntil([this] { return TestEnded(); });
    JoinRegressionTestsThread();
    EXPECT_EQ(chdir(".."), 0);
    rmdir("elsewhere");
    if (hadIni)
        std::ofstream(ini) << savedIni;
    else
        std::remove(ini.c_str());
    if (!hadDir) std::filesystem::remove(iniDir);
    ASSERT_TRUE(ended);
    ASSERT_FALSE(m_gui.boxes.empty());
    EXPECT_EQ(m_gui.boxes[0], L"Ini setting RunRegressionTestInLoop is ON.\n\nDo you want to use it?");
    EXPECT_EQ(Count(ReadFile("RegressionTest_9_3_0__1041.log"), "Test #1 M0 ok ("), 1);
}

// A position the tablebase did not answer is asked again by the next run once the service
// answers: the first run solves the problem for one solution only, the second finds the
// answer instead of the first run's placeholder.
TEST_F(RegressionTests, AFailedTablebaseLookupIsRepeatedByTheNextRun)
{
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    TChessboard::s_liChess.Connect(server.Host().c_str());
    TChessboard::CLiChess::ClearLichessCache();
    const int16_t savedLevels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 1;
    Open("UTF-8\n1 #2 AllSolutions AllSolutionsRequiresSyzygy\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n"
         "\tAnswer:  Rc3-c8\n}\n");
    const std::string key = TablebaseKey(*GetCurrentProblem()->GetChessboard());
    server.SetAnswer(key, "");
    ASSERT_TRUE(RunToTheEnd(false));
    std::string log = ReadFile("RegressionTest_9_3_0__1041.log");
    EXPECT_EQ(Count(log, "AllSolutionsRequiresSyzygy not satisfied\n"), 1) << log;
    EXPECT_EQ(Count(log, "Test #1 M0 ok ("), 1) << log;
    // The run ended by showing the problem again, which asked about its position once more:
    // that look-up fails too before the service answers.
    ASSERT_TRUE(PumpUntil([] { return g_bLiChessCallPending.load() == 0; }));

    server.SetAnswer(key, R"({"dtm":3,"category":"win","moves":[]})");
    ASSERT_TRUE(RunToTheEnd(false));
    log = ReadFile("RegressionTest_9_3_0__1041.log");
    EXPECT_EQ(Count(log, "not satisfied"), 0) << log;
    EXPECT_EQ(Count(log, "Test #1 M0 ok ("), 1) << log;
    server.SetAnswer(key, "");
    g_nOptionLichessLevels = savedLevels;
    // The look-up of the position shown last runs on a thread of its own: it ends first.
    ASSERT_TRUE(PumpUntil([] { return g_bLiChessCallPending.load() == 0; }));
    TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
    TChessboard::CLiChess::ClearLichessCache();
}

}  // namespace
