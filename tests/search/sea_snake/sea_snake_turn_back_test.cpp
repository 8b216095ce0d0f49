// The turn-back square of the white king's walk: the triangle test and the walk before it,
// the availability map with its controlling pieces, the depth limit by the plies left, the
// phase test of the move generator, and the controlling pieces followed through a line.

#include <gtest/gtest.h>

#include <cstring>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_squares.h"
#include "chess/search/threads/thread_info.h"
#include "search/sea_snake/sea_snake_test_board.h"

namespace {

using sea_snake_test::Sq;
using sea_snake_test::TSnakeBoard;

// A record with the named squares usable (every other square not) and distances equal to the
// king walk to the approach square, both ends counted.
TSeaSnakeAvailableSquares Record(std::initializer_list<const char*> usable, const char* approach)
{
    TSeaSnakeAvailableSquares r;
    std::memset(r.m_arAvailable, 0, sizeof r.m_arAvailable);
    const int a = Sq(approach);
    for (const char* n : usable) {
        const int s = Sq(n);
        r.m_arAvailable[s] = 1;
        const int df = (s & 7) - (a & 7), dr = (s >> 3) - (a >> 3);
        r.m_arDistance[s] = static_cast<signed char>(1 + std::max(std::abs(df), std::abs(dr)));
    }
    return r;
}

signed char TurnBack(const TChessboard& board, int depth, const char* from, const TSeaSnakeAvailableSquares& r,
                     const char* origin, signed char* first = nullptr)
{
    const TCustomSetOfSquares<64> visited{};
    return board.FindTurnBackSquare(static_cast<uint16_t>(depth), static_cast<signed char>(Sq(from)), &r, visited,
                                    static_cast<signed char>(Sq(origin)), first);
}

TEST(SeaSnakeTurnBack, TheTriangleTestAndTheWalkBeforeIt)
{
    TSnakeBoard b("k7/8/8/8/8/8/8/7K w - - 0 1", 21);
    struct TCase {
        const char* name;
        TSeaSnakeAvailableSquares record;
        int depth;
        const char *from, *origin;
        int found;     // -1: none
        int first;     // the first step reported
    };
    const TCase cases[] = {
        // a2 and b1 are both orthogonal to a1 and equally far: the earlier, a2, is taken.
        {"the first of equal candidates", Record({"a1", "a2", "b1", "b2"}, "a1"), 1, "a1", "a1", Sq("a2"), Sq("a2")},
        // Without a2 the diagonal b2 names its third square b1, and b1 is the candidate.
        {"a diagonal neighbour names its third square", Record({"a1", "b1", "b2"}, "a1"), 1, "a1", "a1", Sq("b1"),
         Sq("b1")},
        {"two usable squares make no triangle", Record({"a1", "a2"}, "a1"), 1, "a1", "a1", -1, -1},
        // The origin is never a neighbour taken (a1 below a2), but the diagonal b1 names its
        // third square, and that may be the origin.
        {"a diagonal neighbour may name the origin", Record({"a1", "a2", "b1"}, "a1"), 1, "a2", "a1", Sq("a1"),
         Sq("a1")},
        // The triangle lies two steps away along the corridor a1-a2-a3-b3-b4 (b3, b4, a4).
        {"a walk of two steps finds the triangle", Record({"a1", "a2", "a3", "a4", "b4"}, "a1"), 3, "a1", "a1",
         Sq("a4"), Sq("a2")},
        {"one step short of it finds none", Record({"a1", "a2", "a3", "a4", "b4"}, "a1"), 1, "a1", "a1", -1, -1},
    };
    for (const TCase& c : cases) {
        signed char first = -1;
        EXPECT_EQ(TurnBack(b.board, c.depth, c.from, c.record, c.origin, &first), c.found) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
    }
}

TEST(SeaSnakeTurnBack, TheWalkObeysForcedDirectionsAndStops)
{
    TSnakeBoard b("k7/8/8/8/8/8/8/7K w - - 0 1", 21);
    TSeaSnakeAvailableSquares r = Record({"a1", "a2", "a3", "a4", "b4", "b1"}, "a1");
    // From a1 the king may only step to b1, and from there only back up to a2, where the
    // diagonal b1 closes the triangle on a1.
    r.m_mapForcedDirections.m_mapDirections[static_cast<signed char>(Sq("a1"))].Insert(
        static_cast<unsigned char>(Sq("b1")));
    EXPECT_EQ(TurnBack(b.board, 3, "a1", r, "a1"), Sq("a1"));
    r.m_mapForcedDirections.m_mapDirections.clear();
    EXPECT_EQ(TurnBack(b.board, 3, "a1", r, "a1"), Sq("a4"));
    // A stop for all threads ends every level at once.
    b.problem.m_shStopThread = TProblem::ALL_THREADS;
    b.problem.m_nStopLevel = 3;
    EXPECT_EQ(TurnBack(b.board, 3, "a1", r, "a1"), -1);
    b.problem.m_nStopLevel = 0;
}

// Black's king a8 is walled in by its pawn a7, White's pawn a6 and White's bishop: Black has
// no move, so every free square away from the black king is available.
TEST(SeaSnakeTurnBack, TheAvailabilityMapAndTheDepthLimit)
{
    TSnakeBoard b("k7/p7/P7/4B3/8/8/8/4K3 w - - 0 1", 21);
    TChessboard::TSeaSnakeInfo info = TChessboard::TSeaSnakeInfo::None();
    info.m_cApproachSquare = static_cast<signed char>(Sq("c3"));
    TMapForcedDirections directions;
    TCustomSetOfSquares<64> unused{};
    TChessboard::TSeaSnakeInfoEx ex = b.board.LookForTurnBackSquare<false, 0>(info, unused, directions);
    EXPECT_EQ(ex.m_availability[Sq("c3")], 1);
    EXPECT_EQ(ex.m_availability[Sq("g2")], 1);
    EXPECT_EQ(ex.m_availability[Sq("e5")], 0);  // the white bishop
    EXPECT_EQ(ex.m_availability[Sq("b7")], 0);  // next to the black king
    EXPECT_EQ(ex.m_cPathLength, 0);
    // At depth 1 from c3 the diagonal b2 comes first and names c2.
    EXPECT_EQ(info.m_cTurnBackSquare, Sq("c2"));
    EXPECT_FALSE(b.problem.m_seaSnakeAvailableSquares.empty());

    // The controlling variant makes the controlling pieces' squares available untested.
    b.problem.m_seaSnakeTurnBackMaps[static_cast<char>(Sq("e5"))] = {};
    ex = b.board.LookForTurnBackSquare<true, 0>(info, unused, directions);
    EXPECT_EQ(ex.m_availability[Sq("e5")], 1);

    // With three plies left only the triangle at the approach square is tried; with one ply
    // left nothing is searched and the square stays as it was.
    TSnakeBoard three("k7/p7/P7/4B3/8/8/8/4K3 w - - 0 1", 3);
    info.m_cTurnBackSquare = static_cast<signed char>(Sq("h1"));
    three.board.LookForTurnBackSquare<false, 0>(info, unused, directions);
    EXPECT_EQ(info.m_cTurnBackSquare, Sq("c2"));
    TSnakeBoard one("k7/p7/P7/4B3/8/8/8/4K3 w - - 0 1", 1);
    info.m_cTurnBackSquare = static_cast<signed char>(Sq("h1"));
    one.board.LookForTurnBackSquare<false, 0>(info, unused, directions);
    EXPECT_EQ(info.m_cTurnBackSquare, Sq("h1"));

    // Without an approach square no square is read at -1 and none is found.
    info = TChessboard::TSeaSnakeInfo::None();
    TSnakeBoard none("k7/p7/P7/4B3/8/8/8/4K3 w - - 0 1", 21);
    none.board.LookForTurnBackSquare<false, 0>(info, unused, directions);
    EXPECT_EQ(info.m_cTurnBackSquare, -1);
}

// With the white king on d6 Black's knight h2 has a move that only the king's step to c7
// answers (Black must then move back): d6 is safe with the forced direction c7. It becomes
// available, with c7 stored as its forced direction, when the king reaches the approach square
// from c7 (c6 next to it); with the approach square e1 no path leads there from c7 and d6 stays
// unavailable.
TEST(SeaSnakeTurnBack, ASquareWithAForcedDirectionIsAvailableWhenTheDirectionLeadsToTheApproach)
{
    struct TCase {
        const char* approach;
        bool available;
    } const cases[] = {{"c6", true}, {"e1", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.approach);
        TSnakeBoard b("k7/5PP1/8/8/p1B5/4p3/4K2n/8 w - - 0 1", 21);
        TChessboard::TSeaSnakeInfo info = TChessboard::TSeaSnakeInfo::None();
        info.m_cApproachSquare = static_cast<signed char>(Sq(c.approach));
        TMapForcedDirections directions;
        TCustomSetOfSquares<64> unused{};
        const TChessboard::TSeaSnakeInfoEx ex = b.board.LookForTurnBackSquare<false, 0>(info, unused, directions);
        EXPECT_EQ(ex.m_availability[Sq("d6")], c.available ? 1 : 0);
        const auto& stored = directions.m_mapDirections;
        ASSERT_EQ(stored.size(), c.available ? 1u : 0u);
        if (c.available) {
            ASSERT_EQ(stored.begin()->first, Sq("d6"));
            ASSERT_EQ(stored.begin()->second.m_nCount, 1);
            EXPECT_EQ(stored.begin()->second[0], Sq("c7"));
        }
    }
}

TEST(SeaSnakeTurnBack, ThePhaseWithoutARecordIsAParity)
{
    // Pendulum square 1 empty (phase bit 0), the king two steps from the approach square.
    struct TCase {
        int plies;
        bool turnBack;
    } cases[] = {{5, true}, {7, true}, {3, true}, {21, true}};
    for (const TCase& c : cases) {
        TSnakeBoard b("k7/8/8/8/8/8/8/4K3 w - - 0 1", c.plies);
        TChessboard::TSeaSnakeInfo& info = b.Info().m_seaSnakeInfo;
        info.m_cPendulumSquare2 = static_cast<signed char>(Sq("h5"));
        info.m_cPendulumSquare1 = static_cast<signed char>(Sq("h4"));
        info.m_cApproachSquare = static_cast<signed char>(Sq("g3"));
        bool pawn = false;
        signed char next = 99;
        EXPECT_EQ(b.board.IsSeaSnakePhaseForTurnBack(nullptr, -1, pawn, &next), c.turnBack) << c.plies;
        EXPECT_EQ(next, 99);  // no record: nothing reported
    }
    // One step away the parity turns.
    TSnakeBoard near("k7/8/8/8/8/8/5K2/8 w - - 0 1", 5);
    TChessboard::TSeaSnakeInfo& info = near.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq("h4"));
    info.m_cApproachSquare = static_cast<signed char>(Sq("g3"));
    bool pawn = false;
    EXPECT_FALSE(near.board.IsSeaSnakePhaseForTurnBack(nullptr, -1, pawn, nullptr));
}

