#pragma once
// Switches and the lock of the moves log, the per-thread text file in which the logging
// instances of the mate search show the tree they walk.

#include <mutex>

// On from the start: every writer but the poor-ordering log does nothing while it is off.
extern bool g_bLogMoves;
// Off from the start: when on, moves made inside a quicker-mate search are written as well.
extern bool g_bLogMovesDuringLookForQuickerMatePending;
// Held by every write of a line, so that threads never interleave within a line.
extern std::recursive_mutex g_csLogMoves;
