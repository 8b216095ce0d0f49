// The engine's level-thread search of a forced-mate split: the dispatch to the grid nodes on a
// copy of the spawning node's stack.
#include "chess/forcedmate/ffm_dispatch.h"

#include "chess/search/threads/level_threads.h"

bool TChessboard::TFFMNodeSearch::Search(TThreadInfoForMultithreadingLevelsFFM& record)
{
    return ffm_dispatch::RunByLevel<TFFMGridNode>(record);
}

TChessboard* TChessboard::TFFMNodeSearch::CopyStack(const TChessboard& spawning)
{
    return CopyStackForLevelThread(spawning);
}
