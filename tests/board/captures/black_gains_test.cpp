// Material questions for move ordering: the white figure Black can win first, black figures a
// black move uncovered, Black's captures that gain, and a short forced-capture search.
#include <gtest/gtest.h>

#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"

namespace {

// The square's name, or "-" for none.
std::string GainSquareName(int square)
{
    // Anything off the board, negative or 64 and above, becomes "-", so a query that finds no
    // square can be compared as text like the others.
    if (square < 0 || square > 63) return "-";
    // Squares count files first, then ranks from a1 = 0: for 20, 20 & 7 = 4 gives 'e' and 20 >> 3
    // = 2 gives '3', so "e3". The braces matter, because parentheses would pick the constructor
    // that repeats one character.
    return std::string{(char)('a' + (square & 7)), (char)('1' + (square >> 3))};
}

struct TFenCase {
    const char* name;
    const char* fen;
    const char* expected;
};

// The capture must win material after White's reply, not merely be possible: a rook takes no
// knight that a pawn defends, while a bishop backed by a rook may take one that a rook defends.
TEST(BlackGains, MostValuableCapturableWhiteFigure)
{
    // In the pinned case the knight on b2 would guard c4, but it stands between the queen on h8
    // and its king on a1, so the bishop counts as free. In the last case the knight on d4 attacks
    // c2 (10) and e2 (12), and equal values are settled by the lower index.
    const TFenCase cases[] = {
        {"a queen a knight attacks, defended or not", "4k3/4p3/8/3n4/8/4Q3/5K2/8 b - - 0 1", "e3"},
        {"a rook only the queen attacks, a pawn defending", "4k3/8/8/3q4/8/3R4/4P3/4K3 b - - 0 1",
         "-"},
        {"the same rook, a bishop attacking too", "4k3/8/8/3q1b2/8/3R4/4P3/4K3 b - - 0 1", "d3"},
        {"a knight a rook attacks, a pawn defending", "4k3/8/8/3r4/8/3N4/2P5/4K3 b - - 0 1", "-"},
        {"a knight a rook and a bishop attack, a rook defending",
         "4k3/8/8/3r1b2/8/3N4/8/3RK3 b - - 0 1", "d3"},
        {"a bishop whose only defender is pinned", "4k2q/8/4b3/8/2B5/8/1N6/K7 b - - 0 1", "c4"},
        {"in check: the knight is held, the rook next to the king is free",
         "4k3/2pR4/3N4/4P3/8/8/8/4K3 b - - 0 1", "d7"},
        {"two queens: the lower square", "k7/8/8/8/3n4/8/2Q1Q3/4K3 b - - 0 1", "c2"},
    };
    for (const TFenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(GainSquareName(Unchanged(
                      line.Node(),
                      [](const TChessboard& b) {
                          return b.GetMostValuableCapturableWhiteFigure<false, false>(nullptr);
                      })),
                  c.expected);
    }
    // While Black's only queen is attacked by White's last move, a knight's gain no longer
    // counts.
    TLineOfPlay queen("4k3/8/8/q2n4/8/1N2B3/8/3R3K w - - 0 1");
    // From a1 the rook attacks the queen on a5 along the open a-file, while the knight on d5 still
    // attacks the undefended bishop on e3. The next two expectations depend on this position, so a
    // refused move ends the test.
    ASSERT_TRUE(queen.Play("Rd1-a1"));
    EXPECT_EQ(
        GainSquareName(queen.Node().GetMostValuableCapturableWhiteFigure<false, false>(nullptr)),
        "e3");
    // Same node and same argument as the call before; only the second template argument differs,
    // and it alone turns e3 into no square.
    EXPECT_EQ(
        GainSquareName(queen.Node().GetMostValuableCapturableWhiteFigure<false, true>(nullptr)),
        "-");
}

TEST(BlackGains, UncoveredBlackFigures)
{
    // The knight on c3 blocks the diagonal from a1 to f6. Once it is gone, a rook on f6 is lost
    // even if defended, but a bishop only if undefended, since bishop for bishop is an even trade.
    const TFenCase cases[] = {
        {"a bishop's diagonal opened onto a rook", "4k3/8/5r2/8/8/2n5/8/B3K3 b - - 0 1", "f6"},
        {"onto a defended bishop", "4k3/6p1/5b2/8/8/2n5/8/B3K3 b - - 0 1", "-"},
        {"onto an undefended bishop", "4k3/8/5b2/8/8/2n5/8/B3K3 b - - 0 1", "f6"},
    };
    for (const TFenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        // The knight must land off the a1-h8 diagonal, or it would go on shielding f6.
        ASSERT_TRUE(line.Play("Nc3-b1"));
        EXPECT_EQ(GainSquareName(Unchanged(line.Node(),
                                           [](const TChessboard& b) {
                                               // Despite its name, the query yields the square of
                                               // the uncovered figure, not a yes or no.
                                               return b.IsBlackUncoverForAdvantageousCapture();
                                           })),
                  c.expected);
    }
    TLineOfPlay open("4k3/8/5r2/8/8/8/8/B3K3 w - - 0 1");
    unsigned char targets[8], attackers[8];
    // c3 is already empty here; the query takes it as the square just vacated. The count is
    // asserted because the next line reads the first slot of both arrays, which start
    // uninitialized.
    ASSERT_EQ(open.Node().GetUncoveredFigures<true>(Square("c3"), targets, attackers), 1);
    // Target and attacker share an index, so joining the names checks the pair: the rook on f6,
    // hit by the bishop on a1.
    EXPECT_EQ(GainSquareName(targets[0]) + GainSquareName(attackers[0]), "f6a1");
    // Beyond f6 the bishop's diagonal holds only the empty g7 and h8, so vacating f6 uncovers
    // nothing.
    EXPECT_EQ(open.Node().GetUncoveredFigures<true>(Square("f6"), targets, attackers), 0);
}

// A black pawn held by the no-advance mark on f6 counts among the black figures the move
// uncovered when it is left undefended, never when a pawn defends it, a held one too when both
// are Black's only pawns; a plain pawn never counts. The list of uncovered figures records no
// pawn of either kind.
TEST(BlackGains, UncoveredPawnHeldByTheNoAdvanceMark)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* defenderHeld;  // a second pawn held along with f6, or nullptr
        const char* plain;
        const char* held;
    };
    const TCase cases[] = {
        {"undefended", "4k3/8/5p2/8/8/2n5/8/B3K3 b - - 0 1", nullptr, "-", "f6"},
        {"defended by a pawn", "4k3/6p1/5p2/8/8/2n5/8/B3K3 b - - 0 1", nullptr, "-", "-"},
        {"defended by a held pawn", "4k3/6p1/5p2/8/8/2n5/8/B3K3 b - - 0 1", "g7", "-", "-"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each position runs twice on a fresh line, first with plain pawns and then with the mark,
        // so a difference in the result comes from the mark alone.
        for (const bool held : {false, true}) {
            TLineOfPlay line(c.fen);
            // The mark has to be set before the move is played, so that the position after Nc3-b1
            // descends from a marked one.
            if (held) line.Node() = HoldBlackPawn(line.Node(), "f6");
            // This starts from the node that already holds f6, so the two marks add up.
            if (held && c.defenderHeld) line.Node() = HoldBlackPawn(line.Node(), c.defenderHeld);
            ASSERT_TRUE(line.Play("Nc3-b1"));
            EXPECT_EQ(GainSquareName(Unchanged(line.Node(),
                                               [](const TChessboard& b) {
                                                   return b.IsBlackUncoverForAdvantageousCapture();
                                               })),
                      held ? c.held : c.plain);
        }
    }
    TLineOfPlay open("4k3/8/5p2/8/8/8/8/B3K3 w - - 0 1");
    open.Node() = HoldBlackPawn(open.Node(), "f6");
    unsigned char targets[8], attackers[8];
    // The same geometry with a rook on f6 gave one entry; a held pawn gives none.
    EXPECT_EQ(open.Node().GetUncoveredFigures<true>(Square("c3"), targets, attackers), 0);
}

