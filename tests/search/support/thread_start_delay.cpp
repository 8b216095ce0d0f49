// The test program's pthread_create: the C library's, found at run time, and the pause of an
// open TThreadStartDelay scope after a successful start.
#include "search/support/thread_start_delay.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <thread>

#include "support/sanitizer_build.h"

#if defined(TARNWICK_THREAD_SANITIZER) || defined(TARNWICK_ADDRESS_SANITIZER)
#define TARNWICK_SANITIZER_THREADS 1
#endif

namespace {

std::atomic<long long> s_pauseUs{0};

}  // namespace

#ifndef TARNWICK_SANITIZER_THREADS
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const TCreate real = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    const int result = real(thread, attr, start, arg);
    const long long pause = s_pauseUs.load();
    if (result == 0 && pause > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause));
    return result;
}
#endif

namespace test_support {

bool ThreadStartDelayAvailable()
{
#ifdef TARNWICK_SANITIZER_THREADS
    return false;
#else
    return true;
#endif
}

TThreadStartDelay::TThreadStartDelay(std::chrono::microseconds pause) { s_pauseUs = pause.count(); }

TThreadStartDelay::~TThreadStartDelay() { s_pauseUs = 0; }

}  // namespace test_support
