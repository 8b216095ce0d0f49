// The jobs that hold the open file's problems, against the real window: a file opened while a
// regression test solves is opened only after the test's thread has ended; a script's
// short-mate check runs on the script's thread with the window live and Stop reachable, and
// gives every problem its stipulation back; batch runs finish without a click and log what a
// dialog would have asked; time in dialogs and pauses is no solving time; a solve that fails is
// no answer to a script's short-mate check or a bulk paste, each of which ends with the error; a
// script's check lowers no stipulation shown or saved, shows as a running job that Stop ends, and
// gives its memory back; a script's open over changes not saved stops the script and keeps them;
// a batch solve of the shown problem leaves the window showing the problem's own board; a
// regression test stops before changes not saved and keeps them; batch runs put the heuristics
// to no one; a paused whole solution stays with its problem when the user moves on; a script
// command still queued when the program closes does nothing.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>
#include <wx/generic/msgdlgg.h>
#include <wx/statusbr.h>
#include <wx/wx.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/app.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/frame.h"
#include "chess/gui/heuristics_dialog.h"
#include "chess/gui/menu_commands.h"
#include "chess/gui/script_runner.h"
#include "chess/gui/variant_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/registers/temporary/bucket_pools.h"
#include "chess/util/cpu_count.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "search/support/mate_problem.h"
#include "support/app_helpers.h"
#include "support/canvas_input.h"
#include "support/dialog_answerer.h"
#include "support/fake_opener.h"
#include "support/modal_actor.h"
#include "support/pump.h"
#include "support/sanitizer_build.h"
#include "support/shown_position.h"

extern std::string g_strAppTestDir;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A #4 whose search asks for the heuristics (a black bishop on a1 blocks the pawn on a2).
constexpr const char* kBlockedFen = "k7/8/2K5/8/8/8/p7/b6R w - - 0 1";
// The opening position as a mate in seven or eight: a solve, or a check for a shorter mate,
// that does not end by itself, whatever the machine's speed. What is to be paused, stopped or
// opened over while it runs is solved there (a deep problem that only takes long may be proven
// within a second on a fast machine).
constexpr const char* kEndless = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
constexpr const char* kEndlessFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The opening position with White's queen's knight on c3: another endless solve.
constexpr const char* kEndlessWithKnightOutFen = "rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - 0 1";

// An endless solve of a position on the window's current problem, on an emptied temporary
// register. A stopped solve leaves what it found of its position behind (in that register,
// which a brute-force solve keeps, and beyond it), and a later solve of the same position may
// then end by itself within a second: each test that solves one here solves a position that
// no earlier test of the program solves.
TProblem& ShowEndlessPosition(const char* fen)
{
    TProblem& problem = ShowPosition(fen, 7);
    problem.m_tempRegister.clear(0);
    return problem;
}

// The seconds of a result text "... (1.25 sec.)"; -1 without them.
double ReportedSeconds(const std::wstring& text)
{
    std::smatch match;
    const std::string narrow = wstring2string(text);
    if (!std::regex_search(narrow, match, std::regex(R"(\((\d+(\.\d+)?) sec\.\))"))) return -1;
    return std::stod(match[1]);
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A message box that no test answers fails the test it opened in after a minute, and is closed:
// the program goes on instead of waiting for a click until the run's time limit ends it with
// no word of the box.
class TUnansweredBoxes : public ::testing::Environment {
    struct TCheck : wxTimer {
        void Notify() override
        {
            wxGenericMessageDialog* top = nullptr;
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) top = box;
            if (top != m_pBox) {
                m_pBox = top;
                m_opened = Clock::now();
                return;
            }
            if (!top || SecondsSince(m_opened) < 60) return;
            ADD_FAILURE() << "A message box that no one answered: " << top->GetMessage();
            m_pBox = nullptr;
            // The box on top, the one opened last: ending one under it would end the wrong loop.
            top->EndModal(wxID_CANCEL);
        }
        wxGenericMessageDialog* m_pBox = nullptr;
        Clock::time_point m_opened{};
    };
    void SetUp() override
    {
        m_pCheck = std::make_unique<TCheck>();
        m_pCheck->Start(500);
    }
    void TearDown() override { m_pCheck.reset(); }
    std::unique_ptr<TCheck> m_pCheck;
};
[[maybe_unused]] ::testing::Environment* const g_pUnansweredBoxes =
    ::testing::AddGlobalTestEnvironment(new TUnansweredBoxes);

// Opens a problem file as the File menu does, the questions answered by the answerer.
void Open(const std::string& name)
{
    OpenProblems(string2wstring(g_strAppTestDir + "/" + name).c_str(), false);
    PumpUntil([] { return false; }, 100ms);
}

TEST(Jobs, StartsInAnEmptyDirectory)
{
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && GetCurrentProblem() != nullptr; }, 20s));
    g_nAnimationStepMs = 50;
}

// The heuristics dialog left open for three seconds: the solve reports its own time only.
TEST(Jobs, TimeInTheHeuristicsDialogIsNoSolvingTime)
{
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    g_bOptionPromptHeuristicsSelection = true;
    ShowPosition(kBlockedFen, 4);
    // Presses Return once the dialog has been open for three seconds.
    struct TLateReturn : wxTimer {
        void Notify() override
        {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<HeurSelDlg*>(window); dialog && dialog->IsModal()) {
                    if (m_opened == Clock::time_point{}) m_opened = Clock::now();
                    if (SecondsSince(m_opened) < 3 || m_bPressed) return;
                    m_bPressed = true;
                    wxKeyEvent key(wxEVT_CHAR_HOOK);
                    key.m_keyCode = WXK_RETURN;
                    dialog->GetEventHandler()->ProcessEvent(key);
                }
        }
        Clock::time_point m_opened{};
        bool m_bPressed = false;
    } late;
    late.Start(50);
    const auto start = Clock::now();
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rh1:a1", 0) == 0; }, 60s))
        << wxString(StatusText());
    const double wall = SecondsSince(start);
    g_bOptionPromptHeuristicsSelection = prompt;
    ASSERT_TRUE(late.m_bPressed);
    const double reported = ReportedSeconds(StatusText());
    ASSERT_GE(reported, 0) << wxString(StatusText());
    EXPECT_LE(reported, wall - 2.5) << wxString(StatusText());
}

// A pause of three seconds, then Stop: "Search stopped (... sec.)" leaves the pause out.
TEST(Jobs, TimePausedIsNoSolvingTime)
{
    ShowEndlessPosition(kEndlessFen);
    TDialogAnswerer answerer({{"Brute force run is*", wxID_OK}});
    // A box of a result (the solve ended by itself) fails the test, which then goes on.
    answerer.m_bCloseUnexpected = true;
    const auto start = Clock::now();
    PostCommand(ID_SOLVE_IN_BRUTE_FORCE);
    ASSERT_TRUE(PumpUntil([] { return IsCurrentProblemRunning() && !GetCurrentProblem()->m_bIdle; }, 10s));
    PumpUntil([] { return false; }, 300ms);
    PostCommand(ID_PAUSE_SOLVING);
    PumpUntil([] { return false; }, 3s);
    ASSERT_TRUE(IsCurrentProblemRunning());
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, 30s));
    PumpUntil([] { return false; }, 200ms);
    const double wall = SecondsSince(start);
    const double reported = ReportedSeconds(StatusText());
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected.front();
    ASSERT_GE(reported, 0) << wxString(StatusText());
    EXPECT_LE(reported, wall - 2.5) << wxString(StatusText());
}

// While it lives, a window hands its right presses through it: for the length of each press's
// handling (and no longer), the problem prepares its solution description when `m_bDescribing`
// is set; the presses handled are counted. The search of the problem reads that state too (it
// then searches as the description's walk does, and may end), so it is not left on the problem
// while the search runs between presses.
class TPressesWhileDescribing : public wxEvtHandler {
public:
    TPressesWhileDescribing(wxWindow& window, TProblem& problem) : m_window(window), m_problem(problem)
    {
        m_window.PushEventHandler(this);
    }
    ~TPressesWhileDescribing() override { m_window.RemoveEventHandler(this); }
    TPressesWhileDescribing(const TPressesWhileDescribing&) = delete;
    TPressesWhileDescribing& operator=(const TPressesWhileDescribing&) = delete;

    bool ProcessEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_RIGHT_DOWN) return wxEvtHandler::ProcessEvent(event);
        m_problem.m_bPreparingDescription = m_bDescribing ? 1 : 0;
        const bool handled = wxEvtHandler::ProcessEvent(event);
        m_problem.m_bPreparingDescription = 0;
        ++m_nPresses;
        return handled;
    }

    bool m_bDescribing = false;
    int m_nPresses = 0;

private:
    wxWindow& m_window;
    TProblem& m_problem;
};