TEST(BlackGains, FigureAndSquareCaptures)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool figure;  // CanBlackFigureCaptureAdvantageously on the square
    };
    // Here the square is the capturer's. The knight on e7 could take the rook on d5, but leaving
    // the e-file would expose its king to the rook on e1.
    const TCase figures[] = {
        {"a bishop takes an undefended bishop", "4k3/8/8/3b4/8/5B2/8/4K3 b - - 0 1", "d5", true},
        {"a defended bishop", "4k3/8/8/3b4/8/5B2/6P1/4K3 b - - 0 1", "d5", false},
        {"a defended knight counts as more", "4k3/8/8/3b4/8/5N2/6P1/4K3 b - - 0 1", "d5", true},
        {"a rook takes a defended queen", "4k3/8/8/8/8/3r4/8/3QK3 b - - 0 1", "d3", true},
        {"a rook takes a defended rook", "4k3/8/8/8/8/3r4/8/3RK3 b - - 0 1", "d3", false},
        {"a queen never gains on a pawn", "4k3/8/8/8/8/3q4/4P3/4K3 b - - 0 1", "d3", false},
        {"a knight pinned to its king", "4k3/4n3/8/3R4/8/8/8/4RK2 b - - 0 1", "e7", false},
    };
    for (const TCase& c : figures) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                return b.CanBlackFigureCaptureAdvantageously<true>(
                                    (char)Square(c.square));
                            }),
                  c.figure);
    }
    // Here the square is the target's, and the flag is the result expected from
    // CouldBlackCaptureAdvantageously. A knight gives less than the rook it wins even when
    // retaken, whereas a king cannot take a defended piece at all.
    const TCase squares[] = {
        {"a knight attacks a defended rook", "4k3/8/8/8/2n5/8/3R4/4K3 b - - 0 1", "d2", true},
        {"only the king attacks a defended rook", "8/8/8/8/8/3k4/3R4/4K3 b - - 0 1", "d2", false},
        {"the king takes an undefended rook", "8/8/8/8/8/3k4/3R4/7K b - - 0 1", "d2", true},
    };
    for (const TCase& c : squares) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                return b.CouldBlackCaptureAdvantageously<true>(
                                    (char)Square(c.square));
                            }),
                  c.figure);
    }
    // After a move that brings the bishop onto the knight's diagonal.
    TLineOfPlay later("4k3/7b/8/8/8/8/4N3/4K3 b - - 0 1");
    EXPECT_FALSE(later.Node().CanBlackFigureCaptureAdvantageously<true>((char)Square("h7")));
    EXPECT_TRUE(Unchanged(later.Node(), [](const TChessboard& b) {
        // The square asked about is d3, where the bishop would stand after the move, not h7, where
        // it still stands on the board. From d3 it attacks the knight on e2, which lies off its
        // diagonal from h7.
        return b.CanBlackFigureCaptureAdvantageouslyIfMove<true>(
            (char)Square("d3"), TMove{Square("h7"), Square("d3"), 0, 0});
    }));
}

