#pragma once
// Regression tests: every problem of the open file re-solved through the same solving jobs the
// user starts (also mirrored left to right), a verdict line per problem and pass in the
// regression-test log, and the checks that the engines of a reached position reproduce a
// problem's main variant and its expected best defences.

#include <string>
#include <thread>

// The log's name (GetRegTestFileName, g_sRegTestCustomFileName) is kept by the solving driver,
// which writes the log's lines.
#include "chess/problems/solve.h"

class TProblem;

// The thread that runs the test; joined before the next test and at exit.
extern std::thread g_threadRegressionTests;
// Repeat the whole test until it is stopped ("RunRegressionTestInLoop").
extern bool g_bRunRegressionTestInLoop;

// Moves to a problem and back to its own position; the window installs its navigation, which
// keeps its history and redo lists (without it the problem is simply made current and shown).
// False when the problem shown holds changes not saved, which the test never leaves behind:
// that problem's id is then in changedProblemId, and nothing was moved.
extern bool (*g_pfnGoToProblemStart)(int problemId, int& changedProblemId);

// The menu commands: refuses while solving is pending, asks about mirror positions, starts the
// test thread.
void TryRunRegressionTests(bool quick);
// Moves the previous log to its ".BAK", reads the loop option and starts RegressionTestsProc.
void RunRegressionTestsInThread(bool withMirror, bool quick, const char* logName);
// The test itself.
void RegressionTestsProc(bool withMirror, bool quick, std::string logName);
// The FEN list tool: the lines of a text file holding FEN piece placements that the open
// problem file lacks go to file + ".FENNotFound.txt", after the user agreed.
void CheckFENCodesFromFile(const std::wstring& file);
// Joins the test thread when it has one.
void JoinRegressionTestsThread();
// Whether the test thread is still at work (a thread that is not can be joined at once).
bool IsRegressionTestsThreadRunning();
// The log line that follows the verdict of a solve the time limit ended, the limit's seconds
// after it.
inline constexpr const char* kSolvingTimeLimitHitLine = "Solving time limit hit: ";
// What the test whose log is named found, as the window tells it at the end of a test started
// from the menu: the counts of its verdicts and the full name of the log. A verdict followed
// by the time-limit line is no result: it is counted apart from the others.
std::wstring RegressionTestSummary(const std::string& logName);
