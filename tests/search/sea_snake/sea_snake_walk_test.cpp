// The white king's walk in a sea-snake configuration: the shortest path over a map of usable
// squares with its cuts, the safer first step, the black pawns worth taking near a path, the
// record fill with its tempo-losing triangles, the pendulum's place, and the problem's cache
// with its key normalisation.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_squares.h"
#include "chess/search/threads/thread_info.h"
#include "search/sea_snake/sea_snake_test_board.h"

namespace {

using sea_snake_test::Sq;
using TWalkBoard = sea_snake_test::TSnakeBoard;

// A map with the named squares at the value and every other square at `rest`.
struct TMap {
    signed char squares[64];
    explicit TMap(signed char rest = 1) { std::memset(squares, rest, sizeof squares); }
    TMap& Set(std::initializer_list<const char*> names, signed char value)
    {
        for (const char* n : names) squares[Sq(n)] = value;
        return *this;
    }
};

std::string PathText(const signed char* path, int length)
{
    std::string text;
    for (int i = 0; i < length && length != 255; ++i) {
        if (i) text += ' ';
        text += static_cast<char>('a' + (path[i] & 7));
        text += static_cast<char>('1' + (path[i] >> 3));
    }
    return text;
}

// Length and path of the plain search from one square to another.
std::pair<int, std::string> Walk(const TChessboard& board, const char* from, const char* to, const signed char* map,
                                 const TMapForcedDirections* forced = nullptr)
{
    signed char path[64];
    const int s = Sq(from), t = Sq(to);
    const int length = static_cast<unsigned char>(board.FindSeaSnakeShortestPathToTarget<false>(
        static_cast<unsigned char>(s & 7), static_cast<unsigned char>(s >> 3), static_cast<unsigned char>(t & 7),
        static_cast<unsigned char>(t >> 3), map, path, 0, forced, static_cast<signed char>(255)));
    return {length, PathText(path, length)};
}

TEST(SeaSnakeWalk, ShortestPathsFollowTheMapAndThePliesLeft)
{
    TWalkBoard open("7k/8/8/8/8/8/8/K7 w - - 0 1", 21);
    const TMap all;
    struct TCase {
        const char* name;
        const char *from, *to;
        TMap map;
        int plies;
        int length;
        const char* path;
    };
    const TCase cases[] = {
        {"start is the target", "c3", "c3", all, 21, 1, "c3"},
        {"diagonal first towards a square up the board", "a1", "c3", all, 21, 3, "a1 b2 c3"},
        {"on one rank the higher diagonal step comes first", "a1", "c1", all, 21, 3, "a1 b2 c1"},
        {"a target of availability 0 is never reached", "a1", "c3", TMap().Set({"c3"}, 0), 21, 255, ""},
        {"a detour round an unusable wall", "a1", "a3", TMap().Set({"a2", "b2"}, 0), 21, 5, "a1 b1 c2 b3 a3"},
        {"three plies left allow two king steps", "a1", "c1", all, 3, 3, "a1 b2 c1"},
        {"but not three", "a1", "d1", all, 3, 255, ""},
        {"one ply left still reaches a neighbour", "a1", "b1", all, 1, 2, "a1 b1"},
        // On one file the step towards the higher file comes first; the eighth rank has no pawn
        // above it, so -1 there is usable.
        {"availability -1 on the eighth rank", "a6", "a8", TMap().Set({"a8"}, -1), 21, 3, "a6 b7 a8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        open.board.m_nPliesLeft = static_cast<uint16_t>(c.plies);
        const auto [length, path] = Walk(open.board, c.from, c.to, c.map.squares);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(path, c.path);
    }
    // A quicker-mate search lifts the plies limit.
    open.board.m_nPliesLeft = 3;
    open.Info().m_nQuickerMateNesting = 1;
    EXPECT_EQ(Walk(open.board, "a1", "e1", all.squares).first, 5);
    open.Info().m_nQuickerMateNesting = 0;
}

TEST(SeaSnakeWalk, ASquareAttackedByABlackPawnIsEnteredOnlyAfterThePawn)
{
    // c3 (availability -1) is attacked by the pawn on d4: the walk takes the pawn first.
    TWalkBoard board("7k/8/8/8/3p4/8/8/K7 w - - 0 1", 21);
    const TMap map = TMap().Set({"c3"}, -1);
    const auto [length, path] = Walk(board.board, "a1", "c3", map.squares);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(path.substr(path.size() - 5), "d4 c3");
    // Without the pawn the square is usable at once.
    TWalkBoard empty("7k/8/8/8/8/8/8/K7 w - - 0 1", 21);
    EXPECT_EQ(Walk(empty.board, "a1", "c3", map.squares).first, 3);
}

TEST(SeaSnakeWalk, ForcedDirectionsAndTheWanderCut)
{
    TWalkBoard board("7k/8/8/8/8/8/8/K7 w - - 0 1", 21);
    // A corridor a1-a2-a3 whose middle square may only be left towards b3 (unusable).
    const TMap corridor = TMap(0).Set({"a1", "a2", "a3"}, 1);
    TMapForcedDirections forced;
    TCustomSetOfSquares<23> towardsB3;
    towardsB3.Clear();
    towardsB3.Insert(static_cast<unsigned char>(Sq("b3")));
    forced.m_mapDirections[static_cast<signed char>(Sq("a2"))] = towardsB3;
    EXPECT_EQ(Walk(board.board, "a1", "a3", corridor.squares).first, 3);
    EXPECT_EQ(Walk(board.board, "a1", "a3", corridor.squares, &forced).first, 255);

    // Two squares of a path two or more steps apart that touch: the path wandered back.
    const auto path = [](std::initializer_list<const char*> names) {
        std::vector<signed char> squares;
        for (const char* n : names) squares.push_back(static_cast<signed char>(Sq(n)));
        return squares;
    };
    const std::vector<signed char> straight = path({"a1", "a2", "a3", "a4"});
    const std::vector<signed char> back = path({"a1", "a2", "a3", "b2"});
    EXPECT_FALSE(TChessboard::AdjacentSquaresVisited(straight.data(), 4, nullptr));
    EXPECT_TRUE(TChessboard::AdjacentSquaresVisited(back.data(), 4, nullptr));
    TMapForcedDirections earlier;
    earlier.m_mapDirections[static_cast<signed char>(Sq("a1"))] = towardsB3;
    EXPECT_TRUE(TChessboard::AdjacentSquaresVisited(back.data(), 4, &earlier));  // a2 and b2 still touch
    earlier.m_mapDirections[static_cast<signed char>(Sq("a2"))] = towardsB3;
    EXPECT_FALSE(TChessboard::AdjacentSquaresVisited(back.data(), 4, &earlier));
}

TEST(SeaSnakeWalk, TheSaferFirstStepIsLegalAndAllowsNoCheck)
{
    // The knight on g4 guards f2; from d2 or e2 the king cannot be checked.
    TWalkBoard board("7k/8/8/8/6n1/8/8/4K3 w - - 0 1", 21);
    const auto first = [&board](const TMap& map) {
        signed char path[64];
        const int length = board.board.FindSeaSnakeShortestPathToTarget<true>(4, 0, 4, 2, map.squares, path, 0, nullptr,
                                                                                 static_cast<signed char>(255));
        EXPECT_EQ(length, 3);
        return PathText(path, 3);
    };
    const TMap all;
    EXPECT_EQ(Walk(board.board, "e1", "e3", all.squares).second, "e1 f2 e3");
    EXPECT_EQ(first(all), "e1 d2 e3");
    // A square of availability -1 is never offered.
    EXPECT_EQ(first(TMap().Set({"d2"}, -1)), "e1 e2 e3");
    // With fewer than two candidates the path stays as found.
    EXPECT_EQ(first(TMap().Set({"d2", "e2"}, 0)), "e1 f2 e3");
    EXPECT_EQ(board.board.m_arBoard[Sq("e1")], WK);  // the board is unchanged
}

TEST(SeaSnakeWalk, PawnsWorthCapturingNearAPath)
{
    // c4 is blocked by the knight below it; e5 can move; f5 stands behind f4 over an empty f3.
    TWalkBoard board("7k/8/8/4pp2/2p2p2/2N5/8/K7 w - - 0 1", 21);
    const signed char path[] = {static_cast<signed char>(Sq("d4")), static_cast<signed char>(Sq("e4"))};
    const auto worth = [&](const TMap& map) {
        TCustomSetOfSquares<23> result;
        result.Clear();
        const bool any = board.board.DoesPathContainPawnsWorthCapturing<false>(2, path, map.squares, result);
        std::string text;
        for (int i = 0; i < result.m_nCount; ++i) text += PathText(reinterpret_cast<const signed char*>(&result.m_arSquares[i]), 1) + " ";
        EXPECT_EQ(any, result.m_nCount != 0);
        return text;
    };
    EXPECT_EQ(worth(TMap()), "e5 f4 f5 ");
    EXPECT_EQ(worth(TMap().Set({"f5"}, 0)), "e5 f4 ");
}

// A record filled for the board's white king over a map, with the approach square.
TSeaSnakeAvailableSquares WalkRecord(const TChessboard& board, const TMap& map,
                                     const char* approach)
{
    TSeaSnakeAvailableSquares record;
    std::memcpy(record.m_arAvailable, map.squares, 64);
    board.FillTurnBackSquaresAndDistances(record, static_cast<signed char>(Sq(approach)));
    return record;
}

TEST(SeaSnakeRecordFill, DistancesNextSquaresAndTriangles)
{
    // Three usable squares round the approach square a1: a2 and b1 lie one step further, so
    // they are the turn-back squares of the triangle and a1 keeps its value.
    TWalkBoard board("7k/8/8/8/8/8/8/1K6 w - - 0 1", 21);
    TSeaSnakeAvailableSquares r = WalkRecord(board.board, TMap(0).Set({"a1", "a2", "b1"}, 1), "a1");
    EXPECT_EQ(r.m_setWhiteKingRange.m_nCount, 3);
    EXPECT_EQ(r.m_arDistance[Sq("a1")], 1);
    EXPECT_EQ(r.m_arNextSquare[Sq("a1")], Sq("a1"));
    EXPECT_EQ(r.m_arDistance[Sq("b1")], 2);
    EXPECT_EQ(r.m_arNextSquare[Sq("a2")], Sq("a1"));
    EXPECT_EQ(r.m_arAvailable[Sq("a1")], 1);
    EXPECT_EQ(r.m_arAvailable[Sq("a2")], 2);
    EXPECT_EQ(r.m_arAvailable[Sq("b1")], 2);
    EXPECT_EQ(r.m_arDistance[Sq("c3")], -1);

    // Approach b2: a1, a2 and b1 are equally far, so all three are marked; b2 stays.
    r = WalkRecord(board.board, TMap(0).Set({"a1", "a2", "b1", "b2"}, 1), "b2");
    for (const char* sq : {"a1", "a2", "b1"}) EXPECT_EQ(r.m_arAvailable[Sq(sq)], 2) << sq;
    EXPECT_EQ(r.m_arAvailable[Sq("b2")], 1);
}

TEST(SeaSnakeRecordFill, TheRangeEntersAPawnGuardedSquareOnlyThroughThePawn)
{
    // c3 (-1) is guarded by the pawn on d4. From a1 the region reaches c3 only through d4,
    // which here is unusable; with d4 usable c3 joins the region.
    TWalkBoard board("7k/8/8/8/3p4/8/8/K7 w - - 0 1", 21);
    const TMap blocked = TMap(0).Set({"a1", "b2"}, 1).Set({"c3"}, -1);
    TSeaSnakeAvailableSquares r = WalkRecord(board.board, blocked, "a1");
    EXPECT_FALSE(r.m_setWhiteKingRange.Contains(static_cast<unsigned char>(Sq("c3"))));
    TMap open = blocked;
    open.Set({"c2", "d3", "d4"}, 1);
    r = WalkRecord(board.board, open, "a1");
    EXPECT_TRUE(r.m_setWhiteKingRange.Contains(static_cast<unsigned char>(Sq("c3"))));
}

TEST(SeaSnakePendulum, TriangularPositionAndZigzaggingBishop)
{
    // Pendulum squares c3 (1) and h4 (2); the piece on d4 stands diagonally next to c3 on h4's
    // rank: a bishop there is found, a rook is not.
    TChessboard::TSeaSnakeInfo info = TChessboard::TSeaSnakeInfo::None();
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq("c3"));
    info.m_cPendulumSquare2 = static_cast<signed char>(Sq("h4"));
    info.m_cPendulumPiece = static_cast<signed char>(BB);
    TWalkBoard bishop("7k/8/8/8/3b4/8/8/K7 w - - 0 1", 21);
    EXPECT_EQ(bishop.board.TryGetTriangularPendulumPos<true>(info), Sq("d4"));
    info.m_cPendulumPiece = static_cast<signed char>(BR);
    TWalkBoard rook("7k/8/8/8/3r4/8/8/K7 w - - 0 1", 21);
    EXPECT_EQ(rook.board.TryGetTriangularPendulumPos<true>(info), -1);
    EXPECT_FALSE(rook.board.IsSnakeLikePendulum(info));

    // A bishop fenced into the a- and b-files zigzags over eight squares.
    TWalkBoard fenced("1b5k/2p5/8/2p5/8/2p5/8/b1n4K w - - 0 1", 21);
    TChessboard::TSeaSnakeInfo zigzag = TChessboard::TSeaSnakeInfo::None();
    zigzag.m_cPendulumSquare2 = static_cast<signed char>(Sq("a1"));
    zigzag.m_cPendulumSquare1 = static_cast<signed char>(Sq("b2"));
    zigzag.m_cPendulumPiece = static_cast<signed char>(BB);
    fenced.board.m_arBoard[Sq("b8")] = 0;  // the bishop stands on a1 only
    EXPECT_TRUE(fenced.board.IsSnakeLikePendulum(zigzag));
    EXPECT_EQ(zigzag.m_pendulumArea.m_nCount, 8);
    zigzag.m_bMateInTwoWithoutPendulum = true;
    EXPECT_FALSE(fenced.board.IsSnakeLikePendulum(zigzag));
    // On an open board the area spreads over three files and three ranks at once.
    TWalkBoard open("7k/8/8/8/3b4/8/8/K7 w - - 0 1", 21);
    TChessboard::TSeaSnakeInfo wide = zigzag;
    wide.m_bMateInTwoWithoutPendulum = false;
    wide.m_cPendulumSquare2 = static_cast<signed char>(Sq("d4"));
    wide.m_cPendulumSquare1 = static_cast<signed char>(Sq("e5"));
    EXPECT_FALSE(open.board.IsSnakeLikePendulum(wide));
}

TEST(SeaSnakeCache, KeysLeaveOutTheKingAndThePendulum)
{
    TWalkBoard first("7k/8/8/8/8/2b5/8/K7 w - - 0 1", 21);
    TChessboard::TSeaSnakeInfo& info = first.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare2 = static_cast<signed char>(Sq("c3"));
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq("e5"));
    info.m_cPendulumPiece = static_cast<signed char>(BB);
    info.m_cApproachSquare = static_cast<signed char>(Sq("d5"));
    TMapOfSeaSnakeAvailableSquares& cache = first.problem.m_seaSnakeAvailableSquares;
    const TMap map;
    cache.Insert<false>(&first.board, map.squares, info.m_cPendulumSquare2, info.m_cPendulumSquare1,
                        info.m_cApproachSquare, TMapForcedDirections());
    // The king on b1 and the bishop on e5: the same family.
    TChessboard other = first.board;
    other.m_arBoard[Sq("a1")] = 0, other.m_arBoard[Sq("b1")] = WK, other.m_posWhiteKing = TPos::FromSquare(1);
    other.m_arBoard[Sq("c3")] = 0, other.m_arBoard[Sq("e5")] = BB;
    EXPECT_NE(cache.Find(&other, info.m_cPendulumSquare2, info.m_cPendulumSquare1), nullptr);
    // The bishop on neither square nor next to one: the key keeps it, a family of its own.
    other.m_arBoard[Sq("e5")] = 0, other.m_arBoard[Sq("h6")] = BB;
    EXPECT_EQ(cache.Find(&other, info.m_cPendulumSquare2, info.m_cPendulumSquare1), nullptr);

