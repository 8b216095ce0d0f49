// The registry of the search threads and the thread-side stop requests: groups that finish at
// once lose no completion, names are bounded, threads run on guarded stacks as large as the
// platform's own that later groups reuse, additional ids are the smallest free ones, and a
// thread's own stop request gives way to a pending stop.

#include "chess/search/threads/thread_registry.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/allocation_faults.h"
#include "search/support/thread_start_delay.h"

namespace {

std::atomic<bool> g_release{false};
std::atomic<int> g_ran{0};

uint32_t WaitForRelease(void*)
{
    while (!g_release.load()) std::this_thread::yield();
    ++g_ran;
    return 0;
}

uint32_t ReturnAtOnce(void*)
{
    ++g_ran;
    return 0;
}

uint32_t Throw(void*) { throw std::runtime_error("failed on purpose"); }

TEST(ThreadRegistry, SixtyFourThreadsThatEndAtOnceAreAllCounted)
{
    g_release = false;
    g_ran = 0;
    {
        ThreadCreator::ThreadNotificationData block(64);
        for (int i = 0; i < 64; ++i)
            ThreadCreator::CreateThread(block, WaitForRelease, nullptr, true, "group");
        EXPECT_EQ(block.created, 64u);
        EXPECT_EQ(block.pending.load(), 64u) << "no thread has finished yet";
        EXPECT_EQ(ThreadCreator::Count(), 64u);
        g_release = true;
        std::unique_lock<std::mutex> lock(block.allMutex);
        ASSERT_TRUE(block.allFinished.wait_for(lock, std::chrono::seconds(60),
                                               [&] { return block.pending.load() == 0; }));
        for (int i = 0; i < 64; ++i) EXPECT_TRUE(block.entries[i]->completed.load());
    }
    EXPECT_EQ(g_ran.load(), 64);
    EXPECT_EQ(ThreadCreator::Count(), 0u);
    EXPECT_EQ(ThreadCreator::LiveThreads(), 0u);
}

// Each thread started returns at once while its creator, held 5 ms after the start (where the
// sanitizer builds allow the pause), has not yet put its entry in.
TEST(ThreadRegistry, ACompletionBeforeTheEntryIsInsertedIsNotLost)
{
    g_ran = 0;
    {
        test_support::TThreadStartDelay delay(std::chrono::milliseconds(5));
        ThreadCreator::ThreadNotificationData block(8);
        for (int i = 0; i < 8; ++i) ThreadCreator::CreateThread(block, ReturnAtOnce, nullptr, true, nullptr);
        std::unique_lock<std::mutex> lock(block.allMutex);
        EXPECT_TRUE(block.allFinished.wait_for(lock, std::chrono::seconds(60),
                                               [&] { return block.pending.load() == 0; }));
    }
    EXPECT_EQ(g_ran.load(), 8);
    EXPECT_EQ(ThreadCreator::Count(), 0u);
}

TEST(ThreadRegistry, AThrowingProcedureStillCompletes)
{
    {
        ThreadCreator::ThreadNotificationData block(2);
        ThreadCreator::CreateThread(block, Throw, nullptr, true, "throws");
        ThreadCreator::CreateThread(block, ReturnAtOnce, nullptr, true, "returns");
    }
    EXPECT_EQ(ThreadCreator::Count(), 0u);
}

// Each allocation of a thread start failing in turn (the entry, its mutex, the start pack, the
// registry's node): the failure reaches the caller with no thread of the call left, the thread
// budget as it was and the group expecting the thread no more.
TEST(ThreadRegistry, AStartThatFindsNoMemoryLeavesTheBudgetAndTheGroupAsTheyWere)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    ASSERT_EQ(ThreadCreator::LiveThreads(), 0u);
    g_ran = 0;
    const unsigned long passedOn = test_support::FailEachAllocation(
        [] { return std::make_unique<ThreadCreator::ThreadNotificationData>(1); },
        [](ThreadCreator::ThreadNotificationData& block) {
            ThreadCreator::CreateThread(block, ReturnAtOnce, nullptr, false, "short of memory");
        },
        [](ThreadCreator::ThreadNotificationData& block) {
            EXPECT_EQ(block.created, 0u);
            EXPECT_EQ(block.expected, 0u);
            EXPECT_EQ(block.pending.load(), 0u);
            EXPECT_EQ(ThreadCreator::LiveThreads(), 0u);
            EXPECT_EQ(ThreadCreator::Count(), 0u);
        });
    EXPECT_GE(passedOn, 4u);
    EXPECT_EQ(g_ran.load(), 1) << "only the start that got through ran its procedure";
    EXPECT_EQ(ThreadCreator::LiveThreads(), 0u);
}

