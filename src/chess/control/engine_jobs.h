#pragma once
// Solving jobs: one engine thread per problem, started, stopped, paused and resumed from the
// GUI thread, with the registry of running problems and engine threads.
//
// Toolkit-free: a job reaches the window only through the GUI-service layer
// (chess/util/gui_service.h), so jobs run in tests without a display.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "chess/board/core/move.h"

class TProblem;
class TChessboard;

// The current problem: an entry of problemsToSolve, or its end when there is none.
extern std::map<int, TProblem*>::iterator itCurrentProblem;
TProblem* GetCurrentProblem();
// Makes the problem with the id current (end() when it is not in the list).
void SetCurrentProblem(int id);

// State shared by the commands, the jobs and the window.
extern std::atomic<bool> g_bForceLock;          // the position is locked for play
extern std::atomic<bool> g_bAppInitialized;     // start-up has ended
extern std::atomic<bool> g_bRunning;            // the current problem has a job
extern std::atomic<bool> g_bRegressionTestsPending;
extern std::atomic<bool> g_bRegressionsTestsProcPending;
extern std::atomic<bool> g_bUseBook;            // take answers from the solved-problems store
extern std::atomic<bool> g_bIsCurrentProblemRunningOrFinalizing;
extern std::atomic<bool> g_bEngineThreadProcRunning;
extern std::atomic<bool> g_bPreparingChessboard;
extern std::atomic<bool> g_bCleaningTempReg;
extern std::atomic<bool> g_bStopPending;
extern std::atomic<bool> g_bStopTWScript;
// A script (".tws") runs on its thread: set from its start until its last line is done.
extern std::atomic<bool> bThreadTWScriptRunning;
// Ends the running script and the check it solves now; installed by the window. Without it a
// stop only raises g_bStopTWScript, which the script reads after its current line.
extern void (*g_pfnStopTWScript)();
// Whether a regression test or a script holds the open file: the window shows that job as
// running, and no solve of the user's starts beside it.
bool IsBatchJobRunning();
// Commands of a batch run (a script) working on the GUI thread now: no one is there to answer
// a dialog, so what it would ask is answered by the batch's rules and logged instead.
extern std::atomic<int> g_nBatchCommandsRunning;
extern std::atomic<bool> g_bStopAnimateVariant;
// 0 off; 1 the whole solution is shown by a chain of jobs; 2 that chain is paused.
extern std::atomic<unsigned char> g_bShowWholeSolution;
// 0 none; 1 a variant animation runs; 2 it is paused.
extern std::atomic<unsigned char> g_bVariantAnimationPending;
// Number of the system's dialogs open now; engine threads wait while it is not 0.
extern std::atomic<int> g_nOpenDialogsCount;
// Set while the window prepares a paint; engine threads wait for it to clear.
extern std::atomic<bool> g_bWMPaintPending;
// The key moves of the last job of the current problem.
extern TMoves<TMove> g_solutionMoves;
extern std::atomic<TProblem*> pProblemBeingSolved;
// Animation of a move on the displayed board: its two squares and whether it runs.
extern std::atomic<bool> g_bAnimatingMove;
extern std::atomic<unsigned char> g_nMarkedSquare;  // 255 none
// Milliseconds the user spent in dialogs during the current run.
extern std::atomic<uint64_t> g_nGUITimeUsed;
// Steps of a solution-move animation in milliseconds (800; tests shorten it).
extern std::atomic<unsigned> g_nAnimationStepMs;

// A message of a job about the problem: while a regression test runs no one waits to click it,
// so it becomes a line of the test's log ("Test #<id>: <text>") and true is returned; false
// otherwise (the caller shows its box).
bool LoggedForRegressionTest(const TProblem& problem, const std::wstring& text);

// Plays the current problem's main variant on the board (force, back to start, clear status);
// installed by the window. Absent, leaving position-setting mode shows no variant.
extern void (*g_pfnShowMainVariant)(bool force, bool backToStart, bool clearStatus);
// Entering position-setting mode: the board information of the position to edit goes to the
// status area; installed by the window. (The moves taken back are forgotten through
// g_pfnForgetMovesTakenBack, chess/problems/search_problems.h.)
extern void (*g_pfnShowBoardInfo)(TChessboard* board);
// The menu state, refreshed after every change of the job state; installed by the window.
extern void (*g_pfnUpdateMenuVisibility)();
void UpdateMenuVisibility();

