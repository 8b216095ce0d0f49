// The forced-mate spawner made for stub level threads driven by latches: a mate stops the other
// threads, a stop lent from the parent comes back, an unwinding pair is handed up only for
// this node or above, a failed allocation while starting cancels the threads already made, and
// threads that log nothing leave the spawning thread's moves log its own.
// Each case runs 200 times with 8 threads and 20 times with 64 (all 200 in the slow run), each
// split under a 60 s watchdog.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "chess/forcedmate/ffm_split_impl.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/thread_registry.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "forcedmate/support/split_fixture.h"
#include "search/support/allocation_faults.h"
#include "support/mutex_watch.h"
#include "support/sanitizer_build.h"

namespace {

using TRecordFFM = TChessboard::TThreadInfoForMultithreadingLevelsFFM;
// A sanitizer build runs each case 20 times: every thread start costs it tens of times more.
#if defined(TARNWICK_THREAD_SANITIZER) || defined(TARNWICK_ADDRESS_SANITIZER)
constexpr int ROUNDS = 20;
#else
constexpr int ROUNDS = 200;
#endif

// Ends the process when one split of a case does not end within 60 s of its start.
class TWatchdog {
public:
    TWatchdog()
        : m_deadline(Clock::now() + LIMIT), m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              while (!m_finished) {
                  if (Clock::now() > m_deadline) {
                      std::fprintf(stderr, "a split did not end within 60 s\n");
                      std::abort();
                  }
                  m_done.wait_until(lock, m_deadline);
              }
          })
    {
    }
    ~TWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    // A new split starts: it gets its own 60 s.
    void Kick()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline = Clock::now() + LIMIT;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds LIMIT{60};
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    Clock::time_point m_deadline;
    std::thread m_thread;
};

// The stub level threads: the body the running case sets, on copies of the spawning node's
// stack; while `failCopyAt` is not negative, the copy for the thread of that index finds no
// memory, as an allocation does or (with `failCopyAsNodeArray`) as the stack's node array does.
struct TStubSearch {
    static inline std::function<bool(TRecordFFM&)> body;
    static inline int failCopyAt = -1;
    static inline bool failCopyAsNodeArray = false;
    static inline int copies = 0;  // made by the running split (on the spawning thread)
    static bool Search(TRecordFFM& record) { return body(record); }
    static TChessboard* CopyStack(const TChessboard& spawning)
    {
        if (copies++ == failCopyAt) {
            if (failCopyAsNodeArray) throw std::runtime_error("Cannot allocate memory");
            throw std::bad_alloc();
        }
        return CopyStackForLevelThread(spawning);
    }
};