// A right press on the start button pauses the search of the shown problem, but not while the
// problem prepares its solution description. Each press is waited for until the window has
// handled it: the X server may hand it on long after the click was sent.
TEST(Jobs, ARightPressOnStartPausesNoSearchOfTheSolutionDescription)
{
    TProblem& problem = ShowEndlessPosition(kEndlessWithKnightOutFen);
    TDialogAnswerer answerer({{"Brute force run is*", wxID_OK}});
    // Any other box (a result of the search that should not end) fails the test, which then
    // goes on instead of waiting for a click.
    answerer.m_bCloseUnexpected = true;
    PostCommand(ID_SOLVE_IN_BRUTE_FORCE);
    ASSERT_TRUE(PumpUntil([] { return IsCurrentProblemRunning() && !GetCurrentProblem()->m_bIdle; }, 10s));
    const wxPoint start((startRect.left + startRect.right) / 2, (startRect.top + startRect.bottom) / 2);
    MyCanvas* canvas = g_pMyCanvas;
    // The Stop button takes the start button's place once the window shows the search running.
    EXPECT_TRUE(PumpUntil([&] { return wxFindWindowAtPoint(canvas->ClientToScreen(start)) == canvas->m_pStop; }, 10s));
    {
        // A failed wait leaves the search running: the test goes on to its Stop.
        TPressesWhileDescribing presses(*canvas->m_pStop, problem);
        presses.m_bDescribing = true;
        Click(start.x, start.y, wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(PumpUntil([&] { return presses.m_nPresses == 1; }, 10s));
        EXPECT_EQ(problem.m_nStopLevel.load(), 0);
        presses.m_bDescribing = false;
        // Past the double-click time, so that the second press is a press of its own.
        Serve(800);
        Click(start.x, start.y, wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(PumpUntil([&] { return presses.m_nPresses == 2; }, 10s));
        EXPECT_EQ(problem.m_nStopLevel.load(), 1);
    }
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, 30s));
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected.front() << "; " << wxString(StatusText());
}

// The question for another thread count left open two seconds and answered No, the solve
// stopped a second later: the solve reports the time it solved, the question's left out, and
// the window's clock of the problem stands while the question is open. (All solutions of a
// mate in four given as #12 on four threads: the search asks for more threads after its root
// ordering, and what follows does not end by itself. The two pawns that block each other on the
// h file keep the position from being a miniature, which never asks.) The reported time is at least the second
// solved after the answer (less a scheduling allowance) and at most the whole time less the
// question's; neither bound depends on how fast the machine solves.
TEST(Jobs, TimeOfTheThreadCountQuestionIsNoSolvingTime)
{
    const uint64_t threads = g_nThreads;
    g_nThreads = 4;
    TProblem& problem = ShowPosition("k7/n1RN4/8/1B6/K7/4n2p/7P/8 w - - 0 1", 12);
    // Answers No once the question has been open for two seconds; notes the problem's clock
    // when the question is first seen and just before the answer.
    struct TLateNo : wxTimer {
        void Notify() override
        {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* box = dynamic_cast<wxGenericMessageDialog*>(window);
                if (!box || !box->IsModal() || m_bAnswered ||
                    !box->GetMessage().StartsWith("Engine wants to force a different number of threads"))
                    continue;
                if (m_opened == Clock::time_point{}) {
                    m_opened = Clock::now();
                    m_nClockAtOpen = GetSolutionTime(m_nId);
                }
                if (SecondsSince(m_opened) < 2) return;
                m_nClockAtAnswer = GetSolutionTime(m_nId);
                m_dOpenSeconds = SecondsSince(m_opened);
                m_answered = Clock::now();
                m_bAnswered = true;
                wxWindow* no = box->FindWindow(wxID_NO);
                ASSERT_NE(no, nullptr);
                wxCommandEvent click(wxEVT_BUTTON, wxID_NO);
                click.SetEventObject(no);
                no->GetEventHandler()->ProcessEvent(click);
            }
        }
        int m_nId = 0;
        Clock::time_point m_opened{}, m_answered{};
        double m_dOpenSeconds = 0;
        unsigned m_nClockAtOpen = 0, m_nClockAtAnswer = 0;
        bool m_bAnswered = false;
    } late;
    late.m_nId = problem.m_nId;
    late.Start(50);
    TDialogAnswerer answerer({{"More than one solution found*", wxID_OK}});
    const auto start = Clock::now();
    PostCommand(ID_PROBLEM_SOLVE_ALL_SOLUTIONS);
    ASSERT_TRUE(PumpUntil([] { return IsCurrentProblemRunning(); }, 10s));
    ASSERT_TRUE(PumpUntil([&late] { return late.m_bAnswered; }, 60s));
    PumpUntil([] { return false; }, 1s);
    ASSERT_TRUE(IsCurrentProblemRunning());
    const double solvedAfterAnswer = SecondsSince(late.m_answered);
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, 30s));
    PumpUntil([] { return false; }, 200ms);
    const double wall = SecondsSince(start);
    g_nThreads = threads;
    EXPECT_EQ(late.m_nClockAtAnswer, late.m_nClockAtOpen);
    const double reported = ReportedSeconds(StatusText());
    ASSERT_GE(reported, 0) << wxString(StatusText());
    // The solving clock starts again when the engine takes up the search after the answer, and
    // the Stop takes effect when its command is served: on a loaded machine either can come a
    // little later than this thread sees it, so half a second is allowed (the question was open
    // for two; a time that left out the solving after the answer would be near zero).
    EXPECT_GE(reported, solvedAfterAnswer - 0.5) << wxString(StatusText());
    EXPECT_LE(reported, wall - late.m_dOpenSeconds + 0.01) << wxString(StatusText());
}

// Opening a file while the regression test solves a long problem: the open stops the test and
// waits for its thread before the old problems go, so nothing holds one of them afterwards. The
// test's log ends with a line that says it was interrupted, and where.
TEST(Jobs, OpeningAFileDuringARegressionTestJoinsTheTestFirst)
{
    WriteText("long.cp", "UTF-8\n" + Problem(1, 7, "an endless solve", kEndless, " BRUTEFORCE") +
                             Problem(2, 7, "another", kEndless, " BRUTEFORCE"));
    WriteText("short.cp", "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q"));
    TDialogAnswerer answerer({{"All pending threads of mate search will be stopped.*", wxID_YES}, {"*", wxID_NO}});
    Open("long.cp");
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 2u);
    RunRegressionTestsInThread(false, false, "long.log");
    ASSERT_TRUE(PumpUntil([] { return IsAnyProblemRunning() && !problemsToSolve.m_mapProblems.begin()->second->m_bIdle; },
                          10s));
    PumpUntil([] { return false; }, 500ms);
    ASSERT_TRUE(IsAnyProblemRunning());
    const auto start = Clock::now();
    Open("short.cp");
    EXPECT_LT(SecondsSince(start), 10);
    EXPECT_FALSE(g_threadRegressionTests.joinable());
    EXPECT_FALSE(g_bRegressionsTestsProcPending);
    EXPECT_EQ(EngineThreadCount(), 0u);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/short.cp"));
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 1u);
    std::string log = ReadText("long.log");
    ASSERT_FALSE(log.empty());
    log.pop_back();
    EXPECT_EQ(log.substr(log.rfind('\n') + 1), "Regression test interrupted after 1 of 2 problem(s)") << log;
}

// A regression test started from the menu and ended by opening another file, the open served
// while the window waits for something else (serving its events from within): once the window
// has served what the test's thread left for it, the status bar shows the file opened, and the
// test's summary is in the program log.
TEST(Jobs, AnOpenThatEndsAMenuRegressionTestLeavesTheStatusOfTheFileOpened)
{
    TDialogAnswerer answerer({{"All pending threads of mate search will be stopped.*", wxID_YES}, {"*", wxID_NO}});
    Open("long.cp");
    RunRegressionTestsInThread(false, false, "ended.log");
    ASSERT_TRUE(PumpUntil([] { return IsAnyProblemRunning() && !problemsToSolve.m_mapProblems.begin()->second->m_bIdle; },
                          10s));
    const std::string logBefore = ReadText("ravivOvE.log");
    // The open is served from within the window's serving of its events (as a timer's event
    // is), where the window cannot serve them once more.
    struct TOpenInAYield : wxTimer {
        void Notify() override
        {
            if (m_bOpened) return;
            m_bOpened = true;
            Open("short.cp");
            m_bDone = true;
        }
        bool m_bOpened = false, m_bDone = false;
    } opener;
    opener.StartOnce(10);
    ASSERT_TRUE(PumpUntil([&opener] { return opener.m_bDone; }, 20s));
    PumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/short.cp"));
    EXPECT_EQ(StatusText().rfind(L"The opened file contains 1 chess problem(s)", 0), 0u) << wxString(StatusText());
    const std::string logAfter = ReadText("ravivOvE.log");
    EXPECT_NE(logAfter.find("Regression test interrupted: 0 ok, 0 failed. Results in " + g_strAppTestDir + "/ended.log",
                            logBefore.size()),
              std::string::npos)
        << logAfter.substr(logBefore.size());
}

