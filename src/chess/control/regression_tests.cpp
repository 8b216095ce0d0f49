#include "chess/control/regression_tests.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/reached_positions.h"
#include "chess/control/result_texts.h"
#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/registers/global/global_registers.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

std::thread g_threadRegressionTests;
bool g_bRunRegressionTestInLoop = false;
bool (*g_pfnGoToProblemStart)(int, int&) = nullptr;

namespace {

// A spin flag over the emptying of the global registers: the regression test's thread holds
// it while it empties them after each problem of the test, so that no second emptying runs
// at the same time. That thread is its only holder: no other code of the program takes it, and
// no search empties the global registers while a problem is being solved.
std::atomic<bool> g_mtxGlobalRegisterClean{false};

// Set from the start of the test thread until its last step: a thread that has ended its work
// can be joined without waiting.
std::atomic<bool> s_bTestThreadRunning{false};

// The start of the log's last line when the test was ended before its end.
constexpr const char* kInterruptedLine = "Regression test interrupted";

// The test runs for a script (whose RUNREGTEST waits for its end), not from the menu.
std::atomic<bool> s_bScriptsTest{false};

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool Pending() { return g_bRegressionTestsPending.load(); }

unsigned long ParentWindow()
{
    const unsigned long window = hMainWindow;
    return window != 0 ? window : 1;
}

// The test ends where it was to show a problem, as the problem shown holds changes not saved:
// they stay as they are, and the test's log, the program log and a message in the window
// (which the test does not wait for) name the problem whose changes they are. A script's test
// ends its script too.
void StopBeforeUnsavedChanges(int changedId)
{
    if (!g_bRegressionTestsPending.exchange(false)) return;
    const bool script = s_bScriptsTest.load();
    if (script) g_bStopTWScript = true;
    const std::string text = "The regression test stopped: the changes of problem " + std::to_string(changedId) +
                             " are not saved.\nSave them or undo them, then run the " +
                             (script ? "script" : "test") + " again.";
    const std::string line = OnOneLine(text);
    WriteLog("Regression test: %s", line.c_str());
    TProblem::WriteToRegressionTestsLog(line + "\n");
    const std::wstring message = string2wstring(text);
    PostToGuiThread(
        [message] { MessageBoxWxW(hMainWindow, message.c_str(), LangInformationCaption(), MB_ICONEXCLAMATION); });
}

// The problem shown in its own position; false when the test stopped there instead, before
// changes not saved of the problem shown.
bool GoToProblemStart(TProblem& problem)
{
    if (g_pfnGoToProblemStart) {
        int changed = 0;
        if (g_pfnGoToProblemStart(problem.m_nId, changed)) return true;
        StopBeforeUnsavedChanges(changed);
        return false;
    }
    SetCurrentProblem(problem.m_nId);
    problem.m_pCurrentChessboard = problem.GetChessboard();
    UpdateCurrentChessboard(problem.GetChessboard(), false, false);
    return true;
}

void WaitWhile(bool (*busy)(), int stepMs)
{
    while (busy()) SleepMs(stepMs);
}

bool AnyEngineWork()
{
    return g_bEngineThreadProcRunning || EngineThreadProc_BlackMoves_pending.load() != 0 ||
           EngineThreadProc_AuxMate_pending.load() != 0 || AnimateSolutionMove_pending.load() != 0 ||
           IsAnyProblemRunning() || g_bIsCurrentProblemRunningOrFinalizing;
}

std::string MoveText(const TChessboard& before, const TMove& move)
{
    char buf[16];
    return move.GetMoveDescription(buf, before.m_arBoard[move.from], before.m_arBoard[move.to] != 0);
}

// Starts a job on the shown position and waits until the engine of the given kind is done.
// The running set and the finalizing flag are waited for too: the start puts the problem into
// the set before it returns, while the engine counts itself only once its thread runs, which
// may be after the 50 ms; waiting for the count alone would then read the board before the
// engine's move and log a difference that is none.
void SolveShownAndWait(bool allSolutions, const std::atomic<uint64_t>& pending)
{
    SolveCurrentProblem(allSolutions, 0);
    SleepMs(50);
    while (pending.load() != 0 || AnimateSolutionMove_pending.load() != 0 || IsAnyProblemRunning() ||
           g_bIsCurrentProblemRunningOrFinalizing)
        SleepMs(15);
}

// The main variant walked by the engines: Black's moves (and with GUICHECK White's too) must
// be the ones the variant stores. The first difference is logged and ends the walk.
void CheckMainVariant(TProblem& problem, const TVariant& variant, bool allSolutions)
{
    const std::vector<TMoveWithDescriptionAndComment>& v = variant.m_vecMoves;
    const int last = 2 * (int)(problem.m_nGuiCheckDepth ? problem.m_nGuiCheckDepth : 1) - 1;
    const bool withAuxMate = (problem.m_nOptions & PO_GUICHECK) != 0;
    for (int i = 0; i <= last; ++i) {
        if (v.size() < 2 || !Pending()) continue;
        if ((std::size_t)i + 1 >= v.size()) return;
        SleepMs(50);
        while (g_bEngineThreadProcRunning || AnimateSolutionMove_pending.load() != 0) SleepMs(15);
        const TChessboard* shown = g_pCurrentChessboard.load();
        if (!shown || !shown->m_pParent || !Pending()) continue;

        SolveShownAndWait(allSolutions, EngineThreadProc_BlackMoves_pending);
        shown = g_pCurrentChessboard.load();
        if (!shown || !shown->m_pParent) return;
        if (!(shown->m_lastMove == v[(std::size_t)i + 1])) {
            if (Pending())
                TProblem::WriteToRegressionTestsLog("Failed: Error in best defence:\n\nexpected " +
                                                    MoveText(*shown->m_pParent, v[(std::size_t)i + 1]) + "\nfound " +
                                                    MoveText(*shown->m_pParent, shown->m_lastMove) + "\n");
            return;
        }
        if (!withAuxMate) continue;
        if (i + 1 <= last && v.size() >= 3 && (std::size_t)i + 2 < v.size() && Pending()) {
            SolveShownAndWait(allSolutions, EngineThreadProc_AuxMate_pending);
            shown = g_pCurrentChessboard.load();
            if (!shown || !shown->m_pParent) return;
            if (!(shown->m_lastMove == v[(std::size_t)i + 2])) {
                if (Pending())
                    TProblem::WriteToRegressionTestsLog("Failed: Error in auxMate:\n\nexpected " +
                                                        MoveText(*shown->m_pParent, v[(std::size_t)i + 2]) + "\nfound " +
                                                        MoveText(*shown->m_pParent, shown->m_lastMove) + "\n");
                return;
            }
        }
        ++i;
    }
}

// The defences after the listed White moves must be exactly the expected best defences.
void CheckBestDefenceList(TProblem& problem)
{
    TChessboard* own = problem.GetChessboard();
    TChessboard* after = nullptr;
    for (const TMoveWithDescriptionAndComment& listed : problem.m_variantLookForBestDefencesAfter.m_vecMoves) {
        TChessboard local;
        TChessboard* copy = own->MakeChildCopy(local);
        if (copy == &local) return;
        TMove move = listed;
        if (!copy->MakeWhiteMove<1, false, false>(move)) return;
        after = copy;
        if (g_pfnUpdateRedoStatus) g_pfnUpdateRedoStatus(move, problem.m_nId);
        problem.m_pCurrentChessboard = copy;
        UpdateCurrentChessboard(copy, false, false);
    }
    if (!after) return;
    g_bFindBlackBestDefenceQuick = false;
    SetRunning(true, problem.m_nId);
    // A job of its own: a stop left from the problem's run before (its time limit) is not one
    // of this check, which the engine would otherwise honour before searching.
    ClearStopForNewJob(problem);
    __EngineThreadProc_BlackMoves();
    const std::vector<TMove> found = g_vecDefences;
    const std::vector<TMove>& expected = problem.m_expectedBestDefences;
    if (found.size() != expected.size()) {
        TProblem::WriteToRegressionTestsLog(
            "Failed: Error in count of bestDefences (LookForBestDefencesAfter):\n\nexpected " +
            std::to_string(expected.size()) + "\nfound " + std::to_string(found.size()) + "\n");
    } else {
        for (const TMove& defence : expected) {
            bool listed = false;
            for (const TMove& move : found) listed = listed || move == defence;
            if (listed) continue;
            TProblem::WriteToRegressionTestsLog(
                "Failed: Error in bestDefences (LookForBestDefencesAfter):\n\n expected defence but not found by engine: " +
                MoveText(*after, defence) + "\n");
            break;
        }
    }
    GoToProblemStart(problem);
}

// The problem and its answer mirrored between the a-file and the h-file. Under the paint lock:
// the canvas draws the problem's own board and its description.
void MirrorProblem(TProblem& problem)
{
    problem.GetChessboard()->MakeMirror();
    for (TMove& move : problem.m_answer) {
        move.from ^= 7;
        move.to ^= 7;
    }
}

// Whether the online tablebase answers the problem's starting position. It is asked only with
// tablebase levels set (the option's or the problem's own), no global register covering the
// position and at most seven men; a position it is not asked about has no answer, so a problem
// that requires one is not run on a guess.
bool TablebaseAnswersStart(TProblem& problem)
{
    if (!GoToProblemStart(problem)) return false;
    TChessboard* board = problem.GetChessboard();
    const int ownLevels = std::max<int>(problem.m_nOptLichessLevels, problem.m_shSyzygyLevels);
    if (g_nOptionLichessLevels <= 0 && ownLevels <= 0) return false;
    int men = 2;
    for (unsigned char c : board->m_arPieceCount) men += c;
    TChessboard copy = *board;
    if (men > 7 || copy.ShouldUseGlobalRegister<0, false>()) return false;
    while (g_bLiChessCallPending.load() != 0) SleepMs(1);
    board->CheckPositionInLichessDatabase<false>(nullptr);
    const auto details = TChessboard::CLiChess::TryGetLichessPosDetails(board);
    return details && details->moveCount >= 0;
}

// The registers and the tablebase answers the problem asks for: a problem whose Requires
// cannot be met is skipped (false); one whose all-solutions requirements cannot be met is
// solved for one solution.
bool RequirementsMet(TProblem& problem)
{
    if (!problem.AreAllNecessaryGlobalRegistersAvailable()) {
        TProblem::WriteToRegressionTestsLog("Requires clause not satisfied\n");
        return false;
    }
    if ((problem.m_nOptions & PO_ALLSOLUTIONS) && !problem.AreAllGlobalRegistersForAllSolutionsAvailable()) {
        TProblem::WriteToRegressionTestsLog("AllSolutionsRequires clause not satisfied\n");
        problem.m_nOptions &= ~PO_ALLSOLUTIONS;
    }
    if ((problem.m_nOptions & (PO_REQUIRESSYZYGY | PO_ALLSOLUTIONSREQUIRESSYZYGY)) && !TablebaseAnswersStart(problem)) {
        // The test stopped where it was to show the problem: no verdict on its requirement.
        if (!Pending()) return false;
        if (problem.m_nOptions & PO_REQUIRESSYZYGY) {
            TProblem::WriteToRegressionTestsLog("RequiresSyzygy not satisfied\n");
            return false;
        }
        TProblem::WriteToRegressionTestsLog("AllSolutionsRequiresSyzygy not satisfied\n");
        problem.m_nOptions &= ~PO_ALLSOLUTIONS;
    }
    return true;
}

// One run over the file's problems. `total` counts the problems to test and `begun` those
// whose test began, in this run.
void RunPasses(bool withMirror, int& total, int& begun)
{
    std::vector<int> ids;
    for (const auto& entry : problemsToSolve.m_mapProblems)
        if (entry.first != RESERVED_PROBLEM_ID) ids.push_back(entry.first);
    total = (int)ids.size();
    begun = 0;
    // The run before ended by showing its last problem again, which asks the tablebase about
    // it; a failed answer's placeholder would stay in memory and hide the position from this
    // run's requirement check. Once the look-ups under way have ended the answers in memory
    // are dropped, so that each problem is asked again when this run shows it.
    while (g_bLiChessCallPending.load() != 0) SleepMs(1);
    TChessboard::CLiChess::ClearLichessCache();
    for (const int id : ids) {
        if (!Pending()) break;
        const auto it = problemsToSolve.m_mapProblems.find(id);
        if (it == problemsToSolve.m_mapProblems.end() || !it->second) continue;
        TProblem& problem = *it->second;
        // A problem whose all-solutions requirements are not met is solved for one solution,
        // its stored option kept: the bit comes back once its passes are over (also when they
        // fail), so that a save still writes it and the next run checks the requirements again.
        struct TAllSolutionsBack {
            TProblem& problem;
            const uint32_t bit;
            ~TAllSolutionsBack() { problem.m_nOptions |= bit; }
        } allSolutionsBack{problem, problem.m_nOptions & PO_ALLSOLUTIONS};
        // The requirements come first: a problem skipped for them is never shown (only a
        // tablebase requirement shows the problem, to ask about its position).
        if (!RequirementsMet(problem)) {
            if (Pending()) ++begun;
            continue;
        }
        for (int pass = 0; pass < (withMirror ? 2 : 1) && Pending(); ++pass) {
            const bool mirror = pass == 1;
            // Each pass starts from the problem shown in its own position. A problem the test
            // cannot go to (changes not saved are shown) is not begun.
            if (!GoToProblemStart(problem)) break;
            if (!mirror) ++begun;
            const std::wstring description = problem.m_wstrDescription;
            if (!mirror && (problem.m_nOptions & PO_MIRRORONLY)) continue;
            if (mirror && (problem.m_nOptions & PO_NOMIRROR)) continue;
            if (mirror) {
                {
                    // The canvas never draws a half-mirrored problem, nor its description while
                    // the text is replaced.
                    const TPaintLock paint;
                    problem.m_bMirrorRun = 1;
                    MirrorProblem(problem);
                    problem.m_bMirrored = 1;
                    problem.m_wstrDescription = L"Mirror: " + description;
                }
                GoToProblemStart(problem);
            } else {
                const TPaintLock paint;
                problem.m_bMirrorRun = 0;
            }
            const bool allSolutions = (problem.m_nOptions & PO_ALLSOLUTIONS) != 0;
            SolveCurrentProblem(allSolutions, 0);
            SleepMs(50);
            // The job has played its key before the main variant is walked: the walk's own wait
            // reads the main engine's flag, which the job's thread raises only once it runs.
            WaitWhile(AnyEngineWork, 100);

            // The main variant replayed by the engines: the one the window shows, named in the
            // interface's language, so that a problem that also keeps one under another
            // language's name is checked against the line its user sees. The mirrored pass checks
            // a mirrored copy: mirroring cuts a variant at its first castling move, which has no
            // mirror image, and mirroring back could not bring the cut moves back into the stored
            // variant.
            const TVariant* main = problem.GetMainVariant();
            if ((problem.m_nOptions & (PO_GUICHECKBESTDEFENCE | PO_GUICHECK)) && main && Pending()) {
                TVariant checked = *main;
                if (mirror) checked.MakeMirror();
                CheckMainVariant(problem, checked, allSolutions);
            }
            WaitWhile(AnyEngineWork, 100);
            GoToProblemStart(problem);
            if (!mirror && !problem.m_variantLookForBestDefencesAfter.m_vecMoves.empty() && Pending())
                CheckBestDefenceList(problem);
            if (mirror) {
                {
                    // As it was, in one step for the canvas.
                    const TPaintLock paint;
                    MirrorProblem(problem);
                    problem.m_wstrDescription = description;
                    problem.m_bMirrored = 0;
                    problem.m_bMirrorRun = 0;
                }
                GoToProblemStart(problem);
            }
            problem.m_tempRegister.clear(0);
            while (g_mtxGlobalRegisterClean.exchange(true)) std::this_thread::yield();
            if (g_globalRegisters) g_globalRegisters->clear(true, 0);
            g_mtxGlobalRegisterClean = false;
        }
    }
}

}  // namespace

