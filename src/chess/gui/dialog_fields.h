#pragma once
// Readers of what the user typed into a dialog's text fields: a square ("e4", "E4", "Ne4") or
// a list of moves, each bad field reported once with its label. GUI thread only.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "chess/board/core/move.h"

class TChessboard;
class wxBoxSizer;
class wxTextCtrl;
class wxWindow;

// The square of the field (rank * 8 + file), 255 for an empty field that may be empty, 254
// for bad input after the message "Invalid piece (<label>)".
unsigned char GetDialogField(const std::string& text, const char* label, bool mayBeEmpty);
unsigned char GetDialogField(const wxTextCtrl* control, const char* label, bool mayBeEmpty);
// The moves of the field read in the board's position (several: blank-separated alternatives,
// each read in that same position), appended to moves; the count of moves in the list, -1 for
// an empty field that may be empty, -2 for bad input after the message "Invalid move: \n".
int16_t GetDialogMove(const std::string& text, const TChessboard& board, const char* label, TMoves<TMove>& moves,
                      bool mayBeEmpty, bool several);
int16_t GetDialogMove(const wxTextCtrl* control, const TChessboard& board, const char* label, TMoves<TMove>& moves,
                      bool mayBeEmpty, bool several);
// Left position + width, top position + height.
int GetRightSide(const wxWindow* control);
int GetBottomSide(const wxWindow* control);
// A row of a dialog's layout: the controls side by side, centred on one line, a small gap
// between them; null controls are left out. The dialogs are laid out by sizers, not at fixed
// pixel places, and take the size their contents need: GTK's controls are taller than the
// fixed places allow for, and the Polish and Ukrainian labels are longer than the English ones,
// so fixed places would overlap controls and clip labels.
wxBoxSizer* MakeDialogRow(std::initializer_list<wxWindow*> controls, int gap = 4);