// VERIFYSHORTMATE over a file whose endless problem is checked by brute force: the window
// answers its events meanwhile, Stop ends the check, and every problem has its stipulation
// back, the current one unchanged.
TEST(Jobs, ScriptShortMateCheckRunsOnTheScriptThreadAndStops)
{
    WriteText("check.cp", "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q") +
                              Problem(2, 2, "black in check", "4k3/8/8/8/8/8/8/4RK2") +
                              Problem(3, 8, "the endless one", kEndless));
    WriteText("check.tws", "open(check.cp)\nVERIFYSHORTMATE\nopen(short.cp)\n");
    TDialogAnswerer answerer({{"*", wxID_NO}});
    RunTWScript(string2wstring(g_strAppTestDir + "/check.tws"));
    ASSERT_TRUE(PumpUntil([] { return problemsToSolve.m_mapProblems.size() == 3 && IsProblemRunning(3, false); }, 30s));
    // The window serves its events while the check solves.
    bool served = false;
    wxTheApp->CallAfter([&] { served = true; });
    EXPECT_TRUE(PumpUntil([&] { return served; }, 1s));
    EXPECT_TRUE(IsProblemRunning(3, false));
    const auto stop = Clock::now();
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 20s));
    EXPECT_LT(SecondsSince(stop), 10);
    JoinTWScriptThread();
    // The script stopped after its check: the file is still open, its problems as they were.
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/check.cp"));
    EXPECT_EQ(ReadText("ShortMate.log"), "1\n");
    for (const auto& [id, moves] : std::map<int, int>{{1, 2}, {2, 2}, {3, 8}}) {
        SCOPED_TRACE(id);
        const TProblem* problem = problemsToSolve.m_mapProblems.at(id);
        EXPECT_EQ((problem->m_nHalfMoves + 1) / 2, moves);
        EXPECT_EQ(problem->GetChessboard()->m_nTaskPlies, problem->m_nHalfMoves);
    }
    EXPECT_FALSE(IsDirty());
}

// The files of the solved-problems store, by name, with their bytes.
std::map<std::string, std::string> SolvedProblemsStore()
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(g_strAppTestDir + "/SolvedProblemsDB"))
        files[entry.path().filename().string()] = ReadText("SolvedProblemsDB/" + entry.path().filename().string());
    return files;
}

// The short-mate check solves the problem lowered by one move, a long one that the store keeps
// (a mate in one given as a mate in eight, checked as a mate in seven), after the window has
// solved it and so stored its answer: what the lowered solve finds is no answer of the problem,
// so the store's folder is left as it was, while the check does find the shorter mate.
TEST(Jobs, ScriptShortMateCheckLeavesTheSolvedProblemsStoreAsItWas)
{
    std::filesystem::create_directory(g_strAppTestDir + "/SolvedProblemsDB");
    WriteText("stored.cp", "UTF-8\n" + Problem(1, 8, "mates at once", "k7/8/1K6/8/8/8/8/2R5"));
    WriteText("stored.tws", "VERIFYSHORTMATE > stored.log\n");
    TDialogAnswerer answerer({{"*", wxID_NO}});
    Open("stored.cp");
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 1u);
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rc1-c8", 0) == 0; }, 60s))
        << wxString(StatusText());
    const std::map<std::string, std::string> before = SolvedProblemsStore();
    ASSERT_EQ(before.size(), 1u);
    RunTWScript(string2wstring(g_strAppTestDir + "/stored.tws"));
    ASSERT_TRUE(PumpUntil([] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 60s));
    JoinTWScriptThread();
    EXPECT_EQ(ReadText("stored.log"), "1\n");
    EXPECT_EQ(SolvedProblemsStore(), before);
    EXPECT_EQ(problemsToSolve.m_mapProblems.at(1)->m_nHalfMoves, 15);
}

// The copy the short-mate check solves writes nothing into the store, also when its store is
// bound to a position's files: here a mirror of the copy's board binds it, and the lowered
// solve (a mate in one given as a mate in eight, solved as a mate in seven, long enough to be
// kept) still leaves the store's folder as it was.
TEST(Jobs, TheShortMateChecksCopyWritesNoStoreFileEvenWhenBound)
{
    std::filesystem::create_directory(g_strAppTestDir + "/SolvedProblemsDB");
    const std::map<std::string, std::string> before = SolvedProblemsStore();
    TProblem problem("k7/8/1K6/8/8/8/8/2R5 w - - 0 1", 8);
    const std::unique_ptr<TProblem> copy = ShortMateCheckCopy(problem);
    ASSERT_EQ(copy->m_nHalfMoves, 13);
    copy->GetChessboard()->MakeMirror();
    EXPECT_FALSE(copy->SolveBruteForce(0, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr, nullptr,
                                       nullptr)
                     .empty());
    EXPECT_EQ(SolvedProblemsStore(), before);
}

// A regression test from the menu over a file with an illegal problem ends without a click
// (only the start question is answered): the illegal problem's error is its line in the log,
// and the window tells the counts and the log's real name, which the question named too.
TEST(Jobs, MenuRegressionTestOverAnIllegalProblemEndsWithoutAClick)
{
    WriteText("illegal.cp", "UTF-8\n" + Problem(1, 2, "a true two-mover", "k7/8/2K5/8/8/8/8/1R6") +
                                Problem(2, 2, "black in check", "4k3/8/8/8/8/8/8/4RK2"));
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("illegal.cp");
    }
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 2u);
    const std::string log = GetRegTestFileName();
    TDialogAnswerer answerer({{"Regression tests are usually*", wxID_NO}});
    answerer.m_bCloseUnexpected = true;
    PostCommand(ID_RUN_REGRESSION_TEST);
    // The test over two small problems may start and end between two looks of a busy GUI
    // thread: its start is the question answered, its end the summary in the status bar.
    ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered > 0; }, 30s)) 
        << (answerer.m_vecUnexpected.empty() ? wxString("no dialog") : answerer.m_vecUnexpected[0]);
    ASSERT_TRUE(PumpUntil([] { return !g_bRegressionTestsPending && !g_bRegressionsTestsProcPending && JobDone() &&
                                      StatusText().rfind(L"Regression test finished", 0) == 0; },
                          60s))
        << "status " << wxString(StatusText());
    PumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << "the test asked: " << answerer.m_vecUnexpected[0];
    ASSERT_EQ(answerer.m_vecMessages.size(), 1u);
    EXPECT_NE(answerer.m_vecMessages[0].find("written to file " + log), wxString::npos) << answerer.m_vecMessages[0];
    EXPECT_EQ(answerer.m_nMostOpenAtOnce, 1);
    const std::string text = ReadText(log);
    EXPECT_NE(text.find("Test #2 M0 failed: Black king cannot be checked"), std::string::npos) << text;
    EXPECT_EQ(wstring2string(StatusText()),
              "Regression test finished: 0 ok, 1 failed, 1 solved without an expected answer. Results in " + g_strAppTestDir + "/" + log);
    JoinRegressionTestsThread();
}

// A script opens a file that cannot be read whole and one that does not exist, and runs a test
// over it, without a click: what the boxes would say is in the program log.
TEST(Jobs, ScriptOpenOfADamagedFileAsksNoOne)
{
    WriteText("damaged.cp", "UTF-8\n" + Problem(1, 2, "a true two-mover", "k7/8/2K5/8/8/8/8/1R6") +
                                "2 #2\n{\n\tFEN: this is no position\n}\n");
    WriteText("damaged.tws", "open(missing.cp)\nopen(damaged.cp)\nRUNREGTEST > damaged.log\n");
    TDialogAnswerer answerer({{"*", wxID_NO}});
    RunTWScript(string2wstring(g_strAppTestDir + "/damaged.tws"));
    ASSERT_TRUE(PumpUntil([] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 60s));
    JoinTWScriptThread();
    EXPECT_EQ(answerer.m_nMostOpenAtOnce, 0);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/damaged.cp"));
    const std::string programLog = ReadText("ravivOvE.log");
    EXPECT_NE(programLog.find("Script: The file does not exist"), std::string::npos);
    EXPECT_NE(programLog.find("Script: ", programLog.find("Script: The file does not exist") + 1), std::string::npos);
    EXPECT_NE(ReadText("damaged.log").find("Prob.#1"), std::string::npos);
}

// A failure put into the search where it reports a key move found: the problem's callback (the
// window's display of the keys found, in a running system) throws, whatever the stipulation or
// only while the problem is searched as a mate in one. (The callback's calls without a text
// clear the display; they pass.)
bool s_bFailOnlyAsAMateInOne = false;

void FailOnKeyMove(TMove, const char* text, int32_t id, const wchar_t*)
{
    if (!text) return;
    const auto it = problemsToSolve.m_mapProblems.find(id);
    if (s_bFailOnlyAsAMateInOne && (it == problemsToSolve.m_mapProblems.end() || it->second->m_nHalfMoves != 1))
        return;
    throw std::runtime_error("injected failure");
}