// After a white move, the safe moves by which a black figure comes to attack the square and
// then has a capture with gain.
TEST(BlackGains, AttackingMovesThatThenGainAfterAMove)
{
    TLineOfPlay line("1n5k/8/8/8/8/8/8/3R3K b - - 0 1");
    // The rook stays on d1 in the node; its move is only passed as from and to. Both calls name
    // the destination as target too, so the question is whether Black can go after the rook that
    // just moved.
    auto count = [&](const char* target, const char* to) {
        return Unchanged(line.Node(), [&](const TChessboard& b) {
            return b.CanBlackAttackIfMove<TChessboard::ANSWER_ONLY, 0, false, true, true, true>(
                Square(target), (signed char)Square("d1"), (signed char)Square(to), nullptr);
        });
    };
    EXPECT_EQ(count("d4", "d4"), 1);  // Nb8-c6 attacks the rook and can take it
    // From b8 the knight reaches a6, c6 or d7, and none of these is a knight's step from d5.
    EXPECT_EQ(count("d5", "d5"), 0);  // no knight step reaches d5
}

TEST(BlackGains, ForcedCaptureWithinPlies)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        short plies;
        bool expected;
    };
    // The fork needs three plies: Ne5-d3 checks the king on e1 and attacks b2, the king moves, and
    // the knight takes the rook. With a pawn on c2 the knight is taken on d3. The last two cases
    // share a position, so only the ply budget decides: the capture itself uses one ply, and zero
    // leaves no room for it.
    const TCase cases[] = {
        {"a knight's check forks king and rook", "4k3/8/8/4n3/8/8/1R6/4K3 b - - 0 1", "b2", 3,
         true},
        {"a pawn covers the forking square", "4k3/8/8/4n3/8/8/1RP5/4K3 b - - 0 1", "b2", 3, false},
        {"at once", "4k3/8/8/8/2n5/8/1R6/4K3 b - - 0 1", "b2", 1, true},
        {"no plies left", "4k3/8/8/8/2n5/8/1R6/4K3 b - - 0 1", "b2", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                return b.CanCaptureWhitePiece((char)Square(c.square), c.plies);
                            }),
                  c.expected);
    }
}

}  // namespace
