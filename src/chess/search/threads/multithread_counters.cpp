/*
 * Gives the shared thread counters their single definitions, set to zero before any dynamic
 * initializer runs.
 */
#include "chess/search/threads/multithread_counters.h"

std::atomic<int64_t> g_nMainThreadsRunning{0};
std::atomic<uint64_t> g_nMainThreadsRunningExclMTLThreads{0};
std::atomic<uint64_t> g_nAdditionalThreadsSpawned{0};
std::atomic<uint64_t> g_nAdditionalThreadsPlannedToSpawn{0};
