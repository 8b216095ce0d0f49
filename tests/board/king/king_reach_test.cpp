// Reach distances of the white king and of a black bishop, the squares a piece can move to,
// and the black king's room after a move: two flight squares apart, air after a piece steps
// en prise.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

// The white king's distance map from the start square.
void WhiteKingMap(const TChessboard& b, const char* start, signed char* map)
{
    for (int i = 0; i < 64; ++i) map[i] = -1;
    map[Square(start)] = 0;
    TCustomSetOfSquares<64> frontier;
    frontier.Clear();
    frontier.Insert(Square(start));
    Intact(b, [&] {
        b.FillDistanceToReachForWhiteKing(map, frontier);
        return 0;
    });
}

TEST(KingReach, WhiteKingDistances)
{
    // The rooks hold the d-file and the eighth rank: the squares they cover get their king
    // distance but are not walked on, so nothing beyond the d-file is reached. The black
    // king's own attacks do not count.
    const TChessboard b = NodeFromFen("3r3r/8/8/8/8/8/8/K6k w - - 0 1");
    signed char map[64];
    WhiteKingMap(b, "a1", map);
    EXPECT_EQ(map[Square("c1")], 2);
    EXPECT_EQ(map[Square("d1")], 3);
    EXPECT_EQ(map[Square("d5")], 4);
    EXPECT_EQ(map[Square("c8")], 7);
    EXPECT_EQ(map[Square("e1")], -1);
    EXPECT_EQ(map[Square("e4")], -1);
    // A lone black king: its neighbourhood is walked on like any square.
    const TChessboard lone = NodeFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    WhiteKingMap(lone, "a1", map);
    EXPECT_EQ(map[Square("g7")], 6);
    EXPECT_EQ(map[Square("h8")], 7);
    // A white piece is never entered; the way round it is longer.
    const TChessboard wall = NodeFromFen("7k/8/8/8/8/8/PP6/K1N5 w - - 0 1");
    WhiteKingMap(wall, "a1", map);
    EXPECT_EQ(map[Square("a2")], -1);
    EXPECT_EQ(map[Square("b1")], 1);
    EXPECT_EQ(map[Square("c2")], 2);
    EXPECT_EQ(map[Square("a3")], 4);
}

TEST(KingReach, WhiteKingDistancesInOneColourPlay)
{
    // With one-colour play on dark squares (bits 2: rank + file even) the king keeps to them
    // away from the black king.
    TChessboard b = NodeFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    b.m_byFlags = (unsigned char)((b.m_byFlags & ~3) | 2);
    signed char map[64];
    WhiteKingMap(b, "a1", map);
    EXPECT_EQ(map[Square("b1")], -1);
    EXPECT_EQ(map[Square("b2")], 1);
    EXPECT_EQ(map[Square("c3")], 2);
    EXPECT_EQ(map[Square("d1")], -1);
    // Bits 3 set no colour.
    b.m_byFlags = (unsigned char)(b.m_byFlags | 3);
    WhiteKingMap(b, "a1", map);
    EXPECT_EQ(map[Square("b1")], 1);
}

TEST(KingReach, BlackBishopToItsKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* bishop;
        unsigned char expected;
    };
    const TCase cases[] = {
        // f8 lies on the bishop's diagonal: one move.
        {"one move", "4k3/8/7b/8/8/8/8/K7 b - - 0 1", "h6", 1},
        // The dark squares next to e8 are d8 and f8: over f6 or g7, two moves.
        {"two moves", "4k3/8/8/8/8/8/8/b6K b - - 0 1", "a1", 2},
        {"shut in by its own pawn", "4k3/8/8/8/8/8/1p6/b6K b - - 0 1", "a1", 255},
        // The two-move ways run over f6 or g7, which the knight on h5 covers.
        {"the short ways covered", "4k3/8/8/7N/8/8/8/b6K b - - 0 1", "a1", 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] {
                      return b.HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop<2>(
                          (char)Square(c.bishop));
                  }),
                  c.expected);
    }
}

std::string Approachable(const TChessboard& b, const char* square)
{
    TCustomSetOfSquares<23> set;
    Intact(b, [&] {
        b.GetSquaresApproachableBy<true>((char)Square(square), set);
        return 0;
    });
    return SquaresText(set.m_arSquares, set.Size());
}

// The same with the squares in board order, for pieces whose order the attack walk decides.
std::string ApproachableSorted(const TChessboard& b, const char* square)
{
    TCustomSetOfSquares<23> set;
    b.GetSquaresApproachableBy<true>((char)Square(square), set);
    std::sort(set.m_arSquares, set.m_arSquares + set.Size());
    return SquaresText(set.m_arSquares, set.Size());
}

