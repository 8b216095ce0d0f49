#pragma once
// A switch that turns the criteria of Black's reply ordering off, for the tests and the
// benchmark that set the ranked order against the frame's alone. It exists only in the build of
// the ordering that black_ordering_switch.cpp makes for them; the program's ordering has none
// and always applies its criteria.

#include <atomic>

// Whether Black's reply ordering applies its criteria (on by default). Off, every answer keeps
// its starting ranking and only the frame's verdicts, drops and sort remain; the solutions found
// must be the same either way (the criteria only change the order of the search). The switch is
// process-wide.
extern std::atomic<bool> g_bBlackMoveCriteria;
