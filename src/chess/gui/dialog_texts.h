#pragma once
// Small texts that the dialogs put into their labels: the moves of the problem's zugzwang
// record and of its sea-snake set, the quick or safe mode note, the single-queen-mate target
// squares, and the order of the passes that relaxing the special heuristics will run.

#include <string>

class TChessboard;
struct TMove;

// The heuristics dialog's board and the White moves it was opened with are the engine's
// request (chess/control/engine_callbacks.h).

// The moves of the zugzwang record of the board's problem, in long notation, one blank apart.
std::wstring GetZugzwangInfo(const TChessboard* board);
// The moves of the sea-snake set of the dialog board's problem, the same way.
std::string GetSeaSnakeMovesAfterFirstMoveInHeurSel();
// "> Quick Mode implicit heuristics ON\n(see Options)" or one of the two safe-mode notes.
std::wstring GetQuickModeInfo(const TChessboard* board);
// The single-queen-mate target squares of the board's thread record ("c7, b6").
std::string GetSingleQueenMateInfo(const TChessboard* board);
// The text of the relaxation passes for the board's heuristics ("Pass 1: ...", "Pass 1b: ..."),
// relaxing the board's heuristics on the way; empty when no heuristic is set.
std::wstring HeuristicsRelaxationOrderText(TChessboard& board);
// Reads the heuristics dialog passed as the window into the board, then shows that text in an
// information box over it ("No heuristics selected." without heuristics); a refused field
// shows the reading's message only.
void ShowHeuristicsRelaxationOrder(TChessboard* board, unsigned long window);