// Points the program log at a file of the test's own for a scope.
class TProgramLogCapture {
public:
    TProgramLogCapture()
        : m_path((std::filesystem::temp_directory_path() /
                  ("tarnwick_ffm_log_" + std::to_string(getpid()) + ".log")).string()),
          m_saved(g_sChessGUILogFileName)
    {
        std::filesystem::remove(m_path);
        g_sChessGUILogFileName = string2wstring(m_path);
    }
    ~TProgramLogCapture()
    {
        g_sChessGUILogFileName = m_saved;
        std::filesystem::remove(m_path);
    }
    std::string Text() const
    {
        std::ifstream in(m_path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
    std::wstring m_saved;
};

// The spawner with a stub body on a root of `moves` moves; the root is thread `self`, whose
// parent is thread 1.
struct TStubSplit {
    test_support::TSplitFixture fixture;
    std::atomic<int> started{0}, ended{0};
    TMove moves[64];
    unsigned n;

    TStubSplit(unsigned threads, int movesToMate = 5) : fixture(movesToMate, 5, (unsigned char)threads), n(threads)
    {
        fixture.problem.SetParentThreadOf(1, 5);
        for (unsigned i = 0; i < 64; ++i) moves[i] = TMove{(unsigned char)i, (unsigned char)i, 0, 0};
        TStubSearch::copies = 0;
    }
    ~TStubSplit()
    {
        TStubSearch::body = nullptr;
        TStubSearch::failCopyAt = -1;
        TStubSearch::failCopyAsNodeArray = false;
    }
    // The thread's index in the split: thread 5 at the root with n threads per level numbers its
    // children from n * 5 + n.
    unsigned Index(const TRecordFFM& record) const { return (unsigned)(record.m_shThreadNumber - 6 * (int)n); }
    char Run()
    {
        return fixture.root->__FindForcedMateSplitWith<TStubSearch>((unsigned char)n, moves,
                                                                    TFFMSwitches{false, 9, 1, 2, 0, false});
    }
    // Waits until every thread of the split has started its body.
    void AllStarted() const
    {
        while (started.load() < (int)n) Poll();
    }
    // A sibling's body: runs until a stop aimed at it (or at all) stands, looking as often as
    // the search polls its stop block.
    bool UntilStopped(TRecordFFM& record)
    {
        while (!record.m_pChessboard->IsStopThread()) Poll();
        return false;
    }
    // A body for the split's ways out: with `mate` thread 3 mates once all have started and the
    // others run until stopped; without, every thread finds no mate at once.
    bool MateInThreeOrNone(TRecordFFM& record, bool mate)
    {
        started.fetch_add(1);
        const bool mates = mate && Index(record) == 3;
        if (mates) AllStarted();
        const bool result = mates || (mate ? UntilStopped(record) : false);
        ended.fetch_add(1);
        return result;
    }
    static void Poll() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }
};

void ExpectNothingLeft(int running)
{
    EXPECT_EQ(ThreadCreator::Count(), 0u);
    EXPECT_EQ(g_nMainThreadsRunning.load(), running);
    EXPECT_EQ(g_nLevelThreadsAlive.load(), 0);
}

// 200 rounds with 8 threads; with 64 threads (about 0.15 s a round on a loaded machine) the
// default run makes 20 and the slow run, which sets FFM_SPLIT_ROUNDS, all 200.
class FFMSplitStub : public testing::TestWithParam<unsigned> {
protected:
    int Rounds() const
    {
        if (const char* forced = std::getenv("FFM_SPLIT_ROUNDS")) return std::atoi(forced);
        return GetParam() > 8 ? std::min(ROUNDS, 20) : ROUNDS;
    }
};

// A mate in thread three stops the others and counts only after all have ended; a failure there
// (an exception other than the unwinding pair) is no verdict: the others are stopped the same
// way, and the error leaves the split once all have ended.
TEST_P(FFMSplitStub, AMateOrAFailureInThreadThreeStopsTheOthersAndCountsOnlyAfterAllEnded)
{
    TWatchdog watchdog;
    for (int round = 0; round < Rounds(); ++round) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(fails ? "failure" : "mate");
            watchdog.Kick();
            TStubSplit split(GetParam());
            const int running = g_nMainThreadsRunning.load();
            TStubSearch::body = [&](TRecordFFM& record) {
                split.started.fetch_add(1);
                const bool mate = split.Index(record) == 3;
                if (mate) split.AllStarted();
                const bool result = mate || split.UntilStopped(record);
                split.ended.fetch_add(1);
                if (mate && fails) throw std::runtime_error("injected failure");
                return result;
            };
            if (fails) EXPECT_THROW(split.Run(), std::runtime_error);
            else EXPECT_EQ(split.Run(), 1);
            EXPECT_EQ(split.ended.load(), (int)GetParam()) << "the result came before every thread ended";
            EXPECT_EQ(split.fixture.problem.m_nStopLevel.load(), 0) << "the siblings' stops are withdrawn";
            ExpectNothingLeft(running);
        }
    }
}

TEST_P(FFMSplitStub, AStopPendingForTheParentIsBackAfterwards)
{
    TWatchdog watchdog;
    for (int round = 0; round < Rounds(); ++round) {
        watchdog.Kick();
        TStubSplit split(GetParam());
        TProblem& problem = split.fixture.problem;
        TStubSearch::body = [&](TRecordFFM& record) {
            split.started.fetch_add(1);
            if (split.Index(record) != 3) return split.UntilStopped(record);
            split.AllStarted();
            problem.ForceSetStopThreadUnlessFullStop(3, 1);  // the spawning thread's parent
            return true;
        };
        ASSERT_EQ(split.Run(), 1);
        EXPECT_EQ(problem.m_nStopLevel.load(), 3);
        EXPECT_EQ(problem.m_shStopThread.load(), 1);
        ExpectNothingLeft(g_nMainThreadsRunning.load());
    }
}

