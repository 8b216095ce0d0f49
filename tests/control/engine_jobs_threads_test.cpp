// Solving jobs on engine threads, driven from this thread as the GUI thread of a fake window
// system: a job's result, a stop, start/stop/pause/resume under a watchdog, refusals, the
// heuristics dialog asked for by several engine threads at once, and what a batch solve of a
// shown problem tells the window.

#include "chess/control/engine_jobs.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "chess/control/analysis_settings.h"
#include "chess/control/engine_callbacks.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/temporary/bucket_pools.h"
#include "chess/registers/temporary/combined_buckets.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/util/ini_file.h"
#include "chess/util/program_log.h"
#include "control/support/fake_gui.h"
#include "search/support/mate_problem.h"
#include "support/sanitizer_build.h"

namespace {

// A #2 whose only key is Rc3-c8 (checked by an independent solver).
constexpr const char* kRookKeyFen = "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1";
// The opening position as a mate in eight: a search that does not end by itself.
constexpr const char* kEndlessFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Ends the process when the test has not finished in time: a hang of the commands under test
// would otherwise hold the whole test run.
class TWatchdog {
public:
    TWatchdog(std::chrono::minutes limit, const char* what)
        : m_thread([this, limit, what] {
              const auto deadline = std::chrono::steady_clock::now() + limit;
              while (!m_bFinished && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!m_bFinished) {
                  std::fprintf(stderr, "watchdog: %s\n", what);
                  std::abort();
              }
          })
    {
    }
    ~TWatchdog() { Finish(); }
    void Finish()
    {
        m_bFinished = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::atomic<bool> m_bFinished{false};
    std::thread m_thread;
};

class EngineJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::InstallFakeGui(m_gui);
        char pattern[] = "/tmp/tarnwick_jobs_XXXXXX";
        m_strDir = mkdtemp(pattern);
        g_sChessGUILogFileName = std::wstring(m_strDir.begin(), m_strDir.end()) + L"/ravivOvE.log";
        g_nAnimationStepMs = 10;
        // These tests are about the jobs: no solution description file, no viewer.
        g_bPrepareSolutionDescription = 0;
    }
    void TearDown() override
    {
        StopAllThreads(false);
        WaitForAllEngineThreads();
        SetCurrentProblem(0);
        g_pCurrentChessboard = nullptr;
        problemsToSolve.Clear();
        test_support::UninstallFakeGui();
        std::remove((m_strDir + "/ravivOvE.log").c_str());
        rmdir(m_strDir.c_str());
        g_nAnimationStepMs = 800;
        g_bPrepareSolutionDescription = 2;
    }

    // Makes a mate problem the current, displayed and locked one.
    TProblem& SetUpCurrentProblem(const char* fen, int moves, int id = 1)
    {
        auto* problem = new TProblem(nullptr);
        EXPECT_TRUE(test_support::SetUpMateProblem(*problem, fen, moves));
        problem->m_nId = id;
        // The search may ask for another thread count on a machine with many CPUs; these
        // tests are about the job's life, so the count stays as set.
        problem->m_bFixedThreadCount = true;
        problemsToSolve.m_mapProblems[id] = problem;
        SetCurrentProblem(id);
        UpdateCurrentChessboard(problem->GetChessboard(), false, false);
        g_bForceLock = true;
        return *problem;
    }

    template <class TCondition>
    bool PumpUntil(TCondition condition, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return test_support::PumpUntil(condition, limit);
    }

    bool JobDone()
    {
        return !IsAnyProblemRunning() && !g_bIsCurrentProblemRunningOrFinalizing &&
               !g_bEngineThreadProcRunning;
    }

    std::string Log() const
    {
        std::ifstream in(m_strDir + "/ravivOvE.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::TFakeGui m_gui;
    std::string m_strDir;
};

// A problem read from a file gets its own board when it is first shown, and is backed up from
// that board (the window's backup, reached through its hook); a problem shown again is not
// backed up again. Each show clears the problem's run-started byte.
std::vector<const TChessboard*> s_vecBackedUpFrom;
void RecordBackup(bool newProblem)
{
    EXPECT_FALSE(newProblem);
    const TProblem* current = GetCurrentProblem();
    s_vecBackedUpFrom.push_back(current ? current->m_pChessboard : nullptr);
}

TEST_F(EngineJobs, AProblemGivenItsBoardWhenShownIsBackedUpFromIt)
{
    const std::string file = m_strDir + "/shown.cp";
    std::ofstream(file) << "UTF-8\n1 #2\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}\n";
    std::atomic<bool> lock{false};
    TProblem::ReadProblems(std::wstring(file.begin(), file.end()).c_str(), problemsToSolve, lock, false, true);
    std::remove(file.c_str());
    ASSERT_EQ(problemsToSolve.m_mapProblems.count(1), 1u);
    TProblem& problem = *problemsToSolve.m_mapProblems[1];
    ASSERT_EQ(problem.m_pChessboard, g_pChessboardForLazyBoardCreation);
    SetCurrentProblem(1);
    s_vecBackedUpFrom.clear();
    g_pfnBackupCurrentProblem = RecordBackup;
    problem.m_bRunStarted = 1;
    UpdateCurrentChessboard(problem.GetChessboard(), false, false);
    ASSERT_NE(problem.m_pChessboard, g_pChessboardForLazyBoardCreation);
    EXPECT_EQ(s_vecBackedUpFrom, std::vector<const TChessboard*>{problem.m_pChessboard});
    EXPECT_EQ(problem.m_bRunStarted.load(), 0);
    problem.m_bRunStarted = 1;
    UpdateCurrentChessboard(problem.GetChessboard(), false, false);
    EXPECT_EQ(s_vecBackedUpFrom.size(), 1u);
    EXPECT_EQ(problem.m_bRunStarted.load(), 0);
    g_pfnBackupCurrentProblem = nullptr;
}

TEST_F(EngineJobs, JobReportsAndPlaysTheKeyMove)
{
    SetUpCurrentProblem(kRookKeyFen, 2);
    SolveCurrentProblem(false, 0);
    EXPECT_TRUE(IsCurrentProblemRunning());
    ASSERT_TRUE(PumpUntil([this] { return JobDone(); }));

    const std::string log = Log();
    const std::string head = "7k/6n1/7K/8/8/2R5/8/3B4 #2: Engine has completed: Rc3-c8+ (";
    const std::size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(" sec.)\n", at), std::string::npos) << log;
    EXPECT_EQ(m_gui.status.rfind(L"Rc3-c8+ (", 0), 0u) << std::string(m_gui.status.begin(), m_gui.status.end());
    ASSERT_NE(g_pCurrentChessboard.load(), nullptr);
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);  // the rook stands on c8
    EXPECT_TRUE(m_gui.boxes.empty());
    JoinCompletedEngineThreads();
    EXPECT_EQ(EngineThreadCount(), 0u);
}

