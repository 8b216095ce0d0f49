// White's ordering at a search node built once more, with the switch of white_ordering_switch.h
// in place of the constant that makes the program's ordering always rank. A program that links
// this object takes its ordering from here: the object defines everything the program's
// ordering file does, so the linker takes nothing of that file from the engine's library.
#include "seams/white_ordering_switch.h"

#include <atomic>

namespace {
std::atomic<bool> s_ranks{true};
}  // namespace

void SetWhiteOrderingCriteria(bool on)
{
    s_ranks.store(on, std::memory_order_relaxed);
}

bool WhiteOrderingCriteriaOn()
{
    return s_ranks.load(std::memory_order_relaxed);
}

#define TARNWICK_WHITE_ORDERING_RANKS() WhiteOrderingCriteriaOn()
#include "chess/search/white_ordering/move_ordering.cpp"
