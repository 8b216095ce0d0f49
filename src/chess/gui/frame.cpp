#include "chess/gui/frame.h"

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/wx.h>

#include <chrono>
#include <mutex>

#include "chess/util/cpu_count.h"
#include "chess/board/notation/move_clipboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/reached_position_commands.h"
#include "chess/online/startup_message.h"
#include "chess/gui/variant_commands.h"
#include "chess/gui/service_wx.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/problems/tags.h"
#include "chess/registers/temporary/bucket_pools.h"
#include "chess/registers/global/global_registers.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

int AppInitCompleteEventType = 0;
int DisplayHeurSelDlgEventType = 0;
std::atomic<MyFrame*> g_pMyFrame{nullptr};

namespace {

// Posts to the frame are made under this mutex while the frame exists.
std::mutex s_mtxFramePosts;

constexpr const wchar_t* kReadingDefaultFile = L"Reading default file myChessProblems.cp...";

void PostToFrame(int eventType)
{
    std::lock_guard<std::mutex> lock(s_mtxFramePosts);
    if (MyFrame* frame = g_pMyFrame) wxQueueEvent(frame, new wxCommandEvent(eventType, 0));
}

const wchar_t* LangAnErrorOccurred() { return L"An error occurred"; }

// Messages of the problem reader during start-up wait until the window can show them: the
// worker must not wait for a box before the canvas exists.
int QueueReaderMessage(unsigned long, const std::wstring& text, const std::wstring& caption, unsigned int type)
{
    QueueStartupMessage(text, caption, static_cast<int>(type));
    return (type & 7) == 4 || (type & 7) == 3 ? IDNO : IDOK;
}

// 13. Reads the default problem file (created when missing) into the open file's list. Problems
// that cannot be read are kept by the list; a file that cannot be opened or read leaves it
// empty. The messages are shown when start-up ends; the file itself is not touched.
void ReadDefaultProblemFile(const std::wstring& fileName, std::atomic<bool>& stopRefresh)
{
    const auto previousHook = g_problemMessages.m_pfnMessageBox;
    g_problemMessages.m_pfnMessageBox = QueueReaderMessage;
    std::wstring error;
    try {
        TProblem::ReadProblems(fileName, problemsToSolve, g_csProblemsToSolve, true, true);
    } catch (const std::string& text) {
        error = string2wstring(text);
    } catch (const std::wstring& text) {
        error = text;
    } catch (const ChessException& e) {
        error = string2wstring(e.what());
    } catch (...) {
        QueueStartupMessage(L"Error reading file: " + fileName, LangInformationCaption(), MB_ICONINFORMATION);
    }
    g_problemMessages.m_pfnMessageBox = previousHook;
    stopRefresh = true;
    // The loading screen shows the final count: the periodic refresh may have painted last
    // while problems were still being read.
    InvalidateMainWindow(false);
    if (!error.empty()) {
        while (g_csProblemsToSolve.exchange(true)) {
        }
        problemsToSolve.Clear();
        g_csProblemsToSolve = false;
        QueueStartupMessage(error, LangAnErrorOccurred(), MB_ICONEXCLAMATION);
    } else if (problemsToSolve.WasReadWithErrors()) {
        QueueStartupMessage(problemsToSolve.ReadErrorsMessage(), LangAnErrorOccurred(), MB_ICONEXCLAMATION);
    }
}

// 15. The first problem of the list becomes current; an empty list gets one empty problem.
std::wstring MakeFirstProblemCurrent()
{
    if (problemsToSolve.m_mapProblems.empty()) {
        auto* problem = new TProblem(nullptr);
        problem->m_nId = 1;
        problemsToSolve.m_mapProblems[1] = problem;
        problem->SetKings();
        // A file read with errors keeps its name: what could not be read is written back to it.
        if (!problemsToSolve.WasReadWithErrors()) problemsToSolve.SetFilename(L"");
        SetCurrentProblem(1);
        UpdateCurrentChessboard(problem->GetChessboard(), false, false);
        BackupCurrentProblem(false);
        g_bForceLock = false;
        return L"";
    }
    TProblem* problem = problemsToSolve.m_mapProblems.begin()->second;
    SetCurrentProblem(problemsToSolve.m_mapProblems.begin()->first);
    UpdateCurrentChessboard(problem ? problem->GetChessboard() : nullptr, false, false);
    if (problem) {
        try {
            problem->GetChessboard()->PrepareFindMate(problem->m_nStipulationPlies, true, nullptr);
        } catch (...) {
            // The position is shown as it is; solving reports what is wrong with it.
        }
    }
    return L"Num. of problems in this file: " + std::to_wstring(problemsToSolve.m_mapProblems.size());
}

void CopyLineOfPlay(const TChessboard& node)
{
    CopyMoveLineToClipboard(node);
}

// The redo list belongs to the GUI thread: a move made by an engine thread is settled there.
void UpdateRedoStatusOfFrame(TMove move, int problemId)
{
    if (IsGuiThread()) {
        UpdateRedoStatus(move, problemId);
        return;
    }
    if (wxTheApp)
        wxTheApp->CallAfter([move, problemId] {
            UpdateRedoStatus(move, problemId);
            UpdateMenuVisibilityOfFrame();
        });
}

int DisplayHeurSelDlgOfFrame(TChessboard*, unsigned char, TMove*)
{
    MyFrame* frame = g_pMyFrame;
    return frame ? frame->DisplayHeurSelDlg() : 0;
}

}  // namespace

