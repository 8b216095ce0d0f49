#pragma once
// The workers of White's move-making rules (see makemove_rules.h): the bookkeeping a white
// move does for the search and the refusals of white moves after which mate is impossible.
// Private to the move makers.

#include "chess/board/core/chessboard.h"

// At White's promotion: a new queen or rook, or a minor piece once White no longer depends on
// promoting, clears the must-promote flag.
void MarkWhitePromotion(TChessboard& b, unsigned char type);

// After White captured a figure on `square`: when the figure was a black pawn promoted there,
// the line's count of black promotions drops by one.
void TraceCapturedBlackPromotion(TChessboard& b, unsigned char square);

// After White's capture (`pawnMoved`: the capturing piece was a pawn): keeps the flag of an
// edge pawn whose promotion square the white bishops cannot cover.
void UpdateEdgePawnFlagAfterWhiteCapture(TChessboard& b, unsigned char to, bool pawnMoved);

// After White's capture on `square` of `captured`, once the move is stored: a kept-blocked
// black figure taken there frees its slot, and a rook or queen taken next to the key square
// gives up the key-square rule.
void ReleaseCapturedBlockedFigure(TChessboard& b, unsigned char square, unsigned char captured);

// After White's capture, once the move is stored: true when White is left with at most two
// knights, no pawn stands on the board and the knights cannot mate the black king as it stands.
bool KnightsOnlyCannotMate(const TChessboard& b);

// After White's promotion, once stored: the edge-pawn flag goes when White no longer has
// exactly one bishop or has no pawn left.
void ClearEdgePawnFlagAfterPromotion(TChessboard& b);

// After White captured a figure, once the move is stored: with the thread's capture relaxation
// on, the edge and surrounded-king rules give way to the extended edge (and to saving a lone
// heavy piece) when Black is left with at most a minor piece; then, with neither rule left, a
// captured black knight ends the knight hunt and the extended edge.
void RelaxEdgeRulesAfterCapture(TChessboard& b, unsigned char captured);

// After White's queen promotion, once stored: a new queen that checks along the black king's
// file or rank and cannot be taken ends the edge rules.
void RelaxEdgeRulesAfterQueenPromotion(TChessboard& b, const TMove& move);
