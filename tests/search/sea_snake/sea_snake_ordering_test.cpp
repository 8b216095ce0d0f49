// The order of White's moves in the sea-snake manoeuvre, the king-walk measures it rests on,
// and the small searches for a mate or a forced return of a black figure that got loose.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"
#include "search/sea_snake/sea_snake_test_board.h"

namespace {

using sea_snake_test::Sq;
using sea_snake_test::TSnakeBoard;

signed char SignedSq(const char* name)
{
    return static_cast<signed char>(Sq(name));
}

void ConfigureOrdering(TSnakeBoard& b, const char* two, const char* one, const char* approach,
                       unsigned char piece)
{
    TChessboard::TSeaSnakeInfo& info = b.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare2 = SignedSq(two);
    info.m_cPendulumSquare1 = SignedSq(one);
    info.m_cApproachSquare = SignedSq(approach);
    info.m_cPendulumPiece = static_cast<signed char>(piece);
    b.board.m_nSpecialHeuristics |= TChessboard::SH_SEASNAKE;
    b.board.m_nHeuristicsParams = b.board.CalcHeuristicsParams<false>();
}

// Marks the black pawn on `square` as held by the no-advance mark when `held` (the piece counts
// leave such a pawn out), and caches `map` as the record of the position with that pawn one
// square down, under the configured pendulum and approach squares.
void CachePawnOneStepDown(TSnakeBoard& b, const char* square, bool held, const signed char* map)
{
    const int from = Sq(square), to = from - 8;
    const unsigned char pawn = held ? static_cast<unsigned char>(BP | BLACK_PAWN_NO_ADVANCE) : BP;
    if (held) --b.board.m_arPieceCount[TChessboard::PC_BP];
    const TChessboard::TSeaSnakeInfo& info = b.Info().m_seaSnakeInfo;
    b.board.m_arBoard[from] = 0;
    b.board.m_arBoard[to] = pawn;
    b.problem.m_seaSnakeAvailableSquares.Insert<false>(&b.board, map, info.m_cPendulumSquare2, info.m_cPendulumSquare1,
                                                       info.m_cApproachSquare, TMapForcedDirections());
    b.board.m_arBoard[to] = 0;
    b.board.m_arBoard[from] = pawn;
}

// The legal White moves of the node, ranked by one of the sorters.
struct TRanked {
    TMove moves[kSideMoves];
    unsigned char count = 0;
    int RankingOf(const char* from, const char* to) const
    {
        for (unsigned char i = 0; i < count; ++i)
            if (moves[i].from == Sq(from) && moves[i].to == Sq(to)) return moves[i].ranking;
        ADD_FAILURE() << from << "-" << to << " not listed";
        return 1000;
    }
    std::string First() const
    {
        if (!count) return "";
        const int f = moves[0].from, t = moves[0].to;
        return std::string{char('a' + (f & 7)), char('1' + (f >> 3)), char('a' + (t & 7)), char('1' + (t >> 3))};
    }
};

TRanked Rank(TChessboard& board, bool legacy, signed char a, signed char b, signed char c, const signed char* table)
{
    TRanked r;
    const unsigned char n = mate_search::GenerateWhiteMoves(board, r.moves);
    r.count = legacy ? board.SortMovesForSeaSnake_Legacy(n, r.moves, a, b, c, table, -1, false)
                     : board.SortMovesForSeaSnake(n, r.moves, a, b, c, table, -1, false);
    EXPECT_EQ(r.count, n);
    for (unsigned char i = 1; i < r.count; ++i) EXPECT_LE(r.moves[i - 1].ranking, r.moves[i].ranking);
    return r;
}

// King d1, pawn d2, knight f1; the king's target e2, the approach square e3. Rankings on a
// table without any available square are the plain keys d(T, B) + 8 d(T, A); a white pawn move
// comes first; an available square takes 20 off the key.
TEST(SeaSnakeOrdering, KeysPawnMovesAndAvailableSquares)
{
    for (const bool legacy : {false, true}) {
        TSnakeBoard b("7k/8/8/8/8/8/3P4/3K1N2 w - - 0 1", 15);
        ConfigureOrdering(b, "g7", "h6", "e3", BB);
        signed char none[64] = {};
        const TRanked plain = Rank(b.board, legacy, SignedSq("e2"), SignedSq("e3"), -1, none);
        EXPECT_EQ(plain.RankingOf("d2", "d3"), legacy ? -128 : -127);
        EXPECT_EQ(plain.RankingOf("d2", "d4"), legacy ? -128 : -127);
        EXPECT_EQ(plain.RankingOf("d1", "e2"), 1);
        EXPECT_EQ(plain.RankingOf("d1", "e1"), 10);
        EXPECT_EQ(plain.RankingOf("d1", "c1"), 18);
        EXPECT_EQ(plain.RankingOf("f1", "e3"), 8);
        EXPECT_EQ(plain.RankingOf("f1", "h2"), 27);

        signed char open[64] = {};
        open[Sq("e2")] = open[Sq("e3")] = 1;
        const TRanked bonus = Rank(b.board, legacy, SignedSq("e2"), SignedSq("e3"), -1, open);
        EXPECT_EQ(bonus.RankingOf("d1", "e2"), -19);
        EXPECT_EQ(bonus.RankingOf("f1", "e3"), -12);
        EXPECT_EQ(bonus.RankingOf("d1", "e1"), 10);
    }
}

// The king's step to the second target close to pendulum square 1: with no black pawn to
// fetch it comes first at once (the older form gives it -128 whoever moves there).
TEST(SeaSnakeOrdering, StepToTheSecondTargetNearThePendulum)
{
    for (const bool legacy : {false, true}) {
        TSnakeBoard b("7k/8/8/8/8/8/8/3K4 w - - 0 1", 15);
        ConfigureOrdering(b, "f4", "f3", "e3", BB);
        signed char table[64] = {};
        table[Sq("e2")] = table[Sq("e3")] = 1;
        const TRanked r =
            Rank(b.board, legacy, SignedSq("e3"), SignedSq("e3"), SignedSq("e2"), table);
        EXPECT_EQ(r.RankingOf("d1", "e2"), legacy ? -128 : -127);
        EXPECT_EQ(r.First(), "d1e2");
    }
}

// A capture of a counting black pawn by a white figure puts every capture of a black pawn by a
// white piece just before the best move (-128 when that is already -128); in the release
// phase a pawn that does not guard the approach square does not count.
TEST(SeaSnakeOrdering, CapturesOfCountingBlackPawns)
{
    signed char none[64] = {};
    {
        TSnakeBoard b("7k/8/8/8/3p4/1N2P3/8/K7 w - - 0 1", 15);
        ConfigureOrdering(b, "g7", "h6", "h3", BB);
        const TRanked r = Rank(b.board, false, SignedSq("h3"), SignedSq("h3"), -1, none);
        EXPECT_EQ(r.RankingOf("b3", "d4"), -128);
        EXPECT_EQ(r.RankingOf("e3", "d4"), -128);
        EXPECT_EQ(r.RankingOf("e3", "e4"), -127);
    }
    {
        TSnakeBoard b("7k/8/8/8/3p4/1N2P3/8/K7 w - - 0 1", 15);
        ConfigureOrdering(b, "g7", "h6", "h3", BB);
        b.board.m_wState |= TChessboard::SEASNAKE_STATE_RELEASED;
        const TRanked r = Rank(b.board, false, SignedSq("h3"), SignedSq("h3"), -1, none);
        EXPECT_EQ(r.RankingOf("e3", "d4"), -127);
        EXPECT_EQ(r.RankingOf("b3", "d4"), 4 + 8 * 4);
    }
}

// A black pawn held by the no-advance mark on a pendulum square is taken as a pawn: its capture
// by a figure counts as a pawn capture and comes just before the best move, not at the
// pendulum's rank.
TEST(SeaSnakeOrdering, AHeldPawnOnAPendulumSquareIsTakenAsAPawn)
{
    TSnakeBoard b("7k/8/8/8/3p4/1N2P3/8/K7 w - - 0 1", 15);
    ConfigureOrdering(b, "d4", "h6", "h3", BB);
    b.board.m_arBoard[Sq("d4")] = static_cast<unsigned char>(BP | BLACK_PAWN_NO_ADVANCE);
    --b.board.m_arPieceCount[TChessboard::PC_BP];
    signed char none[64] = {};
    const TRanked r = Rank(b.board, false, SignedSq("h3"), SignedSq("h3"), -1, none);
    EXPECT_EQ(r.RankingOf("b3", "d4"), -128);
    EXPECT_EQ(r.RankingOf("e3", "d4"), -128);
}

// When the leading moves tie, one after which Black can give check goes one place back.
TEST(SeaSnakeOrdering, TiedLeadersAfterWhichBlackChecksGoBack)
{
    TSnakeBoard b("7k/8/8/4n3/8/8/8/K7 w - - 0 1", 15);
    ConfigureOrdering(b, "g7", "h6", "h3", BB);
    signed char none[64] = {};
    const TRanked r = Rank(b.board, false, -1, -1, -1, none);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.RankingOf("a1", "b1"), 54);
    EXPECT_EQ(r.RankingOf("a1", "b2"), 55);
    EXPECT_EQ(r.First(), "a1b1");
    // A single move keeps its key and the list its length.
    TSnakeBoard one("7k/8/8/8/8/8/8/K7 w - - 0 1", 15);
    ConfigureOrdering(one, "g7", "h6", "h3", BB);
    TMove single{static_cast<unsigned char>(Sq("a1")), static_cast<unsigned char>(Sq("b1")), 0, 0};
    EXPECT_EQ(one.board.SortMovesForSeaSnake(1, &single, -1, -1, -1, none, -1, false), 1);
    EXPECT_EQ(single.ranking, 54);
    EXPECT_EQ(one.board.SortMovesForSeaSnake(0, &single, -1, -1, -1, none, -1, false), 0);
}