MyFrame::MyFrame(const wxString& title)
    : wxFrame(nullptr, ID_NEW_FILE, title, wxDefaultPosition, wxSize(740, 757),
              wxDEFAULT_FRAME_STYLE & ~wxRESIZE_BORDER)
{
    // 2.
    g_pMyFrame = this;
    if (AppInitCompleteEventType == 0) {
        AppInitCompleteEventType = wxNewEventType();
        DisplayHeurSelDlgEventType = wxNewEventType();
    }
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::OnClose, this);
    Bind(wxEventTypeTag<wxCommandEvent>(AppInitCompleteEventType), &MyFrame::OnAppInitComplete, this);
    Bind(wxEventTypeTag<wxCommandEvent>(DisplayHeurSelDlgEventType), &MyFrame::OnDisplayHeurSelDlg, this);
    // 3.
    wxInitAllImageHandlers();
    // 4. The worker runs before the status bar and the canvas exist.
    m_threadStartUp = std::thread(&MyFrame::wxMain);
    // 5-6.
    CreateStatusBar(1);
    SetStatusText(kReadingDefaultFile, 0);
    // The frame serves the layer's requests from now on; the canvas sets the title.
    SetGuiServiceWindows(this, nullptr);
    m_pCanvas = new MyCanvas(this);
    SetGuiServiceWindows(this, m_pCanvas);
    g_pfnUpdateMenuVisibility = UpdateMenuVisibilityOfFrame;
    g_pfnDisplayHeurSelDlg = DisplayHeurSelDlgOfFrame;
    g_pfnUpdateRedoStatus = UpdateRedoStatusOfFrame;
    g_pfnCopyMoveLineToClipboard = CopyLineOfPlay;
}

MyFrame::~MyFrame()
{
    g_bClosingApp = true;
    g_pfnUpdateMenuVisibility = nullptr;
    g_pfnDisplayHeurSelDlg = nullptr;
    g_pfnUpdateRedoStatus = nullptr;
    g_pfnCopyMoveLineToClipboard = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mtxFramePosts);
        g_pMyFrame = nullptr;
    }
    if (m_threadStartUp.joinable()) m_threadStartUp.join();
    StopAndJoinVariantAnimation();
    SetGuiServiceWindows(nullptr, nullptr);
}

