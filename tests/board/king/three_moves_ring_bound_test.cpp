// The three-moves-to-mate test bounds the black king's room two steps out by the ring's squares
// free of black pieces before it counts that room: the test is checked against its form that
// counts the room at once, and the bound against a square-by-square count and the room.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>

#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/placement_text.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/heuristics/three_moves_forms.h"

namespace {

using B = TChessboard;

// Both forms of the test at the node with each number of plies around its gates, with and
// without the heuristic's bit; the verdicts of 1 are counted. The ring's bound is checked
// against a square-by-square count and the counted room; one step from the edge it never
// reaches twelve.
void CheckNode(const TChessboard& node, int& ones)
{
    int ring = 0;
    const int k = node.BlackKingSquare();
    for (int s = 0; s < 64; ++s)
        if (KingDistance(s, k) == 2 && !(node.m_arBoard[s] & BLACK)) ++ring;
    ASSERT_EQ(RingTwoRoomAtMost(node), ring);
    if (g_arDistFromEdge64[k] == 1) {
        ASSERT_LE(ring, 11);
    }
    ASSERT_LE(node.HowManyFreeAroundBlackKingFurther<false>(2), ring);
    for (const int plies : {3, 4, 5, 6, 7, 9, 12, 13, 14, 15, 17}) {
        for (const uint32_t word : {0u, (uint32_t)B::SH_3MOVESTOMATE}) {
            TChessboard b = node;
            b.m_nPliesLeft = (uint16_t)plies;
            b.m_nSpecialHeuristics = word;
            SCOPED_TRACE(std::to_string(plies) + " plies, word " + std::to_string(word));
            const unsigned char heuristic = b.Check3MovesToMate<false, false>();
            ASSERT_EQ(heuristic, ThreeMovesTestWithoutRingBound(b, false));
            ASSERT_EQ((b.Check3MovesToMate<true, true>()), ThreeMovesTestWithoutRingBound(b, true));
            ones += heuristic;
        }
    }
}

}  // namespace

// Sparse random boards where the patterns apply (White with at most one queen or rook, a few
// minor pieces and pawns; a few black men), then every node of the perft trees.
TEST(ThreeMovesRingBound, AgreesWithTheCountedRoomOnRandomBoardsAndPerftTrees)
{
    std::mt19937 random(20261229);
    static const char* const kWhite[] = {"",   "Q",  "R",  "B",   "N",   "BB", "BN", "NN", "QB",
                                         "RN", "P", "PP", "QP", "RPP", "BNP", "QR", "RR", "BBN"};
    int ones = 0;
    std::array<int, 64> squares;
    std::iota(squares.begin(), squares.end(), 0);
    for (int tried = 0; tried < 3000; ++tried) {
        // The kings on the first two squares of a shuffle, the other men on the next ones (a
        // pawn passes over the squares of the first and last ranks).
        std::shuffle(squares.begin(), squares.end(), random);
        if (KingDistance(squares[0], squares[1]) < 2) continue;
        std::string men = std::string("Kk") + kWhite[random() % std::size(kWhite)];
        for (int i = 0, black = (int)(random() % 5); i < black; ++i) men += "pppnbrq"[random() % 7];
        char board[64] = {};
        size_t next = 0;
        for (const char man : men) {
            while ((man == 'P' || man == 'p') && (squares[next] < 8 || squares[next] >= 56)) ++next;
            board[squares[next++]] = man;
        }
        const std::string placement = PlacementText(board);
        SCOPED_TRACE(placement);
        CheckNode(PlacementBoard(placement), ones);
        if (HasFatalFailure()) return;
    }
    // Enough verdicts of 1 that a bound which ended a pattern too soon would show.
    EXPECT_GT(ones, 100);
    WalkPerftPositions([&ones](TChessboard& node, const TMove*, int) { CheckNode(node, ones); });
}
