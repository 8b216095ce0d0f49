// The engine's level-thread search of a forced-mate split: the dispatch to the grid nodes,
// whose bodies live in the grid's instance files (this file only names them), on a copy of the
// spawning node's stack.
#include "chess/forcedmate/ffm_dispatch.h"

#include "chess/search/threads/level_threads.h"

namespace {

struct TGridNode {
    template <bool A, short S, signed char C, unsigned char L, signed char D, bool F>
    static bool Run(TChessboard& node)
    {
        return node.FindForcedMate<A, false, S, C, L, D, false, F>(32767);
    }
};

}  // namespace

bool TChessboard::TFFMNodeSearch::Search(TThreadInfoForMultithreadingLevelsFFM& record)
{
    return FFMDispatch<TGridNode>(record);
}

TChessboard* TChessboard::TFFMNodeSearch::CopyStack(const TChessboard& spawning)
{
    return CopyStackForLevelThread(spawning);
}