// A king step that brings the king nearer to a black pawn it may fetch is ranked by the length
// of the way left; a step after which the way is as long as before is a candidate only for the
// older sorter.
TEST(SeaSnakeOrdering, KingStepsTowardsACapturablePawn)
{
    struct TCase {
        bool legacy;
        int nearer, asFar;  // rankings of Ke1-e2 (way 3) and Ke1-d1 (way 4, as from e1)
    };
    for (const TCase& c : {TCase{false, 3 - 126, 7 + 8 * 7 - 20}, TCase{true, 3 - 127, 4 - 127}}) {
        TSnakeBoard b("7k/8/8/4p3/8/8/8/4K3 w - - 0 1", 15);
        ConfigureOrdering(b, "g7", "h6", "h3", BB);
        signed char table[64];
        std::memset(table, 1, sizeof table);
        const TRanked r = Rank(b.board, c.legacy, SignedSq("h8"), SignedSq("h8"), -1, table);
        EXPECT_EQ(r.RankingOf("e1", "e2"), c.nearer) << c.legacy;
        EXPECT_EQ(r.RankingOf("e1", "d1"), c.asFar) << c.legacy;
    }
}

// A king step towards a pawn that can step down to a square the king may use in the position
// after that step comes first (-128); a pawn held by the no-advance mark never steps down, so
// the step is only ranked by the way left, even when the cache knows the position the step
// would give.
TEST(SeaSnakeOrdering, KingStepsTowardsAPawnThatCanComeIntoReach)
{
    for (const bool held : {false, true}) {
        TSnakeBoard b("7k/8/8/4p3/8/8/8/4K3 w - - 0 1", 15);
        ConfigureOrdering(b, "g7", "h6", "h3", BB);
        signed char table[64];
        std::memset(table, 1, sizeof table);
        CachePawnOneStepDown(b, "e5", held, table);
        const TRanked r = Rank(b.board, false, SignedSq("h8"), SignedSq("h8"), -1, table);
        EXPECT_EQ(r.RankingOf("e1", "e2"), held ? 3 - 126 : -128) << held;
    }
}

