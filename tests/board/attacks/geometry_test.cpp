/*
 * Holds the board geometry helpers of TChessboard and board_lines to answers worked out a second
 * way. Pure geometry is compared over whole ranges of squares with file and rank arithmetic, and
 * piece attacks are compared with a brute-force reference on random placements. The line queries
 * that depend on the pieces in between use small hand-set tables. A square is rank * 8 + file, so
 * a step of 1 goes one file right and a step of 8 one rank up. The big loops stop at the first
 * mismatch, which names its squares.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/support/brute_force_attacks.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"

namespace {

// Every triple of squares: s is between a and b exactly when a walk from a to b along a
// rank, file or diagonal passes over s.
TEST(Geometry, SquareBetweenAgreesWithAWalk)
{
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            bool between[64] = {};
            const int df = b % 8 - a % 8, dr = b / 8 - a / 8;
            // Without this test the walk below could step past b and run off the array, because
            // its loop ends only on meeting b exactly.
            if (a != b && (df == 0 || dr == 0 || df == dr || df == -dr)) {
                // From a1 (0) to h8 (63) both differences are 7, so the step is 1 + 8 = 9 and the
                // walk marks 9, 18, 27 and so on up to 54.
                const int step = (df > 0) - (df < 0) + 8 * ((dr > 0) - (dr < 0));
                // The walk starts one step after a and stops before b, so neither end counts as
                // between, and neighbouring squares have nothing between them.
                for (int s = a + step; s != b; s += step) between[s] = true;
            }
            for (int s = 0; s < 64; ++s) {
                if (TChessboard::IsSquareBetween((unsigned char)s, (unsigned char)a,
                                                 (unsigned char)b) != between[s])
                    FAIL() << s << " between " << a << " and " << b;
            }
        }
    }
    EXPECT_TRUE(TChessboard::IsSquareBetween(SquareOf("d4"), SquareOf("a1"), SquareOf("h8")));
    EXPECT_FALSE(TChessboard::IsSquareBetween(SquareOf("d5"), SquareOf("a1"), SquareOf("h8")));
}

// The square-based line helpers read tables: on every pair of squares they agree with the
// file and rank differences (the step also off a line), and the empty test with a walk over an
// empty, a sparse and a dense board.
TEST(Geometry, LineHelpersAgreeWithTheFileAndRankDifferences)
{
    unsigned char boards[3][64] = {};
    for (int s = 0; s < 64; ++s) {
        // Board 1 has a pawn on each fifth square. Board 2 leaves only multiples of 3 empty, so
        // blockers turn up even on short ways.
        boards[1][s] = s % 5 == 0 ? WP : 0;
        boards[2][s] = s % 3 != 0 ? BN : 0;
    }
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            const int df = b % 8 - a % 8, dr = b / 8 - a / 8;
            // Equal squares give df == dr == 0, which would pass as a diagonal without the test
            // for df != 0.
            const bool diagonal = df != 0 && (df == dr || df == -dr);
            const bool aligned = a != b && (df == 0 || dr == 0 || diagonal);
            // Off a line the step still has a value: from a1 to b3 the differences are 1 and 2,
            // which gives 9, the step of a diagonal.
            const int step = sign(df) + 8 * sign(dr);
            // The product of the absolute differences is 2 only for 1 and 2, the two legs of a
            // knight's jump.
            if (board_lines::Aligned(a, b) != aligned || board_lines::OnDiagonal(a, b) != diagonal ||
                board_lines::StepTowards(a, b) != step ||
                board_lines::KnightDistance(a, b) != (std::abs(df) * std::abs(dr) == 2))
                FAIL() << "squares " << a << " and " << b;
            // From an unaligned square the walk would miss b, so EmptyBetween is asked only about
            // squares on one line.
            if (!aligned) continue;
            for (const auto& board : boards) {
                bool clear = true;
                // Both ends are left out, so a piece standing on a or b does not close the way.
                for (int s = a + step; s != b; s += step) clear = clear && !board[s];
                if (board_lines::EmptyBetween(board, a, b) != clear)
                    FAIL() << "the way from " << a << " to " << b;
            }
        }
        // A square paired with itself has nothing in between, even where the dense board has a
        // knight on it.
        EXPECT_TRUE(board_lines::EmptyBetween(boards[2], a, a));
    }
}

// The squares wanted are those one king step from both ends. Ends two apart on a file or rank
// share three, or two at the board's edge; on a diagonal they share one, and at a knight's
// distance two. The result is compared by index, so the order within each row is part of what is
// tested.
TEST(Geometry, SquaresAKingPassesThrough)
{
    struct TCase {
        const char* a;
        const char* b;
        std::vector<const char*> expected;
    };
    const TCase cases[] = {
        {"e1", "e3", {"d2", "e2", "f2"}}, {"a1", "c1", {"b2", "b1"}},
        {"a1", "b3", {"a2", "b2"}},       {"c3", "e5", {"d4"}},
        {"h8", "h6", {"g7", "h7"}},       {"c8", "e8", {"d8", "d7"}},
        {"b2", "d3", {"c2", "c3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "-" + c.b);
        TCustomSetOfSquares<23> set{};
        set.Insert(SquareOf("a8"));  // cleared first
        TChessboard::GetSquaresInBetween(SquareOf(c.a), SquareOf(c.b), set);
        // This must stop the test on a difference, since the loop below indexes expected by the
        // set's size.
        ASSERT_EQ(set.Size(), (int)c.expected.size());
        for (int i = 0; i < set.Size(); ++i) EXPECT_EQ(set[i], SquareOf(c.expected[i])) << i;
    }
}

// A piece code on its own square attacks exactly what the brute-force reference says; kings
// never count.
TEST(Geometry, WouldPieceAttackPosAgreesWithTheReference)
{
    for (const std::string& placement : RandomPlacements(150, 20, 99)) {
        const TChessboard b = PlacementBoard(placement);
        for (int from = 0; from < 64; ++from) {
            const unsigned char p = b.m_arBoard[from];
            if (!p) continue;
            for (int to = 0; to < 64; ++to) {
                // A line piece reports its own square as attacked, as the c3 case below shows, so
                // that pair is kept out of the comparison.
                if (to == from) continue;
                // The king bit pattern has to be masked out by hand: the function answers false
                // for kings, even for the square next to them.
                const bool expected =
                    (p & PT_MASK) != PT_KING && BruteForcePieceAttacks(b, from, to);
                // The code is passed along with the square, so the function works from the code it
                // is given and can also be asked about a piece that is not on the board.
                ASSERT_EQ(b.WouldPieceAttackPos(p, (unsigned char)from, (unsigned char)to),
                          expected)
                    << placement << " " << from << "->" << to;
            }
        }
    }
    // The piece need not stand on its square, and a line piece "attacks" its own square.
    const TChessboard b = PlacementBoard("4k3/8/8/8/8/8/8/4K3");
    EXPECT_TRUE(b.WouldPieceAttackPos(WR, SquareOf("a1"), SquareOf("a8")));
    EXPECT_TRUE(b.WouldPieceAttackPos(BQ, SquareOf("c3"), SquareOf("c3")));
    EXPECT_FALSE(b.WouldPieceAttackPos(WK, SquareOf("d1"), SquareOf("e1")));
    EXPECT_FALSE(b.WouldPieceAttackPos(WP, SquareOf("d3"), SquareOf("e2")));
    EXPECT_TRUE(b.WouldPieceAttackPos(BP, SquareOf("d3"), SquareOf("e2")));
    // A pawn held by the no-advance mark attacks as a black pawn: only its push is gone.
    const unsigned char held = BP | BLACK_PAWN_NO_ADVANCE;
    EXPECT_TRUE(b.WouldPieceAttackPos(held, SquareOf("d3"), SquareOf("e2")));
    EXPECT_TRUE(b.WouldPieceAttackPos(held, SquareOf("d3"), SquareOf("c2")));
    EXPECT_FALSE(b.WouldPieceAttackPos(held, SquareOf("d3"), SquareOf("d2")));
    EXPECT_FALSE(b.WouldPieceAttackPos(held, SquareOf("d3"), SquareOf("e4")));
}

// Two tests share this row. The second one reads first as its target square and leaves second
// empty.
struct TLineCase {
    const char* name;
    const char* placement;
    const char* first;
    const char* second;
    bool expected;
};

TEST(Geometry, RookLikePiecesCooperating)
{
    // White rooks and queens in between do not break the line, and one black rook or queen is
    // tolerated. A second black one or a knight breaks it. On a1-f1 the queen on c1 alone gives
    // true, and adding the rook on d1 gives false.
    const TLineCase cases[] = {
        {"one black rook and a white queen between", "R3k3/8/Q7/8/r7/8/8/R3K3", "a1", "a8", true},
        {"two black rooks between", "R3k3/8/Q7/r7/r7/8/8/R3K3", "a1", "a8", false},
        {"a knight between", "R3k3/8/8/N7/8/8/8/R3K3", "a1", "a8", false},
        {"a knight between, walked the other way", "R3k3/8/8/N7/8/8/8/R3K3", "a8", "a1", false},
        {"along a rank", "4k3/8/8/8/8/8/8/R1qr1RK1", "a1", "f1", false},
        {"along a rank with one black piece", "4k3/8/8/8/8/8/8/R1q2RK1", "a1", "f1", true},
        {"not on one line", "4k3/8/8/8/8/8/1R6/R3K3", "a1", "b2", false},
        {"the same square", "4k3/8/8/8/8/8/8/R3K3", "a1", "a1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char s1 = SquareOf(c.first), s2 = SquareOf(c.second);
        // Squares are split into file and rank: f1 is 5 and becomes 5 and 0, while a8 is 56 and
        // becomes 0 and 7.
        EXPECT_EQ(b.AreRookLikePiecesCooperating((char)(s1 & 7), (char)(s1 >> 3), (char)(s2 & 7),
                                                 (char)(s2 >> 3)),
                  c.expected);
    }
}

TEST(Geometry, WhiteRookLikeOnLineOrOnePieceBetween)
{
    // At most one piece of either colour may stand between the target and a white rook or queen on
    // its file or rank. On the a-file, a3 alone passes, while a3 and a5 together do not. On the
    // first rank, d1 and e1 shut the queen on a1 off from h1.
    const TLineCase cases[] = {
        {"two pieces between", "r3k3/8/8/p7/8/P7/8/R3K3", "a8", "", false},
        {"one piece between", "r3k3/8/8/8/8/P7/8/R3K3", "a8", "", true},
        {"next to the target", "4k3/8/8/8/8/8/8/RQ2K3", "c1", "", true},
        {"queen on the target itself is not counted", "4k3/8/8/8/8/8/8/Q3K3", "a1", "", false},
        {"queen on a diagonal does not count", "4k3/8/8/8/8/8/8/Q3K3", "c3", "", false},
        {"queen along the rank", "4k3/8/8/8/8/8/8/Q2pK3", "h1", "", false},
        {"three rooks: board scan", "4k3/8/8/8/8/8/8/RRR1K3", "c8", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char t = SquareOf(c.first);
        EXPECT_EQ(b.WhiteRookLikeOnLineOrOnePieceBetween((char)(t & 7), (char)(t >> 3)),
                  c.expected);
    }
}

}  // namespace
