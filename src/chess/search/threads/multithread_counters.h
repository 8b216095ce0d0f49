#pragma once
// Counters of the running search threads, shared by every problem.

#include <atomic>

// Search threads running a root or a key move (a thread waiting for its split is not counted).
extern std::atomic<int> g_nMainThreadsRunning;
// The same without the threads of the multithreading levels.
extern std::atomic<int> g_nMainThreadsRunningExclMTLThreads;
