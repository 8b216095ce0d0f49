// The registry of the search threads, their completion blocks and the ids of additional
// threads.
#include "chess/search/threads/thread_registry.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>
#include <vector>
#include <stdexcept>

#include "chess/util/cpu_count.h"
#include "chess/util/program_log.h"

std::map<std::thread::id, std::unique_ptr<ThreadCreator::ThreadData>> ThreadCreator::s_mapThreads;
std::atomic<uint8_t> ThreadCreator::s_mtxMapThreads{0};
std::atomic<uint64_t> ThreadCreator::s_nLive{0};
std::atomic<uint64_t> ThreadCreator::s_nStarted{0};

namespace {

int64_t SystemMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Attempts to start a thread when the platform refuses one: the pause doubles from 1 ms.
constexpr int START_ATTEMPTS = 8;

// The gate a started thread waits at until its entry is in the registry: 0 wait, 1 go,
// 2 give up (the creator could not register it).
enum : int { GATE_WAIT = 0, GATE_GO = 1, GATE_ABORT = 2 };

// What a starting thread is handed: its gate, procedure and argument.
struct TStartPack {
    std::shared_ptr<std::atomic<int>> gate;
    ThreadCreator::TThreadProc proc;
    void* arg;
};

// The group will never hear from a thread that could not be started.
void RefuseStart(ThreadCreator::ThreadNotificationData& block)
{
    --block.expected;
    if (block.pending.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(block.allMutex);
        block.allFinished.notify_all();
    }
}

// The stacks of joined search threads, kept for the next ones. Each is a mapping of the
// platform's default thread stack size whose lowest page is the guard; at most one group's
// worth of stacks is kept, any further one is unmapped when it comes back.
class TStackStore {
public:
    // Never destroyed: stacks may still be readied while the program ends.
    static TStackStore& Instance()
    {
        static TStackStore* store = new TStackStore;
        return *store;
    }

    std::size_t Size() const { return m_nSize; }

    // A kept stack, else a new mapping; nullptr when none can be mapped.
    void* Take()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                void* stack = m_free.back();
                m_free.pop_back();
                return stack;
            }
        }
        return Map();
    }

    std::size_t Kept()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_free.size();
    }

    // Maps and keeps stacks, the pages a thread's start writes brought in, until `n` are kept
    // or `enough` is set.
    void Prepare(std::size_t n, const std::atomic<bool>& enough)
    {
        while (!enough.load(std::memory_order_relaxed) && Kept() < n) {
            void* stack = Map();
            if (!stack) return;
            auto* bytes = static_cast<volatile unsigned char*>(stack);
            for (std::size_t at = std::max(m_nSize - PREPARED_TOP, m_nGuard); at < m_nSize; at += m_nGuard)
                bytes[at] = 0;
            Give(stack);
        }
    }

    // A new mapping whose lowest page is the guard; nullptr when none can be mapped.
    void* Map()
    {
        void* stack = mmap(nullptr, m_nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED) return nullptr;
        if (mprotect(stack, m_nGuard, PROT_NONE) != 0) {
            munmap(stack, m_nSize);
            return nullptr;
        }
        return stack;
    }

    // Takes back the stack of a thread that was joined (or never started).
    void Give(void* stack)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_free.size() < KEPT_STACKS) {
                m_free.push_back(stack);
                return;
            }
        }
        munmap(stack, m_nSize);
    }

private:
    static constexpr std::size_t KEPT_STACKS = ThreadCreator::ThreadNotificationData::MAX_THREADS;
    // The top of a stack that the thread's start and its first frames write.
    static constexpr std::size_t PREPARED_TOP = 64u << 10;

    TStackStore()
    {
        const long page = sysconf(_SC_PAGESIZE);
        m_nGuard = page > 0 ? (std::size_t)page : 4096;
        std::size_t size = 0;
        pthread_attr_t attr;
        if (pthread_getattr_default_np(&attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        if (size < (std::size_t)PTHREAD_STACK_MIN + m_nGuard) size = 8u << 20;
        m_nSize = (size + m_nGuard - 1) / m_nGuard * m_nGuard;
    }

    std::mutex m_mutex;
    std::vector<void*> m_free;
    std::size_t m_nSize = 0;
    std::size_t m_nGuard = 0;
};

}  // namespace

