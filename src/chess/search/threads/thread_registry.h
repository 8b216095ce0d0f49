#pragma once
// The registry of the search threads: every thread the search starts below an engine thread
// is started, tracked and collected here, in groups that share one completion block.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include <pthread.h>

// A thread's id as the 64-bit word it holds (the thread's pthread_t), not a hash of it.
inline uint64_t ThreadIdWord(std::thread::id id)
{
    static_assert(sizeof(std::thread::id) == sizeof(uint64_t) && std::is_trivially_copyable_v<std::thread::id>);
    uint64_t word;
    std::memcpy(&word, static_cast<const void*>(&id), sizeof word);
    return word;
}

// Spins a few times, then yields, then sleeps 1 ms between polls: the waits of the registry
// and the key-move pool use it so that a long wait costs no processor.
class CBackoff {
public:
    void Pause();

private:
    unsigned m_nRound = 0;
};

// A search thread started on a stack that the registry keeps for the next threads once this
// one is joined: a solve's threads then neither map nor unmap their stacks, nor fault their
// pages in again. The stack has the size and the guard page of the platform's default.
class TSearchThread {
public:
    TSearchThread() = default;
    ~TSearchThread();
    TSearchThread(const TSearchThread&) = delete;
    TSearchThread& operator=(const TSearchThread&) = delete;

    // Starts start(arg); false (and nothing started) when no stack or thread could be had.
    bool Start(void* (*start)(void*), void* arg);
    bool joinable() const { return m_pStack != nullptr; }
    // Waits for the thread to end and gives its stack back.
    void join();
    std::thread::id get_id() const { return m_id; }

    // The stacks kept for the next threads, and the mapping of kept stacks (the pages a
    // thread's start writes brought in) until `n` are kept or `enough` is set.
    static std::size_t KeptStacks();
    static void PrepareStacks(std::size_t n, const std::atomic<bool>& enough);

private:
    pthread_t m_handle{};
    std::thread::id m_id;
    void* m_pStack = nullptr;
};

class ThreadCreator {
public:
    // The procedure of a search thread; its result is ignored.
    using TThreadProc = uint32_t (*)(void*);

    struct ThreadNotificationData;

    // The refusal of a thread start: the process is at its thread limit.
    struct TStartRefused : std::runtime_error {
        TStartRefused() : std::runtime_error("Cannot start a search thread") {}
    };

    // The registry's entry of one thread.
    struct ThreadData {
        ThreadData();
        ~ThreadData();
        ThreadData(const ThreadData&) = delete;
        ThreadData& operator=(const ThreadData&) = delete;

        // The owner's way to collect the thread: waits until it has reported completion,
        // unlinks the entry from the registry under the spin flag and joins the thread outside
        // it. The entry is destroyed; the pointer is invalid afterwards.
        void Done();

        TSearchThread thread;
        std::thread::id id;
        bool started = false;
        std::atomic<bool> completed{false};
        std::atomic<int64_t> completionTimeMs{0};  // system clock
        std::shared_ptr<std::mutex> ownMutex;
        std::condition_variable_any ownSignal;
        // The group's completion block (signals and pending count together); may be null. A
        // lone thread, such as a scheduled move's, gets a block of one, so every entry reports
        // its end the same way.
        ThreadNotificationData* group = nullptr;
        char name[32] = {};
        std::atomic<int32_t> busy{0};
    };

    // The completion block of a group of at most 64 threads started together. Its destructor
    // collects (waits for and joins) every thread it created.
    struct ThreadNotificationData {
        static constexpr uint64_t MAX_THREADS = 64;

        explicit ThreadNotificationData(uint64_t n);
        ~ThreadNotificationData();
        ThreadNotificationData(const ThreadNotificationData&) = delete;
        ThreadNotificationData& operator=(const ThreadNotificationData&) = delete;

        ThreadData* entries[MAX_THREADS] = {};
        std::mutex oneMutex;
        std::condition_variable_any oneFinished;  // notified once per finished thread
        std::mutex allMutex;
        std::condition_variable_any allFinished;  // notified when pending reaches 0
        uint64_t expected;
        uint64_t created = 0;
        std::atomic<uint64_t> pending;
    };

    // Starts a thread of the group that runs proc(arg) and returns its entry (valid until
    // Done). A thread that cannot be started is tried again a bounded number of times with a
    // growing pause when `retry` is set; then, and at once without it, TStartRefused
    // ("Cannot start a search thread") reaches the caller. On every failure (std::bad_alloc
    // included) no thread of the call is left and the group's expected count drops.
    // The name keeps at most 31 characters.
    static ThreadData* CreateThread(ThreadNotificationData& block, TThreadProc proc, void* arg,
                                    bool retry, const char* name);

    // Called by the thread itself (the registry's trampoline does it after the procedure
    // returned): marks its entry completed and notifies the entry's and the group's signals.
    // An id without an entry changes nothing.
    static void NotifyThreadComplete(std::thread::id id);

    // Entries in the registry now, and threads started through it that still run.
    static std::size_t Count();
    static uint64_t LiveThreads();
    // How many search threads may live at once: a quarter of the process limit of the user
    // (RLIMIT_NPROC), at least 64 and at most 4096.
    static uint64_t ThreadBudget();

    // Threads started through the registry since the program began (for tests and
    // measurements).
    static uint64_t StartedThreads();

private:
    // Starts the thread of an entry prepared by CreateThread (its group set) and registers it.
    static ThreadData* __CreateThread(std::unique_ptr<ThreadData>& entry, TThreadProc proc, void* arg, bool retry);
    static void __Trampoline(std::shared_ptr<std::atomic<int>> gate, TThreadProc proc, void* arg);
    // The start routine of a registry thread: runs __Trampoline with what CreateThread packed.
    static void* __Start(void* packed);
    static void __Lock();
    static void __Unlock();

    static std::map<std::thread::id, std::unique_ptr<ThreadData>> s_mapThreads;
    static std::atomic<uint8_t> s_mtxMapThreads;
    static std::atomic<uint64_t> s_nLive;
    static std::atomic<uint64_t> s_nStarted;
};

#include "chess/search/threads/additional_threads.h"
