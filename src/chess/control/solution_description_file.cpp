#include "chess/control/solution_description_file.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/problems/problem.h"
#include "chess/util/desktop_opener.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"

const char* const PROGRAM_NAME_AND_VERSION = "Tarnwick 9.3.0";

namespace {

// Jobs that end together write their files one after the other.
std::mutex s_csSolutionDescriptionFile;

void AppendPart(const std::string& name, const std::string& part)
{
    if (FILE* f = std::fopen(name.c_str(), "at")) {
        std::fputs(part.c_str(), f);
        std::fclose(f);
    }
}

// Opens the file written in the desktop's viewer. An opener that cannot be started is
// reported (the program log says why and the reason, naming the file in full, is returned):
// without xdg-open the user who asked for the file to be opened would otherwise see nothing
// happen and nothing say why, as the help commands report it too. An opener that starts is
// taken as done (the file opener says why its end is not examined).
std::wstring OpenInViewer(const std::string& name)
{
    int startError = 0;
    if (ShowFileInEditor(name.c_str(), &startError)) return L"";
    const wchar_t* dir = g_wszCurrentDir.load();
    const std::wstring path = std::wstring(dir ? dir : L"") + string2wstring(name);
    const std::wstring reason = OpenerCannotStartText(path, startError);
    WriteLog("Solution details: %s", wstring2string(reason).c_str());
    return reason;
}

}  // namespace

std::string SolutionDescriptionFileName(const TProblem& problem, bool interactive)
{
    return interactive ? std::string("SolutionDetails.log") : "SolutionDetails_" + std::to_string(problem.m_nId) + ".log";
}

std::wstring PrepareSolutionDescription(const TMoves<TMove>& keyMoves, TProblem* problem, bool interactive,
                                        bool allSolutions)
{
    if (!problem) return L"";
    if (interactive) {
        AppendToProgressInfo(LangText(L" ...trwa przygotowanie opisu rozwiązania...",
                                      L" ...preparing solution details...",
                                      L" ...підготовка опису розв'язання..."));
        SetRunning(true, problem->m_nId);
        UpdateMenuVisibility();
        InvalidateMainWindow(false);
        HandlePendingMessages();
    }
    // The engine thread that asks has no one to pass a lack of memory to: the description is
    // built again.
    std::string description;
    for (;;) {
        try {
            description = problem->PrepareSolutionDescription(keyMoves);
            break;
        } catch (const std::bad_alloc&) {
            std::this_thread::yield();
        }
    }
    if (interactive) {
        SetRunning(false, problem->m_nId);
        InvalidateMainWindow(false);
    }
    // Writing the file starts again from its name when memory runs out; the description built
    // stays.
    for (;;) {
        try {
            const std::string name = SolutionDescriptionFileName(*problem, interactive);
            const TChessboard* root = problem->GetChessboard();
            std::string header = PROGRAM_NAME_AND_VERSION;
            header += "\n#";
            header += std::to_string((root->m_nTaskPlies + 1) / 2);
            header += ' ';
            header += root->GetFENCode(true);
            header += '\n';
            {
                std::lock_guard<std::mutex> lock(s_csSolutionDescriptionFile);
                const std::wstring file = string2wstring(name), backup = file + L".BAK";
                DeleteFile(backup.c_str());
                MoveFile(file.c_str(), backup.c_str());
                AppendPart(name, header);
                AppendPart(name,
                           "\nNotes:\n * in order to stop generating and/or displaying solution details select the "
                           "menu item Advanced->Options and uncheck radio box 'Create solution details' and click "
                           "'Save settings'");
                if (!allSolutions)
                    AppendPart(name,
                               "\n * duals are not searched for in the single solution mode (use right click for all "
                               "solutions or from menu: brute force, hybrid brute force or all solutions)");
                AppendPart(name, "\n * late duals not always will be found/displayed\n\n");
                AppendPart(name, description);
            }
            std::wstring notOpened;
            if (interactive) {
                if (g_bPrepareSolutionDescription >= 2) notOpened = OpenInViewer(name);
                RestorePreviousProgressInfo();
                InvalidateMainWindow(false);
            }
            return notOpened;
        } catch (const std::bad_alloc&) {
            std::this_thread::yield();
        }
    }
}
