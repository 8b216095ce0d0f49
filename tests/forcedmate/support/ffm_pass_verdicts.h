#pragma once
// The verdicts of the forced-mate pass after every white move of a position, and the keys of
// whole solves with the pass on, for the tests of forced-mate splits.

#include <map>
#include <set>
#include <string>

#include "chess/forcedmate/ffm_split.h"
#include "chess/problems/predefined_settings.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/level_split_run.h"

namespace test_support {

// The verdict of the forced-mate pass after every white move of the position, on a fresh
// problem (an empty register), with `levels` multithreading levels of four threads.
inline std::map<std::string, bool> PassVerdicts(const char* fen, int moves, unsigned char levels, uint64_t& split)
{
    std::map<std::string, bool> verdicts;
    TProblem problem;
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(2 * moves - 1, false, nullptr);
    problem.m_nThreads = 1;
    problem.m_nMultithreadingLevels = levels;
    root.GetThreadInfo().m_nThreadsPerLevel = 4;
    root.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
    root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
    TMove keys[256];
    const int n = mate_search::GenerateWhiteMoves(root, keys);
    const uint64_t before = g_nFFMLevelThreadsStarted.load();
    for (int i = 0; i < n; ++i) {
        TChessboard child = root;
        TMove key = keys[i];
        if (!child.MakeWhiteMove<0, false, false>(key)) continue;
        verdicts[test_support::KeyMoveText(root, keys[i])] =
            mate_search::RunForcedMatePassForKey<false>(root, keys[i], (unsigned char)i);
    }
    split += g_nFFMLevelThreadsStarted.load() - before;
    return verdicts;
}


// The keys of a whole solve with the forced-mate pass on (all solutions), by the key-move pool
// of `threads` workers with `levels` multithreading levels, or on one thread when `threads` is
// 1; `split` counts the forced-mate level threads started meanwhile. The logging instances write
// the moves logs when `log` is set.
template <bool log = false>
std::set<std::string> SolveWithForcedMatePass(const char* fen, int moves, int threads, unsigned char levels,
                                                     uint64_t& split)
{
    TProblem problem;
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    problem.m_nMultithreadingLevels = levels;
    problem.m_nSchedulerLevels = 0;
    // The root ordering chooses the heuristics afresh: the pass is asked for as a predefined
    // addition of the position, at level 2.
    problem.m_nOptions |= PO_USEPREDEFINEDSETTINGS;
    g_mapPredefinedAdditionalHeuristics[root.GetFENCode(true)] = {"FFM(0)"};
    const TChessboard position = root;
    const uint64_t before = g_nFFMLevelThreadsStarted.load();
    TMoves<TMove> solutions;
    bool timedOut = false;
    if (threads <= 1) {
        root.FindMate<log>(plies, &solutions, false, false, true, false, false, 1);
    } else {
        TMultiThreadChessboard pool(root, threads);
        pool.FindMateMultiThread<log, false>(plies, &solutions, false, &timedOut);
    }
    g_mapPredefinedAdditionalHeuristics.erase(position.GetFENCode(true));
    split += g_nFFMLevelThreadsStarted.load() - before;
    std::set<std::string> keys;
    for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
    return keys;
}

}  // namespace test_support