void MyFrame::wxMain()
{
    // 1-2.
    g_nPrologueGuard = PROLOGUE_GUARD_VALUE;
    g_lCurrentLanguage = 1;
    GetIniFileName();
    const std::wstring directory = g_wszCurrentDir.load();
    // 3. The start-up message of the maker's server.
    TarnwickInit();
    // 4. The registry of the precalculated mate data lives as long as this worker.
    TGlobalRegisters registry;
    g_globalRegisters = &registry;
    // 5-6.
    InitializeSetsTags();
    InitCombinedRegisterBucketPools();
    // 7-10.
    g_sChessGUILogFileName = directory + L"ravivOvE.log";
    g_sModuleFileName = L"TWK";
    GetOptionsFromIni();
    ApplyThreadCountRule(g_nCPUs, g_nTotalCPUs);
    WriteLog("Program opened (%s)", wstring2string(g_sModuleFileName).c_str());
    // 11-14. The file, with the canvas repainted while it loads.
    const std::wstring fileName = directory + L"myChessProblems.cp";
    std::atomic<bool> stopRefresh{false};
    std::thread refresh(CanvasRefreshThread, 200, &stopRefresh);
    ReadDefaultProblemFile(fileName, stopRefresh);
    stopRefresh = true;
    refresh.join();
    // 15-17.
    const std::wstring status = MakeFirstProblemCurrent();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    g_bAppInitialized = true;
    g_bForceLock = false;
    // 18-19. The frame builds its menu, then the canvas shows itself.
    PostToFrame(AppInitCompleteEventType);
    while (g_pMyCanvas.load() == nullptr && !g_bClosingApp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    UpdateProgressInfo(status.c_str());
    ShowQueuedStartupMessages();
    // 20. Idle until the window closes.
    while (!g_bClosingApp) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // 21. The close has waited for every engine thread: the registers can go.
    registry.clear(false, 0);
    g_globalRegisters = nullptr;
}

void MyFrame::OnAppInitComplete(wxCommandEvent& event)
{
    if (GetStatusBar() && GetStatusBar()->GetStatusText(0) == kReadingDefaultFile) SetStatusText(L"", 0);
    BackupCurrentProblem(false);
    // The title names the file that start-up opened.
    if (!problemsToSolve.m_wstrFileName.empty()) SetTitle(GetTitle() + L" - " + problemsToSolve.m_wstrFileName);
    InitMenu();
    UpdateMenuVisibilityOfFrame();
    if (m_pCanvas) m_pCanvas->OnAppInitComplete(event);
}

void MyFrame::InitMenu()
{
    if (GetMenuBar()) return;
    auto* file = new wxMenu;
    file->Append(ID_EXIT, "E&xit\tAlt-X", "Quit this program");
    auto* problem = new wxMenu;
    problem->Append(ID_PROBLEM_SOLVE, "Solve\tF5", "Solve current problem (find single solution)");
    problem->Append(ID_PROBLEM_SOLVE_ALL_SOLUTIONS,
                    "Find all solutions (right click on Start button)\tShift+F5",
                    "Solve current problem (find all solutions)");
    problem->Append(ID_STOP_SOLVING, "Stop solving");
    problem->Append(ID_PAUSE_SOLVING, "Pause solving");
    problem->Append(ID_CONTINUE_SOLVING, "Resume solving");
    auto* variant = new wxMenu;
    variant->Append(ID_SAVE_AS_MAIN_VARIANT, "Save moves as main variant");
    variant->Append(ID_SAVE_AS_VARIANT, "Save moves as variant...");
    variant->AppendSeparator();
    variant->Append(ID_SHOW_MAIN_VARIANT_MENU, "Show main variant");
    variant->Append(ID_SHOW_VARIANT_MENU, "Show variant...");
    variant->AppendSeparator();
    variant->Append(ID_ANIMATE_MAIN_VARIANT_MENU, "Animate main variant");
    variant->Append(ID_ANIMATE_VARIANT_MENU, "Animate variant...");
    variant->Append(ID_STOP_VARIANT_ANIMATION, "Stop variant animation");
    variant->AppendSeparator();
    variant->Append(ID_REMOVE_VARIANT_MENU, "Remove variant...");
    variant->Append(ID_RENAME_CURRENT_VARIANT, "Rename current variant...");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(problem, "P&roblem");
    bar->Append(variant, "&Variant");
    AppendReachedPositionCommands(*this, *problem, *bar);
    SetMenuBar(bar);
    // The variant commands; those that need a name open the canvas's variants combo.
    const auto combo = [this](unsigned char mode) {
        g_nVariantsComboMode = mode;
        if (m_pCanvas) m_pCanvas->CreateVariantsCombo();
    };
    Bind(wxEVT_MENU, [](wxCommandEvent&) { SaveAsMainVariant(); }, ID_SAVE_AS_MAIN_VARIANT);
    Bind(wxEVT_MENU, [combo](wxCommandEvent&) { combo(0); }, ID_SAVE_AS_VARIANT);
    Bind(wxEVT_MENU, [](wxCommandEvent&) { ShowMainVariant(true, true, true); }, ID_SHOW_MAIN_VARIANT_MENU);
    Bind(wxEVT_MENU, [combo](wxCommandEvent&) { combo(1); }, ID_SHOW_VARIANT_MENU);
    Bind(wxEVT_MENU, [](wxCommandEvent&) { StartAnimateMainVariantThreadProc(); }, ID_ANIMATE_MAIN_VARIANT_MENU);
    Bind(wxEVT_MENU, [combo](wxCommandEvent&) { combo(2); }, ID_ANIMATE_VARIANT_MENU);
    Bind(wxEVT_MENU, [](wxCommandEvent&) {
        if (g_bVariantAnimationPending) g_bStopAnimateVariant = true;
    }, ID_STOP_VARIANT_ANIMATION);
    Bind(wxEVT_MENU, [combo](wxCommandEvent&) { combo(3); }, ID_REMOVE_VARIANT_MENU);
    Bind(wxEVT_MENU, [combo](wxCommandEvent&) {
        if (IsVariantRenameEnabled(GetCurrentProblem())) {
            combo(4);
            return;
        }
        MessageBoxWxW(hMainWindow,
                      L"Cannot rename current variant: moves made on chessboard don't belong to a variant that can "
                      L"be renamed.",
                      LangInformationCaption(), MB_ICONINFORMATION);
    }, ID_RENAME_CURRENT_VARIANT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(false); }, ID_EXIT);
    Bind(wxEVT_MENU, [](wxCommandEvent&) { SolveCurrentProblem(false, 0); }, ID_PROBLEM_SOLVE);
    Bind(wxEVT_MENU, [](wxCommandEvent&) { SolveCurrentProblem(true, 0); }, ID_PROBLEM_SOLVE_ALL_SOLUTIONS);
    Bind(wxEVT_MENU, [](wxCommandEvent&) {
        g_bRegressionTestsPending = false;
        StopSolvingCurrentProblem();
    }, ID_STOP_SOLVING);
    Bind(wxEVT_MENU, [](wxCommandEvent&) { PauseSolvingCurrentProblem(false); }, ID_PAUSE_SOLVING);
    Bind(wxEVT_MENU, [](wxCommandEvent&) { ContinueSolvingCurrentProblem(); }, ID_CONTINUE_SOLVING);
}