// A short-mate check whose solve fails answers nothing for that problem: the log ends with the
// failure after the problem found before it (the one after it, which mates sooner too, is not
// checked), nothing is removed or saved, the script stops, and the failing problem has its
// stipulation back.
TEST(Jobs, AFailedSolveEndsTheScriptsShortMateCheckWithItsError)
{
    const std::string file = "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q") +
                             Problem(2, 2, "its solve fails", "k7/8/1K6/8/8/8/8/7R") +
                             Problem(3, 2, "mates at once too", "7k/8/6K1/8/8/8/8/R7");
    WriteText("failing.cp", file);
    WriteText("failing.tws", "VERIFYSHORTMATE(remove)\nopen(short.cp)\n");
    std::filesystem::remove(g_strAppTestDir + "/ShortMate.log");
    TDialogAnswerer answerer({{"*", wxID_NO}});
    Open("failing.cp");
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 3u);
    const std::string saved = ReadText("failing.cp");
    s_bFailOnlyAsAMateInOne = false;
    problemsToSolve.m_mapProblems.at(2)->m_pfnPartialSolutionCallback = FailOnKeyMove;
    RunTWScript(string2wstring(g_strAppTestDir + "/failing.tws"));
    ASSERT_TRUE(PumpUntil([] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 60s));
    JoinTWScriptThread();
    // The error's text as the solve passed it on (a search thread's failure is named so).
    const std::string log = ReadText("ShortMate.log");
    EXPECT_TRUE(std::regex_match(log, std::regex("1\nFailed: problem 2: (.*: )?injected failure\n"))) << log;
    EXPECT_TRUE(std::regex_search(ReadText("ravivOvE.log"),
                                  std::regex("VERIFYSHORTMATE: problem 2: (.*: )?injected failure\n")));
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/failing.cp"));
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 3u);
    for (const auto& [id, problem] : problemsToSolve.m_mapProblems) {
        SCOPED_TRACE(id);
        EXPECT_EQ(problem->m_nHalfMoves, 3);
        EXPECT_EQ(problem->GetChessboard()->m_nTaskPlies, 3);
    }
    EXPECT_EQ(ReadText("failing.cp"), saved);
    EXPECT_FALSE(IsDirty());
    problemsToSolve.m_mapProblems.at(2)->m_pfnPartialSolutionCallback = nullptr;
}

// A bulk paste whose check for a shorter mate fails accepts nothing: the paste ends with the
// failure in its message, the current problem gets its own position and stipulation back, and
// nothing is added or saved. (The second candidate's only key Rb2-b1 mates at once, so a check
// that took the failure for "no shorter mate" would accept it.)
TEST(Jobs, AFailedSolveEndsABulkPasteWithItsErrorAndAcceptsNothing)
{
    NavigateBetweenProblems(GetLastProblemId(), true, true, true);
    TProblem* problem = GetCurrentProblem();
    ASSERT_NE(problem, nullptr);
    ShowPosition("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 3);
    const std::size_t before = problemsToSolve.m_mapProblems.size();
    const std::string saved = ReadText("failing.cp");
    const std::string text = ">>\nFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n#2\n1950\n>>\nFEN: 8/8/8/8/8/3K4/1R6/3k4\n#2\n1960\n";
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    s_bFailOnlyAsAMateInOne = true;
    problem->m_pfnPartialSolutionCallback = FailOnKeyMove;
    TDialogAnswerer answerer({{"Bulk copy/paste is an operation that adds new problems*", wxID_OK},
                              {"There are changes in the current problem.*", wxID_YES},
                              {"*", wxID_OK}});
    PostCommand(ID_BULK_PASTE);
    ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered >= 2 && !g_bBulkPastePending; }, 60s));
    problem->m_pfnPartialSolutionCallback = nullptr;
    std::string shown;
    for (const wxString& message : answerer.m_vecMessages) shown += message.ToStdString() + " | ";
    EXPECT_TRUE(std::regex_match(answerer.m_vecMessages.back().ToStdString(),
                                 std::regex("Operation failed:\n(.*: )?injected failure")))
        << shown;
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), before);
    EXPECT_EQ(GetCurrentProblem(), problem);
    EXPECT_EQ(problem->GetChessboard()->GetFENCode(true), "4k3/8/4K3/8/8/8/8/R7");
    EXPECT_EQ(problem->m_nHalfMoves, 5);
    EXPECT_EQ(problem->GetChessboard()->m_nTaskPlies, 5);
    EXPECT_TRUE(problem->m_variants.empty());
    EXPECT_EQ(ReadText("failing.cp"), saved);
}

// Whether the menu item is enabled now (the menu state refreshed first).
bool MenuEnabled(int id)
{
    UpdateMenuVisibilityOfFrame();
    wxMenuBar* bar = g_pMyFrame.load()->GetMenuBar();
    return bar && bar->FindItem(id) && bar->IsEnabled(id);
}

// The stipulation of every problem of a saved problem file, by id ("1 #2" gives 1 -> 2).
std::map<int, int> SavedStipulations(const std::string& name)
{
    std::map<int, int> found;
    std::istringstream in(ReadText(name));
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, match, std::regex(R"(^(\d+) #(\d+))")))
            found[std::stoi(match[1])] = std::stoi(match[2]);
    return found;
}

// Saving while a script's VERIFYSHORTMATE checks the long problem: the file read back has every
// stipulation as it was, and the problem under the check, shown meanwhile, shows its own.
TEST(Jobs, SavingDuringAScriptsShortMateCheckKeepsEveryStipulation)
{
    WriteText("several.cp", "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q") +
                                Problem(2, 3, "a two-mover given as #3", "k7/8/2K5/8/8/8/8/1R6") +
                                Problem(3, 8, "the endless one", kEndless) +
                                Problem(4, 2, "mates at once too", "7k/8/6K1/8/8/8/8/R7"));
    WriteText("several.tws", "VERIFYSHORTMATE\n");
    TDialogAnswerer answerer({{"*", wxID_NO}});
    Open("several.cp");
    RunTWScript(string2wstring(g_strAppTestDir + "/several.tws"));
    ASSERT_TRUE(PumpUntil(
        [] { return problemsToSolve.m_mapProblems.size() == 4 && IsProblemRunning(3, false); },
        30s));
    PumpUntil([] { return false; }, 300ms);
    ASSERT_TRUE(IsProblemRunning(3, false));
    NavigateBetweenProblems(3, true, true, true);
    TProblem* shown = GetCurrentProblem();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->m_nId, 3);
    EXPECT_EQ(shown->m_nHalfMoves, 15);
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nTaskPlies, 15);
    EXPECT_EQ(wstring2string(shown->GetProblemTypeDescription()), "#8");
    EXPECT_FALSE(IsDirty());
    ASSERT_TRUE(SaveProblems());
    EXPECT_EQ(SavedStipulations("several.cp"),
              (std::map<int, int>{{1, 2}, {2, 3}, {3, 8}, {4, 2}}));
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil(
        [] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 20s));
    JoinTWScriptThread();
    EXPECT_EQ(ReadText("ShortMate.log"), "1\n2\n");
    EXPECT_EQ(shown->m_nHalfMoves, 15);
    EXPECT_FALSE(IsDirty());
}

// While a script runs, the window shows it as a running job although the problem it checks
// is not the one shown: "Stop solving" is enabled and Start is not, a start from the menu
// starts nothing beside it, the start button has become the stop button, and a click on it ends
// the check and the script.
TEST(Jobs, AScriptRunsAsAJobThatStopEnds)
{
    WriteText("stoppable.cp", "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q") +
                                  Problem(2, 8, "the endless one", kEndless));
    WriteText("stoppable.tws", "VERIFYSHORTMATE\nopen(short.cp)\n");
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("stoppable.cp");
    }
    // Nothing here asks: a dialog is recorded and closed.
    TDialogAnswerer answerer({});
    answerer.m_bCloseUnexpected = true;
    JoinCompletedEngineThreads();
    const std::size_t threads = EngineThreadCount();
    RunTWScript(string2wstring(g_strAppTestDir + "/stoppable.tws"));
    ASSERT_TRUE(PumpUntil(
        [] { return problemsToSolve.m_mapProblems.size() == 2 && IsProblemRunning(2, false); },
        30s));
    PumpUntil([] { return false; }, 300ms);
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_TRUE(MenuEnabled(ID_STOP_SOLVING));
    EXPECT_FALSE(MenuEnabled(ID_PROBLEM_SOLVE));
    PostCommand(ID_PROBLEM_SOLVE);
    PumpUntil([] { return false; }, 500ms);
    EXPECT_FALSE(IsCurrentProblemRunning());
    EXPECT_EQ(EngineThreadCount(), threads);
    MyCanvas* canvas = g_pMyCanvas;
    canvas->Refresh();
    Serve();
    EXPECT_TRUE(canvas->m_pStop->IsShown());
    EXPECT_FALSE(canvas->m_pStart->IsShown());
    const auto stop = Clock::now();
    Click(canvas->m_pStop->GetPosition().x + 5,
          canvas->m_pStop->GetPosition().y + canvas->m_pStop->GetSize().y / 2);
    ASSERT_TRUE(PumpUntil(
        [] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 20s))
        << "stop flag " << g_bStopTWScript << ", status " << wxString(StatusText());
    EXPECT_LT(SecondsSince(stop), 10);
    JoinTWScriptThread();
    // The script ended after its check: the open after it did not run.
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/stoppable.cp"));
    EXPECT_FALSE(IsAnyProblemRunning());
    EXPECT_FALSE(MenuEnabled(ID_STOP_SOLVING));
    EXPECT_TRUE(MenuEnabled(ID_PROBLEM_SOLVE));
    Serve();
    EXPECT_TRUE(canvas->m_pStart->IsShown());
    EXPECT_EQ(EngineThreadCount(), threads);
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
}