// A spawner asked to stop itself hands the stop to each of its threads without taking any
// depth's stop mutex: here those of the first eight depths (the split's among them) are held by
// another thread (as by spawners of the same depth busy stopping their own threads), and the
// split still ends, cut, the stop aimed back at the spawner.
TEST_P(FFMSplitStub, AStopForTheSpawnerTakesNoDepthMutex)
{
    constexpr int HELD_DEPTHS = 8;  // ThreadSanitizer follows at most 64 locks held at once
    TWatchdog watchdog;
    std::mutex gate;
    std::condition_variable changed;
    bool held = false, release = false;
    std::thread holder([&] {
        for (int depth = 0; depth < HELD_DEPTHS; ++depth) {
            g_csFindMate_FindForcedMate_MultiThread_StopThreads[depth].lock();
            g_csFindMate_WhiteMoves_MultiThread_StopThreads[depth].lock();
        }
        std::unique_lock<std::mutex> lock(gate);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        for (int depth = 0; depth < HELD_DEPTHS; ++depth) {
            g_csFindMate_FindForcedMate_MultiThread_StopThreads[depth].unlock();
            g_csFindMate_WhiteMoves_MultiThread_StopThreads[depth].unlock();
        }
    });
    {
        std::unique_lock<std::mutex> lock(gate);
        changed.wait(lock, [&] { return held; });
    }
    for (int round = 0; round < std::min(Rounds(), 20); ++round) {
        watchdog.Kick();
        TStubSplit split(GetParam());
        TProblem& problem = split.fixture.problem;
        const int16_t spawner = split.fixture.root->GetThreadInfo().m_shThreadId;
        TStubSearch::body = [&](TRecordFFM& record) {
            split.started.fetch_add(1);
            if (split.Index(record) == 0) {
                split.AllStarted();
                EXPECT_EQ(problem.TrySetStopThread(3, spawner), 1);
            }
            const bool result = split.UntilStopped(record);
            split.ended.fetch_add(1);
            return result;
        };
        EXPECT_EQ(split.Run(), FFM_SPLIT_STOPPED);
        EXPECT_EQ(split.ended.load(), (int)GetParam());
        EXPECT_TRUE(HoldsStopFor(problem, spawner)) << "the stop is aimed back at the spawner";
        ExpectNothingLeft(g_nMainThreadsRunning.load());
    }
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
    }
    changed.notify_all();
    holder.join();
}

// A stop for the spawning thread's parent that comes while thread 0 holds the spawner's own stop
// stands afterwards (the parent's split hands it down again), and the split says it was cut:
// its caller must not take the threads' end for a search without a mate.
TEST_P(FFMSplitStub, AParentsStopThatComesWhileTheOwnStopIsHandedOnStandsAndTheSplitIsCut)
{
    TWatchdog watchdog;
    for (int round = 0; round < std::min(Rounds(), 20); ++round) {
        watchdog.Kick();
        TStubSplit split(GetParam());
        TProblem& problem = split.fixture.problem;
        const int16_t spawner = split.fixture.root->GetThreadInfo().m_shThreadId;
        TStubSearch::body = [&](TRecordFFM& record) {
            split.started.fetch_add(1);
            const bool first = split.Index(record) == 0;
            if (first) {
                split.AllStarted();
                EXPECT_EQ(problem.TrySetStopThread(3, spawner), 1);
            }
            split.UntilStopped(record);
            if (first) EXPECT_TRUE(problem.ForceSetStopThreadUnlessFullStop(3, 1));
            split.ended.fetch_add(1);
            return false;
        };
        EXPECT_EQ(split.Run(), FFM_SPLIT_STOPPED);
        EXPECT_EQ(split.ended.load(), (int)GetParam());
        EXPECT_TRUE(HoldsStopFor(problem, 1)) << "the parent's stop went";
        ExpectNothingLeft(g_nMainThreadsRunning.load());
    }
}

// After a mate, while a stop meant for an unrelated thread stands, the spawner waits for it
// to go without holding its depth's mutex: the thread that stop is meant for may be waiting, in
// a split of the same depth below it, for that mutex. Here another thread sees the mutex taken
// by the spawner and then free again while the foreign stop still stands.
TEST_P(FFMSplitStub, AForeignStopIsWaitedOutWithoutHoldingTheDepthMutex)
{
    constexpr int16_t UNRELATED = 2;  // neither the spawner (5), its parent (1) nor a child
    TWatchdog watchdog;
    for (int round = 0; round < std::min(Rounds(), 20); ++round) {
        watchdog.Kick();
        TStubSplit split(GetParam());
        TProblem& problem = split.fixture.problem;
        std::atomic<bool> mated{false};
        TStubSearch::body = [&](TRecordFFM& record) {
            split.started.fetch_add(1);
            if (split.Index(record) != 3) return split.UntilStopped(record);
            split.AllStarted();
            EXPECT_TRUE(problem.ForceSetStopThreadUnlessFullStop(3, UNRELATED));
            mated = true;
            return true;
        };
        std::recursive_mutex& depth = g_csFindMate_FindForcedMate_MultiThread_StopThreads[0];
        test_support::TMutexWatch watch;
        std::thread other([&] {
            while (!mated.load()) TStubSplit::Poll();
            watch = test_support::WatchTakenThenFree(depth);
            EXPECT_TRUE(HoldsStopFor(problem, UNRELATED)) << "the foreign stop went meanwhile";
            EXPECT_TRUE(problem.ClearThreadStop(UNRELATED));
        });
        EXPECT_EQ(split.Run(), 1);
        other.join();
        EXPECT_TRUE(watch.taken);
        EXPECT_TRUE(watch.freeAgain) << "the spawner held its depth's mutex while it waited";
        EXPECT_EQ(problem.m_nStopLevel.load(), 0);
        ExpectNothingLeft(g_nMainThreadsRunning.load());
    }
}

