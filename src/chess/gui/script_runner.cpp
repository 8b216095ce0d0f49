#include "chess/gui/script_runner.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/service_wx.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/registers/temporary/bucket_pools.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

std::wstring twsCurrentFileName;
std::thread threadTWScript;

std::unique_ptr<TProblem> ShortMateCheckCopy(const TProblem& original)
{
    auto made = std::make_unique<TProblem>(original);
    // The sort indications the problem's variants give follow it.
    made->m_variants = original.m_variants;
    // The copy is never shown and asks no one: no dialog, no board to show. A stop the
    // original was given once is not the check's.
    made->m_pfnHeuristicsDialogCallback = nullptr;
    made->m_pfnBoardChangedCallback = nullptr;
    made->m_bStopRequested = 0;
    // What the lowered solve finds is not the problem's answer. The store keeps one record per
    // position, so written to the problem's file it would stand in place of the problem's own
    // record (which is why the check solves a copy and not the problem). As the check runs
    // now this line changes nothing: the copy's store starts bound to no file, which it never
    // writes, and nothing in the check binds it. It stays so that nothing that binds it later
    // can write: a mirror of the copy's board or a position read into it binds the store to
    // that position's files, while a temporary store never reads or writes a file, however it
    // is bound.
    made->m_solvedProblemsRegister.m_bTemporary = true;
    const uint16_t plies = (uint16_t)(original.m_nHalfMoves - 2);
    made->SetStipulationPlies(plies);
    TChessboard* board = made->GetChessboard();
    board->m_nPliesLeft = board->m_nTaskPlies = plies;
    return made;
}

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

// The check of one problem for a shorter mate: the problem is copied, on the GUI thread where
// it is shown and edited, and the copy is solved with the stipulation one move lower. Nothing
// the window shows or saves is lowered meanwhile, and what the copy's solve keeps (its
// registers, its node stack) goes with the copy when the check ends.
class TShortMateCheck {
public:
    // The copy of the problem with the id, or none when the problem is not there, is a mate in
    // one or is being solved from the window. The problem counts as running while it is
    // checked: the window's Stop reaches the check, and the window starts no solve of it.
    explicit TShortMateCheck(int id)
    {
        // The queued call owns what it makes: a call served after the script stopped waiting
        // (the program closing) makes nothing.
        const auto copy = std::make_shared<std::unique_ptr<TProblem>>();
        OnGuiThread([copy, id] {
            const auto it = problemsToSolve.m_mapProblems.find(id);
            if (it == problemsToSolve.m_mapProblems.end() || !it->second) return;
            const TProblem& original = *it->second;
            if (original.m_nHalfMoves <= 2 || IsProblemRunning(id, false)) return;
            *copy = ShortMateCheckCopy(original);
            SetCheckedByBatch(true, id);
        });
        m_pCopy = std::move(*copy);
        if (m_pCopy) {
            m_nId = id;
            std::lock_guard<std::mutex> lock(s_mtxChecked);
            s_pChecked = m_pCopy.get();
        }
    }
    ~TShortMateCheck()
    {
        if (!m_pCopy) return;
        {
            std::lock_guard<std::mutex> lock(s_mtxChecked);
            s_pChecked = nullptr;
        }
        m_pCopy.reset();
        // What the copy's registers gave back returns to the system before the next check.
        ReleaseUnusedRegisterMemory();
        SetCheckedByBatch(false, m_nId);
    }
    TShortMateCheck(const TShortMateCheck&) = delete;
    TShortMateCheck& operator=(const TShortMateCheck&) = delete;

    bool Exists() const { return m_pCopy != nullptr; }

    // Whether the problem also mates one move sooner: the copy solved by brute force, as a
    // batch run (nothing asks, nothing waits for a person). A position whose board is not
    // valid for the task counts as no shorter mate; a solve that fails is no answer at all,
    // and its failure goes on to the caller.
    bool HasShorterMate(bool& stopped)
    {
        TProblem& problem = *m_pCopy;
        TChessboard* board = problem.GetChessboard();
        // A board the solve would refuse (not valid, or Black in check with White to move) has
        // no shorter mate: it is told apart here, so that whatever the solve throws is a failure.
        if (!board->FillKingInfo<false, false>(true) || board->m_chBlackKingChecker != NO_SQUARE)
            return false;
        // A stop that came before the copy could be reached ends the check here; one that comes
        // later reaches the copy (StopChecked).
        if (g_bStopTWScript || g_bClosingApp) {
            stopped = true;
            return false;
        }
        const bool shorter = !problem
                                  .SolveBruteForce(0, nullptr, false, nullptr, nullptr, 0, false,
                                                   nullptr, nullptr, nullptr, nullptr)
                                  .empty();
        stopped = problem.m_bStopRequested != 0 || g_bStopTWScript || g_bClosingApp;
        return shorter && !stopped;
    }

    // Stops the check under way, if any (any thread).
    static void StopChecked()
    {
        std::lock_guard<std::mutex> lock(s_mtxChecked);
        if (!s_pChecked) return;
        s_pChecked->m_bStopRequested = 1;
        s_pChecked->StopAllThreads();
    }

private:
    std::unique_ptr<TProblem> m_pCopy;
    int m_nId = 0;
    // The copy being solved (null between the checks), guarded so that a stop never reaches a
    // copy already gone.
    static inline std::mutex s_mtxChecked;
    static inline TProblem* s_pChecked = nullptr;
};

// A script line as the user wrote it, for a message: without its leading blanks and its line
// end.
std::string ScriptCommand(const std::string& line)
{
    std::string command = line;
    while (!command.empty() &&
           (command.back() == '\r' || command.back() == ' ' || command.back() == '\t'))
        command.pop_back();
    command.erase(0, command.find_first_not_of(" \t"));
    return command;
}

