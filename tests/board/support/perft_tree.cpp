/*
 * Walks legal move trees depth first, calling a visitor at each inner node and counting the
 * leaves. Every ply reuses one slot of the node stack, so a walk needs no allocation per node. The
 * position walkers build a fresh line for each FEN code and stop once a fatal failure is recorded.
 */
#include "board/support/perft_tree.h"

#include <gtest/gtest.h>

#include "board/support/line_of_play.h"

const std::vector<TPerftPosition>& PerftPositions()
{
    static const std::vector<TPerftPosition> positions = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2, 2079},
    };
    return positions;
}

TChessboard* MakeChild(TChessboard& node, const TMove& move)
{
    // Siblings share this slot: a child is valid only until the next MakeChild on the same node,
    // so its subtree must be finished first.
    TChessboard& child = node.m_pStack->m_pBoards[node.m_nPliesLeft];
    child = node;
    child.m_pParent = &node;
    // The move maker gets a copy, because the caller's move is const.
    TMove copy = move;
    const bool made = node.IsWhiteToMove() ? child.MakeWhiteMove<1, false, false>(copy)
                                           : child.MakeBlackMove<1, false, false>(copy, false) > 0;
    return made ? &child : nullptr;
}

uint64_t WalkPerftTree(TChessboard& node, int depth, const TPerftVisitor& visit)
{
    // A leaf counts as one and is not visited, so a walk of depth 1 returns the number of legal
    // moves.
    if (depth == 0) return 1;
    TMove moves[256];
    const int n = LegalMoves(node, moves);
    visit(node, moves, n);
    // A fatal assertion inside the visitor returns only from the visitor, so the walk has to look
    // for it here and again after each subtree.
    if (::testing::Test::HasFatalFailure()) return 0;
    uint64_t leaves = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard* child = MakeChild(node, moves[i]);
        if (!child) {
            // This failure is not fatal: the node gives up its remaining moves, but its callers
            // carry on with theirs.
            ADD_FAILURE() << "the move maker refused a legal move in " << node.GetFENCode(false);
            return leaves;
        }
        leaves += WalkPerftTree(*child, depth - 1, visit);
        if (::testing::Test::HasFatalFailure()) return leaves;
    }
    return leaves;
}

void WalkPerftPositions(const TPerftVisitor& visit)
{
    for (const TPerftPosition& p : PerftPositions()) {
        SCOPED_TRACE(p.fen);
        TLineOfPlay line(p.fen);
        // From the initial position, three plies must give 8902 leaves, so a lost or extra move
        // shows up in the total.
        EXPECT_EQ(WalkPerftTree(line.Root(), p.depth, visit), p.leaves);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

void WalkTreesFrom(const std::vector<const char*>& fens, int depth, const TPerftVisitor& visit)
{
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TLineOfPlay line(fen);
        WalkPerftTree(line.Root(), depth, visit);
        if (::testing::Test::HasFatalFailure()) return;
    }
}
