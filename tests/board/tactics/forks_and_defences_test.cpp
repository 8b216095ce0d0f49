// Forks by a black piece and by the white king, safe black moves, attacks kept or regained.
#include <gtest/gtest.h>

#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"

namespace {

// The answer is the square the piece would jump to, so each row pins the exact fork square, and -1
// stands for no safe fork.
TEST(Forks, BlackPieceFork)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* piece;
        int expected;  // the fork square, -1 none
    };
    // From c2 the knight hits a1 and e1 at once. A white knight on b3 guards a1, so the rook no
    // longer counts as a target and the same jump gives -1. From b4 the bishop looks one step to
    // a5 and, through c3 and d2, to e1, and the rook on a5 does not attack b4.
    const TCase cases[] = {
        {"a knight forks an undefended rook and the king", "1k6/ppp5/8/8/1n6/8/8/R3K3 b - - 0 1",
         "b4", Square("c2")},
        {"the rook is defended: no jump reaches the other target",
         "1k6/ppp5/8/8/1n6/1N6/8/R3K3 b - - 0 1", "b4", -1},
        {"only the white king to attack", "1k6/ppp5/8/8/1n6/8/8/4K3 b - - 0 1", "b4", -1},
        {"a bishop attacks the rook and the king from b4", "1r4k1/4bppp/8/R7/8/8/8/4K3 b - - 0 1",
         "e7", Square("b4")},
    };
    for (const TCase& c : cases) {
        // The row name goes into the failure message. The checks are EXPECT, so one failing row
        // does not stop the rows after it.
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        // The query runs through Unchanged, so a row tests both the answer and that the node is
        // left as it was.
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                return b.IsSafeForkByBlackPiecePossible<true>(
                                    (signed char)Square(c.piece));
                            }),
                  c.expected);
    }
}

TEST(Forks, WhiteKingFork)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    // From d5 the king touches c6, d6 and e6. Two knights there are not enough: one can jump to
    // d8, from where it covers the other on c6 or e6. With a bishop on d6 as well, saving one pair
    // still leaves a third figure.
    const TCase cases[] = {
        {"two knights, one can cover the other", "7k/8/2n1n3/8/4K3/8/8/8 w - - 0 1", false},
        {"three figures", "7k/8/2nbn3/8/4K3/8/8/8 w - - 0 1", true},
        {"one figure", "7k/8/2n5/8/4K3/8/8/8 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) { return b.IsForkByWhiteKingPossible(); }),
                  c.expected);
    }
    // The king, in check on e8 from the rook, still stands on its own square while it is
    // imagined on d7: with a white pawn below it, its square is no promotion square the step
    // supports (c8 beside the step is one).
    struct TStep {
        const char* name;
        const char* fen;
        const char* to;
        bool expected;
    } const steps[] = {
        {"two knights, one can cover the other", "r3K3/8/2n1n3/8/8/8/8/7k w - - 0 1", "d7", false},
        {"the same with a white pawn below the king", "r3K3/4P3/2n1n3/8/8/8/8/7k w - - 0 1", "d7", false},
        {"the same with a white pawn below c8", "r3K3/2P5/2n1n3/8/8/8/8/7k w - - 0 1", "d7", true},
    };
    for (const TStep& c : steps) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        // The query takes file and rank apart, both counted from 0: d7 is 51, so 51 & 7 gives file
        // 3 and 51 >> 3 gives rank 6.
        const unsigned char k = Square(c.to);
        EXPECT_EQ(Unchanged(line.Node(),
                            [k](const TChessboard& b) {
                                return b.WouldBeForkByWhiteKing<true>((signed char)(k & 7), (signed char)(k >> 3));
                            }),
                  c.expected);
    }
    // An undefended pawn beside the knights is no third figure, held by the no-advance mark
    // or not: the king on d5 forks the two knights alone, and one can cover the other.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pawn" : "plain pawn");
        TLineOfPlay line("7k/8/2npn3/8/4K3/8/8/8 w - - 0 1");
        // The king on d5 also touches d6, so counting the pawn as a figure would make three and
        // turn the answer to true, as with the bishop above. The marked pawn is tried as well
        // because the mark must not make it look like a figure.
        const TChessboard node = held ? HoldBlackPawn(line.Node(), "d6") : line.Node();
        EXPECT_FALSE(
            Unchanged(node, [](const TChessboard& b) { return b.IsForkByWhiteKingPossible(); }));
    }
    TLineOfPlay two("7k/8/2n1n3/8/4K3/8/8/8 w - - 0 1");
    const unsigned char one[1] = {Square("c6")};
    // The first argument is the length of the array. A list of one square and a list of three are
    // both expected to give false, although the two knights alone can cover each other on this
    // board.
    EXPECT_FALSE(two.Node().CanBlackRegainControlOnSquares(1, one));
    const unsigned char three[3] = {Square("c6"), Square("e6"), Square("h8")};
    EXPECT_FALSE(two.Node().CanBlackRegainControlOnSquares(3, three));
}

