// Two attacks on the black king's neighbourhood from one white move: the moving piece and the
// line piece it uncovers.
#include "chess/board/chessboard.h"

template <bool B1, bool B2>
bool TChessboard::IsDualAttackOnBKNeighborhoodPossible() const { return false; }

template bool TChessboard::IsDualAttackOnBKNeighborhoodPossible<false, true>() const;
