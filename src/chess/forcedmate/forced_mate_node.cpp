// The forced-mate nodes outside the dispatch grid: the negative classes of the queen-capture
// pre-check, the mate-doubt check's and the reply counting's nodes, and the nodes the tests of
// the node's switches enter directly.
#include "chess/forcedmate/forced_mate_node_impl.h"

FFM_OFF_GRID_NODES(FFM_INSTANTIATE_NODE)