// The key move a job plays is made under the canvas's paint lock, taken and released once.
TEST_F(EngineJobs, TheKeyMoveIsMadeUnderThePaintLock)
{
    static std::mutex paint;
    static std::atomic<int> taken{0}, released{0};
    taken = released = 0;
    g_pfnPaintLock = [](bool lock) {
        if (lock) {
            paint.lock();
            ++taken;
        } else {
            ++released;
            paint.unlock();
        }
    };
    SetUpCurrentProblem(kRookKeyFen, 2);
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && AnimateSolutionMove_pending == 0; }));
    g_pfnPaintLock = nullptr;
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);
    EXPECT_GE(taken.load(), 1);
    EXPECT_EQ(released.load(), taken.load());
}

// The board-changed notification of the problems the window shows. A solve rewrites the nodes
// of the problem's node stack; a position reached by moves on the board is one of them. A batch
// solve (no window of its own, as a bulk paste's or a script's) of the shown problem leaves the
// window showing the problem's own board, switched on the GUI thread; a batch solve of another
// problem leaves the window alone.
class BoardChanged : public EngineJobs {
protected:
    // The shown problem with Bd1-e2 made on its board: the node shown is a slot of its stack.
    TChessboard* ShowMoveMade(TProblem& problem)
    {
        TChessboard* own = problem.GetChessboard();
        TChessboard local;
        TChessboard* child = own->MakeChildCopy(local);
        TMove move{3, 12, 0, 0};
        EXPECT_NE(child, &local);
        EXPECT_TRUE((child->MakeWhiteMove<1, false, false>(move)));
        UpdateCurrentChessboard(child, false, false);
        EXPECT_EQ(g_pCurrentChessboard.load(), child);
        return child;
    }
    static TMoves<TMove> BatchSolve(TProblem& problem)
    {
        bool stopped = false;
        return problem.Solve(0, nullptr, false, nullptr, nullptr, 0, false, nullptr, &stopped);
    }
};

// A board an engine thread makes the displayed one (a move of a solution played) reaches the
// window's paint as the problem's current board and as the displayed board at once, never in
// one of them alone: the board drawn and the moves panel beside it come from one node.
TEST_F(BoardChanged, ThePaintSeesTheDisplayedBoardAndTheProblemsBoardChangeAsOne)
{
    TProblem& problem = SetUpCurrentProblem(kRookKeyFen, 2);
    TChessboard* own = problem.GetChessboard();
    TChessboard* reached = ShowMoveMade(problem);
    std::atomic<bool> done{false};
    std::thread player([&] {
        for (int i = 0; i < 20000; ++i) UpdateCurrentChessboard(i % 2 ? own : reached, false, true);
        done = true;
    });
    int apart = 0, reads = 0;
    while (!done.load()) {
        const TShownBoards boards = ReadShownBoards(&problem);
        apart += boards.m_pProblemBoard != boards.m_pDisplayed;
        ++reads;
    }
    player.join();
    EXPECT_EQ(apart, 0) << "of " << reads << " reads";
}

TEST_F(BoardChanged, ABatchSolveOfTheShownProblemShowsItsOwnBoardAgain)
{
    TProblem& problem = SetUpCurrentProblem(kRookKeyFen, 2);
    problem.m_nOptThreads = 1;  // the search works in the problem's own stack
    ShowMoveMade(problem);
    const int refreshes = m_gui.canvasRefreshes;
    const TMoves<TMove> keys = BatchSolve(problem);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], (TMove{18, 58, 0, 0}));
    EXPECT_EQ(g_pCurrentChessboard.load(), problem.GetChessboard());
    EXPECT_EQ(problem.m_pCurrentChessboard, problem.GetChessboard());
    EXPECT_GT(m_gui.canvasRefreshes, refreshes);
}

