// The multithreaded first level of the queen-check trial search: one worker per White move on
// its own copy of the node stack, the same answers as one thread, every worker joined, and the
// moves searched on the calling thread when no copy can be had; workers without memory still
// give the answer of one thread.

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

#include "chess/registers/temporary/combined_buckets.h"
#include "chess/search/heuristics/queen_check_trial.h"
#include "chess/search/threads/thread_registry.h"
#include "search/support/allocation_faults.h"
#include "search/support/mate_problem.h"
#include "search/support/prepared_node.h"

namespace {

using test_support::PreparedRoot;

// A worker's node stack is the one allocation of its size.
void NoMemoryForAStack(std::size_t size)
{
    if (size == sizeof(TChessboard::TChessboardStack)) throw std::bad_alloc();
}
// Every allocation a worker thread makes finds no memory.
std::atomic<unsigned long> s_workerFailures{0};
void NoMemoryForWorkers(std::size_t)
{
    if (std::this_thread::get_id() == test_support::TAllocationFaults::Owner()) return;
    s_workerFailures.fetch_add(1);
    throw std::bad_alloc();
}

struct TQueenTrialCase {
    const char* fen;
    int plies;
};
// Mates in three with and without a solution, one with a black queen.
const TQueenTrialCase kCases[] = {
    {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 5},
    {"8/8/8/8/8/8/k7/2K2R2 w - - 0 1", 5},
    {"8/8/8/8/2k5/8/8/R6K w - - 0 1", 5},
    {"k7/8/2K5/8/8/8/q7/7R w - - 0 1", 5},
};

TEST(QueenCheckTrialThreads, WorkersGiveTheAnswerOfOneThread)
{
    for (const TQueenTrialCase& c : kCases) {
        SCOPED_TRACE(c.fen);
        bool alone = false;
        {
            TProblem problem;
            alone = PreparedRoot(problem, c.fen, c.plies).FindMateIfBQueenCannotCheckConsecutively<false>();
        }
        for (int run = 0; run < 3; ++run) {
            TProblem problem;
            TChessboard& node = PreparedRoot(problem, c.fen, c.plies);
            const uint64_t workers = QueenCheckTrialWorkersStarted();
            EXPECT_EQ(node.FindMateIfBQueenCannotCheckConsecutively<true>(), alone);
            EXPECT_GT(QueenCheckTrialWorkersStarted(), workers);
            EXPECT_EQ(ThreadCreator::Count(), 0u);
            EXPECT_EQ(ThreadCreator::LiveThreads(), 0u);
        }
    }
}

// Without memory for any copy, every move is searched on the calling thread after a bounded
// number of attempts: the same answer, no worker.
TEST(QueenCheckTrialThreads, NoCopyMeansTheMoveIsSearchedHere)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    for (const TQueenTrialCase& c : kCases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        const bool alone =
            PreparedRoot(problem, c.fen, c.plies).FindMateIfBQueenCannotCheckConsecutively<false>();
        TProblem again;
        TChessboard& node = PreparedRoot(again, c.fen, c.plies);
        const uint64_t workers = QueenCheckTrialWorkersStarted();
        const bool found = [&] {
            test_support::TAllocationFaults fault(NoMemoryForAStack);
            return node.FindMateIfBQueenCannotCheckConsecutively<true>();
        }();
        EXPECT_EQ(found, alone);
        EXPECT_EQ(QueenCheckTrialWorkersStarted(), workers);
        EXPECT_EQ(ThreadCreator::Count(), 0u);
    }
}

// White without a legal move (stalemated by the queen) starts no worker and finds no mate.
TEST(QueenCheckTrialThreads, NoLegalWhiteMoveStartsNoWorker)
{
    TProblem problem;
    TChessboard& node = PreparedRoot(problem, "k7/8/8/8/8/1q6/8/K7 w - - 0 1", 5);
    const uint64_t workers = QueenCheckTrialWorkersStarted();
    EXPECT_FALSE(node.FindMateIfBQueenCannotCheckConsecutively<true>());
    EXPECT_EQ(QueenCheckTrialWorkersStarted(), workers);
    EXPECT_EQ(ThreadCreator::Count(), 0u);
}

// A worker's search ends in an error nowhere: the trial's levels, the move orderings and the
// searches the orderings run below the worker's root throw nothing (at most 14 plies: too
// shallow for the old-position unwinding, and the orderings' nesting marks keep those searches
// from splitting over threads), and the only allocations they make, the register inserts, take
// a failed one as a full register. Here every allocation on the worker
// threads finds no memory, in mates in four with and without a black queen: the answers are
// those of one thread, some worker allocations failed, and every worker counts itself finished
// (the catch that stores "no mate" for a failed worker, so that the level never waits for it,
// stays as a guard).
TEST(QueenCheckTrialThreads, WorkersWithoutMemoryGiveTheAnswerOfOneThread)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    const TQueenTrialCase cases[] = {
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 7},
        {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 7},
        {"k7/8/2K5/8/8/8/q7/7R w - - 0 1", 7},
    };
    for (const TQueenTrialCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        const bool alone = PreparedRoot(problem, c.fen, c.plies).FindMateIfBQueenCannotCheckConsecutively<false>();
        TProblem again;
        TChessboard& node = PreparedRoot(again, c.fen, c.plies);
        s_workerFailures = 0;
        // The register buckets pooled by earlier solves in this process would serve the
        // workers' inserts without an allocation: the pools start empty here.
        singletonFactoryForCombinedRegisterBucketVecT.Release(0);
        singletonFactoryForCombinedRegisterBucketMapT.Release(0);
        const uint64_t started = QueenCheckTrialWorkersStarted();
        const uint64_t finished = QueenCheckTrialWorkersFinished();
        const bool found = [&] {
            test_support::TAllocationFaults fault(NoMemoryForWorkers);
            return node.FindMateIfBQueenCannotCheckConsecutively<true>();
        }();
        EXPECT_EQ(found, alone);
        EXPECT_GT(s_workerFailures.load(), 0u);
        const uint64_t workers = QueenCheckTrialWorkersStarted() - started;
        EXPECT_GT(workers, 0u);
        EXPECT_EQ(QueenCheckTrialWorkersFinished() - finished, workers);
        EXPECT_EQ(ThreadCreator::Count(), 0u);
        EXPECT_EQ(ThreadCreator::LiveThreads(), 0u);
    }
}

}  // namespace
