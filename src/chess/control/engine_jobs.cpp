#include "chess/control/engine_jobs.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "chess/board/core/chess_exception.h"
#include "chess/board/core/chessboard.h"
#include "chess/util/cpu_count.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/reached_positions.h"
#include "chess/control/regression_tests.h"
#include "chess/control/result_texts.h"
#include "chess/control/solution_description_file.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/search_problems.h"
#include "chess/problems/solve.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/temporary/bucket_pools.h"
#include "chess/registers/temporary/synchronized_set.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/spin_guard.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

std::atomic<bool> g_bForceLock{true};
std::atomic<bool> g_bAppInitialized{false};
std::atomic<bool> g_bRunning{false};
std::atomic<bool> g_bRegressionTestsPending{false};
std::atomic<bool> g_bRegressionsTestsProcPending{false};
std::atomic<bool> g_bUseBook{false};
std::atomic<bool> g_bIsCurrentProblemRunningOrFinalizing{false};
std::atomic<bool> g_bEngineThreadProcRunning{false};
std::atomic<bool> g_bPreparingChessboard{false};
std::atomic<bool> g_bCleaningTempReg{false};
std::atomic<bool> g_bStopPending{false};
std::atomic<bool> g_bStopTWScript{false};
std::atomic<bool> bThreadTWScriptRunning{false};
void (*g_pfnStopTWScript)() = nullptr;
std::atomic<int> g_nBatchCommandsRunning{0};
std::atomic<bool> g_bStopAnimateVariant{false};
std::atomic<unsigned char> g_bShowWholeSolution{0};
std::atomic<unsigned char> g_bVariantAnimationPending{0};
std::atomic<int> g_nOpenDialogsCount{0};
std::atomic<bool> g_bWMPaintPending{false};
TMoves<TMove> g_solutionMoves;
std::atomic<TProblem*> pProblemBeingSolved{nullptr};
std::atomic<bool> g_bAnimatingMove{false};
std::atomic<unsigned char> g_nMarkedSquare{255};
std::atomic<uint64_t> g_nGUITimeUsed{0};
std::atomic<unsigned> g_nAnimationStepMs{800};
void (*g_pfnUpdateMenuVisibility)() = nullptr;
void (*g_pfnShowMainVariant)(bool, bool, bool) = nullptr;
void (*g_pfnShowBoardInfo)(TChessboard*) = nullptr;

