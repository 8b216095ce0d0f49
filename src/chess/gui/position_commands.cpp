/*
 * Turns main-window commands into calls on the current problem and the shown board. Shift,
 * rotation and colour swap share one path: refuse while busy, confirm if moves were made, take the
 * moves back, push an undo entry, change the problem's board, then refresh board, window and
 * menus. Help commands build an address and choose between a local file and a web page. The solve
 * commands ask first and then start a job, and the remaining ones show texts or dialogs. State is
 * shared through globals such as g_pCurrentChessboard, whose pointer is tested for null before
 * use.
 */
#include "chess/gui/position_commands.h"

#include "chess/board/core/chessboard_id.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/gui/about_dialog.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/desktop_open.h"
#include "chess/gui/frame.h"
#include "chess/gui/options_dialog.h"
#include "chess/gui/variant_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/solve.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// Not only a running solve blocks a change: a pending variant animation or the display of the
// whole solution does too. MovePosition asks the same question, so that a busy program gets the
// "pending" message rather than the one about the board's edge.
bool IsAnythingShownOrRunning()
{
    return IsCurrentProblemRunning() || g_bVariantAnimationPending != 0 || g_bShowWholeSolution != 0;
}

// What the three changes of the whole position do first; the problem when it may go on.
TProblem* PrepareWholePositionChange()
{
    // All refusals come before the first side effect, so a null result means that neither the
    // position nor the undo stack was touched.
    TProblem* problem = GetCurrentProblem();
    if (!problem) return nullptr;
    if (IsAnythingShownOrRunning()) {
        AnalysisPendingMsgBox();
        return nullptr;
    }
    const TChessboard* shown = g_pCurrentChessboard.load();
    // Fewer plies left than the task has means that moves were made on the shown board. With 5
    // task plies and 3 left, two were played and the user is asked; with 5 left, or no shown
    // board, there is no question.
    if (shown && shown->m_nPliesLeft < shown->m_nTaskPlies && !ConfirmOperationOnStartingBoardMsgBox()) return nullptr;
    // The moves go back before the undo entry is pushed and before the caller changes the board,
    // because the change applies to the problem's starting position and not to the one reached by
    // play.
    MoveBackAll(true, true);
    AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
    return problem;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything; a parameter
// has to travel another way, as the offset of MovePosition does.
void ChangeWholePosition(void (*change)(TProblem&))
{
    if (TProblem* problem = PrepareWholePositionChange()) {
        change(*problem);
        UpdateCurrentChessboard(problem->GetChessboard(), false, false);
        InvalidateMainWindow(true);
        UpdateMenuVisibility();
    }
}

// A page of a help site that is a local folder must exist; a web site's page is left to the
// browser.
void OpenHelpPage(const char* page)
{
    // The page name is appended as it is, with no separator added, so the base address has to end
    // with its own slash, as the default one ending in "help/" does.
    const std::string address = HelpSiteAddress() + page;
    const std::string local = LocalPathOfFileAddress(address);
    if (local.empty()) {
        OpenInDesktop(address);
    } else {
        OpenFileInDesktop(local, address);
    }
}

}  // namespace

void AnalysisPendingMsgBox()
{
    MessageBoxWxW(hMainWindow,
                  LangText(L"Analiza problemu w toku - modyfikacja pozycji nie jest możliwa.",
                           L"Analysis pending - position modification is not possible",
                           L"Аналіз очікується - зміна позиції неможлива"),
                  LangInformationCaption(), MB_ICONINFORMATION);
}