TEST(ThreadRegistry, NamesKeepAtMost31Characters)
{
    const std::string forty(40, 'x');
    ThreadCreator::ThreadNotificationData block(2);
    ThreadCreator::ThreadData* named = ThreadCreator::CreateThread(block, ReturnAtOnce, nullptr, true, forty.c_str());
    ThreadCreator::ThreadData* unnamed = ThreadCreator::CreateThread(block, ReturnAtOnce, nullptr, true, nullptr);
    EXPECT_EQ(std::string(named->name), forty.substr(0, 31));
    EXPECT_EQ(std::string(unnamed->name), "");
}

// A process limit of 256 gives the smallest budget, 64 threads: the 65th thread at once is refused.
TEST(ThreadRegistry, AThreadBeyondTheBudgetIsRefusedAfterItsRetries)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 256;
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < low.rlim_cur) low.rlim_cur = saved.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NPROC, &low), 0);
    struct TRestore {
        rlimit limit;
        ~TRestore() { setrlimit(RLIMIT_NPROC, &limit); }
    } restore{saved};
    ASSERT_EQ(ThreadCreator::ThreadBudget(), 64u);
    ASSERT_EQ(ThreadCreator::LiveThreads(), 0u);
    g_release = false;
    {
        ThreadCreator::ThreadNotificationData full(63);
        for (int i = 0; i < 63; ++i) ThreadCreator::CreateThread(full, WaitForRelease, nullptr, true, "within");
        ThreadCreator::ThreadNotificationData block(2);
        ThreadCreator::CreateThread(block, WaitForRelease, nullptr, true, "first");
        EXPECT_THROW(ThreadCreator::CreateThread(block, ReturnAtOnce, nullptr, true, "beyond"),
                     std::runtime_error);
        EXPECT_EQ(block.expected, 1u);
        EXPECT_EQ(block.created, 1u);
        g_release = true;
    }
    EXPECT_EQ(ThreadCreator::Count(), 0u);
    EXPECT_EQ(ThreadCreator::LiveThreads(), 0u);
}

// The stack the calling thread runs on: its lowest address and its size.
std::pair<uintptr_t, std::size_t> OwnStack()
{
    pthread_attr_t attr;
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_destroy(&attr);
    }
    return {(uintptr_t)base, size};
}

std::mutex g_stacksMutex;
std::vector<std::pair<uintptr_t, std::size_t>> g_stacks;

uint32_t RecordStackAndWait(void*)
{
    {
        std::lock_guard<std::mutex> lock(g_stacksMutex);
        g_stacks.push_back(OwnStack());
    }
    while (!g_release.load()) std::this_thread::yield();
    return 0;
}

// The stacks of a group of `n` registry threads alive at once.
std::vector<std::pair<uintptr_t, std::size_t>> GroupStacks(int n)
{
    g_stacks.clear();
    g_release = false;
    {
        ThreadCreator::ThreadNotificationData block((uint64_t)n);
        for (int i = 0; i < n; ++i) ThreadCreator::CreateThread(block, RecordStackAndWait, nullptr, true, "stacks");
        for (;;) {
            std::lock_guard<std::mutex> lock(g_stacksMutex);
            if (g_stacks.size() == (std::size_t)n) break;
        }
        g_release = true;
    }
    return g_stacks;
}

// The access rights /proc/self/maps shows for the mapping holding `address` ("" if none).
std::string MappingRights(uintptr_t address)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char rights[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, rights) == 3 && from <= address && address < to)
            return rights;
    }
    return "";
}

TEST(ThreadRegistry, ThreadsRunOnDistinctGuardedStacksThatTheNextGroupReuses)
{
    std::size_t platformSize = 0;
    std::thread([&] { platformSize = OwnStack().second; }).join();
    const std::size_t page = (std::size_t)sysconf(_SC_PAGESIZE);

    const auto first = GroupStacks(8);
    std::set<uintptr_t> bases;
    for (const auto& [base, size] : first) {
        bases.insert(base);
        EXPECT_GE(size, platformSize) << "no smaller than a stack the platform gives a thread";
        // Read after the group was joined: the stack stays mapped for the next threads.
        EXPECT_EQ(MappingRights(base), "---p") << "the lowest page is the guard";
        EXPECT_EQ(MappingRights(base + page).substr(0, 2), "rw");
    }
    EXPECT_EQ(bases.size(), 8u) << "threads alive at once have stacks of their own";

    std::set<uintptr_t> again;
    for (const auto& stack : GroupStacks(8)) again.insert(stack.first);
    EXPECT_EQ(again, bases) << "the next group runs on the stacks the first one left";
    EXPECT_EQ(ThreadCreator::Count(), 0u);
    EXPECT_EQ(ThreadCreator::LiveThreads(), 0u);
}

