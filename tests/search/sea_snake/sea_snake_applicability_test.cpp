// Whether the sea snake applies, and whether the white king may stand on a square of the
// manoeuvre: ordinary positions are never sea snakes and no test leaves a trace on the node;
// the cheap filters; the king's safety on the squares of a blocked position; nodes with one
// ply or none left make no move below them.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "board/support/placement_board.h"
#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"
#include "search/sea_snake/sea_snake_test_board.h"

namespace {

using sea_snake_test::Sq;
using sea_snake_test::TSnakeBoard;

// The node's raw bytes, to show that a test leaves it exactly as it found it.
struct TBytes {
    unsigned char bytes[sizeof(TChessboard)];
    explicit TBytes(const TChessboard& b) { std::memcpy(bytes, &b, sizeof bytes); }
    bool Same(const TChessboard& b) const { return std::memcmp(bytes, &b, sizeof bytes) == 0; }
};

// Mates in two to six of the solver's tests and a few middlegames: none is a sea snake, with
// the plies of the problem and with 21 plies, which lets every filter run.
TEST(SeaSnakeApplicability, OrdinaryPositionsAreNoSeaSnakeAndStayUntouched)
{
    const char* positions[] = {
        "k7/n1RN4/8/1B6/K7/4n3/8/8 w - - 0 1",                            // #4
        "6rb/n7/4Np2/1b1P4/1pp3p1/4k2p/4N3/1B2KR2 w - - 0 1",             // #4
        "8/8/2K1k1B1/5N2/8/1p6/1B6/8 w - - 0 1",                          // #5
        "6K1/2p1k1N1/1pP1N2p/1pp1P3/6p1/B7/3P4/8 w - - 0 1",              // #5
        "4k3/8/4K3/8/4N3/4B3/3P1P2/8 w - - 0 1",                          // #6
        "8/6pN/4p1p1/4p1Pk/8/B3P1K1/8/8 w - - 0 1",                       // #6
        "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1",                              // #2
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",       // the start
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8",
    };
    for (const char* fen : positions)
        for (int base : {11, 21}) {
            const int plies = base + (std::strstr(fen, " b ") ? 1 : 0);
            TSnakeBoard b(fen, plies);
            const TBytes before(b.board);
            TChessboard::TSeaSnakeInfoEx ex = TChessboard::TSeaSnakeInfoEx::None();
            std::vector<std::pair<unsigned char, TCustomSetOfSquares<23>>> path;
            EXPECT_EQ(b.board.ShouldUseSeaSnake(ex, path).m_cPendulumSquare2, -1) << fen << " " << plies;
            EXPECT_TRUE(before.Same(b.board)) << fen;
            b.board.AreTherePrerequisitesForSeaSnake<false>();
            b.board.AreTherePrerequisitesForSeaSnake<true>();
            EXPECT_TRUE(before.Same(b.board)) << fen;
            if (b.board.IsWhiteToMove()) {
                TMove moves[320];
                unsigned char n = 0;
                for (unsigned char s = 0; s < 64; ++s)
                    if (b.board.m_arBoard[s] & WHITE) n += b.board.FindMoves4WhiteByIndex<false, false>(s, moves + n);
                EXPECT_FALSE(b.board.ShouldUseSeaSnakeAfterFirstMove(n, moves)) << fen;
                EXPECT_TRUE(b.problem.m_seaSnakeOnlyAfter.empty());
                EXPECT_TRUE(before.Same(b.board)) << fen;
            }
        }
}

TEST(SeaSnakeApplicability, TheCheapFilters)
{
    // Too few plies; only queens and rooks besides the kings.
    EXPECT_FALSE(TSnakeBoard("7k/5p2/5P2/8/8/8/8/K7 w - - 0 1", 14).board.AreTherePrerequisitesForSeaSnake<true>());
    EXPECT_FALSE(TSnakeBoard("7k/8/8/8/8/8/1r6/KR6 w - - 0 1", 21).board.AreTherePrerequisitesForSeaSnake<true>());
    // A black pawn beside the rooks, one held by the no-advance mark too (it has no piece
    // count, but stands on the board).
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pawn" : "plain pawn");
        TSnakeBoard pawn("7k/7p/7R/8/8/8/r7/K7 w - - 0 1", 21);
        if (held) pawn.board = HoldBlackPawn(pawn.board, "h7");
        EXPECT_TRUE(pawn.board.AreTherePrerequisitesForSeaSnake<false>());
        EXPECT_TRUE(pawn.board.AreTherePrerequisitesForSeaSnake<true>());
    }
    // A black pawn runs to promotion unopposed; a blocked one does not.
    TSnakeBoard runner("7k/8/8/8/8/p7/8/6K1 w - - 0 1", 21);
    EXPECT_TRUE(runner.board.IsBlackPawnClearlyNotLocatedProperlyForSeaSnake(static_cast<signed char>(Sq("a3"))));
    // The same pawn held by the no-advance mark never pushes, so it does not run.
    EXPECT_FALSE(HoldBlackPawn(runner.board, "a3").IsBlackPawnClearlyNotLocatedProperlyForSeaSnake(
        static_cast<signed char>(Sq("a3"))));
    TSnakeBoard blocked("7k/8/8/8/8/p7/P7/6K1 w - - 0 1", 21);
    EXPECT_FALSE(blocked.board.IsBlackPawnClearlyNotLocatedProperlyForSeaSnake(static_cast<signed char>(Sq("a3"))));
    // Two black pawns on the second rank that White cannot take.
    TSnakeBoard pair("7k/8/8/8/8/8/pp6/6K1 w - - 0 1", 21);
    EXPECT_TRUE(pair.board.IsBlackPawnClearlyNotLocatedProperlyForSeaSnake(static_cast<signed char>(Sq("a2"))));
    EXPECT_FALSE(pair.board.AreTherePrerequisitesForSeaSnake<false>());
    // Beside a pawn whose own way is shut by the knight on b1, a pawn held by the no-advance
    // mark does not promote either; plain, it would.
    TSnakeBoard shut("7k/8/8/8/8/8/pp6/1n4K1 w - - 0 1", 21);
    EXPECT_TRUE(shut.board.IsBlackPawnClearlyNotLocatedProperlyForSeaSnake(static_cast<signed char>(Sq("a2"))));
    EXPECT_FALSE(HoldBlackPawn(shut.board, "a2").IsBlackPawnClearlyNotLocatedProperlyForSeaSnake(
        static_cast<signed char>(Sq("a2"))));
    // A bishop walled in by black pieces and the board's edge.
    TSnakeBoard walled("6bk/5p1p/8/8/8/8/8/K7 w - - 0 1", 21);
    EXPECT_TRUE(walled.board.IsThereBlackBishopBlockedByInSeaSnake(static_cast<signed char>(Sq("f7"))));
    EXPECT_FALSE(TSnakeBoard("6bk/5p2/8/8/8/8/8/K7 w - - 0 1", 21)
                     .board.IsThereBlackBishopBlockedByInSeaSnake(static_cast<signed char>(Sq("f7"))));
    // The black king against two white pawns.
    EXPECT_TRUE(TSnakeBoard("3k4/8/2P1P3/8/8/8/8/4K3 w - - 0 1", 21).board.IsBlackKingVsTwoWhitePawnsPosType());
    EXPECT_FALSE(TSnakeBoard("k7/8/1P1P4/8/8/8/8/4K3 w - - 0 1", 21).board.IsBlackKingVsTwoWhitePawnsPosType());
    EXPECT_FALSE(TSnakeBoard("3k4/8/2P1P3/8/8/8/8/4K1N1 w - - 0 1", 21).board.IsBlackKingVsTwoWhitePawnsPosType());
}