TSearchThread::~TSearchThread()
{
    if (joinable()) join();
}

bool TSearchThread::Start(void* (*start)(void*), void* arg)
{
    TStackStore& store = TStackStore::Instance();
    void* stack = store.Take();
    if (!stack) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        store.Give(stack);
        return false;
    }
    const bool started =
        pthread_attr_setstack(&attr, stack, store.Size()) == 0 && pthread_create(&m_handle, &attr, start, arg) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        store.Give(stack);
        return false;
    }
    m_pStack = stack;
    // The id the thread itself reads from std::this_thread::get_id().
    static_assert(sizeof(std::thread::id) == sizeof(pthread_t) && std::is_trivially_copyable_v<std::thread::id>);
    std::memcpy(static_cast<void*>(&m_id), &m_handle, sizeof m_handle);
    return true;
}

std::size_t TSearchThread::KeptStacks() { return TStackStore::Instance().Kept(); }

void TSearchThread::PrepareStacks(std::size_t n, const std::atomic<bool>& enough)
{
    TStackStore::Instance().Prepare(n, enough);
}

void TSearchThread::join()
{
    pthread_join(m_handle, nullptr);
    TStackStore::Instance().Give(m_pStack);
    m_pStack = nullptr;
    m_id = std::thread::id();
}

void CBackoff::Pause()

