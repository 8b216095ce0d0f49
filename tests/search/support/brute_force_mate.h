#pragma once
// A deliberately plain mate solver for cross-checks of the mate search: minimax over the
// legal moves (the engine's generator, legality filter and move makers for moves made outside
// the search), with no ordering, register, heuristic or pruning beyond the two quantifiers.

#include <map>
#include <set>
#include <string>
#include <vector>

// The key moves of `fen` (White to move) as a mate in at most `moves` moves: every White move
// after which Black is mated, or Black has a move and every Black move leaves a position in
// which White mates in at most `moves` - 1. Stalemate is no mate. Texts in long notation as
// the search reports them.
std::set<std::string> BruteForceKeyMoves(const std::string& fen, int moves);

// The same key moves for deeper mates: the same minimax, with a table of its own that keeps for
// each position reached with White to move the shortest mate proven and the longest one
// disproven, and that tries the shorter mates of a position before the longer ones. The table
// lives for one call; nothing of the engine's registers or heuristics takes part. Positions
// with castling rights are refused (the table's key is the squares and the en-passant chance).
std::set<std::string> BruteForceKeyMovesWithTable(const std::string& fen, int moves);

// Black's answers after White's move `key` (its long-notation text) in `fen` (White to move),
// each with the fewest moves in which White then mates, 0 when not within `moves` - 1: the same
// minimax and table as above, castling rights refused alike.
std::map<std::string, int> BruteForceDefenceLengths(const std::string& fen, const std::string& key, int moves);

// `count` reproducible FEN codes with White to move, no castling rights and no en-passant
// square: the two kings apart, Black's king not in check, no pawn on the first or last rank,
// and between one and `maxPieces` further pieces, mostly White's with now and then a black
// pawn or figure.
std::vector<std::string> RandomMatePositions(int count, int maxPieces, unsigned seed);
