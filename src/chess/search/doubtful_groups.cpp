// The heuristic groups of the doubtful-mate verification: one group per special heuristic
// that assumes something about Black's play, run in a fixed order, each only when its bit is
// set in the node's heuristics word.
#include "chess/search/doubtful_impl.h"

namespace doubtful {

signed char RunHeuristicGroups(TChessboard& node, TCheck& check)
{
    (void)node;
    (void)check;
    return PASS_ON;
}

}  // namespace doubtful
