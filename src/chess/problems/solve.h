#pragma once
// Shared types and globals of the solving driver (TProblem::Solve and its time-out thread).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <string>

class TChessboard;
class TProblem;

// Where an answer taken from the solved-problems store came from; zeroed by the caller.
struct TSolutionAdditionalInfo {
    int64_t m_nDate = 0;      // YYYYMMDD
    int64_t m_nTime = 0;      // HHMMSS
    int64_t m_nRevision = 0;  // revision of the program version that stored the answer
    int32_t m_nSolvingTimeMs = 0;
};

// Run settings that the brute-force and hybrid runs publish through the problem's
// m_pSolveParams for the length of one Solve call.
struct TSolveSettingsOverride {
    signed char m_nClearRegister = -1;          // 0: keep the temporary register at the start
    signed char m_nSafeMode = -1;               // above 0: safe mode
    signed char m_nMultithreadingLevels = -1;   // 0 or more: overrides the levels
    signed char m_nSchedulerLevels = -1;        // 0 or more: overrides the scheduler levels
    int64_t m_nThreads = -1;                    // above 0: thread request (half the value)
    signed char m_nNoHeuristics = -1;           // above 0: no special heuristics
    int16_t m_nQuickerMateDepth = 0;            // not 0: quicker-mate depth in full moves
};

// Whether the settings published for the current run ask the search to keep the temporary
// register at its start (the brute-force run of SolveBruteForce).
bool KeepsRegisterAtStart(const TProblem& problem);
// Whether they ask the position-type analysis to set no special heuristics (the brute-force
// run of SolveBruteForce).
bool SetsNoSpecialHeuristics(const TProblem& problem);

// The revision number the program writes into the solved-problems store.
constexpr int32_t PROGRAM_REVISION = 1041;

extern std::atomic<bool> g_bSolvingStoppedOnTimeout;
// Milliseconds the heuristics dialog was open in the current run; extends the time limit.
extern std::atomic<uint64_t> g_nHeurDlgOpenMSec;
extern std::atomic<int> g_nNonGUICurrentProblemNo;
extern std::atomic<bool> g_bNonGUICurrentProblemIsMirror;
extern std::atomic<int> g_bNonGUICurrentProblemSolvingTime;
extern std::atomic<bool> g_bSkipRemoveAutoSaveOnSolveOnce;
// 0 normal, 1 brute force, 2 hybrid brute force (set by the solving commands).
extern std::atomic<unsigned char> g_bBruteForce;
// Set while a search among the problems runs (defined with the register commands).
extern std::atomic<bool> g_bSearchProblemsPending;
extern std::atomic<bool> g_bBulkPastePending;
extern std::atomic<bool> g_bOptionPromptHeuristicsSelectionTmpOverride;
// The regression-test log's name as the running test gives it (a script may name its own);
// empty while no test runs.
extern std::string g_sRegTestCustomFileName;
// The regression-test log, in the current directory: the name above when it is set, else
// "RegressionTest_9_3_0__1041.log".
std::string GetRegTestFileName();

// Stops the search of the problem when the per-solve time limit has passed: wakes once a
// second or when notified that the search returned (*done set), and never stops a search that
// ended or that is paused for all threads. It takes the problem, not the root board, because
// the search writes the root board (the relaxation count restores it whole) while this runs.
void ThreadStopSolveOnTimeOut(TProblem* problem, std::atomic<unsigned char>* done,
                              bool hasParentWindow, bool* stoppedOnTimeout,
                              std::condition_variable_any* wake, std::mutex* wakeMutex);

// Short form of a run's solution mode and threads ("SnglSolution, 1thrd(s)").
std::string GetModeDescription(unsigned char mode, uint64_t threads, uint64_t levels);

// The console progress line of a search node ("Pass 1, 1. Qd1-d8, 12.5% 4711 ...\r").
void GetProgressInfo(const TChessboard* board, std::string& out);
// Prints the progress line to the standard output; installed as the search's progress callback.
// A call without a board (a spawner's report of a level thread's node array) does nothing.
void DisplayProgressInfo(TChessboard* board, TChessboard* unused);
