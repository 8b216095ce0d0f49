#include "chess/gui/frame.h"

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "chess/util/cpu_count.h"
#include "chess/board/notation/move_clipboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/dialog_texts.h"
#include "chess/gui/heuristics_dialog.h"
#include "chess/gui/position_commands.h"
#include "chess/gui/precalc_commands.h"
#include "chess/gui/small_dialogs.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/gui/reached_position_commands.h"
#include "chess/online/lichess_client.h"
#include "chess/online/online_settings.h"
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
#include "chess/util/instance_lock.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/gui/script_runner.h"
#include "chess/problems/search_problems.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

int AppInitCompleteEventType = 0;
int DisplayHeurSelDlgEventType = 0;
std::atomic<MyFrame*> g_pMyFrame{nullptr};

namespace {

// The start-up worker's request to close the window when start-up cannot go on.
int StartUpFailedEventType = 0;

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

// Reads the default problem file (created when missing) into the open file's list. Problems
// that cannot be read are kept by the list; a file that cannot be opened or read leaves it
// empty. The messages are shown when start-up ends; the file itself is not touched.
void ReadDefaultProblemFile(const std::wstring& fileName, std::atomic<bool>& stopRefresh)
{
    const auto previousHook = g_problemMessages.m_pfnMessageBox;
    g_problemMessages.m_pfnMessageBox = QueueReaderMessage;
    std::wstring error;
    try {
        TProblem::ReadProblems(fileName, problemsToSolve, g_csProblemsToSolve, true, true);
    } catch (...) {
        if (const auto failure = ProblemFileReadFailure())
            error = *failure;
        else
            QueueStartupMessage(L"Error reading file: " + fileName, LangInformationCaption(),
                                MB_ICONINFORMATION);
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

// The first problem of the list becomes current; an empty list gets one empty problem.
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
    // The first problem is the first one viewed (no command runs before start-up ends).
    AddToNavigationHistory(problemsToSolve.m_mapProblems.begin()->first);
    // Backed up before start-up ends, so that no close or command sees it changed.
    BackupCurrentProblem(false);
    UpdateCurrentChessboard(problem ? problem->GetChessboard() : nullptr, false, false);
    if (problem) {
        try {
            problem->GetChessboard()->PrepareFindMate(problem->m_nHalfMoves, true, nullptr);
        } catch (...) {
            // The position is shown as it is; solving reports what is wrong with it.
        }
    }
    std::wstring text = L"Num. of problems in this file: " + std::to_wstring(problemsToSolve.m_mapProblems.size());
    return AppendFindProblemsInfo(text, true);
}

// The line of play a search thread copies on request, written as the moves panel writes it.
void CopyLineOfPlay(const TChessboard& node)
{
    CopyTextToClipboard(MovesMadeAsString(false, &node));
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

// The window keeps the lists of moves taken back; a search's set-up and the start of position
// setting empty one.
void ForgetMovesTakenBack(int problemId) { g_mapMovedBack[problemId].clear(); }

// The heuristics dialog of the engine's request, on the main frame.
int DisplayHeurSelDlg()
{
    MyFrame* frame = g_pMyFrame;
    return frame ? frame->DisplayHeurSelDlg() : 0;
}

// The register commands' open dialog takes only the extension.
std::wstring OpenTmpRegFileName(const wchar_t* ext) { return _GetOpenFileName(ext, nullptr); }

}  // namespace

// The window keeps the toolkit's resize border: on a screen lower than its 757 pixels it is made
// to fit the work area (FitToScreen), and a larger window gives the board more room.
MyFrame::MyFrame(const wxString& title)
    : wxFrame(nullptr, ID_NEW_FILE, title, wxDefaultPosition, wxSize(740, 757), wxDEFAULT_FRAME_STYLE)
{
    g_pMyFrame = this;
    if (AppInitCompleteEventType == 0) {
        AppInitCompleteEventType = wxNewEventType();
        DisplayHeurSelDlgEventType = wxNewEventType();
        StartUpFailedEventType = wxNewEventType();
    }
    // The frame's events are bound here, and its menu commands by InitMenu from the command
    // table, instead of a static event table: the one table gives each command its label, its
    // help and its handler, so the menu and the commands it reaches cannot drift apart, and the
    // custom event types exist only once the application runs. So the frame overrides neither
    // GetEventTable nor GetEventHashTable, and PrepareDC keeps the toolkit's own, which does
    // nothing for a window that does not scroll. The layer's title and status requests from
    // other threads are served by the GUI-service dispatcher (service_wx.h), which outlives the
    // window.
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::OnClose, this);
    Bind(wxEventTypeTag<wxCommandEvent>(AppInitCompleteEventType), &MyFrame::OnAppInitComplete, this);
    Bind(wxEventTypeTag<wxCommandEvent>(DisplayHeurSelDlgEventType), &MyFrame::OnDisplayHeurSelDlg, this);
    // Nothing has started that a close would have to stop: the window says why and goes.
    Bind(wxEventTypeTag<wxCommandEvent>(StartUpFailedEventType), [this](wxCommandEvent&) {
        ShowQueuedStartupMessages();
        Destroy();
    });
    // The commands of the canvas's context menus are the frame's, as the commands of its menu
    // bar are: the canvas pops the menus up, and their commands come on to the frame.
    for (const TMenuCommand& command : GetContextMenuCommands())
        Bind(wxEVT_MENU, [handler = command.m_pfnHandler](wxCommandEvent&) { handler(); }, command.m_nId);
    wxInitAllImageHandlers();
    // The worker runs before the status bar and the canvas exist.
    m_threadStartUp = std::thread(&MyFrame::wxMain);
    CreateStatusBar(1);
    SetStatusText(kReadingDefaultFile, 0);
    // The frame serves the layer's requests from now on; the canvas sets the title.
    SetGuiServiceWindows(this, nullptr);
    m_pCanvas = new MyCanvas(this);
    SetGuiServiceWindows(this, m_pCanvas);
    FitToScreen();
    g_pfnUpdateMenuVisibility = UpdateMenuVisibilityOfFrame;
    g_pfnDisplayHeurSelDlg = ::DisplayHeurSelDlg;
    g_tmpRegCommandServices.m_pfnSaveDialog = SaveTmpRegisterDlgBox;
    g_tmpRegCommandServices.m_pfnSaveFileName = _GetSaveFileName;
    g_tmpRegCommandServices.m_pfnOpenFileName = OpenTmpRegFileName;
    g_pfnUpdateRedoStatus = UpdateRedoStatusOfFrame;
    g_pfnCopyMoveLineToClipboard = CopyLineOfPlay;
    g_pfnShowMainVariant = ShowMainVariant;
    g_pfnForgetMovesTakenBack = ForgetMovesTakenBack;
    g_pfnShowBoardInfo = BoardInfo2ProgressInfo;
    g_pfnStopTWScript = StopTWScript;
    g_pfnBackupCurrentProblem = BackupCurrentProblem;
}

MyFrame::~MyFrame()
{
    g_bClosingApp = true;
    // A tablebase look-up still running on its own thread ends before the process does (its
    // network library would be torn down under it); a server that does not answer is not
    // waited for longer than two seconds.
    for (int ms = 0; ms < 2000 && g_bLiChessCallPending.load() != 0; ++ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_pfnUpdateMenuVisibility = nullptr;
    g_pfnDisplayHeurSelDlg = nullptr;
    g_tmpRegCommandServices.m_pfnSaveDialog = nullptr;
    g_tmpRegCommandServices.m_pfnSaveFileName = nullptr;
    g_tmpRegCommandServices.m_pfnOpenFileName = nullptr;
    g_pfnUpdateRedoStatus = nullptr;
    g_pfnCopyMoveLineToClipboard = nullptr;
    g_pfnShowMainVariant = nullptr;
    g_pfnForgetMovesTakenBack = nullptr;
    g_pfnShowBoardInfo = nullptr;
    g_pfnStopTWScript = nullptr;
    g_pfnBackupCurrentProblem = nullptr;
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
    // The start gate of the bucket pools' filling threads, opened as the worker's first step.
    // Nothing waits on it now: the pools are not filled ahead of use, since filling them would
    // make every start of the program, an idle window and each window test allocate some 4
    // million buckets (about 3.4 GB on a machine of 15 GiB or more) before anything is solved.
    // The pools fill with the buckets the registers give back instead.
    g_nPrologueGuard = PROLOGUE_GUARD_VALUE;
    g_lCurrentLanguage = 1;
    try {
        GetIniFileName();
    } catch (const std::exception& e) {
        // The options, the problem file and the registers all lie in the working directory:
        // without it there is nothing to start on. The window tells why it closes.
        QueueStartupMessage(L"The working directory cannot be read (" + string2wstring(e.what()) +
                                L").\nThe program closes.",
                            LangAnErrorOccurred(), MB_ICONEXCLAMATION);
        PostToFrame(StartUpFailedEventType);
        return;
    }
    const std::wstring directory = g_wszCurrentDir.load();
    // The registry of the precalculated mate data lives as long as this worker.
    TGlobalRegisters registry;
    g_globalRegisters = &registry;
    InitializeSetsTags();
    InitCombinedRegisterBucketPools();
    g_sChessGUILogFileName = directory + L"ravivOvE.log";
    g_sModuleFileName = L"TWK";
    GetOptionsFromIni();
    // Another instance working in this folder is told of as the options ask.
    const std::wstring instanceNote = WarnAboutSecondInstance(directory);
    // The tablebase client starts on the default host: another host of the options reconnects it.
    if (g_sTablebaseHost != TABLEBASE_HOST) TChessboard::s_liChess.Connect(g_sTablebaseHost.c_str());
    // The start-up message of the maker's server, whose host the options name.
    TarnwickInit();
    ApplyThreadCountRule(g_nCPUs, g_nTotalCPUs);
    WriteLog("Program opened (%s)", wstring2string(g_sModuleFileName).c_str());
    WarnAboutReleaseWithAsserts();
    InitSignum();
    // The file, with the canvas repainted while it loads.
    const std::wstring fileName = directory + L"myChessProblems.cp";
    std::atomic<bool> stopRefresh{false};
    std::thread refresh(CanvasRefreshThread, 200, &stopRefresh);
    ReadDefaultProblemFile(fileName, stopRefresh);
    stopRefresh = true;
    refresh.join();
    const std::wstring status = MakeFirstProblemCurrent();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    g_bAppInitialized = true;
    g_bForceLock = false;
    // The frame builds its menu, then the canvas shows itself.
    PostToFrame(AppInitCompleteEventType);
    while (g_pMyCanvas.load() == nullptr && !g_bClosingApp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    UpdateProgressInfo((instanceNote.empty() ? status : instanceNote + L" " + status).c_str());
    ShowQueuedStartupMessages();
    // Idle until the window closes.
    while (!g_bClosingApp) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The close has waited for every engine thread: the registers can go.
    registry.clear(false, 0);
    g_globalRegisters = nullptr;
}

void MyFrame::OnAppInitComplete(wxCommandEvent& event)
{
    // Only the loading text is cleared. The worker's status texts reach the window through the
    // service's own event handler, not the frame's, and the toolkit need not serve the two in
    // the order they were posted: the text the worker sets as start-up ends may already stand
    // here, and cleared, the window would start with no word of the file.
    if (GetStatusBar() && GetStatusBar()->GetStatusText(0) == kReadingDefaultFile) SetStatusText(L"", 0);
    InitMenu();
    UpdateMenuVisibilityOfFrame();
    if (m_pCanvas) m_pCanvas->OnAppInitComplete(event);
}

void MyFrame::FitToScreen()
{
    if (!m_pCanvas) return;
    // At the opening size the canvas has its smallest board (50-pixel squares) and its controls
    // at their first places: the window never gets smaller than what shows all of them, with
    // room below the start button for the register's size. A larger window gives the board
    // the room (the canvas lays itself out again at each size).
    wxSize content(0, 0);
    for (const wxWindow* child : m_pCanvas->GetChildren()) {
        const wxRect place = child->GetRect();
        content.x = std::max(content.x, place.GetRight() + 1);
        content.y = std::max(content.y, place.GetBottom() + 1);
    }
    // The right-hand panel keeps its whole width, so that the buttons beside the widest move
    // stay inside the window.
    SetMinClientSize(wxSize(std::max(content.x + 10, TCanvasGeometry{}.Width()), content.y + 30));
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxSize size = GetSize();
    if (size.x > screen.width || size.y > screen.height)
        SetSize(std::max(std::min(size.x, screen.width), GetMinSize().x),
                std::max(std::min(size.y, screen.height), GetMinSize().y));
}

void MyFrame::InitMenu()
{
    if (GetMenuBar()) return;
    auto* bar = new wxMenuBar;
    for (const TMenuDefinition& definition : GetMenuTable()) {
        auto* menu = new wxMenu;
        for (const TMenuCommand& command : definition.m_vecCommands) {
            if (command.m_nId == 0) {
                menu->AppendSeparator();
                continue;
            }
            menu->Append(command.m_nId, wxString::FromUTF8(command.m_szLabel), wxString::FromUTF8(command.m_szHelp));
            if (command.m_pfnHandler)
                Bind(wxEVT_MENU, [handler = command.m_pfnHandler](wxCommandEvent&) { handler(); }, command.m_nId);
        }
        bar->Append(menu, definition.m_szTitle);
    }
    SetMenuBar(bar);
    // The menu bar takes its height from the client area.
    FitToScreen();
    InstallReachedPositionServices();
}

namespace {

// Whether the shown board has Black to move, in check and without a legal move: a whole main
// variant shown up to there has ended. The test lifts the black king for a moment, as the
// engine's test of the same node does, so it runs under the paint lock. This thread may hold
// that lock already (an event served inside a paint): the lock is then only tried, and the
// line counts as going on; the job that ends it refreshes the menu again.
bool IsShownLineAtMate(const TChessboard& shown)
{
    if (shown.IsWhiteToMove() || shown.m_chBlackKingChecker == NO_SQUARE) return false;
    std::unique_lock<std::mutex> paint(csWMPaint, std::try_to_lock);
    if (!paint.owns_lock()) return false;
    try {
        return !shown.FindOneValidMove4BlackWhenChecked();
    } catch (...) {
        return false;
    }
}

}  // namespace

void UpdateMenuVisibilityOfFrame()
{
    if (!IsGuiThread()) {
        if (wxTheApp) wxTheApp->CallAfter([] { UpdateMenuVisibilityOfFrame(); });
        return;
    }
    MyFrame* frame = g_pMyFrame;
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    const TChessboard* shown = g_pCurrentChessboard.load();
    if (!bar || !g_bAppInitialized || !shown) return;
    TProblem* problem = GetCurrentProblem();
    const bool R = IsCurrentProblemRunning() || g_bRegressionTestsPending;
    unsigned char S = g_bShowWholeSolution;
    if (S == 1 && IsShownLineAtMate(*shown)) S = 0;
    const unsigned char A = g_bVariantAnimationPending;
    // A script is a running job too, though what it solves may be no problem shown (its
    // short-mate check solves copies): Stop ends it, and nothing that needs the program idle
    // (a solve among them) starts beside it. Only the current problem's job, a chain or an
    // animation can be paused: a shown problem under a script's check runs no job of its own.
    const bool checked = problem && IsProblemCheckedByBatch(problem->m_nId);
    const bool pausable = (R && !checked) || S != 0 || A != 0;
    const bool busy = pausable || bThreadTWScriptRunning;
    const bool idle = !busy;
    const bool W = shown->IsWhiteToMove();
    const bool Z = shown->m_nPliesLeft == 0;
    const bool L = shown->m_nPliesLeft < shown->m_nTaskPlies;
    const bool M = !R && problem && shown != problem->GetChessboard();
    const bool B = !R && problem && !g_mapMovedBack[problem->m_nId].empty();
    const bool P = problem && problem->m_nStopLevel.load() == 1 && problem->m_shStopThread.load() == TProblem::ALL_THREADS;
    const bool T = problem && !problem->m_wstrPinnedTmpReg.empty();
    const bool V = problem && !problem->m_variants.empty();
    const bool MV = problem && problem->GetMainVariant() != nullptr;
    const auto enable = [bar](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (bar->FindItem(id)) bar->Enable(id, on);
    };
    enable({ID_FILE_SAVE}, IsDirty());
    enable({ID_UNDO}, !IsUndoStackEmpty() && (idle || OnlyDescAndOrTagsDifferOnTopOfUndoStack<false>()));
    enable({ID_REDO}, !IsRedoStackEmpty() && (idle || OnlyDescAndOrTagsDifferOnTopOfUndoStack<true>()));
    enable({ID_SWITCH_POS_SETTING_MODE, ID_INC_STIPULATION, ID_INC_STIPULATION_BY_10, ID_DEC_STIPULATION,
            ID_DEC_STIPULATION_BY_10},
           idle);
    enable({ID_COPY_MOVES_SHORT, ID_COPY_MOVES_FULL}, M && idle);
    enable({ID_COPY_VARIANTS_SHORT, ID_COPY_VARIANTS_FULL}, V);
    enable({ID_PROBLEM_SOLVE}, W && idle);
    enable({ID_SOLVE_IN_HYBRID_BRUTE_FORCE, ID_SOLVE_IN_BRUTE_FORCE}, W && !L && idle);
    enable({ID_PROBLEM_SOLVE_ALL_SOLUTIONS}, W && idle);
    enable({ID_BLACK_DEFENCE, ID_BLACK_DEFENCE_THOROUGH}, !W && !Z && idle);
    // "Solve" and "Find best defence for black" both carry F5, and only one of them is enabled.
    // The toolkit offers the key to the item whose accelerator was registered first and drops it
    // when that item is disabled: the other item's accelerator is registered anew (by setting
    // its label again) so that the key reaches the item of the side to move.
    static int s_nF5Item = ID_PROBLEM_SOLVE;
    if (const int f5Item = W ? ID_PROBLEM_SOLVE : ID_BLACK_DEFENCE; f5Item != s_nF5Item)
        if (wxMenuItem* other = bar->FindItem(W ? ID_BLACK_DEFENCE : ID_PROBLEM_SOLVE)) {
            other->SetItemLabel(other->GetItemLabel());
            s_nF5Item = f5Item;
        }
    enable({ID_SOLVE_AND_SHOW_WHOLE_MAIN_VARIANT}, !Z && idle);
    enable({ID_SHOW_SETTINGS_OF_CURRENT_ANALYSIS}, R && !L);
    enable({ID_STOP_SOLVING}, busy);
    enable({ID_PAUSE_SOLVING}, pausable && !P && S != 2 && A != 2);
    enable({ID_CONTINUE_SOLVING}, pausable && (P || S == 2 || A == 2));
    enable({ID_FIND_NEXT, ID_FIND_PREVIOUS}, !searchInfo.m_setProblemIds.empty());
    enable({ID_MOVE_BACK}, M && idle);
    enable({ID_REDO_MOVE}, B && idle);
    enable({ID_COMMENT_LAST_MOVE}, L && idle);
    enable({ID_PREVIOUS_PROBLEM}, problem && !problemsToSolve.m_mapProblems.empty() &&
                                      problemsToSolve.m_mapProblems.begin()->first != problem->m_nId);
    enable({ID_PREVIOUSLY_VIEWED_PROBLEM}, g_lNavigationHistoryCurrentPos > 0);
    enable({ID_RETURN_FROM_CTRL_MINUS},
           g_lNavigationHistoryCurrentPos + 1 < static_cast<long>(g_vecNavigationHistory.size()));
    enable({ID_SORT_INDICATIONS}, idle);
    enable({ID_SELECT_HEUR_AND_FIND_SOLUTION, ID_SELECT_HEUR_AND_FIND_ALL_SOLUTIONS}, W && idle);
    enable({ID_TEMP_REG_CLEAR}, idle);
    enable({ID_TEMP_REG_SAVE_AND_PIN}, !(R && !P) && !T && S == 0 && A == 0);
    enable({ID_TEMP_REG_UNPIN}, T);
    enable({ID_TEMP_REG_SAVE, ID_TEMP_REG_SAVE_AS}, !(R && !P) && S == 0 && A == 0);
    enable({ID_TEMP_REG_READ, ID_TEMP_REG_READ_FROM}, idle);
    enable({ID_RUN_REGRESSION_TEST, ID_RUN_SHORT_REGRESSION_TEST}, idle);
    enable({ID_NEXT_PRECALC_POS, ID_PREVIOUS_PRECALC_POS, ID_SHOW_NEXT_MAX_HASH_N, ID_SHOW_PREV_MAX_HASH_N,
            ID_PASTE_POS_INDEX},
           idle);
    enable({ID_SAVE_AS_VARIANT, ID_SAVE_AS_MAIN_VARIANT}, L && !R && A == 0);
    enable({ID_SHOW_MAIN_VARIANT_MENU, ID_ANIMATE_MAIN_VARIANT_MENU}, MV && !R && A == 0);
    enable({ID_STOP_VARIANT_ANIMATION}, A != 0);
    enable({ID_SHOW_VARIANT_MENU, ID_ANIMATE_VARIANT_MENU, ID_REMOVE_VARIANT_MENU, ID_RENAME_CURRENT_VARIANT},
           V && !R && A == 0);
    // A command the program cannot carry out yet stays disabled.
    for (const TMenuDefinition& menu : GetMenuTable())
        for (const TMenuCommand& command : menu.m_vecCommands)
            if (command.m_nId != 0 && !command.m_pfnHandler) bar->Enable(command.m_nId, false);
}

void MyFrame::OnClose(wxCloseEvent& event)
{
    // Nothing closes during start-up, nor against the user's answer: a changed problem is
    // saved or discarded first (a save cancelled, failed or refused keeps the window; one the
    // user declines because the file holds the position already counts as done), then running
    // jobs are confirmed. A close that cannot be vetoed is refused all the same, the window left
    // open: during start-up the worker may still be reading the problem file and making its
    // first problem current without the list's lock, so freeing the problems now would pull
    // them from under it, and later a forced close would throw away the change or stop the
    // search that the user has just chosen to keep.
    if (!g_bAppInitialized || !CanClose()) {
        if (event.CanVeto()) event.Veto();
        return;
    }
    // Every job is stopped and its thread waited for, the window served meanwhile.
    g_bClosingApp = true;
    StopAndJoinProblemJobs();
    JoinTWScriptThread();
    // The problems go, then the window.
    SetCurrentProblem(0);
    g_pCurrentChessboard = nullptr;
    problemsToSolve.Clear();
    Destroy();
}

void MyFrame::OnShowNextMaxHashN(bool previous)
{
    TProblem* problem = GetCurrentProblem();
    const TChessboard* shown = problem ? problem->GetCurrentChessboard() : nullptr;
    if (!shown || shown->m_nPliesLeft != problem->m_nHalfMoves) {
        MessageBoxWxW(hMainWindow, L"This functionality is available only at the starting position of a problem.",
                      LangInformationCaption(), MB_ICONINFORMATION);
        return;
    }
    AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
    ShowPrecalcMaxMate(hMainWindow, previous);
}

int MyFrame::ShowHeurSelDlg()
{
    HeurSelDlg dialog(this);
    if (!dialog.Create()) return 0;
    return dialog.ShowModal() == wxID_OK ? 1 : 0;
}

int MyFrame::DisplayHeurSelDlg()
{
    if (IsGuiThread()) return ShowHeurSelDlg();
    m_bHeurSelDlgDone.exchange(0);
    PostToFrame(DisplayHeurSelDlgEventType);
    while (m_bHeurSelDlgDone.load() == 0) {
        // A close accepted meanwhile ends the wait with the dialog's cancel: the close waits
        // for this engine thread, and the event that would show the dialog may never be
        // served once the frame is being destroyed.
        if (g_bClosingApp) return 0;
        std::this_thread::yield();
    }
    return m_nHeurSelDlgResult.load();
}

void MyFrame::OnDisplayHeurSelDlg(wxCommandEvent&)
{
    const int result = ShowHeurSelDlg();
    m_nHeurSelDlgResult.exchange(result);
    m_bHeurSelDlgDone.exchange(1);
}
