#pragma once
// What the search calls back into the application while a job runs, and what the window reads
// from it: the solution preview, the heuristics-dialog request, the displayed board, the
// animation of a move and the per-problem solving time.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "chess/board/core/move.h"

class TChessboard;
class TProblem;

extern std::map<int, std::set<TMove>> g_mapAllSolutionsFound;
extern std::map<int, std::wstring> g_mapAllSolutionsPreview;
extern std::recursive_mutex g_csPartialSolutionFoundCallback;
extern std::atomic<int16_t> g_nProgressCallbackThread;

// Adds a key move to the problem's preview ("Solutions found so far: Qd1-d8, ..."); a null
// text resets it.
void PartialSolutionFoundCallback(TMove move, const char* text, int32_t problemId,
                                  const wchar_t* unused);
// The preview of the problem (empty when there is none).
std::wstring GetSolutionsPreview(int problemId);

// The heuristics chosen in the dialog during the current run (empty, origin 0, when none was)
// and the last heuristics confirmed in it.
struct TSpecialHeuristicsBackup;
extern TSpecialHeuristicsBackup g_selectedHeuristics;
extern TSpecialHeuristicsBackup g_lastSelectedHeuristics;

// The heuristics dialog on behalf of the engine: shows it through the window (one dialog at a
// time for all engine threads) unless this run already chose; 1 when confirmed.
int HeurSelDialogBox(TChessboard* board, unsigned char movesCount, TMove* moves);
// The request the dialog shows: the board and the White moves it was opened with, set by
// HeurSelDialogBox before the dialog opens.
extern TChessboard* g_pChessboardForHeurSelDialogBox;
extern unsigned char g_nMovesForHeurSelDialogBox;
extern TMove* g_pMovesForHeurSelDialogBox;
// The window's DisplayHeurSelDlg (the dialog on the main frame, 1 when confirmed), installed by
// the window: the engine library cannot link the window's code. Absent, the request is
// answered 0.
extern int (*g_pfnDisplayHeurSelDlg)();
// Forgets the heuristics chosen in the dialog during the run.
void ForgetSelectedHeuristics();

// The window's callbacks that a solving job gives its problem for the length of its search:
// the display of the keys found so far and the heuristics dialog (none in a regression test,
// which waits for no one). They are taken back when the job's search ends, so that no later
// solve of the problem outside a job (a batch run: a bulk paste's, a script's) reaches the
// window's display or puts a question to anyone.
class TJobCallbacks {
public:
    explicit TJobCallbacks(TProblem& problem);
    ~TJobCallbacks();
    TJobCallbacks(const TJobCallbacks&) = delete;
    TJobCallbacks& operator=(const TJobCallbacks&) = delete;

private:
    TProblem& m_problem;
};

// Keeps the redo list of a problem's moves consistent after a move made for it on a board;
// installed by the window, which does it on its own thread. Absent, nothing is kept.
extern void (*g_pfnUpdateRedoStatus)(TMove move, int problemId);

// Makes the board the displayed one for the current problem. A problem newly shown while it
// has no job reads its tablebase cache file (the answers in memory are dropped first when
// nothing runs); unless skipKingInfo, the board's king information is recomputed and its
// position looked up in the online tablebase.
// A problem given its own board here is backed up from it (g_pfnBackupCurrentProblem), and
// its run-started byte is cleared as its constructors clear it.
void UpdateCurrentChessboard(TChessboard* board, bool endOfPreparation, bool skipKingInfo);
// The window's BackupCurrentProblem (the current problem's backup, from which it tells unsaved
// changes), installed by the window: the engine library cannot link the window's code.
extern void (*g_pfnBackupCurrentProblem)(bool newProblem);
// The displayed board and the problem's current board, read together: a board made the
// displayed one is never seen in one of them without the other. The window draws the board
// from the first and the moves that led to it from the second.
struct TShownBoards {
    TChessboard* m_pProblemBoard;
    TChessboard* m_pDisplayed;
};
TShownBoards ReadShownBoards(TProblem* problem);
// Reads the solved-problems files of the problem's position when its store was bound to a new
// position since it last read them (the problem's m_bLoadSolvedProblemsData), and only then:
// a store read again drops what a solve kept of it in memory only. No search of the problem
// may run meanwhile.
void LoadSolvedProblemsDataWhenAsked(TProblem& problem);
// Variant displays in progress; while there is one, showing a board starts no tablebase
// lookup and does not count as showing another problem.
extern std::atomic<int32_t> g_bShowingVariantPending;
// The window's look-up of a shown position in the online tablebase (on a thread of its own),
// unless a variant is being shown; LiChessCallDone repaints when the answer arrives.
void CheckPositionInLichessDatabase(const TChessboard* board);
// Completion of a look-up started for a shown board: a new answer for the displayed position
// repaints the window. Called on any thread; the displayed board is read on the GUI thread.
void LiChessCallDone(const char* key, char result);
// The board-changed notification that every shown problem carries: the solving driver calls it
// after it has prepared the problem for a run, on the solving thread, since the run rewrites
// the problem's nodes (a position reached by moves on the board is a node of the stack the
// search works in). When the problem is the current one, the window shows its own board from
// then on and repaints; the switch is made on the GUI thread. The reason byte is not used.
void NotifyGUIChessboardChanged(TProblem* problem, unsigned char Reserved);
// Publishes the board prepared between the phases of a brute-force run.
void UpdateCurrentChessboardCallback(int problemId);
// Shows a move of the problem `problemId` being made on the displayed board, `stepMs` per step,
// while that board belongs to that problem (else nothing is shown or made); clears *flag when
// given, as soon as the move is on the board (before the last step), or when it is not made.
void AnimateSolutionMove(TMove move, int problemId, unsigned stepMs, std::atomic<bool>* flag);
extern std::atomic<uint64_t> AnimateSolutionMove_pending;

// The per-problem solving time in seconds, counted by the window's 1-second timer; the map is
// guarded by the byte spin flag.
extern std::map<int, unsigned> g_mapProblemTime;
extern std::atomic<bool> g_csAccessMapProblemTime;
bool ZeroSolvingTimer(int problemId);
unsigned GetSolutionTime(int problemId);
// One more second of the problem; answers the new count (0 when it wrapped).
unsigned AddSolutionTimeSecond(int problemId);
// "m:ss" or "h:mm:ss", and " (~12.3%)" when the progress is above 0; a paused solve says so
// after the time, which stands still meanwhile.
std::wstring SolutionTimeToText(unsigned seconds, float progressPercent, bool paused = false);

// Shows the text with the language's "Error" caption.
void DisplayErrorMsg(unsigned long window, const char* text);