TEST_F(BoardChanged, ABatchSolveOnAnotherThreadSwitchesTheShownBoardOnTheGuiThread)
{
    TProblem& problem = SetUpCurrentProblem(kRookKeyFen, 2);
    TChessboard* reached = ShowMoveMade(problem);
    std::thread solver([&problem] { BatchSolve(problem); });
    solver.join();
    // Nothing is switched on the solving thread: the GUI thread does it when it serves.
    EXPECT_EQ(g_pCurrentChessboard.load(), reached);
    test_support::ServeFakeGuiPosts();
    EXPECT_EQ(g_pCurrentChessboard.load(), problem.GetChessboard());
}

TEST_F(BoardChanged, ABatchSolveOfAProblemNotShownLeavesTheWindowAlone)
{
    TProblem& shown = SetUpCurrentProblem(kRookKeyFen, 2);
    // Another problem that was shown once, and so carries the notification.
    auto* other = new TProblem(nullptr);
    ASSERT_TRUE(test_support::SetUpMateProblem(*other, "4k3/8/4K3/8/8/8/8/7Q w - - 0 1", 2));
    other->m_nId = 2;
    problemsToSolve.m_mapProblems[2] = other;
    SetCurrentProblem(2);
    UpdateCurrentChessboard(other->GetChessboard(), false, false);
    SetCurrentProblem(1);
    UpdateCurrentChessboard(shown.GetChessboard(), false, false);
    ASSERT_NE(other->m_pfnBoardChangedCallback, nullptr);
    TChessboard* reached = ShowMoveMade(shown);
    std::thread solver([other] { BatchSolve(*other); });
    solver.join();
    test_support::ServeFakeGuiPosts();
    EXPECT_EQ(g_pCurrentChessboard.load(), reached);
    EXPECT_EQ(shown.m_pCurrentChessboard, reached);
}

TEST_F(EngineJobs, StopEndsTheJobWithoutALogLine)
{
    TProblem& problem = SetUpCurrentProblem(kEndlessFen, 8);
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }));
    StopSolvingCurrentProblem();
    EXPECT_EQ(problem.m_bIdle.load(), 1);
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
    EXPECT_FALSE(IsAnyProblemRunning());
    EXPECT_EQ(Log().find("Engine stopped"), std::string::npos);
    EXPECT_TRUE(m_gui.boxes.empty());
}

// A job of the window reports its progress to the window, which reads it from the problem: a
// search of more than a second writes no progress line to the program log, as a batch run's
// progress, which nothing shows, is written there.
TEST_F(EngineJobs, AJobWritesNoProgressLinesToTheLog)
{
    TProblem& problem = SetUpCurrentProblem(kEndlessFen, 8);
    TChessboard::ProgressCallback = DisplayProgressInfo;  // as a batch run before leaves it
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }));
    PumpUntil([] { return false; }, std::chrono::seconds(2));
    StopSolvingCurrentProblem();
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
    EXPECT_EQ(Log().find("Pass "), std::string::npos) << Log();
}

// A stop while a global register is being loaded says that the stop may take a while.
TEST_F(EngineJobs, StopDuringAGlobalRegisterLoadSaysSo)
{
    const std::wstring pending = L"Global register load pending. Stopping may take a few seconds...";
    for (const bool loading : {false, true}) {
        SCOPED_TRACE(loading ? "loading" : "no load");
        TProblem& problem = SetUpCurrentProblem(kEndlessFen, 8);
        SolveCurrentProblem(false, 0);
        ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }));
        // A code no position has: no search waits for it.
        constexpr uint64_t kCode = UINT64_MAX - 1;
        if (loading) {
            std::lock_guard<std::recursive_mutex> lock(TGlobalRegisters::s_registersBeingLoadedCS);
            TGlobalRegisters::s_setRegistersBeingLoaded[kCode] = 0;
        }
        {
            std::lock_guard<std::mutex> lock(m_gui.mutex);
            m_gui.statuses.clear();
        }
        StopSolvingCurrentProblem();
        {
            std::lock_guard<std::recursive_mutex> lock(TGlobalRegisters::s_registersBeingLoadedCS);
            TGlobalRegisters::s_setRegistersBeingLoaded.erase(kCode);
        }
        ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
        std::lock_guard<std::mutex> lock(m_gui.mutex);
        EXPECT_EQ(std::count(m_gui.statuses.begin(), m_gui.statuses.end(), pending), loading ? 1 : 0);
        problemsToSolve.Clear();
    }
}

// The custom-scheduler option is the one in force when a job starts: switched on after the
// problem was made, and after a run without scheduler levels.
TEST_F(EngineJobs, AJobRunsWithTheCustomSchedulerOptionAsItIsWhenItStarts)
{
    const bool custom = g_bOptionCustomScheduler;
    const int levels = g_nOptionSchedulerLevels;
    g_bOptionCustomScheduler = false;
    TProblem& problem = SetUpCurrentProblem(kEndlessFen, 10);
    problem.m_bCustomScheduler = 0;  // a run without scheduler levels left it so
    g_bOptionCustomScheduler = true;
    g_nOptionSchedulerLevels = 2;
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }));
    StopSolvingCurrentProblem();
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
    // Read once the job has ended: the solve thread writes the scheduler fields as it starts.
    const std::wstring settings = GetSettingsOfAnalysis(problem);
    g_bOptionCustomScheduler = custom;
    g_nOptionSchedulerLevels = levels;
    EXPECT_NE(settings.find(L"* Custom scheduler is on\n"), std::wstring::npos) << std::string(settings.begin(), settings.end());
}