void UpdateMenuVisibilityOfFrame()
{
    if (!IsGuiThread()) {
        if (wxTheApp) wxTheApp->CallAfter([] { UpdateMenuVisibilityOfFrame(); });
        return;
    }
    MyFrame* frame = g_pMyFrame;
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar) return;
    const bool running = IsCurrentProblemRunning();
    const TProblem* problem = GetCurrentProblem();
    const bool paused = running && problem && problem->m_nStopLevel.load() == 1;
    bar->Enable(ID_PROBLEM_SOLVE, problem && !running);
    bar->Enable(ID_PROBLEM_SOLVE_ALL_SOLUTIONS, problem && !running);
    bar->Enable(ID_STOP_SOLVING, running || g_bShowWholeSolution || g_bVariantAnimationPending);
    bar->Enable(ID_PAUSE_SOLVING, running && !paused);
    bar->Enable(ID_CONTINUE_SOLVING, paused || g_bShowWholeSolution >= 2 || g_bVariantAnimationPending >= 2);
    // The variant commands: never while solving or animating; stopping only while animating.
    const bool free = !running && !g_bRegressionTestsPending && g_bVariantAnimationPending == 0;
    const TChessboard* shown = g_pCurrentChessboard.load();
    const bool moved = shown && shown->m_nPliesLeft < shown->m_nTaskPlies;
    const bool variants = problem && !problem->m_variants.empty();
    const bool main = problem && problem->GetMainVariant() != nullptr;
    for (int id : {ID_SAVE_AS_MAIN_VARIANT, ID_SAVE_AS_VARIANT}) bar->Enable(id, moved && free);
    for (int id : {ID_SHOW_MAIN_VARIANT_MENU, ID_ANIMATE_MAIN_VARIANT_MENU}) bar->Enable(id, main && free);
    for (int id : {ID_SHOW_VARIANT_MENU, ID_ANIMATE_VARIANT_MENU, ID_REMOVE_VARIANT_MENU, ID_RENAME_CURRENT_VARIANT})
        bar->Enable(id, variants && free);
    bar->Enable(ID_STOP_VARIANT_ANIMATION, g_bVariantAnimationPending != 0);
    UpdateReachedPositionCommands(*bar);
}

