// The test program's global operator new and delete: plain malloc and free, with the armed
// fault function of a TAllocationFaults scope asked before each allocation.
#include "search/support/allocation_faults.h"

#include <cstdint>
#include <cstdlib>
#include <new>

// A sanitizer runtime brings its own global operator new and delete, linked whole, so the
// program cannot define them a second time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_SANITIZER_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNWICK_SANITIZER_NEW 1
#endif
#endif

namespace {

// Null while no scope is open, which makes Ask return at once. The release store in the
// constructor pairs with the acquire load in Ask, so a thread that sees the function also sees the
// s_owner written before it.
std::atomic<test_support::TAllocationFault> s_fault{nullptr};
std::atomic<unsigned long> s_asked{0};
std::thread::id s_owner;
// Per thread, so a fault function running on one thread does not stop the others from being asked.
[[maybe_unused]] thread_local bool t_inFault = false;

// The counted-failure scope's state (one scope at a time).
std::atomic<unsigned long> s_failAt{0};
std::atomic<bool> s_failed{false};
// Needs no atomic: FailNth returns before the increment on every thread but the owner.
thread_local unsigned long t_ownCount = 0;

#ifndef TARNWICK_SANITIZER_NEW
// Runs before any memory is taken, so an exception from the fault function leaves no block behind.
void Ask(std::size_t size)
{
    const test_support::TAllocationFault fault = s_fault.load(std::memory_order_acquire);
    if (!fault || t_inFault) return;
    t_inFault = true;
    // The destructor clears the flag even when the fault function throws; otherwise this thread's
    // later allocations would go unasked.
    struct TLeave {
        ~TLeave() { t_inFault = false; }
    } leave;
    s_asked.fetch_add(1, std::memory_order_relaxed);
    fault(size);
}

void* Allocate(std::size_t size)
{
    Ask(size);
    // malloc(0) may return null, which would look like exhausted memory, so an empty request takes
    // one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    Ask(size);
    const std::size_t a = static_cast<std::size_t>(align);
    // With alignment 64, a size of 100 gives 163 / 64 * 64 = 128, and a size of 0 gives 64.
    const std::size_t rounded = size ? (size + a - 1) / a * a : a;  // a multiple of the alignment
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}

#endif

// The sized-failure scope's state: SIZE_MAX fails nothing.
std::atomic<std::size_t> s_failSize{SIZE_MAX};
std::atomic<unsigned long> s_failedOfSize{0};

void FailOfSize(std::size_t size)
{
    const std::size_t bytes = s_failSize.load();
    // The first test keeps the subtraction from wrapping. With bytes = 1000, sizes 1000 to 1016
    // fail, while 999 and 1017 pass.
    if (size < bytes || size - bytes > 16) return;
    s_failedOfSize.fetch_add(1);
    throw std::bad_alloc();
}

// Arms the sized failure before its scope opens, so that no allocation meets a half-set scope.
test_support::TAllocationFault ArmFailOfSize(std::size_t bytes)
{
    s_failedOfSize = 0;
    s_failSize = bytes;
    return FailOfSize;
}

void FailNth(std::size_t)
{
    if (std::this_thread::get_id() != s_owner) return;
    // The count is raised before the comparison, so with s_failAt = 3 two allocations pass, the
    // third throws and the fourth passes again. It is at least 1 here, so 0 matches none.
    if (++t_ownCount == s_failAt.load()) {
        s_failed = true;
        throw std::bad_alloc();
    }
}

}  // namespace

#ifndef TARNWICK_SANITIZER_NEW
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// Whatever the fault function throws must be caught here, as an exception leaving a noexcept
// function ends the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
// Blocks from malloc and aligned_alloc are both released by free, so every form of delete can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif

namespace test_support {

bool AllocationFaultsAvailable()
{
#ifdef TARNWICK_SANITIZER_NEW
    return false;
#else
    return true;
#endif
}

}  // namespace test_support

namespace test_support {

TAllocationFaults::TAllocationFaults(TAllocationFault fault)
{
    s_owner = std::this_thread::get_id();
    s_asked = 0;
    // Stored last, once the owner and the count are set, because allocations are asked about from
    // here on.
    s_fault.store(fault, std::memory_order_release);
}

TAllocationFaults::~TAllocationFaults() { s_fault.store(nullptr, std::memory_order_release); }

std::thread::id TAllocationFaults::Owner() { return s_owner; }

unsigned long TAllocationFaults::Asked() { return s_asked.load(); }

// m_faults arms FailNth before the body runs; s_failAt is still 0 then, so nothing fails until the
// count has been reset and the last line sets the number.
TFailNthAllocation::TFailNthAllocation(unsigned long failAt) : m_faults(FailNth)
{
    t_ownCount = 0;
    s_failed = false;
    s_failAt = failAt;
}

TFailNthAllocation::~TFailNthAllocation() { s_failAt = 0; }

bool TFailNthAllocation::Failed() const { return s_failed.load(); }

// Reads the calling thread's own counter, so it has to be called on the thread that opened the
// scope.
unsigned long TFailNthAllocation::Count() const { return t_ownCount; }

TFailAllocationsOfSize::TFailAllocationsOfSize(std::size_t bytes)
    : m_faults(ArmFailOfSize(bytes))
{
}

// The body runs before m_faults is destroyed, so the size is reset while FailOfSize is still
// armed.
TFailAllocationsOfSize::~TFailAllocationsOfSize() { s_failSize = SIZE_MAX; }

unsigned long TFailAllocationsOfSize::Failed() const { return s_failedOfSize.load(); }

}  // namespace test_support