// The log line of a solve names the kind of run: a problem whose options ask for brute force
// or hybrid brute force is solved so by F5, and its line says which, also when another problem
// is shown by the time the job ends (the job is held at its first post to the window until the
// other problem is shown; its result then comes in a message box).
TEST_F(EngineJobs, TheLogLineOfABruteForceSolveNamesItsKind)
{
    static std::atomic<bool> hold, held, released;
    m_gui.onPost = [] {
        if (!hold.load() || std::this_thread::get_id() == g_nGuiThreadId || held.exchange(true)) return;
        while (!released.load()) std::this_thread::yield();
    };
    const struct {
        uint32_t option;
        bool shown;
        const char* mode;
    } cases[] = {{PO_BRUTEFORCE, true, " (BruteForce) : Engine has completed: Rc3-c8+"},
                 {PO_HYBRIDBRUTEFORCE, true, " (HybridBruteForce) : Engine has completed: Rc3-c8+"},
                 {PO_BRUTEFORCE, false, " (BruteForce) : Engine has completed: 1 solution(s) found of the problem 1. : Rc3-c8"},
                 {PO_HYBRIDBRUTEFORCE, false,
                  " (HybridBruteForce) : Engine has completed: 1 solution(s) found of the problem 1. : Rc3-c8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TProblem& problem = SetUpCurrentProblem(kRookKeyFen, 2);
        problem.m_nOptions |= c.option;
        hold = !c.shown;
        held = released = false;
        SolveCurrentProblem(false, 0);
        if (!c.shown) {
            while (!held.load()) std::this_thread::yield();
            TProblem& other = SetUpCurrentProblem("4k3/8/4K3/8/8/8/8/7Q w - - 0 1", 2, 2);
            released = true;
            ASSERT_TRUE(PumpUntil([this] { return JobDone(); }));
            EXPECT_EQ(g_pCurrentChessboard.load(), other.GetChessboard());
            EXPECT_EQ(other.m_pCurrentChessboard, other.GetChessboard());
            EXPECT_EQ(m_gui.boxes.size(), 1u);
            m_gui.boxes.clear();
        } else {
            ASSERT_TRUE(PumpUntil([this] { return JobDone(); }));
        }
        EXPECT_NE(Log().find(c.mode), std::string::npos) << Log();
        problemsToSolve.Clear();
    }
    hold = false;
}

// The user goes to another problem at once after starting a solve, before its job has prepared
// the problem's board: the job publishes no board then, and the window, which waits while a
// board is being prepared, is not left waiting for it.
TEST_F(EngineJobs, LeavingAProblemAsItsJobPreparesLeavesNoPreparationPending)
{
    SetUpCurrentProblem(kRookKeyFen, 2);
    SolveCurrentProblem(false, 0);
    TProblem& other = SetUpCurrentProblem("4k3/8/4K3/8/8/8/8/7Q w - - 0 1", 2, 2);
    ASSERT_TRUE(PumpUntil([this] { return JobDone(); }));
    EXPECT_FALSE(g_bPreparingChessboard);
    EXPECT_EQ(g_pCurrentChessboard.load(), other.GetChessboard());
}

// A solve started while the last one still animates its key move: the main engine counts as
// running until the later of the two has ended, and not after (a regression test and a bulk
// paste wait for it).
TEST_F(EngineJobs, OverlappingJobsLeaveTheEngineIdleWhenTheLastEnds)
{
    g_nAnimationStepMs = 1000;
    SetUpCurrentProblem(kRookKeyFen, 2);
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([] { return g_bAnimatingMove.load(); }));

    TProblem& endless = SetUpCurrentProblem(kEndlessFen, 8, 2);
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([&endless] { return endless.m_bInSolve != 0; }));

    // The first job ends while the second searches.
    ASSERT_TRUE(PumpUntil([] {
        JoinCompletedEngineThreads();
        return EngineThreadCount() == 1;
    }));
    EXPECT_TRUE(g_bEngineThreadProcRunning);
    StopSolvingCurrentProblem();
    EXPECT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(2); }, std::chrono::seconds(20)));
}

// Start, pause, resume and stop in a tight loop on a search that never ends by itself: no
// hang (a watchdog ends the process), every engine thread joined at the end.
TEST_F(EngineJobs, StartPauseResumeStopManyTimes)
{
    // 15 minutes: under ThreadSanitizer each cycle's search start costs seconds.
    TWatchdog watchdog(std::chrono::minutes(15), "start/stop/pause/resume hangs");
    SetUpCurrentProblem(kEndlessFen, 8);
#ifdef TARNWICK_THREAD_SANITIZER
    const int cycles = 20;  // ThreadSanitizer looks for races, not volume: each cycle costs seconds
#else
    const int cycles = 100;
#endif
    for (int i = 0; i < cycles; ++i) {
        SolveCurrentProblem(false, 0);
        ASSERT_TRUE(IsCurrentProblemRunning()) << "cycle " << i;
        if (i % 2) test_support::ServeFakeGuiPosts();
        PauseSolvingCurrentProblem(false);
        ContinueSolvingCurrentProblem();
        StopSolvingCurrentProblem();
        ASSERT_TRUE(PumpUntil([] { return !IsProblemBeingStopped(1); })) << "cycle " << i;
    }
    ASSERT_TRUE(PumpUntil([this] { return JobDone(); }));
    watchdog.Finish();
    JoinCompletedEngineThreads();
    EXPECT_EQ(EngineThreadCount(), 0u);
    EXPECT_TRUE(m_gui.boxes.empty());
}