// A script's check of the problem shown: the window shows a running job that has nothing to
// pause (the check solves a copy of the problem, which no pause of the shown one reaches).
// "Pause solving" and "Resume solving" stay disabled, a pause asked for all the same (as the
// start button's right click asks for one) leaves the shown problem as it was, and the check
// goes on until Stop ends it.
TEST(Jobs, AScriptsCheckOfTheShownProblemIsNoJobToPause)
{
    WriteText("pausing.cp", "UTF-8\n" + Problem(1, 8, "the endless one", kEndless) +
                                Problem(2, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q"));
    WriteText("pausing.tws", "VERIFYSHORTMATE\n");
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("pausing.cp");
    }
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    RunTWScript(string2wstring(g_strAppTestDir + "/pausing.tws"));
    ASSERT_TRUE(PumpUntil([] { return IsProblemRunning(1, false); }, 30s));
    PumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(MenuEnabled(ID_STOP_SOLVING));
    EXPECT_FALSE(MenuEnabled(ID_PAUSE_SOLVING));
    EXPECT_FALSE(MenuEnabled(ID_CONTINUE_SOLVING));
    PostCommand(ID_PAUSE_SOLVING);
    PumpUntil([] { return false; }, 300ms);
    const TProblem* shown = GetCurrentProblem();
    EXPECT_EQ(shown->m_nStopLevel.load(), 0);
    EXPECT_EQ(StatusText().find(L"paused"), std::wstring::npos) << wxString(StatusText());
    EXPECT_FALSE(MenuEnabled(ID_CONTINUE_SOLVING));
    EXPECT_TRUE(IsProblemRunning(1, false));
    EXPECT_TRUE(bThreadTWScriptRunning);
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil(
        [] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 20s));
    JoinTWScriptThread();
    EXPECT_FALSE(IsAnyProblemRunning());
}

// Changes the shown problem as a user would, leaving it unsaved: a position put on the board as
// a paste does ("k7/8/2K5/8/8/8/8/1R6"), and the stipulation raised from the menu to #3.
void ChangeTheShownProblem()
{
    ShowPosition("k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 2);
    g_bForceLock = true;
    PostCommand(ID_INC_STIPULATION);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem()->m_nHalfMoves == 5; }, 2s));
    ASSERT_TRUE(IsDirty());
}

// A script's OPEN over changes not saved: the script stops before it, the file stays open with
// the changed position and stipulation, and the window (once the script has ended) and the
// program log name the problem whose changes those are.
TEST(Jobs, AScriptsOpenOverUnsavedChangesStopsTheScriptAndKeepsThem)
{
    WriteText("edited.cp", "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q") +
                               Problem(2, 2, "mates at once too", "7k/8/6K1/8/8/8/8/R7"));
    WriteText("other.cp", "UTF-8\n" + Problem(1, 2, "a quiet king key", "8/3K4/k7/3p4/8/8/1Q6/8"));
    WriteText("edited.tws", "  open(other.cp)\nVERIFYSHORTMATE\n");
    std::filesystem::remove(g_strAppTestDir + "/ShortMate.log");
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("edited.cp");
    }
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    ASSERT_NO_FATAL_FAILURE(ChangeTheShownProblem());
    const std::string logBefore = ReadText("ravivOvE.log");
    TDialogAnswerer answerer({{"The script stopped before*", wxID_OK}});
    answerer.m_bCloseUnexpected = true;
    RunTWScript(string2wstring(g_strAppTestDir + "/edited.tws"));
    ASSERT_TRUE(PumpUntil(
        [&] {
            return !bThreadTWScriptRunning && StatusText() == L"Script complete." &&
                   answerer.m_nAnswered == 1;
        },
        20s));
    JoinTWScriptThread();
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
    const std::string message =
        "The script stopped before \"open(other.cp)\": the changes of problem 1 are not saved.\n"
        "Save them or undo them, then run the script again.";
    ASSERT_EQ(answerer.m_vecMessages.size(), 1u);
    EXPECT_EQ(answerer.m_vecMessages[0].ToStdString(), message);
    const std::string logAfter = ReadText("ravivOvE.log");
    EXPECT_NE(logAfter.find("Script: The script stopped before \"open(other.cp)\": the changes of "
                            "problem 1 are not "
                            "saved. Save them or undo them",
                            logBefore.size()),
              std::string::npos)
        << logAfter.substr(logBefore.size());
    // Nothing after the open ran, and the changes are all there.
    EXPECT_FALSE(std::filesystem::exists(g_strAppTestDir + "/ShortMate.log"));
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/edited.cp"));
    EXPECT_TRUE(IsDirty());
    EXPECT_EQ(GetCurrentProblem()->m_nHalfMoves, 5);
    EXPECT_EQ(GetCurrentProblem()->GetChessboard()->GetFENCode(true), "k7/8/2K5/8/8/8/8/1R6");
}

// A script line whose file name is refused (absolute, with "..", or none at all) stops the
// script there and says why: the line after it, a VERIFYSHORTMATE(REMOVE), never works on the
// file that is open, which keeps its problem (one that also mates a move sooner) unsaved.
// Stop given as the script starts is kept: the script ends after its first line.
TEST(Jobs, AScriptStopsAtARefusedFileNameAndSaysWhy)
{
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"OPEN(/tmp/elsewhere.cp)", "the file name \"/tmp/elsewhere.cp\" is refused"},
        {"OPEN(../elsewhere.cp)", "the file name \"../elsewhere.cp\" is refused"},
        {"OPEN", "it names no file."},
        {"RUNREGTEST > /tmp/elsewhere.log", "the file name \"/tmp/elsewhere.log\" is refused"},
        {"VERIFYSHORTMATE(REMOVE) > ../ShortMate.log", "the file name \"../ShortMate.log\" is refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteText("refused.cp", "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q"));
        WriteText("refused.tws", std::string(c.line) + "\nVERIFYSHORTMATE(REMOVE)\n");
        std::filesystem::remove(g_strAppTestDir + "/ShortMate.log");
        {
            TDialogAnswerer answerer({{"*", wxID_NO}});
            Open("refused.cp");
        }
        const std::string logBefore = ReadText("ravivOvE.log");
        TDialogAnswerer answerer({{"The script stopped at*", wxID_OK}});
        answerer.m_bCloseUnexpected = true;
        RunTWScript(string2wstring(g_strAppTestDir + "/refused.tws"));
        ASSERT_TRUE(PumpUntil(
            [&] { return !bThreadTWScriptRunning && StatusText() == L"Script complete." && answerer.m_nAnswered == 1; },
            20s));
        JoinTWScriptThread();
        EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
        ASSERT_EQ(answerer.m_vecMessages.size(), 1u);
        const std::string message = answerer.m_vecMessages[0].ToStdString();
        EXPECT_EQ(message.rfind("The script stopped at \"" + std::string(c.line) + "\": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(ReadText("ravivOvE.log").find("Script: The script stopped at", logBefore.size()), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(g_strAppTestDir + "/ShortMate.log"));
        EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/refused.cp"));
        EXPECT_EQ(problemsToSolve.m_mapProblems.count(1), 1u);
        EXPECT_EQ(ReadText("refused.cp"), "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q"));
    }

    // A stop given at once after the start: the first line runs, the second does not.
    WriteText("stopped.cp", "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q"));
    WriteText("stopped.tws", "open(stopped.cp)\nopen(refused.cp)\n");
    TDialogAnswerer answerer({{"*", wxID_NO}});
    RunTWScript(string2wstring(g_strAppTestDir + "/stopped.tws"));
    StopTWScript();
    ASSERT_TRUE(PumpUntil([] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 20s));
    JoinTWScriptThread();
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/stopped.cp"));
}

