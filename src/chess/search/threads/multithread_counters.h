#pragma once
// Counters of the running search threads, shared by every problem.

#include <atomic>
#include <cstdint>

// Search threads running a root or a key move (a thread waiting for its split is not counted).
// 64 bits wide and signed: a spawner counts itself out while it waits, before or after its
// threads count themselves in, so the count can pass below its starting value for a moment.
extern std::atomic<int64_t> g_nMainThreadsRunning;
// The same without the threads of the multithreading levels. Unsigned: each thread counts
// itself in and out on its own, and no waiting thread counts itself out, so it never passes
// below 0.
extern std::atomic<uint64_t> g_nMainThreadsRunningExclMTLThreads;
// Additional level threads spawned because processors were idle, and the spawns claimed but not
// made yet (the two phases of the claim). Unsigned too: each decrement follows the increment of
// the same claim.
extern std::atomic<uint64_t> g_nAdditionalThreadsSpawned;
extern std::atomic<uint64_t> g_nAdditionalThreadsPlannedToSpawn;