namespace {

// The main procedures running now, by the id of their problem. Two may overlap: the next
// solve can start while the last one still animates its key move. g_bEngineThreadProcRunning
// is set while any runs and cleared when the last of them ends, whichever order they end in.
std::mutex s_csEngineThreadProcs;
std::multiset<int> s_setEngineThreadProcIds;

void CountEngineThreadProc(int id, bool starts)
{
    std::lock_guard<std::mutex> lock(s_csEngineThreadProcs);
    if (starts) s_setEngineThreadProcIds.insert(id);
    else if (auto it = s_setEngineThreadProcIds.find(id); it != s_setEngineThreadProcIds.end())
        s_setEngineThreadProcIds.erase(it);
    g_bEngineThreadProcRunning = !s_setEngineThreadProcIds.empty();
}

bool IsEngineThreadProcRunning(int id)
{
    std::lock_guard<std::mutex> lock(s_csEngineThreadProcs);
    return s_setEngineThreadProcIds.count(id) != 0;
}

// Start, stop, pause and continue exclude each other.
std::atomic<bool> g_bIsStartStopPauseSolveCurrentProblemRunning{false};
// The thread inside one of them now (no thread: none).
std::atomic<std::thread::id> s_nStartStopHolder{};

// Holds the start/stop flag for a command's scope. The stop serves the window's events while it
// waits for the search to unwind, and holds the flag meanwhile: a command of the window served
// there (a second Stop, a Pause or Resume, a click on the start button) would spin for ever on
// the flag its own thread holds. Such a command finds its thread holding the flag already and
// does nothing: the stop under way ends the job it would act on.
class TStartStopGuard {
public:
    TStartStopGuard()
    {
        if (s_nStartStopHolder.load() == std::this_thread::get_id()) return;
        while (g_bIsStartStopPauseSolveCurrentProblemRunning.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
        s_nStartStopHolder = std::this_thread::get_id();
        m_bHeld = true;
    }
    ~TStartStopGuard()
    {
        if (!m_bHeld) return;
        s_nStartStopHolder = std::thread::id();
        g_bIsStartStopPauseSolveCurrentProblemRunning.store(false, std::memory_order_release);
    }
    // For a job that carries the whole solution (its ticket): it takes the flag only while its
    // ticket still names it, and gives up after maxWaitMs (0: no limit). A holder of the flag
    // may be waiting for this very job: a Stop serves the window's events while it waits, and a
    // close, a file opened or changes discarded there wait for every job's thread to end. The
    // Stop gives the ticket up before it waits, which lets the job go on without the flag; a
    // holder that keeps the ticket and stays (a box shown by a start) is outwaited by the limit.
    TStartStopGuard(const std::atomic<uint64_t>& owner, uint64_t ticket, unsigned maxWaitMs)
    {
        const auto start = std::chrono::steady_clock::now();
        while (g_bIsStartStopPauseSolveCurrentProblemRunning.exchange(true, std::memory_order_acquire)) {
            if (owner.load() != ticket) return;
            if (maxWaitMs && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(maxWaitMs))
                return;
            std::this_thread::yield();
        }
        s_nStartStopHolder = std::this_thread::get_id();
        m_bHeld = true;
    }
    TStartStopGuard(const TStartStopGuard&) = delete;
    TStartStopGuard& operator=(const TStartStopGuard&) = delete;

    // False for a command that came in while its own thread is inside another, or for a job
    // that gave up waiting.
    explicit operator bool() const { return m_bHeld; }

private:
    bool m_bHeld = false;
};

// The whole solution shown is carried on by its own jobs: each job started for it starts the
// next one at its end, once its move is on the board. A job leaves the running set before that
// (while it reports and plays its move), so the running set cannot tell whether the showing
// still has a job that will carry it on: a Resume in that span that started a job of its own
// would start a second search, or a second engine on a node whose side to move is about to
// change, and the finishing job's own start would then be refused as pending. The job that
// still has to hand the showing over is therefore named here (by its ticket, 0 none) with its
// problem. Both are written under the start/stop flag, also by a job that ends without handing
// over (no move found, a failure, another problem shown): it ends the showing as it goes.
std::atomic<uint64_t> s_nWholeSolutionOwner{0};
int s_nWholeSolutionOwnerProblem = -1;
uint64_t s_nLastJobTicket = 0;
// The ticket of the job running on this thread (0: a job that does not carry the showing).
thread_local uint64_t t_nJobTicket = 0;

// True when a job of the problem has yet to hand the whole solution over. Under the start/stop
// flag.
bool WholeSolutionHasOwner(int problemId)
{
    return s_nWholeSolutionOwner.load() != 0 && s_nWholeSolutionOwnerProblem == problemId;
}

// Engine threads started and not yet joined; those still recorded when the process ends are
// joined then.
struct MapEngineThreads : std::map<std::thread::id, std::thread> {
    MapEngineThreads() = default;
    MapEngineThreads(const MapEngineThreads&) = delete;
    MapEngineThreads& operator=(const MapEngineThreads&) = delete;
    ~MapEngineThreads()
    {
        for (auto& entry : *this)
            if (entry.second.joinable()) entry.second.join();
    }
};
MapEngineThreads g_mapEngineThreads;
std::set<std::thread::id> g_setEngineCompletedThreads;
std::atomic<bool> g_csMapEngineThreads{false};

// The operations on the two problem-id sets are serialised by the recursive mutex, taken
// before a set's own lock; the being-stopped look-up takes only that set's lock.
std::recursive_mutex csSetRunningProblemsIds;
CSynchronizedSet<int> setRunningProblemsIds;
CSynchronizedSet<int> setProblemsBeingStoppedIds;
std::set<int> setProblemsCheckedByBatchIds;

// The register commands ask engine control whether a problem is being solved.
const bool s_bRegisterCommandsBound = [] {
    g_tmpRegCommandServices.m_pfnIsProblemRunning = [](int32_t id) { return IsProblemRunning(id, false); };
    g_tmpRegCommandServices.m_pfnUpdateMenuVisibility = UpdateMenuVisibility;
    return true;
}();

std::atomic<int> s_nCurrentProblemId{0};
std::atomic<bool> s_bHasCurrentProblem{false};

TProblem* FindProblem(int id)
{
    const auto it = problemsToSolve.m_mapProblems.find(id);
    return it == problemsToSolve.m_mapProblems.end() ? nullptr : it->second;
}

// A job is never a batch run: its message boxes go to the main window (handle 1 stands for
// it when no frame is named, as in runs without a display).
unsigned long JobParentWindow()
{
    const unsigned long window = hMainWindow;
    return window != 0 ? window : 1;
}

void WaitWhileDialogsAreOpen()
{
    while (g_nOpenDialogsCount.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A stop of all the problem's threads that stands: the search clears its stop block when it
// begins, so the stopped byte lets the waiters raise the stop again.
void RaiseStop(TProblem& problem)
{
    problem.m_bStopRequested = 1;
    // A stop ends a pause: no search of the job begins paused after it.
    problem.m_bPauseRequested = 0;
    problem.StopAllThreads();
}

// Shows an error of a job: in the window when its problem is still shown, else in a box
// naming the problem.
void ReportJobError(TProblem& problem, int id, const std::wstring& text)
{
    UpdateProgressInfo(L"");
    // A regression test waits for no one: the error is the problem's verdict in its log.
    if (g_bRegressionTestsPending) {
        SetRunning(false, id);
        g_bIsCurrentProblemRunningOrFinalizing = false;
        TProblem::WriteToRegressionTestsLog(
            "[" + GetModeDescription(problem.m_nSolutionMode, problem.m_nThreads, problem.m_nMultithreadingLevels) +
            "] Test #" + std::to_string(id) + " M" + std::to_string(problem.m_bMirrorRun ? 1 : 0) +
            " failed: " + wstring2string(text) + "\n");
        return;
    }
    if (GetCurrentProblem() == &problem) {
        SetRunning(false, id);
        g_bIsCurrentProblemRunningOrFinalizing = false;
        InvalidateMainWindow(false);
        MessageBoxWxW(JobParentWindow(), text.c_str(), L"An error occurred", MB_ICONEXCLAMATION);
    } else {
        SetRunning(false, id);
        DisplaySolveThreadCompleteErr(problem, text);
    }
}

// The result line in the program log (not for a stop before any key move) and as the status
// text.
void LogAndShowResultLine(const std::wstring& line, bool stopped, bool noKeys, const TChessboard& board,
                          char logMode)
{
    if (!(stopped && noKeys))
        WriteLogForPosition(board, stopped ? "Engine stopped: %s" : "Engine has completed: %s",
                            wstring2string(line), logMode);
    UpdateProgressInfo(line.c_str());
}

// An answer from the solved-problems store names when it was stored instead of a time.
void UpdateProgressInfoWithSolution(const TMoves<TMove>& keys, const TSolutionAdditionalInfo& info,
                                    const std::wstring& threat, bool stopped, const TChessboard& board,
                                    char logMode)
{
    const std::wstring line =
        StoredSolutionLine(keys, board, info.m_nDate, info.m_nTime, info.m_nRevision, threat);
    LogAndShowResultLine(line, stopped, keys.empty(), board, logMode);
}

// The result of a job whose problem is still shown: status line, log line, messages and the
// animation of the first key move.
void ShowResultOfCurrentProblem(TProblem& problem, const TMoves<TMove>& keys, uint64_t elapsedMs,
                                const TSolutionAdditionalInfo& info, bool bruteForcePass)
{
    const int id = problem.m_nId;
    const bool stopped = problem.m_bStopRequested != 0;
    g_solutionMoves = keys;
    // The threats after the first key move of a direct mate (not in regression runs).
    const std::wstring threat = problem.m_nType == PROBLEM_MATE && !g_bRegressionTestsPending
                                    ? ThreatText(keys, *problem.GetChessboard())
                                    : std::wstring();
    const TChessboard& board = *problem.GetChessboard();
    std::wstring line;  // the result line of a search (not of a stored answer)
    if (g_bUseBook && info.m_nDate != 0) {
        UpdateProgressInfoWithSolution(keys, info, threat, stopped, board, LogModeOf(problem, bruteForcePass));
    } else {
        line = ResultLine(keys, board, elapsedMs, stopped, threat);
        LogAndShowResultLine(line, stopped, keys.empty(), board, LogModeOf(problem, bruteForcePass));
    }
    WaitWhileDialogsAreOpen();
    SetRunning(false, id);
    InvalidateMainWindow(false);

    if (g_bSolvingStoppedOnTimeout && g_bRegressionTestsPending && TChessboard::nSolveMaxSeconds != -1)
        TProblem::WriteToRegressionTestsLog(kSolvingTimeLimitHitLine +
                                            std::to_string(TChessboard::nSolveMaxSeconds) + " seconds\n");
    const wchar_t* caption = LangText(L"Wynik poszukiwania mata", L"Mate search result",
                                        L"Результат пошуку мату");
    if (keys.empty()) {
        g_bIsCurrentProblemRunningOrFinalizing = false;
        InvalidateMainWindow(false);
        if (!stopped && !g_bRegressionTestsPending)
            MessageBoxWxW(JobParentWindow(), NoSolutionText(problem).c_str(), caption, MB_ICONINFORMATION);
        return;
    }
    if (g_bPrepareSolutionDescription && !g_bUseBook) {
        const std::wstring notOpened = PrepareSolutionDescription(
            keys, &problem, true, bruteForcePass || (problem.m_nSolutionMode & SM_ALL_SOLUTIONS) != 0);
        // The status text from before the description is restored from the GUI thread's
        // record, which an engine thread may read before its last request was served: the
        // result line is shown again after it, followed by why the description was not
        // opened when it was not.
        UpdateProgressInfo((notOpened.empty() ? line : line + L"; " + notOpened).c_str());
        WaitWhileDialogsAreOpen();
    }
    if (keys.size() >= 2 && !g_bRegressionTestsPending)
        MessageBoxWxW(JobParentWindow(), SeveralSolutionsText(problem, keys.size()).c_str(), caption,
                      MB_ICONINFORMATION);
    // The job is over once the key move is on the board, before the animation's last step.
    AnimateSolutionMove(keys[0], id, g_bRegressionTestsPending ? 100 : g_nAnimationStepMs.load(),
                        &g_bIsCurrentProblemRunningOrFinalizing);
    // The moves panel is left out of every paint while the job finishes: the whole window is
    // painted again now that it has, or the panel stays empty until something else repaints.
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
}

// The result of a job whose problem is no longer shown: the key move is made on a copy of its
// own board, which becomes its current board, and a message box names the problem.
void ShowResultOfOtherProblem(TProblem& problem, const TMoves<TMove>& keys, bool bruteForcePass)
{
    SetRunning(false, problem.m_nId);
    TChessboard* after = nullptr;
    if (!keys.empty() && g_bPrepareSolutionDescription) PrepareSolutionDescription(keys, &problem, false, false);
    if (!keys.empty()) {
        TChessboard* own = problem.GetChessboard();
        TChessboard local;
        TMove key = keys[0];
        bool made;
        TChessboard* copy;
        {
            // A slot of the problem's stack, which the canvas draws when the user goes back.
            const TPaintLock paint;
            copy = own->MakeChildCopy(local);
            made = copy != &local && copy->MakeWhiteMove<1, false, false>(key);
        }
        if (made) {
            if (g_pfnUpdateRedoStatus) g_pfnUpdateRedoStatus(key, problem.m_nId);
            problem.m_pCurrentChessboard = copy;
            after = copy;
        }
    }
    DisplaySolveThreadCompleteMsg(problem, keys, after, bruteForcePass);
}

// The work of a main job on the problem it was started for; true when it handed the whole
// solution shown over to the next job.
bool __EngineThreadProc(TProblem& problem)
{
    const int id = problem.m_nId;
    g_bIsCurrentProblemRunningOrFinalizing = true;

    // Per-run state.
    ForgetSelectedHeuristics();
    g_nGUITimeUsed = 0;
    g_nProgressCallbackThread = -1;
    SetLastProgressCallbackThreadInfo(nullptr);

    // The option as it is now: the preparation keeps it only when the run has scheduler levels.
    // The run's safe mode, scheduler levels and multithreading levels are not copied here: the
    // solving driver sets each of them as the run starts, from the same options, the problem's
    // own settings and a published override, so a copy made here would be overwritten unread.
    problem.m_bCustomScheduler = g_bOptionCustomScheduler ? 1 : 0;

    // The prepared board is the displayed one, while the problem is shown; once the user has
    // gone to another problem the preparation is over all the same (the window waits while a
    // board is being prepared).
    TChessboard* board = problem.PrepareSolve(0);
    if (GetCurrentProblem() == &problem) UpdateCurrentChessboard(board, true, false);
    else g_bPreparingChessboard = false;
    while (g_bWMPaintPending.load()) std::this_thread::yield();

    uint64_t elapsed = 0;
    TSolutionAdditionalInfo info;
    bool stoppedOnTimeout = false;
    uint64_t guiTime = 0;
    TMoves<TMove> keys;
    bool bruteForcePass = false;
    {
        // The problem's callbacks for the search, taken back when it ends; the preview starts
        // empty.
        const TJobCallbacks callbacks(problem);
        // The window shows the progress from the problem's fields: the search reports to no one.
        TChessboard::ProgressCallback = ProgressCallbackGUI;
        PartialSolutionFoundCallback(TMove{0, 0, 0, 0}, nullptr, id, nullptr);
        problem.m_solvedProblemsRegister.UpdateMainBoard(board->m_arBoard, &problem);
        // The search reads and writes the store of the position it solves: the files of a
        // position bound just now (here or by an edit) are read before it starts.
        LoadSolvedProblemsDataWhenAsked(problem);

        UpdateProgressInfo(LangText(L"Sprawdzanie typu pozycji początkowej...",
                                    L"Initial position type check...",
                                    L"Перевірка типу початкової позиції..."));
        RepaintProgressInfo(nullptr);
        StartAnimatingIcon(1);
        ZeroSolvingTimer(id);
        StartSolvingTimerUnlessPaused(problem);
        problem.m_nHybridBruteForce = 0;
        g_bSolvingStoppedOnTimeout = false;

        // The solve. The search is over when it returns: the problem is idle again.
        // The driver gets places of this call, not the job's globals. It takes the time of
        // dialogs and pauses off the solving time by its own counters, and the heuristics
        // dialog adds the same time to g_nGUITimeUsed: handed that count, it would take the
        // dialog's time off twice. A plain solve's time-out mark is or'ed into
        // g_bSolvingStoppedOnTimeout below (the brute-force driver writes that global itself),
        // and the brute-force driver only sets the progress thread to -1, which
        // g_nProgressCallbackThread already holds for this run.
        try {
            if (g_bBruteForce || (problem.m_nOptions & (PO_HYBRIDBRUTEFORCE | PO_BRUTEFORCE))) {
                int16_t progressThread = -1;
                keys = problem.SolveBruteForce(JobParentWindow(), &elapsed, g_bUseBook, &info, &guiTime, 0,
                                               g_bRegressionTestsPending, ZeroSolvingTimer,
                                               &stoppedOnTimeout, &progressThread,
                                               UpdateCurrentChessboardCallback);
                // Its brute-force pass ran unless it was a hybrid solve that ended in its first
                // phase (only the brute-force pass sets the hybrid phase 2).
                const bool hybrid = g_bBruteForce >= 2 || (problem.m_nOptions & PO_HYBRIDBRUTEFORCE);
                bruteForcePass = !hybrid || problem.m_nHybridBruteForce == 2;
            } else {
                keys = problem.Solve(JobParentWindow(), &elapsed, g_bUseBook, &info, &guiTime, 0,
                                     g_bRegressionTestsPending, ZeroSolvingTimer, &stoppedOnTimeout);
            }
        } catch (...) {
            problem.m_bIdle = 1;
            WaitWhileDialogsAreOpen();
            StartSolvingTimer(id, false);
            StartAnimatingIcon(0);
            throw;
        }
    }
    problem.m_bIdle = 1;
    g_bSolvingStoppedOnTimeout = g_bSolvingStoppedOnTimeout || stoppedOnTimeout;

    WaitWhileDialogsAreOpen();
    StartSolvingTimer(id, false);
    StartAnimatingIcon(0);

    if (GetCurrentProblem() == &problem) {
        ShowResultOfCurrentProblem(problem, keys, elapsed, info, bruteForcePass);
        // The whole solution goes on with the next job when the key move was made. The shown
        // board is read only while the whole solution is shown: otherwise the user may be making
        // a move on it already.
        if (g_bShowWholeSolution != 0 && GetCurrentProblem() == &problem)
            return HandOverWholeSolution(!keys.empty() && WholeSolutionGoesOnFrom(problem.GetCurrentChessboard()),
                                         100);
    } else {
        ShowResultOfOtherProblem(problem, keys, bruteForcePass);
    }
    return false;
}

// The thread procedure of a main job: the work, every failure reported, then the thread is
// recorded as completed so that the next start joins it.
void EngineThreadProc(TProblem* problem)
{
    const int id = problem->m_nId;
    CountEngineThreadProc(id, true);
    std::wstring error;
    bool handedOver = false;
    try {
        handedOver = __EngineThreadProc(*problem);
    } catch (const std::string& text) {
        error = string2wstring(text);
    } catch (const ChessException& e) {
        error = string2wstring(e.what());
    } catch (const std::wstring& text) {
        error = text;
    } catch (const std::exception& e) {
        error = string2wstring(e.what());
    } catch (...) {
        error = L"Unknown error";
    }
    if (!error.empty()) {
        // Nothing may leave the thread: a report that fails too (no window) ends the job.
        try {
            ReportJobError(*problem, id, error);
        } catch (...) {
            SetRunning(false, id);
        }
    }
    // What the solve's tables gave back and no table holds (pooled buckets beyond the kept
    // number, freed heap pages) returns to the system before the job counts as ended. The
    // problem's register itself stays for the next solve, within its memory limit.
    ReleaseUnusedRegisterMemory();
    problem->m_bIdle = 1;
    // The job that took the whole solution over raised the finalizing flag for its own run
    // already (usually before this one gets here): it is that job's to clear.
    if (!handedOver) g_bIsCurrentProblemRunningOrFinalizing = false;
    EndWholeSolutionOfJob();
    CountEngineThreadProc(id, false);
    MarkEngineThreadCompleted();
}

// Resumes the problem's paused job: its search goes on and its timer runs again (the timer of
// a pause for one thread never stopped). Under the start/stop flag.
void ResumeJob(TProblem& problem)
{
    bool oneThread = false;
    problem.LockStop();
    if (problem.m_nStopLevel.load() == 1) {
        oneThread = problem.m_shStopThread.load() != TProblem::ALL_THREADS;
        problem.m_nStopLevel = 0;
    }
    problem.m_bPauseRequested = 0;
    problem.UnlockStop();
    problem.NotePause(false);
    if (!oneThread) {
        StartSolvingTimer(problem.m_nId, true);
        StartAnimatingIcon(1);
    }
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
}

}  // namespace

void ClearStopForNewJob(TProblem& problem)
{
    problem.m_bStopRequested = 0;
    problem.m_bPauseRequested = 0;
    problem.ResetStopBlock();
}

bool LoggedForRegressionTest(const TProblem& problem, const std::wstring& text)
{
    if (!g_bRegressionTestsPending) return false;
    const std::string line = OnOneLine(wstring2string(text));
    TProblem::WriteToRegressionTestsLog("Test #" + std::to_string(problem.m_nId) + ": " + line + "\n");
    return true;
}

void StartEngineThread(std::function<void()> proc)
{
    TSpinGuard guard(g_csMapEngineThreads);
    for (;;) {
        // The entry is made first, under the id of no thread: once the thread runs, recording
        // it under its own id moves the entry and allocates nothing, so it cannot fail.
        auto slot = g_mapEngineThreads.end();
        try {
            slot = g_mapEngineThreads.emplace(std::thread::id(), std::thread()).first;
            slot->second = std::thread(proc);
            auto node = g_mapEngineThreads.extract(slot);
            node.key() = node.mapped().get_id();
            g_mapEngineThreads.insert(std::move(node));
            return;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        if (slot != g_mapEngineThreads.end()) g_mapEngineThreads.erase(slot);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MarkEngineThreadCompleted()
{
    TSpinGuard guard(g_csMapEngineThreads);
    g_setEngineCompletedThreads.insert(std::this_thread::get_id());
}

TProblem* GetCurrentProblem()
{
    return s_bHasCurrentProblem ? FindProblem(s_nCurrentProblemId) : nullptr;
}

void SetCurrentProblem(int id)
{
    s_nCurrentProblemId = id;
    s_bHasCurrentProblem = FindProblem(id) != nullptr;
}

bool IsBatchJobRunning()
{
    return g_bRegressionTestsPending || bThreadTWScriptRunning;
}

void UpdateMenuVisibility()
{
    if (g_pfnUpdateMenuVisibility) g_pfnUpdateMenuVisibility();
}

bool IsCurrentProblemRunning()
{
    const TProblem* problem = GetCurrentProblem();
    return problem && IsProblemRunning(problem->m_nId, false);
}

bool IsProblemRunning(int id, bool markAsBeingStopped)
{
    std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
    const bool running = setRunningProblemsIds.contains(id);
    if (running && markAsBeingStopped) setProblemsBeingStoppedIds.insert(id);
    return running;
}

bool IsProblemBeingStopped(int id)
{
    return setProblemsBeingStoppedIds.contains(id);
}

bool IsAnyProblemRunning()
{
    std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
    return !setRunningProblemsIds.empty();
}

void SetRunning(bool running, int id)
{
    {
        std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
        if (running) {
            setRunningProblemsIds.insert(id);
        } else {
            setRunningProblemsIds.erase(id);
            setProblemsBeingStoppedIds.erase(id);
            // A pause ends with the job: a later search of the problem (a batch run's) does
            // not begin paused.
            if (TProblem* problem = FindProblem(id)) problem->m_bPauseRequested = 0;
        }
        const TProblem* current = GetCurrentProblem();
        if (current && current->m_nId == id) g_bRunning = running;
    }
    UpdateMenuVisibility();
}

void SetCheckedByBatch(bool checked, int id)
{
    {
        std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
        if (checked) setProblemsCheckedByBatchIds.insert(id);
        else setProblemsCheckedByBatchIds.erase(id);
    }
    SetRunning(checked, id);
}

bool IsProblemCheckedByBatch(int id)
{
    std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
    return setProblemsCheckedByBatchIds.count(id) != 0;
}

void SetRunning(bool running)
{
    if (const TProblem* problem = GetCurrentProblem()) SetRunning(running, problem->m_nId);
}

void SetNotRunning()
{
    std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
    g_bRunning = false;
    if (const TProblem* problem = GetCurrentProblem()) setRunningProblemsIds.erase(problem->m_nId);
}

bool IsLocked()
{
    const TProblem* problem = GetCurrentProblem();
    return g_bForceLock || !problem || g_pCurrentChessboard.load() != problem->GetChessboard();
}

void JoinCompletedEngineThreads()
{
    std::vector<std::thread> finished;
    {
        TSpinGuard guard(g_csMapEngineThreads);
        for (const std::thread::id id : g_setEngineCompletedThreads) {
            const auto it = g_mapEngineThreads.find(id);
            if (it == g_mapEngineThreads.end()) continue;
            finished.push_back(std::move(it->second));
            g_mapEngineThreads.erase(it);
        }
        g_setEngineCompletedThreads.clear();
    }
    for (std::thread& thread : finished)
        if (thread.joinable()) thread.join();
}

std::size_t EngineThreadCount()
{
    TSpinGuard guard(g_csMapEngineThreads);
    return g_mapEngineThreads.size();
}

namespace {

// The thread of a job for the problem, started under the start/stop flag. A job started while
// the whole solution is shown carries the showing on.
void StartJobThread(int problemId, std::function<void()> proc)
{
    uint64_t ticket = 0;
    if (g_bShowWholeSolution == 1) {
        ticket = ++s_nLastJobTicket;
        s_nWholeSolutionOwner = ticket;
        s_nWholeSolutionOwnerProblem = problemId;
    }
    StartEngineThread([ticket, proc = std::move(proc)] {
        t_nJobTicket = ticket;
        proc();
    });
}

// A paused whole solution goes on, under the start/stop flag; true when the caller is to start
// its next job. Its job paused in the search is resumed; a job that left the search but has not
// yet handed the showing over is let do so (it finds the showing going on again); only when no
// job of the problem will carry it on is the next job started here.
bool ResumeWholeSolution(TProblem& problem)
{
    g_bShowWholeSolution = 1;
    if (IsProblemRunning(problem.m_nId, false)) {
        ResumeJob(problem);
        return false;
    }
    const TChessboard* shown = g_pCurrentChessboard.load();
    if (WholeSolutionHasOwner(problem.m_nId) || !shown || shown->m_nPliesLeft == 0) {
        if (!WholeSolutionHasOwner(problem.m_nId)) g_bShowWholeSolution = 0;
        if (g_bVariantAnimationPending >= 2) g_bVariantAnimationPending = 1;
        UpdateMenuVisibility();
        InvalidateMainWindow(false);
        return false;
    }
    InvalidateMainWindow(false);
    return true;
}

// The start of a job for the current problem, under the start/stop flag; true when an engine
// thread was started. A refusal to be shown once the flag is released is left in refusal.
bool StartJobLocked(bool allSolutions, char bruteForce, std::wstring& refusal)
{
    JoinCompletedEngineThreads();
    g_bBruteForce = static_cast<unsigned char>(bruteForce);
    TProblem* problem = GetCurrentProblem();
    if (!problem || IsProblemBeingStopped(problem->m_nId)) return false;
    // While a regression test or a script holds the open file, the window starts no solve (the
    // batch job's own starts come from its thread). A solve of the user's beside a test would be
    // a regression run too: its verdict, for the user's choice of one or all solutions, would go
    // into the test's log, and the test's own start of that problem would be refused as pending.
    // Beside a script, the short-mate check leaves out a problem that is being solved, so the
    // script's log would miss it. The menu keeps Solve off for the length of the job; this also
    // holds the starts that do not come through the menu (a move answered on a problem without
    // stipulation, a resumed showing).
    if (IsGuiThread() && IsBatchJobRunning()) return false;

    // A paused animation or whole-solution chain resumes.
    if (g_bVariantAnimationPending >= 2 || g_bShowWholeSolution >= 2) {
        if (g_bShowWholeSolution < 2) {
            g_bVariantAnimationPending = 1;
            UpdateMenuVisibility();
            InvalidateMainWindow(false);
            return false;
        }
        if (!ResumeWholeSolution(*problem)) return false;
    }

    if (IsCurrentProblemRunning()) {
        refusal = LangText(L"Poszukiwanie rozwiązania bieżącego problemu jest w toku",
                             L"Search for solution of the current problem is pending",
                             L"Пошук розв'язку поточної задачі триває");
        return false;
    }
    if (!g_bForceLock && g_pCurrentChessboard.load() == problem->GetChessboard() && !StartStopSetPosition())
        return false;
    if (TChessboard* shown = g_pCurrentChessboard.load(); shown != problem->GetChessboard() && shown != nullptr) {
        // A position reached by moves on the board: White to move is answered by the
        // auxiliary-mate engine, Black to move by the best-defence engine.
        if (shown->m_nPliesLeft & 1) {
            SetRunning(true, problem->m_nId);
            InvalidateMainWindow(false);
            problem->UpdateMultiSolution(allSolutions);
            pAuxChessboard = shown;
            {
                // The moves panel reads the shown node's task while it draws, and in a
                // whole solution this start runs on the thread of the job before.
                const TPaintLock paint;
                shown->m_nTaskPlies = shown->m_nPliesLeft;
            }
            ClearStopForNewJob(*problem);
            StartJobThread(problem->m_nId, [] { EngineThreadProc_AuxMate(); });
            return true;
        }
        if (shown->m_nPliesLeft > 0) {
            SetRunning(true, problem->m_nId);
            InvalidateMainWindow(false);
            g_bFindBlackBestDefenceQuick = !allSolutions;
            if (EngineThreadProc_BlackMoves_pending.load() != 0) std::this_thread::yield();
            ClearStopForNewJob(*problem);
            StartJobThread(problem->m_nId, [] { EngineThreadProc_BlackMoves(); });
            return true;
        }
        return false;
    }
    // The main procedure.
    SetRunning(true, problem->m_nId);
    InvalidateMainWindow(false);
    problem->m_nRequestedSolutionMode = allSolutions ? SM_ALL_SOLUTIONS : SM_ONE_SOLUTION;
    problem->m_nRequestedThreads = static_cast<unsigned char>(std::min<uint64_t>(g_nThreads, 255));
    pProblemBeingSolved = problem;
    if (g_bClearRegisterOnStartSolving && !g_bUseBook && problem->m_wstrPinnedTmpReg.empty()) {
        g_bCleaningTempReg = true;
        UpdateProgressInfo(LangText(
            L"Usuwanie danych tymczasowych z pamięci...\n(opcja czyszczenia tych danych przy starcie jest włączona)",
            L"Removing temporary data from memory...\n(the option to clear this data on start solving is on)",
            L"Видалення тимчасових даних з пам'яті...\n(увімкнено опцію очищення цих даних при старті)"));
        RepaintProgressInfo(nullptr);
        problem->m_tempRegister.clear(0);
        g_bCleaningTempReg = false;
    }
    // The job holds the problem busy from here on, so that a stop coming before its search
    // begins waits for it and is not lost.
    ClearStopForNewJob(*problem);
    problem->m_bIdle = 0;
    g_bPreparingChessboard = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    StartJobThread(problem->m_nId, [problem] { EngineThreadProc(problem); });
    return true;
}

void ShowRefusal(const std::wstring& refusal)
{
    if (!refusal.empty())
        MessageBoxWxW(JobParentWindow(), refusal.c_str(), LangInformationCaption(), MB_ICONINFORMATION);
}

}  // namespace

void SolveCurrentProblem(bool allSolutions, char bruteForce)
{
    // A refusal is shown once the flag is given back. The box's modal loop serves the window's
    // events: a Stop, Pause or Resume clicked meanwhile would find the flag held by its own
    // thread and do nothing, and a whole solution being shown could not hand its next job over
    // until the box closed.
    std::wstring refusal;
    {
        const TStartStopGuard guard;
        if (!guard) return;
        StartJobLocked(allSolutions, bruteForce, refusal);
    }
    ShowRefusal(refusal);
}

bool HandOverWholeSolution(bool moreToShow, unsigned waitMs)
{
    const uint64_t ticket = t_nJobTicket;
    if (ticket == 0 || s_nWholeSolutionOwner.load() != ticket) return false;
    if (moreToShow && waitMs && g_bShowWholeSolution == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    std::wstring refusal;
    bool started = false;
    {
        const TStartStopGuard guard(s_nWholeSolutionOwner, ticket, 0);
        if (!guard || s_nWholeSolutionOwner.load() != ticket) return false;
        s_nWholeSolutionOwner = 0;
        if (!moreToShow) {
            // The line is played out, or the problem's job found no key: the showing ends, also
            // when it was paused. The menu's last refresh came while the showing was still on
            // (when the job left the running set), so it is refreshed again: Stop and Pause go
            // off, Solve comes back on.
            g_bShowWholeSolution = 0;
            InvalidateMainWindow(false);
            UpdateMenuVisibility();
        } else if (g_bShowWholeSolution == 1) {
            started = StartJobLocked(false, 0, refusal);
        }
        // Paused meanwhile: the hand-over is declined, and the user's Resume starts the next
        // job, since no job carries the showing any more.
    }
    ShowRefusal(refusal);
    return started;
}

void EndWholeSolutionOfJob()
{
    const uint64_t ticket = t_nJobTicket;
    t_nJobTicket = 0;
    if (ticket == 0 || s_nWholeSolutionOwner.load() != ticket) return;
    // A holder of the flag that does not let go decides the showing itself: the job gives its
    // ticket back and ends.
    const TStartStopGuard guard(s_nWholeSolutionOwner, ticket, 1000);
    uint64_t expected = ticket;
    if (!guard) {
        s_nWholeSolutionOwner.compare_exchange_strong(expected, 0);
        return;
    }
    if (s_nWholeSolutionOwner.load() != ticket) return;
    // The job ended without handing the showing over (no move found, a repeated position, a
    // failure, another problem shown): nothing will carry the line on, so the showing
    // ends here rather than staying on with no job, which would keep the menu busy until Stop.
    // What the job had to say it has said in its own box.
    s_nWholeSolutionOwner = 0;
    g_bShowWholeSolution = 0;
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
}

bool WholeSolutionGoesOnFrom(const TChessboard* shown)
{
    // A mate before the last ply ends the line as the last ply does: a job for the side that
    // is mated would find no move and say so. The test lifts the king off the shown node for a
    // moment, and the canvas tests the same node for mate while it draws: under the paint lock,
    // neither sees the other's lift nor puts a lifted king's empty square back.
    if (!shown || shown->m_nPliesLeft == 0) return false;
    const TPaintLock paint;
    return shown->IsMate(false) == 0;
}

void StartSolvingTimerUnlessPaused(const TProblem& problem)
{
    if (!problem.m_bPauseRequested.load()) StartSolvingTimer(problem.m_nId, true);
}

void StopSolvingCurrentProblem()
{
    const TStartStopGuard guard;
    if (!guard) return;
    // No job carries a whole solution on past a stop. The ticket goes before the wait below: a
    // job ending meanwhile then needs no flag, which this stop holds while a command served in
    // its wait may be waiting for that job's thread.
    s_nWholeSolutionOwner = 0;
    // A chain or an animation ends.
    if (g_bShowWholeSolution || g_bVariantAnimationPending) {
        g_bShowWholeSolution = 0;
        if (g_bVariantAnimationPending) {
            g_bStopAnimateVariant = true;
            g_bVariantAnimationPending = 1;
        }
        UpdateProgressInfo(L"");
        UpdateMenuVisibility();
        InvalidateMainWindow(false);
    }
    // The job is stopped and its search waited for, the window served meanwhile.
    TProblem* problem = GetCurrentProblem();
    if (problem && IsProblemRunning(problem->m_nId, true)) {
        RaiseStop(*problem);
        // A pause ends with the stop; the time until the stop was paused time.
        problem->NotePause(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A global register being loaded finishes its load before the search can unwind.
        bool loading;
        {
            std::lock_guard<std::recursive_mutex> lock(TGlobalRegisters::s_registersBeingLoadedCS);
            loading = !TGlobalRegisters::s_setRegistersBeingLoaded.empty();
        }
        if (loading)
            UpdateProgressInfo(LangText(L"Trwa ładowanie rejestru globalnego. Zatrzymywanie może potrwać kilka sekund...",
                                        L"Global register load pending. Stopping may take a few seconds...",
                                        L"Триває завантаження глобального реєстру. Зупинка може тривати кілька секунд..."));
        InvalidateMainWindow(false);
        while (!problem->m_bIdle.load()) {
            // A search that begins after the stop (a later pass or depth of the job) clears the
            // stop block as it starts: the stop is raised again, or this wait would last as long
            // as that search.
            if (problem->m_nStopLevel.load() < 3) RaiseStop(*problem);
            HandlePendingMessages();
            std::this_thread::yield();
        }
        SetNotRunning();
        g_bShowWholeSolution = 0;
        if (IsProblemBeingStopped(problem->m_nId))
            UpdateProgressInfo(LangText(L"Zatrzymywanie...", L"Stop pending...", L"Зупинка..."));
        InvalidateMainWindow(false);
    }
    g_bShowWholeSolution = 0;
}

void StopSolvingCurrentProblemAndWait()
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    const bool running = IsProblemRunning(problem->m_nId, false);
    if (running) StopSolvingCurrentProblem();
    // After its search the main job still reads the board for its result line and may play the
    // key move on it; an engine of a position reached on the board ends after its stop too.
    while (!problem->m_bIdle.load() || IsEngineThreadProcRunning(problem->m_nId) ||
           (running && (EngineThreadProc_BlackMoves_pending.load() != 0 ||
                        EngineThreadProc_AuxMate_pending.load() != 0))) {
        HandlePendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PauseSolvingCurrentProblem(bool)
{
    const TStartStopGuard guard;
    if (!guard) return;
    if (g_bShowWholeSolution) {
        g_bShowWholeSolution = 2;
        UpdateMenuVisibility();
    } else if (g_bVariantAnimationPending) {
        g_bVariantAnimationPending = 2;
        UpdateMenuVisibility();
        return;
    }
    // A problem checked by a batch run on a copy has no search of its own to hold: what runs
    // is the batch's check, which is not paused.
    TProblem* problem = GetCurrentProblem();
    if (!problem || !IsProblemRunning(problem->m_nId, false) || IsProblemCheckedByBatch(problem->m_nId))
        return;
    // The pause is for all threads; a next-move request is let through first, a stop wins.
    // It is requested for the job, so that a search of the job that begins later (one just
    // started, a later pass or depth) starts paused; the job's end takes it back, under the
    // lock of the running set.
    bool paused = false;
    for (;;) {
        unsigned char level;
        {
            std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
            if (!setRunningProblemsIds.contains(problem->m_nId)) break;
            problem->LockStop();
            level = problem->m_nStopLevel.load();
            if (level == 0) {
                problem->m_shStopThread = TProblem::ALL_THREADS;
                problem->m_nStopLevel = 1;
                paused = true;
            }
            if (level <= 1) problem->m_bPauseRequested = 1;
            problem->UnlockStop();
        }
        if (level != 2) break;
        std::this_thread::yield();
    }
    if (paused) {
        problem->NotePause(true);
        StartSolvingTimer(problem->m_nId, false);
        StartAnimatingIcon(0);
        // The clock stands still while paused: the status bar says why.
        UpdateProgressInfo(SolutionTimeToText(GetSolutionTime(problem->m_nId), 0, true).c_str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
}

void ContinueSolvingCurrentProblem()
{
    std::wstring refusal;
    {
        const TStartStopGuard guard;
        if (!guard) return;
        TProblem* problem = GetCurrentProblem();
        if (g_bShowWholeSolution >= 2) {
            // The showing goes on: by its own job when one still carries it, or by a job
            // started here.
            if (!StartJobLocked(false, 0, refusal)) {
                if (g_bVariantAnimationPending >= 2) g_bVariantAnimationPending = 1;
                UpdateMenuVisibility();
                InvalidateMainWindow(false);
            }
        } else if (g_bShowWholeSolution || g_bVariantAnimationPending) {
            if (g_bVariantAnimationPending >= 2) g_bVariantAnimationPending = 1;
            UpdateMenuVisibility();
            InvalidateMainWindow(false);
        } else if (problem && IsProblemRunning(problem->m_nId, false)) {
            ResumeJob(*problem);
        }
    }
    ShowRefusal(refusal);
}

void StopOrContinueSolving(uint16_t x)
{
    const TProblem* problem = GetCurrentProblem();
    if (problem && problem->m_nStopLevel.load() == 1) {
        if (x > 17) {
            ContinueSolvingCurrentProblem();
            return;
        }
        g_bRegressionTestsPending = false;
    } else {
        g_bRegressionTestsPending = false;
        const unsigned state = (unsigned)g_bShowWholeSolution.load() | g_bVariantAnimationPending.load();
        if (state != 0 && state != 1 && x > 17) {
            SolveCurrentProblem(false, 0);
            return;
        }
    }
    // A click served inside the wait of a stop under way leaves the stop pending.
    const bool stopPending = g_bStopPending.exchange(true);
    g_bStopTWScript = true;
    if (g_pfnStopTWScript) g_pfnStopTWScript();
    StopSolvingCurrentProblem();
    g_bStopPending = stopPending;
}

void StopAllThreads(bool wait)
{
    const bool anyRunning = IsAnyProblemRunning();
    for (auto& entry : problemsToSolve.m_mapProblems)
        if (entry.second) RaiseStop(*entry.second);
    if (wait) {
        while (IsAnyProblemRunning()) std::this_thread::yield();
    } else if (anyRunning) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
    setRunningProblemsIds.clear();
}

void WaitForAllEngineThreads()
{
    for (;;) {
        bool working = false;
        {
            TSpinGuard guard(g_csMapEngineThreads);
            for (const auto& entry : g_mapEngineThreads)
                working = working || !g_setEngineCompletedThreads.count(entry.first);
        }
        if (!working) break;
        for (auto& entry : problemsToSolve.m_mapProblems)
            if (entry.second && !entry.second->m_bIdle.load() && entry.second->m_nStopLevel.load() < 3)
                RaiseStop(*entry.second);
        HandlePendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    JoinCompletedEngineThreads();
}

bool CanClose_AskAboutPendingThreads()
{
    std::size_t running;
    {
        std::lock_guard<std::recursive_mutex> lock(csSetRunningProblemsIds);
        running = setRunningProblemsIds.size();
    }
    if (running == 0 && !g_bRegressionTestsPending && !g_bRegressionsTestsProcPending) return true;
    const std::wstring count = std::to_wstring(running);
    const std::wstring text =
        g_lCurrentLanguage == 0
            ? L"Poszukiwanie rozwiązania trwa dla " + count + L" problemu(ów).\nCzy na pewno chcesz zakończyć?"
        : g_lCurrentLanguage == 2
            ? L"Пошук розв'язку триває для " + count + L" задач(і).\nВи впевнені, що хочете вийти?"
            : L"Search for solution is pending for " + count + L" problem(s).\nAre you sure you want to quit?";
    return MessageBoxWxW(JobParentWindow(), text.c_str(), LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool StartStopSetPosition()
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return IsLocked();
    if (IsProblemRunning(problem->m_nId, false)) {
        MessageBoxWxW(JobParentWindow(),
                      LangText(L"Narzędzie jest niedostępne, gdy silnik analizuje pozycję",
                                 L"The tool is unavailable when engine is analysing a position",
                                 L"Інструмент недоступний, коли рушій аналізує позицію"),
                      LangInformationCaption(), MB_ICONINFORMATION);
        return IsLocked();
    }
    TChessboard* own = problem->GetChessboard();
    // Leaving position-setting mode: the edited position must be a legal mate task.
    if (!g_bForceLock && g_pCurrentChessboard.load() == own) {
        const int s = problem->m_nHalfMoves;
        try {
            own->PrepareFindMate(2 * ((s + 1) / 2) - 1, true, nullptr);
        } catch (const ChessException& e) {
            DisplayErrorMsg(JobParentWindow(), e.what());
            return false;
        } catch (const std::string& text) {
            DisplayErrorMsg(JobParentWindow(), text.c_str());
            return false;
        } catch (const std::wstring& text) {
            MessageBoxWxW(JobParentWindow(), text.c_str(), LangErrorCaption(), MB_ICONEXCLAMATION);
            return false;
        }
        g_bForceLock = true;
        problem->m_solvedProblemsRegister.UpdateMainBoard(own->m_arBoard, problem);
        UpdateProgressInfo(L"");
        InvalidateMainWindow(false);
        CheckPositionInLichessDatabase(own);
        TChessboard* shown = g_pCurrentChessboard.load();
        if (g_bOptionShowMainVariant && g_pfnShowMainVariant && shown && shown->FillKingInfo<false, false>(false))
            g_pfnShowMainVariant(false, true, true);
        return true;
    }
    // Entering it: the problem's own position is shown for editing, and the moves taken back
    // can no longer be made again on it. A problem without a stipulation edits the position its
    // moves reached, after a question; the question comes before anything changes, so that a
    // Cancel keeps the moves made and those that can be made again.
    TChessboard* reached = problem->GetCurrentChessboard();
    const bool noStipulation = problem->m_nType == PROBLEM_NO_STIPULATION;
    if (noStipulation &&
        MessageBoxWxW(JobParentWindow(),
                      L"Do you really want to start editting current position?\n(all the moves made so far will be lost in such case)",
                      L"Question", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return IsLocked();
    g_bForceLock = false;
    if (g_pfnForgetMovesTakenBack) g_pfnForgetMovesTakenBack(problem->m_nId);
    if (noStipulation && reached && reached != own) {
        std::memcpy(own->m_arBoard, reached->m_arBoard, sizeof own->m_arBoard);
        own->FillKingInfo<false, false>(false);
    }
    UpdateCurrentChessboard(own, false, false);
    if (g_pfnShowBoardInfo) g_pfnShowBoardInfo(own);
    InvalidateMainWindow(false);
    return false;
}

std::wstring g_sModuleFileName = L"TWK";

void ApplyThreadCountRule(uint64_t cpus, uint64_t totalCpus)
{
    if (!(cpus > 7 || (cpus >= 6 && totalCpus >= 12))) return;
    uint64_t root = 1;
    while ((root + 1) * (root + 1) <= cpus) ++root;
    g_nThreads = root < 4 ? 4 : root;
    g_nOptionMultithreadingLevels = 2;
}
