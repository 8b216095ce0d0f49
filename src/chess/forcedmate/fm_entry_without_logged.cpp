// Forced-mate entry nodes (the after-first-move pass) of one move-logging switch and one
// other-heuristics mode.
#include "chess/forcedmate/forced_mate_entry_instances.h"

FFM_ENTRY_SET(true, 0)
