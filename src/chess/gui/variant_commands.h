#pragma once
// The stored variants on the board: showing a variant, storing the moves made as a variant,
// and the branch marks of the moves panel, whose clicks cycle through the variants that leave
// the line there. GUI thread only.

#include <string>
#include <vector>

#include "chess/problems/variant.h"

class TProblem;

// The variants through the branch mark clicked last that reach the clicked half-move.
extern TVariantSet g_setBranchJustClickedAllVariants;

// Takes back every move made and plays the variant's moves (up to the end of the
// stipulation); with backToStart takes them back again, so that they wait for redo. False,
// after a message, when a stored move cannot be made. It has no animate flag: the animation is
// a thread body of its own (StartAnimateVariantThreadProc) that hands every board change to the
// GUI thread, where this display runs. While the animation is paused each move made is held,
// the window's events served, until Resume or Stop (unless holdWhileAnimationPaused is false);
// false also when the display ended during such a hold (another problem shown, another display
// begun, the program closing).
bool ShowVariant(TVariant& variant, bool backToStart, bool clearStatus, bool holdWhileAnimationPaused = true);
// Appends the moves made, in playing order, to the variant; with takeComments each move gets
// the comment of the main variant where the moves follow it, else of the variant they follow
// longest.
void FillVariant(TVariant& variant, bool takeComments);
// Stores the variant under its name; an equal one is left alone (false), a different one is
// replaced only when the user agrees. An undo entry is pushed first.
bool AddVariant(TVariant& variant);
// The moves made become the main variant.
void SaveAsMainVariant();
// Moves have been made and no variant is being animated.
bool IsSaveVariantEnabled();
// Whether the point of the moves panel lies on a branch mark of the last paint; variants gets
// the variants that the mark offers.
bool IsBranchClicked(unsigned short x, unsigned short y, TVariantSet& variants);
// The first variant of the set (by name) not shown yet from this branch; all shown: the first
// again.
TVariant* GetNextVariant(const TVariantSet& variants);
// Plays the next variant of the clicked branch to its end and shows its name.
void OnBranchClicked(const TVariantSet& variants);
// Forgets the branch clicks (another problem became current).
void ForgetBranchClicks();

// --- Variant commands of the menus and the combo box ---

// What the variants combo does with the name: 0 save the moves made as a variant, 1 show a
// variant, 2 animate a variant, 3 remove a variant, 4 rename the variant the moves made follow.
extern unsigned char g_nVariantsComboMode;
// The variant the moves made follow longer than the main variant (IsVariantRenameEnabled).
extern TVariant* g_pVariantToBeRenamed;
// The stored move whose comment the comment editor edits.
extern TMoveWithDescriptionAndComment* g_pMoveBeingCommented;
// Opens the canvas's comment editor on g_pMoveBeingCommented; nothing when none is chosen.
void StartEditMoveComment();
// The last branch menu: per item (id - 7001) the variant's name and the move label ("3. Rc3-c8"
// or "3...Kh8-g8"; empty for a whole variant).
extern std::vector<std::wstring> g_vecBranchesContextMenu;
extern std::vector<std::string> g_vecBranchesContextMenuMoves;
// Closes the canvas's variants combo; installed by the canvas.
extern void (*g_pfnCloseVariantsCombo)();

// Plays the main variant (unless moves were made or wait for redo, when not forced); as
// ShowVariant, without an animate flag.
void ShowMainVariant(bool force, bool backToStart, bool clearStatus);
// Whether the moves made follow some variant longer than the main one; that variant becomes
// g_pVariantToBeRenamed.
bool IsVariantRenameEnabled(TProblem* problem);
// The combo's action of g_nVariantsComboMode on the typed or chosen name (braces removed,
// blanks trimmed); the combo closes unless a save was not done.
void OnVariantsComboItemSelected(const std::wstring& name);
// An item of the branch menu: its variant played, and taken back to just after the labelled
// move when the item has a label; the variant's name goes to the status bar.
void HandleBranchContextMenu(unsigned long index);

// --- Animation of a stored variant on a thread of its own ---

// The variant the animation of "Animate variant..." plays (set before its start).
extern TVariant* g_pVariantToAnimate;
// Start the animation of g_pVariantToAnimate, or of the main variant, on its own thread,
// unless an animation is pending; the previous thread is joined first. The thread plays the
// variant from the starting position move by move, pausing while g_bVariantAnimationPending
// is 2, and ends after its last move, on g_bStopAnimateVariant or when another problem became
// current. Every change of the board is made on the GUI thread.
void StartAnimateVariantThreadProc();
void StartAnimateMainVariantThreadProc();
// Asks a running animation to end and waits for its thread (closing the window).
void StopAndJoinVariantAnimation();