// A thread that ends with a stop it raised against itself withdraws only that stop: a pause
// of all threads made meanwhile stands while its siblings search on. Once all have ended the
// spawner raises the stop for its own thread.
TEST_P(FFMSplitStub, AThreadsWithdrawnSelfStopLeavesAPauseInForce)
{
    TWatchdog watchdog;
    for (int round = 0; round < std::min(Rounds(), 20); ++round) {
        watchdog.Kick();
        TStubSplit split(GetParam());
        TProblem& problem = split.fixture.problem;
        const int16_t spawner = split.fixture.root->GetThreadInfo().m_shThreadId;
        std::atomic<const TRecordFFM*> selfStopped{nullptr};
        std::atomic<bool> resumed{false};
        TLevelStopRequest afterItsEnd;
        TStubSearch::body = [&](TRecordFFM& record) {
            split.started.fetch_add(1);
            if (split.Index(record) == 3) {
                split.AllStarted();
                problem.PauseAllThreads();
                record.m_pChessboard->GetThreadInfo().m_nStopReason = 1;
                selfStopped = &record;
                return false;
            }
            while (!selfStopped.load() || selfStopped.load()->m_cState.load() != 0) TStubSplit::Poll();
            if (split.Index(record) == 0) {
                afterItsEnd = ReadStopRequest(problem);
                problem.UnpauseAllThreads();
                resumed = true;
            }
            while (!resumed.load()) TStubSplit::Poll();
            return false;
        };
        EXPECT_EQ(split.Run(), 0);
        EXPECT_EQ(afterItsEnd.level, 1) << "the pause went with the thread's own stop";
        EXPECT_EQ(afterItsEnd.target, TProblem::ALL_THREADS);
        EXPECT_TRUE(HoldsStopFor(problem, spawner));
        ExpectNothingLeft(g_nMainThreadsRunning.load());
    }
}

TEST_P(FFMSplitStub, APairForThisNodeIsRethrownAndOneBelowItIsNot)
{
    TWatchdog watchdog;
    for (int round = 0; round < Rounds(); ++round) {
        watchdog.Kick();
        for (const int16_t depth : {9, 8}) {
            TStubSplit split(GetParam(), 5);  // the root has 9 plies left
            std::atomic<bool> thrown{false};
            TStubSearch::body = [&](TRecordFFM& record) -> bool {
                split.started.fetch_add(1);
                if (split.Index(record) == 3) {
                    split.AllStarted();
                    thrown = true;
                    throw std::pair<int16_t, signed char>{depth, 3};
                }
                // Without a rethrow the siblings end on their own once thread 3 is done.
                while (!record.m_pChessboard->IsStopThread() && !(thrown && depth == 8)) TStubSplit::Poll();
                return false;
            };
            if (depth == 9) {
                try {
                    split.Run();
                    ADD_FAILURE() << "the pair was not rethrown";
                } catch (const std::pair<int16_t, signed char>& pair) {
                    EXPECT_EQ(pair, (std::pair<int16_t, signed char>{9, 3}));
                }
            } else {
                EXPECT_EQ(split.Run(), 0);
            }
            ExpectNothingLeft(g_nMainThreadsRunning.load());
        }
    }
}

