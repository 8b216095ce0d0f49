#include "chess/gui/script_runner.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
// file and the window as the menu commands do.
template <class TAction>
void OnGuiThread(TAction action)
{
    if (IsGuiThread() || !wxTheApp) {
        action();
        return;
    }
    std::atomic<bool> done{false};
    wxTheApp->CallAfter([&] {
        try {
            action();
        } catch (...) {
        }
        done = true;
    });
    while (!done && !g_bClosingApp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    std::vector<int> removed;
    for (auto& [id, problem] : problemsToSolve.m_mapProblems) {
        if (!problem || problem->m_nStipulationPlies <= 2) continue;
        TChessboard* board = problem->GetChessboard();
        const uint16_t plies = problem->m_nStipulationPlies;
        problem->m_nStipulationPlies = (uint16_t)(plies - 2);
        board->m_nPliesLeft = board->m_nTaskPlies = (uint16_t)(plies - 2);
        bool shorter = false;
        if (board->FillKingInfo<false, false>(true))
            shorter = !problem->SolveBruteForce(hMainWindow, nullptr, false, nullptr, nullptr, 0, false, nullptr,
                                                nullptr, nullptr, nullptr)
                           .empty();
        if (shorter) {
            if (!log) log = std::fopen(logName.c_str(), "w");
            if (log) std::fprintf(log, "%d\n", id);
        }
        if (shorter && remove) {
            removed.push_back(id);
        } else {
            problem->m_nStipulationPlies = plies;
            board->m_nPliesLeft = board->m_nTaskPlies = plies;
        }
    }
    if (log) std::fclose(log);
    if (removed.empty()) return 0;
    const TProblem* current = GetCurrentProblem();
    for (int id : removed) {
        if (current && current->m_nId == id) {
            SetCurrentProblem(0);
            g_pCurrentChessboard = nullptr;
            current = nullptr;
        }
        RemoveProblemFromNavigationHistory(id);
        delete problemsToSolve.m_mapProblems[id];
        problemsToSolve.m_mapProblems.erase(id);
    }
    if (!GetCurrentProblem() && !problemsToSolve.m_mapProblems.empty())
        NavigateBetweenProblems(problemsToSolve.m_mapProblems.begin()->first, true, false, true);
    SaveProblems();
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
                        OnGuiThread([&] {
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
                        OnGuiThread([&] { RunRegressionTestsInThread(mirror, false, log.empty() ? nullptr : log.c_str()); });
                        // The test is pending once started; the script waits for its end.
                        while (g_bRegressionTestsPending && !g_bClosingApp)
                            std::this_thread::sleep_for(
                                std::chrono::seconds(problemsToSolve.m_mapProblems.size() > 100 ? 3 : 1));
                    }
                } else if (keyword == "VERIFYSHORTMATE") {
                    const std::string log = output.empty() ? "" : ResolveScriptFileName(output);
                    if (output.empty() || !log.empty()) {
                        const bool remove = Upper(arguments).find("REMOVE") != std::string::npos;
                        OnGuiThread([&] { VerifyShortMate(remove, log.empty() ? nullptr : log.c_str()); });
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
    threadTWScript = std::thread(RunTWScriptInThread, file);
}

void ChooseAndRunTWScript()
{
    const std::wstring file = _GetOpenFileName(L"tws", nullptr);
    if (!file.empty()) RunTWScript(file);
}

void JoinTWScriptThread()
{
    if (threadTWScript.joinable()) threadTWScript.join();
}
