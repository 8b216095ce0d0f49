// The registers under many threads: the reader/writer lock, a stress of the whole register, and
// a pinned file read into a problem whose best-defence search exchanges its tables.
// Labelled "threads": the tsan test preset runs these.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/registers/temporary/register_lock.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/util/string_utils.h"
#include "registers/support/register_test_support.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until the condition holds.
template <typename F>
bool Eventually(F&& condition)
{
    // Sleeps 5000 times for at least 1 ms, so a condition that never comes true ends in a false
    // result after some seconds; the last look covers a change during the final sleep.
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

TEST(RegisterLock, ReadersShareTheLock)
{
    CLockData data;
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    auto reader = [&] {
        TRegisterReadLock lock(data);
        // Counted only once the lock is held, and the lock is kept until release, so a count of 2
        // proves that both readers were inside together. With an exclusive lock it would stay at
        // 1.
        ++inside;
        while (!release) std::this_thread::yield();
    };
    std::thread a(reader), b(reader);
    EXPECT_TRUE(Eventually([&] { return inside == 2; }));
    EXPECT_EQ(data.m_nReaders, 2);
    release = true;
    a.join();
    b.join();
    EXPECT_EQ(data.m_nReaders, 0);
}

TEST(RegisterLock, TheWriterReentersAndReadsItsOwnData)
{
    CLockData data;
    {
        TRegisterWriteLock first(data);
        {
            TRegisterWriteLock second(data);
            {
                TRegisterWriteLock third(data);
                TRegisterReadLock read(data);  // no wait for the writing thread
                EXPECT_EQ(data.m_nReaders, 1);
            }
            // Leaving the innermost scope undoes one level of three. The flag and the owner must
            // survive until the outermost guard goes, or another thread could enter while this one
            // still writes.
            EXPECT_EQ(data.m_nWriterFlag, 1);
            EXPECT_EQ(data.m_nOwnerThread, CLockData::CurrentThreadId());
        }
        EXPECT_EQ(data.m_nWriterFlag, 1);
        EXPECT_EQ(data.m_nOwnerThread, CLockData::CurrentThreadId());
    }
    EXPECT_EQ(data.m_nWriterFlag, 0);
    EXPECT_EQ(data.m_nOwnerThread, 0);
    EXPECT_EQ(data.m_nWriterRecursion, 0);

    TRegisterReadLock released(data);
    released.Release();
    EXPECT_FALSE(released.IsHeld());
    EXPECT_EQ(data.m_nReaders, 0) << "a released guard gives nothing back at the end of its scope";
}

TEST(RegisterLock, AWriterWaitsForReadersAndHoldsNewOnesBack)
{
    CLockData data;
    std::atomic<int> readersIn{0};
    std::atomic<bool> releaseReaders{false}, writerIn{false}, releaseWriter{false}, thirdIn{false};
    auto reader = [&] {
        TRegisterReadLock lock(data);
        ++readersIn;
        while (!releaseReaders) std::this_thread::yield();
    };
    std::thread r1(reader), r2(reader);
    // Both readers must be inside before the writer starts, otherwise it could take the lock
    // without waiting.
    ASSERT_TRUE(Eventually([&] { return readersIn == 2; }));
    std::thread writer([&] {
        TRegisterWriteLock lock(data);
        writerIn = true;
        while (!releaseWriter) std::this_thread::yield();
    });
    // The flag goes up while the writer is still waiting. Starting the third reader only after
    // that makes sure it arrives behind the flag and not before it.
    ASSERT_TRUE(Eventually([&] { return data.m_nWriterFlag == 1; }));
    std::thread third([&] {
        TRegisterReadLock lock(data);
        thirdIn = true;
    });
    // That something does not happen cannot be polled for, so a wrong entry gets 20 ms to show
    // itself. A slow machine can hide such an entry but cannot cause a false failure.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(writerIn) << "the writer waits for the readers";
    EXPECT_FALSE(thirdIn) << "a new reader waits behind the writer's flag";
    releaseReaders = true;
    EXPECT_TRUE(Eventually([&] { return writerIn.load(); }));
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(thirdIn);
    // The third reader may enter only now: the two old readers went first, then the writer, and it
    // has been held back through both stages.
    releaseWriter = true;
    EXPECT_TRUE(Eventually([&] { return thirdIn.load(); }));
    r1.join();
    r2.join();
    writer.join();
    third.join();
}

// Eight threads record and look up positions while another prunes cheap ones and a ninth
// takes the aggregate's write lock re-entrantly and reads inside it. Afterwards every position
// that the pruning may not touch is there with its value, and every counter agrees with the
// tables.
TEST(RegisterStress, InsertLookUpAndPruneConcurrently)
{
    g_ulMaxMemPerProblemMBs = 256;
    TAggregatedTemporaryChessboardRegister reg;
    reg.UpdateMemSettings();
    reg.Init(1024, false);
    reg.m_nSubregisterBuckets = 256;

    constexpr int THREADS = 8, PER_THREAD = 3000;
    constexpr uint16_t CHEAP = 5, DEEP = 11;
    std::atomic<bool> done{false};
    std::atomic<int> wrongAnswers{0};
    // One seed in three is deep: of the 24000 positions 8000 must survive, and the other 16000 are
    // open to pruning.
    auto depthOf = [](uint64_t seed) { return seed % 3 == 0 ? DEEP : CHEAP; };
    // Not-doubtful records go under three heuristics keys other than the look-ups' (0, 0).
    auto HeurOf = [](uint64_t seed) { return (uint32_t)(seed / PER_THREAD) % 3 + 1; };

    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back([&, t] {
            // Seeded with the thread number, so each worker draws the same probes in every run;
            // only the interleaving varies.
            std::mt19937 random(t);
            for (int i = 0; i < PER_THREAD; ++i) {
                // Gives every worker a range of its own, thread 1 having 3000 to 5999, so no two
                // workers record the same board.
                const uint64_t seed = (uint64_t)t * PER_THREAD + i;
                const TKey key = MakeKey(seed);
                reg.Insert<true>(depthOf(seed), &key, true);
                // The heuristics key depends on the thread alone: thread 4 has seeds from 12000,
                // and 12000 / 3000 % 3 + 1 = 2, a key it shares with threads 1 and 7. These
                // records are stored at DEEP, out of the pruner's reach.
                if (seed % 7 == 0)
                    reg.InsertDoubtful<false, 0>(DEEP, key.m_arBoard, HeurOf(seed), 0, false);
                // A deep mate, once stored, is always found.
                const uint64_t probe = (uint64_t)t * PER_THREAD + random() % (i + 1);
                // The probe lies between the start of this worker's range and the seed just
                // inserted, so its insertion is already complete. Cheap probes are skipped because
                // the pruner may have removed them.
                if (depthOf(probe) == DEEP &&
                    reg.IsMate(DEEP, MakeKey(probe).m_arBoard, 0, 0) != TR_MATE)
                    ++wrongAnswers;
            }
        });
    }
    std::thread pruner([&] {
        while (!done) {
            reg.RemoveNMovers(CHEAP);
            reg.EmptyNotNeededSubregisters();
            std::this_thread::yield();
        }
    });
    // Searches that start and stop using heuristics keys of their own.
    std::thread users([&] {
        // Keys 100 to 104 stay clear of the workers' 1 to 3, so removing them cannot take away
        // records checked later. The loop tests done only between pairs, so each add is followed
        // by its remove.
        for (uint32_t i = 0; !done; ++i) {
            reg.AddDoubtful(100 + i % 5, 0);
            reg.RemoveDoubtful(100 + i % 5, 0);
            std::this_thread::sleep_for(100us);
        }
    });
    std::thread writer([&] {
        const TKey key = MakeKey(1);
        while (!done) {
            {
                TRegisterWriteLock outer(reg.m_lockSubproblems);
                // The second guard would wait for its own thread forever if the lock did not
                // recognise its owner.
                TRegisterWriteLock inner(reg.m_lockSubproblems);
                TRegisterReadLock read(reg.m_lockSubproblems);
                reg.IsNotDoubtful(DEEP, 1, key.m_arBoard, 1, 0);
                read.Release();
            }
            std::this_thread::sleep_for(200us);
        }
    });
    // The workers are joined before done is set, which keeps the pruner and the other two loops
    // running for as long as there are inserts.
    for (std::thread& w : workers) w.join();
    done = true;
    pruner.join();
    users.join();
    writer.join();

    EXPECT_EQ(wrongAnswers, 0);
    for (uint64_t seed = 0; seed < (uint64_t)THREADS * PER_THREAD; ++seed) {
        if (depthOf(seed) != DEEP) continue;
        ASSERT_EQ(reg.IsMate(DEEP, MakeKey(seed).m_arBoard, 0, 0), TR_MATE) << seed;
        // A mate recorded at depth 11 must not answer for depth 9, where nothing was proved.
        ASSERT_EQ(reg.IsMate(DEEP - 2, MakeKey(seed).m_arBoard, 0, 0), TR_NOT_FOUND) << seed;
        if (seed % 7 == 0) {
            ASSERT_EQ(reg.IsNotDoubtful(DEEP, 1, MakeKey(seed).m_arBoard, HeurOf(seed), 0), 1);
        }
    }
    // The counter is kept apart from the table, so an insert or removal counted twice or not at
    // all shows up as a difference here.
    EXPECT_EQ(reg.m_nElementsCount.load(), reg.m_table.size());
    uint64_t doubtful = 0;
    for (auto& [key, sub] : reg.m_mapDoubtfulRegisters) {
        EXPECT_EQ(sub->GetElementsCount(), sub->m_table.size());
        doubtful += sub->m_table.size();
    }
    EXPECT_EQ(reg.GetDoubtfulElementsCount(), doubtful);
    // Only the workers' keys 1, 2 and 3 remain; the keys from 100 upwards must have left the map
    // again.
    EXPECT_EQ(reg.m_mapDoubtfulRegisters.size(), 3u);
}