TEST(KingReach, SquaresAPieceCanGoTo)
{
    // The pawn on d3 is pinned to its king on c2: it may only take along the pin line.
    EXPECT_EQ(Approachable(NodeFromFen("7k/8/8/8/4b3/3P4/2K5/8 w - - 0 1"), "d3"), "e4");
    EXPECT_EQ(Approachable(NodeFromFen("7k/8/8/5b2/8/3P4/2K5/8 w - - 0 1"), "d3"), "");
    // A free pawn on its first square: the push, the double step and the captures.
    EXPECT_EQ(Approachable(NodeFromFen("7k/8/8/8/8/1n1n4/2P5/7K w - - 0 1"), "c2"), "c3 c4 b3 d3");
    // A black pawn on its first square; held by the no-advance mark it has its capture alone.
    EXPECT_EQ(Approachable(NodeFromFen("7k/4p3/5N2/8/8/8/8/K7 w - - 0 1"), "e7"), "e6 e5 f6");
    EXPECT_EQ(Approachable(HoldBlackPawn(NodeFromFen("7k/4p3/5N2/8/8/8/8/K7 w - - 0 1"), "e7"), "e7"),
              "f6");
    // A pawn on the a-file with its king inside the board is never pin-tested.
    EXPECT_EQ(Approachable(NodeFromFen("7k/8/8/8/8/8/P7/1K6 w - - 0 1"), "a2"), "a3 a4");
    // A rook: its own pieces left out, captures kept.
    const TChessboard rook = NodeFromFen("7k/8/8/8/8/8/P7/RNn4K w - - 0 1");
    EXPECT_EQ(Approachable(rook, "a1"), "");
    EXPECT_EQ(ApproachableSorted(rook, "b1"), "d2 a3 c3");
    // A king does not go where the other side would attack it: b2 is the rook's, a2 is free
    // to take.
    EXPECT_EQ(ApproachableSorted(NodeFromFen("8/8/8/8/8/8/r7/K6k w - - 0 1"), "a1"), "b1 a2");
}

TEST(KingEscapes, TwoFlightSquaresApart)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        // The rook holds the seventh rank: d8 and f8 are two squares apart.
        {"on opposite sides", "4k3/R7/8/8/8/8/8/K7 w - - 0 1", true},
        // The knight on e7 covers g8: g7 and h7 touch each other.
        {"side by side", "7k/4N3/8/8/8/8/8/K7 w - - 0 1", false},
        {"one square", "k7/8/8/8/8/8/8/1R5K w - - 0 1", false},
        {"a lone king in the centre", "8/8/8/3k4/8/8/8/K7 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.TwoNonAdjacentSquaresFreeAroundBlackKing(); }), c.expected);
    }
    // After a move: the same answer as on the position the move leads to.
    const char* fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    for (const char* move : {"Ra1-a7", "Ra1-a8", "Ra1-d1", "Ke1-e2"}) {
        SCOPED_TRACE(move);
        TLineOfPlay line(fen, 10);
        const TChessboard& root = line.Root();
        TLineOfPlay played(fen, 10);
        ASSERT_TRUE(played.Play(move));
        const TMove m = played.Node().m_lastMove;
        EXPECT_EQ(Intact(root, [&] { return root.TwoNonAdjacentSquaresFreeAroundBlackKingIfMove(m); }),
                  played.Node().TwoNonAdjacentSquaresFreeAroundBlackKing());
    }
}

TEST(KingEscapes, AirAfterAPieceStepsEnPrise)
{
    // The rook on g8 steps along the eighth rank: g8 becomes a flight square, and on f8 the
    // bishop takes the rook while Black cannot take back.
    const TChessboard bishop = NodeFromFen("6rk/6pp/8/8/1B6/8/8/K7 b - - 0 1");
    EXPECT_TRUE(Intact(bishop, [&] { return bishop.AnyFreeAroundBlackKingAfterPureEnPriseBy((char)Square("g8")); }));
    // Without the bishop no square of the rook is en prise.
    const TChessboard alone = NodeFromFen("6rk/6pp/8/8/8/8/8/K7 b - - 0 1");
    EXPECT_FALSE(alone.AnyFreeAroundBlackKingAfterPureEnPriseBy((char)Square("g8")));
    // A king in check: false at once.
    const TChessboard check = NodeFromFen("6rk/6pp/8/8/8/8/8/K3r3 w - - 0 1");
    EXPECT_FALSE(check.AnyFreeAroundBlackKingAfterPureEnPriseBy((char)Square("g8")));
}

}  // namespace
