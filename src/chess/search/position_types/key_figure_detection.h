#pragma once
// The root classification's two pattern finders: a key white figure (a rook or bishop on a
// line through the black king that pins a black figure which cannot move along that line),
// and a shoot-out (White takes Black's single most valuable figure, Black takes back White's
// single hanging most valuable figure, the black king gains no room).

#include "chess/board/core/chessboard.h"

// Looks for a key white figure and, when one passes the acceptance test, switches the
// heuristic on in the node's word (the parameters word is not recomputed) and records the
// figure and the pinned square; false leaves everything as it was.
bool DetectKeyWhiteFigure(TChessboard& b);

// The node after the shoot-out exchange, or null. The exchange is played on the node stack's
// slots of this node's remaining plies and one less, with the heuristics word cleared; the
// node returned stays valid until those slots are used again. The node itself is unchanged.
const TChessboard* IsShootOutPosition(const TChessboard& b);

// The most valuable black figures that are not blocked: the queens, else the rooks, else the
// bishops and knights together; and the same for White (knights only with a useful jump).
void GetMostValuableBlackFigures(const TChessboard& b, TCustomSetOfSquares<64>& set);
void GetMostValuableWhiteFigures(const TChessboard& b, TCustomSetOfSquares<64>& set);
