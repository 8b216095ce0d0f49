// The black king's room: flight squares counted plainly, with edge squares weighing half, on
// the second ring and in the extended measure with its recount; the limit the heuristics
// allow; and the escape tests that try no move.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/support/fen_cases.h"
#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

unsigned char RoomOf(const TChessboard& b, bool edgeHalf)
{
    return Intact(b, [&] {
        const unsigned char f = (unsigned char)b.m_posBlackKing.x, r = (unsigned char)b.m_posBlackKing.y;
        return edgeHalf ? b.HowManyFreeAround<true>(f, r) : b.HowManyFreeAround<false>(f, r);
    });
}

TEST(KingRoom, PlainHalfWeightedAndSecondRingCounts)
{
    // a2 and b1 lie on the edge, b2 does not: two edge squares weigh as one.
    const TChessboard corner = NodeFromFen("8/8/8/8/8/8/8/k6K w - - 0 1");
    EXPECT_EQ(RoomOf(corner, false), 3);
    EXPECT_EQ(RoomOf(corner, true), 2);
    EXPECT_TRUE(Intact(corner, [&] { return corner.FreeAroundBlackKingMoreThan<true>(1); }));
    // A bishop on a3 takes b2: a2 and b1 count once together.
    const TChessboard covered = NodeFromFen("8/8/8/8/8/B7/8/k6K w - - 0 1");
    EXPECT_FALSE(covered.FreeAroundBlackKingMoreThan<true>(1));
    // The second ring of a lone central king.
    const TChessboard centre = NodeFromFen("8/8/8/3k4/8/8/8/K7 w - - 0 1");
    EXPECT_EQ((centre.HowManyFreeAroundBlackKing_Two<3, false, false>()), 3);
    EXPECT_EQ((centre.HowManyFreeAroundBlackKing_Two<0, false, false>()), 16);
    EXPECT_EQ((centre.HowManyFreeAroundBlackKing_Two<255, false, false>()), 16);
    EXPECT_EQ((centre.HowManyFreeAroundBlackKingInCenter16<1>()), 1);
    EXPECT_EQ((centre.HowManyFreeAroundWhiteKing<true, false>()), 1);
}

// The extended measure in mode 0, in the heuristics' form and in the doubtful-mate checks'
// form; they differ only where a white rook or queen can take the line of three with one move.
TEST(KingRoom, ExtendedMeasure)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char limit;
        bool edgeHalf;
        int plain, doubtful;
    };
    const TCase cases[] = {
        // Four flight squares, three of them on file g; a rook on file f waits behind them.
        {"row of three on a file, rook below on the file beyond", "8/8/8/7k/7p/8/8/K4R2 w - - 0 1", 3,
         false, 3, 3},
        {"the same without a rook or queen", "8/8/8/7k/7p/8/8/K4N2 w - - 0 1", 3, false, 4, 4},
        // No major on file f, but the rook on b1 can take file g by b1-g1: only the doubtful
        // form counts that.
        {"a rook that can take the file of three", "8/8/8/7k/7p/8/8/KR6 w - - 0 1", 3, false, 4, 3},
        {"the same while Black can take the other rook", "Rr6/8/8/7k/7p/8/8/KR6 w - - 0 1", 3,
         false, 4, 4},
        // The rook on a1 can take the seventh rank by a1-a7.
        {"a rook that can take the rank of three", "4kb2/8/8/8/8/8/8/R6K w - - 0 1", 3, false, 4, 3},
        // Three on the seventh rank; the leftward scan of the sixth reaches the rook on a6.
        {"row of three on a rank, rook at the far end", "4kb2/8/R7/8/8/8/8/K7 w - - 0 1", 3, false,
         3, 3},
        // Five flight squares, d8 and f8 on the edge.
        {"edge squares weigh half", "4k3/8/8/8/8/8/8/K7 w - - 0 1", 3, true, 4, 4},
        {"edge squares weigh fully", "4k3/8/8/8/8/8/8/K7 w - - 0 1", 3, false, 5, 5},
        // The knight on e5 hides c5 and d4 from the rook and bishop; undefended and attacked
        // twice, it is taken off for the recount, and e5 itself is then covered.
        {"a loose knight attacked twice is taken off", "8/6B1/8/3kn2R/8/8/8/K7 w - - 0 1", 0, false,
         5, 5},
        {"a knight attacked once stays", "8/8/8/3kn2R/8/8/8/K7 w - - 0 1", 0, false, 7, 7},
        {"at or below the limit the first count stands", "8/8/8/3kn2R/8/8/8/K7 w - - 0 1", 7, false,
         7, 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const int plain = Intact(b, [&] {
            return c.edgeHalf ? b.HowManyFreeAroundBlackKingExt<false, true>(c.limit, 0)
                              : b.HowManyFreeAroundBlackKingExt<false, false>(c.limit, 0);
        });
        const int doubtful = Intact(b, [&] {
            return c.edgeHalf ? b.HowManyFreeAroundBlackKingExt<true, true>(c.limit, 0)
                              : b.HowManyFreeAroundBlackKingExt<true, false>(c.limit, 0);
        });
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(doubtful, c.doubtful);
    }
}

