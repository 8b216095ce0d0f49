// The forced-mate split's rules without threads: its thread count and the numbering of its
// children, the level threads' dispatch and its errors, and the instance set the one table
// generates, compared with the set written out row by row in data/ffm_instance_set.txt.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chess/forcedmate/ffm_instance_table.h"
#include "chess/forcedmate/ffm_split_impl.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/util/cpu_count.h"
#include "forcedmate/support/ffm_trace.h"
#include "forcedmate/support/split_fixture.h"
#include "search/support/allocation_faults.h"

namespace {

using TRecordFFM = TChessboard::TThreadInfoForMultithreadingLevelsFFM;

TEST(FFMSplitRules, ThreadCount)
{
    struct TCase {
        unsigned moves, perLevel, orig;
        bool aux;
        uint64_t threads;
        bool brute;
        unsigned expected;
    };
    const TCase cases[] = {
        {10, 8, 4, false, 1, false, 4}, {3, 8, 4, false, 1, false, 3},   {10, 8, 1, false, 1, false, 8},
        {10, 8, 0, false, 1, false, 8}, {200, 100, 0, false, 1, false, 64},
        // With the auxiliary-search flag the candidates play no part: six threads take no move.
        {2, 1, 0, true, 8, false, 8},   {2, 1, 0, true, 300, false, 64}, {5, 0, 0, false, 1, false, 0},
        // A brute-force pass splits over at most two threads, its numbering's fan-out.
        {10, 4, 0, false, 1, true, 2},  {1, 4, 0, false, 1, true, 1},    {2, 1, 0, true, 8, true, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moves << " moves, T " << c.perLevel << ", O " << c.orig
                                        << (c.aux ? ", aux" : "") << (c.brute ? ", brute force" : ""));
        EXPECT_EQ(FFMSplitThreadCount(c.moves, c.perLevel, c.orig, c.aux, c.threads, c.brute), c.expected);
    }
}

TEST(FFMSplitRules, ChildNumbersFollowTheSeriesOfTheFullMovesPlayed)
{
    // Four threads per level, no original count: key-move thread 2 splits after one full move,
    // its child 13 after two, its grandchild 57 after three.
    EXPECT_EQ(FFMFirstChildNumber(2, 4, 0, 1, false, false, 4), 12);
    EXPECT_EQ(FFMFirstChildNumber(13, 4, 0, 2, false, false, 4), 56);
    EXPECT_EQ(FFMFirstChildNumber(57, 4, 0, 3, false, false, 4), 248);
    // One move played gives no step with and without the auxiliary-search flag.
    EXPECT_EQ(FFMFirstChildNumber(2, 4, 0, 1, true, false, 4), 12);
    // Brute force: a fan-out of 2 whatever T and O are (cur 4, prev 0 at one move played).
    EXPECT_EQ(FFMFirstChildNumber(3, 4, 3, 1, false, true, 2), 2 * 3 + 4);
    // An original count strictly between 1 and T is the fan-out.
    EXPECT_EQ(FFMFirstChildNumber(13, 4, 2, 2, false, false, 2), 2 * (13 - 4) + 12);
}

// Every spawner of one depth splits with the count and the numbering of the rules: no two
// running threads share a number, neither within a depth nor with a depth above. The top
// threads are 0 .. T - 1 (the auxiliary search's root is thread 0 alone, with T 1). Under the
// auxiliary-search flag the count comes from the threads setting, not from T; in a brute-force
// pass the fan-out is 2 whatever T is.
TEST(FFMSplitRules, NoTwoSpawnersOfOneDepthShareANumber)
{
    struct TCase {
        const char* name;
        unsigned perLevel, orig;
        bool aux, brute;
        uint64_t threads;
    };
    const TCase cases[] = {
        {"four per level", 4, 0, false, false, 1},
        {"original count 2", 4, 2, false, false, 1},
        {"brute force, four per level", 4, 0, false, true, 1},
        {"brute force, original count 3", 8, 3, false, true, 1},
        {"auxiliary search, 4 threads", 1, 0, true, false, 4},
        {"auxiliary search, 12 threads", 1, 0, true, false, 12},
        {"auxiliary search, 2 per level, 6 threads", 2, 0, true, false, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned n = FFMSplitThreadCount(64, c.perLevel, c.orig, c.aux, c.threads, c.brute);
        std::set<int64_t> used;
        std::vector<int64_t> parents;
        for (unsigned t = 0; t < (c.aux ? 1u : c.perLevel); ++t) {
            parents.push_back(t);
            used.insert(t);
        }
        for (unsigned played = 1; played <= 3; ++played) {
            std::vector<int64_t> children;
            for (const int64_t parent : parents) {
                const int64_t first =
                    FFMFirstChildNumber((int16_t)parent, c.perLevel, c.orig, played, c.aux, c.brute, n);
                if (!FFMChildNumbersFit(first, n)) continue;
                for (unsigned i = 0; i < n; ++i) {
                    EXPECT_TRUE(used.insert(first + i).second)
                        << "number " << first + i << " given twice, after " << played << " full moves";
                    children.push_back(first + i);
                }
            }
            parents = children;
        }
    }
}

// A next-move request aimed at the first thread the node's split would start is this node's
// to serve. Under the auxiliary-search flag, thread 5 after one full move with one thread per
// level and a threads setting of 4 numbers its threads from 4 * 5 + 1 = 21, not from 5 + 1.
TEST(FFMSplitRules, ANextMoveRequestFollowsTheNumberingOfTheNodesOwnSplit)
{
    const uint64_t threads = g_nThreads.exchange(4);
    for (const auto& [target, served] : {std::pair<int16_t, bool>{21, true}, {6, false}}) {
        SCOPED_TRACE(target);
        test_support::TSplitFixture fixture(5, 5, 1);
        TProblem& problem = fixture.problem;
        problem.m_bAuxMate = 1;
        problem.m_nMultithreadingLevels = 2;
        fixture.root->m_nTaskPlies = (uint16_t)(fixture.root->m_nPliesLeft + 2);
        problem.m_nRequestTime = (uint64_t)std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        problem.m_shStopThread = target;
        problem.m_nStopLevel = 2;
        EXPECT_EQ(fixture.root->IsNextMoveOnThisOrItsMTLThread(), served);
        problem.m_nStopLevel = 0;
    }
    g_nThreads = threads;
}

TEST(FFMSplitRules, NumbersThatWouldLeaveTheStopBlocksRangeAreRefused)
{
    EXPECT_TRUE(FFMChildNumbersFit(248, 4));
    EXPECT_TRUE(FFMChildNumbersFit(16380, 4));
    EXPECT_FALSE(FFMChildNumbersFit(16381, 4)) << "the additional level threads' numbers lie above";
    EXPECT_FALSE(FFMChildNumbersFit(-4, 4));
    // Eight levels of 64 threads overflow the 16-bit numbers long before the last level; the
    // series is refused, never wrapped.
    EXPECT_FALSE(FFMChildNumbersFit(FFMFirstChildNumber(100, 64, 0, 8, false, false, 64), 64));
    EXPECT_FALSE(FFMChildNumbersFit(FFMFirstChildNumber(0, 4, 0, 0, true, false, 4), 1));
}

// Runs the level thread's procedure, with level threads that reach noting grid nodes through
// the engine's dispatch, on the test's thread for a released record.
signed char RunThreadProcedure(TRecordFFM& record)
{
    const int running = g_nMainThreadsRunning.load();
    TChessboard::__FindMateMultithreadingLevelThreadProcFFMWith<test_support::TDispatchToNotedNodes>(record);
    EXPECT_EQ(g_nMainThreadsRunning.load(), running);
    EXPECT_EQ(record.m_cState.load(), 0);
    return record.m_cResult.load();
}

// A record whose level, mode or class has no node ends its thread as a failure (no verdict),
// reaching no node. The classes -11 and -32767 have nodes at level 2 only without logging, in
// register mode 1 and mode 0 and without the queen-move cap.
TEST(FindForcedMateDispatcher, ValuesWithoutANodeEndTheThreadWithoutSearching)
{
    test_support::TSplitFixture fixture;
    const TFFMSwitches valid{false, 9, 1, 2, 0, false};
    (void)test_support::TSeenSwitches::Take();
    auto expectFailure = [&](TRecordFFM& record) {
        EXPECT_EQ(RunThreadProcedure(record), 0);
        EXPECT_TRUE(record.m_pFailure) << "the thread's failure is not kept for the spawner";
        EXPECT_EQ(record.m_thrown, (std::pair<int16_t, signed char>{0, -2}));
    };
    {
        TRecordFFM record;
        fixture.Fill(record, valid);
        record.m_ucLevel = 10;
        expectFailure(record);
    }
    {
        TRecordFFM record;
        fixture.Fill(record, valid);
        record.VerifyHeuristics = 2;
        expectFailure(record);
    }
    for (const int16_t s : {0, 3, -9}) {
        SCOPED_TRACE(s);
        TRecordFFM record;
        fixture.Fill(record, valid);
        record.m_shLookForQuickerMateDepth = s;
        expectFailure(record);
    }
    for (const int16_t s : {-11, -32767}) {
        SCOPED_TRACE(s);
        for (const TFFMSwitches other : {TFFMSwitches{false, s, 1, 2, -1, false}, TFFMSwitches{false, s, 1, 2, 1, false},
                                         TFFMSwitches{true, s, 1, 2, 0, false}, TFFMSwitches{false, s, 1, 2, 0, true},
                                         TFFMSwitches{false, s, 0, 2, 0, false}, TFFMSwitches{false, s, 1, 3, 0, false}}) {
            TRecordFFM record;
            fixture.Fill(record, other);
            expectFailure(record);
        }
    }
    EXPECT_TRUE(test_support::TSeenSwitches::Take().empty()) << "no node ran";
    for (const int16_t s : {-11, -32767}) {
        TRecordFFM record;
        fixture.Fill(record, TFFMSwitches{false, s, 1, 2, 0, false});
        RunThreadProcedure(record);
        EXPECT_FALSE(record.m_pFailure) << s;
        EXPECT_EQ(test_support::TSeenSwitches::Take(), (std::vector<TFFMSwitches>{TFFMSwitches{false, s, 1, 2, 0, false}}));
    }
    // The control: a valid record reaches its node, and any non-zero register byte is mode 1.
    TRecordFFM record;
    fixture.Fill(record, valid);
    record.m_cRegisterMode = -1;
    record.m_bLogMoves = true;
    RunThreadProcedure(record);
    EXPECT_FALSE(record.m_pFailure);
    const std::vector<TFFMSwitches> seen = test_support::TSeenSwitches::Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (TFFMSwitches{true, 9, 1, 2, 0, false}));
    // The layers called by level alone, and by every switch, run the engine's grid node and
    // refuse the same values.
    TRecordFFM direct;
    fixture.Fill(direct, valid);
    direct.VerifyHeuristics = 2;
    EXPECT_THROW(direct.m_pChessboard->FindForcedMateDispatcher<2>(&direct), std::runtime_error);
    direct.m_shLookForQuickerMateDepth = 3;
    EXPECT_THROW((direct.m_pChessboard->FindForcedMateDispatcher<2, -1, false, 1, false>(&direct)),
                 std::runtime_error);
}

// Level threads that are never started: the split's stack copies are counted, and a copy
// finds no memory, so no thread is ever made.
struct TNoThreads {
    static inline int copies = 0;
    static bool Search(TRecordFFM&) { return false; }
    static TChessboard* CopyStack(const TChessboard&)
    {
        ++copies;
        throw std::bad_alloc();
    }
};

// Fails the allocation of the test's thread numbered `s_nFailAt` while the split has made no
// stack copy yet: one of those of its records and its completion block.
std::atomic<unsigned long> s_nFailAt{0}, s_nSeen{0};
std::atomic<bool> s_bFailed{false};
void FailBeforeTheCopies(std::size_t)
{
    if (std::this_thread::get_id() != test_support::TAllocationFaults::Owner() || TNoThreads::copies > 0) return;
    if (s_nSeen.fetch_add(1) + 1 != s_nFailAt.load()) return;
    s_bFailed = true;
    throw std::bad_alloc();
}

// Records or a completion block that cannot be had: the failure reaches the caller, before
// any thread exists; a stack copy that cannot be had makes the node search alone (0x80).
TEST(FFMSplitSetUp, RecordsOrABlockThatCannotBeHadPassTheFailureOn)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    test_support::TSplitFixture fixture;
    TMove moves[8];
    for (unsigned char i = 0; i < 8; ++i) moves[i] = TMove{i, i, 0, 0};
    auto split = [&] {
        return fixture.root->__FindForcedMateSplitWith<TNoThreads>(8, moves, TFFMSwitches{false, 9, 1, 2, 0, false});
    };
    unsigned long failures = 0;
    for (unsigned long at = 1;; ++at) {
        SCOPED_TRACE(at);
        TNoThreads::copies = 0;
        s_nFailAt = at;
        s_nSeen = 0;
        s_bFailed = false;
        const uint64_t before = g_nFFMLevelThreadsStarted.load();
        bool threw = false;
        char result = 0;
        {
            test_support::TAllocationFaults faults(&FailBeforeTheCopies);
            try {
                result = split();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        EXPECT_EQ(g_nFFMLevelThreadsStarted.load(), before);
        if (!s_bFailed) {
            EXPECT_EQ((unsigned char)result, 0x80) << "the failed stack copy";
            break;
        }
        EXPECT_TRUE(threw);
        ++failures;
    }
    EXPECT_GE(failures, 2u) << "the records and the completion block";
    EXPECT_EQ(g_nMainThreadsRunning.load(), 0);
}

std::string Bool(bool b) { return b ? "true" : "false"; }

TEST(FFMInstanceTable, TheGeneratedSetIsTheListedOne)
{
    std::set<std::string> generated;
    auto node = [&](bool A, bool B, int S, int C, int L, int D, bool F) {
        generated.insert("node " + Bool(A) + " " + Bool(B) + " " + std::to_string(S) + " " + std::to_string(C) + " " +
                         std::to_string(L) + " " + std::to_string(D) + " " + Bool(B) + " " + Bool(F));
    };
    auto spawner = [&](bool A, int S, int C, int L, int D, bool F) {
        generated.insert("spawner " + Bool(A) + " false " + std::to_string(S) + " " + Bool(C == 1) + " " +
                         std::to_string(L) + " " + std::to_string(D) + " false " + Bool(F));
    };
    auto grid = [&](bool A, int S, int C, int L, int D, bool F) {
        node(A, false, S, C, L, D, F);
        spawner(A, S, C, L, D, F);
        // The dispatcher's three layers that lead to the node.
        generated.insert("dispatcher " + std::to_string(L));
        generated.insert("dispatcher " + std::to_string(L) + " " + std::to_string(D));
        generated.insert("dispatcher " + std::to_string(L) + " " + std::to_string(D) + " " + Bool(A) + " " +
                         std::to_string(C) + " " + Bool(F));
    };
#define FFM_G(A, S, C, L, D, F) grid(A, S, C, L, D, F);
#define FFM_N(A, S, C, L, D, F) node(A, false, S, C, L, D, F);
#define FFM_E(A, S, L, D) node(A, true, S, 1, L, D, false);
#define FFM_S(A, S, C, L, D, F) spawner(A, S, C, L, D, F);
    FFM_GRID(FFM_G)
    FFM_OFF_GRID_NODES(FFM_N)
    FFM_ENTRIES(FFM_E)
    FFM_OFF_GRID_SPAWNERS(FFM_S)
#undef FFM_G
#undef FFM_N
#undef FFM_E
#undef FFM_S
    std::ifstream in(std::filesystem::path(TARNWICK_FORCEDMATE_TEST_DATA) / "ffm_instance_set.txt");
    ASSERT_TRUE(in);
    std::set<std::string> listed;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') listed.insert(line);
    for (const std::string& row : listed) EXPECT_TRUE(generated.count(row)) << "not in the table: " << row;
    for (const std::string& row : generated) EXPECT_TRUE(listed.count(row)) << "listed nowhere: " << row;
    EXPECT_EQ(generated.size(), 1860u);
}

}  // namespace
