#pragma once
// The verdicts of the forced-mate pass after every white move of a position, for the tests of
// forced-mate splits in whole passes.

#include <map>
#include <string>

#include "chess/forcedmate/ffm_split.h"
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
        verdicts[test_support::KeyMoveText(root, keys[i])] = mate_search::RunForcedMatePassForKey<false>(root, keys[i]);
    }
    split += g_nFFMLevelThreadsStarted.load() - before;
    return verdicts;
}

}  // namespace test_support
