#pragma once
// Processor counts of the machine and of the process.

#include <cstdint>

// Usable CPUs (the process's affinity mask), or with bIncludeHyperThreading the hardware
// threads. Both counts are cached by the first call; bCached returns the cache when it is set.
uint64_t GetCPUs(bool bIncludeHyperThreading, bool bCached);

// Set during start-up: threads per multithreading level and usable CPUs (both the affinity
// count), and the hardware thread count.
extern uint64_t g_nThreads;
extern uint64_t g_nCPUs;
extern uint64_t g_nTotalCPUs;
