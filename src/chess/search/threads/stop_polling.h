#pragma once
// Stop polling of the search threads (the TChessboard members are declared in
// search/threads/chessboard_threadinfo.inc).

#include <atomic>
#include <cstdint>

// Number of copy-the-line requests that search threads have served.
extern std::atomic<uint64_t> g_nCopyMovesToClipboardNumRequestsCompleted;
