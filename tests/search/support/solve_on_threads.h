#pragma once
// The search for every mate of a root as the application runs it: on one thread the plain
// search, on several the key-move pool with that many workers.

#include "chess/board/core/chessboard.h"
#include "chess/search/threads/key_move_pool.h"

namespace test_support {

inline void FindMateOnThreads(TChessboard& root, int plies, int threads, TMoves<TMove>& solutions)
{
    if (threads > 1) {
        TMultiThreadChessboard pool(root, threads);
        bool timedOut = false;
        pool.FindMateMultiThread<false, false>(plies, &solutions, false, &timedOut);
    } else {
        root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
    }
}

}  // namespace test_support
