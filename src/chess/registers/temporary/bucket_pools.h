#pragma once
// Start-up of the bucket pools of the temporary registers.

#include <atomic>
#include <cstdint>

// The value the start-up worker stores into g_nPrologueGuard as its first action.
constexpr uint64_t PROLOGUE_GUARD_VALUE = 0xfedcba9876543210ull;
extern std::atomic<uint64_t> g_nPrologueGuard;
// Set when the application begins to close.
extern std::atomic<bool> g_bClosingApp;

// Reserves room in both bucket pools (once, at start-up); no bucket is made before a register needs it.
void InitCombinedRegisterBucketPools();