bool ConfirmOperationOnStartingBoardMsgBox()
{
    // Any answer other than OK counts as a refusal.
    return MessageBoxWxW(hMainWindow,
                         LangText(L"Operacja będzie wykonana na pozycji startowej problemu. Czy chcesz kontynuować?",
                                  L"Operation will be performed on a starting position of the problem. Do you want to "
                                  L"continue?",
                                  L"Операція буде виконана на початковій позиції проблеми. Ви хочете продовжити?"),
                         LangQuestionCaption(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void MovePosition(signed char offset)
{
    // A piece on the edge the position moves towards would fall off the board: the shift is
    // refused, and the user is told why. The problem's own shift drops such pieces, and a shift
    // that drops pieces without a word changes the problem behind the user's back: a king or a
    // key piece gone is noticed, if at all, only when the position no longer solves (Undo
    // would bring the pieces back, but only to a user who saw they were lost).
    if (const TProblem* problem = GetCurrentProblem(); problem && !IsAnythingShownOrRunning()) {
        // The problem's own starting board is tested, not the shown one, since that is the board
        // the shift will change.
        const unsigned char* squares = problem->GetChessboard()->m_arBoard;
        bool onEdge = false;
        for (int square = 0; square < 64; ++square) {
            const int file = square % 8, rank = square / 8;
            // Squares run rank by rank from 0, so square 63 has file 7 and rank 7 and blocks both
            // +1 and +8. Any offset other than 1, -1 and 8 is treated as -8.
            const bool leaves = offset == 1 ? file == 7 : offset == -1 ? file == 0 : offset == 8 ? rank == 7 : rank == 0;
            onEdge = onEdge || (leaves && squares[square] != 0);
        }
        if (onEdge) {
            MessageBoxWxW(hMainWindow,
                          LangText(L"Przesunięcie pozycji zepchnęłoby figury z szachownicy - pozycja pozostaje bez zmian.",
                                   L"Shifting the position would push pieces off the board - the position stays as it is.",
                                   L"Зсув позиції виштовхнув би фігури за межі дошки - позиція залишається без змін."),
                          LangInformationCaption(), MB_ICONINFORMATION);
            return;
        }
    }
    // Static storage lets the captureless lambda below read the offset. It is written on every
    // call, just before use, which relies on the commands running on one thread.
    static signed char s_nOffset;
    s_nOffset = offset;
    ChangeWholePosition([](TProblem& problem) { problem.MovePosition(s_nOffset); });
}

void Rotate90()
{
    ChangeWholePosition([](TProblem& problem) { problem.Rotate90(); });
}

void SwapBlackAndWhite()
{
    ChangeWholePosition([](TProblem& problem) { problem.SwapBlackAndWhite(); });
}

std::string HelpSiteAddress()
{
    // Worked out anew on each call, so a changed option or current directory counts from the next
    // help command on.
    return g_sHelpSiteAddress.empty() ? FileAddressOf(CurrentDirectoryPath() + "help/") : g_sHelpSiteAddress;
}

void ShowQuickStartPng()
{
    OpenFileInDesktop("help.png", "help.png");
}

void ShowReadMe()
{
    OpenFileInDesktop("readme.txt", "readme.txt");
}

void OpenFAQ()
{
    OpenHelpPage("faq.html");
}

void OpenHints()
{
    OpenHelpPage("hints.html");
}

void OpenSolutionModesHelp()
{
    OpenHelpPage("solution_modes.html");
}

void WarnAboutReleaseWithAsserts() {}

void TrySolveInBruteForce()
{
    if (MessageBoxWxW(hMainWindow,
                      L"Brute force run is a run without any heuristics and with many settings overridden for optimized "
                      L"search to exclude existence of any solutions.\n\nDo you want to continue?",
                      LangQuestionCaption(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        SolveCurrentProblem(true, 1);
}

void TrySolveInHybridBruteForce()
{
    const int answer = MessageBoxWxW(
        hMainWindow,
        L"Hybrid brute force run consists of two phases:\n* a standard run with heuristics to find one solution\n* a "
        L"brute force run to make sure that no other solutions exist.\n\nNote that in the second phase (brute force "
        L"run) many settings are overridden (number of threads, scheduler, MTL, safe mode, LFQM depth).\n\n* Select "
        L"'Yes' to proceed with standard heuristics for the first stage\n* Select 'No' to display heuristics selection "
        L"window (for the first stage of hybrid brute force)",
        LangQuestionCaption(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // Only "No" sets the flag, and it does so before the job is started; "Yes" leaves it as it
    // was.
    if (answer == IDNO) g_bOptionPromptHeuristicsSelectionTmpOverride = true;
    SolveCurrentProblem(false, 2);
}

void CommentLastMove()
{
    TProblem* problem = GetCurrentProblem();
    const TChessboard* board = g_pCurrentChessboard.load();
    // At least one move must have been made; this also keeps the index below from becoming
    // negative.
    if (!problem || !board || board->m_nPliesLeft >= board->m_nTaskPlies) return;
    // Zero-based place of the last move made: with 5 task plies and 3 left it is 5 - 3 - 1 = 1,
    // the second move.
    const short index = static_cast<short>(board->m_nTaskPlies - board->m_nPliesLeft - 1);
    TMoves<TMoveWithDescription>& further = g_mapMovedBack[problem->m_nId];
    TVariant* best = nullptr;
    const short nMain = problem->HowManyMovesAreConsistentWithMainVariant(board, further);
    const short nAny = problem->HowManyMovesAreConsistentWithAnyVariant(board, further, &best);
    auto* main = const_cast<TVariant*>(problem->GetMainVariant());
    // The last move belongs to a variant only if the matching part reaches past its index: index 1
    // needs at least two matching moves. The main variant is preferred when both match.
    if (main && index < nMain) {
        // The pointer leads into the variant's own move list, so that list must not be reallocated
        // or freed while the pointer is in use.
        g_pMoveBeingCommented = &main->m_vecMoves[static_cast<std::size_t>(index)];
    } else if (best && index < nAny) {
        g_pMoveBeingCommented = &best->m_vecMoves[static_cast<std::size_t>(index)];
    } else {
        MessageBoxWxW(hMainWindow, LangCommentsCanBeAddedToMovesFromVariants(), LangInformationCaption(),
                      MB_ICONINFORMATION);
        return;
    }
    StartEditMoveComment();
}

void ShowOptionsDialog()
{
    OptionsDlg dialog(g_pMyFrame.load());
    // A failed Create has already shown its message, so the dialog is then simply dropped.
    if (dialog.Create()) dialog.ShowModal();
}

void DisplayTempRegStatus()
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    std::string text = problem->m_tempRegister.GetTempRegStatistics().toString();
    if (g_bExtendedTempRegDetails) {
        try {
            // Built apart and appended only when complete, so that an exception leaves the
            // register's statistics without half a list of counters.
            std::string extra = "--------------------------------------------- \n";
            extra += "g_nMainThreadsRunning = " + std::to_string(static_cast<unsigned>(g_nMainThreadsRunning.load())) + "\n";
            extra += "g_nMainThreadsRunningExclMTLThreads = " +
                     std::to_string(static_cast<unsigned>(g_nMainThreadsRunningExclMTLThreads.load())) + "\n";
            extra += "g_nAdditionalThreadsSpawned = " + std::to_string(static_cast<unsigned>(g_nAdditionalThreadsSpawned.load())) + "\n";
            text += extra;
        } catch (...) {
            // The counters are left out.
        }
    }
    MessageBoxWxW(hMainWindow, string2wstring(text).c_str(), LangInformationCaption(), MB_ICONINFORMATION);
}

std::string PreparePositionIdInfo()
{
    const TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return "";
    const std::string id = TChessboardId(board->m_arBoard).ToString6();
    const std::string fileName = id + "." + CaseBitsToString5(id);
    // Language 0 gets the Polish label and every other language the English one.
    return " Id: " + id + (g_lCurrentLanguage == 0 ? "\n Id (jako unikalna nazwa pliku): " : "\n Id (as a unique file name): ") +
           fileName + "\n FEN code: " + board->GetFENCode(true);
}

void DisplayPositionId()
{
    const std::string text = PreparePositionIdInfo();
    CopyTextToClipboard(text);
    MessageBoxWxW(hMainWindow, string2wstring(text).c_str(), LangInformationCaption(), MB_ICONINFORMATION);
}

std::string ProgramVersion()
{
    return std::to_string(9) + "." + std::to_string(3);
}

std::string GetTargetPlatformDesc()
{
    return "Linux";
}

std::wstring GetAbout()
{
    std::string header = "Tarnwick\n";
    // The pointer size gives the bitness: 8 bytes make "64bit". Date and time are those of
    // compiling this source file, so they stay the same when only other files are rebuilt.
    header += "Ver. " + ProgramVersion() + " rev. 1041 " + std::to_string(sizeof(void*) * 8) + "bit for " +
              GetTargetPlatformDesc() + " (" + __DATE__ + " " + __TIME__ + ")\n\n";
    // __DATE__ pads a one-digit day with a blank ("Apr  1 2026"): one blank is kept.
    const std::size_t doubleBlank = header.find("  ");
    // Only the first double blank is shortened. The text ahead of the date has none, so the match
    // is the date's; a double blank added earlier in the header would be hit instead.
    if (doubleBlank != std::string::npos) header.erase(doubleBlank, 1);
    return string2wstring(header) + L"\n\nUI created with https://www.wxwidgets.org";
}

void ShowAboutBox()
{
    AboutDlg dialog(g_pMyFrame.load());
    if (dialog.Create()) dialog.ShowModal();
}
