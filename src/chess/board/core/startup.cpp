// Start-up of the chess core: globals that are set once, before main, in this order.
#include "chess/util/cpu_count.h"

#include "chess/board/notation/letters.h"
#include "chess/util/memory_info.h"

std::atomic<uint64_t> g_nThreads{0};
uint64_t g_nCPUs = 0;
uint64_t g_nTotalCPUs = 0;
bool g_bLetterToPieceInitialized = false;

namespace {

struct TChessCoreStartup {
    TChessCoreStartup()
    {
        // Processor counts: threads per level and usable CPUs from the affinity mask,
        // the total from the hardware thread count.
        g_nThreads = g_nCPUs = GetCPUs(false, false);
        g_nTotalCPUs = GetCPUs(true, true);
        // Piece-letter tables.
        InitLetterToPiece();
        // The memory-status record (sets g_bMemoryStatusInitialized).
        InitMemoryStatus();
    }
};

// Defined with the globals it sets, so that any user of them links this start-up in (the
// tables themselves hold their values from the start).
TChessCoreStartup s_chessCoreStartup;

}  // namespace
