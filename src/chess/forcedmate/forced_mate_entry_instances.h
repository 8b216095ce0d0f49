#pragma once
// The after-first-move entry nodes of one move-logging switch and other-heuristics mode, for
// the instance files: levels 2 to 6 with class -9, 7 to 9 with class -11, and every level with
// class -32767 (a quicker-mate depth set by the user). The ordinary nodes they reach are
// instantiated with them.
#include "chess/forcedmate/forced_mate_node_impl.h"

#define FFM_ENTRY(A, S, L, D) template bool TChessboard::FindForcedMate<A, true, S, 1, L, D, true, false>(unsigned short);
#define FFM_ENTRY_SET(A, D)                                                                                   \
    FFM_ENTRY(A, -9, 2, D) FFM_ENTRY(A, -9, 3, D) FFM_ENTRY(A, -9, 4, D) FFM_ENTRY(A, -9, 5, D)                \
    FFM_ENTRY(A, -9, 6, D) FFM_ENTRY(A, -11, 7, D) FFM_ENTRY(A, -11, 8, D) FFM_ENTRY(A, -11, 9, D)             \
    FFM_ENTRY(A, -32767, 2, D) FFM_ENTRY(A, -32767, 3, D) FFM_ENTRY(A, -32767, 4, D)                          \
    FFM_ENTRY(A, -32767, 5, D) FFM_ENTRY(A, -32767, 6, D) FFM_ENTRY(A, -32767, 7, D)                          \
    FFM_ENTRY(A, -32767, 8, D) FFM_ENTRY(A, -32767, 9, D)
