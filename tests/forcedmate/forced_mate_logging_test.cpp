// The logged forced-mate node whose own candidate generation yields nothing: it ends with a
// doubtful line that names the forced-mate heuristic as the reason; custom logging writes no
// line and leaves the thread's reason as it was. The result is the unlogged node's either way.

#include <gtest/gtest.h>

#include <string>

#include "chess/search/threads/thread_info.h"
#include "forcedmate/support/moves_logs.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;
using ForcedMateLogging = test_support::TMovesLogging;

// White has nothing but king moves, none of which the level-6 generator lists.
constexpr const char* kNoCandidates = "7k/8/8/8/8/p7/P7/K7 w - - 0 1";
constexpr int32_t kEarlierReason = 0x4000;

struct TRun {
    bool mates = false;
    int32_t reason = 0;
};

// The node stands two plies below the root of a longer task, its thread's moves log open.
template <bool log>
TRun RunLevelSix()
{
    TPosition p(kNoCandidates, 7, 9);
    if constexpr (log) p.info.OpenMovesLogger();
    p.info.m_nFFMLevel = 6;
    p.info.m_nLogHeuristic = kEarlierReason;
    p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    TRun run;
    run.mates = p.node.FindForcedMate<log, false, 9, 1, 6, -1, false, false>(32767);
    run.reason = p.info.m_nLogHeuristic;
    return run;
}

TEST_F(ForcedMateLogging, AnEmptyCandidateListIsTheReasonOnlyWhenTheLineIsWritten)
{
    const TRun twin = RunLevelSix<false>();
    EXPECT_FALSE(twin.mates);
    EXPECT_EQ(twin.reason, kEarlierReason);

    const auto lastLine = [] {
        const auto logs = test_support::MovesLogs();
        return logs.size() == 1 ? logs.begin()->second.last : std::string("no single log");
    };
    g_bCustomLogging = 1;
    const TRun custom = RunLevelSix<true>();
    EXPECT_EQ(custom.mates, twin.mates);
    EXPECT_EQ(custom.reason, kEarlierReason);
    EXPECT_EQ(lastLine().rfind("-----", 0), 0u) << lastLine();

    g_bCustomLogging = 0;
    const TRun logged = RunLevelSix<true>();
    EXPECT_EQ(logged.mates, twin.mates);
    EXPECT_EQ(logged.reason, (int32_t)TChessboard::SH_FINDFORCEDMATE);
    EXPECT_NE(lastLine().find("doubtful (SH_FINDFORCEDMATE"), std::string::npos) << lastLine();
}

}  // namespace
