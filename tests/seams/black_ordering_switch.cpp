// The frame of Black's reply ordering built once more, with the switch of
// black_ordering_switch.h in place of the constant that makes the program's ordering always
// apply its criteria. A program that links this object takes the frame from here: the object
// defines everything the program's frame file does, so the linker takes nothing of that file
// from the engine's library.
#include "seams/black_ordering_switch.h"

std::atomic<bool> g_bBlackMoveCriteria{true};

#define TARNWICK_BLACK_ORDERING_RANKS() g_bBlackMoveCriteria.load(std::memory_order_relaxed)
#include "chess/search/black_ordering/black_move_ordering.cpp"