    // Before the pendulum is known, a rook beside b on its rank is the half-blocked piece when
    // a lies on another rank off the rook's file; with a and b on one rank it stays.
    info = TChessboard::TSeaSnakeInfo::None();
    TWalkBoard rook("7k/8/8/8/8/8/5r2/K7 w - - 0 1", 21);
    TChessboardRegisterItem__<true> key;
    const auto normalised = [&](const char* a, const char* b) {
        std::memcpy(key.m_arBoard, rook.board.m_arBoard, 64);
        return TMapOfSeaSnakeAvailableSquares::RemoveWhiteKingAndHalfBlocked(
            key, static_cast<signed char>(Sq(a)), static_cast<signed char>(Sq(b)), &rook.board);
    };
    EXPECT_TRUE(normalised("e4", "e2"));
    EXPECT_EQ(key.m_arBoard[Sq("f2")], 0);
    EXPECT_EQ(key.m_arBoard[Sq("a1")], 0);  // the white king is always off
    EXPECT_FALSE(normalised("c2", "e2"));
    EXPECT_EQ(key.m_arBoard[Sq("f2")], BR);
    // A black piece other than a pawn on a or b itself is taken off first.
    EXPECT_TRUE(normalised("f2", "e2"));
    EXPECT_EQ(key.m_arBoard[Sq("f2")], 0);
}

