#pragma once
// The machine's memory as the tests choose it: every test program defines sysinfo, which asks
// the kernel, and while a TMachineRAM scope is alive reports the scope's figure as the total
// RAM (in bytes, a memory unit of 1) instead.

#include <cstdint>

namespace test_support {

class TMachineRAM {
public:
    explicit TMachineRAM(uint64_t bytes);
    ~TMachineRAM();
    TMachineRAM(const TMachineRAM&) = delete;
    TMachineRAM& operator=(const TMachineRAM&) = delete;
};

}  // namespace test_support
