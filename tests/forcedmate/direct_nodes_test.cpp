// The forced-mate nodes that only the tests enter directly, instantiated once for the test
// program (no test here).
#include "chess/forcedmate/forced_mate_node_impl.h"
#include "forcedmate/support/direct_nodes.h"

FFM_DIRECT_NODES(FFM_INSTANTIATE_NODE)
