#pragma once
// The commands of the main window that the board canvas calls: moves made on the shown board,
// taken back and redone; the undo stack of problem edits; the open file's dirty state, saving
// and stepping between its problems. GUI thread only. Toolkit-free: messages go through the
// GUI-service layer.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chess/board/core/move.h"

class TChessboard;
class TProblem;
class TVariants;

// Per problem id, the moves taken back and waiting to be redone; the last is the next to redo.
extern std::map<int, TMoves<TMoveWithDescription>> g_mapMovedBack;

// --- Moves on the board ---

// The move dropped at canvas point (x, y) from the square g_bDragAndDrop (see canvas.h):
// checked, made on a copy of the shown board, shown, with a status text. True in every case
// but a refused black move.
bool MakeMoveMadeByUser(unsigned short x, unsigned short y);
// Runs the action on the GUI thread after the delay; installed by the board canvas (null:
// delayed actions are dropped).
extern void (*g_pfnRunLater)(int milliseconds, void (*action)());
// Plays the move on a copy of the shown board, which becomes the shown board; false when the
// move cannot be made. text, when given, gets what a White move of a mate-in-n problem means:
// "Stalemate" when it stalemates Black, else the mates it threatens while plies remain
// ("threat: Ra2-a8 (#1)"), else nothing.
bool MakeMoveOnShownBoard(TMove move, bool skipAnalysis, std::wstring* text = nullptr);
// Plays a move of a stored variant being shown on a copy of the shown board, which becomes the
// shown board, with the move makers of a shown variant: no material-change tests after Black's
// moves and no global-register checks (the shown line starts no register look-ups); no text.
// False when the move cannot be made.
bool MakeStoredVariantMoveOnShownBoard(TMove move, bool skipAnalysis);
// Takes back the last move made on the shown board, keeping it for redo.
bool MoveBack(bool clearStatus, bool skipAnalysis);
// Makes the next move of the redo list again; silent: no message boxes.
bool RedoMove(bool skipAnalysis, bool silent);
// Plays the move of the position-details line under the point, while plies are left; true
// when a move was made.
bool OnMoveFromPositionDetailsClicked(unsigned short x, unsigned short y);
// Takes back every move made; returns how many.
int MoveBackAll(bool emptyRedoList, bool clearStatus);
// Ten moves back or forward (nothing while the problem is being solved).
void MoveBackSomeMoves();
void RedoSomeMoves();
// After a move made on the shown board: the redo list loses its next move when that is the
// move made, and is emptied otherwise. id -1: the current problem.
void UpdateRedoStatus(TMove move, int id);
// Copies every problem's redo list aside and back, so that a replay of moves that fails
// leaves the lists as they were.
extern std::map<int, TMoves<TMoveWithDescription>> g_savedMapMovedBack;
void SaveRedoStatus();
void RestoreRedoStatus();
// Changes the stipulation of the current problem by delta full moves (position-setting mode).
bool ChangeStipulation(signed char delta);

// --- Undo stack of problem edits ---

// Pushes a snapshot of the board's problem (stipulation, own squares, description, variants,
// tags, sort indications); clearRedo empties the redo stack.
void AddToUndoStack(const TChessboard* board, bool clearRedo, const std::wstring* description,
                    const TVariants* variants);
void PopFromUndoStack();
// Empties both stacks (another problem becomes current).
void ClearUndoStack();
std::size_t GetUndoStackSize();
bool IsUndoStackEmpty();
bool IsRedoStackEmpty();
// Undo puts the current problem back to the top snapshot and keeps its present state for redo;
// redo does the reverse. While the problem is being solved only a change of the description or
// the tags is undone or redone. A change of the position or the variants leaves the board at
// the starting position; any other change keeps the moves made.
void UndoLastChange();
void RedoLastChange();
// True while an undo or a redo runs: a stored variant shown meanwhile says nothing of a move
// it cannot make.
extern bool g_bUndoPending;
extern bool g_bRedoPending;
// Whether undoing (redo false) or redoing would touch only the description or the tags.
template <bool redo>
bool OnlyDescAndOrTagsDifferOnTopOfUndoStack();

// --- The open file ---