// The stop waits for the search to unwind and serves the window's events meanwhile: the
// commands given then (Pause, Resume, Stop again, a start, a click on either half of the start
// button) return at once, and the stop ends. The job is held at its first post to the window
// until those commands are given, so that the stop's wait is the one to serve them. A watchdog
// ends the process on a hang.
TEST_F(EngineJobs, CommandsGivenWhileAStopWaitsReturnAtOnce)
{
    TWatchdog watchdog(std::chrono::minutes(5), "a command given during a stop's wait hangs");
    static std::atomic<bool> held, given;
    held = given = false;
    m_gui.onPost = [] {
        if (std::this_thread::get_id() == g_nGuiThreadId || held.exchange(true)) return;
        while (!given.load()) std::this_thread::yield();
    };
    m_gui.onYield = [] {
        if (given.load()) return;
        PauseSolvingCurrentProblem(false);
        ContinueSolvingCurrentProblem();
        StopSolvingCurrentProblem();
        SolveCurrentProblem(false, 0);
        StopOrContinueSolving(5);
        StopOrContinueSolving(30);
        given = true;
    };
    TProblem& problem = SetUpCurrentProblem(kEndlessFen, 8);
    SolveCurrentProblem(false, 0);
    while (!held.load()) std::this_thread::yield();
    StopSolvingCurrentProblem();
    EXPECT_TRUE(given.load());
    EXPECT_EQ(problem.m_bIdle.load(), 1);
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
    watchdog.Finish();
    m_gui.onYield = nullptr;
    EXPECT_FALSE(g_bStopPending);
    EXPECT_TRUE(m_gui.boxes.empty());
}

// A whole solution stopped while its job searches: a command served in the stop's wait that
// itself waits for the job's thread to end (closing the window, discarding a changed problem)
// sees the job end, though the stop holds the start/stop flag meanwhile. The job is held at its
// first post until the command is given. Once the job has ended, the menu says idle. A watchdog
// ends the process on a hang.
struct TWaitInAStop {
    const char* name;
    void (*wait)();
};
void PrintTo(const TWaitInAStop& wait, std::ostream* os) { *os << wait.name; }

class AWaitForTheJobInAStopOfAWholeSolution : public EngineJobs,
                                              public ::testing::WithParamInterface<TWaitInAStop> {};

TEST_P(AWaitForTheJobInAStopOfAWholeSolution, SeesTheJobEnd)
{
    TWatchdog watchdog(std::chrono::minutes(1), "a wait for the job inside a stop's wait hangs");
    static std::atomic<bool> held, given, waited;
    static void (*wait)();
    held = given = waited = false;
    wait = GetParam().wait;
    const test_support::TMenuRefreshRecord menu;
    m_gui.onPost = [] {
        if (std::this_thread::get_id() == g_nGuiThreadId || held.exchange(true)) return;
        while (!given.load()) std::this_thread::yield();
    };
    m_gui.onYield = [] {
        if (given.exchange(true)) return;
        wait();
        waited = true;
    };
    SetUpCurrentProblem(kEndlessFen, 8);
    g_bShowWholeSolution = 1;
    SolveCurrentProblem(false, 0);
    while (!held.load()) std::this_thread::yield();
    StopSolvingCurrentProblem();
    EXPECT_TRUE(waited.load());
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
    watchdog.Finish();
    m_gui.onYield = nullptr;
    // The menu's last word is that nothing is shown or runs any more.
    EXPECT_EQ(g_bShowWholeSolution, 0);
    EXPECT_EQ(menu.LastShowing(), 0);
    EXPECT_FALSE(menu.LastRunning());
    g_bShowWholeSolution = 0;
}

INSTANTIATE_TEST_SUITE_P(EngineJobs, AWaitForTheJobInAStopOfAWholeSolution,
                         ::testing::Values(TWaitInAStop{"TheCloseWaitingForEveryEngineThread", WaitForAllEngineThreads},
                                           TWaitInAStop{"TheDiscardStoppingAndWaiting",
                                                        StopSolvingCurrentProblemAndWait}),
                         [](const ::testing::TestParamInfo<TWaitInAStop>& param) {
                             return std::string(param.param.name);
                         });

