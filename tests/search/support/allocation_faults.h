#pragma once
// Allocation failures for the tests: the test program replaces the global operator new, and
// while a TAllocationFaults scope is alive every allocation first asks its fault function,
// which may throw (std::bad_alloc to stand for memory running out, or anything else a failing
// allocation could bring). Allocations the fault function makes itself are not asked.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <thread>

namespace test_support {

// Whether this test program replaced the global operator new. A build with a sanitizer runtime
// keeps the runtime's own operator new (it defines it and tracks every block itself), so there
// no allocation can be made to fail and the tests that need it are skipped; the plain build
// runs them.
bool AllocationFaultsAvailable();

// Asked with the size of each allocation, on the thread that allocates.
using TAllocationFault = void (*)(std::size_t size);

class TAllocationFaults {
public:
    explicit TAllocationFaults(TAllocationFault fault);
    ~TAllocationFaults();
    TAllocationFaults(const TAllocationFaults&) = delete;
    TAllocationFaults& operator=(const TAllocationFaults&) = delete;

    // The thread that opened the scope.
    static std::thread::id Owner();
    // The allocations asked about since the scope opened.
    static unsigned long Asked();
};

// Counts the allocations of the opening thread and fails the one numbered `failAt` (from 1)
// with std::bad_alloc; 0 fails none.
class TFailNthAllocation {
public:
    explicit TFailNthAllocation(unsigned long failAt);
    ~TFailNthAllocation();
    // Whether the allocation numbered failAt was reached (and failed).
    bool Failed() const;
    // The opening thread's allocations so far.
    unsigned long Count() const;

private:
    TAllocationFaults m_faults;
};

// Fails with std::bad_alloc, on every thread, each allocation of `bytes` to `bytes` + 16 (room
// for the element count of an array) while it is alive.
class TFailAllocationsOfSize {
public:
    explicit TFailAllocationsOfSize(std::size_t bytes);
    ~TFailAllocationsOfSize();
    // The allocations failed so far.
    unsigned long Failed() const;

private:
    TAllocationFaults m_faults;
};

// Runs `run(fixture)` on a fresh `make()` once for each allocation the run makes on the calling
// thread, that allocation failing with std::bad_alloc, and asks `check(fixture)` after each;
// ends at the first run that gets through all of them. Returns how many runs gave the failure
// back to the caller (the others got over it).
template <class Make, class Run, class Check>
unsigned long FailEachAllocation(Make make, Run run, Check check)
{
    unsigned long passedOn = 0;
    for (unsigned long at = 1;; ++at) {
        auto fixture = make();
        bool threw = false, failed = false;
        {
            TFailNthAllocation fault(at);
            try {
                run(*fixture);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failed = fault.Failed();
        }
        if (!failed) return passedOn;
        SCOPED_TRACE("allocation " + std::to_string(at) + " failed");
        check(*fixture);
        if (threw) ++passedOn;
    }
}

}  // namespace test_support

// Skips the calling test where allocation failures cannot be put in.
#define SKIP_WITHOUT_ALLOCATION_FAULTS()                                                         \
    if (!::test_support::AllocationFaultsAvailable())                                            \
    GTEST_SKIP() << "allocation failures need the test program's own operator new, which the "  \
                    "sanitizer runtime of this build defines"
