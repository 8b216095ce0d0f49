#pragma once
// The agreement sweep of the mate search with the brute-force solver.

#include <string>
#include <vector>

// Solves every position as a mate in at most `moves` with the search and with the brute-force
// solver, expects the same key moves, and returns how many positions have any.
int ExpectSameKeyMoves(const std::vector<std::string>& fens, int moves);

// Solves every position for each stipulation of `order` in turn on one problem, so that each
// solve meets the register the earlier ones filled, and expects the brute-force key moves.
void ExpectSameKeyMovesInTurn(const std::vector<std::string>& fens, const std::vector<int>& order);