// The nearest black pawn the king may fetch, from the cached record of the position: one next
// to the king counts with way 1 whatever the map around it; a nearer one without a king's way
// is passed over for one farther out.
TEST(SeaSnakeWalkMeasures, NearestCapturablePawn)
{
    struct TCase {
        const char* fen;
        const char* pawn;
        int way;
    };
    for (const TCase& c : {TCase{"7k/8/8/8/8/8/p7/K7 w - - 0 1", "a2", 1},
                           TCase{"7k/8/8/p7/8/2p5/8/K7 w - - 0 1", "a5", 4}}) {
        TSnakeBoard b(c.fen, 21);
        signed char map[64] = {};
        for (const char* name : {"a1", "a2", "a3", "a4", "a5", "c3"}) map[Sq(name)] = 1;
        b.Info().m_seaSnakeInfo.m_cApproachSquare = SignedSq("a4");
        b.problem.m_seaSnakeAvailableSquares.Insert<false>(&b.board, map, -1, -1, SignedSq("a4"),
                                                           TMapForcedDirections());
        EXPECT_EQ(b.board.GetNearestCapturableMovableBlackPawn(0, 0), (c.way << 8) | Sq(c.pawn)) << c.fen;
        // A stop cuts the walks short: no pawn is found, and no stopped walk reads as a length.
        b.problem.m_shStopThread = TProblem::ALL_THREADS;
        b.problem.m_nStopLevel = 3;
        const int none = c.way == 1 ? (1 << 8) | Sq(c.pawn) : (127 << 8) | 255;
        EXPECT_EQ(b.board.GetNearestCapturableMovableBlackPawn(0, 0), none) << c.fen;
    }
}

