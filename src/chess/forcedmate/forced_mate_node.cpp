// The quick probe of the line-next-to-the-king and the forced-mate nodes that only the mate-doubt
// check, the reply counting and the tests of the node's switches enter directly.
#include "chess/forcedmate/forced_mate_node_impl.h"

// Register modes, classes without probes and the negative class of an ordinary node.
template bool TChessboard::FindForcedMate<false, false, 9, 1, 2, 0, false, false>(unsigned short);
template bool TChessboard::FindForcedMate<false, false, 9, 0, 2, 0, false, false>(unsigned short);
template bool TChessboard::FindForcedMate<false, false, 9, -1, 2, 0, false, false>(unsigned short);
template bool TChessboard::FindForcedMate<false, false, 0, 1, 2, 0, false, false>(unsigned short);
template bool TChessboard::FindForcedMate<false, false, -9, 1, 2, 0, false, false>(unsigned short);
template bool TChessboard::FindForcedMate<false, false, 0, 1, 0, 0, false, true>(unsigned short);
// The classes of the entry after the first move at levels 7 to 9 and below it.
template bool TChessboard::FindForcedMate<false, false, 11, 1, 2, 0, false, false>(unsigned short);
template bool TChessboard::FindForcedMate<false, false, -11, 1, 2, 0, false, false>(unsigned short);
// The doubt check's question after Black moved a figure kept blocked (class 3, register mode
// 1, level 3).
template bool TChessboard::FindForcedMate<false, false, 3, 1, 3, 0, false, false>(unsigned short);
// The verification of a capture among two surviving answers of a reply count (class 7,
// register mode -1, level 2 with its level-3 retry, with the other heuristics).
template bool TChessboard::FindForcedMate<false, false, 7, -1, 2, 1, false, false>(unsigned short);