// Black's last count leaves out a figure that can move only where it hangs: the knight on a8
// reaches b6 and c7, both taken by the rook on c6, so with the three free bishops Black has
// fewer than four figures to play with.
TEST(SeaSnakeApplicability, AFigureThatOnlyHangsIsLeftOut)
{
    TSnakeBoard b("n6k/8/2R5/5b1b/8/8/8/K4b2 w - - 0 1", 21);
    EXPECT_TRUE(b.board.AreTherePrerequisitesForSeaSnake<false>());
    // With the rook on c5 the knight has b6 to go to, and counts.
    TSnakeBoard stepsAway("n6k/8/8/2R2b1b/8/8/8/K4b2 w - - 0 1", 21);
    EXPECT_FALSE(stepsAway.board.AreTherePrerequisitesForSeaSnake<false>());
}

// Both forms remember the square of the movable black figure they found: the first one in
// square order, the bishop on f1, for the form that needs only one.
TEST(SeaSnakeApplicability, TheMovableFigureFoundIsRemembered)
{
    for (const bool one : {true, false}) {
        SCOPED_TRACE(one ? "one figure" : "two figures");
        TSnakeBoard b("n6k/8/2R5/5b1b/8/8/8/K4b2 w - - 0 1", 21);
        b.Info().m_cLastMovableBlackFigure = 0xEE;
        if (one)
            b.board.AreTherePrerequisitesForSeaSnake<true>();
        else
            b.board.AreTherePrerequisitesForSeaSnake<false>();
        EXPECT_EQ(b.Info().m_cLastMovableBlackFigure, one ? Sq("f1") : Sq("f5"));
    }
}