TEST(BlackDefences, MovesConsideredSafe)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char *from, *to;
        bool expected;
    };
    // What decides is the balance of the exchange, not whether the square is attacked. Rook for
    // rook on d1 is even and passes. On d4 the rook falls to a bishop, and the recapture by the e5
    // pawn does not make up for it. On a4 the b5 pawn would win a rook for the knight, so that
    // move passes.
    const TCase cases[] = {
        {"nobody can take the knight there", "4k3/8/8/8/8/8/1n6/4K3 b - - 0 1", "b2", "d3", true},
        {"a rook takes a defended rook", "3rk3/8/8/8/8/8/8/3RK3 b - - 0 1", "d8", "d1", true},
        {"a rook onto a pawn's attack", "3rk3/8/8/8/8/4P3/8/4K3 b - - 0 1", "d8", "d4", false},
        {"a rook onto a bishop's attack, defended", "3rk3/8/8/4p3/8/8/5B2/4K3 b - - 0 1", "d8",
         "d4", false},
        {"a knight onto a rook's attack, undefended", "4k3/8/8/8/8/8/1n6/R3K3 b - - 0 1", "b2",
         "a4", false},
        {"a knight onto a rook's attack, defended by a pawn", "4k3/8/8/1p6/8/8/1n6/R3K3 b - - 0 1",
         "b2", "a4", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TMove move{Square(c.from), Square(c.to), 0, 0};
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                return b.CanBlackMoveBeConsideredSafe(move);
                            }),
                  c.expected);
    }
    // Only bishops, knights and queens count as minor attackers here.
    TLineOfPlay rook("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    // The rook here and the queen below both see a5 along the open a-file while the black king is
    // imagined on d8, so only the kind of piece can make the two answers differ.
    EXPECT_FALSE(rook.Node().CanWhiteMinorFigureCaptureIfMove((signed char)Square("a5"),
                                                              TMove{Square("e8"), Square("d8"), 0, 0}));
    TLineOfPlay queen("4k3/8/8/8/8/8/8/Q3K3 b - - 0 1");
    EXPECT_TRUE(queen.Node().CanWhiteMinorFigureCaptureIfMove((signed char)Square("a5"),
                                                              TMove{Square("e8"), Square("d8"), 0, 0}));
}