// A pause given while a job starts, before its search has begun, holds the search once it
// begins (the search's fresh stop block keeps it), with the solving timer standing still; Resume
// lets it go on. The job is held before its search by a paint being prepared, which it waits
// for. The search counts no position while it is held: two seconds without one stand for held
// (a search let go counts thousands at once).
TEST_F(EngineJobs, APauseWhileAJobStartsHoldsItsSearch)
{
    TProblem& problem = SetUpCurrentProblem(kEndlessFen, 8);
    g_bWMPaintPending = true;
    SolveCurrentProblem(false, 0);
    PauseSolvingCurrentProblem(false);
    g_bWMPaintPending = false;
    auto searched = [&problem] { return problem.m_nNodesTotal.load() > 0; };
    EXPECT_FALSE(PumpUntil(searched, std::chrono::seconds(2)));
    EXPECT_EQ(problem.m_nStopLevel.load(), 1);
    EXPECT_FALSE(IsSolvingTimerOn(1));
    ContinueSolvingCurrentProblem();
    EXPECT_TRUE(IsSolvingTimerOn(1));
    EXPECT_TRUE(PumpUntil(searched));
    StopSolvingCurrentProblem();
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
    EXPECT_TRUE(m_gui.boxes.empty());
}

// A sanitizer's runtime brings its own allocator, which the C library's heap figures do not see
// (they stay at 0): there only the pools' counts are checked.
#if defined(TARNWICK_THREAD_SANITIZER) || defined(TARNWICK_ADDRESS_SANITIZER)
#define TARNWICK_SANITIZER_HEAP 1
#endif

// Bytes the allocator hands out now, in every arena and in mapped blocks.
uint64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Solve/stop cycles grow the problem's register, which stays for its next solve within its
// element limit; clearing it then leaves the heap within 4 MB of where it was before the
// cycles: at most 1,024 pooled buckets of each kind stay, the rest goes back.
TEST_F(EngineJobs, ClearingTheRegisterAfterSolveStopCyclesGivesItsMemoryBack)
{
    constexpr uint64_t MB = 1048576;
    // A mate in seven gets tables of 16,384 slots: what the heap gains is the buckets.
    TProblem& problem = SetUpCurrentProblem(kEndlessFen, 7);
    // Each solve runs until it has stored 4,000 positions more than the register held at its
    // start, however long a busy machine makes that: it first walks what earlier solves stored.
    auto solveAndStop = [&](int cycle) {
        const uint32_t target = problem.m_tempRegister.GetElementsCount() + 4000;
        SolveCurrentProblem(false, 0);
        ASSERT_TRUE(PumpUntil([&] { return problem.m_tempRegister.GetElementsCount() >= target; },
                              std::chrono::seconds(300)))
            << "cycle " << cycle << ": " << problem.m_tempRegister.GetElementsCount() << " positions stored";
        StopSolvingCurrentProblem();
        ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); })) << "cycle " << cycle;
    };
    // The first solve makes what the engine keeps for good (tables made on first use).
    solveAndStop(0);
    if (HasFatalFailure()) return;
    ClearTmpReg(&problem);
    const uint64_t before = HeapInUse();
#ifdef TARNWICK_SANITIZER_HEAP
    const int cycles = 3;  // the sanitizers look for races and bad accesses, not volume
#else
    const int cycles = 80;
#endif
    // Cycles until the register's buckets outweigh by far what the pools may keep (1,024
    // buckets of each kind: 1.7 MB).
    uint64_t held = 0;
    for (int i = 1; i <= cycles && held < 12 * MB; ++i) {
        solveAndStop(i);
        if (HasFatalFailure()) return;
        EXPECT_LE(problem.m_tempRegister.GetElementsCount(), problem.m_tempRegister.m_nMaxElements);
        held = HeapInUse() - std::min(before, HeapInUse());
    }
#ifndef TARNWICK_SANITIZER_HEAP
    ASSERT_GE(held, 8 * MB) << "the solves stored too little";
#endif
    ClearTmpReg(&problem);
    EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), 0u);
    EXPECT_LE(singletonFactoryForCombinedRegisterBucketVecT.Count(), POOLED_BUCKETS_KEPT_WHEN_IDLE);
    EXPECT_LE(singletonFactoryForCombinedRegisterBucketMapT.Count(), POOLED_BUCKETS_KEPT_WHEN_IDLE);
    const uint64_t after = HeapInUse();
    std::printf("heap in use: %.1f MB before the cycles, %.1f MB more after them, %.1f MB after clearing\n",
                (double)before / MB, (double)held / MB, (double)after / MB);
#ifndef TARNWICK_SANITIZER_HEAP
    EXPECT_LT(after, before + 4 * MB);
#endif
}

TEST_F(EngineJobs, SecondStartOfARunningProblemIsRefused)
{
    SetUpCurrentProblem(kEndlessFen, 8);
    SolveCurrentProblem(false, 0);
    SolveCurrentProblem(false, 0);
    ASSERT_EQ(m_gui.boxes.size(), 1u);
    EXPECT_EQ(m_gui.boxes[0], L"Search for solution of the current problem is pending");
    EXPECT_EQ(EngineThreadCount(), 1u);
    StopSolvingCurrentProblem();
}

