#pragma once
// A prepared forced-mate problem for the tests of the thread split: a root node with its node
// stack, whose thread number, threads per level and plies can be set by the test.

#include <string>

#include "chess/forcedmate/ffm_split.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/mate_problem.h"

namespace test_support {

// Queen and king against king: enough candidate moves, no register data needed.
inline constexpr const char* SPLIT_FEN = "8/8/8/4k3/8/8/8/3QK3 w - - 0 1";

struct TSplitFixture {
    TProblem problem;
    TChessboard* root = nullptr;

    // `moves` sets the plies of the root (2 * moves - 1).
    explicit TSplitFixture(int moves = 5, int16_t threadNumber = 0, unsigned char perLevel = 8)
    {
        EXPECT_TRUE(SetUpMateProblem(problem, SPLIT_FEN, moves));
        root = problem.GetChessboard();
        root->PrepareFindMate(2 * moves - 1, false, nullptr);
        problem.m_nThreads = 1;  // no original thread count: the threads per level decide
        TThreadInfo& info = root->GetThreadInfo();
        info.m_shThreadId = threadNumber;
        info.m_nThreadsPerLevel = perLevel;
    }

    // A record that runs the given switches on the root, released as the spawner leaves it.
    void Fill(TChessboard::TThreadInfoForMultithreadingLevelsFFM& record, const TFFMSwitches& s) const
    {
        record.m_pChessboard = root;
        SetFFMRecordSwitches(record, s);
        record.m_cState = 1;
    }
};

}  // namespace test_support
