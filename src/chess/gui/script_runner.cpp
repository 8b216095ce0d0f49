#include "chess/gui/script_runner.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/service_wx.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

std::atomic<bool> bThreadTWScriptRunning{false};
std::wstring twsCurrentFileName;
std::thread threadTWScript;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return text;
}

// Runs the action on the GUI thread and waits for it: the commands of a script change the open
// file and the window as the menu commands do, and count as a batch run's commands meanwhile.
// The queued call owns the action and everything the action holds (it captures by value), so
// that when the program closes the script can stop waiting without leaving the call anything
// of its own; a call that has not begun by then does nothing.
template <class TAction>
void OnGuiThread(TAction action)
{
    auto run = [](TAction& act) {
        ++g_nBatchCommandsRunning;
        try {
            act();
        } catch (...) {
        }
        --g_nBatchCommandsRunning;
    };
    if (IsGuiThread() || !wxTheApp) {
        run(action);
        return;
    }
    struct TCall {
        explicit TCall(TAction act) : m_action(std::move(act)) {}
        TAction m_action;
        std::atomic<bool> m_bClaimed{false};
        std::atomic<bool> m_bDone{false};
    };
    const auto call = std::make_shared<TCall>(std::move(action));
    wxTheApp->CallAfter([call, run] {
        if (call->m_bClaimed.exchange(true)) return;
        run(call->m_action);
        call->m_bDone = true;
    });
    while (!call->m_bDone && !g_bClosingApp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    call->m_bClaimed = true;
}

// Restores a problem's stipulation on every way out of a check that lowered it.
class TStipulationRestore {
public:
    explicit TStipulationRestore(TProblem& problem) : m_problem(problem), m_nPlies(problem.m_nStipulationPlies) {}
    ~TStipulationRestore()
    {
        if (m_bKeep) return;
        m_problem.m_nStipulationPlies = m_nPlies;
        TChessboard* board = m_problem.GetChessboard();
        board->m_nPliesLeft = board->m_nTaskPlies = m_nPlies;
    }
    TStipulationRestore(const TStipulationRestore&) = delete;
    TStipulationRestore& operator=(const TStipulationRestore&) = delete;
    // The problem leaves the file: nothing to restore.
    void Keep() { m_bKeep = true; }

private:
    TProblem& m_problem;
    const uint16_t m_nPlies;
    bool m_bKeep = false;
};

// Whether the problem also mates one move sooner: its own board solved by brute force with
// the stipulation lowered by one move, which it gets back afterwards (also when the solve
// fails). A position whose board is not valid for the task counts as no shorter mate; a solve
// that fails is no answer at all, and its failure goes on to the caller.
// The problem whose shorter mate is being looked for (null between the checks); only the
// script's thread changes it, and a problem leaves the file only on the GUI thread.
std::atomic<TProblem*> s_pCheckedProblem{nullptr};

bool HasShorterMate(TProblem& problem, bool& stopped)
{
    // The problem counts as running meanwhile: the window's Stop reaches it and its own solve
    // is refused.
    SetRunning(true, problem.m_nId);
    s_pCheckedProblem = &problem;
    struct TEnd {
        TProblem& m_problem;
        ~TEnd()
        {
            s_pCheckedProblem = nullptr;
            SetRunning(false, m_problem.m_nId);
        }
    } end{problem};
    TStipulationRestore restore(problem);
    const uint16_t plies = (uint16_t)(problem.m_nStipulationPlies - 2);
    problem.m_nStipulationPlies = plies;
    TChessboard* board = problem.GetChessboard();
    board->m_nPliesLeft = board->m_nTaskPlies = plies;
    // A board the solve would refuse (not valid, or Black in check with White to move) has no
    // shorter mate: it is told apart here, so that whatever the solve throws is a failure.
    if (!board->FillKingInfo<false, false>(true) || board->m_chBlackKingChecker != NO_SQUARE) return false;
    problem.m_bStopRequested = 0;
    const bool shorter = !problem.SolveBruteForce(hMainWindow, nullptr, false, nullptr, nullptr, 0, false, nullptr,
                                                  nullptr, nullptr, nullptr)
                              .empty();
    stopped = problem.m_bStopRequested != 0 || g_bStopTWScript || g_bClosingApp;
    return shorter && !stopped;
}

// Takes the problems found out of the open file and saves it (GUI thread).
void RemoveProblemsAndSave(const std::vector<int>& removed)
{
    const TProblem* current = GetCurrentProblem();
    for (int id : removed) {
        const auto it = problemsToSolve.m_mapProblems.find(id);
        if (it == problemsToSolve.m_mapProblems.end()) continue;
        if (current && current->m_nId == id) {
            SetCurrentProblem(0);
            g_pCurrentChessboard = nullptr;
            current = nullptr;
        }
        RemoveProblemFromNavigationHistory(id);
        TProblem* problem = it->second;
        while (g_csProblemsToSolve.exchange(true)) {
        }
        problemsToSolve.m_mapProblems.erase(it);
        g_csProblemsToSolve = false;
        delete problem;
    }
    if (!GetCurrentProblem() && !problemsToSolve.m_mapProblems.empty())
        NavigateBetweenProblems(problemsToSolve.m_mapProblems.begin()->first, true, false, true);
    SaveProblems();
}

}  // namespace

