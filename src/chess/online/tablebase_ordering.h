#pragma once
// The online tablebase's step in the ordering of White's moves near the root.

class TChessboard;
struct TMove;

// Near the root (within the tablebase levels of the option or the problem, at most seven men,
// enough plies left, no global register for the node) the node is looked up and its answer
// orders the moves: the winning ones first (their dtz in the ranking byte), the mates within the
// remaining plies ahead of them, quickest first. Every move stays to be searched and `mate`
// stays 0, so a mate the tablebase names is reported only when the search proves it; only a
// problem that relies on the tablebase (RequiresSyzygy) keeps just the moves it calls winning
// and takes its mates as found. (The answer is outside data: a wrong or damaged one, taken as
// proof, would report mates the search cannot make and drop the real ones.) True when the ordering ends here (the answer names mates).
// `used` (when given) tells whether the answer was read: then every move's ranking byte holds
// its tablebase value, 255 for a move the answer does not call winning.
bool OrderWhiteMovesByTablebase(TChessboard& node, TMove* moves, int& count, int& mate, bool* used = nullptr);