void JoinRegressionTestsThread()
{
    if (g_threadRegressionTests.joinable()) g_threadRegressionTests.join();
}

bool IsRegressionTestsThreadRunning() { return s_bTestThreadRunning.load(); }

std::wstring RegressionTestSummary(const std::string& logName)
{
    int ok = 0, failed = 0, solved = 0, timedOut = 0;
    // The count the last solve's verdict went to: a time-limit line after it moves it apart.
    int* lastVerdict = nullptr;
    bool interrupted = false;
    if (std::FILE* in = std::fopen(logName.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, in)) {
            const std::string line = buffer;
            interrupted = line.rfind(kInterruptedLine, 0) == 0;
            if (line.rfind("Failed: ", 0) == 0 || line.rfind("Test #", 0) == 0) {
                // A check after the solve, or a message of the engines.
                ++failed;
                lastVerdict = nullptr;
            } else if (line.rfind("[", 0) == 0 && line.find("] Test #") != std::string::npos) {
                lastVerdict = line.find(" ok (") != std::string::npos   ? &ok
                              : line.find(" failed") != std::string::npos ? &failed
                                                                          : nullptr;
                if (lastVerdict) ++*lastVerdict;
            } else if (line.rfind("[", 0) == 0 && line.find("] Prob.#") != std::string::npos) {
                lastVerdict = &solved;
                ++solved;
            } else if (line.rfind(kSolvingTimeLimitHitLine, 0) == 0 && lastVerdict) {
                --*lastVerdict;
                ++timedOut;
                lastVerdict = nullptr;
            }
        }
        std::fclose(in);
    }
    std::wstring text = std::wstring(interrupted ? L"Regression test interrupted: " : L"Regression test finished: ") +
                        std::to_wstring(ok) + L" ok, " + std::to_wstring(failed) + L" failed";
    if (solved) text += L", " + std::to_wstring(solved) + L" solved without an expected answer";
    if (timedOut) text += L", " + std::to_wstring(timedOut) + L" stopped by the time limit";
    const wchar_t* dir = g_wszCurrentDir.load();
    const std::wstring path = std::filesystem::path(logName).is_absolute() || !dir
                                  ? string2wstring(logName)
                                  : std::wstring(dir) + string2wstring(logName);
    return text + L". Results in " + path;
}