bool ParseTWSLine(const std::string& line, std::string& keyword, std::string& arguments, std::string& output)
{
    keyword.clear();
    arguments.clear();
    output.clear();
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || !IsLetter(line[i])) return false;
    while (i < line.size() && IsLetter(line[i])) keyword += line[i++];
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i < line.size() && line[i] == '(') {
        for (++i; i < line.size() && line[i] != ')'; ++i) arguments += line[i];
        if (i < line.size()) ++i;
        while (i < line.size() && IsBlank(line[i])) ++i;
    }
    if (i < line.size() && line[i] == '>') {
        for (++i; i < line.size() && IsBlank(line[i]);) ++i;
        output = line.substr(i);
    }
    return true;
}

std::string ResolveScriptFileName(const std::string& name)
{
    const std::filesystem::path path(name);
    if (name.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory()) return "";
    for (const auto& part : path)
        if (part == "..") return "";
    const wchar_t* dir = g_wszCurrentDir.load();
    return dir ? wstring2string(dir) + name : name;
}

int VerifyShortMate(bool remove, const char* name)
{
    if (problemsToSolve.m_mapProblems.empty()) return 0;
    const std::string logName = name ? name : "./ShortMate.log";
    FILE* log = nullptr;
    std::vector<int> ids, removed;
    for (const auto& entry : problemsToSolve.m_mapProblems) ids.push_back(entry.first);
    // Writes a line to the log, which is made at its first line.
    auto write = [&log, &logName](const std::string& line) {
        if (!log) log = std::fopen(logName.c_str(), "w");
        if (log) std::fputs(line.c_str(), log);
    };
    for (const int id : ids) {
        if (g_bStopTWScript || g_bClosingApp) break;
        TProblem* found = nullptr;
        while (g_csProblemsToSolve.exchange(true)) {
        }
        const auto it = problemsToSolve.m_mapProblems.find(id);
        if (it != problemsToSolve.m_mapProblems.end()) found = it->second;
        g_csProblemsToSolve = false;
        if (!found || found->m_nStipulationPlies <= 2) continue;
        TProblem& problem = *found;
        // The window stays live meanwhile: a problem being solved from it is left alone.
        if (IsProblemRunning(id, false)) continue;
        bool stopped = false;
        bool shorter = false;
        // A failed solve answers nothing: the check ends here with the failure as its last line
        // (and in the program's log), nothing is removed, and the script stops.
        auto fail = [&](const std::string& error) {
            WriteLog("VERIFYSHORTMATE: %s", error.c_str());
            write("Failed: " + error + "\n");
            if (log) std::fclose(log);
        };
        try {
            shorter = HasShorterMate(problem, stopped);
        } catch (const std::exception& e) {
            fail("problem " + std::to_string(id) + ": " + e.what());
            throw;
        } catch (const std::string& text) {
            fail("problem " + std::to_string(id) + ": " + text);
            throw;
        } catch (...) {
            fail("problem " + std::to_string(id) + " cannot be solved");
            throw;
        }
        if (!shorter) {
            if (stopped) break;
            continue;
        }
        write(std::to_string(id) + "\n");
        if (remove) removed.push_back(id);
    }
    if (log) std::fclose(log);
    if (removed.empty()) return 0;
    if (IsGuiThread()) RemoveProblemsAndSave(removed);
    else OnGuiThread([removed] { RemoveProblemsAndSave(removed); });
    return (int)removed.size();
}