TEST(KeepingAttacks, QueenLinesAndSafeAttacks)
{
    TLineOfPlay keep("3b3k/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_TRUE(Unchanged(keep.Node(), [](const TChessboard& b) {
        // The arguments are the queen's square, the square to attack and the square to keep. Qd4
        // does it: h4 is seen along the rank, d8 still along the file, and the bishop on d8 does
        // not reach d4.
        return b.CanWhiteQueenSafelyAttackKeepingAttackOn((signed char)Square("d1"),
                                                          (signed char)Square("h4"),
                                                          (signed char)Square("d8"));
    }));
    // The queen must see the kept square: one off its lines (h2 and b1) or with the line blocked
    // keeps nothing, and the answer is false with the walk kept on the board.
    const struct {
        const char* fen;
        const char* queen;
        const char* keep;
        bool expected;
    } kept[] = {
        {"8/8/4p3/8/3Kpk2/8/1p5Q/8 w - - 0 1", "h2", "b1", false},
        {"8/8/4p3/8/3Kpk2/8/1p6/3N3Q w - - 0 1", "h1", "a1", false},
        {"8/8/4p3/8/3Kpk2/8/1p6/7Q w - - 0 1", "h1", "a1", true},  // f1 attacks f4, keeps a1
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                // The black king stands on f4 in all three rows, so the attack
                                // asked for is a check.
                                return b.CanWhiteQueenSafelyAttackKeepingAttackOn(
                                    (signed char)Square(c.queen), (signed char)Square("f4"),
                                    (signed char)Square(c.keep));
                            }),
                  c.expected);
    }
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    // Rh7-a7 closes the a-file, with the king on b8 guarding the rook. A pawn already on a7 leaves
    // no attack to block. In the third row Black must first answer the check from b1, and a7 does
    // not stop it. Three queens make the white figure list invalid, so the last row asks for the
    // answer without that list.
    const TCase blocks[] = {
        {"a rook steps onto the queen's file beside its king", "1k6/7r/8/8/8/8/8/Q3K3 w - - 0 1",
         true},
        {"the line is already blocked", "1k6/p6r/8/8/8/8/8/Q3K3 w - - 0 1", false},
        {"Black in check", "1k6/7r/8/8/8/8/8/QR2K3 b - - 0 1", false},
        {"three queens, the first on a1", "1k6/7r/8/8/8/8/8/Q1Q1K2Q w - - 0 1", true},
    };
    for (const TCase& c : blocks) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) {
                                // The target a8 is empty in every row: the question is about the
                                // line to the square, not about a piece on it.
                                return b.CanWhiteQueensAttackOnBeBlocked((signed char)Square("a8"));
                            }),
                  c.expected);
    }
    TLineOfPlay knight("7k/8/8/8/8/8/8/1N2K3 w - - 0 1");
    auto takeOff = [&](const char* square) {
        return Unchanged(knight.Node(), [&](const TChessboard& b) {
            // File 4 and rank 3, counted from 0, are e4; the square passed in is the one imagined
            // empty. The knight can reach c3 or d2, and both attack e4. With b1 lifted only the
            // king is left, and one step from e1 does not bring it next to e4.
            return b.CanWhiteSafelyAttackIfTakeOff<false>(4, 3, (signed char)Square(square));
        });
    };
    EXPECT_TRUE(takeOff("a8"));   // an empty square: the knight comes to attack e4
    EXPECT_FALSE(takeOff("b1"));  // without the knight nobody can
}

TEST(KeepingAttacks, BlackAttackAfterAnyWhiteMove)
{
    TLineOfPlay rook("1r5k/8/8/8/8/8/8/K7 w - - 0 1");
    // The king's only move is Ka2, since the rook holds the b-file. The rook does not see e5 yet,
    // but can then attack it from b5 or e8.
    EXPECT_TRUE(Unchanged(rook.Node(), [](const TChessboard& b) {
        return b.CanBlackAttackAfterAnyWhiteMove((signed char)Square("e5"));
    }));
    // A copy, so that changing the ply count does not touch the node held by the line.
    TChessboard last = rook.Node();
    // The attack takes two plies, White's move and Black's reply, so with one ply left the same
    // position must give false.
    last.m_nPliesLeft = 1;
    EXPECT_FALSE(last.CanBlackAttackAfterAnyWhiteMove((signed char)Square("e5")));
}

}  // namespace