// Starts a job for the current problem (all solutions, brute-force mode 0, 1 or 2) and returns
// at once. A start on the GUI thread while a regression test or a script runs does nothing:
// the batch job drives the solves then (the test's own starts come from its thread).
void SolveCurrentProblem(bool allSolutions, char bruteForce);
// The hand-over of the whole solution shown by a chain of jobs, called by a job of the chain on
// its own thread once it has played its move: with more to show the next job starts (after
// waitMs), otherwise the showing ends. A showing paused meanwhile is left to the user's Resume,
// which then starts the next job itself. Does nothing for a job that does not carry the
// showing; true when the next job was started.
bool HandOverWholeSolution(bool moreToShow, unsigned waitMs);
// Called by a job on its own thread as it ends, before the thread counts as completed: a job
// that still carries the whole solution shown (it did not hand it over) ends the showing.
void EndWholeSolutionOfJob();
// Whether the whole solution shown goes on from the shown board: plies are left and the side
// to move is not mated.
bool WholeSolutionGoesOnFrom(const TChessboard* shown);
// Starts the solving timer of a job whose search begins, unless the user paused the job as it
// started: the timer stands still while the job is paused.
void StartSolvingTimerUnlessPaused(const TProblem& problem);
// Stops the current problem's job and waits, serving the window's events, until its search
// has unwound.
void StopSolvingCurrentProblem();
// The same, then waits until nothing of the job touches the problem any more: its result
// shown, its key move played, an engine of a position reached on the board ended.
void StopSolvingCurrentProblemAndWait();
void PauseSolvingCurrentProblem(bool oneThread);
void ContinueSolvingCurrentProblem();
// The start button: x of the click, 17 or less stops, more continues.
void StopOrContinueSolving(uint16_t x);
// Asks every problem of the file to stop; with wait, until no job runs.
void StopAllThreads(bool wait);
// Whether the program may close with respect to running jobs (asks when some run).
bool CanClose_AskAboutPendingThreads();
// Switches position-setting mode on or off; true when the position is locked afterwards.
bool StartStopSetPosition();
bool IsLocked();

bool IsCurrentProblemRunning();
bool IsProblemRunning(int id, bool markAsBeingStopped);
// A problem that a batch run checks on a copy of its own (a script's short-mate check) counts
// as running while the check lasts, so that the window starts no solve of it and Stop reaches
// the check; no job of the problem's own runs, so there is nothing of it to pause.
void SetCheckedByBatch(bool checked, int id);
bool IsProblemCheckedByBatch(int id);
bool IsProblemBeingStopped(int id);
bool IsAnyProblemRunning();
void SetRunning(bool running);
void SetRunning(bool running, int id);
// A job being registered starts with a fresh stop block: no stop (the stopped byte then marks
// a stop of this job alone), and no pause left from an earlier job (one that came after its
// search was over), which would make the pause of this job look done already.
void ClearStopForNewJob(TProblem& problem);
void SetNotRunning();

// Starts an engine thread running proc and records it among the engine threads. Its entry is
// made before the thread starts, so that a thread that runs is always recorded (and joined at
// a later start of a job). A start that fails (no thread to be had, no memory) is made again
// after 1 ms.
void StartEngineThread(std::function<void()> proc);
// Records the calling engine thread as completed: the next start of a job joins it.
void MarkEngineThreadCompleted();
// Joins the engine threads whose procedure has returned.
void JoinCompletedEngineThreads();
// Engine threads started and not yet joined.
std::size_t EngineThreadCount();
// At close: keeps every running problem stopped and serves the window's events until no
// engine thread works, then joins them all.
void WaitForAllEngineThreads();

// The module name written into the program log's opening line ("TWK").
extern std::wstring g_sModuleFileName;
// Start-up rule for machines of many CPUs: with more than 7 usable CPUs, or 6 and at least 12
// hardware threads, the threads per level become the square root of the usable CPUs (at
// least 4) and the multithreading levels 2; otherwise both keep their values.
void ApplyThreadCountRule(uint64_t cpus, uint64_t totalCpus);
