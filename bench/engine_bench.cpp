// Benchmarks of the engine: perft walks with the search's own generator, legality filter and
// move makers; the checking-move and capture lists over a tree; and the mate search on small
// problems with known keys, and on deep problems (mates in four to seven) on one thread with
// and without White's ordering criteria and on the key-move pool. Each run checks its result
// so that a fast wrong engine does not pass for a fast one.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/support/legal_moves.h"
#include "deep_problems.h"
#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/mate_problem.h"
#include "search/support/solve_on_threads.h"

// The switch of White's ordering, which this program's build of the ordering carries
// (tests/seams/white_ordering_switch.h): declared here, so that the benchmark also builds in
// an older tree, whose program still defined it, for the comparison of the two engines.
void SetWhiteOrderingCriteria(bool on);

namespace {

struct TPosition {
    const char* fen;
    int depth;
    uint64_t nodes;  // the published perft count
};

const TPosition kPerft[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
};

// A root node with its own node stack, as the search has it.
class TRoot {
public:
    explicit TRoot(const char* fen)
    {
        m_ok = test_support::SetUpMateProblem(m_problem, fen, 20);
        m_stack = MakeChessboardStack(m_problem.GetChessboard());
        m_problem.GetChessboard()->m_pStack = m_stack.get();
    }
    bool Ok() const { return m_ok; }
    TChessboard& Node() { return *m_problem.GetChessboard(); }

private:
    TProblem m_problem;
    std::unique_ptr<TChessboard::TChessboardStack> m_stack;
    bool m_ok = false;
};

// Walks the tree to `depth`; `atNode` is called at every inner node with its legal moves.
template <class F>
uint64_t Walk(TChessboard& node, int depth, F& atNode)
{
    TMove moves[256];
    const int n = LegalMoves(node, moves);
    if (depth == 1) return (uint64_t)n;
    atNode(node, moves, n);
    TChessboard& child = node.m_pStack->m_pBoards[node.m_nPliesLeft];
    const bool white = node.IsWhiteToMove();
    uint64_t leaves = 0;
    for (int i = 0; i < n; ++i) {
        child = node;
        child.m_pParent = &node;
        TMove move = moves[i];
        if (white ? child.MakeWhiteMove<1, false, false>(move)
                  : child.MakeBlackMove<1, false, false>(move, false) > 0)
            leaves += Walk(child, depth - 1, atNode);
    }
    return leaves;
}

// Walks position `p` once per iteration and checks the leaf count against the published one.
void RunPerft(benchmark::State& state, const TPosition& p)
{
    TRoot root(p.fen);
    if (!root.Ok()) return state.SkipWithError("position refused");
    auto nothing = [](TChessboard&, const TMove*, int) {};
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = Walk(root.Node(), p.depth, nothing);
        if (nodes != p.nodes) return state.SkipWithError("wrong node count");
    }
    state.counters["nodes/s"] =
        benchmark::Counter((double)nodes, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_Perft(benchmark::State& state)
{
    RunPerft(state, kPerft[state.range(0)]);
}
BENCHMARK(BM_Perft)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The deep walks that the comparison with another engine's perft times: the start position to
// depth 6 and kiwipete to depth 5 (public counts), one walk per run.
const TPosition kDeepPerft[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
};

void BM_PerftDeep(benchmark::State& state)
{
    RunPerft(state, kDeepPerft[state.range(0)]);
}
BENCHMARK(BM_PerftDeep)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The checking moves and the captures on every black piece at every white node of the tree.
void BM_TargetedLists(benchmark::State& state)
{
    TRoot root(kPerft[1].fen);
    if (!root.Ok()) return state.SkipWithError("position refused");
    uint64_t listed = 0;
    auto lists = [&listed](TChessboard& node, const TMove*, int) {
        if (!node.IsWhiteToMove()) return;
        TMove out[256];
        for (unsigned char sq = 0; sq < 64; ++sq) {
            if (node.m_arBoard[sq] & WHITE)
                listed += (uint64_t)(node.FindMovesThatCheck<true>(out, sq) - out);
            if (node.m_arBoard[sq] & BLACK)
                listed += node.FindCaptureMoves4White<false, false>(out, (char)sq);
        }
    };
    for (auto _ : state) {
        listed = 0;
        benchmark::DoNotOptimize(Walk(root.Node(), 4, lists));
    }
    state.counters["moves listed"] = (double)listed;
}
BENCHMARK(BM_TargetedLists)->Unit(benchmark::kMillisecond);

struct TMateProblem {
    const char* fen;
    int moves;
    std::set<std::string> keys;
};

// Mates in two to six, each with its complete key set.
const TMateProblem kMates[] = {
    {"7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2, {"Rc3-c8"}},
    {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3, {"Kc3-b3"}},
    {"8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4, {"Ra4-f4"}},
    {"8/8/8/8/8/8/k7/2K2R2 w - - 0 1", 3, {"Rf1-f3", "Kc1-c2"}},
    {"8/8/8/8/8/8/2k5/R3K2R w - - 0 1", 4, {"Ra1-a3", "Rh1-h3"}},
    {"8/8/8/3k4/8/8/8/R3K2R w - - 0 1", 5, {"Ra1-a5", "Rh1-h5"}},
    {"8/8/8/8/1k6/8/8/R3K2R w - - 0 1", 5, {"Ra1-c1", "Rh1-h5"}},
    // Mates in five with one rook: the quiet cut of the king, a king walk against a blocked
    // pawn, and a king in the corner.
    {"8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 5, {"Ra4-f4"}},
    {"k7/p7/8/1K6/8/8/8/7R w - - 0 1", 5, {"Kb5-a6", "Kb5-c6"}},
    {"8/8/8/8/8/8/1R6/k1K5 w - - 0 1", 5, {"Rb2-b3", "Rb2-b4"}},
    // Mates in six that take more than a second on one thread (optimised build): two rooks
    // against the king in the centre (nineteen keys) and on c3 (twenty keys), and two rooks
    // against king and pawn (the capture of the pawn among three keys). Their key sets were
    // checked by the plain minimax solver of the tests.
    {"8/8/8/3k4/8/8/8/R3K2R w - - 0 1", 6,
     {"Ke1-d1", "Ke1-d2", "Ke1-e2", "Ke1-f2", "Ra1-a2", "Ra1-a3", "Ra1-a4", "Ra1-a5", "Ra1-a6",
      "Ra1-a7", "Ra1-a8", "Ra1-c1", "Rh1-h2", "Rh1-h3", "Rh1-h4", "Rh1-h5", "Rh1-h6", "Rh1-h7",
      "Rh1-h8"}},
    {"8/8/8/8/8/2k5/8/R3K2R w - - 0 1", 6,
     {"Ke1-d1", "Ke1-e2", "Ke1-f2", "Ra1-a2", "Ra1-a4", "Ra1-a5", "Ra1-a6", "Ra1-a7", "Ra1-a8",
      "Ra1-b1", "Ra1-c1", "Ra1-d1", "Rh1-g1", "Rh1-h2", "Rh1-h3", "Rh1-h4", "Rh1-h5", "Rh1-h6",
      "Rh1-h7", "Rh1-h8"}},
    {"8/p7/8/8/3k4/8/8/R3K2R w - - 0 1", 6, {"Ra1-a5", "Ra1:a7", "Rh1-h5"}},
};

// Solves mate problem `index` once per iteration with `threads` workers (1: the plain search),
// on a fresh problem every time, so that no run profits from positions an earlier run proved.
// Without `heuristics` the problem is solved as a brute-force pass: the automatic set-up
// chooses no special heuristic and the search runs the pass without them from the start.
void SolveMateProblem(benchmark::State& state, size_t index, int threads, bool heuristics = true)
{
    const TMateProblem& m = kMates[index];
    const int plies = 2 * m.moves - 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto problem = std::make_unique<TProblem>();
        if (!test_support::SetUpMateProblem(*problem, m.fen, m.moves))
            return state.SkipWithError("position refused");
        TChessboard& root = *problem->GetChessboard();
        root.PrepareFindMate(plies, false, nullptr);
        problem->m_nSolutionMode = SM_ALL_SOLUTIONS;
        problem->m_bBruteForcePass = heuristics ? 0 : 1;
        const TChessboard position = root;
        state.ResumeTiming();
        TMoves<TMove> solutions;
        test_support::FindMateOnThreads(root, plies, threads, solutions);
        state.PauseTiming();
        std::set<std::string> keys;
        for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
        if (keys != m.keys) return state.SkipWithError("wrong key moves");
        state.counters["nodes"] = (double)problem->m_nNodesTotal.load();
        state.counters["leaves"] = (double)problem->m_nLeavesVisited.load();
        problem.reset();
        state.ResumeTiming();
    }
}

void BM_SolveSingleThreaded(benchmark::State& state)
{
    SolveMateProblem(state, (size_t)state.range(0), 1);
}
BENCHMARK(BM_SolveSingleThreaded)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// The same problems without the special heuristics: against the run above, what the
// heuristics and their relaxation passes cost or save.
void BM_SolveSingleThreadedWithoutHeuristics(benchmark::State& state)
{
    SolveMateProblem(state, (size_t)state.range(0), 1, false);
}
BENCHMARK(BM_SolveSingleThreadedWithoutHeuristics)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// The mates in five above (indexes 5, 7, 8) and the mates in six of more than a second
// (indexes 10 to 12) with the key-move pool of 1, 2, 4 and 8 workers: the speed-up of more
// threads on the same work.
void BM_SolveWithThreads(benchmark::State& state)
{
    SolveMateProblem(state, (size_t)state.range(0), (int)state.range(1));
}
BENCHMARK(BM_SolveWithThreads)
    ->ArgsProduct({{5, 7, 8, 10, 11, 12}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Deep problems: the rows of bench/deep-problems.tsv (lines of matetrack.epd,
// github.com/vondele/matetrack, GPL-3.0; engine-verified mates), White to move and mate in n,
// with every key another solver found and that solver's time on a busy 8-core machine.
using bench_support::DeepProblems;
using bench_support::KeyText;
using bench_support::TDeepProblem;

// Stops every thread of the problem's search when `seconds` pass before it is dismissed.
class TStopWatch {
public:
    TStopWatch(TProblem& problem, double seconds)
        : m_thread([this, &problem, seconds] {
              std::unique_lock lock(m_mutex);
              if (m_done.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_dismissed; }))
                  return;
              problem.LockStop();
              problem.m_shStopThread.store(TProblem::ALL_THREADS, std::memory_order_relaxed);
              problem.m_nStopLevel.store(3, std::memory_order_relaxed);
              problem.UnlockStop();
              m_fired = true;
          })
    {
    }
    // Dismisses the watch; true when it stopped the search.
    bool Dismiss()
    {
        {
            std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_done.notify_one();
        m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_dismissed = false;
    bool m_fired = false;
    std::thread m_thread;
};

// The time a deep problem may take before it is stopped and reported as timed out: the
// environment's TARNWICK_DEEP_SECONDS, else 120 seconds.
double DeepProblemSeconds()
{
    const char* text = std::getenv("TARNWICK_DEEP_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0 ? seconds : 120.0;
}

// Solves deep problem `index` on `threads` threads (1: the plain search, else the key-move
// pool), with White's ordering criteria on or off (the generator's order). The counters give
// the nodes, the mate-in-one leaves of the single-queen-mate search, the peer solver's seconds and whether the run was stopped by the time limit (its
// nodes are then those searched until the stop).
void SolveDeepProblem(benchmark::State& state, size_t index, bool criteria, bool heuristics = true,
                      int threads = 1)
{
    if (index >= DeepProblems().size()) return state.SkipWithError("no such problem");
    const TDeepProblem& d = DeepProblems()[index];
    const int plies = 2 * d.moves - 1;
    SetWhiteOrderingCriteria(criteria);
    for (auto _ : state) {
        state.PauseTiming();
        auto problem = std::make_unique<TProblem>();
        if (!test_support::SetUpMateProblem(*problem, d.fen, d.moves))
            return state.SkipWithError("position refused");
        TChessboard& root = *problem->GetChessboard();
        root.PrepareFindMate(plies, false, nullptr);
        problem->m_nSolutionMode = SM_ALL_SOLUTIONS;
        problem->m_bBruteForcePass = heuristics ? 0 : 1;
        const TChessboard position = root;
        state.ResumeTiming();
        TMoves<TMove> solutions;
        TStopWatch watch(*problem, DeepProblemSeconds());
        test_support::FindMateOnThreads(root, plies, threads, solutions);
        const bool timedOut = watch.Dismiss();
        state.PauseTiming();
        state.counters["nodes"] = (double)problem->m_nNodesTotal.load();
        state.counters["leaves"] = (double)problem->m_nLeavesVisited.load();
        state.counters["peer_s"] = d.peerSeconds;
        state.counters["timed_out"] = timedOut ? 1 : 0;
        std::set<std::string> keys;
        for (const TMove& move : solutions) keys.insert(KeyText(move));
        std::string found;
        for (const std::string& key : keys) found += (found.empty() ? "" : ";") + key;
        state.SetLabel(d.id + " " + (found.empty() ? "none" : found));
        if (!timedOut && keys != d.keys) {
            SetWhiteOrderingCriteria(true);
            return state.SkipWithError(("wrong key moves: " + found).c_str());
        }
        problem.reset();
        state.ResumeTiming();
    }
    SetWhiteOrderingCriteria(true);
}

void BM_DeepProblem(benchmark::State& state)
{
    SolveDeepProblem(state, (size_t)state.range(0), true);
}
void BM_DeepProblemGeneratorOrder(benchmark::State& state)
{
    SolveDeepProblem(state, (size_t)state.range(0), false);
}
// The same with White's criteria but without the special heuristics (a brute-force pass).
void BM_DeepProblemWithoutHeuristics(benchmark::State& state)
{
    SolveDeepProblem(state, (size_t)state.range(0), true, false);
}
// The same with White's criteria on 2, 4 and 8 threads; the time is the wall time of a solve.
void BM_DeepProblemThreads(benchmark::State& state)
{
    SolveDeepProblem(state, (size_t)state.range(0), true, true, (int)state.range(1));
}
// One benchmark per row of the list (none when it cannot be read).
const bool kDeepRegistered = [] {
    const int count = (int)DeepProblems().size();
    if (count == 0) return false;
    benchmark::RegisterBenchmark("BM_DeepProblem", BM_DeepProblem)
        ->DenseRange(0, count - 1)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DeepProblemWithoutHeuristics", BM_DeepProblemWithoutHeuristics)
        ->DenseRange(0, count - 1)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DeepProblemGeneratorOrder", BM_DeepProblemGeneratorOrder)
        ->DenseRange(0, count - 1)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DeepProblemThreads", BM_DeepProblemThreads)
        ->ArgsProduct({benchmark::CreateDenseRange(0, count - 1, 1), {2, 4, 8}})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

// The short-mate finders at every white node of small trees: the mate in one over the
// middle-game tree and the endgames of the first ten mate problems, the mate in two (without
// the register) over those endgames.
void BM_ShortMates(benchmark::State& state)
{
    const bool two = state.range(0) == 1;
    std::vector<std::unique_ptr<TRoot>> roots;
    if (!two) roots.push_back(std::make_unique<TRoot>(kPerft[1].fen));
    for (size_t i = 0; i < 10; ++i) roots.push_back(std::make_unique<TRoot>(kMates[i].fen));
    for (const auto& root : roots)
        if (!root->Ok()) return state.SkipWithError("position refused");
    uint64_t asked = 0, mates = 0;
    auto ask = [&](TChessboard& node, const TMove*, int) {
        if (!node.IsWhiteToMove()) return;
        ++asked;
        mates += two ? node.__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>()
                     : node.FindMoveThatMates<0, 0, true>();
    };
    for (auto _ : state) {
        asked = mates = 0;
        for (const auto& root : roots) benchmark::DoNotOptimize(Walk(root->Node(), 4, ask));
    }
    state.counters["positions"] = (double)asked;
    state.counters["mates"] = (double)mates;
}
BENCHMARK(BM_ShortMates)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