void RunTWScriptInThread(std::wstring file)
{
    UpdateProgressInfo(L"Running .tws script...");
    InvalidateMainWindow(false);
    bThreadTWScriptRunning.exchange(true);
    g_bStopTWScript = false;
    twsCurrentFileName = file;
    try {
        std::ifstream in(wstring2string(file));
        std::string line, keyword, arguments, output;
        while (in && std::getline(in, line)) {
            if (ParseTWSLine(line, keyword, arguments, output)) {
                keyword = Upper(keyword);
                if (keyword == "OPEN") {
                    const std::string path = ResolveScriptFileName(arguments);
                    if (!path.empty())
                        OnGuiThread([path] {
                            g_bAppInitialized = false;
                            InvalidateMainWindow(true);
                            OpenProblems(string2wstring(path).c_str(), false);
                            g_bAppInitialized = true;
                            InvalidateMainWindow(true);
                        });
                } else if (keyword == "RUNREGTEST" && !g_bRegressionTestsPending) {
                    const std::string log = output.empty() ? "" : ResolveScriptFileName(output);
                    if (output.empty() || !log.empty()) {
                        const bool mirror = Upper(arguments).find("WITHMIRROR") != std::string::npos;
                        OnGuiThread([mirror, log] { RunRegressionTestsInThread(mirror, false, log.empty() ? nullptr : log.c_str()); });
                        // The test is pending once started; the script waits for its end.
                        while (g_bRegressionTestsPending && !g_bClosingApp)
                            std::this_thread::sleep_for(
                                std::chrono::seconds(problemsToSolve.m_mapProblems.size() > 100 ? 3 : 1));
                    }
                } else if (keyword == "VERIFYSHORTMATE") {
                    const std::string log = output.empty() ? "" : ResolveScriptFileName(output);
                    if (output.empty() || !log.empty()) {
                        const bool remove = Upper(arguments).find("REMOVE") != std::string::npos;
                        // The solves run here, on the script's thread: the window stays live.
                        VerifyShortMate(remove, log.empty() ? nullptr : log.c_str());
                    }
                }
            }
            if (g_bStopTWScript || g_bClosingApp) break;
        }
    } catch (...) {
    }
    bThreadTWScriptRunning.exchange(false);
    UpdateProgressInfo(L"Script complete.");
    InvalidateMainWindow(false);
}

void RunTWScript(const std::wstring& file)
{
    if (bThreadTWScriptRunning) {
        MessageBoxWxW(hMainWindow, (L"Script already running" + twsCurrentFileName).c_str(), LangInformationCaption(),
                      64);
        return;
    }
    JoinTWScriptThread();
    // Running from here on, so that a stop that comes before the thread begins waits for it.
    bThreadTWScriptRunning = true;
    threadTWScript = std::thread(RunTWScriptInThread, file);
}

void ChooseAndRunTWScript()
{
    const std::wstring file = _GetOpenFileName(L"tws", nullptr);
    if (!file.empty()) RunTWScript(file);
}

void StopTWScript()
{
    g_bStopTWScript = true;
    if (TProblem* problem = s_pCheckedProblem.load()) {
        problem->m_bStopRequested = 1;
        problem->StopAllThreads();
    }
}

bool IsTWScriptCommandRunning() { return g_nBatchCommandsRunning.load() > 0; }

void JoinTWScriptThread()
{
    if (threadTWScript.joinable()) threadTWScript.join();
}
