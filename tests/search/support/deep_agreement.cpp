/*
 * Runs a tabled mate through the search and turns the moves found into key texts.
 * ExpectDeepMateSolved compares them with the table entry, and DeepMateCaseName labels the same
 * index and thread count.
 */
#include "search/support/deep_agreement.h"

#include <gtest/gtest.h>

#include "chess/search/threads/key_move_pool.h"
#include "search/support/mate_problem.h"

namespace test_support {

TDeepSolve SolveDeepMate(const TDeepMate& mate, int threads)
{
    TProblem problem;
    EXPECT_TRUE(SetUpMateProblem(problem, mate.fen, mate.moves));
    TChessboard& root = *problem.GetChessboard();
    // White moves first and last, so a mate in 6 is 2 * 6 - 1 = 11 plies.
    const int plies = 2 * mate.moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    // Copied before the search, because KeyMoveText reads the moving and captured pieces from the
    // board before the key.
    const TChessboard position = root;
    TMoves<TMove> solutions;
    if (threads > 1) {
        TMultiThreadChessboard pool(root, threads);
        bool timedOut = false;
        pool.FindMateMultiThread<false, false>(plies, &solutions, false, &timedOut);
        EXPECT_FALSE(timedOut);
    } else {
        root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
    }
    TDeepSolve out;
    for (const TMove& move : solutions) out.keys.insert(KeyMoveText(position, move));
    out.registerEntries = problem.m_tempRegister.GetElementsCount();
    return out;
}

void ExpectDeepMateSolved(size_t index, int threads)
{
    const TDeepSolve solve = SolveDeepMate(kDeepMates[index], threads);
    EXPECT_EQ(solve.keys, kDeepMates[index].keys);
    // Matching keys alone would not show that the register took part.
    EXPECT_GT(solve.registerEntries, 0u);
}

std::string DeepMateCaseName(const testing::TestParamInfo<std::tuple<size_t, int>>& param)
{
    return std::string(kDeepMates[std::get<0>(param.param)].name) + "_" +
           std::to_string(std::get<1>(param.param)) + "_threads";
}

}  // namespace test_support
