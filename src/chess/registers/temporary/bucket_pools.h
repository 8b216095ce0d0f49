#pragma once
// Start-up of the bucket pools of the temporary registers.

#include <atomic>
#include <cstdint>

// The value the start-up worker stores into g_nPrologueGuard as its first action; the pools'
// filling threads wait for it before they allocate.
constexpr uint64_t PROLOGUE_GUARD_VALUE = 0xfedcba9876543210ull;
extern std::atomic<uint64_t> g_nPrologueGuard;
// Set when the application begins to close; background fillers stop when they see it.
extern std::atomic<bool> g_bClosingApp;

// Sizes both bucket pools and starts their filling threads (once, at start-up).
void InitCombinedRegisterBucketPools();