void TryRunRegressionTests(bool quick)
{
    if (IsAnyProblemRunning() || g_bRegressionTestsPending || g_bRegressionsTestsProcPending) {
        MessageBoxWxW(ParentWindow(), LangText(L"Rozwiązywanie w toku.", L"Solving is pending.", L"Очікується вирішення."),
                      LangInformationCaption(), MB_ICONINFORMATION);
        return;
    }
    // The question names the log file the test really writes: the fixed name of the text would
    // send the user to a file that no test writes (the log's name carries the version and build).
    std::wstring question = LangText(L"Testy regresyjne to zwykle operacja czasochłonna (ponadto zwykle wymaga ona znacznej ilości danych prekalkulowanych na dysku)\n\nWyniki testu zostaną zapisane do pliku RegressionTest.log\n\nCzy chcesz również rozwiązywać wszystkie lustrzane odbicia (z wyjątkiem pozycji z możliwościami roszady) ?",
                 L"Regression tests are usually a time-consuming operation (moreover it usually requires quite many precalculated/Nalimov data on disk)\n\nTest results will be written to file RegressionTest.log\n\nDo you want also to solve all mirror positions (except for positions with castling possibilities) ?",
                 L"Регресійні тести — це трудомістка операція (більше того, вона зазвичай потребує досить великої кількості попередньо обчислених/налімовських даних на диску)\n\nРезультати тесту будуть записані у файл RegressionTest.log\n\nВи також бажаєте вирішити всі положення дзеркал?");
    const std::wstring named = L"RegressionTest.log";
    question.replace(question.find(named), named.size(), string2wstring(GetRegTestFileName()));
    const int answer = MessageBoxWxW(ParentWindow(), question.c_str(), LangQuestionCaption(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    RunRegressionTestsInThread(answer == IDYES, quick, nullptr);
}

void RunRegressionTestsInThread(bool withMirror, bool quick, const char* logName)
{
    JoinRegressionTestsThread();
    const std::string name = logName ? std::string(logName) : GetRegTestFileName();
    const std::string backup = name + ".BAK";
    std::remove(backup.c_str());
    // A first test has no log to keep (and no rename to wait for).
    std::error_code missing;
    if (std::filesystem::exists(name, missing)) __Rename(name, backup, 3);
    // The log is named from the moment the test is requested, before its thread starts and
    // names it again: a line written meanwhile (a job's error, the loop note below) goes to
    // this test's log, also to a log a script named.
    g_sRegTestCustomFileName = name;
    g_bRegressionTestsPending = true;
    g_bRunRegressionTestInLoop = GetPrivateProfileInt(L"chess", L"RunRegressionTestInLoop", 0, GetIniFileName().c_str()) != 0;
    // A script's test is not asked about: it waits for the end of the test, which a loop never
    // reaches, so its test runs once and its log says why.
    const bool batch = g_nBatchCommandsRunning.load() > 0;
    if (g_bRunRegressionTestInLoop && batch) {
        g_bRunRegressionTestInLoop = false;
        TProblem::WriteToRegressionTestsLog("Ini setting RunRegressionTestInLoop is ON: a script's test runs once\n");
    } else if (g_bRunRegressionTestInLoop &&
               MessageBoxWxW(ParentWindow(), L"Ini setting RunRegressionTestInLoop is ON.\n\nDo you want to use it?",
                             LangInformationCaption(), MB_YESNO) != IDYES) {
        g_bRunRegressionTestInLoop = false;
    }
    try {
        s_bTestThreadRunning = true;
        s_bScriptsTest = batch;
        g_threadRegressionTests = std::thread([withMirror, quick, name, batch] {
            RegressionTestsProc(withMirror, quick, name);
            s_bScriptsTest = false;
            // A test started from the menu tells what it found and where: in the program log,
            // and in the window's status bar unless a file opened meanwhile (which ended the
            // test) has put its own text there.
            if (!batch) {
                const std::wstring summary = RegressionTestSummary(name);
                WriteLog("%s", wstring2string(summary).c_str());
                UpdateProgressInfo(summary.c_str());
            }
            s_bTestThreadRunning = false;
        });
    } catch (...) {
        // Without its thread the test never runs: it must not stay requested.
        s_bTestThreadRunning = false;
        g_bRegressionTestsPending = false;
        g_sRegTestCustomFileName.clear();
        MessageBoxWxW(ParentWindow(), LangText(L"Zbyt mało pamięci.", L"Not enough memory.", L"Недостатньо пам'яті."),
                      LangErrorCaption(), MB_ICONINFORMATION);
    }
}

void RegressionTestsProc(bool withMirror, bool quick, std::string logName)
{
    g_sRegTestCustomFileName = logName;
    const int seconds = GetPrivateProfileInt(L"chess", L"ShortRegTestSeconds", 64, GetIniFileName().c_str());
    const bool savedProcPending = g_bRegressionsTestsProcPending.exchange(true);
    const int32_t savedMaxSeconds = TChessboard::nSolveMaxSeconds;
    if (quick) TChessboard::nSolveMaxSeconds = seconds;

    const std::string module = wstring2string(g_sModuleFileName);
    const std::string file = wstring2string(problemsToSolve.m_wstrFileName);
    TProblem::WriteToRegressionTestsLog(quick ? "Short regression test (" + std::to_string(seconds) + " sec.) started of " +
                                                    module + ", file " + file + "\n"
                                              : "Regression test started of " + module + ", file " + file + "\n");
    try {
        int total = 0, begun = 0;
        do {
            RunPasses(withMirror, total, begun);
        } while (g_bRunRegressionTestInLoop && Pending());
        // A test ended from outside (Stop, another file opened, the program closing) says so
        // last, so that its log is not read as a whole test.
        if (!Pending()) {
            char line[96];
            std::snprintf(line, sizeof line, "%s after %d of %d problem(s)\n", kInterruptedLine, begun, total);
            TProblem::WriteToRegressionTestsLog(line);
        }
    } catch (...) {
        // A failure ends the test; its state is put back below as at a normal end.
        TProblem::WriteToRegressionTestsLog("Failed: the regression test ended by an error\n");
    }

    g_bRegressionTestsPending = false;
    UpdateMenuVisibility();
    InvalidateMainWindow(false);
    g_sRegTestCustomFileName.clear();
    TChessboard::nSolveMaxSeconds = savedMaxSeconds;
    g_bRegressionsTestsProcPending = savedProcPending;
}

void CheckFENCodesFromFile(const std::wstring& file)
{
    const std::string name = wstring2string(file);
    auto tell = [](const std::wstring& text) {
        MessageBoxWxW(ParentWindow(), text.c_str(), LangInformationCaption(), MB_ICONINFORMATION);
    };
    std::FILE* in = std::fopen(name.c_str(), "r");
    if (!in) {
        tell(std::wstring(LangText(L"Błąd otwarcia pliku ", L"Error opening file ", L"Помилка відкриття файлу ")) + file);
        return;
    }
    const std::string outName = name + ".FENNotFound.txt";
    if (MessageBoxWxW(ParentWindow(),
                      (L"All the file will be searched for FEN codes and it will be verified if such positions are "
                      L"present in the current .cp file opened by the program.\n\nFEN codes of the positions that were "
                      L"not found will be written to file " +
                          string2wstring(outName))
                          .c_str(),
                      LangInformationCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        std::fclose(in);
        return;
    }
    std::size_t found = 0;
    std::vector<std::string> missing;
    try {
        const auto known = problemsToSolve.GetProblemsByFEN();
        char buffer[2047];
        while (std::fgets(buffer, sizeof buffer, in)) {
            const std::string line = buffer;
            std::size_t i = 0;
            while (i < line.size()) {
                const unsigned char c = (unsigned char)line[i];
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0) {
                    ++i;
                    continue;
                }
                // A word: its first character, then the letters, digits and slashes after it.
                const std::size_t length = TChessboard::IsValidFENPosOnly(line.substr(i));
                if (length > 0) {
                    ++found;
                    if (!known.count(line.substr(i, length))) missing.push_back(line);
                }
                ++i;
                while (i < line.size() && (std::isalnum((unsigned char)line[i]) || line[i] == '/')) ++i;
            }
        }
    } catch (...) {
        tell(L"Exception has been caught.");
    }
    std::fclose(in);
    if (found == 0) {
        tell(L"No FEN codes found in this file");
        return;
    }
    if (missing.empty()) {
        tell(L"All FEN codes found in this file are already present in the current .cp file opened in program window.");
        return;
    }
    std::FILE* out = std::fopen(outName.c_str(), "w");
    if (!out) {
        tell(std::wstring(LangText(L"Błąd otwarcia pliku ", L"Error opening file ", L"Помилка відкриття файлу ")) +
             string2wstring(outName));
        return;
    }
    for (const std::string& line : missing) std::fputs(line.c_str(), out);
    std::fclose(out);
    tell(std::to_wstring(found) + L" FEN code(s) found.\n\n" + std::to_wstring(missing.size()) +
         L" of them were not found in the current .cp file opened in program window.\n\nList of these FEN codes saved "
         L"to file " +
         string2wstring(outName));
}
