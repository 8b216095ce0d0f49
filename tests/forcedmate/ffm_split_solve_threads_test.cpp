// Forced-mate splits in whole forced-mate passes: with two multithreading levels and four
// threads per level the pass after each key move splits its nodes over level threads, and
// every key's verdict equals the single-threaded one, run after run; nothing is left running.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "chess/forcedmate/ffm_split.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/level_split_run.h"

namespace {

// The verdict of the forced-mate pass after every white move of the position, on a fresh
// problem (an empty register), with `levels` multithreading levels of four threads.
std::map<std::string, bool> PassVerdicts(const char* fen, int moves, unsigned char levels, uint64_t& split)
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

TEST(FFMSplitSolves, EveryKeysVerdictEqualsTheSingleThreadedOne)
{
    const char* fen = test_support::DEEP_QUEEN_MATE;
    uint64_t split = 0;
    const auto single = PassVerdicts(fen, test_support::QUEEN_MATE_MOVES, 0, split);
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(split, 0u);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(PassVerdicts(fen, test_support::QUEEN_MATE_MOVES, 2, split), single) << "run " << run;
        test_support::ExpectNothingLeftRunning();
    }
    EXPECT_GT(split, 0u) << "the forced-mate pass never split";
}

}  // namespace
