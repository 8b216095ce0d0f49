#pragma once
// Commands of the main window that change the whole starting position, open the help pages,
// and show information: the shift, rotation and colour swap of the position, the help links,
// the brute-force entries, the comment of the last move, the temporary register's status,
// the position id and the about text. GUI thread only.

#include <string>

// The starting position shifted by one square (-1 left, +1 right, +8 up, -8 down), rotated by
// 90 degrees, or with the colours swapped. Refused while anything runs; after moves were made
// the user confirms working on the starting position. An undo entry is pushed first.
void MovePosition(signed char offset);
void Rotate90();
void SwapBlackAndWhite();
void AnalysisPendingMsgBox();
bool ConfirmOperationOnStartingBoardMsgBox();

// The help pages' base address in use: the option's g_sHelpSiteAddress (options.h), or the
// file address of the folder "help/" of the current directory.
std::string HelpSiteAddress();
// Help files of the current directory and help pages through the desktop's opener, each
// target one argument; a missing local file or an opener that cannot start is told in the
// status bar.
void ShowQuickStartPng();
void ShowReadMe();
void OpenFAQ();
void OpenHints();
void OpenSolutionModesHelp();
// The start-up's word about a release build that kept its internal checks, which would make
// solving slow. No build of this program keeps them in a release, so there is nothing to say.
void WarnAboutReleaseWithAsserts();

// Explain the brute-force modes, ask, and start the job.
void TrySolveInBruteForce();
void TrySolveInHybridBruteForce();

// Opens the comment editor on the stored move of a variant that the last move made follows.
void CommentLastMove();

// The options dialog, modal.
void ShowOptionsDialog();
// The statistics of the current problem's temporary register in a box.
void DisplayTempRegStatus();
// " Id: ...\n Id (as a unique file name): ...\n FEN code: ..." of the shown board.
std::string PreparePositionIdInfo();
// Copies the position id text to the clipboard and shows it.
void DisplayPositionId();

// "9.3", "Linux", and the text of the about box.
std::string ProgramVersion();
std::string GetTargetPlatformDesc();
std::wstring GetAbout();
void ShowAboutBox();
