/*
 * Only the RAM figure is asked of the system; the other answers and the memory record are
 * constants.
 */
#include "chess/util/memory_info.h"

#include <sys/sysinfo.h>

#include <limits>

namespace {

constexpr TMemoryStatus FIXED_MEMORY_STATUS = {
    56,           50, 2147483648ull, 1073741824ull, 2147483648ull, 2147483648ull, 2147483648ull,
    2147483648ull};

}  // namespace

TMemoryStatus g_memoryStatus = FIXED_MEMORY_STATUS;
bool g_bMemoryStatusInitialized = false;
std::atomic<int64_t> g_lBadAllocReported{0};
std::recursive_mutex g_csRandomAccessLZWBuf_DiskAccess;

uint64_t GetTotalRAM()
{
    struct sysinfo info {};
    // Zero here makes the memory quotas and the thread limit that GetOptionsFromIni derives zero
    // too.
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes; widening first keeps the product in 64 bits.
    return (uint64_t)info.totalram * info.mem_unit;
}

uint64_t GetRAMAvailableToApp() { return GetTotalRAM(); }

uint64_t GetCurrentProcessWorkingSet()
{
    return std::numeric_limits<uint64_t>::max();
}

bool TryAllocate(uint32_t)
{
    return true;
}

bool IsCtrlPressed()
{
    return false;
}

bool IsShiftPressed()
{
    return false;
}

bool AreAssertsOn()
{
    return false;
}

bool AreSomeCustomChecksOn()
{
    return false;
}

void ReportBadAlloc()
{
    // Relaxed order suffices for a bare count that publishes no other data.
    g_lBadAllocReported.fetch_add(1, std::memory_order_relaxed);
}

void InitSignum() {}

void InitMemoryStatus()
{
    g_memoryStatus = FIXED_MEMORY_STATUS;
    g_bMemoryStatusInitialized = true;
}
