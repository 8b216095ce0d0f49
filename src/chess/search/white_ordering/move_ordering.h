#pragma once
// The ranking arithmetic of the move orderings and the helpers of White's ordering, shared by
// their frames and their tests.

class TChessboard;

// Black's ranking of a reply from its major and minor accumulators: 4 * major + minor, kept
// within -128 ... 126 (127 marks a reply that is not searched).
signed char BlackRanking(int major, int minor);
// White's ranking of a scored move: the fine score plus the indication base, held within a
// signed byte's range, plus 4 * coarse and the tablebase term, kept within -127 ... 125 (the
// other values are verdicts).
signed char WhiteRanking(int coarse, int fine, int base, int tablebase);
// The ranking of a move the sort indications speak of: -128 for a plain indication, earlier
// for a pattern with more pieces, 125 for a negative one.
signed char IndicationRanking(signed char indicated, unsigned char maxPositionPieces);
// The count White's ordering hands back: with the skip-worst heuristic in its first form, a
// fifth of 25 or more kept moves is left out (never below 25).
unsigned char WhiteOrderingResult(int kept, bool skipWorst, bool skipPassive);

// Whether White's ordering at the node has the quicker-mate searches of its look-aheads grant
// their register allowance only to a lone white figure against no black figure: at the
// problem's root (no move played yet) with more than two white figures.
bool LoneFigureRuleAt(const TChessboard& node);