// A stack copy that finds no memory, as an allocation or as the node array the stack cannot
// get, at the first thread or a later one: the threads made before end without searching, and
// the node searches its moves itself (0x80).
TEST_P(FFMSplitStub, AFailedAllocationAtThreadTwoCancelsTheThreadsMadeBefore)
{
    TWatchdog watchdog;
    for (int round = 0; round < Rounds(); ++round) {
        for (const bool nodeArray : {false, true})
            for (const int at : {0, 2}) {
                SCOPED_TRACE(testing::Message() << (nodeArray ? "node array" : "allocation") << " at " << at);
                watchdog.Kick();
                TStubSplit split(GetParam());
                const int running = g_nMainThreadsRunning.load();
                const uint64_t before = g_nFFMLevelThreadsStarted.load();
                TStubSearch::failCopyAt = at;
                TStubSearch::failCopyAsNodeArray = nodeArray;
                TStubSearch::body = [&](TRecordFFM&) {
                    split.started.fetch_add(1);
                    return true;
                };
                EXPECT_EQ((unsigned char)split.Run(), 0x80);
                EXPECT_EQ(g_nFFMLevelThreadsStarted.load() - before, (uint64_t)at);
                EXPECT_EQ(split.started.load(), 0) << "a cancelled thread searched";
                ExpectNothingLeft(running);
            }
    }
}

// A thread that fails while it is being stopped takes nothing from a split whose answer stands:
// thread 3 proves a mate (or hands up an unwinding pair for this node) once all have started,
// thread 4 throws when stopped. The mate is the answer (the pair is thrown on), the failure
// goes to the program log, every thread has ended and reported its progress, and the stops
// are withdrawn.
TEST_P(FFMSplitStub, AnAnswerStandsWhenASiblingFailsWhileBeingStopped)
{
    TWatchdog watchdog;
    TProgramLogCapture log;
    static std::atomic<int> s_reports{0};
    TChessboard::ProgressCallback = [](TChessboard*, TChessboard*) { s_reports.fetch_add(1); };
    for (int round = 0; round < std::min(Rounds(), 20); ++round) {
        for (const bool mate : {true, false}) {
            SCOPED_TRACE(mate ? "mate" : "pair");
            watchdog.Kick();
            TStubSplit split(GetParam());
            const int running = g_nMainThreadsRunning.load();
            s_reports = 0;
            TStubSearch::body = [&](TRecordFFM& record) -> bool {
                split.started.fetch_add(1);
                const unsigned index = split.Index(record);
                if (index == 3) {
                    split.AllStarted();
                    split.ended.fetch_add(1);
                    if (!mate) throw std::pair<int16_t, signed char>{9, 3};
                    return true;
                }
                const bool result = split.UntilStopped(record);
                split.ended.fetch_add(1);
                if (index == 4) throw std::runtime_error("injected failure");
                return result;
            };
            if (mate) {
                EXPECT_EQ(split.Run(), 1);
            } else {
                try {
                    split.Run();
                    ADD_FAILURE() << "the pair was not thrown on";
                } catch (const std::pair<int16_t, signed char>& pair) {
                    EXPECT_EQ(pair, (std::pair<int16_t, signed char>{9, 3}));
                }
            }
            EXPECT_EQ(split.ended.load(), (int)GetParam());
            EXPECT_EQ(s_reports.load(), (int)GetParam());
            EXPECT_EQ(split.fixture.problem.m_nStopLevel.load(), 0);
            ExpectNothingLeft(running);
        }
    }
    TChessboard::ProgressCallback = nullptr;
    EXPECT_NE(log.Text().find(": A level thread failed after its split had its answer: injected failure"),
              std::string::npos);
}

// The third thread's start fails with a std::system_error, as a lock of the parent-thread table
// that cannot be taken does in the same step: that is no refusal of the start, so the split
// cancels the two threads it started and hands the error on instead of searching alone.
std::atomic<int> s_nEntries{0};
void FailTheThirdEntry(std::size_t size)
{
    if (std::this_thread::get_id() != test_support::TAllocationFaults::Owner() ||
        size != sizeof(ThreadCreator::ThreadData) || ++s_nEntries != 3)
        return;
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
}

TEST(FFMSplitFailedStart, AnErrorOtherThanTheRefusalReachesTheCaller)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    TStubSplit split(8);
    const int running = g_nMainThreadsRunning.load();
    const uint64_t before = g_nFFMLevelThreadsStarted.load();
    TStubSearch::body = [&](TRecordFFM&) {
        split.started.fetch_add(1);
        return true;
    };
    s_nEntries = 0;
    {
        test_support::TAllocationFaults faults(&FailTheThirdEntry);
        EXPECT_THROW(split.Run(), std::system_error);
    }
    EXPECT_EQ(s_nEntries.load(), 3);
    EXPECT_EQ(g_nFFMLevelThreadsStarted.load() - before, 2u);
    EXPECT_EQ(split.started.load(), 0) << "a cancelled thread searched";
    ExpectNothingLeft(running);
}

