#include "chess/util/cpu_count.h"

#include <sched.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<uint64_t> nCachedCPUs{0};
std::atomic<uint64_t> nCachedCPUsIncludeHyperThreading{0};

// CPUs in the process's affinity mask (a 128-byte mask of 1024 CPUs).
uint64_t CountAffinityCPUs()
{
    static_assert(sizeof(cpu_set_t) == 128);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0) return 0;
    return (uint64_t)CPU_COUNT(&mask);
}

}  // namespace

uint64_t GetCPUs(bool bIncludeHyperThreading, bool bCached)
{
    if (bCached && nCachedCPUs.load() != 0)
        return bIncludeHyperThreading ? nCachedCPUsIncludeHyperThreading.load()
                                      : nCachedCPUs.load();
    uint64_t hardware = std::thread::hardware_concurrency();
    uint64_t usable = CountAffinityCPUs();
    // A platform that reports nothing still has the CPU this code runs on.
    if (hardware == 0) hardware = usable ? usable : 1;
    if (usable == 0) usable = hardware;
    nCachedCPUsIncludeHyperThreading.exchange(hardware);
    nCachedCPUs.exchange(usable);
    return bIncludeHyperThreading ? hardware : usable;
}
