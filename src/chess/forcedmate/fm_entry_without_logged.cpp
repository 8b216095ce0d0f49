// Forced-mate entry nodes (the after-first-move pass) of one move-logging switch and one
// other-heuristics mode.
#include "chess/forcedmate/forced_mate_node_impl.h"

FFM_ENTRIES_1_0(FFM_INSTANTIATE_ENTRY)
