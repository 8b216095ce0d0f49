#pragma once
// Forced-mate nodes that no search runs and only the tests of the node's switches enter
// directly: register mode -1 with class 9, class 0 and the ordinary node of class -9 at level 2,
// with the level-3 retries of the first two. They live in the test program, not the engine.

#include "chess/board/core/chessboard.h"

#define FFM_DIRECT_NODES(X)                                                                    \
    X(false, 9, -1, 2, 0, false) X(false, 0, 1, 2, 0, false) X(false, -9, 1, 2, 0, false)      \
    X(false, 9, -1, 3, 0, false) X(false, 0, 1, 3, 0, false)

#define FFM_DIRECT_NODE_DECLARATION(A, S, C, L, D, F) \
    extern template bool TChessboard::FindForcedMate<A, false, S, C, L, D, false, F>(unsigned short);
FFM_DIRECT_NODES(FFM_DIRECT_NODE_DECLARATION)
#undef FFM_DIRECT_NODE_DECLARATION