// A regression test, from the menu and from a script's RUNREGTEST, over changes not saved of the
// problem shown: the test stops before it would show another problem, the changes stay, and
// the window and the program log name the problem whose changes they are (the test's log says
// so before its last line); a script ends with its test, before the lines after it.
TEST(Jobs, ARegressionTestStopsBeforeChangesNotSavedAndKeepsThem)
{
    WriteText("kept.cp", "UTF-8\n" + Problem(1, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q") +
                             Problem(2, 2, "mates at once too", "7k/8/6K1/8/8/8/8/R7"));
    WriteText("kept.tws", "RUNREGTEST > kept.log\nopen(short.cp)\n");
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "script" : "menu");
        {
            TDialogAnswerer answerer({{"*", wxID_NO}});
            Open("kept.cp");
        }
        NavigateBetweenProblems(2, true, true, true);
        ASSERT_EQ(GetCurrentProblem()->m_nId, 2);
        ASSERT_NO_FATAL_FAILURE(ChangeTheShownProblem());
        const std::string programLogBefore = ReadText("ravivOvE.log");
        const std::string log = script ? "kept.log" : GetRegTestFileName();
        TDialogAnswerer answerer({{"Regression tests are usually*", wxID_NO},
                                  {"The regression test stopped:*", wxID_OK}});
        answerer.m_bCloseUnexpected = true;
        // The script runs until its test has ended; the menu's test begins once its question
        // is answered.
        if (script)
            RunTWScript(string2wstring(g_strAppTestDir + "/kept.tws"));
        else
            PostCommand(ID_RUN_REGRESSION_TEST);
        if (!script) {
            ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered >= 1; }, 10s));
        }
        ASSERT_TRUE(PumpUntil(
            [] { return !g_bRegressionTestsPending && !IsRegressionTestsThreadRunning() && !bThreadTWScriptRunning; },
            30s));
        JoinRegressionTestsThread();
        JoinTWScriptThread();
        PumpUntil([&answerer, script] { return answerer.m_nAnswered == (script ? 1 : 2); }, 5s);
        EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
        const std::string text = "The regression test stopped: the changes of problem 2 are not saved.";
        ASSERT_FALSE(answerer.m_vecMessages.empty());
        EXPECT_EQ(answerer.m_vecMessages.back().ToStdString(),
                  text + "\nSave them or undo them, then run the " + (script ? "script" : "test") + " again.");
        // The changes are all there, and the script's open after its test did not run.
        EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/kept.cp"));
        ASSERT_EQ(GetCurrentProblem()->m_nId, 2);
        EXPECT_TRUE(IsDirty());
        EXPECT_EQ(GetCurrentProblem()->m_nHalfMoves, 5);
        EXPECT_EQ(GetCurrentProblem()->GetChessboard()->GetFENCode(true), "k7/8/2K5/8/8/8/8/1R6");
        EXPECT_NE(ReadText(log).find(text + " Save them or undo them, then run the " + (script ? "script" : "test") +
                                     " again.\nRegression test interrupted after 0 of 2 problem(s)\n"),
                  std::string::npos)
            << ReadText(log);
        const std::string programLog = ReadText("ravivOvE.log");
        EXPECT_NE(programLog.find("Regression test: " + text, programLogBefore.size()), std::string::npos)
            << programLog.substr(programLogBefore.size());
    }
}

// A user who edits the description of the problem a regression test solves and then moves on
// (agreeing to stop that solve) is asked about the change as at any other time, and Cancel keeps
// it; the test then stops before leaving it.
TEST(Jobs, AUserWhoMovesOnDuringARegressionTestIsAskedAboutTheChanges)
{
    WriteText("asked.cp", "UTF-8\n" + Problem(1, 7, "an endless solve", kEndless) +
                              Problem(2, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q"));
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("asked.cp");
    }
    TProblem* first = problemsToSolve.m_mapProblems.at(1);
    RunRegressionTestsInThread(false, false, "asked.log");
    ASSERT_TRUE(PumpUntil([first] { return IsProblemRunning(1, false) && !first->m_bIdle; }, 20s));
    // The description as its editor leaves it, which is open while a problem is solved.
    first->m_wstrDescription = L"a note of the user's";
    ASSERT_TRUE(IsDirty());
    TDialogAnswerer answerer({{"Search for mate pending. Do you want to stop this task?", wxID_YES},
                              {"There are changes in the current problem.*", wxID_CANCEL},
                              {"The regression test stopped:*", wxID_OK}});
    answerer.m_bCloseUnexpected = true;
    NavigateBetweenProblems(2, true, true, true);
    ASSERT_TRUE(PumpUntil(
        [] { return !g_bRegressionTestsPending && !IsRegressionTestsThreadRunning() && JobDone(); }, 30s));
    JoinRegressionTestsThread();
    PumpUntil([&answerer] { return answerer.m_nAnswered == 3; }, 5s);
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
    ASSERT_EQ(answerer.m_vecMessages.size(), 3u);
    // The test's thread posts its note as soon as the stopped solve ends, so on a busy machine
    // the window may show it before the question about the changes, which the navigation asks
    // after the stop: both come, in either order.
    const auto shown = [&answerer](const char* start) {
        return answerer.m_vecMessages[1].StartsWith(start) || answerer.m_vecMessages[2].StartsWith(start);
    };
    EXPECT_TRUE(shown("There are changes in the current problem."));
    EXPECT_TRUE(shown("The regression test stopped: the changes of problem 1 are not saved."));
    ASSERT_EQ(GetCurrentProblem(), first);
    EXPECT_EQ(first->m_wstrDescription, L"a note of the user's");
    EXPECT_TRUE(IsDirty());
}

// A user who moves on to another problem while a regression test solves a problem's mirror
// image (and agrees to stop that solve) is not asked about the mirror image, which is the
// test's own change: the test gives the problem its position back and goes on, and the problem
// is as it was in the file.
TEST(Jobs, MovingOnDuringARegressionTestsMirrorPassLeavesTheProblemAsItWas)
{
    constexpr const char* kEndlessWithoutCastling = "rnbq1bnr/ppppkppp/8/8/8/8/PPPPKPPP/RNBQ1BNR";
    WriteText("mirror.cp", "UTF-8\n" + Problem(1, 7, "solved mirrored only", kEndlessWithoutCastling, " MIRRORONLY") +
                               Problem(2, 2, "mates at once", "4k3/8/4K3/8/8/8/8/7Q"));
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("mirror.cp");
    }
    TProblem* first = problemsToSolve.m_mapProblems.at(1);
    RunRegressionTestsInThread(true, false, "mirror.log");
    ASSERT_TRUE(PumpUntil([first] { return first->m_bMirrorRun && IsProblemRunning(1, false) && !first->m_bIdle; }, 20s));
    TDialogAnswerer answerer({{"Search for mate pending. Do you want to stop this task?", wxID_YES}});
    answerer.m_bCloseUnexpected = true;
    NavigateBetweenProblems(2, true, true, true);
    ASSERT_TRUE(PumpUntil(
        [] { return !g_bRegressionTestsPending && !IsRegressionTestsThreadRunning() && JobDone(); }, 30s));
    JoinRegressionTestsThread();
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
    EXPECT_EQ(answerer.m_nAnswered, 1);
    EXPECT_EQ(first->GetChessboard()->GetFENCode(true), kEndlessWithoutCastling);
    EXPECT_EQ(first->m_wstrDescription, L"solved mirrored only");
    EXPECT_EQ(first->m_bMirrorRun, 0);
    NavigateBetweenProblems(1, true, true, true);
    EXPECT_FALSE(IsDirty());
}

// The user goes to another problem while the solved problem's description is open in a viewer
// that the opener waits for: the key move that comes after it is not made on the other
// problem's board, and the move the user took back there stays for redo.
TEST(Jobs, AKeyMoveArrivingWhileAnotherProblemIsShownLeavesThatProblemAlone)
{
    const uint8_t prepare = g_bPrepareSolutionDescription;
    g_bPrepareSolutionDescription = 2;
    // Rc3-c8 is the key of the first and a legal move on the second.
    WriteText("twoboards.cp", "UTF-8\n" + Problem(1, 2, "a quiet rook key", "7k/6n1/7K/8/8/2R5/8/3B4") +
                                  Problem(2, 2, "the same rook", "7k/8/7K/8/8/2R5/8/8"));
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("twoboards.cp");
    }
    const TFakeOpener opener(g_strAppTestDir, TFakeOpener::kHolds);
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([&opener] { return opener.HasRun(); }, 30s));
    {
        // The description still counts as the first problem's job, which goes on.
        TDialogAnswerer answerer({{"*", wxID_NO}});
        NavigateBetweenProblems(2, true, true, true);
    }
    ASSERT_EQ(GetCurrentProblem()->m_nId, 2);
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{18, 26, 0, 0}, true));  // Rc3-c4
    ASSERT_TRUE(MoveBack(true, true));
    ASSERT_EQ(g_mapMovedBack[2].size(), 1u);
    opener.Release();
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, 30s));
    Serve();
    EXPECT_EQ(GetCurrentProblem()->m_nId, 2);
    EXPECT_EQ(g_pCurrentChessboard.load()->GetFENCode(true), "7k/8/7K/8/8/2R5/8/8");
    EXPECT_EQ(g_mapMovedBack[2].size(), 1u);
    g_bPrepareSolutionDescription = prepare;
}

