#pragma once
// Counters of the running search threads, shared by every problem.

#include <atomic>

// Search threads running a root or a key move (a thread waiting for its split is not counted).
extern std::atomic<int> g_nMainThreadsRunning;
// The same without the threads of the multithreading levels.
extern std::atomic<int> g_nMainThreadsRunningExclMTLThreads;
// Additional level threads spawned because processors were idle, and the spawns claimed but not
// made yet (the two phases of the claim).
extern std::atomic<int> g_nAdditionalThreadsSpawned;
extern std::atomic<int> g_nAdditionalThreadsPlannedToSpawn;
