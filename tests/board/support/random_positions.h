#pragma once
// Reproducible random placements for cross-checks against the brute-force reference.

#include <string>
#include <vector>

// count placements with one king of each colour and up to `pieces` further pieces, pawns kept
// off the first and last ranks; the same seed gives the same list.
std::vector<std::string> RandomPlacements(int count, int pieces, unsigned seed);