TEST(SeaSnakeCache, FindExtendsAKingsRecordAndInsertReplacesOnlyWhatItMay)
{
    // Two separate regions; the approach square b2 lies in the king's.
    TWalkBoard board("7k/8/8/8/8/8/8/K7 w - - 0 1", 21);
    TMapOfSeaSnakeAvailableSquares& cache = board.problem.m_seaSnakeAvailableSquares;
    const TMap map = TMap(0).Set({"a1", "a2", "b1", "b2", "g1", "h1", "g2", "h2"}, 1);
    const signed char b2 = static_cast<signed char>(Sq("b2"));
    board.Info().m_seaSnakeInfo.m_cApproachSquare = b2;
    cache.Insert<false>(&board.board, map.squares, -1, -1, b2, TMapForcedDirections());
    const TSeaSnakeAvailableSquares* near = cache.Find(&board.board, -1, -1);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->m_setWhiteKingRange.m_nCount, 4);
    EXPECT_FALSE(near->m_bProvisional);

    // The king in the other region: the record comes back extended, the one handed out before
    // stays as it was; a second look-up changes nothing.
    TChessboard far = board.board;
    far.m_arBoard[Sq("a1")] = 0, far.m_arBoard[Sq("h1")] = WK, far.m_posWhiteKing = TPos::FromSquare(7);
    const TSeaSnakeAvailableSquares* extended = cache.Find(&far, -1, -1);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->m_setWhiteKingRange.m_nCount, 8);
    EXPECT_EQ(extended->m_arDistance[Sq("h1")], -1);  // no way to the approach square
    EXPECT_EQ(extended->m_arDistance[Sq("a2")], 2);
    EXPECT_EQ(near->m_setWhiteKingRange.m_nCount, 4);
    EXPECT_EQ(cache.Find(&far, -1, -1), extended);
    EXPECT_EQ(cache.size(), 1u);

    // A record that is not provisional stays under Insert<false>; Insert<true> replaces it.
    const TMap other = TMap(map).Set({"e5"}, 1);
    cache.Insert<false>(&board.board, other.squares, -1, -1, b2, TMapForcedDirections());
    EXPECT_EQ(cache.Find(&board.board, -1, -1)->m_arAvailable[Sq("e5")], 0);
    cache.Insert<true>(&board.board, other.squares, -1, -1, b2, TMapForcedDirections());
    EXPECT_EQ(cache.Find(&board.board, -1, -1)->m_arAvailable[Sq("e5")], 1);

    // Filled with 8 plies left the record is provisional, and Insert<false> rebuilds it.
    TWalkBoard shallow("7k/8/8/8/8/8/p7/K7 w - - 0 1", 7);
    TMapOfSeaSnakeAvailableSquares& shallowCache = shallow.problem.m_seaSnakeAvailableSquares;
    shallowCache.Insert<false>(&shallow.board, map.squares, -1, -1, b2, TMapForcedDirections());
    EXPECT_TRUE(shallowCache.Find(&shallow.board, -1, -1)->m_bProvisional);
    shallowCache.Insert<false>(&shallow.board, other.squares, -1, -1, b2, TMapForcedDirections());
    EXPECT_EQ(shallowCache.Find(&shallow.board, -1, -1)->m_arAvailable[Sq("e5")], 1);
}