TEST(SeaSnakeTurnBack, TheKingOnTheApproachSquareAttacksThePendulum)
{
    // The black bishop stands on pendulum square 1 and the king on the approach square: the
    // king goes on to pendulum square 1.
    TSnakeBoard b("k7/8/8/8/7b/6K1/8/8 w - - 0 1", 21);
    TChessboard::TSeaSnakeInfo& info = b.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare2 = static_cast<signed char>(Sq("g5"));
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq("h4"));
    info.m_cApproachSquare = static_cast<signed char>(Sq("g3"));
    info.m_cPendulumPiece = static_cast<signed char>(BB);
    bool pawn = false;
    signed char next = -1;
    EXPECT_FALSE(b.board.IsSeaSnakePhaseForTurnBack(nullptr, static_cast<signed char>(Sq("h4")), pawn, &next));
    EXPECT_EQ(next, Sq("h4"));
}

TEST(SeaSnakeTurnBack, ControllingPiecesAreFollowedThroughTheLine)
{
    // Be5-d4 Ka8xb7 2. Bd4-c5: the bishop ends on c5, the knight is gone, the king stays
    // (the pawn h2 keeps the material enough for a mate).
    TSnakeBoard b("k7/1N6/8/4B3/8/8/7P/4K3 w - - 0 1", 21);
    auto& maps = b.problem.m_seaSnakeTurnBackMaps;
    TCustomSetOfSquares<23> squares{};
    b.board.GetCurrentPositionsOfControllingPieces(squares);
    EXPECT_EQ(squares.m_nCount, 0);  // no controlling pieces

    for (const char* s : {"e5", "b7", "e1"}) maps[static_cast<char>(Sq(s))] = {};
    TChessboard l1, l2, l3;
    TChessboard* c1 = b.board.MakeChildCopy(l1);
    TMove bishop1{(unsigned char)Sq("e5"), (unsigned char)Sq("d4"), 0, 0};
    ASSERT_TRUE((c1->MakeWhiteMove<0, false, false>(bishop1)));
    TChessboard* c2 = c1->MakeChildCopy(l2);
    TMove take{(unsigned char)Sq("a8"), (unsigned char)Sq("b7"), 0, 0};
    ASSERT_GT((c2->MakeBlackMove<0, false, false>(take, false)), 0);
    TChessboard* c3 = c2->MakeChildCopy(l3);
    TMove bishop2{(unsigned char)Sq("d4"), (unsigned char)Sq("c5"), 0, 0};
    ASSERT_TRUE((c3->MakeWhiteMove<0, false, false>(bishop2)));

    squares.Clear();
    c3->GetCurrentPositionsOfControllingPieces(squares);
    EXPECT_EQ(squares.m_nCount, 2);
    EXPECT_TRUE(squares.Contains(static_cast<unsigned char>(Sq("c5"))));
    EXPECT_TRUE(squares.Contains(static_cast<unsigned char>(Sq("e1"))));

    // With chosen first moves the analysed position is the one after White's first move.
    b.problem.m_seaSnakeOnlyAfter.insert(TMove{(unsigned char)Sq("e5"), (unsigned char)Sq("d4"), 0, 0});
    maps.clear();
    maps[static_cast<char>(Sq("d4"))] = {};
    squares.Clear();
    c3->GetCurrentPositionsOfControllingPieces(squares);
    EXPECT_EQ(squares.m_nCount, 1);
    EXPECT_TRUE(squares.Contains(static_cast<unsigned char>(Sq("c5"))));
}

}  // namespace