// The thread count is the moves', the threads per level's and the original thread count's
// alone: a split starts all its threads while the mate search's splits hold every level
// thread of their budget.
TEST(FFMSplitThreadCount, ASplitStartsItsThreadsWhileTheMateSearchsSplitsHoldTheirBudget)
{
    CLevelThreadGrant elsewhere;
    ASSERT_TRUE(elsewhere.Take((unsigned)LevelThreadBudget()));
    TStubSplit split(8);
    const uint64_t before = g_nFFMLevelThreadsStarted.load();
    TStubSearch::body = [&](TRecordFFM&) {
        split.started.fetch_add(1);
        return false;
    };
    EXPECT_EQ(split.Run(), 0);
    EXPECT_EQ(g_nFFMLevelThreadsStarted.load() - before, 8u);
    EXPECT_EQ(split.started.load(), 8);
}

// A split in a brute-force pass, or under the auxiliary-search flag, made by thread 5 after one
// full move: the first starts two threads in a block of two, the second as many as the threads
// setting (4) gives, in a block that wide, whatever the threads per level.
TEST(FFMSplitNumbering, ABruteForceOrAuxiliarySplitStartsItsThreadsInABlockOfItsOwn)
{
    struct TCase {
        const char* name;
        bool aux, brute;
        unsigned char perLevel;
        std::vector<int16_t> expected;
    };
    const TCase cases[] = {
        {"brute force", false, true, 8, {18, 19}},          // 2 * 5 + 8
        {"auxiliary search", true, false, 1, {21, 22, 23, 24}},  // 4 * 5 + 1
    };
    const uint64_t threads = g_nThreads.exchange(4);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStubSplit split(8);
        TProblem& problem = split.fixture.problem;
        problem.m_bBruteForce = c.brute;
        problem.m_bAuxMate = c.aux;
        TChessboard& root = *split.fixture.root;
        root.GetThreadInfo().m_nThreadsPerLevel = c.perLevel;
        root.m_nTaskPlies = (uint16_t)(root.m_nPliesLeft + 2);
        std::mutex seenMutex;
        std::vector<int16_t> seen;
        TStubSearch::body = [&](TRecordFFM& record) {
            std::lock_guard<std::mutex> lock(seenMutex);
            seen.push_back(record.m_shThreadNumber);
            return false;
        };
        EXPECT_EQ(split.Run(), 0);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.expected);
        ExpectNothingLeft(g_nMainThreadsRunning.load());
    }
    g_nThreads = threads;
}

// The spawning thread's scheduler state: running (0) or paused (1), the split starts its
// threads, each on a node that is not paused (a copied pause is never lifted) and each record
// holding its thread's id; cut (2), the subtree is abandoned and no thread starts.
TEST(FFMSplitRecords, ThreadsStartUnpausedWithTheirIdsUnlessTheSpawnerIsCut)
{
    for (const uint8_t state : {0, 1, 2}) {
        SCOPED_TRACE((int)state);
        TStubSplit split(8);
        split.fixture.root->GetThreadInfo().m_nSchedulerState = state;
        const uint64_t before = g_nFFMLevelThreadsStarted.load();
        std::atomic<int> unpaused{0}, ownIds{0};
        TStubSearch::body = [&](TRecordFFM& record) {
            split.started.fetch_add(1);
            if (mate_search::SchedulerState(record.m_pChessboard->GetThreadInfo()) == 0) unpaused.fetch_add(1);
            if (record.m_hThread == ThreadIdWord(std::this_thread::get_id())) ownIds.fetch_add(1);
            return false;
        };
        EXPECT_EQ(split.Run(), 0);
        const int threads = state > 1 ? 0 : 8;
        EXPECT_EQ(g_nFFMLevelThreadsStarted.load() - before, (uint64_t)threads);
        EXPECT_EQ(split.started.load(), threads);
        EXPECT_EQ(unpaused.load(), threads);
        EXPECT_EQ(ownIds.load(), threads) << "a record does not hold its thread's id";
        split.fixture.root->GetThreadInfo().m_nSchedulerState = 0;
        ExpectNothingLeft(g_nMainThreadsRunning.load());
    }
}

