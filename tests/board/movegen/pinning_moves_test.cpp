// Pinning moves: worked positions for every way a white move may pin a black piece, and a
// sweep over the perft trees showing that both instances list the same moves, that every
// candidate is a move White has, and that the node is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

constexpr signed char kPinningRanking = 77;  // the ranking byte the list must leave alone

// The candidates of one instance for the black piece on square, as moves.
template <bool UseFigureList>
std::vector<TMove> Pins(const TChessboard& node, int square)
{
    TMove moves[256];
    for (TMove& m : moves) m = TMove{0, 0, 0, kPinningRanking};
    const TChessboard before = node;
    const unsigned char n = node.FindMovesThatPinBlackFigure<UseFigureList>(
        moves, (signed char)(square & 7), (signed char)(square >> 3));
    EXPECT_EQ(std::memcmp(&node, &before, sizeof node), 0) << "the query changed the node";
    for (const TMove& m : moves) EXPECT_EQ(m.ranking, kPinningRanking);
    return std::vector<TMove>(moves, moves + n);
}

struct TPinningCase {
    const char* name;
    const char* fen;
    const char* figure;
    const char* moves;
};

TEST(PinningMoves, WorkedPositions)
{
    const TPinningCase cases[] = {
        {"a knight on the king's file: line pieces onto the file below it",
         "4k3/8/8/4n3/7Q/8/7K/R7 w", "e5", "Qh4-e4 Qh4-e1 Ra1-e1"},
        {"a knight in front of a rook pins by any move off the rank", "8/8/8/R1Nb3k/8/8/8/7K w",
         "d5", "Nc5-b3 Nc5-b7 Nc5-a4 Nc5-a6 Nc5-d3 Nc5-d7 Nc5-e4 Nc5-e6"},
        {"a king in front of a rook: only its steps off the rank", "8/8/8/R1Kb3k/8/8/8/8 w", "d5",
         "Kc5-c4 Kc5-b4 Kc5-d4 Kc5-c6 Kc5-b6 Kc5-d6"},
        {"a rook on the king's file still moves along it", "4k3/8/8/4r3/8/8/8/R6K w", "e5", ""},
        {"the same square with a knight", "4k3/8/8/4n3/8/8/8/R6K w", "e5", "Ra1-e1"},
        {"a bishop on the king's diagonal still moves along it", "k7/8/2b5/7Q/8/8/8/K7 w", "c6",
         ""},
        {"the same square with a knight", "k7/8/2n5/7Q/8/8/8/K7 w", "c6", "Qh5-d5 Qh5-f3 Qh5-h1"},
        {"a pawn that can push is not pinned on its file", "4k3/8/8/4p3/8/8/8/R6K w", "e5", ""},
        {"a blocked pawn without a capture cannot move anyway", "4k3/8/8/4p3/4N3/8/8/4R2K w", "e5",
         ""},
        {"a blocked pawn that can capture: the blocker steps off the file",
         "4k3/8/8/4p3/3BN3/8/8/4R2K w", "e5",
         "Ne4-d2 Ne4-d6 Ne4-c3 Ne4-c5 Ne4-f2 Ne4-f6 Ne4-g3 Ne4-g5"},
        {"promotion onto the diagonal beyond: queen and bishop", "8/4P3/8/1n6/k7/8/8/B6K w", "b5",
         "e7-e8Q e7-e8B"},
        {"promotion onto the rank beyond: queen and rook, then the rook further out",
         "kn6/3P4/8/8/8/8/8/K6R w", "b8", "d7-d8Q d7-d8R Rh1-h8"},
        {"castling whose rook lands on the d-file below the figure", "3k4/8/8/3n4/8/8/8/R3K3 w Q",
         "d5", "Ra1-d1 0-0-0"},
        {"a figure off every line with its king", "4k3/8/1n6/8/8/8/8/R3K2R w KQ", "b6", ""},
    };
    for (const TPinningCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TChessboard& node = line.Node();
        const std::vector<TMove> scanned = Pins<false>(node, Square(c.figure));
        EXPECT_EQ(MovesText(node, scanned.data(), (int)scanned.size()), c.moves);
        ASSERT_TRUE(node.m_bWhiteFigureSquaresValid);
        const std::vector<TMove> listed = Pins<true>(node, Square(c.figure));
        EXPECT_EQ(MovesText(node, listed.data(), (int)listed.size()), c.moves);
    }
}

// A pawn held by the no-advance mark on its king's file has no push to keep: with a capture it
// is pinned as a blocked pawn is, with the rook onto the file below it.
TEST(PinningMoves, AHeldPawnOnTheKingsFileHasOnlyItsCaptures)
{
    TLineOfPlay line("4k3/8/8/4p3/3B4/8/8/R6K w");
    EXPECT_TRUE(Pins<false>(line.Node(), Square("e5")).empty());
    line.Root() = HoldBlackPawn(line.Root(), "e5");
    const std::vector<TMove> held = Pins<false>(line.Node(), Square("e5"));
    EXPECT_EQ(MovesText(line.Node(), held.data(), (int)held.size()), "Ra1-e1");
}

TEST(PinningMoves, CandidatesAreWhiteMovesOverThePerftTrees)
{
    int listed = 0;
    WalkPerftPositions([&listed](TChessboard& node, const TMove*, int) {
        if (!node.IsWhiteToMove()) return;
        SCOPED_TRACE(node.GetFENCode(false));
        // White's pseudo-legal moves (only answers to a check while in check).
        TMove all[256];
        int count = 0;
        if (node.m_chWhiteKingChecker == NO_SQUARE)
            for (int sq = 0; sq < 64; ++sq)
                count += node.FindMoves4WhiteByIndex<false, false>((unsigned char)sq, all + count);
        for (int sq = 0; sq < 64; ++sq) {
            const unsigned char p = node.m_arBoard[sq];
            if (!(p & BLACK) || (p & PT_MASK) == PT_KING) continue;
            SCOPED_TRACE(sq);
            std::vector<TMove> scanned = Pins<false>(node, sq);
            listed += (int)scanned.size();
            for (const TMove& m : scanned) {
                if (count) {
                    EXPECT_NE(std::find(all, all + count, m), all + count)
                        << MovesText(node, &m, 1);
                }
            }
            if (!node.m_bWhiteFigureSquaresValid) continue;
            std::vector<TMove> fromList = Pins<true>(node, sq);
            std::sort(scanned.begin(), scanned.end());
            std::sort(fromList.begin(), fromList.end());
            EXPECT_EQ(MovesText(node, fromList.data(), (int)fromList.size()),
                      MovesText(node, scanned.data(), (int)scanned.size()));
        }
    });
    EXPECT_GT(listed, 0);
}

}  // namespace
