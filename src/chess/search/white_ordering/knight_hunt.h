#pragma once
// The knight hunt at the root: before White's key moves are scored, a search of its own looks,
// depth by depth, for a white move that wins the black knight and leads to a proven mate. Its
// entry points, shared by White's ordering and its tests.

#include <cstdint>

#include "chess/board/core/chessboard.h"

// Whether the hunt runs at the node when White's ordering ranks it by its criteria: the node is
// the root, the knight-hunt heuristic is on, White has a single figure against a black knight
// and no black pawn, no hunt runs on the thread, the set-up is not working out the default
// heuristics, and no global register answers the position.
bool ShouldHuntKnightAtRoot(TChessboard& node);

// The hunt itself, for depths 1, 3, 5, ... up to half the node's remaining plies. It runs
// against a register of its own: the problem's register, which may hold a loaded register file
// or proofs of earlier passes, is exchanged with it for the duration and comes back untouched
// on every way out; the hunt's register is emptied after each depth that failed. The thread's
// hunt flag and depth record are set meanwhile (the heuristic parameters follow the flag) and
// cleared on every way out. Returns the move found; a null move (all zero) when none was.
TMove HuntKnightAtRoot(TChessboard& node);
