#include "chess/control/engine_callbacks.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/move_clipboard.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/spin_guard.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

std::map<int, std::set<TMove>> g_mapAllSolutionsFound;
std::map<int, std::wstring> g_mapAllSolutionsPreview;
std::recursive_mutex g_csPartialSolutionFoundCallback;
std::atomic<int16_t> g_nProgressCallbackThread{-1};
std::atomic<uint64_t> AnimateSolutionMove_pending{0};
TChessboard* g_pChessboardForHeurSelDialogBox = nullptr;
unsigned char g_nMovesForHeurSelDialogBox = 0;
TMove* g_pMovesForHeurSelDialogBox = nullptr;
int (*g_pfnDisplayHeurSelDlg)() = nullptr;
void (*g_pfnUpdateRedoStatus)(TMove, int) = nullptr;
std::atomic<int32_t> g_bShowingVariantPending{0};

std::map<int, unsigned> g_mapProblemTime;
std::atomic<bool> g_csAccessMapProblemTime{false};
TSpecialHeuristicsBackup g_selectedHeuristics;
TSpecialHeuristicsBackup g_lastSelectedHeuristics;

namespace {

// Guards the two records of the heuristics chosen in the dialog: a job's start forgets the
// choice while another problem's engine thread may be reading it.
std::mutex s_csSelectedHeuristics;

// Held while the displayed board and the current problem's board change together, and while
// both are read; nothing is called under it.
std::mutex s_csShownBoards;

// The open file and the problem the last board switch was made for.
uint64_t s_nLastOpenedFile = UINT64_MAX;
TProblem* s_pLastProblem = nullptr;

// Loads the problem's pinned temporary-register file (a plain name inside
// SavedTmpRegisterData/) quietly, also while the problem is being solved.
void LoadPinnedRegisterFile(TProblem& problem)
{
    if (problem.m_wstrPinnedTmpReg.empty()) return;
    LoadTmpRegFile(&problem, problem.m_wstrPinnedTmpReg, true);
}

// Pieces on the board, kings included.
int MenOn(const TChessboard& board)
{
    int men = 2;
    for (unsigned char count : board.m_arPieceCount) men += count;
    return men;
}

// The FEN code with every blank written as '_', as the tablebase keys are written.
std::string UnderscoredFEN(const TChessboard& board)
{
    std::string text = board.GetFENCode(false);
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

}  // namespace

void PartialSolutionFoundCallback(TMove move, const char* text, int32_t problemId, const wchar_t*)
{
    std::lock_guard<std::recursive_mutex> lock(g_csPartialSolutionFoundCallback);
    std::wstring& preview = g_mapAllSolutionsPreview[problemId];
    std::set<TMove>& found = g_mapAllSolutionsFound[problemId];
    if (!text) {
        preview.clear();
        found.clear();
        return;
    }
    if (!found.insert(move).second) return;
    if (preview.empty()) {
        const auto it = problemsToSolve.m_mapProblems.find(problemId);
        const bool refutations =
            it != problemsToSolve.m_mapProblems.end() && it->second && it->second->m_bRefutationSearch;
        preview = refutations ? LangText(L"Dotychczas znalezione obrony: ", L"Refutations found so far: ",
                                           L"Знайдені спростування: ")
                              : LangText(L"Dotychczas znalezione rozwiązania: ",
                                           L"Solutions found so far: ", L"Знайдені розв'язки: ");
    } else {
        preview += L", ";
    }
    preview += string2wstring(text);
}

std::wstring GetSolutionsPreview(int problemId)
{
    std::lock_guard<std::recursive_mutex> lock(g_csPartialSolutionFoundCallback);
    const auto it = g_mapAllSolutionsPreview.find(problemId);
    return it == g_mapAllSolutionsPreview.end() ? std::wstring() : it->second;
}

void ForgetSelectedHeuristics()
{
    std::lock_guard<std::mutex> lock(s_csSelectedHeuristics);
    g_selectedHeuristics = TSpecialHeuristicsBackup{};
}

TJobCallbacks::TJobCallbacks(TProblem& problem) : m_problem(problem)
{
    problem.m_pfnPartialSolutionCallback = PartialSolutionFoundCallback;
    problem.m_pfnHeuristicsDialogCallback = g_bRegressionTestsPending ? nullptr : HeurSelDialogBox;
}

TJobCallbacks::~TJobCallbacks()
{
    m_problem.m_pfnPartialSolutionCallback = nullptr;
    m_problem.m_pfnHeuristicsDialogCallback = nullptr;
}

int HeurSelDialogBox(TChessboard* board, unsigned char movesCount, TMove* moves)
{
    // One dialog at a time for every engine thread: the exchange lets exactly one through.
    static std::atomic<bool> bDialogOpen{false};
    while (bDialogOpen.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    struct TRelease {
        ~TRelease() { bDialogOpen = false; }
    } release;

    // A choice made earlier in the run answers without a dialog: the whole record goes back
    // into the board, its thread data and its problem. A record that does not fit the board's
    // problem (another initial position) is no answer: the dialog is shown.
    {
        std::lock_guard<std::mutex> lock(s_csSelectedHeuristics);
        if (g_selectedHeuristics.Restore(*board)) return 1;
    }
    if (!g_pfnDisplayHeurSelDlg) return 0;

    // The dialog, with the solving timer and the animated icon held while it is open (and
    // started again after it only when they ran). The icon runs while the timer does: the
    // jobs start and stop the two together.
    const int id = board->m_pProblem ? board->m_pProblem->m_nId : 0;
    const bool timerOn = IsSolvingTimerOn(id);
    if (timerOn) {
        StartSolvingTimer(id, false);
        StartAnimatingIcon(0);
    }
    const auto opened = std::chrono::steady_clock::now();
    g_pChessboardForHeurSelDialogBox = board;
    g_nMovesForHeurSelDialogBox = movesCount;
    g_pMovesForHeurSelDialogBox = moves;
    const int result = g_pfnDisplayHeurSelDlg();
    const uint64_t ms = (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - opened)
                            .count();
    g_nGUITimeUsed += ms;
    g_nHeurDlgOpenMSec += ms;

    // A confirmed choice answers the later requests of the run.
    if (result == 1) {
        std::lock_guard<std::mutex> lock(s_csSelectedHeuristics);
        g_lastSelectedHeuristics.Save(*board, board->m_pProblem && board->m_pProblem->m_bAuxMate);
        g_selectedHeuristics = g_lastSelectedHeuristics;
    }
    if (timerOn) {
        StartAnimatingIcon(1);
        StartSolvingTimer(id, true);
    }
    return result;
}

TShownBoards ReadShownBoards(TProblem* problem)
{
    std::lock_guard<std::mutex> lock(s_csShownBoards);
    return {problem ? problem->GetCurrentChessboard() : nullptr, g_pCurrentChessboard.load()};
}

void (*g_pfnBackupCurrentProblem)(bool) = nullptr;

void UpdateCurrentChessboard(TChessboard* board, bool endOfPreparation, bool skipKingInfo)
{
    TProblem* problem = GetCurrentProblem();
    if (problem) {
        // A problem still on the shared placeholder gets its own board, which is shown.
        const bool created = problem->LazyChessboardCreation();
        // Shown, the problem starts with its run-started byte clear, as its constructors leave it.
        problem->m_bRunStarted = 0;
        // The store of an edited position names that position's files before anything of it
        // is shown or solved; a job reads them itself when it starts.
        if (!IsProblemRunning(problem->m_nId, false)) LoadSolvedProblemsDataWhenAsked(*problem);
        if (created || !board) board = problem->GetChessboard();
        {
            // The pair changes as one (ReadShownBoards): a paint that read it between the two
            // stores drew the board from before a move an engine thread played beside the
            // moves panel from after it, and two threads showing boards at once could leave
            // the two apart for good.
            std::lock_guard<std::mutex> lock(s_csShownBoards);
            g_pCurrentChessboard.exchange(board);
            problem->m_pCurrentChessboard = board;
        }
        // Written once, when the problem is first shown: a solving thread may read it later.
        if (problem->m_pfnBoardChangedCallback != NotifyGUIChessboardChanged)
            problem->m_pfnBoardChangedCallback = NotifyGUIChessboardChanged;
        g_bRunning = IsCurrentProblemRunning();
        // A problem given its board just now is backed up from that board, the one its changes
        // are made on from now on.
        if (created && g_pfnBackupCurrentProblem) g_pfnBackupCurrentProblem(false);
        // A newly shown problem without a job reads its tablebase cache file, after the
        // answers in memory are dropped when nothing runs; job or not, it reads its pinned
        // register file.
        if ((g_idxOpenedFile.load() != s_nLastOpenedFile || problem != s_pLastProblem) &&
            g_bShowingVariantPending.load() == 0) {
            s_nLastOpenedFile = g_idxOpenedFile.load();
            s_pLastProblem = problem;
            if (!IsProblemRunning(problem->m_nId, false)) {
                if (!IsAnyProblemRunning()) TChessboard::CLiChess::ClearLichessCache();
                const TChessboard* own = problem->GetChessboard();
                if (g_nOptionLichessLevels >= 0 && own && MenOn(*own) <= 7)
                    TChessboard::s_liChess.ReadLichessCache(hMainWindow, own, true);
            }
            LoadPinnedRegisterFile(*problem);
        }
    } else {
        g_pCurrentChessboard.exchange(board);
    }
    if (endOfPreparation) g_bPreparingChessboard = false;
    UpdateMenuVisibility();
    // King information of the shown position (a position being edited may lack a king),
    // and its tablebase look-up. The own board of a problem being solved keeps the king
    // information it had when its job started: the job copies that board when it starts
    // and takes the copy back at its end, and a running problem's position cannot be edited.
    // Any other board is rebuilt on a copy and takes only what changed: a job that has just
    // ended still reads its problem's board (its result, its key move), and a position that
    // nobody edited comes out as it was and is written nowhere.
    if (board && !skipKingInfo) {
        const bool solvedNow = problem && board == problem->GetChessboard() &&
                               IsProblemRunning(problem->m_nId, false);
        if (!solvedNow) {
            TChessboard filled = *board;
            // The member that leaves a node's capture counters (flag bits 2 to 5) alone below
            // the root: every move made on the board is shown through here, and a rebuild that
            // cleared them would forget, at each move, the captures of the line that led to it.
            filled.FillKingInfo<false, false>(false);
            board->TakeChangedBytes(filled);
        }
        CheckPositionInLichessDatabase(board);
    }
}

void LoadSolvedProblemsDataWhenAsked(TProblem& problem)
{
    if (!problem.m_bLoadSolvedProblemsData) return;
    problem.m_bLoadSolvedProblemsData = false;
    problem.m_solvedProblemsRegister.LoadProblemAndSubproblemDBData();
}

void CheckPositionInLichessDatabase(const TChessboard* board)
{
    if (!board || g_bShowingVariantPending.load() != 0) return;
    board->CheckPositionInLichessDatabase<true>(LiChessCallDone);
}

void LiChessCallDone(const char* key, char result)
{
    if (result != 1 || !key) return;
    // The key without its move number is the start of the shown position's code.
    std::string placement = key;
    const std::size_t last = placement.rfind('_');
    if (last != std::string::npos) placement.resize(last);
    // The answer arrives on the look-up's thread, while the GUI thread may be changing the
    // shown board: it is compared there with the board shown when it is served.
    PostToGuiThread([placement = std::move(placement)] {
        const TChessboard* shown = g_pCurrentChessboard.load();
        if (shown && UnderscoredFEN(*shown).compare(0, placement.size(), placement) == 0)
            InvalidateMainWindow(false);
    });
}

// No progress callback is installed here: a window's job installs the window's own
// (ProgressCallbackGUI) as it starts, and the only runs that send this notice, batch and
// regression runs, have just installed the program log's (DisplayProgressInfo); this posted
// action runs later, and installing the window's here would take the log's progress lines from
// the run it announces.
void NotifyGUIChessboardChanged(TProblem* problem, unsigned char)
{
    if (!problem) return;
    const int id = problem->m_nId;
    // What is shown as the run begins: a solving job shows the problem's own board already,
    // and a board it shows later (its key move, animated when the run has ended) is left alone.
    const TChessboard* shown = g_pCurrentChessboard.load();
    const bool replace = shown != problem->GetChessboard();
    // The problem is looked for again on the GUI thread, where the current problem changes:
    // the pointer is only compared there, never followed unless it is the current problem's.
    PostToGuiThread([problem, id, shown, replace] {
        TProblem* current = GetCurrentProblem();
        if (current != problem || current->m_nId != id) return;
        // The king information stays as the run prepares it on its own thread.
        if (replace && g_pCurrentChessboard.load() == shown)
            UpdateCurrentChessboard(current->GetChessboard(), false, true);
        InvalidateMainWindow(false);
    });
}

void UpdateCurrentChessboardCallback(int problemId)
{
    const auto it = problemsToSolve.m_mapProblems.find(problemId);
    if (it == problemsToSolve.m_mapProblems.end() || !it->second) return;
    TChessboard* board = it->second->PrepareSolve(0);
    // The window shows the board only while it shows the problem: the user may have gone to
    // another problem meanwhile, which keeps its own board.
    if (GetCurrentProblem() == it->second) UpdateCurrentChessboard(board, true, true);
    while (g_bWMPaintPending.load()) std::this_thread::yield();
    g_nProgressCallbackThread = -1;
}

void AnimateSolutionMove(TMove move, int problemId, unsigned stepMs, std::atomic<bool>* flag)
{
    ++AnimateSolutionMove_pending;
    bool raised = false;
    try {
        // The displayed board is taken, and later the move made on it, on the GUI thread,
        // where the current problem changes, and only while that board still belongs to the
        // problem whose move this is. The job checked that its problem was current before it
        // wrote and opened its description, and the user may have gone to another problem
        // since: a board taken without that check would be the other problem's, which would
        // get this problem's move on its board and lose its redo list.
        const auto ownShownBoard = [problemId]() -> TChessboard* {
            const TProblem* current = GetCurrentProblem();
            TChessboard* shown = g_pCurrentChessboard.load();
            if (!current || current->m_nId != problemId || !shown || shown->m_pProblem != current) return nullptr;
            return shown;
        };
        const auto never = [] { return false; };
        TChessboard* shown = nullptr;
        // The from-square. The flag is raised with the check: a navigation waits for it before
        // it changes the problem, so the board stays the problem's during the pause.
        RunOnGuiThreadAndWait(
            [&] {
                shown = ownShownBoard();
                if (!shown) return;
                g_bAnimatingMove = raised = true;
                g_nMarkedSquare = move.from;
            },
            never);
        if (!shown) throw 0;
        // The whole window repaints: the board's size follows the window's.
        InvalidateMainWindow(false);
        if (stepMs) std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        // The move, made on a copy in the board stack, which becomes the displayed board once the
        // move is on it: the canvas draws the displayed board, so a copy shown before the move
        // would be drawn while it is being made, and a black move refused would have shown a
        // board that has to be taken back again. The board shown is looked at again: the
        // move is made only on the one the pause began with.
        RunOnGuiThreadAndWait(
            [&] {
                if (ownShownBoard() != shown) return;
                g_nMarkedSquare = move.to;
                TChessboard local;
                TChessboard* copy;
                bool made;
                {
                    // The slot below the shown node, which the canvas may be drawing.
                    const TPaintLock paint;
                    copy = shown->MakeChildCopy(local);
                    if (shown->m_arBoard[move.from] & WHITE) {
                        made = copy != &local && copy->MakeWhiteMove<1, false, false>(move);
                    } else {
                        made = copy != &local && copy->MakeBlackMove<1, false, false>(move, false) >= 1;
                    }
                }
                if (!made) return;
                UpdateCurrentChessboard(copy, false, false);
                // A move taken back before this solve and now made again leaves the redo list;
                // any other move empties it. The shown problem's list (-1): this runs on the
                // window's thread just after the check that the problem shown is this one.
                if (g_pfnUpdateRedoStatus) g_pfnUpdateRedoStatus(move, -1);
            },
            never);
        if (flag) *flag = false;
        InvalidateMainWindow(false);
        UpdateMenuVisibility();
        g_bAnimatingMove = false;
        if (stepMs) std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        if (g_nMarkedSquare == move.to) g_nMarkedSquare = 255;
        InvalidateMainWindow(false);
    } catch (...) {
        // A flag raised by another animation (a variant's, on the problem shown) stays.
        if (raised) g_bAnimatingMove = false;
        // The caller's flag is cleared all the same: its job is over, move made or not.
        if (flag) *flag = false;
    }
    --AnimateSolutionMove_pending;
}

bool ZeroSolvingTimer(int problemId)
{
    {
        TSpinGuard guard(g_csAccessMapProblemTime);
        g_mapProblemTime[problemId] = 0;
    }
    return g_bRegressionTestsPending;
}

unsigned GetSolutionTime(int problemId)
{
    TSpinGuard guard(g_csAccessMapProblemTime);
    return g_mapProblemTime[problemId];
}

unsigned AddSolutionTimeSecond(int problemId)
{
    TSpinGuard guard(g_csAccessMapProblemTime);
    return ++g_mapProblemTime[problemId];
}

std::wstring SolutionTimeToText(unsigned seconds, float progressPercent, bool paused)
{
    wchar_t buffer[64];
    if (seconds >= 3600)
        std::swprintf(buffer, 64, L"%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::swprintf(buffer, 64, L"%d:%02d", seconds / 60, seconds % 60);
    std::wstring text = buffer;
    if (progressPercent > 0) {
        std::swprintf(buffer, 64, L" (~%0.1f%%)", (double)progressPercent);
        text += buffer;
    }
    if (paused) text += LangText(L" (wstrzymane)", L" (paused)", L" (призупинено)");
    return text;
}

void DisplayErrorMsg(unsigned long window, const char* text)
{
    MessageBoxWxW(window, string2wstring(text ? text : "").c_str(), LangErrorCaption(),
                  MB_ICONEXCLAMATION);
}
