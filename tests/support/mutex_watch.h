#pragma once
// Watches a mutex from a thread of its own: whether its holder lets it go while it waits.

#include <chrono>
#include <mutex>
#include <thread>

namespace test_support {

struct TMutexWatch {
    bool taken = false;      // seen held by someone else
    bool freeAgain = false;  // seen free after that
};

// Tries `mutex` every 20 microseconds until it was seen taken and then free again, or until
// `limit` has passed. The long limit only matters on a loaded machine, where the holder's short
// holds come seldom; the pause between tries leaves room for a holder that waits in its lock
// for this thread's unlock.
inline TMutexWatch WatchTakenThenFree(std::recursive_mutex& mutex,
                                      std::chrono::seconds limit = std::chrono::seconds(20))
{
    TMutexWatch watch;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!watch.freeAgain && std::chrono::steady_clock::now() < deadline) {
        const bool free = mutex.try_lock();
        if (free) mutex.unlock();
        if (!free) watch.taken = true;
        else if (watch.taken) watch.freeAgain = true;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return watch;
}

}  // namespace test_support