// Says why a script stopped: in the program log, and in a message in the window, which is
// shown once the script has ended (the script does not wait for it).
void ReportScriptStop(const std::string& text)
{
    WriteLog("Script: %s", OnOneLine(text).c_str());
    const std::wstring message = string2wstring(text);
    if (wxTheApp)
        wxTheApp->CallAfter([message] {
            if (!g_bClosingApp)
                MessageBoxWxW(hMainWindow, message.c_str(), LangInformationCaption(),
                              MB_ICONEXCLAMATION);
        });
}

// A script's OPEN over changes not saved (GUI thread): the program log and a message in the
// window name the problem whose changes would go, and true is returned: the script stops
// there.
bool RefuseOpenOverUnsavedChanges(const std::string& line)
{
    // A problem the window left had its changes saved or given up then: only the current
    // problem can hold changes not saved.
    const TProblem* changed = GetCurrentProblem();
    if (!changed || !IsDirty()) return false;
    ReportScriptStop("The script stopped before \"" + ScriptCommand(line) + "\": the changes of problem " +
                     std::to_string(changed->m_nId) +
                     " are not saved.\nSave them or undo them, then run the script again.");
    return true;
}

// A script line whose file name is refused (empty, absolute, or with a ".." part): the script
// stops there and says why. Going on would leave the line's work undone without a word and
// run the lines after it on the file that is open, which the script never named (a
// VERIFYSHORTMATE(REMOVE) would take problems out of it and save it).
void RefuseScriptFileName(const std::string& line, const std::string& name)
{
    ReportScriptStop("The script stopped at \"" + ScriptCommand(line) + "\": " +
                     (name.empty() ? std::string("it names no file.")
                                   : "the file name \"" + name +
                                         "\" is refused (a script names files inside the working folder, "
                                         "without \"..\")."));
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
        // A problem gone from the file, a mate in one, or one being solved from the window
        // (left alone) is not checked.
        TShortMateCheck check(id);
        if (!check.Exists()) continue;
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
            shorter = check.HasShorterMate(stopped);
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
    bThreadTWScriptRunning.exchange(true);
    // The window shows the script as a running job: Stop ends it, no solve starts beside it.
    UpdateMenuVisibility();
    InvalidateMainWindow(false);
    twsCurrentFileName = file;
    try {
        std::ifstream in(wstring2string(file));
        std::string line, keyword, arguments, output;
        while (in && std::getline(in, line)) {
            if (ParseTWSLine(line, keyword, arguments, output)) {
                keyword = Upper(keyword);
                if (keyword == "OPEN") {
                    const std::string path = ResolveScriptFileName(arguments);
                    // Changes not saved are never dropped by a script, which no one watches:
                    // it stops before such an open, and says so.
                    const auto kept = std::make_shared<std::atomic<bool>>(false);
                    if (path.empty()) {
                        RefuseScriptFileName(line, arguments);
                        break;
                    }
                    OnGuiThread([path, line, kept] {
                        if (RefuseOpenOverUnsavedChanges(line)) {
                            *kept = true;
                            return;
                        }
                        g_bAppInitialized = false;
                        InvalidateMainWindow(true);
                        OpenProblems(string2wstring(path).c_str(), false);
                        g_bAppInitialized = true;
                        InvalidateMainWindow(true);
                        // Changes made while the open stopped the jobs keep the file open.
                        *kept = RefuseOpenOverUnsavedChanges(line);
                    });
                    if (*kept) break;
                } else if (keyword == "RUNREGTEST" && !g_bRegressionTestsPending) {
                    const std::string log = output.empty() ? "" : ResolveScriptFileName(output);
                    if (!output.empty() && log.empty()) {
                        RefuseScriptFileName(line, output);
                        break;
                    }
                    const bool mirror = Upper(arguments).find("WITHMIRROR") != std::string::npos;
                    OnGuiThread([mirror, log] { RunRegressionTestsInThread(mirror, false, log.empty() ? nullptr : log.c_str()); });
                    // The test is pending once started; the script waits for its end.
                    while (g_bRegressionTestsPending && !g_bClosingApp)
                        std::this_thread::sleep_for(
                            std::chrono::seconds(problemsToSolve.m_mapProblems.size() > 100 ? 3 : 1));
                } else if (keyword == "VERIFYSHORTMATE") {
                    const std::string log = output.empty() ? "" : ResolveScriptFileName(output);
                    if (!output.empty() && log.empty()) {
                        RefuseScriptFileName(line, output);
                        break;
                    }
                    const bool remove = Upper(arguments).find("REMOVE") != std::string::npos;
                    // The solves run here, on the script's thread: the window stays live.
                    VerifyShortMate(remove, log.empty() ? nullptr : log.c_str());
                }
            }
            if (g_bStopTWScript || g_bClosingApp) break;
        }
    } catch (...) {
    }
    bThreadTWScriptRunning.exchange(false);
    UpdateProgressInfo(L"Script complete.");
    UpdateMenuVisibility();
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
    // Running from here on, so that a stop that comes before the thread begins is taken, and
    // ends the script after its first line: the stop of an earlier script is forgotten first,
    // here and not on the thread, which would forget that stop too.
    g_bStopTWScript = false;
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
    TShortMateCheck::StopChecked();
}

bool IsTWScriptCommandRunning() { return g_nBatchCommandsRunning.load() > 0; }

void JoinTWScriptThread()
{
    if (threadTWScript.joinable()) threadTWScript.join();
}