{
    if (m_nRound < 64) {
        ++m_nRound;
        return;
    }
    if (m_nRound < 128) {
        ++m_nRound;
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ThreadCreator::__Lock()
{
    CBackoff backoff;
    while (s_mtxMapThreads.exchange(1, std::memory_order_acquire)) backoff.Pause();
}

void ThreadCreator::__Unlock() { s_mtxMapThreads.store(0, std::memory_order_release); }

ThreadCreator::ThreadData::ThreadData() : ownMutex(std::make_shared<std::mutex>()) {}

ThreadCreator::ThreadData::~ThreadData()
{
    if (thread.joinable()) thread.join();
    CBackoff backoff;
    while (busy.load() != 0) backoff.Pause();
}

void ThreadCreator::ThreadData::Done()
{
    CBackoff backoff;
    while (!completed.load()) backoff.Pause();
    while (busy.load() != 0) backoff.Pause();
    std::unique_ptr<ThreadData> unlinked;
    __Lock();
    const auto it = s_mapThreads.find(id);
    if (it != s_mapThreads.end() && it->second.get() == this) {
        unlinked = std::move(it->second);
        s_mapThreads.erase(it);
    }
    __Unlock();
    // Joined (and destroyed) outside the spin flag: the thread still has its last steps to run
    // after its report, and every start, handshake and report of the other threads would spin
    // on the flag meanwhile. Its id cannot be reused before the join, so no new entry can
    // meet the one just unlinked.
    unlinked.reset();
}

ThreadCreator::ThreadNotificationData::ThreadNotificationData(uint64_t n)
    : expected(std::min(n, MAX_THREADS)), pending(std::min(n, MAX_THREADS))
{
}

ThreadCreator::ThreadNotificationData::~ThreadNotificationData()
{
    for (uint64_t i = 0; i < created && i < MAX_THREADS; ++i)
        if (entries[i]) entries[i]->Done();
}

uint64_t ThreadCreator::ThreadBudget()
{
    // The user's process limit counts every thread of every program the user runs: a search
    // that used it up would leave the desktop, and this program's own window and engine
    // threads, unable to start anything. Every caller can do without a thread (the pool runs
    // fewer workers, a spawner or scheduler searches its moves itself), so the search keeps
    // to a share of it.
    uint64_t budget = 4096;
    rlimit limit{};
    if (getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        budget = std::min<uint64_t>(budget, (uint64_t)limit.rlim_cur / 4);
    return std::max<uint64_t>(budget, 64);
}

std::size_t ThreadCreator::Count()
{
    __Lock();
    const std::size_t n = s_mapThreads.size();
    __Unlock();
    return n;
}

uint64_t ThreadCreator::LiveThreads() { return s_nLive.load(); }

uint64_t ThreadCreator::StartedThreads() { return s_nStarted.load(); }

void ThreadCreator::__Trampoline(std::shared_ptr<std::atomic<int>> gate, TThreadProc proc,
                                 void* arg)
{
    // Start handshake: the entry exists before the procedure runs, so a completion is never
    // reported for a thread the registry does not know.
    CBackoff backoff;
    int state;
    while ((state = gate->load(std::memory_order_acquire)) == GATE_WAIT) backoff.Pause();
    if (state == GATE_GO) {
        __Lock();
        const auto it = s_mapThreads.find(std::this_thread::get_id());
        if (it != s_mapThreads.end()) it->second->started = true;
        __Unlock();
        try {
            proc(arg);
        } catch (const std::exception& e) {
            WriteLog("A search thread ended with an error: %s", e.what());
        } catch (...) {
            WriteLog("A search thread ended with an unknown error.");
        }
        NotifyThreadComplete(std::this_thread::get_id());
    }
    s_nLive.fetch_sub(1);
}

void* ThreadCreator::__Start(void* packed)
{
    std::unique_ptr<TStartPack> pack(static_cast<TStartPack*>(packed));
    __Trampoline(std::move(pack->gate), pack->proc, pack->arg);
    return nullptr;
}

ThreadCreator::ThreadData* ThreadCreator::CreateThread(ThreadNotificationData& block,
                                                       TThreadProc proc, void* arg, bool retry,
                                                       const char* name)
{
    std::unique_ptr<ThreadData> entry;
    try {
        entry = std::make_unique<ThreadData>();
    } catch (...) {
        RefuseStart(block);
        throw;
    }
    entry->group = &block;
    if (name) {
        std::strncpy(entry->name, name, sizeof entry->name);
        entry->name[sizeof entry->name - 1] = 0;
    }
    return __CreateThread(entry, proc, arg, retry);
}

ThreadCreator::ThreadData* ThreadCreator::__CreateThread(std::unique_ptr<ThreadData>& entry, TThreadProc proc,
                                                         void* arg, bool retry)
{
    ThreadNotificationData& block = *entry->group;
    // What the thread is handed is made before it counts against the budget: an allocation
    // that fails here leaves the budget as it was, and the group expects the thread no more.
    std::unique_ptr<TStartPack> pack;
    try {
        pack = std::make_unique<TStartPack>(TStartPack{std::make_shared<std::atomic<int>>(GATE_WAIT), proc, arg});
    } catch (...) {
        RefuseStart(block);
        throw;
    }
    const std::shared_ptr<std::atomic<int>> gate = pack->gate;
    int pauseMs = 1;
    for (int attempt = 1;; ++attempt) {
        bool started = false;
        if (s_nLive.fetch_add(1) < ThreadBudget()) {
            try {
                started = entry->thread.Start(__Start, pack.get());
            } catch (...) {
                // The first start makes the store of thread stacks, which may find no memory.
                s_nLive.fetch_sub(1);
                RefuseStart(block);
                throw;
            }
        }
        if (started) {
            pack.release();  // the thread's own now
            break;
        }
        s_nLive.fetch_sub(1);
        // The retries are bounded: at the process's thread limit an endless retry would hang
        // the solve, and every caller can go on without the thread (the pool runs fewer
        // workers, a spawner searches the moves itself).
        if (!retry || attempt >= START_ATTEMPTS || block.created >= ThreadNotificationData::MAX_THREADS) {
            RefuseStart(block);
            throw TStartRefused();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        pauseMs *= 2;
    }
    s_nStarted.fetch_add(1);

    ThreadData* result = entry.get();
    result->id = result->thread.get_id();
    // A thread that started but cannot be registered is let go without running its procedure
    // (it leaves the budget as it ends) and joined before the failure reaches the caller.
    auto abandon = [&] {
        gate->store(GATE_ABORT, std::memory_order_release);
        entry->thread.join();
        RefuseStart(block);
    };
    bool duplicate = false;
    __Lock();
    try {
        duplicate = s_mapThreads.count(result->id) != 0;
        if (!duplicate) s_mapThreads.emplace(result->id, std::move(entry));
    } catch (...) {
        // The map's new node found no memory; the entry is still here.
        __Unlock();
        abandon();
        throw;
    }
    __Unlock();
    if (duplicate) {
        // A running thread's id can be reused only after that thread was joined, which happens
        // after its entry left the registry: a second entry is an internal error.
        abandon();
        throw std::logic_error("Internal error: a search thread id is registered twice");
    }
    block.entries[block.created++] = result;
    gate->store(GATE_GO, std::memory_order_release);
    return result;
}

void ThreadCreator::NotifyThreadComplete(std::thread::id id)
{
    __Lock();
    const auto it = s_mapThreads.find(id);
    ThreadData* entry = it == s_mapThreads.end() ? nullptr : it->second.get();
    if (entry) entry->busy.fetch_add(1);
    // The busy count keeps the entry alive from here on, so the flag is let go before the
    // signals are notified: each notification takes its signal's mutex, which a waiting
    // spawner may hold, and every other thread's start and report would spin on the flag
    // while this one waited for it.
    __Unlock();
    if (!entry) return;
    // Order: the group's pending count and all-finished signal, the entry's own signal, then
    // the group's one-finished signal. Each signal is notified with its own mutex held, so a
    // waiter that tests its predicate under that mutex cannot miss it.
    entry->completionTimeMs.exchange(SystemMs());
    ThreadNotificationData* group = entry->group;
    if (group) {
        std::lock_guard<std::mutex> lock(group->allMutex);
        entry->completed.store(true);
        if (group->pending.fetch_sub(1) == 1) group->allFinished.notify_all();
    } else {
        entry->completed.store(true);
    }
    {
        std::lock_guard<std::mutex> lock(*entry->ownMutex);
        entry->ownSignal.notify_all();
    }
    if (group) {
        std::lock_guard<std::mutex> lock(group->oneMutex);
        group->oneFinished.notify_one();
    }
    entry->busy.fetch_sub(1);
}

int16_t TAdditionalThreads::getNewId(uint64_t totalCPUs)
{
    if (totalCPUs == 0) totalCPUs = GetCPUs(true, true);
    CBackoff backoff;
    while (m_csIds.exchange(1, std::memory_order_acquire)) backoff.Pause();
    int32_t candidate = (int32_t)(totalCPUs + totalCPUs / 2);
    for (const int16_t id : m_setIds) {
        if (id < candidate) continue;
        if (id > candidate) break;
        ++candidate;
    }
    const int16_t result = (int16_t)std::min<int32_t>(candidate, INT16_MAX);
    m_setIds.insert(result);
    m_csIds.store(0, std::memory_order_release);
    return result;
}

void TAdditionalThreads::releaseId(int16_t id)
{
    CBackoff backoff;
    while (m_csIds.exchange(1, std::memory_order_acquire)) backoff.Pause();
    m_setIds.erase(id);
    m_csIds.store(0, std::memory_order_release);
}

void TAdditionalThreads::clear()
{
    CBackoff backoff;
    while (m_csIds.exchange(1, std::memory_order_acquire)) backoff.Pause();
    m_setIds.clear();
    m_csIds.store(0, std::memory_order_release);
}
