#pragma once
// The trial search behind the rule that Black's queen may not check twice in a row: its
// counters and the copy attempts, shared by the implementation and its tests.

#include <cstdint>

#include "chess/board/core/chessboard.h"

// Worker threads the multithreaded trial has started since the process began, and those that
// have stored their result and counted themselves finished.
uint64_t QueenCheckTrialWorkersStarted();
uint64_t QueenCheckTrialWorkersFinished();

// How often a worker's copy of the node stack is tried before the move is searched on the
// calling thread instead (the allocation failed every time).
constexpr int QUEEN_CHECK_COPY_ATTEMPTS = 4;

// The trial of the automatic set-up before it keeps the rule: a mate search of 11, 13 or 15
// plies under the rule with the black king held on its edge, on a copy of the node and
// against a register of its own (the problem's register is given the standard slot count and
// exchanged with it for the duration, on every way out). True when the search finds a mate.
bool QueenCheckTrialFindsMate(TChessboard& node);
