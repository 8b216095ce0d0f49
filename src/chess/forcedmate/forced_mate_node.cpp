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
// The verification of a capture among two surviving answers of a reply count.
template bool TChessboard::FindForcedMate<false, false, 7, -1, 2, 1, false, false>(unsigned short);
