// The multithreaded solve at 1, 2, 4 and 8 threads on problems that take seconds on one
// thread: the key-move pool with two multithreading levels (the nodes after White's first full
// move split over level threads). Reports the wall time (the benchmark's time), the CPU time
// of the process, and the level threads started per solve; the key count is a check that
// every run finds the same solution.

#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/level_threads.h"
#include "search/support/mate_problem.h"
#include "search/support/solve_on_threads.h"

namespace {

struct TBenchProblem {
    const char* name;
    const char* fen;
    int moves;
};

const TBenchProblem kProblems[] = {
    {"queen_mate_in_8", "8/8/8/4k3/8/8/8/3QK3 w - - 0 1", 8},
    {"rook_mate_in_10", "7k/8/8/8/8/8/8/R3K3 w - - 0 1", 10},
    {"two_rooks_mate_in_7", "8/8/8/4k3/8/8/8/R3K2R w - - 0 1", 7},
};

void BM_SolveWithThreads(benchmark::State& state)
{
    const TBenchProblem& p = kProblems[state.range(0)];
    const int threads = (int)state.range(1);
    const unsigned char levels = (unsigned char)state.range(2);
    state.SetLabel(p.name);
    uint64_t keys = 0, levelThreads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TProblem problem;
        test_support::SetUpMateProblem(problem, p.fen, p.moves);
        TChessboard& root = *problem.GetChessboard();
        const int plies = 2 * p.moves - 1;
        root.PrepareFindMate(plies, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        problem.m_nMultithreadingLevels = levels;
        problem.m_nSchedulerLevels = 0;
        const uint64_t before = g_nLevelThreadsStarted.load();
        state.ResumeTiming();
        TMoves<TMove> solutions;
        test_support::FindMateOnThreads(root, plies, threads, solutions);
        state.PauseTiming();
        keys = solutions.size();
        levelThreads = g_nLevelThreadsStarted.load() - before;
        state.ResumeTiming();
    }
    state.counters["keys"] = (double)keys;
    state.counters["level_threads"] = (double)levelThreads;
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (int p = 0; p < (int)(sizeof kProblems / sizeof kProblems[0]); ++p)
        for (int threads : {1, 2, 4, 8}) b->Args({p, threads, threads > 1 ? 2 : 0});
}

BENCHMARK(BM_SolveWithThreads)
    ->Apply(Arguments)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