// A problem shown again reads its pinned register file quietly, also while it is being solved:
// the file's position is in the running problem's register afterwards.
TEST_F(EngineJobs, PinnedRegisterFileIsReadAlsoWhileSolving)
{
    // The register directory of this test's own temporary directory.
    struct TCurrentDir {
        const wchar_t* saved = g_wszCurrentDir.load();
        std::wstring own;
        explicit TCurrentDir(const std::string& dir) : own(dir.begin(), dir.end())
        {
            own += L"/";
            g_wszCurrentDir.store(own.c_str());
        }
        ~TCurrentDir() { g_wszCurrentDir.store(saved); }
    } currentDir(m_strDir);
    const std::string registerDir = m_strDir + "/SavedTmpRegisterData";
    std::filesystem::create_directory(registerDir);
    TChessboardRegisterItem__<false> pinned{};
    pinned.m_arBoard[56] = 0x81;
    pinned.m_arBoard[7] = 0x41;
    pinned.m_arBoard[11] = 0x48;
    {
        TProblem source("k7/8/1K6/8/8/8/8/7R", 6);
        source.m_tempRegister.UpdateMemSettings();
        source.m_tempRegister.SetBucketCount(GetTempRegBucketCount(&source));
        source.m_tempRegister.Insert<true>(7, pinned.m_arBoard, true);
        ASSERT_NE(SaveTempRegAs(0, &source, currentDir.own + L"SavedTmpRegisterData/pinned.tmpReg", false, true), 0);
    }

    TProblem& problem = SetUpCurrentProblem(kEndlessFen, 8);
    problem.m_wstrPinnedTmpReg = L"SavedTmpRegisterData/pinned.tmpReg";
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([&] { return problem.m_bInSolve.load(); }));
    ASSERT_NE(problem.m_tempRegister.IsMate(7, pinned.m_arBoard, 0, 0), 1);
    ++g_idxOpenedFile;
    UpdateCurrentChessboard(problem.GetChessboard(), false, false);
    EXPECT_TRUE(IsProblemRunning(problem.m_nId, false));
    EXPECT_EQ(problem.m_tempRegister.IsMate(7, pinned.m_arBoard, 0, 0), 1);
    EXPECT_TRUE(m_gui.boxes.empty());
    StopSolvingCurrentProblem();
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
    std::filesystem::remove_all(registerDir);
}

// The window shows a problem whose job is still preparing, and goes on reading the shown board
// (its position, as the menu and a tablebase answer do) while the search begins, with one
// thread and with two. The job is held at its first post to the window until the window shows
// the problem; from then on the window leaves the job alone (no post served, no lock taken)
// until the search runs, so that nothing but the engine's own ordering separates the window's
// reading of the board from the job's preparation of it. Under ThreadSanitizer a board read
// and written by the two at once stops the test.
TEST_F(EngineJobs, ShowingAProblemWhoseJobPreparesReadsNoBoardBeingWritten)
{
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 1;  // the look-up counts the board's men
    // Kept beyond the test: the hook stays until the fixture has joined the engine threads.
    static std::atomic<bool> shown, held;
    m_gui.onPost = [] {
        if (std::this_thread::get_id() == g_nGuiThreadId || held.exchange(true)) return;
        while (!shown.load()) std::this_thread::yield();
    };
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        TProblem& problem = SetUpCurrentProblem(kEndlessFen, 8);
        problem.m_nOptThreads = threads;
        shown = held = false;
        SolveCurrentProblem(false, 0);
        while (!held.load()) std::this_thread::yield();
        shown = true;
        const TChessboard* own = problem.GetChessboard();
        UpdateCurrentChessboard(problem.GetChessboard(), false, false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            EXPECT_EQ(own->GetFENCode(false), kEndlessFen);
            EXPECT_TRUE(own->IsWhiteToMove());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (problem.m_nNodesTotal.load() == 0 && std::chrono::steady_clock::now() < deadline);
        EXPECT_GT(problem.m_nNodesTotal.load(), 0u);
        StopSolvingCurrentProblem();
        ASSERT_TRUE(PumpUntil([this] { return JobDone() && !IsProblemBeingStopped(1); }));
        problemsToSolve.Clear();
    }
    g_nOptionLichessLevels = levels;
}

// The window shows a problem whose job has ended its search but still plays the key move from
// the problem's board: the job is held at its first post once the problem no longer counts as
// solved, the window shows the problem (rebuilding the board's king information), and then
// leaves the job alone until the key move is shown. Under ThreadSanitizer a board written by
// the window as the job reads it stops the test.
TEST_F(EngineJobs, ShowingAProblemWhoseJobEndsWritesNoBoardTheJobReads)
{
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = -1;  // no look-up: it would wait for the window
    TProblem& problem = SetUpCurrentProblem(kRookKeyFen, 2);
    TChessboard* own = problem.GetChessboard();
    static std::atomic<bool> shown, held;
    shown = held = false;
    m_gui.onPost = [] {
        if (std::this_thread::get_id() == g_nGuiThreadId || IsProblemRunning(1, false) ||
            held.exchange(true))
            return;
        while (!shown.load()) std::this_thread::yield();
    };
    SolveCurrentProblem(false, 0);
    while (!held.load()) std::this_thread::yield();
    shown = true;
    UpdateCurrentChessboard(own, false, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_pCurrentChessboard.load() == own && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(PumpUntil([this] { return JobDone() && AnimateSolutionMove_pending == 0; }));
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);  // the key move, Rc3-c8
    g_nOptionLichessLevels = levels;
}