TEST(SeaSnakeWalkMeasures, EquivalentSquare)
{
    TSnakeBoard b("7k/8/8/8/8/8/8/4K3 w - - 0 1", 15);
    signed char table[64] = {};
    table[Sq("d2")] = table[Sq("e2")] = table[Sq("e3")] = 1;
    EXPECT_EQ(
        b.board.LookForEquivalentBestSquare(SignedSq("e2"), SignedSq("e3"), SignedSq("e4"), table),
        SignedSq("d2"));
    EXPECT_EQ(b.board.LookForEquivalentBestSquare(-1, SignedSq("e3"), SignedSq("e4"), table), -1);
    EXPECT_EQ(
        b.board.LookForEquivalentBestSquare(SignedSq("e2"), SignedSq("e4"), SignedSq("e5"), table),
        -1);  // king 3 away
    table[Sq("d2")] = 0;
    EXPECT_EQ(
        b.board.LookForEquivalentBestSquare(SignedSq("e2"), SignedSq("e3"), SignedSq("e4"), table),
        -1);  // only A and C
}

// The worst walk to the turn-back square over one black pawn advance: a pawn that steps down
// to a position the cache knows gives the walk's length there; a pawn held by the no-advance
// mark never steps down, so with no other pawn the distance stays unknown.
TEST(SeaSnakeWalkMeasures, PessimisticDistanceOverAPawnAdvance)
{
    for (const bool held : {false, true}) {
        TSnakeBoard b("k7/8/8/7p/8/8/1K6/8 w - - 0 1", 21);
        ConfigureOrdering(b, "g8", "f7", "a1", BB);
        signed char map[64] = {};
        for (const char* name : {"a1", "a2", "b1", "b2"}) map[Sq(name)] = 1;
        CachePawnOneStepDown(b, "h5", held, map);
        EXPECT_EQ(b.board.GetPessimisticDistanceToTurnBackSquare(SignedSq("a1")), held ? 255 : 1) << held;
    }
}

