/*
 * Turns menu choices into calls on the code that does the work. Two tables, one for the menu bar
 * and one for the canvas's popup menus, pair each command's identifier and texts with a
 * captureless lambda; a caller finds the row by identifier and runs its handler. The small helpers
 * above the tables hold what several rows share: fetching the canvas, the current problem or the
 * shown board, and doing nothing when it is null. Handlers take no arguments and return nothing,
 * so choices travel as constants in the lambdas or through globals that are set just before the
 * call that reads them. Each table is built on its first request and then stays unchanged.
 */
#include "chess/gui/menu_commands.h"

#include "chess/control/analysis_settings.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/database_lookup.h"
#include "chess/gui/description_links.h"
#include "chess/gui/description_row.h"
#include "chess/gui/frame.h"
#include "chess/gui/position_commands.h"
#include "chess/gui/precalc_commands.h"
#include "chess/gui/small_dialogs.h"
#include "chess/gui/service_wx.h"
#include "chess/gui/script_runner.h"
#include "chess/gui/search_dialog.h"
#include "chess/gui/variant_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/util/gui_service.h"
#include "chess/util/ui_texts.h"

namespace {

// Gives null while there is no frame, so handlers wrap the call in an if and a command chosen
// without a window does nothing. The frame's own canvas pointer is passed on as it is and may be
// null too, which the same test covers.
MyCanvas* Canvas()
{
    // The global is read once into a local, so the null test and the member access work on the
    // same pointer.
    MyFrame* frame = g_pMyFrame;
    return frame ? frame->m_pCanvas : nullptr;
}

// The commands that need a name open the canvas's variants combo in their mode.
void VariantsCombo(unsigned char mode)
{
    // CreateVariantsCombo takes no argument, so the mode has to be in the global before the combo
    // is created. The rows below pass 0 to save the moves as a variant, 1 to show, 2 to animate, 3
    // to remove and 4 to rename. The mode is stored even when there is no canvas to open the
    // combo.
    g_nVariantsComboMode = mode;
    if (MyCanvas* canvas = Canvas()) canvas->CreateVariantsCombo();
}

// Resets the canvas's record of which problem it drew last. Paste, undo and redo call it before
// they change the position, because the current problem then keeps its id while its content
// becomes different.
void ForgetLastDrawnProblem()
{
    // Identifiers from 0 up count as real problems (see GoToLastProblem), so -1 matches none of
    // them.
    if (MyCanvas* canvas = Canvas()) canvas->m_nLastDrawnProblemId = -1;
}

// Serves both paste commands. Without a current problem there is nothing to paste into and the
// clipboard is not looked at.
void Paste(bool asMirror)
{
    // Fetched once, so the problem that was tested for null is the one that receives the paste.
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    // Must come before the paste, so that a redraw during it already finds the id cleared. A
    // mirror paste leaves the canvas's id as it was.
    if (!asMirror) ForgetLastDrawnProblem();
    try {
        // The clipboard can hold a position, a FEN code or moves, so failing to read it is an
        // ordinary outcome, reported here by an exception.
        PasteChessboardFromClipboard(problem, asMirror);
    } catch (...) {
        // Whatever was thrown ends here as a message to the user; otherwise it would leave the
        // menu handler and pass into the toolkit's event loop. The exception's own text is
        // dropped, so every failure shows the same message.
        MessageBoxWxW(hMainWindow, LangErrorPastingDataFromClipboard(), LangErrorCaption(), MB_ICONINFORMATION);
    }
}

// The three copy commands differ only in these flags: plain Copy passes true and true, the one
// without variants false and true, and the one without variants or tags false and false.
void CopyShownBoard(bool withVariants, bool withTags)
{
    // The pointer is loaded a single time, so another value stored meanwhile cannot come between
    // the null test and the copy. With no board shown, the clipboard keeps its content.
    if (TChessboard* board = g_pCurrentChessboard.load()) CopyChessboardToClipboard(board, withVariants, withTags);
}

// Used by the menu bar's rename command, which can be chosen while the moves on the board belong
// to no variant that can be renamed; the user is then told why nothing opens.
void RenameCurrentVariant()
{
    if (IsVariantRenameEnabled(GetCurrentProblem())) {
        // Mode 4 makes the combo ask for the new name; the renaming itself is not done here.
        VariantsCombo(4);
        return;
    }
    MessageBoxWxW(hMainWindow,
                  L"Cannot rename current variant: moves made on chessboard don't belong to a variant that can be "
                  L"renamed.",
                  LangInformationCaption(), MB_ICONINFORMATION);
}

// Runs an action on the current problem, or nothing when there is none. The parameter is a plain
// function pointer, so the lambdas passed in cannot capture; each fixes its extra flags in its own
// body, as the two bulk paste rows do with false and true.
void WithCurrentProblem(void (*action)(TProblem*))
{
    if (TProblem* problem = GetCurrentProblem()) action(problem);
}

// Takes the key of the map's first entry as the target. The second argument of
// NavigateBetweenProblems tells an identifier from a step: true here goes to that id, while the
// Next and Previous rows pass 1 and -1 with false to move relative to the current problem.
void GoToFirstProblem()
{
    // The test for an empty map is needed because begin() of an empty map must not be
    // dereferenced.
    if (!problemsToSolve.m_mapProblems.empty())
        NavigateBetweenProblems(problemsToSolve.m_mapProblems.begin()->first, true, true, true);
}

void GoToLastProblem()
{
    // A negative result means there is no problem to go to; 0 is a valid id, hence the test with
    // >= below.
    const int id = GetLastProblemId();
    if (id >= 0) NavigateBetweenProblems(id, true, true, true);
}

}  // namespace