// The solved-problems store follows an edit of the position: the solve after the edit writes
// the edited position's file, and the file of the position before it keeps its answer.
TEST_F(EngineJobs, SolveAfterAnEditStoresTheAnswerUnderTheEditedPosition)
{
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(m_strDir);
    struct TBack {
        std::filesystem::path dir;
        ~TBack()
        {
            std::filesystem::current_path(dir);
        }
    } back{old};
    std::filesystem::create_directory("SolvedProblemsDB");
    auto fileOf = [](const TChessboard& board) {
        TChessboardRegister<false> store;
        store.UpdateMainBoard(board.m_arBoard, nullptr);
        return store.m_strProblemDBFilename;
    };
    auto bytesOf = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto solve = [this] {
        SolveCurrentProblem(false, 0);
        ASSERT_TRUE(PumpUntil([this] { return JobDone(); }));
    };

    // Mates in seven (13 plies, kept by the store): the queen on g6, then on g5.
    TProblem& problem = SetUpCurrentProblem("7k/5K2/6Q1/8/8/8/8/8 w - - 0 1", 7);
    TChessboard* own = problem.GetChessboard();
    const std::string before = fileOf(*own);
    solve();
    ASSERT_TRUE(std::filesystem::exists(before)) << Log();
    const std::string answerBefore = bytesOf(before);

    // The position-setting mode, as the window's editing uses it: the queen is moved.
    UpdateCurrentChessboard(own, false, false);
    ASSERT_FALSE(StartStopSetPosition());
    own->m_arBoard[38] = own->m_arBoard[46];
    own->m_arBoard[46] = 0;
    ASSERT_TRUE(StartStopSetPosition());
    const std::string after = fileOf(*own);
    ASSERT_NE(after, before);
    solve();
    EXPECT_TRUE(std::filesystem::exists(after));
    EXPECT_EQ(bytesOf(before), answerBefore);
    EXPECT_EQ(problem.m_solvedProblemsRegister.m_strProblemDBFilename, after);
}

// Several engine threads asking for the heuristics dialog at once get it one after another.
TEST_F(EngineJobs, HeuristicsDialogOpensOnceAtATime)
{
    static std::atomic<int> open{0};
    static std::atomic<int> mostOpen{0};
    static std::atomic<int> shown{0};
    open = mostOpen = shown = 0;
    g_pfnDisplayHeurSelDlg = [] {
        const int now = ++open;
        int most = mostOpen;
        while (now > most && !mostOpen.compare_exchange_weak(most, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++shown;
        --open;
        return 0;  // cancelled: the next request shows the dialog again
    };
    TProblem& problem = SetUpCurrentProblem(kRookKeyFen, 2);
    std::vector<std::thread> engines;
    for (int i = 0; i < 4; ++i)
        engines.emplace_back([&problem] { HeurSelDialogBox(problem.GetChessboard(), 0, nullptr); });
    for (std::thread& engine : engines) engine.join();
    g_pfnDisplayHeurSelDlg = nullptr;
    EXPECT_EQ(shown.load(), 4);
    EXPECT_EQ(mostOpen.load(), 1);
}

// A choice confirmed in the heuristics dialog answers the run's later requests whole: the board
// that asks next gets the dialog's heuristics word and its key white figure in its thread data
// without a dialog. A choice made for another initial position answers nothing.
TEST_F(EngineJobs, TheHeuristicsChosenInTheDialogAnswerTheRunsLaterRequestsWhole)
{
    using B = TChessboard;
    static int shown = 0;
    shown = 0;
    g_pfnDisplayHeurSelDlg = [] {
        ++shown;
        TChessboard* board = g_pChessboardForHeurSelDialogBox;
        board->m_nSpecialHeuristics |= B::SH_KEYWHITEFIGURE;
        board->GetThreadInfo().m_cKeyWhiteFigure = 18;  // the rook on c3
        return 1;
    };
    ForgetSelectedHeuristics();
    TProblem& problem = SetUpCurrentProblem(kRookKeyFen, 2);
    TChessboard* board = problem.GetChessboard();
    ASSERT_NE(board->m_pStack, nullptr);
    const uint32_t word = board->m_nSpecialHeuristics & ~(uint32_t)B::SH_KEYWHITEFIGURE;
    EXPECT_EQ(HeurSelDialogBox(board, 0, nullptr), 1);
    // The board as a later pass begins it, without the dialog's settings.
    board->m_nSpecialHeuristics = word;
    board->GetThreadInfo().m_cKeyWhiteFigure = -1;
    board->GetThreadInfo().m_bKeyWhiteFigurePinned = 0;
    EXPECT_EQ(HeurSelDialogBox(board, 0, nullptr), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(board->m_nSpecialHeuristics, word | B::SH_KEYWHITEFIGURE);
    EXPECT_EQ(board->GetThreadInfo().m_cKeyWhiteFigure, 18);
    EXPECT_EQ(board->GetThreadInfo().m_bKeyWhiteFigurePinned, 1);

    TProblem& other = SetUpCurrentProblem("7k/6n1/7K/8/8/3R4/8/3B4 w - - 0 1", 2, 2);
    EXPECT_EQ(HeurSelDialogBox(other.GetChessboard(), 0, nullptr), 1);
    EXPECT_EQ(shown, 2);
    g_pfnDisplayHeurSelDlg = nullptr;
    ForgetSelectedHeuristics();
}

}  // namespace