// A look-up that extends a record walks the king's new region and tries its safer first steps
// on the board's next slots of the node stack, after a pass of Black's. Those slots hold the
// caller's line, and the pass clears the repetition mark of its ply: both come back unchanged.
TEST(SeaSnakeCache, AnExtendingLookUpLeavesTheNextSlotsAndTheRepetitionMark)
{
    // Black to move. The record is made with the king on a1, away from the region of the
    // approach square g3; with the king on h1 the look-up extends it over that region.
    TWalkBoard board("7k/8/8/8/8/8/8/K7 b - - 0 1", 20);
    TMapOfSeaSnakeAvailableSquares& cache = board.problem.m_seaSnakeAvailableSquares;
    const TMap map = TMap(0)
                         .Set({"a1", "a2"}, 1)
                         .Set({"e1", "f1", "g1", "h1", "e2", "f2", "g2", "h2", "e3", "f3", "g3", "h3"}, 1);
    const signed char g3 = static_cast<signed char>(Sq("g3"));
    board.Info().m_seaSnakeInfo.m_cApproachSquare = g3;
    cache.Insert<false>(&board.board, map.squares, -1, -1, g3, TMapForcedDirections());
    TChessboard far = board.board;
    far.m_arBoard[Sq("a1")] = 0, far.m_arBoard[Sq("h1")] = WK, far.m_posWhiteKing = TPos::FromSquare(7);

    // The line below the board: the position after an answer and the one after it.
    TChessboard* slots = &board.stack->m_pBoards[19];
    for (int i = 0; i < 2; ++i) {
        slots[i] = board.board;
        slots[i].m_lastMove = TMove{static_cast<unsigned char>(10 + i), 18, 0, 0};
        slots[i].m_nPliesLeft = static_cast<uint16_t>(18 + i);
    }
    unsigned char before[2 * sizeof(TChessboard)];
    std::memcpy(before, static_cast<const void*>(slots), sizeof before);
    board.Info().m_arRepetitionDepth[19] = 7;

    const TSeaSnakeAvailableSquares* extended = cache.Find(&far, -1, -1);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->m_arDistance[Sq("e1")], 3);
    EXPECT_EQ(std::memcmp(before, static_cast<const void*>(slots), sizeof before), 0);
    EXPECT_EQ(board.Info().m_arRepetitionDepth[19], 7);
}