void MyFrame::OnClose(wxCloseEvent& event)
{
    // 1. Nothing closes during start-up, nor against the user's answer: a changed problem is
    // saved or discarded first (a cancelled or declined save keeps the window), then running
    // jobs are confirmed.
    if (!g_bAppInitialized || AskIfSaveChanges(false) == 1 || !CanClose_AskAboutPendingThreads()) {
        if (event.CanVeto()) {
            event.Veto();
            return;
        }
    }
    // 2-3. Every job is stopped and its thread waited for, the window served meanwhile.
    g_bClosingApp = true;
    g_bRegressionTestsPending = false;
    StopAllThreads(false);
    WaitForAllEngineThreads();
    JoinRegressionTestsThread();
    StopAndJoinVariantAnimation();
    // 6-7. The problems go, then the window.
    SetCurrentProblem(0);
    g_pCurrentChessboard = nullptr;
    problemsToSolve.Clear();
    Destroy();
}

int MyFrame::ShowHeurSelDlg()
{
    // The heuristics-selection dialog is not part of the program yet: the request is answered
    // as a dialog that could not be built.
    return 0;
}

int MyFrame::DisplayHeurSelDlg()
{
    if (IsGuiThread()) {
        ++g_nOpenDialogsCount;
        const int result = ShowHeurSelDlg();
        --g_nOpenDialogsCount;
        return result;
    }
    m_bHeurSelDlgDone.exchange(0);
    PostToFrame(DisplayHeurSelDlgEventType);
    while (m_bHeurSelDlgDone.load() == 0) {
        if (g_bClosingApp) return 0;
        std::this_thread::yield();
    }
    return m_nHeurSelDlgResult.load();
}

void MyFrame::OnDisplayHeurSelDlg(wxCommandEvent&)
{
    ++g_nOpenDialogsCount;
    const int result = ShowHeurSelDlg();
    --g_nOpenDialogsCount;
    m_nHeurSelDlgResult.exchange(result);
    m_bHeurSelDlgDone.exchange(1);
}