TEST(KingRoom, LimitTheHeuristicsAllow)
{
    EXPECT_EQ(NodeFromFen("4k3/p7/8/8/8/8/8/Q3K3 w - - 0 1").ModifyFreeSquaresLimit(2), 2);
    EXPECT_EQ(NodeFromFen("4k3/p7/8/8/8/8/8/QQ2K3 w - - 0 1").ModifyFreeSquaresLimit(2), 3);
    TLineOfPlay promotion("4k3/pP6/8/8/8/8/8/4K3 w - - 0 1", 10);
    ASSERT_TRUE(promotion.Play("b7-b8Q"));
    EXPECT_EQ(promotion.Node().ModifyFreeSquaresLimit(2), 3);
    TLineOfPlay capture("4k3/p7/8/8/8/8/4K3/Q6n w - - 0 1", 10);
    ASSERT_TRUE(capture.Play("Qa1-h1"));
    EXPECT_EQ(capture.Node().ModifyFreeSquaresLimit(2), 3);
}

TEST(KingRoom, DeadEndCheckByMode)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char limit;
        int mode0, mode1, modeMinus1, modeMinus2;
    };
    const TCase cases[] = {
        // Kh5 with h4 and h6: the rook on g1 holds the file next to the king, the one on f1
        // the file beyond; each flight square leads to two squares, one over the limit.
        {"two rooks hold files g and f", "8/8/8/7k/8/8/8/K4RR1 w - - 0 1", 1, 2, 0, 0, 0},
        // Two over the limit: only the last test could close the squares, and it needs three
        // majors; the e = 2 rule needs a queen.
        {"the same, two over the limit", "8/8/8/7k/8/8/8/K4RR1 w - - 0 1", 0, 2, 2, 2, 2},
        // Kh8 with g8, g7 and h7 behind rooks on file f and rank 6: no rook holds a line next
        // to the king, so the squares leading to three are not dead ends.
        {"rooks two lines away", "7k/8/R7/8/8/8/8/K4R2 w - - 0 1", 2, 3, 3, 3, 3},
        // Ke8 behind its pawns with d8 and f8; each leads back to e8 only. No rook or queen
        // stands two lines away or can reach the king's rank, so mode -1 keeps the count;
        // three white figures send mode -2 on.
        {"pawn wall, knights and bishop", "4k3/1K1ppp2/7N/7N/8/8/8/B7 w - - 0 1", 1, 2, 0, 2, 0},
        {"pawn wall, two knights only", "4k3/1K1ppp2/7N/7N/8/8/8/8 w - - 0 1", 1, 2, 0, 2, 2},
        // A rook that can reach the king's rank on a8 sends mode -1 on.
        {"pawn wall, a rook reaching the rank", "4k3/1K1ppp2/7N/7N/8/8/R7/8 w - - 0 1", 1, 2, 0, 0,
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        auto room = [&](signed char mode) {
            return (int)Intact(b, [&] { return b.HowManyFreeAroundBlackKingExt<false, false>(c.limit, mode); });
        };
        EXPECT_EQ(room(0), c.mode0);
        EXPECT_EQ(room(1), c.mode1);
        EXPECT_EQ(room(-1), c.modeMinus1);
        EXPECT_EQ(room(-2), c.modeMinus2);
    }
}

