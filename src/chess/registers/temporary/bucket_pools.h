#pragma once
// Start-up of the bucket pools of the temporary registers.

#include <atomic>
#include <cstdint>

// The value the start-up worker stores into g_nPrologueGuard as its first action (no thread
// reads the gate: the pools make no buckets ahead of use).
constexpr uint64_t PROLOGUE_GUARD_VALUE = 0xfedcba9876543210ull;
extern std::atomic<uint64_t> g_nPrologueGuard;
// Set when the application begins to close.
extern std::atomic<bool> g_bClosingApp;

// The buckets each pool keeps for the next fill once a register has been emptied or a solve
// has ended: 1,024 of each kind, about 0.6 MB of array buckets and 1.1 MB of map buckets with
// 16-entry storage (a pooled map keeps the storage it had, at most what the emptying register
// let it keep). While registers fill, a pool keeps what they give back up to its maximum count.
constexpr uint64_t POOLED_BUCKETS_KEPT_WHEN_IDLE = 1024;
// Gives the pooled buckets beyond that number, and the allocator's free pages, back to the
// system; returns the buckets destroyed. Called when no table needs them: after the register
// of a problem is emptied and at the end of a solve.
uint64_t ReleaseUnusedRegisterMemory();

// Reserves room in both bucket pools (once, at start-up); no bucket is made before a register needs it.
void InitCombinedRegisterBucketPools();