// A process at its thread limit: the registry refuses the third thread of a split, which then
// cancels the two it started, writes the refusal to the program log and leaves the node to
// search its moves itself. A process limit of 256 gives the registry's smallest budget, 64
// threads, of which 62 are taken here.
TEST(FFMSplitRefusedStart, TheNodeSearchesItsMovesItselfAndTheLogSaysWhy)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(256, saved.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_NPROC, &low), 0);
    const std::string log =
        (std::filesystem::temp_directory_path() / ("tarnwick_ffm_refused_" + std::to_string(getpid()) + ".log")).string();
    const std::wstring savedLog = g_sChessGUILogFileName;
    g_sChessGUILogFileName = string2wstring(log);
    struct TRestore {
        rlimit limit;
        std::wstring log;
        ~TRestore()
        {
            setrlimit(RLIMIT_NPROC, &limit);
            g_sChessGUILogFileName = log;
        }
    } restore{saved, savedLog};
    ASSERT_EQ(ThreadCreator::ThreadBudget(), 64u);
    ASSERT_EQ(ThreadCreator::LiveThreads(), 0u);

    static std::atomic<bool> s_release{false};
    s_release = false;
    {
        ThreadCreator::ThreadNotificationData holders(62);
        for (int i = 0; i < 62; ++i)
            ThreadCreator::CreateThread(
                holders,
                [](void*) -> uint32_t {
                    while (!s_release.load()) TStubSplit::Poll();
                    return 0;
                },
                nullptr, true, "holder");
        struct TRelease {
            ~TRelease() { s_release = true; }
        } release;  // also when the split throws
        TStubSplit split(8);
        const int running = g_nMainThreadsRunning.load();
        TStubSearch::body = [&](TRecordFFM&) {
            split.started.fetch_add(1);
            return true;
        };
        EXPECT_EQ((unsigned char)split.Run(), 0x80);
        EXPECT_EQ(split.started.load(), 0) << "a cancelled thread searched";
        EXPECT_EQ(ThreadCreator::LiveThreads(), 62u);
        EXPECT_EQ(g_nMainThreadsRunning.load(), running);
    }
    EXPECT_EQ(ThreadCreator::Count(), 0u);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(": A forced-mate split searches its moves on its own thread: Cannot start a search thread"),
              std::string::npos)
        << text;
    std::filesystem::remove(log);
}

// A pause for all threads that is pending when a thread mates holds: no sibling is stopped (so
// none ends) until the pause is lifted; then the siblings are stopped and the resume is what
// stands afterwards.
TEST_P(FFMSplitStub, APausePendingWhenAThreadMatesHoldsUntilTheResume)
{
    TWatchdog watchdog;
    for (int round = 0; round < Rounds(); ++round) {
        watchdog.Kick();
        TStubSplit split(GetParam());
        TProblem& problem = split.fixture.problem;
        std::atomic<bool> paused{false};
        TStubSearch::body = [&](TRecordFFM& record) {
            split.started.fetch_add(1);
            if (split.Index(record) != 3) {
                const bool result = split.UntilStopped(record);
                split.ended.fetch_add(1);
                return result;
            }
            split.AllStarted();
            EXPECT_EQ(problem.TrySetStopThread(1, TProblem::ALL_THREADS), 1);
            paused = true;
            return true;
        };
        std::thread user([&] {
            while (!paused.load()) TStubSplit::Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(split.ended.load(), 0) << "a sibling was stopped while paused";
            EXPECT_EQ(problem.m_nStopLevel.load(), 1);
            problem.UnpauseAllThreads();
        });
        EXPECT_EQ(split.Run(), 1);
        user.join();
        EXPECT_EQ(split.ended.load(), (int)GetParam() - 1);
        EXPECT_EQ(problem.m_nStopLevel.load(), 0);
        ExpectNothingLeft(g_nMainThreadsRunning.load());
    }
}

// A progress callback that throws while the split reports its threads on the way out: the
// exception reaches the caller only after every thread has ended, on the mate's way out and on
// the way out after every thread failed.
TEST_P(FFMSplitStub, AThrowingProgressCallbackLeavesNoThreadBehind)
{
    TWatchdog watchdog;
    for (int round = 0; round < Rounds(); ++round) {
        watchdog.Kick();
        for (const bool mate : {true, false}) {
            TStubSplit split(GetParam());
            const int running = g_nMainThreadsRunning.load();
            TStubSearch::body = [&](TRecordFFM& record) { return split.MateInThreeOrNone(record, mate); };
            TChessboard::ProgressCallback = [](TChessboard*, TChessboard*) { throw std::runtime_error("progress"); };
            EXPECT_THROW(split.Run(), std::runtime_error);
            TChessboard::ProgressCallback = nullptr;
            EXPECT_EQ(split.ended.load(), (int)GetParam());
            ExpectNothingLeft(running);
        }
    }
}

