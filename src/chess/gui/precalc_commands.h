#pragma once
// What the precalculated data (the global registers) know of the position on the board, how
// much of them is in memory, and the walk through the positions of a register: the next or
// previous stored position, a position by its index, the positions with the longest mate.
// Short answers go to the status bar, longer ones to message boxes. GUI thread only.

#include <string>

class TChessboard;

// The status text of a board set up or reached: its white and black men and, with White to
// move and a register serving the position, the register's verdict.
void BoardInfo2ProgressInfo(TChessboard* board);
// The message box of the registers in memory: total size, pending loads, one line a register.
void ShowGlobalRegisterStatus();
// Sets the current board to the register's first valid position after (step +1) or before
// (step -1) its own index.
void ChangePrecalcPos(int step);
// The register's verdict and the index of the current position, in the status bar.
void ShowPrecalcInfo();
// Sets the current board to the register's position of the index the text gives.
void PastePrecalcPosTypeByIndex(const std::string& text);
// Steps to the next (previous) position with the register's longest mate.
void ShowPrecalcMaxMate(unsigned long window, bool previous);
// What the problem's temporary register knows of the position on the board, else `otherwise`.
std::wstring TempRegToProgressInfo(const TChessboard& board, const std::wstring& otherwise);
// The commands of the menu: each records an undo step of the problem's board first.
void StepPrecalcPosition(int step);
void PastePrecalcPositionByIndexFromClipboard();
