// Linked into every test program: sysinfo from the kernel, its total RAM replaced by the figure
// of an open TMachineRAM scope.
#include "support/machine_ram.h"

#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<uint64_t> s_bytes{0};  // 0: the machine's own figure

}  // namespace

extern "C" int sysinfo(struct sysinfo* info)
{
    const long result = syscall(SYS_sysinfo, info);
    const uint64_t bytes = s_bytes.load();
    if (result == 0 && bytes != 0) {
        info->totalram = (unsigned long)bytes;
        info->mem_unit = 1;
    }
    return (int)result;
}

namespace test_support {

TMachineRAM::TMachineRAM(uint64_t bytes) { s_bytes = bytes; }

TMachineRAM::~TMachineRAM() { s_bytes = 0; }

}  // namespace test_support
