// The engine's level-thread search of a forced-mate split: the dispatch to the grid nodes,
// whose bodies live in the grid's instance files (this file only names them), on a copy of the
// spawning node's stack.
#include "chess/forcedmate/ffm_dispatch.h"

#include "chess/search/threads/level_threads.h"

namespace {

struct TGridNode {
    template <bool WithMoveLog, short LookForQuickerMateDepth, signed char RegisterMode, unsigned char FFMLevel,
              signed char VerifyHeuristics, bool ExtraStep>
    static bool Run(TChessboard& node)
    {
        return node.FindForcedMate<WithMoveLog, false, LookForQuickerMateDepth, RegisterMode, FFMLevel,
                                   VerifyHeuristics, false, ExtraStep>(32767);
    }
};

}  // namespace

bool TChessboard::TFFMNodeSearch::Search(TThreadInfoForMultithreadingLevelsFFM& record)
{
    return ffm_dispatch::RunByLevel<TGridNode>(record);
}

TChessboard* TChessboard::TFFMNodeSearch::CopyStack(const TChessboard& spawning)
{
    return CopyStackForLevelThread(spawning);
}