// The detour to a pawn on the second rank and on to a target: a pawn that would step down
// there promotes, so there is no detour; a pawn held by the no-advance mark never steps down
// and is taken where it stands, so the detour is measured (three squares to the pawn, two on
// to a1, a turn-back square at once from c2).
TEST(SeaSnakeWalkMeasures, DetourToAPawnOnTheSecondRank)
{
    for (const bool held : {false, true}) {
        TSnakeBoard b("k7/8/8/8/8/8/1p1K4/8 w - - 0 1", 21);
        ConfigureOrdering(b, "g8", "f7", "a1", BB);
        if (held) {
            b.board.m_arBoard[Sq("b2")] = static_cast<unsigned char>(BP | BLACK_PAWN_NO_ADVANCE);
            --b.board.m_arPieceCount[TChessboard::PC_BP];
        }
        signed char map[64] = {};
        for (const char* name : {"a1", "b1", "c1", "a2", "b2", "c2", "d2", "a3", "b3", "c3", "d3"}) map[Sq(name)] = 1;
        const TChessboard::TSeaSnakeInfo& info = b.Info().m_seaSnakeInfo;
        auto& cache = b.problem.m_seaSnakeAvailableSquares;
        cache.Insert<false>(&b.board, map, info.m_cPendulumSquare2, info.m_cPendulumSquare1, info.m_cApproachSquare,
                            TMapForcedDirections());
        // The record of the position once the pawn is gone.
        const unsigned char pawn = b.board.m_arBoard[Sq("b2")];
        b.board.m_arBoard[Sq("b2")] = 0;
        cache.Insert<false>(&b.board, map, info.m_cPendulumSquare2, info.m_cPendulumSquare1, info.m_cApproachSquare,
                            TMapForcedDirections());
        b.board.m_arBoard[Sq("b2")] = pawn;
        EXPECT_EQ(b.board.GetDistanceToCapturableMovableBlackPawnAndBackInclTurnBack(SignedSq("d2"), SignedSq("b2"),
                                                                                    SignedSq("a1")),
                  held ? 3 : 255)
            << held;
    }
}

// Without a cache record, or without a black pawn that can advance, the measures answer
// their values for none.
TEST(SeaSnakeWalkMeasures, NoRecordNoPawn)
{
    TSnakeBoard b("6bk/8/8/8/8/8/8/4K3 w - - 0 1", 15);
    ConfigureOrdering(b, "g8", "f7", "e6", BB);
    EXPECT_EQ(b.board.GetNearestCapturableMovableBlackPawn(4, 0), (127 << 8) | 255);
    EXPECT_EQ(b.board.GetPessimisticDistanceToTurnBackSquare(SignedSq("e2")), 255);
    EXPECT_EQ(b.board.GetDistanceToCapturableMovableBlackPawnAndBackInclTurnBack(
                  SignedSq("e1"), SignedSq("d2"), SignedSq("e6")),
              255);
    // The pendulum is on neither square nor on a triangle square: every square stays usable.
    TSnakeBoard away("7k/8/8/8/8/8/8/4K3 b - - 0 1", 14);
    ConfigureOrdering(away, "g8", "f7", "e6", BB);
    EXPECT_TRUE(away.board.WillSquareBeAvailableAfterPendulumMoves(4, 1));
}