// A batch solve of the shown problem (as a bulk paste runs one) after a move made on its board:
// the search rewrites the node shown, a slot of the problem's node stack, and the window shows
// the problem's own board instead, painted as it is.
TEST(Jobs, ABatchSolveOfTheShownProblemLeavesTheWindowShowingItsOwnBoard)
{
    WriteText("rookkey.cp", "UTF-8\n" + Problem(1, 2, "a quiet rook key", "7k/6n1/7K/8/8/2R5/8/3B4"));
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("rookkey.cp");
    }
    TProblem& problem = *GetCurrentProblem();
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{3, 21, 0, 0}, true));  // Bd1-f3, no mate in one
    Serve();
    const TChessboard* reached = g_pCurrentChessboard;
    ASSERT_NE(reached, problem.GetChessboard());
    ASSERT_EQ(reached->m_pStack, problem.GetChessboard()->m_pStack);
    // One thread: the search works in the problem's own stack.
    const signed char threads = problem.m_nOptThreads;
    problem.m_nOptThreads = 1;
    const TMoves<TMove> keys = problem.SolveBruteForce(0, nullptr, false, nullptr, nullptr, 0,
                                                       false, nullptr, nullptr, nullptr, nullptr);
    problem.m_nOptThreads = threads;
    ASSERT_EQ(keys.size(), 1u);
    Serve();
    EXPECT_EQ(g_pCurrentChessboard.load(), problem.GetChessboard());
    EXPECT_EQ(problem.GetCurrentChessboard(), problem.GetChessboard());
    EXPECT_EQ(g_pCurrentChessboard.load()->GetFENCode(true), "7k/6n1/7K/8/8/2R5/8/3B4");
    EXPECT_TRUE(MenuEnabled(ID_PROBLEM_SOLVE));
}

// With "Always display heuristics selection dialog" on, a regression test puts the heuristics
// to no one: it runs through without a dialog and writes its verdicts. (A mate in three and a
// mate in four whose searches ask for the heuristics at their roots.)
TEST(Jobs, ARegressionTestWithTheHeuristicsAlwaysAskedForAsksNoOne)
{
    WriteText("asking.cp", "UTF-8\n" + Problem(1, 3, "a king key", "8/8/8/1p6/8/2K5/2R5/1k6") +
                               Problem(2, 4, "a blocked pawn", "k7/8/2K5/8/8/8/p7/b6R"));
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        Open("asking.cp");
    }
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    g_bOptionPromptHeuristicsSelection = true;
    TModalActor<HeurSelDlg> dialog([](HeurSelDlg& shown) { PressKey(shown, WXK_RETURN); }, true);
    RunRegressionTestsInThread(false, false, "asking.log");
    const bool ended = PumpUntil(
        [] { return !g_bRegressionTestsPending && !IsRegressionTestsThreadRunning() && JobDone(); }, 60s);
    g_bOptionPromptHeuristicsSelection = prompt;
    ASSERT_TRUE(ended);
    JoinRegressionTestsThread();
    EXPECT_EQ(dialog.m_nSeen, 0);
    const std::string log = ReadText("asking.log");
    EXPECT_NE(log.find("Prob.#1 M0 Kc3-b3 ("), std::string::npos) << log;
    EXPECT_NE(log.find("Prob.#2 M0 Rh1:a1 ("), std::string::npos) << log;
}

// A solve from the window gives the problem the window's callbacks for its search only: after
// it, a bulk paste (a batch run over the same problem) with "Always display heuristics selection
// dialog" on puts the heuristics to no one, and adds its one new problem (the second candidate
// also mates in one and is dropped).
TEST(Jobs, ABulkPasteAfterASolveFromTheWindowAsksNoOneForTheHeuristics)
{
    NavigateBetweenProblems(1, true, true, true);
    TProblem* problem = GetCurrentProblem();
    ASSERT_NE(problem, nullptr);
    ASSERT_EQ(problem->m_nId, 1);
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Kc3-b3", 0) == 0; }, 30s))
        << wxString(StatusText());
    EXPECT_EQ(problem->m_pfnHeuristicsDialogCallback, nullptr);
    EXPECT_EQ(problem->m_pfnPartialSolutionCallback, nullptr);
    MoveBackAll(true, true);
    const std::string text = ">>\nFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n#2\n1950\n>>\nFEN: 8/8/8/8/8/3K4/1R6/3k4\n#2\n1960\n";
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    g_bOptionPromptHeuristicsSelection = true;
    TModalActor<HeurSelDlg> dialog([](HeurSelDlg& shown) { PressKey(shown, WXK_RETURN); }, true);
    TDialogAnswerer answerer({{"The current problem is not the last one*", wxID_YES},
                              {"Bulk copy/paste is an operation that adds new problems*", wxID_OK},
                              {"1 new problem(s) added.", wxID_OK}});
    answerer.m_bCloseUnexpected = true;
    PostCommand(ID_BULK_PASTE);
    const bool ended = PumpUntil(
        [&answerer] {
            return !g_bBulkPastePending && !answerer.m_vecMessages.empty() &&
                   answerer.m_vecMessages.back().EndsWith("new problem(s) added.");
        },
        60s);
    g_bOptionPromptHeuristicsSelection = prompt;
    std::string shown;
    for (const wxString& message : answerer.m_vecMessages) shown += message.ToStdString() + " | ";
    for (const wxString& message : answerer.m_vecUnexpected) shown += "unexpected: " + message.ToStdString() + " | ";
    ASSERT_TRUE(ended) << shown;
    EXPECT_EQ(dialog.m_nSeen, 0);
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
    EXPECT_EQ(answerer.m_vecMessages.back().ToStdString(), "1 new problem(s) added.");
}

// The heuristics dialog asked for outside a running solve starts no solving clock of the
// problem when it closes: the clock runs after the dialog only when it ran before it.
TEST(Jobs, TheHeuristicsDialogStartsNoClockThatWasNotRunning)
{
    TProblem* problem = GetCurrentProblem();
    ASSERT_NE(problem, nullptr);
    ASSERT_FALSE(IsCurrentProblemRunning());
    ASSERT_FALSE(IsSolvingTimerOn(problem->m_nId));
    ForgetSelectedHeuristics();
    TModalActor<HeurSelDlg> dialog([](HeurSelDlg& shown) { PressKey(shown, WXK_RETURN); });
    TMove moves[1] = {};
    EXPECT_EQ(HeurSelDialogBox(problem->GetChessboard(), 0, moves), 1);
    ForgetSelectedHeuristics();
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(dialog.m_nSeen, 1);
    EXPECT_FALSE(IsSolvingTimerOn(problem->m_nId));
    EXPECT_FALSE(g_bSolvingTimerOn);
}

// Bytes the allocator hands out now, in every arena and in mapped blocks, and the resident size.
uint64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

uint64_t ResidentBytes()
{
    std::ifstream in("/proc/self/statm");
    uint64_t pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (uint64_t)sysconf(_SC_PAGESIZE);
}

// A script's VERIFYSHORTMATE over 150 problems: what each check kept (the registers of its
// solve, about a third of a megabyte for each of these) is given back when the check ends. The
// heap after the script is within 8 MB of where it was before, and the resident size within
// 32 MB: the register pools keep at most 1,024 buckets of each kind (under 2 MB) once a check
// has ended.
TEST(Jobs, AScriptsShortMateChecksGiveTheirMemoryBack)
{
#if defined(TARNWICK_ADDRESS_SANITIZER) || defined(TARNWICK_THREAD_SANITIZER)
    // A sanitizer's allocator keeps freed memory aside and the C library's figures see none of it.
    GTEST_SKIP() << "memory figures of a sanitizer build";
#endif
    constexpr uint64_t MB = 1048576;
    constexpr int kProblems = 150;
    // A mate in four (its key Bb5-a6) given as a mate in five: each check finds the shorter mate.
    std::string file = "UTF-8\n";
    for (int id = 1; id <= kProblems; ++id)
        file += Problem(id, 5, "mates in four", "k7/n1RN4/8/1B6/K7/4n3/8/8");
    WriteText("many.cp", file);
    WriteText("many.tws", "VERIFYSHORTMATE\n");
    TDialogAnswerer answerer({{"*", wxID_NO}});
    Open("many.cp");
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), (std::size_t)kProblems);
    ReleaseUnusedRegisterMemory();
    const uint64_t heap = HeapInUse(), resident = ResidentBytes();
    RunTWScript(string2wstring(g_strAppTestDir + "/many.tws"));
    ASSERT_TRUE(PumpUntil(
        [] { return !bThreadTWScriptRunning && StatusText() == L"Script complete."; }, 120s));
    JoinTWScriptThread();
    PumpUntil([] { return false; }, 300ms);
    const uint64_t heapAfter = HeapInUse(), residentAfter = ResidentBytes();
    std::printf("heap %.1f -> %.1f MB, resident %.1f -> %.1f MB\n", heap / (double)MB,
                heapAfter / (double)MB, resident / (double)MB, residentAfter / (double)MB);
    EXPECT_LT(heapAfter, heap + 8 * MB);
    EXPECT_LT(residentAfter, resident + 32 * MB);
}