// Whether the current problem differs from the backup taken when it became current or was
// last saved.
bool IsDirty();
// Takes the backup of the current problem; with newProblem, resets it to a fresh problem
// (which is dirty at once).
void BackupCurrentProblem(bool newProblem);
// Saves the open file; false when nothing was saved. A duplicate position the user declines to
// save is written nowhere and answers true: whatever waited for the save goes on, and the
// problem stays changed.
bool SaveProblems();
// Saves the open file under a new name: the given one, or one asked for with the save dialog
// when name is null. False when no name was given or nothing was saved.
bool SaveProblemsAs(const wchar_t* name = nullptr);
// Whether the last save wrote nothing because the user declined it (no name chosen, or a file
// read with errors not to be saved over): no failure to report.
bool WasLastSaveDeclined();
// Opens the named problem file, or one chosen in the open dialog (save dialog with newFile,
// which creates the file empty). Running jobs are stopped and changes of the current problem
// saved or discarded first, when the user agrees.
void OpenProblems(const wchar_t* name, bool newFile);
// Within a catch block around a read of a problem file: the text of the failure being handled
// when it is one the reader reports (a narrow or wide text, or a ChessException); none for any
// other exception.
std::optional<std::wstring> ProblemFileReadFailure();
// Stops every job that holds a problem of the open file and waits until its thread has ended,
// the window served meanwhile: the regression test, the script (unless the script is the
// caller), the problem search, the solving and best-defence jobs and the variant animation.
// Whatever drops or replaces the open file's problems calls it first.
void StopAndJoinProblemJobs();
void CreateNewFile();
// Makes sure the open file holds a problem: an empty list gets one with the two kings, in
// position-setting mode and without a file name.
void AddProblemIfNone();
// The status text after opening a file: the number of its problems and a hint.
std::wstring GetOpenedFileDescription();
// Appends the hint to the text: where the sample compositions are (a file of fewer than ten
// problems) or how to search the file. Reserved is not read.
std::wstring& AppendFindProblemsInfo(std::wstring& text, bool Reserved);
// Asks before the current problem's changes are lost: 0 go on, 1 cancel, -1 discarded and the
// appended problem removed.
signed char AskIfSaveChanges(bool noDiscard);
// Gives the current problem back what its backup holds; a problem appended and never kept
// leaves the file instead (true), and the last navigable problem is shown.
bool RestoreCurrentProblemBackup();
// Whether the window may close: a changed problem is saved or discarded (not cancelled), then
// running jobs are confirmed.
bool CanClose();
// Appends a new problem with the two kings after the last navigable problem and shows it, in
// position-setting mode; a changed current problem is saved first (without a question with
// saveWithoutAsking, else when the user agrees).
void NavigateToNewProblem(bool saveWithoutAsking);
// The last navigable problem: the last one in id order before the first with the reserved id;
// the map's end for none.
std::map<int, TProblem*>::iterator GetLastProblem();
// The id of the last problem of the map, or of the one before it when the last has the
// reserved id; -1 for none.
int GetLastProblemId();
// The current directory followed by "myChessProblems.cp" and by "sample_problems.cp".
std::wstring GetDefaultProgramFilename();
std::wstring GetSampleProblemsFilename();
// Steps n problems (byId false: 1 next, -1 previous) or to the problem with id n.
void NavigateBetweenProblems(long n, bool byId, bool addToHistory, bool clearStatus);
// Adds the tag names of the tag blocks of another problem file (the named one, or one chosen
// in the open dialog) to the tags known to the program.
void AppendTagsFrom(const wchar_t* name = nullptr);
// The problems viewed, in order (ids may repeat), and the index of the one being viewed (-1:
// none). A new entry cuts the entries after the one being viewed.
extern std::vector<int> g_vecNavigationHistory;
extern long g_lNavigationHistoryCurrentPos;
void ClearNavigationHistory();
void AddToNavigationHistory(int id);
// Takes every entry of the id out; each one taken at or before the entry being viewed moves
// the index back by one, to -1 (none viewed) when the entry viewed was the first.
void RemoveProblemFromNavigationHistory(int id);
// One step back or forward in the history, without adding to it.
void GoToPreviouslyViewedProblem();
void ReturnToNextViewedProblem();
// The status text the next navigation shows: the text itself, and a copy of it, emptied.
std::wstring& GetProgressInfoToSetAfterNavigate();
std::wstring GetAndEmptyProgressInfoToSetAfterNavigate();
