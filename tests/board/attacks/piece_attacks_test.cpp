/*
 * Tests who attacks a square, first from the attacker's side and then from the square's. Four
 * wrappers run the same query, IsSquareAttackedBy, under different template settings, and a shared
 * table shows where their answers part. The later tests start at a square and look outward for
 * black pieces that can reach or defend it, with 255 standing for no piece found. Pins run through
 * the whole set: a piece that would expose its king counts in one setting and drops out in others.
 */
#include <gtest/gtest.h>

#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

using B = TChessboard;

// The first setting lets pinned pieces count, so the answer follows from how the piece moves. Even
// a king step onto an attacked square is true here.
bool Movement(const TChessboard& b, unsigned char t, unsigned char from)
{
    return b.IsSquareAttackedBy<B::EInclPinned(1), false, B::EInclKing(1), B::EInclPinned(0),
                                B::EInclBatteries(0)>(t, from);
}
// With pinned pieces left out, a piece that would expose its king counts only along the pin line,
// and a king only where the enemy does not attack.
bool Capture(const TChessboard& b, unsigned char t, unsigned char from)
{
    return b.IsSquareAttackedBy<B::EInclPinned(0), false, B::EInclKing(1), B::EInclPinned(0),
                                B::EInclBatteries(0)>(t, from);
}
// The second setting also demands that no other piece of the same side attacks the square; here
// the own king counts as such a piece.
bool SoleWithKing(const TChessboard& b, unsigned char t, unsigned char from)
{
    return b.IsSquareAttackedBy<B::EInclPinned(0), true, B::EInclKing(1), B::EInclPinned(0),
                                B::EInclBatteries(0)>(t, from);
}
// The king is ignored as a second attacker, but it can still be the piece asked about: the row for
// e1 expects true in this form too.
bool SoleWithoutKing(const TChessboard& b, unsigned char t, unsigned char from)
{
    return b.IsSquareAttackedBy<B::EInclPinned(0), true, B::EInclKing(0), B::EInclPinned(0),
                                B::EInclBatteries(0)>(t, from);
}

// The four expected values stand in the order of the wrappers above.
struct TPieceCase {
    const char* name;
    const char* placement;
    const char* target;
    const char* from;
    bool movement, capture, soleWithKing, soleWithoutKing;
};