// The catch test: a square Black attacks catches the king, the pendulum is lifted off for the
// test (so its own attack does not count), a square holding a white piece is refused, and the
// node is exactly as before afterwards.
TEST(SeaSnakeWalkMeasures, KingCaughtOnAnIsland)
{
    TSnakeBoard b("6bk/8/8/8/8/8/8/K7 w - - 0 1", 15);
    ConfigureOrdering(b, "g8", "f7", "e6", BB);
    b.board.m_nSpecialHeuristics |= TChessboard::SH_DONTLETFIGUREUNBLOCK;
    b.board.m_nHeuristicsParams = b.board.CalcHeuristicsParams<false>();
    TChessboard before = b.board;
    EXPECT_TRUE(b.board.CanWhiteKingBeCaughtOnAnIsland(6, 6));   // g7, next to the black king
    EXPECT_FALSE(b.board.CanWhiteKingBeCaughtOnAnIsland(3, 4));  // d5, on the bishop's diagonal
    EXPECT_EQ(std::memcmp(&before, &b.board, sizeof before), 0);
    EXPECT_THROW(b.board.CanWhiteKingBeCaughtOnAnIsland(0, 0), std::runtime_error);
    EXPECT_THROW(b.board.CanWhiteKingBeCaughtOnAnIsland(6, 7), std::runtime_error);
}

// Near the horizon the probes make no move on a node without plies left: with 0, 1 or 2 plies
// they still answer, and the sorter keeps the list.
TEST(SeaSnakeWalkMeasures, ProbesAtTheHorizon)
{
    for (const int plies : {0, 1, 2}) {
        const bool white = plies % 2 == 1;
        TSnakeBoard b(white ? "6bk/4p3/8/8/8/8/8/4K3 w - - 0 1" : "6bk/4p3/8/8/8/8/8/4K3 b - - 0 1", plies);
        ConfigureOrdering(b, "g8", "f7", "e6", BB);
        EXPECT_NO_THROW(b.board.CanWhiteKingBeCaughtOnAnIsland(4, 2)) << plies;  // e3, below the pawn
        EXPECT_NO_THROW(b.board.WillSquareBeAvailableAfterPendulumMoves(4, 1)) << plies;
        if (!white) continue;
        signed char table[64];
        std::memset(table, 1, sizeof table);
        TRanked r = Rank(b.board, false, SignedSq("e6"), SignedSq("e6"), SignedSq("f2"), table);
        EXPECT_GT(r.count, 0) << plies;
    }
}

