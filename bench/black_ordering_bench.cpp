// Black's reply ordering on the deep problems of bench/deep-problems.tsv (engine-verified
// mates in four to seven with their key sets): each problem solved on one thread with Black's
// criteria on and off. The counter "nodes" is the search's node count, the measure of how early
// the ordering finds the refutations of White's failing tries; the key sets must agree.
//
//   build/dev/bench/black_ordering_bench --benchmark_filter=BlackCriteria
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/deep_problems.h"
#include "search/support/mate_problem.h"

// The switch of Black's criteria, which this program's build of the ordering frame carries
// (tests/seams/black_ordering_switch.h): declared here, so that the benchmark also builds in an
// older tree, whose program still defined it, for the comparison of the two engines.
extern std::atomic<bool> g_bBlackMoveCriteria;

namespace {

using bench_support::DeepProblems;
using bench_support::KeyText;
using bench_support::TDeepProblem;

void SolveDeep(benchmark::State& state, bool criteria)
{
    const auto& problems = DeepProblems();
    const size_t index = (size_t)state.range(0);
    if (index >= problems.size()) return state.SkipWithError("no such problem");
    const TDeepProblem& p = problems[index];
    state.SetLabel(p.id);
    g_bBlackMoveCriteria = criteria;
    const int plies = 2 * p.moves - 1;
    for (auto _ : state) {
        auto problem = std::make_unique<TProblem>();
        if (!test_support::SetUpMateProblem(*problem, p.fen, p.moves))
            return state.SkipWithError("position refused");
        TChessboard& root = *problem->GetChessboard();
        root.PrepareFindMate(plies, false, nullptr);
        problem->m_nSolutionMode = SM_ALL_SOLUTIONS;
        TMoves<TMove> solutions;
        root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
        std::set<std::string> keys;
        for (const TMove& move : solutions) keys.insert(KeyText(move));
        if (keys != p.keys) {
            g_bBlackMoveCriteria = true;
            return state.SkipWithError("wrong key moves");
        }
        state.counters["nodes"] = (double)problem->m_nNodesTotal.load();
    }
    g_bBlackMoveCriteria = true;
}

void BM_BlackCriteriaOn(benchmark::State& state) { SolveDeep(state, true); }
void BM_BlackCriteriaOff(benchmark::State& state) { SolveDeep(state, false); }

// The mates in four to six (the first 21 rows); the mates in seven take minutes each.
BENCHMARK(BM_BlackCriteriaOn)->DenseRange(0, 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackCriteriaOff)->DenseRange(0, 20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