// Three white rooks or two white queens do not fit the white figure list, so their squares
// come from a board scan: every one of them must be seen.
TEST(KingRoom, MoreMajorsThanTheFigureListHolds)
{
    // Of the rooks a1, b1 and a2 only the last can reach the king's rank (a8), which sends the
    // dead-end check of mode -1 on: d8 and f8 lead nowhere.
    const TChessboard rooks = NodeFromFen("4k3/1K1ppp2/7N/7N/8/8/R7/RR6 w - - 0 1");
    ASSERT_FALSE(rooks.m_bWhiteFigureSquaresValid);
    EXPECT_EQ(Intact(rooks, [&] { return (int)rooks.HowManyFreeAroundBlackKingExt<false, false>(1, -1); }), 0);
    // A pawn on a3 stops the third rook too.
    const TChessboard blocked = NodeFromFen("4k3/1K1ppp2/7N/7N/8/P7/R7/RR6 w - - 0 1");
    EXPECT_EQ(Intact(blocked, [&] { return (int)blocked.HowManyFreeAroundBlackKingExt<false, false>(1, -1); }), 2);
    // f6, next to g7, is attacked by the queen on a1 and the rook on f1.
    const TChessboard queens = NodeFromFen("7k/8/8/8/8/8/8/QQ3R1K w - - 0 1");
    ASSERT_FALSE(queens.m_bWhiteFigureSquaresValid);
    EXPECT_TRUE(Intact(queens, [&] { return queens.AreMultiattackedSquaresInNeighbourhood(6, 6); }));
}

TEST(KingRoom, RayCountsOfSinglePieces)
{
    // The bishop on c3: b4 and a5, d4 and e5 up to the white knight on f6 (counted), nothing
    // towards its own pawn on b2, d2 and e1.
    const TChessboard bishop = NodeFromFen("k7/8/5N2/8/8/2b5/1p6/K7 w - - 0 1");
    EXPECT_EQ(bishop.FreeAroundBlackBishop((char)Square("c3")), 7);
    // The rook on d4: d5 and the black pawn on d6, d3 to d1, c4 up to its own pawn on b4,
    // e4 to h4.
    const TChessboard rook = NodeFromFen("k7/8/3p4/8/1P1R4/8/8/K7 w - - 0 1");
    EXPECT_EQ(rook.FreeAroundWhiteRook((char)Square("d4")), 10);
}