// The first moves that the search after a second move tries come piece by piece, file by
// file from a1: the rook on a2, then the knight on b1, then the king on c6. Each leaves
// Black's king, walled in on a8 and b8, a single answer and a single mobile piece.
TEST(SeaSnakeApplicability, FirstMovesWithASingleDefenceComeFileByFile)
{
    TSnakeBoard b("k7/p7/P1K5/8/8/8/R7/1N6 w - - 0 1", 21);
    TMove out[320];
    const int n = b.board.FindMovesWithSingleDefenceThatLeadsToSeaSnakeLikePos(out);
    ASSERT_EQ(n, 3);
    const int expected[3][2] = {{Sq("a2"), Sq("a1")}, {Sq("b1"), Sq("d2")}, {Sq("c6"), Sq("c5")}};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[i].from, expected[i][0]) << i;
        EXPECT_EQ(out[i].to, expected[i][1]) << i;
    }
}

TEST(SeaSnakeApplicability, MapsOfControllingPiecesCompareBySquares)
{
    using TMaps = std::map<char, std::map<char, TCustomSetOfSquares<23>>>;
    TCustomSetOfSquares<23> ab, ba, a;
    ab.Clear(), ba.Clear(), a.Clear();
    ab.Insert(1), ab.Insert(2), ba.Insert(2), ba.Insert(1), a.Insert(1);
    const TMaps x{{10, {{20, ab}}}}, y{{10, {{20, ba}}}}, z{{10, {{20, a}}}}, w{{10, {{21, ab}}}};
    EXPECT_TRUE(TChessboard::AreMapsEqual(x, y));
    EXPECT_FALSE(TChessboard::AreMapsEqual(x, z));
    EXPECT_FALSE(TChessboard::AreMapsEqual(x, w));
    EXPECT_FALSE(TChessboard::AreMapsEqual(x, TMaps{}));
}

// Black's king a8 is walled in by its pawn a7, White's pawn a6 and White's bishop: Black has
// no move, so every free square the king can stand on is safe.
TEST(SeaSnakeSafety, SquaresOfABlockedPosition)
{
    TSnakeBoard b("k7/p7/P7/4B3/8/8/8/4K3 w - - 0 1", 21);
    const TChessboard::TSeaSnakeInfo none = TChessboard::TSeaSnakeInfo::None();
    struct TCase {
        const char* square;
        bool safe;
    } cases[] = {
        {"e1", true},   // its own square
        {"c7", true},
        {"h8", true},
        {"e5", false},  // a white piece
        {"b7", false},  // next to the black king
        {"a7", false},  // a black pawn the black king defends
    };
    for (const TCase& c : cases) {
        const TBytes before(b.board);
        TCustomSetOfSquares<23> forced;
        forced.Clear();
        const int s = Sq(c.square);
        EXPECT_EQ(b.board.IsSquareSafeForWhiteKingInSeaSnake<4>(static_cast<signed char>(s & 7),
                                                                static_cast<signed char>(s >> 3), none, forced, nullptr),
                  c.safe)
            << c.square;
        EXPECT_TRUE(before.Same(b.board)) << c.square;
    }
    signed char map[64];
    b.board.FillSquaresNotAttackedByBlack<0>(map, &none);
    EXPECT_EQ(map[Sq("c7")], 1);
    EXPECT_EQ(map[Sq("b8")], 0);
    EXPECT_EQ(map[Sq("e5")], 0);
}