// The movement form, the capture form and the sole-attacker forms side by side.
TEST(PieceAttacks, MovementCaptureAndSoleForms)
{
    const char* pinnedRook = "4r2k/8/8/8/4R3/8/8/4K3";
    // The square d8 is attacked twice, by the rook along the file and by the knight from c6, so
    // neither is the sole attacker.
    const char* twoAttackers = "3r3k/8/2N5/8/8/8/8/3R3K";
    // The rook on d1 is shut off by the one on d2. It is not an attacker itself, and it does not
    // stop the front rook from being the only one.
    const char* doubledRooks = "3r3k/8/8/8/8/8/3R4/3R3K";
    // In the row with the king beside the rook, d5 is attacked from d1 and from e4. The rook is
    // therefore sole attacker only in the form that ignores the king, which is where the last two
    // columns differ.
    const TPieceCase cases[] = {
        {"empty attacker square", "k7/8/8/8/8/8/8/4K3", "e2", "d4", false, false, false, false},
        {"the king attacks its own square", "k7/8/8/8/8/8/8/4K3", "e1", "e1", true, true, true,
         true},
        {"a pinned knight moves but cannot capture", "4r2k/8/8/8/4N3/8/8/4K3", "d6", "e4", true,
         false, false, false},
        {"a pinned rook captures its pinner", pinnedRook, "e8", "e4", true, true, true, true},
        {"a pinned rook captures along its line", pinnedRook, "e5", "e4", true, true, true, true},
        {"a pinned rook cannot leave its line", pinnedRook, "a4", "e4", true, false, false, false},
        {"the king may not step into a bishop's line", "4k3/8/8/1B6/8/8/8/7K", "d7", "e8", true,
         false, false, false},
        {"rook with a knight beside it", twoAttackers, "d8", "d1", true, true, false, false},
        {"knight with a rook beside it", twoAttackers, "d8", "c6", true, true, false, false},
        {"front rook of a doubled file", doubledRooks, "d8", "d2", true, true, true, true},
        {"rear rook of a doubled file", doubledRooks, "d8", "d1", false, false, false, false},
        {"the king beside the rook counts only with the king", "k7/8/8/3p4/4K3/8/8/3R4", "d5", "d1",
         true, true, false, true},
        {"a black pawn captures downwards only", "k7/8/8/3p4/8/8/8/7K", "e4", "d5", true, true,
         true, true},
        {"a black pawn does not capture upwards", "k7/8/8/3p4/8/8/8/7K", "e6", "d5", false, false,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char t = SquareOf(c.target), from = SquareOf(c.from);
        EXPECT_EQ(Movement(b, t, from), c.movement);
        EXPECT_EQ(Capture(b, t, from), c.capture);
        EXPECT_EQ(SoleWithKing(b, t, from), c.soleWithKing);
        EXPECT_EQ(SoleWithoutKing(b, t, from), c.soleWithoutKing);
    }
}

// The finders of black bishops, queens and knights that can move onto a square.
TEST(PieceAttacks, BlackPiecesThatCanReachASquare)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* square;
        unsigned char expected;
    };
    // The search walks up and to the right from the given square: from c1 over d2 to e3. A pinned
    // piece still counts if the walk runs along its pin, as for the queen on c3, held between a1
    // and h8 and reached from b2.
    const TCase bishops[] = {
        {"bishop two steps up-right", "4k3/8/8/8/8/4b3/8/7K", "c1", SquareOf("e3")},
        {"a piece in the way", "4k3/8/8/8/8/4b3/3P4/7K", "c1", 255},
        {"bishop pinned on the e-file", "4k3/8/8/8/8/4b3/8/4R2K", "c1", 255},
        {"a queen moving along its pin diagonal", "7k/8/8/8/8/2q5/8/B6K", "b2", SquareOf("c3")},
        {"a white bishop is not found", "4k3/8/8/8/8/4B3/8/7K", "c1", 255},
    };
    for (const auto& c : bishops) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ((b.PieceFoundInDirection<1, 1, 132, true, true, true>(SquareOf(c.square))),
                  c.expected);
    }
    // Knights on c2 and b3 both reach a1, and c2 is met first. Once the rook on c1 pins that
    // knight to c8, the search goes on to b3 instead of giving up.
    const TCase knights[] = {
        {"first knight in jump order", "k7/8/8/8/8/1n6/2n5/7K", "a1", SquareOf("c2")},
        {"a pinned knight is passed over", "2k5/8/8/8/8/1n6/2n5/2R4K", "a1", SquareOf("b3")},
        {"no knight", "k7/8/8/8/8/8/8/7K", "a1", 255},
    };
    for (const auto& c : knights) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ((b.GetFirstKnightAttackingSquare<144, true>(SquareOf(c.square))), c.expected);
    }
}

TEST(PieceAttacks, SquareDefendedByABlackFigure)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* square;
        bool expected;
        // It defaults to null, so a row that needs no marked pawn can leave it out.
        const char* held = nullptr;  // a black pawn held by the no-advance mark
    };
    // King and pawns are not figures. A pawn still makes the answer true when a figure defends the
    // pawn itself: d5 covers e4, and the knight on e7 covers d5. The marked pawns repeat both
    // cases, since their code differs from a plain pawn's and must not pass for a figure.
    const TCase cases[] = {
        {"only the king defends", "8/8/8/8/3k4/8/8/7K", "d3", false},
        {"a pawn that no figure defends", "k7/8/8/3p4/8/8/8/7K", "e4", false},
        {"a pawn defended by a knight", "k7/4n3/8/3p4/8/8/8/7K", "e4", true},
        {"a rook", "k7/8/8/8/4r3/8/8/7K", "e1", true},
        {"a pinned rook does not defend", "k7/1r6/8/8/8/8/6B1/7K", "b1", false},
        {"a held pawn that no figure defends is no figure", "k7/8/8/3p4/8/8/8/7K", "e4", false,
         "d5"},
        {"a held pawn defended by a knight", "k7/4n3/8/3p4/8/8/8/7K", "e4", true, "d5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard b = PlacementBoard(c.placement);
        // The pawn has to be on the board before it can be marked, so this follows the placement.
        if (c.held) b = HoldBlackPawn(b, c.held);
        const unsigned char s = SquareOf(c.square);
        EXPECT_EQ(b.IsSquareDefendedByBlackFigure<true>((char)(s & 7), (char)(s >> 3)), c.expected);
    }
}

}  // namespace