// The whole solution of a long problem paused, then "Next problem" with "No" to stopping it:
// the next problem (a mate in two) starts afresh. A left click on Start plays only its key,
// Pause and Resume stay off, and the problem left behind is still paused until a stop ends it.
TEST(Jobs, NavigatingAwayFromAPausedWholeSolutionLeavesItBehind)
{
    WriteText("chain.cp", "UTF-8\n" + Problem(1, 8, "long", kEndless) + Problem(2, 2, "short", "7k/6n1/7K/8/8/2R5/8/3B4"));
    TDialogAnswerer answerer({{"Engine wants to force a different number of threads*", wxID_YES},
                              {"Search for mate pending. Do you want to stop this task?", wxID_NO},
                              {"There are changes*", wxID_NO}});
    Open("chain.cp");
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    PostCommand(ID_SOLVE_AND_SHOW_WHOLE_MAIN_VARIANT);
    ASSERT_TRUE(PumpUntil([] { return IsCurrentProblemRunning() && !GetCurrentProblem()->m_bIdle; }, 10s));
    PostCommand(ID_PAUSE_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return g_bShowWholeSolution == 2 && GetCurrentProblem()->m_nStopLevel.load() == 1; }));
    PostCommand(ID_NEXT_PROBLEM);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem()->m_nId == 2; }));
    EXPECT_EQ(g_bShowWholeSolution, 0);
    Click(20, 480);
    ASSERT_TRUE(PumpUntil([] { return !IsCurrentProblemRunning() && !g_bIsCurrentProblemRunningOrFinalizing &&
                                      !g_bAnimatingMove && g_pCurrentChessboard.load()->m_arBoard[58] == WR; },
                          30s))
        << wxString(StatusText());
    PumpUntil([] { return false; }, 1s);
    // The key and nothing after it.
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, shown->m_nTaskPlies - 1);
    EXPECT_EQ(StatusText().rfind(L"Rc3-c8", 0), 0u) << wxString(StatusText());
    wxMenuBar* bar = g_pMyFrame.load()->GetMenuBar();
    EXPECT_FALSE(bar->IsEnabled(ID_PAUSE_SOLVING));
    EXPECT_FALSE(bar->IsEnabled(ID_CONTINUE_SOLVING));
    EXPECT_TRUE(bar->IsEnabled(ID_BLACK_DEFENCE));
    EXPECT_TRUE(IsProblemRunning(1, false));
    // Back to the paused problem, stopped this time.
    answerer.m_mapAnswers.erase("Search for mate pending. Do you want to stop this task?");
    PostCommand(ID_PREVIOUS_PROBLEM);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem()->m_nId == 1; }));
    answerer.m_mapAnswers["Search for mate pending. Do you want to stop this task?"] = wxID_YES;
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, 30s));
}

// Whether a right press at the canvas point opens a popup menu (closed again by an Escape).
bool RightPressOpensAMenu(int x, int y)
{
    MyCanvas* canvas = g_pMyCanvas;
    bool opened = false;
    const auto onOpen = [&opened, canvas](wxMenuEvent& event) {
        if (!opened) canvas->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
        opened = true;
        event.Skip();
    };
    canvas->Bind(wxEVT_MENU_OPEN, onOpen);
    Click(x, y, wxMOUSE_BTN_RIGHT);
    Serve(60);
    canvas->Unbind(wxEVT_MENU_OPEN, onOpen);
    return opened;
}

// While its problem is solved no variant is shown or animated, as no move is taken back or
// redone: the search makes its moves in the stack slots that a variant's moves would take.
// Asked for while the solve waits in the heuristics dialog, the variants change nothing and the
// solve finds its key. While an endless solve runs, a right press where the hidden variant
// button stands opens no variants menu, and going back to the problem with the main variant
// shown on each visit leaves its board as the search has it.
TEST(Jobs, AVariantAskedForWhileItsProblemIsSolvedIsRefused)
{
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    const bool showMain = g_bOptionShowMainVariant;
    const std::wstring main = wszMainVariant[problem_text::Language()];
    {
        g_bOptionPromptHeuristicsSelection = true;
        TProblem& problem = ShowPosition(kBlockedFen, 4);
        g_mapMovedBack.clear();
        problem.m_variants.clear();
        AddVariant(problem, main, L"Rh1-h8");
        AddVariant(problem, L"try", L"Rh1-h7");
        bool running = false, unchanged = false;
        TModalActor<HeurSelDlg> driver([&](HeurSelDlg& dialog) {
            running = IsCurrentProblemRunning();
            const TChessboard* shown = g_pCurrentChessboard.load();
            const std::size_t movedBack = g_mapMovedBack[problem.m_nId].size();
            ShowMainVariant(true, false, true);
            ShowVariant(problem.m_variants.at(L"try"), false, true);
            StartAnimateMainVariantThreadProc();
            Serve();
            unchanged = g_pCurrentChessboard.load() == shown && g_mapMovedBack[problem.m_nId].size() == movedBack &&
                        g_bVariantAnimationPending == 0;
            PressKey(dialog, WXK_RETURN);
        });
        PostCommand(ID_PROBLEM_SOLVE);
        EXPECT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rh1:a1", 0) == 0; }, 60s))
            << wxString(StatusText());
        g_bOptionPromptHeuristicsSelection = prompt;
        EXPECT_EQ(driver.m_nSeen, 1);
        EXPECT_TRUE(running);
        EXPECT_TRUE(unchanged);
        ASSERT_TRUE(PumpUntil([] { return g_bVariantAnimationPending == 0 && !g_bAnimatingMove; }));
        MoveBackAll(true, true);
        problem.m_variants.clear();
    }
    // The opening position with White's king's knight on f3, solved by no other test.
    WriteText("variants.cp", "UTF-8\n" +
                                 Problem(1, 8, "long", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R",
                                         "\n//!VARIANTS\n//!{" + wstring2string(main) +
                                             "} Nb1-c3 Ng8-f6\n//!ENDVARIANTS") +
                                 Problem(2, 2, "short", "7k/6n1/7K/8/8/2R5/8/3B4"));
    // The main variant is not shown when the file opens: nothing waits for redo.
    g_bOptionShowMainVariant = false;
    {
        TDialogAnswerer discard({{"There are changes*", wxID_NO}});
        Open("variants.cp");
    }
    TDialogAnswerer answerer({{"Engine wants to force a different number of threads*", wxID_YES},
                              {"Search for mate pending. Do you want to stop this task?", wxID_NO}});
    answerer.m_bCloseUnexpected = true;
    TProblem& problem = *GetCurrentProblem();
    ASSERT_EQ(problem.m_nId, 1);
    ASSERT_NE(problem.GetMainVariant(), nullptr);
    g_bForceLock = true;
    const auto repaint = [] {
        g_pMyCanvas.load()->Refresh(true);
        Serve();
    };
    repaint();
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return IsCurrentProblemRunning() && !GetCurrentProblem()->m_bIdle; }, 10s));
    repaint();
    EXPECT_FALSE(RightPressOpensAMenu((saveVariantRect.left + saveVariantRect.right) / 2,
                                      (saveVariantRect.top + saveVariantRect.bottom) / 2));
    const TChessboard* shown = g_pCurrentChessboard.load();
    ASSERT_TRUE(g_mapMovedBack[problem.m_nId].empty());
    g_bOptionShowMainVariant = true;
    PostCommand(ID_NEXT_PROBLEM);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem()->m_nId == 2; }));
    PostCommand(ID_PREVIOUS_PROBLEM);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem()->m_nId == 1; }));
    Serve();
    g_bOptionShowMainVariant = showMain;
    EXPECT_TRUE(IsCurrentProblemRunning());
    EXPECT_EQ(g_pCurrentChessboard.load(), shown);
    EXPECT_TRUE(g_mapMovedBack[problem.m_nId].empty());
    answerer.m_mapAnswers["Search for mate pending. Do you want to stop this task?"] = wxID_YES;
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, 30s));
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected.front();
}

// The program closes while a script's open is still queued for the GUI thread: the script stops
// waiting, and the queued open, served after the script has ended, does nothing. What an open
// run then would do depends on what is left of the script's name of the file: it opens that
// file, logs that a file does not exist, or fails half way leaving the window uninitialised;
// each is looked for.
TEST(Jobs, AScriptCommandQueuedWhenTheProgramClosesDoesNothing)
{
    WriteText("late.tws", "open(check.cp)\n");
    const std::wstring before = problemsToSolve.m_wstrFileName;
    const std::string logBefore = ReadText("ravivOvE.log");
    RunTWScript(string2wstring(g_strAppTestDir + "/late.tws"));
    // The GUI thread serves nothing meanwhile: the open stays queued.
    std::this_thread::sleep_for(300ms);
    g_bClosingApp = true;
    const auto start = Clock::now();
    while (bThreadTWScriptRunning && SecondsSince(start) < 5) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(bThreadTWScriptRunning);
    JoinTWScriptThread();
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, before);
    EXPECT_TRUE(g_bAppInitialized);
    const std::string logAfter = ReadText("ravivOvE.log");
    EXPECT_EQ(logAfter.find("Script: ", logBefore.size()), std::string::npos) << logAfter.substr(logBefore.size());

    TDialogAnswerer answerer({{"*", wxID_NO}});
    PostCommand(ID_EXIT);
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, 10s));
    EXPECT_TRUE(problemsToSolve.m_mapProblems.empty());
    EXPECT_EQ(EngineThreadCount(), 0u);
}

}  // namespace