// Rows stand in the order in which the menus show them, so moving a row moves its item. Rows with
// identifier 0 carry null for the label, help and handler; code that walks the table must check
// for them before it uses those pointers. Text after \t in a label is the accelerator, and & marks
// the mnemonic letter. The shift commands pass steps on a board of eight squares a row: -1 and 1
// for left and right, 8 and -8 for up and down.
const std::vector<TMenuDefinition>& GetMenuTable()
{
    // A function-local static is initialized once, on the first call, so the table does not depend
    // on the initialization order of globals in other source files. The lambdas convert to plain
    // function pointers because they capture nothing; they read globals when the command runs, not
    // when the table is built.
    static const std::vector<TMenuDefinition> table = {
        {"&File",
         {
             {ID_NEW_FILE, "New file", "", [] { CreateNewFile(); }},
             {ID_FILE_OPEN_DEFAULT, "Open default file (myChessProblems.cp)", "",
              [] { OpenProblems(GetDefaultProgramFilename().c_str(), false); }},
             {ID_FILE_OPEN_SAMPLE, "Open sample compositions (&sample_problems.cp)", "",
              [] { OpenProblems(GetSampleProblemsFilename().c_str(), false); }},
             {ID_FILE_OPEN, "Open file with chess problems (.cp) ...\tCtrl+O", "", [] { OpenProblems(nullptr, false); }},
             {ID_FILE_SAVE, "Save changes\tCtrl+S", "", [] { SaveProblems(); }},
             {ID_FILE_SAVE_AS, "Save as...", "", [] { SaveProblemsAs(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_EXIT, "E&xit\tAlt-X", "Quit this program", [] {
                  // False means the close is not forced, so a close handler may still veto it, for
                  // example to keep the window open.
                  if (MyFrame* frame = g_pMyFrame) frame->Close(false);
              }},
         }},
        {"&Position",
         {
             {ID_COPY, "Copy\tCtrl+C", "", [] { CopyShownBoard(true, true); }},
             {ID_COPY_WITHOUT_VARIANTS, "Copy without variants", "", [] { CopyShownBoard(false, true); }},
             {ID_COPY_WITHOUT_VARIANTS_OR_TAGS, "Copy without variants or tags", "", [] { CopyShownBoard(false, false); }},
             {ID_COPY_FEN, "Copy FEN code of position", "", [] { CopyFENCodeToClipboard(true); }},
             {ID_COPY_FULL_FEN, "Copy full FEN code of position", "", [] { CopyFENCodeToClipboard(false); }},
             {ID_PASTE, "Paste (position/FEN/moves)\tCtrl+V", "", [] { Paste(false); }},
             {ID_PASTE_AS_MIRROR, "Paste as mirror", "", [] { Paste(true); }},
             {ID_BULK_PASTE, "Bulk paste",
              "Paste many problems as a one text (support for built-in predefined formats only)",
              [] { WithCurrentProblem([](TProblem* p) { BulkPasteFromClipboard(p, false); }); }},
             {ID_BULK_PASTE_PRIZED_ONLY, "Bulk paste of prized compositions",
              "Paste many problems as a one text (support for built-in predefined formats only) - prized compositions "
              "will be filtered",
              [] { WithCurrentProblem([](TProblem* p) { BulkPasteFromClipboard(p, true); }); }},
             {0, nullptr, nullptr, nullptr},
             {ID_ROTATE_90, "Rotate position 90'", "", [] { Rotate90(); }},
             {ID_SWAP_BLACK_AND_WHITE, "Swap black and white", "", [] { SwapBlackAndWhite(); }},
             {ID_SHIFT_POS_LEFT, "Shift position left\tCtrl+L", "", [] { MovePosition(-1); }},
             {ID_SHIFT_POS_RIGHT, "Shift position right\tCtrl+R", "", [] { MovePosition(1); }},
             {ID_SHIFT_POS_UP, "Shift position up\tCtrl+U", "", [] { MovePosition(8); }},
             {ID_SHIFT_POS_DOWN, "Shift position down\tCtrl+D", "", [] { MovePosition(-8); }},
             {0, nullptr, nullptr, nullptr},
             {ID_COPY_MOVES_SHORT, "Copy moves - short notation", "", [] { CopyMovesToClipboard(true); }},
             {ID_COPY_MOVES_FULL, "Copy moves - full notation", "", [] { CopyMovesToClipboard(false); }},
             {ID_COPY_VARIANTS_SHORT, "Copy variants - short notation", "", [] { CopyVariantsToClipboard(true); }},
             {ID_COPY_VARIANTS_FULL, "Copy variants - full notation", "", [] { CopyVariantsToClipboard(false); }},
             {0, nullptr, nullptr, nullptr},
             {ID_SWITCH_POS_SETTING_MODE, "Switch on/off position setting mode", "", [] { StartStopSetPosition(); }},
             {ID_INC_STIPULATION, "Increase stipulation (#n) - click arrow up", "", [] { ChangeStipulation(1); }},
             {ID_DEC_STIPULATION, "Decrease stipulation (#n) - click arrow down", "", [] { ChangeStipulation(-1); }},
             {ID_INC_STIPULATION_BY_10, "Increase stipulation (#n) by 10 - right click arrow up", "",
              [] { ChangeStipulation(10); }},
             {ID_DEC_STIPULATION_BY_10, "Decrease stipulation (#n) by 10 - right click arrow down", "",
              [] { ChangeStipulation(-10); }},
             {0, nullptr, nullptr, nullptr},
             {ID_UNDO, "Undo last change\tCtrl+Z", "", [] {
                  // Cleared before the undo for the same reason as in Paste: the position changes
                  // under an unchanged problem id.
                  ForgetLastDrawnProblem();
                  UndoLastChange();
              }},
             {ID_REDO, "Redo last change\tCtrl+Y", "", [] {
                  // Same order as for undo, since redo also replaces the position of the problem
                  // being shown.
                  ForgetLastDrawnProblem();
                  RedoLastChange();
              }},
             {0, nullptr, nullptr, nullptr},
             {ID_FIND_IN_PDB, "Find position in PDB database (in default browser)", "", [] { FindPosInDatabase('P'); }},
             {ID_FIND_IN_MESON, "Find position in Meson database (in default browser)", "",
              [] { FindPosInDatabase('M'); }},
         }},
        {"P&roblem",
         {
             {ID_PROBLEM_SOLVE, "Solve\tF5", "Solve current problem (find single solution)",
              [] { SolveCurrentProblem(false, 0); }},
             {ID_PROBLEM_SOLVE_ALL_SOLUTIONS, "Find all solutions (right click on Start button)\tShift+F5",
              "Solve current problem (find all solutions)", [] { SolveCurrentProblem(true, 0); }},
             {ID_SOLVE_AND_SHOW_WHOLE_MAIN_VARIANT, "Solve and show the whole main variant (middle click)\tAlt+F5", "",
              [] {
                  // Leaves before the flag below is touched, so choosing the command during a
                  // running job does not change how that job's solution is shown.
                  if (IsCurrentProblemRunning()) return;
                  // SolveCurrentProblem has no parameter for this, so the flag must be set before
                  // the job starts.
                  g_bShowWholeSolution = 1;
                  SolveCurrentProblem(false, 0);
              }},
             // From a position with Black to move the solving job is Black's best defence.
             {ID_BLACK_DEFENCE, "Find best defence for &black\tF5", "", [] { SolveCurrentProblem(false, 0); }},
             {ID_BLACK_DEFENCE_THOROUGH, "Find best defence for black - more &thorough search - right click on Start", "",
              [] { SolveCurrentProblem(true, 0); }},
             // A running script counts as a running job (the menu enables Stop for it), so Stop
             // ends it after its current line, as the start button's stop does.
             {ID_STOP_SOLVING, "Stop solving", "", [] {
                  // What could start further work is called off first and the running job is
                  // stopped last. In the opposite order the end of the job could let the
                  // regression run or the script go on to its next problem.
                  g_bRegressionTestsPending = false;
                  StopTWScript();
                  StopSolvingCurrentProblem();
              }},
             {ID_PAUSE_SOLVING, "Pause solving", "", [] { PauseSolvingCurrentProblem(false); }},
             {ID_CONTINUE_SOLVING, "Resume solving", "", [] { ContinueSolvingCurrentProblem(); }},
             {ID_SHOW_SETTINGS_OF_CURRENT_ANALYSIS, "Show settings of current analysis", "",
              [] { ShowSettingsOfCurrentAnalysis(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_SOLVE_IN_HYBRID_BRUTE_FORCE, "Solve in hybrid brute force (when 1 solution expected)", "",
              [] { TrySolveInHybridBruteForce(); }},
             {ID_SOLVE_IN_BRUTE_FORCE, "Solve in brute force (when expected no solution)", "",
              [] { TrySolveInBruteForce(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_MOVE_BACK, "Move back", "", [] { MoveBack(true, false); }},
             {ID_REDO_MOVE, "Redo move", "", [] { RedoMove(false, false); }},
             {ID_COMMENT_LAST_MOVE, "Add/edit comment to last move (right mouse click)", "", [] { CommentLastMove(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_NEXT_PROBLEM, "Next problem", "", [] { NavigateBetweenProblems(1, false, true, true); }},
             {ID_PREVIOUS_PROBLEM, "Previous problem", "", [] { NavigateBetweenProblems(-1, false, true, true); }},
             {ID_NEW_PROBLEM, "New problem\tCtrl+N", "", [] { NavigateToNewProblem(false); }},
             {ID_FIRST_PROBLEM, "Go to the first problem\tCtrl+Home", "", [] { GoToFirstProblem(); }},
             {ID_LAST_PROBLEM, "Go to the last problem\tCtrl+End", "", [] { GoToLastProblem(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_PREVIOUSLY_VIEWED_PROBLEM, "Go to previously viewed problem (Ctrl Minus)\tCtrl--", "",
              [] { GoToPreviouslyViewedProblem(); }},
             {ID_RETURN_FROM_CTRL_MINUS, "Return (Ctrl Plus)\tCtrl-+", "", [] { ReturnToNextViewedProblem(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_ADD_TAG, "Add tag to the problem...\tCtrl+T", "", [] {
                  // Adding and removing share one combo: false opens it to add a tag, true, as in
                  // the next row, to remove one.
                  if (MyCanvas* canvas = Canvas()) canvas->CreateTagsCombo(false);
              }},
             {ID_REMOVE_TAG, "Remove tag from current problem...\tCtrl+Shift+T", "", [] {
                  if (MyCanvas* canvas = Canvas()) canvas->CreateTagsCombo(true);
              }},
             {ID_APPEND_TAGS_FROM_FILE, "Append set of tags from other .cp file...", "", [] { AppendTagsFrom(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_FIND_PROBLEM, "Find problem...\tCtrl+F", "", [] { OnFindProblem(); }},
             {ID_FIND_NEXT, "Find next\tF3", "", [] { UseSearchInfo(false, false, false); }},
             {ID_FIND_PREVIOUS, "Find previous\tShift+F3", "", [] { UseSearchInfo(false, true, false); }},
             {ID_GO_TO_PROBLEM_NUMBER, "Go to problem number...\tCtrl+G", "", [] {
                  if (MyCanvas* canvas = Canvas()) canvas->OnProbNumClicked();
              }},
             {ID_FIND_SIMILAR_POSITIONS, "Find similar positions", "", [] {
                  // The search has to come first, as the next call works on what it leaves behind.
                  // Find next and Find previous use the same function with the first and third
                  // arguments false; there the second argument alone selects the direction, true
                  // being backwards.
                  FindSimilarProblems();
                  UseSearchInfo(true, false, true);
              }},
         }},
        {"&Variant",
         {
             {ID_SAVE_AS_MAIN_VARIANT, "Save moves as main variant", "", [] { SaveAsMainVariant(); }},
             {ID_SAVE_AS_VARIANT, "Save moves as variant...", "", [] { VariantsCombo(0); }},
             {0, nullptr, nullptr, nullptr},
             {ID_SHOW_MAIN_VARIANT_MENU, "Show main variant", "", [] { ShowMainVariant(true, true, true); }},
             {ID_SHOW_VARIANT_MENU, "Show variant...", "", [] { VariantsCombo(1); }},
             {0, nullptr, nullptr, nullptr},
             {ID_ANIMATE_MAIN_VARIANT_MENU, "Animate main variant", "", [] { StartAnimateMainVariantThreadProc(); }},
             {ID_ANIMATE_VARIANT_MENU, "Animate variant...", "", [] { VariantsCombo(2); }},
             {ID_STOP_VARIANT_ANIMATION, "Stop variant animation", "", [] {
                  // Stopping is only a request: the flag is raised here and the animation has to
                  // notice it. Without the test, a request made while nothing is animated would
                  // stay set and could end the next animation at its start.
                  if (g_bVariantAnimationPending) g_bStopAnimateVariant = true;
              }},
             {0, nullptr, nullptr, nullptr},
             {ID_REMOVE_VARIANT_MENU, "Remove variant...", "", [] { VariantsCombo(3); }},
             {ID_RENAME_CURRENT_VARIANT, "Rename current variant...", "", [] { RenameCurrentVariant(); }},
         }},
        {"&Advanced",
         {
             {ID_SELECT_HEUR_AND_FIND_SOLUTION, "Select heuristics and find solution (Ctrl + Start button)", "", [] {
                  // Asks for the heuristics prompt for this start, whatever the stored option
                  // says. It has to be set before the solving call, which takes no argument for
                  // it.
                  g_bOptionPromptHeuristicsSelectionTmpOverride = true;
                  SolveCurrentProblem(false, 0);
              }},
             {ID_SELECT_HEUR_AND_FIND_ALL_SOLUTIONS,
              "Select heuristics and find all solutions (Ctrl + right click on Start button)", "", [] {
                  // Same override as in the row above; only the true passed to the solving call
                  // differs, which asks for all solutions instead of a single one.
                  g_bOptionPromptHeuristicsSelectionTmpOverride = true;
                  SolveCurrentProblem(true, 0);
              }},
             {ID_SORT_INDICATIONS, "Sort indications...", "", [] { ShowSortIndicationsDialog(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_OPTIONS, "Options", "", [] { ShowOptionsDialog(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_DISPLAY_TEMP_REG_STATUS, "Display current status of temporary register (hash table)", "",
              [] { DisplayTempRegStatus(); }},
             {ID_TEMP_REG_SAVE, "Save temporary register of current problem", "",
              [] { WithCurrentProblem([](TProblem* p) { SaveTemporaryRegister(p, false, false); }); }},
             {ID_TEMP_REG_SAVE_AS, "Save temporary register of current problem as...", "",
              [] { WithCurrentProblem([](TProblem* p) { SaveTemporaryRegister(p, true, false); }); }},
             {ID_TEMP_REG_READ, "Read temporary register of current problem from default file", "",
              [] { WithCurrentProblem([](TProblem* p) { LoadTmpReg(p, false); }); }},
             {ID_TEMP_REG_READ_FROM, "Read temporary register from file...", "",
              [] { WithCurrentProblem([](TProblem* p) { LoadTmpReg(p, true); }); }},
             {ID_TEMP_REG_CLEAR, "Clear temporary register of current problem", "",
              [] { WithCurrentProblem([](TProblem* p) { ClearTmpReg(p); }); }},
             {0, nullptr, nullptr, nullptr},
             {ID_TEMP_REG_SAVE_AND_PIN,
              "Save temporary register (solution hash table) and pin the saved .tmpReg to this problem (it will be "
              "auto-loaded)",
              "", [] { WithCurrentProblem([](TProblem* p) { SaveTemporaryRegister(p, false, true); }); }},
             {ID_TEMP_REG_UNPIN, "Unpin .tmpReg file from the problem", "",
              [] { WithCurrentProblem([](TProblem* p) { UnpinTmpReg(p); }); }},
             {0, nullptr, nullptr, nullptr},
             {ID_DISPLAY_POSITION_ID, "Display &id of current position and copy it to clipboard", "",
              [] { DisplayPositionId(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_RUN_REGRESSION_TEST, "Run regression test (solve all problems in the current file)", "",
              [] { TryRunRegressionTests(false); }},
             {ID_RUN_SHORT_REGRESSION_TEST,
              "Run quick regression test (solve single problem for no longer than 64 sec.)", "",
              [] { TryRunRegressionTests(true); }},
             {ID_RUN_SCRIPT_TWS, "Rn script .tws", "", [] { ChooseAndRunTWScript(); }},
             {0, nullptr, nullptr, nullptr},
             {ID_DISPLAY_GLOBAL_REG_STATUS, "Display current status of global register (precalculated data in memory)",
              "", [] { ShowGlobalRegisterStatus(); }},
             {ID_SHOW_NEXT_MAX_HASH_N, "Show max #n for positions of this type + next position\tCtrl+M", "", [] {
                  // One frame method serves both directions: false steps to the next position,
                  // true, in the row below, to the previous one.
                  if (MyFrame* frame = g_pMyFrame) frame->OnShowNextMaxHashN(false);
              }},
             {ID_SHOW_PREV_MAX_HASH_N, "Show max #n for positions of this type - previous position\tCtrl+Shift+M", "",
              [] {
                  if (MyFrame* frame = g_pMyFrame) frame->OnShowNextMaxHashN(true);
              }},
             {ID_DISPLAY_INFO_FROM_GLOB_REG, "Information about position (from global register)\tCtrl+I", "",
              [] { ShowPrecalcInfo(); }},
             {ID_PASTE_POS_INDEX, "Paste position of this type by index", "",
              [] { PastePrecalcPositionByIndexFromClipboard(); }},
             {ID_NEXT_PRECALC_POS, "Next position of this type\tShift+Ctrl+N", "", [] { StepPrecalcPosition(1); }},
             {ID_PREVIOUS_PRECALC_POS, "Previous position of this type\tShift+Ctrl+P", "", [] { StepPrecalcPosition(-1); }},
             {0, nullptr, nullptr, nullptr},
             {ID_CHECK_FEN_CODES_FROM_FILE,
              "Check if FEN codes from selected file (any text format) exist in the current file...", "",
              [] {
                  // The pattern lets files of any extension be chosen, since the codes may stand
                  // in any text format.
                  const std::wstring file = _GetOpenFileName(L"*", nullptr);
                  // An empty name means no file was chosen, and the check is then not started.
                  if (!file.empty()) CheckFENCodesFromFile(file);
              }},
         }},
        {"&Help",
         {
             {ID_HELP_QUICK_START, "Open manual (quick start)", "", [] { ShowQuickStartPng(); }},
             {ID_HELP_README, "Open readme.txt", "", [] { ShowReadMe(); }},
             {ID_HELP_FAQ, "Open Frequently Asked Questions", "", [] { OpenFAQ(); }},
             {ID_HELP_HINTS, "Open hints for efficient usage", "", [] { OpenHints(); }},
             {ID_HELP_SOLUTION_MODES, "Open Solution Modes help page", "", [] { OpenSolutionModesHelp(); }},
             {ID_HELP_ABOUT, "&About\tCtrl-A", "Show about dialog", [] { ShowAboutBox(); }},
         }},
    };
    // Callers get a reference to the static itself, so it and the label pointers in it stay valid
    // while the program runs.
    return table;
}

// Several rows do the same as a menu bar row but under an identifier of their own: 6500 in the bar
// and 6920 here both run SaveAsMainVariant. A change to such an operation therefore has to be made
// in both tables. There are no separator rows here. The link commands read g_sLastLinkRightClicked
// when chosen, so it must be set before the popup menu opens.
const std::vector<TMenuCommand>& GetContextMenuCommands()
{
    // Built once on first use like the menu bar's table, which keeps the labels handed out by
    // ContextMenuLabel valid.
    static const std::vector<TMenuCommand> table = {
        {ID_OPEN_LINK, "&Open page in default browser", "", [] { OpenLink(g_sLastLinkRightClicked); }},
        {ID_COPY_LINK, "&Copy address to clipboard", "", [] { CopyTextToClipboard(g_sLastLinkRightClicked); }},
        {ID_EDIT_DESCRIPTION, "&Edit problem description...", "", [] {
             if (MyCanvas* canvas = Canvas()) canvas->DisplayDescEdit();
         }},
        {ID_COMMENT_MOVE, "&Add/edit comment to this move", "", [] {
             if (MyCanvas* canvas = Canvas()) canvas->OnContextMenuAddOrEditComment();
         }},
        {ID_SAVE_MAIN_VARIANT, "Save as &main variant", "", [] { SaveAsMainVariant(); }},
        {ID_SAVE_VARIANT_AS, "Save variant &as...", "", [] { VariantsCombo(0); }},
        {ID_SHOW_MAIN_VARIANT, "&Show main variant", "", [] { ShowMainVariant(true, true, true); }},
        {ID_SHOW_VARIANT, "Show variant...", "", [] { VariantsCombo(1); }},
        {ID_ANIMATE_MAIN_VARIANT, "&Animate main variant (move by move)", "", [] { StartAnimateMainVariantThreadProc(); }},
        {ID_ANIMATE_VARIANT, "Animate variant...", "", [] { VariantsCombo(2); }},
        {ID_STOP_ANIMATING_VARIANT, "Stop animating variant", "", [] {
             // Guarded like the menu bar's stop command, so no stop request is left over when no
             // animation is running.
             if (g_bVariantAnimationPending) g_bStopAnimateVariant = true;
         }},
        // The canvas's menu enables renaming only where it applies: no message here.
        {ID_RENAME_VARIANT, "&Rename this variant...", "", [] { VariantsCombo(4); }},
        {ID_REMOVE_VARIANT, "Remove variant...", "", [] { VariantsCombo(3); }},
    };
    return table;
}

// Searches the popup table only. Identifier 6923 gives "Show variant...", while 6503, the menu
// bar's command for the same operation, gives an empty text. The label comes back with its &
// mnemonic marks, and the pointer refers to a string literal, so the caller must not free it.
const char* ContextMenuLabel(int id)
{
    // A linear search is enough for a table this short; if an identifier were entered twice, the
    // first row would win.
    for (const TMenuCommand& command : GetContextMenuCommands())
        if (command.m_nId == id) return command.m_szLabel;
    // An empty string instead of null lets callers use the result as text without a test.
    return "";
}