// The progress calls of one split, and whether one came while a thread of it searched.
struct TReport {
    static inline TStubSplit* split = nullptr;
    static inline std::vector<std::pair<TChessboard*, TChessboard*>> calls;
    static inline bool whileRunning = false;
    static void Record(TChessboard* node, TChessboard* nodes)
    {
        if (split->ended.load() != (int)split->n) whileRunning = true;
        calls.emplace_back(node, nodes);
    }
};

// The progress report on the way out, once every thread has ended: one call per thread, in
// start order, with no board and the thread's node array, so that the progress shown stays
// the spawning node's; on the mate's way out and after every thread found none.
TEST_P(FFMSplitStub, TheProgressReportGivesEachThreadsNodeArrayWithoutABoard)
{
    TWatchdog watchdog;
    for (int round = 0; round < std::min(Rounds(), 20); ++round) {
        watchdog.Kick();
        for (const bool mate : {true, false}) {
            SCOPED_TRACE(mate ? "mate" : "none");
            TStubSplit split(GetParam());
            std::vector<TChessboard*> arrays(split.n, nullptr);
            TStubSearch::body = [&](TRecordFFM& record) {
                arrays[split.Index(record)] = record.m_pRootChessboard->m_pStack->m_pBoards;
                return split.MateInThreeOrNone(record, mate);
            };
            TReport::split = &split;
            TReport::calls.clear();
            TReport::whileRunning = false;
            TChessboard::ProgressCallback = &TReport::Record;
            const char result = split.Run();
            TChessboard::ProgressCallback = nullptr;
            EXPECT_EQ(result, mate ? 1 : 0);
            EXPECT_FALSE(TReport::whileRunning) << "a report came while a thread searched";
            ASSERT_EQ(TReport::calls.size(), (size_t)split.n);
            for (unsigned i = 0; i < split.n; ++i) {
                EXPECT_EQ(TReport::calls[i].first, nullptr) << i;
                EXPECT_EQ(TReport::calls[i].second, arrays[i]) << i;
            }
        }
    }
}

// The report reads the callback again before each call: a callback unset by its first call
// (as by another engine thread) is called no more.
TEST(FFMSplitProgress, ACallbackUnsetWhileTheReportRunsIsCalledNoMore)
{
    TStubSplit split(8);
    static std::atomic<int> s_calls{0};
    s_calls = 0;
    TStubSearch::body = [](TRecordFFM&) { return false; };
    TChessboard::ProgressCallback = [](TChessboard*, TChessboard*) {
        s_calls.fetch_add(1);
        TChessboard::ProgressCallback = nullptr;
    };
    EXPECT_EQ(split.Run(), 0);
    TChessboard::ProgressCallback = nullptr;
    EXPECT_EQ(s_calls.load(), 1);
    ExpectNothingLeft(g_nMainThreadsRunning.load());
}

INSTANTIATE_TEST_SUITE_P(Threads, FFMSplitStub, testing::Values(8u, 64u),
                         [](const testing::TestParamInfo<unsigned>& param) {
                             return "N" + std::to_string(param.param);
                         });

// Level threads that log nothing (bodies that return at once) close no log: the spawning
// thread's moves log is still its own and open after the split.
TEST(FFMSplitMovesLog, ThreadsThatLogNothingLeaveTheSpawningThreadsLogOpen)
{
    TStubSplit split(8);
    TThreadInfo& info = split.fixture.root->GetThreadInfo();
    std::FILE* own = std::tmpfile();
    ASSERT_NE(own, nullptr);
    const int descriptor = fileno(own);
    info.m_pMovesLog = own;
    info.m_bMovesLogOwner = 1;
    TStubSearch::body = [](TRecordFFM&) { return false; };
    EXPECT_EQ(split.Run(), 0);
    EXPECT_EQ(info.m_pMovesLog, own);
    EXPECT_TRUE(info.m_bMovesLogOwner);
    const bool open = fcntl(descriptor, F_GETFD) != -1;
    EXPECT_TRUE(open) << "a level thread closed the spawning thread's log";
    info.m_pMovesLog = nullptr;
    info.m_bMovesLogOwner = 0;
    if (open) std::fclose(own);
    ExpectNothingLeft(g_nMainThreadsRunning.load());
}

}  // namespace
