/*
 * Checks two questions about black pawns: how many of them can move, and whether the one that
 * moved last threatens a white figure. The tests walk tables of FEN positions and compare each
 * query with an expected value. The plain counts read only the board, the sea-snake count also
 * depends on thread data and a heuristic flag, and the threat query needs the last move, so those
 * tests set that state by hand before asking. Pawns under the no-advance mark are compared with
 * the same position unmarked.
 */
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

// File in the low three bits, rank above them: "a1" is 0, "e4" is 3 * 8 + 4 = 28, "h8" is 63. The
// name is not checked, so it must be a lower-case file letter and a rank digit.
unsigned char Square(const char* name) { return (unsigned char)((name[1] - '1') * 8 + (name[0] - 'a')); }

TEST(BlackPawnMobility, CountsPawnsWithALegalPushOrCapture)
{
    // The count is of pawns, not of moves. In the case with two pawns, e5 can both push to e4 and
    // take on d4 yet adds one, and d5, blocked by d4, adds one by taking on c4: 2 in all.
    struct {
        const char* name;
        const char* fen;
        const char* excluded;  // nullptr: none left out
        int expected;
    } cases[] = {
        {"blocked push, capture counts", "4k3/8/8/4p3/3NP3/8/8/4K3 w - - 0 1", nullptr, 1},
        {"pinned pawn may take its pinner", "7k/8/8/8/3p4/2B5/8/4K3 w - - 0 1", nullptr, 1},
        {"file pin allows the push only", "4k3/8/8/4p3/3N4/8/8/4RK2 w - - 0 1", nullptr, 1},
        {"diagonal pin forbids the push", "7k/8/5p2/8/8/8/1B6/4K3 w - - 0 1", nullptr, 0},
        {"edge pawn is never pinned off its edge", "4k3/8/8/8/p7/8/8/4K3 w - - 0 1", nullptr, 1},
        {"pawn next to the white king may take it", "4k3/8/8/8/8/8/4p3/3K4 w - - 0 1", nullptr, 1},
        {"left-out pawn", "4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "e5", 0},
        {"every pawn counts once", "4k3/8/8/3pp3/2NN4/8/8/4K3 w - - 0 1", nullptr, 2},
        {"fully blocked pawns", "4k3/8/8/p6p/P6P/8/8/4K3 w - - 0 1", nullptr, 0},
    };
    for (const auto& c : cases) {
        // A failed EXPECT does not end the loop, so the trace tells which case it belongs to.
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        // -1 matches no square, so no pawn is left out.
        const char excluded = c.excluded ? (char)Square(c.excluded) : (char)-1;
        EXPECT_EQ(b.HowManyBlackPawnsCanMove<false>(excluded), c.expected);
        // Both template variants must agree here; they part only under the sea-snake flag tested
        // below.
        EXPECT_EQ(b.HowManyBlackPawnsCanMove<true>(excluded), c.expected);
    }
}

// Under the sea-snake heuristic a push onto a pendulum square does not count; the pawn's
// captures still do.
TEST(BlackPawnMobility, PushOntoAPendulumSquare)
{
    struct {
        const char* name;
        const char* fen;
        int plain, seaSnake;
    } cases[] = {
        {"only a push onto e4", "4k3/8/8/4p3/8/8/8/K7 b - - 0 1", 1, 0},
        {"a capture as well", "4k3/8/8/4p3/3N4/8/8/K7 b - - 0 1", 1, 1},
        {"a push onto another square", "4k3/8/8/3p4/8/8/8/K7 b - - 0 1", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& b = line.Root();
        TChessboard::TSeaSnakeInfo& snake = b.GetThreadInfo().m_seaSnakeInfo;
        // Starting from None() keeps the fields other than the two squares neutral.
        snake = TChessboard::TSeaSnakeInfo::None();
        snake.m_cPendulumSquare1 = (signed char)Square("e4");
        snake.m_cPendulumSquare2 = (signed char)Square("f4");
        // Asked before the flag is set: the pendulum squares alone must change nothing.
        EXPECT_EQ(b.HowManyBlackPawnsCanMove<true>((char)-1), c.plain);
        b.m_nSpecialHeuristics |= TChessboard::SH_SEASNAKE;
        EXPECT_EQ(b.HowManyBlackPawnsCanMove<true>((char)-1), c.seaSnake);
        // The flag is still set here, and the false variant must ignore it.
        EXPECT_EQ(b.HowManyBlackPawnsCanMove<false>((char)-1), c.plain);
    }
}

// A black pawn held by the no-advance mark moves by its captures alone: it counts as a pawn
// that can move only with a white piece to take, and threatens a white figure from its square
// but never with a next step.
TEST(BlackPawnMobility, AHeldPawnMovesAndThreatensByItsCapturesAlone)
{
    struct {
        const char* name;
        const char* fen;
        int plain, held;
    } const counts[] = {
        {"a free push", "4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", 1, 0},
        {"a blocked push and a capture", "4k3/8/8/4p3/3NP3/8/8/4K3 w - - 0 1", 1, 1},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        const TChessboard plain = NodeFromFen(c.fen);
        // The plain board is queried again below, so the mark goes on a separate board.
        const TChessboard held = HoldBlackPawn(plain, "e5");
        EXPECT_EQ(plain.HowManyBlackPawnsCanMove<false>((char)-1), c.plain);
        EXPECT_EQ(held.HowManyBlackPawnsCanMove<false>((char)-1), c.held);
        EXPECT_EQ(held.HowManyBlackPawnsCanMove<true>((char)-1), c.held);
    }
    // From e5 the next step is e4, which attacks d3. The held pawn cannot take that step, so only
    // the plain one threatens the knight there.
    struct {
        const char* name;
        const char* fen;
        bool plain, held;
    } const threats[] = {
        {"attacks a knight now", "4k3/8/8/4p3/3N4/8/8/K7 w - - 0 1", true, true},
        {"threatens a knight with its next step", "4k3/8/8/4p3/8/3N4/8/K7 w - - 0 1", true, false},
    };
    for (const auto& c : threats) {
        SCOPED_TRACE(c.name);
        TChessboard plain = NodeFromFen(c.fen);
        // A FEN carries no previous move, so the pawn's arrival on e5 is supplied here.
        plain.m_lastMove = TMove{Square("e6"), Square("e5"), 0, 0};
        TChessboard held = HoldBlackPawn(plain, "e5");
        held.m_lastMove = TMove{Square("d6"), Square("e5"), 0, 0};  // it came by a capture
        EXPECT_EQ(plain.IsItBlackPawnsAttackOnWhiteFigure<true>(), c.plain);
        EXPECT_EQ(held.IsItBlackPawnsAttackOnWhiteFigure<true>(), c.held);
    }
}

TEST(BlackPawnMobility, ThreatOfThePawnThatJustMoved)
{
    // The king cases turn on whether the step to e4 holds. A king on e3 can take there, so the
    // answer is false until the knight on f6 covers e4. With the king on e2, a spare pawn on a7
    // makes it false, and without that pawn it is true.
    struct {
        const char* name;
        const char* fen;
        const char* to;
        bool expected;
    } cases[] = {
        {"attacks a knight now", "4k3/8/8/4p3/3N4/8/8/K7 w - - 0 1", "e5", true},
        {"attacks a white pawn only", "4k3/8/8/4p3/3P4/8/8/K7 w - - 0 1", "e5", false},
        {"threatens a knight with its next step", "4k3/8/8/4p3/8/3N4/8/K7 w - - 0 1", "e5", true},
        {"white king next to the step square", "4k3/8/8/4p3/8/3NK3/8/8 w - - 0 1", "e5", false},
        {"step square protected by Black", "4k3/8/5n2/4p3/8/3NK3/8/8 w - - 0 1", "e5", true},
        {"step square occupied", "4k3/8/8/4p3/4B3/3N4/8/K7 w - - 0 1", "e5", false},
        {"king two steps away, Black has a spare pawn move", "4k3/p7/8/4p3/8/3N4/4K3/8 w - - 0 1",
         "e5", false},
        {"king two steps away, no spare pawn move", "4k3/8/8/4p3/8/3N4/4K3/8 w - - 0 1", "e5", true},
        {"no pawn on the square", "4k3/8/8/4n3/3N4/8/8/K7 w - - 0 1", "e5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard b = NodeFromFen(c.fen);
        // Black pawns move down the board, so the square one rank up is the target plus 8: 44 (e6)
        // for 36 (e5).
        b.m_lastMove = TMove{(unsigned char)(Square(c.to) + 8), Square(c.to), 0, 0};
        // Copied after the last move is set, so a difference can come only from the query itself.
        const TChessboard before = b;
        EXPECT_EQ(b.IsItBlackPawnsAttackOnWhiteFigure<true>(), c.expected);
        EXPECT_TRUE(SameBytes(before, b));
    }
}

}  // namespace
