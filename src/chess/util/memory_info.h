#pragma once
// Memory queries and platform placeholders. Several functions answer with fixed values on
// this platform; each answer is the one under which its callers take their ordinary path.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

// The machine's memory state in the layout the registers expect. On this platform it holds
// fixed values (see InitMemoryStatus).
struct TMemoryStatus {
    uint32_t m_nLength;
    uint32_t m_nMemoryLoad;
    uint64_t m_ullTotalPhys;
    uint64_t m_ullAvailPhys;
    uint64_t m_ullTotalPageFile;
    uint64_t m_ullAvailPageFile;
    uint64_t m_ullTotalVirtual;
    uint64_t m_ullAvailVirtual;
};
extern TMemoryStatus g_memoryStatus;
// Set once the chess core's start-up has given g_memoryStatus its values (InitMemoryStatus).
extern bool g_bMemoryStatusInitialized;
// Allocation failures reported through ReportBadAlloc.
extern std::atomic<int64_t> g_lBadAllocReported;
// Serialises disk access of the random-access packed buffers.
extern std::recursive_mutex g_csRandomAccessLZWBuf_DiskAccess;

// Physical memory in bytes (sysinfo total RAM times its unit), asked on every call.
uint64_t GetTotalRAM();
// The memory the program may plan with; the memory quotas are fractions of it. The total RAM,
// asked on every call, as GetTotalRAM() gives it.
uint64_t GetRAMAvailableToApp();

// Resident memory of the process; no figure here, so the largest unsigned value.
uint64_t GetCurrentProcessWorkingSet();
// Whether an allocation of that size would succeed now; always true here.
bool TryAllocate(uint32_t size);
// Whether the key is held; false here (no keyboard state without the toolkit).
bool IsCtrlPressed();
bool IsShiftPressed();
bool AreAssertsOn();
bool AreSomeCustomChecksOn();
// Counts a failed allocation.
void ReportBadAlloc();
// Runs the action until it ends without running out of memory and returns its result: each
// std::bad_alloc is counted (ReportBadAlloc) and, from the second on, the processor is yielded
// before the next try.
template <class TAction>
auto RetryOnBadAlloc(TAction action) -> decltype(action())
{
    for (int failures = 0;; ++failures) {
        try {
            return action();
        } catch (const std::bad_alloc&) {
            ReportBadAlloc();
            if (failures > 0) std::this_thread::yield();
        }
    }
}
// Signal set-up hook; nothing to do on this platform.
void InitSignum();
// Writes the fixed memory record.
void InitMemoryStatus();