// The best-defence engine exchanges the problem's tables with a scratch register while it
// works; a pinned file read quietly on the GUI thread may meet that exchange. Every record of
// the file ends up in exactly one of the two registers, and each register's count is what it
// holds.
TEST(RegisterExchange, AQuietLoadBesideTheExchangeOfTheTablesLosesNoEntry)
{
    // mkdtemp() writes the generated name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/tarnwick_exchange_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const std::wstring path = string2wstring((dir / "pinned.tmpReg").string());
    constexpr uint64_t RECORDS = 4000;
    constexpr uint16_t DEPTH = 7;
    const auto makeProblem = [] {
        auto problem = std::make_unique<TProblem>("k7/8/1K6/8/8/8/8/7R", 6);
        problem->m_tempRegister.UpdateMemSettings();
        problem->m_tempRegister.SetBucketCount(GetTempRegBucketCount(problem.get()));
        return problem;
    };
    {
        // The source problem lives only in this block: the file is complete and its writer
        // destroyed before the second problem is made.
        auto source = makeProblem();
        for (uint64_t seed = 0; seed < RECORDS; ++seed)
            source->m_tempRegister.Insert<true>(DEPTH, MakeKey(seed).m_arBoard, true);
        ASSERT_NE(SaveTempRegAs(0, source.get(), path, false, true), 0);
    }

    auto problem = makeProblem();
    problem->m_bInSolve = true;
    TAggregatedTemporaryChessboardRegister scratch;
    scratch.UpdateMemSettings();
    // Given the same settings and bucket count as the problem's own register, since the two trade
    // tables.
    scratch.SetBucketCount(GetTempRegBucketCount(problem.get()));
    std::atomic<bool> done{false};
    std::atomic<uint64_t> swaps{0};
    std::thread engine([&] {
        while (!done) {
            Swap(problem->m_tempRegister, scratch);
            ++swaps;
        }
    });
    // The load starts only after a first exchange, so the engine thread is known to be running by
    // then.
    ASSERT_TRUE(Eventually([&] { return swaps > 0; }));
    LoadTmpRegFile(problem.get(), path, true);
    done = true;
    // After the join no thread exchanges the tables any more, so the checks below can read both
    // registers directly.
    engine.join();
    std::filesystem::remove_all(dir);

    TAggregatedTemporaryChessboardRegister& reg = problem->m_tempRegister;
    EXPECT_GT(swaps.load(), 1u);
    EXPECT_EQ(reg.m_nElementsCount.load(), reg.m_table.size());
    EXPECT_EQ(scratch.m_nElementsCount.load(), scratch.m_table.size());
    // A lost record lowers this sum and a duplicated one raises it. One of each would cancel out,
    // which is why the loop below also looks up every seed.
    EXPECT_EQ(reg.m_table.size() + scratch.m_table.size(), RECORDS);
    for (uint64_t seed = 0; seed < RECORDS; ++seed) {
        const TKey key = MakeKey(seed);
        const bool inProblem = reg.IsMate(DEPTH, key.m_arBoard, 0, 0) == TR_MATE;
        const bool inScratch = scratch.IsMate(DEPTH, key.m_arBoard, 0, 0) == TR_MATE;
        // Unequal flags mean exactly one register has the record: both true would be a duplicate,
        // both false a loss.
        ASSERT_NE(inProblem, inScratch) << seed;
    }
}

}  // namespace