// A record whose walks a stop cut short is never stored or handed out as complete; with the
// stop withdrawn the same calls store and extend as usual.
TEST(SeaSnakeCache, AFillCutByAStopIsNeitherStoredNorPublished)
{
    TWalkBoard board("7k/8/8/8/8/8/8/K7 w - - 0 1", 21);
    TMapOfSeaSnakeAvailableSquares& cache = board.problem.m_seaSnakeAvailableSquares;
    const TMap map = TMap(0).Set({"a1", "a2", "b1", "b2", "g1", "h1", "g2", "h2"}, 1);
    const signed char b2 = static_cast<signed char>(Sq("b2"));
    board.Info().m_seaSnakeInfo.m_cApproachSquare = b2;
    const auto stop = [&](bool on) { board.problem.m_nStopLevel = on ? 3 : 0; };

    stop(true);
    cache.Insert<false>(&board.board, map.squares, -1, -1, b2, TMapForcedDirections());
    cache.Insert<true>(&board.board, map.squares, -1, -1, b2, TMapForcedDirections());
    EXPECT_TRUE(cache.empty());
    stop(false);
    cache.Insert<false>(&board.board, map.squares, -1, -1, b2, TMapForcedDirections());
    const TSeaSnakeAvailableSquares* near = cache.Find(&board.board, -1, -1);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->m_arDistance[Sq("a2")], 2);

    // The king outside the range during a stop: no extension is published.
    TChessboard far = board.board;
    far.m_arBoard[Sq("a1")] = 0, far.m_arBoard[Sq("h1")] = WK, far.m_posWhiteKing = TPos::FromSquare(7);
    stop(true);
    EXPECT_EQ(cache.Find(&far, -1, -1), nullptr);
    stop(false);
    const TSeaSnakeAvailableSquares* extended = cache.Find(&far, -1, -1);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->m_setWhiteKingRange.m_nCount, 8);
    EXPECT_EQ(cache.Find(&board.board, -1, -1), extended);
}

// A free neighbour of a square is approachable only when the white king can walk to it over
// the available squares (or stands on it).
TEST(SeaSnakeWalk, AnApproachableNeighbourIsOneTheKingReaches)
{
    TWalkBoard board("7k/8/8/8/8/8/8/K7 w - - 0 1", 21);
    const TMap open;
    const TMap walled(0);
    EXPECT_EQ(board.board.GetApproachableNeighbour(static_cast<signed char>(Sq("e5")), open.squares), Sq("d4"));
    EXPECT_EQ(board.board.GetApproachableNeighbour(static_cast<signed char>(Sq("e5")), walled.squares), -1);
    EXPECT_EQ(board.board.GetApproachableNeighbour(static_cast<signed char>(Sq("b2")), walled.squares), Sq("a1"));
}

}  // namespace
