// The forced-mate instance table end to end, with level threads that search nothing: the
// spawner of each grid row, started from its node's template, writes the row's switches into
// its threads' records, and the level threads' dispatch takes each record to the grid node of
// that row; the spawners beyond the grid write their rows too.

#include <gtest/gtest.h>

#include <vector>

#include "chess/forcedmate/ffm_instance_table.h"
#include "chess/forcedmate/ffm_split_impl.h"
#include "chess/forcedmate/forced_mate_node_impl.h"
#include "chess/search/threads/thread_registry.h"
#include "forcedmate/support/ffm_trace.h"
#include "forcedmate/support/split_fixture.h"

namespace {

// A root whose splits get two level threads each; two candidate moves that the threads never
// search.
struct TSplitTwice {
    test_support::TSplitFixture fixture{5, 0, 8};
    TMove moves[2] = {TMove{0, 1, 0, 0}, TMove{2, 3, 0, 0}};
    TSplitTwice() { (void)test_support::TSeenSwitches::Take(); }
};

void ExpectTwice(const TFFMSwitches& row, char result)
{
    EXPECT_EQ(result, 0) << "the split did not start its threads";
    const std::vector<TFFMSwitches> seen = test_support::TSeenSwitches::Take();
    ASSERT_EQ(seen.size(), 2u) << "level " << (int)row.L << " mode " << (int)row.D << " class " << row.S;
    for (const TFFMSwitches& s : seen)
        EXPECT_EQ(s, row) << "level " << (int)row.L << " mode " << (int)row.D << " class " << row.S;
}

TEST(FFMInstanceTable, EveryDispatchedRecordReachesTheNodeWhoseSpawnerWritesItsValuesBack)
{
    TSplitTwice split;
    TChessboard& root = *split.fixture.root;
    int rows = 0;
#define FFM_ROW(A, S, C, L, D, F)                                                                          \
    ++rows;                                                                                                \
    ExpectTwice(TFFMSwitches{A, S, C, L, D, F},                                                            \
                root.FindForcedMate_MultiThread<A, false, S, C == 1, L, D, false, F,                       \
                                                test_support::TDispatchToNotedNodes>(2, split.moves, 32767));
    FFM_GRID(FFM_ROW)
#undef FFM_ROW
    EXPECT_EQ(rows, 720);
    // The spawners beyond the grid: their threads note the records (of their nodes only the
    // level-2 ones of class -11 and -32767 in mode 0 are dispatched, as the dispatcher's test
    // shows).
#define FFM_OFF(A, S, C, L, D, F)                                                   \
    ExpectTwice(TFFMSwitches{A, S, C, L, D, F},                                     \
                root.FindForcedMate_MultiThread<A, false, S, C == 1, L, D, false, F, \
                                                test_support::TNoteRecords>(2, split.moves, 32767));
    FFM_OFF_GRID_SPAWNERS(FFM_OFF)
#undef FFM_OFF
    EXPECT_EQ(ThreadCreator::Count(), 0u);
}

}  // namespace
