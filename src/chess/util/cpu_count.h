#pragma once
// Processor counts of the machine and of the process.

#include <atomic>
#include <cstdint>

// Usable CPUs (the process's affinity mask), or with bIncludeHyperThreading the hardware
// threads. Both counts are cached by the first call; bCached returns the cache when it is set.
uint64_t GetCPUs(bool bIncludeHyperThreading, bool bCached);

// Set during start-up: threads per multithreading level and usable CPUs (both the affinity
// count), and the hardware thread count. The options dialog and the window's thread button
// change the threads per level while another problem's search threads read it (an auxiliary
// mate search's splits take their count from it), so it is atomic; the search reads it with
// relaxed loads (one value per split, nothing ordered by it).
extern std::atomic<uint64_t> g_nThreads;
extern uint64_t g_nCPUs;
extern uint64_t g_nTotalCPUs;