std::atomic<bool> g_holdersGo{false};

uint32_t HoldUntilGo(void*)
{
    while (!g_holdersGo.load()) std::this_thread::yield();
    return 0;
}

// Stacks readied ahead of a group are kept up to the count asked (none once the flag says
// enough), guarded like any other, and the next threads run on them. The stacks kept from
// earlier groups are held by running threads first, so that the readied ones are new.
TEST(ThreadRegistry, ReadiedStacksAreKeptGuardedAndRunTheNextThreads)
{
    g_holdersGo = false;
    ThreadCreator::ThreadNotificationData holders(TSearchThread::KeptStacks());
    for (uint64_t i = 0; i < holders.expected; ++i)
        ThreadCreator::CreateThread(holders, HoldUntilGo, nullptr, true, "holder");
    struct TRelease {
        ~TRelease() { g_holdersGo = true; }
    } release;
    const std::atomic<bool> enough{true}, go{false};
    ASSERT_EQ(TSearchThread::KeptStacks(), 0u);
    TSearchThread::PrepareStacks(4, enough);
    EXPECT_EQ(TSearchThread::KeptStacks(), 0u) << "nothing is made once enough is set";
    TSearchThread::PrepareStacks(4, go);
    EXPECT_EQ(TSearchThread::KeptStacks(), 4u);
    TSearchThread::PrepareStacks(4, go);
    EXPECT_EQ(TSearchThread::KeptStacks(), 4u) << "no more than asked";

    const std::size_t page = (std::size_t)sysconf(_SC_PAGESIZE);
    std::size_t platformSize = 0;
    std::thread([&] { platformSize = OwnStack().second; }).join();
    for (const auto& [base, size] : GroupStacks(4)) {
        EXPECT_GE(size, platformSize);
        EXPECT_EQ(MappingRights(base), "---p") << "the lowest page is the guard";
        EXPECT_EQ(MappingRights(base + page).substr(0, 2), "rw");
    }
    EXPECT_EQ(TSearchThread::KeptStacks(), 4u) << "the threads' stacks came from the kept ones";
}

TEST(ThreadRegistry, AdditionalIdsAreTheSmallestFreeOnes)
{
    TAdditionalThreads ids;
    EXPECT_EQ(ids.getNewId(8), 12) << "an empty set starts at one and a half times 8";
    EXPECT_EQ(ids.getNewId(8), 13);
    EXPECT_EQ(ids.getNewId(8), 14);
    EXPECT_EQ(ids.getNewId(8), 15);
    ids.releaseId(14);
    EXPECT_EQ(ids.getNewId(8), 14) << "{12, 13, 15} in use";
    EXPECT_EQ(ids.getNewId(8), 16);
    ids.releaseId(13);
    EXPECT_EQ(ids.getNewId(8), 13);
}

TEST(ThreadRegistry, SelfStopGivesWayToAPendingStop)
{
    struct TCase {
        const char* name;
        uint8_t level;
        int16_t target;
        bool set;
    };
    const TCase cases[] = {
        {"running", 0, TProblem::ALL_THREADS, true},
        {"pause for all", 1, TProblem::ALL_THREADS, true},
        {"stop for all pending", 3, TProblem::ALL_THREADS, false},
        {"own stop pending", 3, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& node = *problem.GetChessboard();
        node.GetThreadInfo().m_shThreadId = 2;
        problem.m_nStopLevel = c.level;
        problem.m_shStopThread = c.target;
        EXPECT_EQ(node.SelfStopThread(7), c.set);
        EXPECT_EQ(problem.m_nStopLevel.load(), c.set ? 3 : c.level);
        EXPECT_EQ(problem.m_shStopThread.load(), c.set ? 2 : c.target);
        EXPECT_EQ(node.GetThreadInfo().m_nStopReason, c.set ? 7 : 0);
    }
}

}  // namespace