// With one ply left or none the test cannot play Black's moves: it answers unsafe and makes
// no node below the last slot of the stack.
TEST(SeaSnakeSafety, NodesWithoutPliesLeftMakeNoMove)
{
    const TChessboard::TSeaSnakeInfo none = TChessboard::TSeaSnakeInfo::None();
    for (int plies : {0, 1, 2, 3}) {
        TSnakeBoard b(plies % 2 ? "k7/p7/P7/8/8/8/8/4K3 w - - 0 1" : "k7/p7/P7/8/8/8/8/4K3 b - - 0 1", plies);
        const TBytes before(b.board);
        for (const char* square : {"e1", "d4", "c7"}) {
            TCustomSetOfSquares<23> forced;
            forced.Clear();
            bool pawn = true;
            const int s = Sq(square);
            const bool safe = b.board.IsSquareSafeForWhiteKingInSeaSnake<4>(
                static_cast<signed char>(s & 7), static_cast<signed char>(s >> 3), none, forced, &pawn);
            if (plies <= 1) {
                EXPECT_FALSE(safe) << plies << " " << square;
            }
            EXPECT_FALSE(pawn);
            EXPECT_TRUE(before.Same(b.board));
        }
        signed char map[64];
        b.board.FillSquaresNotAttackedByBlack<2>(map, &none);
        EXPECT_TRUE(before.Same(b.board));
    }
}

// Black's knight has just taken f2; Qa2xf2+ leaves Black only e3xf2, a double check by the pawn
// and the rook e8 it uncovers. The white king takes the pawn: on f2 it is safe, Black's king
// h2 boxed in and the rook the pendulum, so the capture answers Black's knight. With Black's
// last move a capture no move back answers it, and White has no quick mate.
TEST(SeaSnakeSafety, TheKingTakesAPawnThatChecksBesideTheLineItOpens)
{
    TSnakeBoard b("4r3/8/8/8/6n1/4p1Np/Q4P1k/4K3 b - - 0 1", 8);
    TChessboard::TSeaSnakeInfo& pendulum = b.Info().m_seaSnakeInfo;
    pendulum.m_cPendulumSquare2 = static_cast<signed char>(Sq("e8"));
    pendulum.m_cPendulumSquare1 = static_cast<signed char>(Sq("e7"));
    pendulum.m_cPendulumPiece = static_cast<signed char>(BR);
    TChessboard local;
    TChessboard* node = b.board.MakeChildCopy(local);
    TMove take{(unsigned char)Sq("g4"), (unsigned char)Sq("f2"), 0, 0};
    ASSERT_GT((node->MakeBlackMove<0, false, false>(take, false)), 0);
    const TBytes before(*node);
    EXPECT_TRUE(node->IsQuickMateOrMoveBackNecessary<2>(take, nullptr, &pendulum));
    EXPECT_TRUE(before.Same(*node));
}

// A configuration typed in with pendulum square 1 or the approach square unknown: nothing is
// read at -1; without pendulum square 1 nothing is cached, without the approach square the
// record has no distances.
TEST(SeaSnakeApplicability, TypedInConfigurationsWithUnknownSquares)
{
    TSnakeBoard b("k7/p7/P7/2b5/8/8/8/4K3 w - - 0 1", 21);
    TChessboard::TSeaSnakeInfo& info = b.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare2 = static_cast<signed char>(Sq("c5"));
    info.m_cPendulumPiece = static_cast<signed char>(BB);
    b.board.FillInSeaSnakeInfoIfMissing<2>();
    EXPECT_TRUE(b.problem.m_seaSnakeAvailableSquares.empty());
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq("d4"));
    b.board.FillInSeaSnakeInfoIfMissing<2>();
    const TSeaSnakeAvailableSquares* record =
        b.problem.m_seaSnakeAvailableSquares.Find(&b.board, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
    ASSERT_NE(record, nullptr);
    for (int s = 0; s < 64; ++s) EXPECT_EQ(record->m_arDistance[s], -1);
    EXPECT_TRUE(record->m_setWhiteKingRange.Contains(static_cast<unsigned char>(Sq("e1"))));
}

}  // namespace