// White mates or forces the loose figure back within the budget; with home -1 only mates count.
TEST(SeaSnakeForcedReturn, MatesWithinTheBudget)
{
    {
        TSnakeBoard b("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 15);  // Ra8 mates
        EXPECT_TRUE((b.board.FindMateOrForceReturn<1, 0, true, 5>(1, -1, -1)));
    }
    {
        TSnakeBoard b("7k/8/8/6K1/8/8/8/R7 w - - 0 1", 15);  // Kg6 and Ra8
        EXPECT_FALSE((b.board.FindMateOrForceReturn<1, 0, true, 5>(1, -1, -1)));
        EXPECT_TRUE((b.board.FindMateOrForceReturn<1, 0, true, 3>(3, -1, -1)));
        EXPECT_TRUE((b.board.FindMateOrForceReturn<2, 2, true, 3>(3, -1, -1)));
    }
    {
        // Every quiet move stalemates Black: no success without a mate.
        TSnakeBoard b("k7/2Q5/8/1K6/8/8/8/8 w - - 0 1", 3);
        EXPECT_FALSE((b.board.FindMateOrForceReturn<1, 0, true, 3>(3, -1, -1)));
    }
}

// The check that mates forces; the probe of a mate threat leaves the nodes between as they were
// and says no when White's previous move gave check.
TEST(SeaSnakeForcedReturn, ForcedMoveAndMateThreat)
{
    TSnakeBoard b("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 15);
    EXPECT_TRUE(b.board.CanWhiteForceMove<true>(SignedSq("h8"), SignedSq("g8")));
    TSnakeBoard quiet("7k/8/8/8/8/8/8/K7 w - - 0 1", 15);
    EXPECT_FALSE(quiet.board.CanWhiteForceMove<true>(SignedSq("h8"), SignedSq("g8")));
    // With a single ply left the mating check still forces; a check that does not mate
    // leaves no reply to keep.
    TSnakeBoard last("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 1);
    EXPECT_TRUE(last.board.CanWhiteForceMove<true>(SignedSq("h8"), SignedSq("g8")));
    TSnakeBoard lastQuiet("7k/8/8/6K1/8/8/8/R7 w - - 0 1", 1);
    EXPECT_FALSE(lastQuiet.board.CanWhiteForceMove<true>(SignedSq("h8"), SignedSq("g7")));

    // Kf6 Kg8 2. Kg6: 1. Kf6 threatened mate (Kf7 or Kg6 and the rook mates); the nodes
    // below it, whose slots the probe uses, are put back.
    TSnakeBoard line("7k/8/4K3/8/8/8/8/R7 w - - 0 1", 15);
    TChessboard l1, l2, l3;
    TChessboard* n1 = line.board.MakeChildCopy(l1);
    TMove w1{static_cast<unsigned char>(Sq("e6")), static_cast<unsigned char>(Sq("f6")), 0, 0};
    ASSERT_TRUE((n1->MakeWhiteMove<0, false, false>(w1)));
    TChessboard* n2 = n1->MakeChildCopy(l2);
    TMove b1{static_cast<unsigned char>(Sq("h8")), static_cast<unsigned char>(Sq("g8")), 0, 0};
    ASSERT_GT((n2->MakeBlackMove<0, false, false>(b1, false)), 0);
    TChessboard* n3 = n2->MakeChildCopy(l3);
    TMove w2{static_cast<unsigned char>(Sq("f6")), static_cast<unsigned char>(Sq("g6")), 0, 0};
    ASSERT_TRUE((n3->MakeWhiteMove<0, false, false>(w2)));
    const TChessboard saved2 = *n2, saved3 = *n3;
    EXPECT_TRUE((n3->WasItMateThreat<3, true>(n1)));
    EXPECT_EQ(std::memcmp(&saved2, n2, sizeof saved2), 0);
    EXPECT_EQ(std::memcmp(&saved3, n3, sizeof saved3), 0);
    n1->m_chBlackKingChecker = static_cast<unsigned char>(Sq("a1"));
    EXPECT_FALSE((n3->WasItMateThreat<3, true>(n1)));
}

// With one or three plies left after a figure's check, the quick-mate probe alone answers.
TEST(SeaSnakeForcedReturn, ShortRemaindersAfterAFigureCheck)
{
    EXPECT_TRUE(TSnakeBoard("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 1).board.AreBlackStillHelplessAfterFigureCheckInSeaSnake());
    EXPECT_FALSE(TSnakeBoard("7k/8/8/6K1/8/8/8/R7 w - - 0 1", 1).board.AreBlackStillHelplessAfterFigureCheckInSeaSnake());
    EXPECT_TRUE(TSnakeBoard("7k/8/8/6K1/8/8/8/R7 w - - 0 1", 3).board.AreBlackStillHelplessAfterFigureCheckInSeaSnake());
}

// A longer remainder: the knight that checks from g8 is pinned against its own king, and after
// White takes it Black has no move at all, so no black figure breaks loose. The node is the
// first of its line (no node two plies up), so the checker's pin now decides alone.
TEST(SeaSnakeForcedReturn, PinnedCheckerOnTheFirstNodeOfALine)
{
    TSnakeBoard b("1R4nk/8/5N1K/8/8/8/8/8 w - - 0 1", 13);
    ASSERT_NE(b.board.m_chWhiteKingChecker, NO_SQUARE);
    b.board.m_lastMove = TMove{static_cast<unsigned char>(Sq("e7")), static_cast<unsigned char>(Sq("g8")), 0, 0};
    EXPECT_TRUE(b.board.AreBlackStillHelplessAfterFigureCheckInSeaSnake());
}

}  // namespace
