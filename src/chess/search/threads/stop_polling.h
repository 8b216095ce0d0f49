#pragma once
// Stop polling of the search threads (the TChessboard members are declared in
// search/threads/chessboard_threadinfo.inc).

#include <atomic>
#include <cstdint>

class TProblem;

// A stop (level 3 or above), or a next-move request beyond the stipulation, addressed to all
// threads or to `thread`; read first without the spin flag, then confirmed under it.
bool StopBlockHolds(TProblem& problem, int16_t thread);

// A stop of all threads (level 3 addressed to all), read first without the spin flag and then
// confirmed under it; a stop that was meanwhile withdrawn or addressed to a single thread does
// not hold.
bool StopOfAllThreadsHolds(TProblem& problem);

// Number of copy-the-line requests that search threads have served.
extern std::atomic<uint64_t> g_nCopyMovesToClipboardNumRequestsCompleted;
