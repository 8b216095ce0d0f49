/*
 * Asks TChessboard what a move will attack, either by the piece that lands or by a line piece it
 * uncovers. The first three tests hand over a placement and a move that is not played; the last
 * two show the position after the move and set m_lastMove by hand. Squares hold the file in the
 * low three bits and the rank above them, so a1 is 0 and d8 is 59. Where a returned square can be
 * missing, the tests here expect 255, because 0 is a1.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/support/move_cases.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

using B = TChessboard;

struct TDiscoveredCase {
    const char* name;
    const char* placement;
    TMove move;
    const char* target;
    bool expected;
};

TEST(DiscoveredAttacks, MoveAttacksASquareDirectlyOrByDiscovery)
{
    // In the third row the queen's departure opens d1-d8 for the rook, yet the answer is false:
    // for a queen move, true means an attack from the landing square. Castling moves two
    // attackers: after e1-c1 the rook on d1 reaches d7 and the king on c1 touches b1. En passant
    // empties both d5 and e5, so the rook on h5 sees a5.
    const TDiscoveredCase white[] = {
        {"rook moving up the file", "k7/8/8/8/8/8/8/3R3K", MoveOf("d1", "d4"), "d8", true},
        {"rook leaving the file uncovers the queen", "k7/8/8/8/3R4/8/8/3Q3K", MoveOf("d4", "h4"),
         "d8", true},
        {"a queen move counts only directly", "k7/8/8/8/3Q4/8/8/3R3K", MoveOf("d4", "h3"), "d8",
         false},
        {"a queen move onto the square itself", "k7/8/8/8/3Q4/8/8/3R3K", MoveOf("d4", "d8"), "d8",
         true},
        {"knight jump", "k7/8/8/8/8/8/8/1N5K", MoveOf("b1", "c3"), "d5", true},
        {"pawn push attacks diagonally", "k7/8/8/8/8/8/4P3/7K", MoveOf("e2", "e4"), "d5", true},
        {"promotion attacks as its new piece", "k7/4P3/8/8/8/8/8/7K", MoveOf("e7", "e8", PT_ROOK),
         "h8", true},
        {"a promotion without a type makes a queen", "k7/4P3/8/8/8/8/8/7K", MoveOf("e7", "e8"),
         "h5", true},
        {"queen-side castling: the rook on d1", "k7/8/8/8/8/8/8/R3K3", MoveOf("e1", "c1"), "d7",
         true},
        {"queen-side castling: along the first rank", "k7/8/8/8/8/8/8/R3K3", MoveOf("e1", "c1"),
         "b1", true},
        {"king step", "k7/8/8/8/8/8/8/4K3", MoveOf("e1", "e2"), "f3", true},
        {"king step uncovering nothing", "k7/8/8/8/8/8/8/4K3", MoveOf("e1", "e2"), "h5", false},
        {"en passant uncovering a rook along the rank", "k7/8/8/3pP2R/8/8/8/7K", MoveOf("e5", "d6"),
         "a5", true},
    };
    for (const auto& c : white) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(b.WillWhiteMoveBeAttackOn<true>(c.move, (signed char)SquareOf(c.target)),
                  c.expected);
    }
    // Black's pawn direction is reversed: from d5 it attacks e4. Castling brings the rook to f8,
    // with f7 and f6 clear down to f5.
    const TDiscoveredCase black[] = {
        {"king-side castling: the rook on f8", "4k2r/8/8/8/8/8/8/K7", MoveOf("e8", "g8"), "f5",
         true},
        {"black pawn attacks downwards", "k7/3p4/8/8/8/8/8/K7", MoveOf("d7", "d5"), "e4", true},
        {"black bishop uncovered by a knight", "k7/1b6/8/3n4/8/8/8/K7", MoveOf("d5", "f6"), "g2",
         true},
    };
    for (const auto& c : black) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement, false);
        EXPECT_EQ(b.WillBlackMoveBeAttackOn<true>(c.move, (signed char)SquareOf(c.target)),
                  c.expected);
    }
}

TEST(DiscoveredAttacks, UncoveredAttackerSquares)
{
    const TChessboard b = PlacementBoard("k7/8/8/8/3R4/8/8/3Q3K");
    // With true the result is the uncovered attacker's square, here d1 (3), returned as a signed
    // value and cast before comparing; with false it is a plain 1 or 0.
    EXPECT_EQ((unsigned char)b.WillWhiteMoveBeDiscoveredAttackOn<true>(MoveOf("d4", "h4"),
                                                                       (signed char)SquareOf("d8")),
              SquareOf("d1"));
    // The move is taken to leave the line.
    EXPECT_EQ(
        b.WillWhiteMoveBeDiscoveredAttackOn<false>(MoveOf("d4", "d5"), (signed char)SquareOf("d8")),
        1);
    // The target is the very square being vacated. The queen on d1 already saw d4 over d2 and d3,
    // so nothing is newly uncovered.
    EXPECT_EQ(
        b.WillWhiteMoveBeDiscoveredAttackOn<false>(MoveOf("d4", "h4"), (signed char)SquareOf("d4")),
        0);
    const TChessboard e = PlacementBoard("k7/8/8/R2pP3/8/8/8/7K");
    // Both pawns leave the fifth rank, so a5 sees h5 over b5 to g5. The target d4 is not on that
    // rank, hence 255 below.
    EXPECT_EQ(
        e.DoesWhiteEnPassantMakeDiscoveredAttackOn(MoveOf("e5", "d6"), (signed char)SquareOf("h5")),
        SquareOf("a5"));
    EXPECT_EQ(
        e.DoesWhiteEnPassantMakeDiscoveredAttackOn(MoveOf("e5", "d6"), (signed char)SquareOf("d4")),
        255);
}

TEST(DiscoveredAttacks, NewBlackAttacks)
{
    // A bishop leaving a diagonal towards its own queen adds nothing; leaving a file in front
    // of a rook does.
    const TChessboard b = PlacementBoard("7k/8/r7/4q3/8/b1b5/8/K7", false);
    // The bishop on c3 already attacked a1 over b2. Once it has gone, the queen on e5 takes over
    // the same diagonal, so the attack is not new.
    EXPECT_FALSE(
        b.WouldBlackMoveBeDiscoveredAttackOn(MoveOf("c3", "d2"), (signed char)SquareOf("a1")));
    EXPECT_TRUE(
        b.WouldBlackMoveBeDiscoveredAttackOn(MoveOf("a3", "b4"), (signed char)SquareOf("a1")));
    // The argument order differs from the call above: here the target comes first and the move
    // second.
    EXPECT_TRUE(b.WouldBlackAttackIfMove((signed char)SquareOf("a1"), MoveOf("a3", "b4")));
    // A queen counts only directly; a piece moving onto the square does not attack it.
    const TChessboard q = PlacementBoard("7k/8/8/3q4/8/8/8/K7", false);
    EXPECT_TRUE(q.WouldBlackAttackIfMove((signed char)SquareOf("a2"), MoveOf("d5", "d2")));
    // This differs from WillWhiteMoveBeAttackOn, which answers true in the first test when the
    // queen lands on the target itself.
    EXPECT_FALSE(q.WouldBlackAttackIfMove((signed char)SquareOf("d2"), MoveOf("d5", "d2")));
    const TChessboard n = PlacementBoard("7k/8/8/3n4/8/8/8/K7", false);
    // The step d5-c4 is no knight's jump, so the answer rests on the landing square and not on the
    // move being legal: from c4 a knight reaches d2.
    EXPECT_TRUE(n.WouldBlackAttackIfMove((signed char)SquareOf("d2"), MoveOf("d5", "c4")));
}

// With these template arguments an uncovered rook counts only if it is unpinned and defended. A
// king as sole defender is enough against one attacker besides the piece on the target, but not
// against two: the knight on b6 alone leaves d7 as the answer, and adding the bishop on a4 turns
// it into 255.
TEST(DiscoveredAttacks, AttackUncoveredByTheLastMove)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* from;
        const char* to;
        const char* target;
        unsigned char expected;
    };
    // The knight on b5 has just left d4, opening the d-file from d2 towards d8; then the same
    // with the colours and ranks swapped, Black's knight from d5 to b4 and the target on d1.
    const TCase cases[] = {
        {"the rook is pinned along a diagonal", "3r3k/8/8/1N6/5K2/8/3R4/2b5", "d4", "b5", "d8", 255},
        {"the rook is undefended", "3r3k/8/8/1N6/8/8/3R4/7K", "d4", "b5", "d8", 255},
        {"the rook is defended by another rook", "3r3k/8/8/1N6/8/8/R2R4/7K", "d4", "b5", "d8",
         SquareOf("d2")},
        {"the rook is next to its king and not attacked", "3r3k/8/8/1N6/8/8/3R4/4K3", "d4", "b5", "d8",
         SquareOf("d2")},
        {"the rook is next to its king and attacked twice", "3r3k/8/8/bN6/8/1n6/3R4/4K3", "d4", "b5",
         "d8", 255},
        {"Black's rook is pinned along a diagonal", "2B5/3r4/8/5k2/1n6/8/8/3R3K", "d5", "b4", "d1", 255},
        {"Black's rook is undefended", "7k/3r4/8/8/1n6/8/8/3R3K", "d5", "b4", "d1", 255},
        {"Black's rook is defended by another rook", "7k/r2r4/8/8/1n6/8/8/3R3K", "d5", "b4", "d1",
         SquareOf("d7")},
        {"Black's rook is next to its king and not attacked", "4k3/3r4/8/8/1n6/8/8/3R3K", "d5", "b4",
         "d1", SquareOf("d7")},
        {"Black's rook is next to its king and attacked twice", "4k3/3r4/1N6/8/Bn6/8/8/3R3K", "d5",
         "b4", "d1", 255},
        {"Black's rook is attacked once besides the target", "4k3/3r4/1N6/8/1n6/8/8/3R3K", "d5", "b4",
         "d1", SquareOf("d7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard b = PlacementBoard(c.placement, false);
        // The query takes no move, so the square just vacated has to come from here.
        b.m_lastMove = MoveOf(c.from, c.to);
        const int target = SquareOf(c.target);
        const TChessboard before = b;
        EXPECT_EQ(
            (unsigned char)(b.IsDiscoveredAttack_Internal<B::EInclPinned(0), B::EExclUndefended(1)>(
                (signed char)(target & 7), (signed char)(target >> 3))),
            c.expected);
        // The query runs on a non-const board. Comparing bytes with the copy shows that it leaves
        // the board as it found it.
        EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
    }
}

// Two ways to hit the queen on a8 are covered: the moved knight attacks it from c7, or the move
// opens the long diagonal for the bishop on h1.
TEST(DiscoveredAttacks, AttackOnTheBlackQueen)
{
    TChessboard b = PlacementBoard("q6k/2N5/8/8/8/8/8/7K", false);
    b.m_lastMove = MoveOf("d5", "c7");
    EXPECT_TRUE(b.IsAttackOnBlackQueen<false>());
    b = PlacementBoard("q6k/8/8/8/4N3/8/8/7B", false);
    // The knight moves from d5 to e4 and so stays on the diagonal h1-a8. It still blocks the
    // bishop and does not itself reach a8.
    b.m_lastMove = MoveOf("d5", "e4");
    EXPECT_FALSE(b.IsAttackOnBlackQueen<false>());
    b = PlacementBoard("q6k/8/8/8/8/4N3/8/7B", false);
    // From e3 the knight no longer blocks e4, so the bishop sees a8 even though the knight attacks
    // nothing there.
    b.m_lastMove = MoveOf("e4", "e3");
    EXPECT_TRUE(b.IsAttackOnBlackQueen<false>());
}

}  // namespace
