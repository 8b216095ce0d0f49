// The level-2 forced-mate search of class -11 or -32767 (the queen-capture fallback's, without
// logging, in register mode 1 and mode 0) splits its node over level threads like the grid's
// classes, and its threads run that same search on their share of the moves: the verdict is
// the one the node finds on its own thread.

#include <gtest/gtest.h>

#include "chess/forcedmate/ffm_split.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/thread_registry.h"
#include "search/support/short_mate_support.h"

namespace {

template <short Class>
bool NegativeClassSearch(TChessboard& node)
{
    return node.FindForcedMate<false, false, Class, 1, 2, 0, false, false>(32767);
}

// Thirteen plies left one full move below the root, the node's list split over two threads per
// level: a rook's mate in two after a quiet king move, and king and rook against king and pawn
// far apart.
TEST(FFMNegativeClassSplits, TheLevelTwoSearchSplitsAndKeepsTheVerdictOfOneThread)
{
    struct TCase {
        const char* fen;
        bool mate;
    };
    const TCase cases[] = {
        {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", true},  // Kf6-g6 Kh8-g8 Ra1-a8#
        {"8/8/8/3p4/2k5/8/8/R6K w - - 0 1", false},
    };
    for (const TCase& c : cases)
        for (const short s : {(short)-11, (short)-32767}) {
            SCOPED_TRACE(testing::Message() << c.fen << ", class " << s);
            auto verdict = [&](unsigned char levels, uint64_t& started) {
                short_mate_support::TPosition p(c.fen, 13, 15);
                p.problem.m_nMultithreadingLevels = levels;
                p.problem.m_nThreads = 1;
                p.info.m_nThreadsPerLevel = 2;
                p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
                p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
                const uint64_t before = g_nFFMLevelThreadsStarted.load();
                const bool mate = s == -11 ? NegativeClassSearch<-11>(p.node) : NegativeClassSearch<-32767>(p.node);
                started = g_nFFMLevelThreadsStarted.load() - before;
                return mate;
            };
            uint64_t alone = 0, split = 0;
            const bool single = verdict(0, alone);
            EXPECT_EQ(single, c.mate);
            EXPECT_EQ(alone, 0u);
            EXPECT_EQ(verdict(2, split), single);
            EXPECT_GT(split, 0u) << "the node did not split";
            EXPECT_EQ(ThreadCreator::Count(), 0u);
            EXPECT_EQ(g_nLevelThreadsAlive.load(), 0);
        }
}

}  // namespace
