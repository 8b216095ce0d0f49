#pragma once
// The move trees of the published perft positions, walked with the engine's own generator,
// legality filters and search-mode move makers. Targeted move lists and queries are compared
// with the plain legal moves at every node of these trees; the leaf count of each walk equals
// the published perft count, which shows that the walk covers the real tree.

#include <cstdint>
#include <functional>
#include <vector>

#include "board/support/legal_moves.h"
#include "chess/board/core/chessboard.h"

struct TPerftPosition {
    const char* fen;
    int depth;        // plies walked
    uint64_t leaves;  // the published perft count at that depth
};

// The published perft positions, each with a depth that keeps a development build quick.
const std::vector<TPerftPosition>& PerftPositions();

// Makes the move on the node's child slot of its stack with the move makers the search uses
// for played lines; the child, or nullptr when the maker refuses the move.
TChessboard* MakeChild(TChessboard& node, const TMove& move);

using TPerftVisitor = std::function<void(TChessboard& node, const TMove* moves, int count)>;

// Calls `visit` at the node and at every node less than `depth` plies below it, with the
// node's legal moves, and returns the number of nodes `depth` plies below it. Stops early
// when a test assertion has failed fatally.
uint64_t WalkPerftTree(TChessboard& node, int depth, const TPerftVisitor& visit);

// Walks every published position to its depth and checks its leaf count.
void WalkPerftPositions(const TPerftVisitor& visit);

// Walks the tree of each position given by its FEN code to the depth, the position named in
// the trace, and stops at the first fatal failure.
void WalkTreesFrom(const std::vector<const char*>& fens, int depth, const TPerftVisitor& visit);
