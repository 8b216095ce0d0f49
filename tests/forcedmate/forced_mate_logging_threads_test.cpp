// Move logging through split forced-mate passes: after the pass for a key move split over
// level threads that log to files of their own (each headed as a multithreading level's), the
// spawning thread's moves log is still its own, open, and written to by the passes that follow. (Level threads that log nothing at all
// are the stub split's case, in ffm_split_threads_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "forcedmate/support/ffm_pass_verdicts.h"
#include "forcedmate/support/moves_logs.h"

namespace {

class ForcedMateLoggingSplits : public test_support::TMovesLogging {};

TEST_F(ForcedMateLoggingSplits, AfterASplitTheSpawningThreadKeepsWritingItsOwnLog)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES));
    problem.m_nId = 7;
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(2 * test_support::QUEEN_MATE_MOVES - 1, false, nullptr);
    problem.m_nThreads = 1;
    problem.m_nMultithreadingLevels = 2;
    TThreadInfo& info = root.GetThreadInfo();
    info.m_nThreadsPerLevel = 4;
    root.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
    root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();

    // The pass after every white move, on this thread; the first key whose pass split.
    TMove moves[256];
    const int n = mate_search::GenerateWhiteMoves(root, moves);
    std::FILE* own = nullptr;
    std::string firstSplit;
    for (int i = 0; i < n; ++i) {
        TChessboard child = root;
        TMove key = moves[i];
        if (!child.MakeWhiteMove<0, false, false>(key)) continue;
        const uint64_t before = g_nFFMLevelThreadsStarted.load();
        (void)mate_search::RunForcedMatePassForKey<true>(root, moves[i], (unsigned char)i);
        if (!own) own = info.m_pMovesLog;
        EXPECT_EQ(info.m_pMovesLog, own) << "the thread's log was replaced";
        if (firstSplit.empty() && g_nFFMLevelThreadsStarted.load() > before)
            firstSplit = test_support::KeyMoveText(root, moves[i]);
    }
    ASSERT_FALSE(firstSplit.empty()) << "no pass split";
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(info.m_bMovesLogOwner);
    // Still open: a line written now lands in the file.
    std::fputs("after the passes\n", own);
    std::fclose(own);
    info.m_pMovesLog = nullptr;
    info.m_bMovesLogOwner = 0;

    const auto logs = test_support::MovesLogs();
    const auto log = logs.find("MovesLogger_problem7_thread0.log");
    ASSERT_NE(log, logs.end());
    // Opened once, never closed and opened again; the key of the first split and the keys of
    // the passes after it are in it.
    EXPECT_EQ(log->second.separators, 1);
    const std::vector<std::string>& keys = log->second.rootMoves;
    const auto at = std::find_if(keys.begin(), keys.end(),
                                 [&](const std::string& line) { return line.rfind("1." + firstSplit + " ", 0) == 0; });
    ASSERT_NE(at, keys.end()) << firstSplit;
    EXPECT_LT(at + 1, keys.end()) << "no key logged after the split";
    EXPECT_EQ(log->second.last, "after the passes");
    // The level threads' own files: each opened while the thread still held the handle it
    // inherited, so a line below the separator says it is a multithreading level's.
    EXPECT_GT(logs.size(), 1u);
    EXPECT_NE(log->second.second, "NextMultithreadingLevel analysis...");
    for (const auto& [name, lines] : logs) {
        EXPECT_EQ(lines.first.rfind("-----", 0), 0u) << name;
        if (name != log->first) EXPECT_EQ(lines.second, "NextMultithreadingLevel analysis...") << name;
    }
}

}  // namespace
