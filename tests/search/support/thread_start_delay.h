#pragma once
// A pause after each thread start for the tests: the test program defines pthread_create,
// which starts the thread through the C library's own and then, while a TThreadStartDelay
// scope is alive, keeps the creating thread waiting for the scope's pause before it returns.
// The new thread meanwhile runs. A build with a sanitizer runtime keeps the runtime's own
// pthread_create (it follows every thread through it), so there the pause is not made.

#include <chrono>

namespace test_support {

// Whether this test program puts the pause in.
bool ThreadStartDelayAvailable();

class TThreadStartDelay {
public:
    explicit TThreadStartDelay(std::chrono::microseconds pause);
    ~TThreadStartDelay();
    TThreadStartDelay(const TThreadStartDelay&) = delete;
    TThreadStartDelay& operator=(const TThreadStartDelay&) = delete;
};

}  // namespace test_support
