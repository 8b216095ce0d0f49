#pragma once
// Helpers the frames of White's and Black's move orderings share. Included only by their
// .cpp files.

#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

// Whether a repetition after a move is only a hint (searched, not cut): in the exact pass, in
// safe mode, under the strict edge rule with fewer than two white figures, and in the
// forced-mate search; elsewhere it decides.
bool RepetitionIsHint(const TChessboard& node, const TChessboard::TThreadInfo& info);

// Ascending by the signed ranking; equal rankings keep their order, so a list the criteria do
// not tell apart keeps the generator's order.
void SortByRanking(TMove* moves, int count);