TEST(KingEscapes, TestsWithoutAMove)
{
    // The white king on b6 holds a7 and b7: b8 is the one flight square.
    const TChessboard boxed = NodeFromFen("k7/8/1K6/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(boxed.GetFirstFreePosAroundBlackKing(), Square("b8"));
    EXPECT_FALSE(boxed.AnyFreeAroundBlackKingExcept((char)Square("b8")));
    EXPECT_FALSE(boxed.AllFreeOrOccupiedByBlackAroundBlackKing());
    const TChessboard lone = NodeFromFen("8/8/8/8/4k3/8/8/K7 w - - 0 1");
    EXPECT_EQ(lone.GetFirstFreePosAroundBlackKing(), Square("d3"));
    EXPECT_TRUE(lone.AllFreeOrOccupiedByBlackAroundBlackKing());
    EXPECT_TRUE(lone.AnySecondSquareAvailableForBlackKing());
    EXPECT_FALSE(lone.CanBlackKingGoSouth<true>());

    TCustomSetOfSquares<23> set{};
    EXPECT_EQ(TChessboard::GetNeighbourSquaresThatAreNotNeighbourOf(4, 4, set, (char)Square("e4")), 3);
    EXPECT_EQ(SquaresText(set.m_arSquares, set.Size()), "d6 e6 f6");
    const TChessboard empty = NodeFromFen("7k/8/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(empty.GetFreeSquaresAround<true>(0, 0, set), 3);
    EXPECT_EQ(empty.GetFreeSquaresAround<true>(1, 0, set), 3);
    EXPECT_EQ(SquaresText(set.m_arSquares, set.Size()), "b2 c1 c2");
    set.Clear();
    TChessboard::GetSubEdgeSquaresAround<true>((char)Square("a1"), set);
    EXPECT_EQ(SquaresText(set.m_arSquares, set.Size()), "a2 b1 b2");
    set.Clear();
    TChessboard::GetSubEdgeSquaresAround<true>((char)Square("e1"), set);
    EXPECT_EQ(SquaresText(set.m_arSquares, set.Size()), "d2 e2 f2");
    set.Clear();
    TChessboard::GetSubEdgeSquaresAround<true>((char)Square("e4"), set);
    EXPECT_EQ(set.Size(), 0);
}

TEST(KingEscapes, AlmostBlockedKing)
{
    // Kh8 behind its pawn: g8 is the one flight square and leads only back to h8; the pawn
    // on h7 cannot move.
    RunFenCases(
        {
            {"blocked but for g8", "7k/7p/7P/8/8/8/8/K4R2 w - - 0 1", true},
            {"the pawn can take on g6", "7k/7p/6BP/8/8/8/8/K4R2 w - - 0 1", false},
            {"g8 leads on to f8 and f7", "7k/7p/7P/8/8/8/8/K7 w - - 0 1", false},
            {"in check", "R6k/7p/7P/8/8/8/8/K4R2 b - - 0 1", false},
        },
        [](const TChessboard& b) { return b.IsBlackKingAlmostBlocked<true>(); });
}

TEST(KingEscapes, DiagonalToAnOpenEdgeSquare)
{
    // Ka5: its free squares a4 and a6 lie on the edge; c8 shares the diagonal through b7
    // with a6, from where the a-file runs on to a8.
    RunFenCases(
        {
            {"open diagonal and open file", "8/8/8/k7/8/8/8/7K w - - 0 1", true},
            {"a pawn on the file beyond a6", "8/p7/8/k7/8/8/8/7K w - - 0 1", false},
            {"a pawn on the diagonal", "8/1p6/8/k7/8/8/8/7K w - - 0 1", false},
            {"only pawns close the diagonal", "8/1n6/8/k7/8/8/8/7K w - - 0 1", true},
        },
        [](const TChessboard& b) {
            TCustomSetOfSquares<23> set{};
            b.GetFreeSquaresAround<true>(b.m_posBlackKing.x, b.m_posBlackKing.y, set);
            return b.SameDiagonalAsFreeSquareAroundBlackKing<true>((char)Square("c8"), set);
        });
}

TEST(KingEscapes, KingInCheckBesideItsPawn)
{
    // Ke5 beside its pawn on d5, in check along the e-file: e4 is covered by the rook, so d4
    // decides whether the king can stay next to the pawn.
    RunFenCases(
        {
            {"d4 covered by the knight", "8/8/8/3pk3/8/1N6/8/4R2K b - - 0 1", true},
            {"d4 free", "8/8/8/3pk3/8/8/8/4R2K b - - 0 1", false},
            {"the checker stands above the king", "4R3/8/8/3pk3/8/1N6/8/7K b - - 0 1", false},
            {"the checker can be taken", "8/8/8/3pk3/4R3/1N6/8/7K b - - 0 1", false},
        },
        [](const TChessboard& b) { return b.BlackKingMustRecedeOrLeave<true, true>((char)Square("d5")); });
}

TEST(KingEscapes, DistanceToTheCentre)
{
    struct TCase {
        const char* name;
        const char* fen;
        int expected;
    };
    const TCase cases[] = {
        {"already inside", "8/8/8/4k3/8/8/8/K7 w - - 0 1", 0},
        {"walled in by its own pieces", "kn6/pp6/8/8/8/8/8/7K w - - 0 1", 64},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard b = NodeFromFen(c.fen);
        signed char attacked[64], dist[64];
        std::fill(attacked, attacked + 64, (signed char)-1);
        std::fill(dist, dist + 64, (signed char)-1);
        const unsigned char king = b.BlackKingSquare();
        b.m_arBoard[king] = 0;
        EXPECT_EQ((b.FindBlackKingsDistanceToExtCenter<6, false>((char)king, attacked, dist, 0)),
                  c.expected);
        b.m_arBoard[king] = BK;
    }
    // Moving the queen for the zugzwang-triangle test leaves the node as it was.
    const TChessboard b = NodeFromFen("k7/8/1K6/8/8/8/8/4Q3 w - - 0 1");
    EXPECT_TRUE(Intact(b, [&] { return b.AnyEscapeSquareForBlackKingInZT((char)Square("e2")); }));
    EXPECT_FALSE(Intact(b, [&] { return b.AnyEscapeSquareForBlackKingInZT((char)Square("c8")); }));
}

TEST(KingPaths, FromASquareToItself)
{
    signed char open[64];
    std::fill(open, open + 64, (signed char)1);
    const TChessboard free = NodeFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(Intact(free, [&] { return free.IsTherePathBetween(4, 0, 4, 0, open); }), 0);
    // Walled in by its own pieces.
    const TChessboard walled = NodeFromFen("4k3/8/8/8/8/8/PP6/KB6 w - - 0 1");
    EXPECT_EQ(walled.IsTherePathBetween(0, 0, 0, 0, open), 255);
    // A map entry of 0 bars a square Black does not attack.
    signed char closed[64];
    std::fill(closed, closed + 64, (signed char)0);
    closed[Square("e1")] = 1;
    EXPECT_EQ(free.IsTherePathBetween(4, 0, 4, 0, closed), 255);
    // Up the e-file to the pawn on e7: e2 to e6 and the capture make six steps.
    EXPECT_EQ(NodeFromFen("k7/4p3/8/8/8/8/8/4K3 w - - 0 1").IsTherePathBetween(4, 0, 4, 6, open), 6);
}

TEST(KingPaths, AStopEndsTheWalksAndStoresNothing)
{
    TLineOfPlay line("k7/8/8/8/8/8/8/7K w - - 0 1", 10);
    const TChessboard& b = line.Root();
    signed char attacked[64], memo[64], path[66];
    auto reset = [&] {
        std::fill(attacked, attacked + 64, (signed char)-1);
        std::fill(memo, memo + 64, (signed char)-1);
        path[0] = (signed char)b.BlackKingSquare();
    };
    const char from = (char)b.BlackKingSquare(), target = (char)Square("h4");
    signed char open[64];
    std::fill(open, open + 64, (signed char)1);
    TProblem& problem = line.Problem();
    problem.m_shStopThread = TProblem::ALL_THREADS;
    problem.m_nStopLevel = 3;
    reset();
    EXPECT_EQ((b.IsThereBlackKingSafePathInternal<false>(1, path, from, target, attacked, memo)),
              TChessboard::KING_PATH_STOPPED);
    EXPECT_EQ((b.IsThereWhiteKingSafePathInternal<true>(1, path, (char)b.WhiteKingSquare(),
                                                        (char)Square("a4"), attacked, memo)),
              TChessboard::KING_PATH_STOPPED);
    // The step count ends with the no-walk value: a walk cut short proves no length.
    EXPECT_EQ(b.IsTherePathBetween(7, 0, 0, 3, open), 255);
    for (signed char m : memo) EXPECT_EQ(m, -1);
    // A stop for another thread leaves the walk alone.
    problem.m_shStopThread = (int16_t)(b.GetThreadInfo().m_shThreadId + 1);
    reset();
    const signed char steps =
        b.IsThereBlackKingSafePathInternal<false>(1, path, from, target, attacked, memo);
    EXPECT_GT(steps, 0);
    problem.m_nStopLevel = 0;
    EXPECT_EQ(b.IsTherePathBetween(7, 0, 0, 3, open), 7);
}

TEST(KingEscapes, AfterAMove)
{
    // After 0-0 the rook on f1 takes f7 and f8, the black king's only squares; the node comes
    // back as it was.
    const TChessboard castling = NodeFromFen("3bk3/3pp3/8/8/8/8/8/4K2R w K - 0 1");
    const TMove oo{(unsigned char)Square("e1"), (unsigned char)Square("g1"), 0, 0};
    EXPECT_FALSE(Intact(castling, [&] { return castling.AnyFreeAroundBlackKingIfMove(oo); }));
    const TMove kingStep{(unsigned char)Square("e1"), (unsigned char)Square("d1"), 0, 0};
    EXPECT_TRUE(castling.AnyFreeAroundBlackKingIfMove(kingStep));
    // White without a legal move.
    TLineOfPlay stalemated("7k/8/8/8/8/1q6/8/K7 w - - 0 1", 10);
    EXPECT_TRUE(stalemated.Root().CanBlackKingMoveAfterAnyWhiteMove<true>());
    EXPECT_EQ((stalemated.Root().HowManyBlackFiguresCanMoveAfterFirstMove<true, 1, 2, false, 0, false>()), 2);
    // With one ply left the drive by checks is not tried.
    TChessboard last = NodeFromFen("7k/8/6K1/8/8/8/8/R7 w - - 0 1");
    last.m_nPliesLeft = 1;
    EXPECT_FALSE(last.CanBlackKingBeForcedToGoTo<false>((char)Square("h8")));
}

}  // namespace

// The doubtful-mate checks' form of the extended measure: the counts of the other form, and a
// black answer that interposed against a check also asks whether the flight squares lead
// anywhere.
TEST(KingRoom, DoubtfulChecksFormOfTheExtendedMeasure)
{
    struct TCase {
        const char* fen;
        unsigned char limit;
        signed char mode;
        int full, half;
    } const cases[] = {
        {"3k4/8/3K4/8/8/8/8/8 w - - 0 1", 3, -1, 2, 1},
        {"3k4/8/8/8/8/8/8/K7 w - - 0 1", 9, -1, 5, 4},
        // The knight on d4, undefended and attacked twice, counts as gone.
        {"7K/8/8/8/R2nk3/1N6/8/8 w - - 0 1", 3, 0, 6, 6},
        {"7K/8/8/8/R2nk3/8/8/8 w - - 0 1", 3, 0, 7, 7},
        {"8/8/8/8/4k3/8/8/K7 w - - 0 1", 3, 0, 8, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.HowManyFreeAroundBlackKingExt<true, false>(c.limit, c.mode); }), c.full);
        EXPECT_EQ(Intact(b, [&] { return b.HowManyFreeAroundBlackKingExt<true, true>(c.limit, c.mode); }), c.half);
    }
    // The bishop's check on the diagonal to e8 met by the knight on d7: the king's two flight
    // squares, d8 and f8, are dead ends.
    TLineOfPlay line("4k3/1K2pp2/1n5N/7N/8/1B6/8/8 w - - 0 1", 10);
    ASSERT_TRUE(line.Play("Bb3-a4"));
    ASSERT_TRUE(line.Play("Nb6-d7"));
    const TChessboard& b = line.Node();
    EXPECT_EQ(Intact(b, [&] { return b.HowManyFreeAroundBlackKingExt<false, false>(1, -1); }), 2);
    EXPECT_EQ(Intact(b, [&] { return b.HowManyFreeAroundBlackKingExt<true, false>(1, -1); }), 0);
}
