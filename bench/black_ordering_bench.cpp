// Black's reply ordering on the deep problems of the shared benchmark list (engine-verified
// mates in four to seven with their key sets): each problem solved on one thread with Black's
// criteria on and off. The counter "nodes" is the search's node count, the measure of how early
// the ordering finds the refutations of White's failing tries; the key sets must agree.
//
//   build/dev/bench/black_ordering_bench --benchmark_filter=BlackCriteria
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/search/black_ordering/black_criteria.h"
#include "search/support/mate_problem.h"

namespace {

struct TDeepProblem {
    std::string id;
    int moves;
    std::string fen;
    std::set<std::string> keys;  // from-to squares as in the list ("e2d4", "c7c8q")
};

// The list's rows: id, n, men, fen, keys (";"-separated), the other solver's seconds.
std::vector<TDeepProblem> LoadDeepProblems()
{
    const char* path = std::getenv("TARNWICK_DEEP_PROBLEMS");
    std::ifstream in(path ? path : "/work/shared/bench/deep-problems.tsv");
    std::vector<TDeepProblem> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("id\t", 0) == 0) continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
        if (f.size() < 5) continue;
        TDeepProblem p{f[0], std::atoi(f[1].c_str()), f[3], {}};
        std::stringstream keys(f[4]);
        for (std::string k; std::getline(keys, k, ';');) p.keys.insert(k);
        out.push_back(p);
    }
    return out;
}

const std::vector<TDeepProblem>& DeepProblems()
{
    static const std::vector<TDeepProblem> problems = LoadDeepProblems();
    return problems;
}

std::string SquareText(unsigned char sq)
{
    return std::string{(char)('a' + (sq & 7)), (char)('1' + (sq >> 3))};
}

std::string PlainKey(const TMove& m)
{
    static const char kPromotion[32] = {0, 0, 0, 0, 'b', 0, 0, 0, 'r', 0, 0, 0, 'q', 0, 0, 0, 'n'};
    std::string text = SquareText(m.from) + SquareText(m.to);
    if (const char p = kPromotion[m.PromotionType()]) text += p;
    return text;
}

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
        for (const TMove& move : solutions) keys.insert(PlainKey(move));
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
