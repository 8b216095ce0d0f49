// The sea-snake cache shared by the search threads of a problem: threads that look records up
// with the king in different regions (so that the record is extended meanwhile) and that
// replace it always read a complete record, and the cache ends with one family.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/threads/thread_info.h"

namespace {

TEST(SeaSnakeCacheThreads, ReadersSeeCompleteRecordsWhileOthersExtendAndReplace)
{
    TProblem problem;
    TChessboard& root = *problem.GetChessboard();
    ASSERT_TRUE(root.FromFEN("8/8/8/3k4/8/8/8/K7 w - - 0 1", nullptr, nullptr, false));
    root.m_pProblem = &problem;
    root.m_nPliesLeft = root.m_nTaskPlies = 21;
    // Four regions in the corners; the approach square b2 lies in the first.
    signed char map[64];
    std::memset(map, 0, sizeof map);
    const int regions[4][4] = {{0, 1, 8, 9}, {6, 7, 14, 15}, {48, 49, 56, 57}, {54, 55, 62, 63}};
    for (const auto& region : regions)
        for (int sq : region) map[sq] = 1;
    TMapOfSeaSnakeAvailableSquares& cache = problem.m_seaSnakeAvailableSquares;
    std::atomic<int> incomplete{0}, missing{0};

    const auto worker = [&](int index) {
        TChessboard board = root;
        auto stack = MakeChessboardStack(&board);
        board.m_pStack = stack.get();
        board.GetThreadInfo().m_seaSnakeInfo.m_cApproachSquare = 9;
        for (int round = 0; round < 200; ++round) {
            // The king walks from region to region.
            const int king = regions[(index + round) % 4][round % 4];
            board.m_arBoard[board.WhiteKingSquare()] = 0;
            board.m_arBoard[king] = WK;
            board.m_posWhiteKing = TPos::FromSquare(static_cast<unsigned char>(king));
            if (round % 50 == index)
                cache.Insert<true>(&board, map, -1, -1, 9, TMapForcedDirections());
            else if (round == 0)
                cache.Insert<false>(&board, map, -1, -1, 9, TMapForcedDirections());
            const TSeaSnakeAvailableSquares* record = cache.Find(&board, -1, -1);
            if (!record) {
                ++missing;
                continue;
            }
            // A complete record covers the king's region in whole regions, with distances in the
            // approach square's region and none elsewhere.
            bool complete = record->m_setWhiteKingRange.Contains(static_cast<unsigned char>(king)) &&
                            record->m_setWhiteKingRange.m_nCount % 4 == 0;
            for (int i = 0; i < record->m_setWhiteKingRange.m_nCount; ++i) {
                const int sq = record->m_setWhiteKingRange[i];
                const bool first = sq == 0 || sq == 1 || sq == 8 || sq == 9;
                complete = complete && record->m_arAvailable[sq] != 0 && (record->m_arDistance[sq] >= 1) == first;
            }
            if (!complete) ++incomplete;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(worker, i);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(incomplete, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
