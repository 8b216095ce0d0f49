// Pins made by the last move, pins held by a white line piece, possible discovered attacks,
// checks that drive the black king away from a square, and Black's forced win of a white piece
// by a check or a pin. Every query must leave its node byte for byte as it was.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"

namespace {

// A position, a square and the expected answer of a query about that square.
struct TForcedCaptureCase {
    const char* name;
    const char* fen;
    const char* square;
    bool expected;
};

TEST(LastMovePins, GradedForWhite)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        int withPawns, withoutPawns;
    };
    const TCase cases[] = {
        {"a knight no white move can defend", "r6k/8/8/8/4N3/8/8/4K3 b - - 0 1", "a8-e8", 2, 2},
        {"a rook can come to defend it", "r6k/8/8/8/4N3/8/8/R3K3 b - - 0 1", "a8-e8", 1, 1},
        {"a bishop defends it", "r6k/8/8/8/4N3/5B2/8/4K3 b - - 0 1", "a8-e8", 1, 1},
        {"a knight pins nothing", "7k/8/8/8/4N3/8/2n5/4K3 b - - 0 1", "c2-d4", 0, 0},
        {"a pawn that loses its capture on d5", "r6k/8/8/3n4/4P3/8/8/4K3 b - - 0 1", "a8-e8",
         2, 0},
        {"a pawn that loses nothing", "r6k/8/8/8/4P3/8/8/4K3 b - - 0 1", "a8-e8", 0, 0},
        {"the bishop pinned the knight before it moved", "4k3/8/8/8/1b6/2N5/8/4K3 b - - 0 1",
         "b4-a5", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(line.Play(c.move));
        const TChessboard& node = line.Node();
        EXPECT_EQ(Unchanged(node, [](const TChessboard& b) { return b.DoesItPinWhitePiece<2, true, true>(); }),
                  c.withPawns);
        EXPECT_EQ(Unchanged(node, [](const TChessboard& b) { return b.DoesItPinWhitePiece<2, true, false>(); }),
                  c.withoutPawns);
    }
    // Without the look at where the bishop came from, the same pin counts.
    TLineOfPlay line("4k3/8/8/8/1b6/2N5/8/4K3 b - - 0 1");
    ASSERT_TRUE(line.Play("b4-a5"));
    EXPECT_EQ((line.Node().DoesItPinWhitePiece_Internal<true, true>()), 1);
}

// The pinned piece found apart from its grade: over trees with black line pieces moving onto
// lines with the white king (pins of figures and pawns, graded 1 and 2, and pins already held
// from the mover's origin), with and without pawns, the piece is the first one from the mover
// towards the king and its grade is what DoesItPinWhitePiece gives.
TEST(LastMovePins, PinnedPieceAndGradeAgreeWithTheGradedPin)
{
    int grades[3] = {}, held = 0;
    const auto check = [&]<bool WithPawns>(const TChessboard& node) {
        const int graded = node.DoesItPinWhitePiece<2, true, WithPawns>();
        const int x = Unchanged(node, [](const TChessboard& b) { return b.WhitePiecePinnedByLastMove<WithPawns>(); });
        const int grade = x < 0 ? 0 : Unchanged(node, [x](const TChessboard& b) { return (int)b.GradeWhitePin(x); });
        ASSERT_EQ(grade, graded) << node.GetFENCode(false) << " pawns " << WithPawns;
        ++grades[grade];
        held += x < 0 && node.DoesItPinWhitePiece_Internal<true, WithPawns>() != 0;
        if (x < 0) return;
        const int t = node.m_lastMove.to, wk = node.WhiteKingSquare();
        const int df = ((wk & 7) > (t & 7)) - ((wk & 7) < (t & 7)), dr = ((wk >> 3) > (t >> 3)) - ((wk >> 3) < (t >> 3));
        int first = -1;
        for (int f = (t & 7) + df, r = (t >> 3) + dr; first < 0 && f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr)
            if (node.m_arBoard[r * 8 + f]) first = r * 8 + f;
        ASSERT_EQ(x, first) << node.GetFENCode(false);
    };
    WalkTreesFrom({"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
                   "r3k2r/8/2q5/1b2n3/4N3/2NP4/3PB3/4K3 b kq - 0 1", "r2k4/8/8/3n4/1b2P3/2N5/8/4K2R b K - 0 1",
                   "r6k/8/8/8/4N3/8/8/4K3 b - - 0 1"},
                  2, [&](TChessboard& node, const TMove*, int) {
                      if (!node.IsWhiteToMove() || !node.m_pParent) return;
                      check.template operator()<true>(node);
                      check.template operator()<false>(node);
                  });
    EXPECT_GT(grades[1], 0);
    EXPECT_GT(grades[2], 0);
    EXPECT_GT(held, 0);
}

TEST(LastMovePins, HeldByAWhiteLinePiece)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        int noPawns, withPawns;
        bool anyPiece;
    };
    const TCase cases[] = {
        {"a knight on the rook's file", "k7/8/8/n7/8/8/8/R6K w - - 0 1", "a1", 32, 32, true},
        {"a pawn there counts only with pawns", "k7/8/8/p7/8/8/8/R6K w - - 0 1", "a1", 0, 32,
         true},
        {"a rook moves along the file", "k7/8/8/r7/8/8/8/R6K w - - 0 1", "a1", 0, 0, false},
        {"a white knight alone between bishop and king", "7k/8/8/8/3N4/8/1B6/K7 w - - 0 1", "b2",
         0, 0, true},
        {"two pieces between", "k7/8/n7/n7/8/8/8/R6K w - - 0 1", "a1", 0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TChessboard& b = line.Root();
        const char s = (char)Square(c.square);
        EXPECT_EQ((Unchanged(b, [s](const TChessboard& n) { return n.DoesItPinBlackPiece_Internal<false, true>(s); })),
                  c.noPawns);
        EXPECT_EQ((Unchanged(b, [s](const TChessboard& n) { return n.DoesItPinBlackPiece_Internal<false, false>(s); })),
                  c.withPawns);
        EXPECT_EQ((b.DoesItPinUndefendedBlackPiece_Internal<false, true>(s)), c.noPawns != 0);
        EXPECT_EQ((Unchanged(b, [s](const TChessboard& n) { return n.DoesItPinUndefendedBlackPiece_Internal<true, false>(s); })),
                  c.anyPiece);
    }
    // A pawn held by the no-advance mark is a pawn: the form without pawns passes over it too.
    TLineOfPlay line("k7/8/8/p7/8/8/8/R6K w - - 0 1");
    line.Root() = HoldBlackPawn(line.Root(), "a5");
    const char a1 = (char)Square("a1");
    EXPECT_EQ((Unchanged(line.Root(), [a1](const TChessboard& n) { return n.DoesItPinBlackPiece_Internal<false, true>(a1); })),
              0);
    EXPECT_EQ((Unchanged(line.Root(), [a1](const TChessboard& n) { return n.DoesItPinBlackPiece_Internal<false, false>(a1); })),
              32);
}

TEST(DiscoveredAttacks, PossibleOnASquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool any, safe;
    };
    const TCase cases[] = {
        {"a knight between a rook and a8", "7k/8/8/8/N7/8/8/R6K w - - 0 1", true, true},
        {"a second piece between", "7k/8/N7/8/N7/8/8/R6K w - - 0 1", false, false},
        {"a black piece between", "7k/8/8/8/n7/8/8/R6K w - - 0 1", false, false},
        {"the uncovered rook hangs to a rook the knight cannot stop",
         "7k/8/8/8/N7/8/7K/Rr6 w - - 0 1", true, false},
        {"a bishop that steps off can block that capture on d1", "7k/8/8/8/B7/8/7K/R3r3 w - - 0 1",
         true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const char a8 = 56;
        EXPECT_EQ((Unchanged(line.Root(), [](const TChessboard& b) {
                      return b.IsDiscoveredAttackByWhiteOnPosPossible<false, false>(a8);
                  })),
                  c.any);
        EXPECT_EQ((Unchanged(line.Root(), [](const TChessboard& b) {
                      return b.IsDiscoveredAttackByWhiteOnPosPossible<true, false>(a8);
                  })),
                  c.safe);
        EXPECT_EQ((line.Root().IsDiscoveredAttackByWhiteOnPosPossible<true, true>(a8)), c.safe);
    }
}

TEST(DiscoveredAttacks, ThroughTheKingInCheck)
{
    // White in check from the knight c3; the king on a4 stands between the rook a1 and a8
    // and can step off the file to b4.
    TLineOfPlay line("7k/8/8/8/K7/2n5/8/R7 w - - 0 1");
    ASSERT_NE(line.Root().m_chWhiteKingChecker, NO_SQUARE);
    EXPECT_TRUE((Unchanged(line.Root(), [](const TChessboard& b) {
        return b.IsDiscoveredAttackByWhiteOnPosPossible<false, false>((char)56);
    })));
}

TEST(CheckAdjacent, PullingTheKingAway)
{
    const TForcedCaptureCase cases[] = {
        {"a rook checks from the far side", "8/8/8/4k3/8/8/8/K4R2 w - - 0 1", "d5", true},
        {"that square guarded by a knight", "8/8/8/4k3/3n4/8/8/K4R2 w - - 0 1", "d5", false},
        {"the far side off the board", "8/8/8/k7/8/8/8/KR6 w - - 0 1", "b5", false},
        {"a bishop for a diagonal neighbour", "8/8/8/4k3/8/8/8/K1B5 w - - 0 1", "d6", true},
    };
    for (const TForcedCaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const char s = (char)Square(c.square);
        EXPECT_EQ(Unchanged(line.Root(), [s](const TChessboard& b) {
                      return b.CanWhiteBishopOrRookCheckAdjacentPullingAwayFrom(s);
                  }),
                  c.expected);
    }
}

TEST(ForcedCapture, ByAPinOrACheck)
{
    const TForcedCaptureCase cases[] = {
        {"the rook goes to e8 and pins the knight", "r6k/8/8/8/8/4N3/8/4K3 b - - 0 1", "e3", true},
        {"a bishop takes the rook on e8", "r6k/8/8/1B6/8/4N3/8/4K3 b - - 0 1", "e3", false},
        {"the queen may take the rook, but a bishop takes back",
         "r6k/8/8/1b6/8/4Q3/8/4K3 b - - 0 1", "e3", true},
        {"the piece is not on a line with its king", "r6k/8/8/8/8/3N4/8/4K3 b - - 0 1", "d3",
         false},
        {"White to move passes first", "r6k/8/8/8/8/4N3/8/4K3 w - - 0 1", "e3", true},
        {"White to move and in check", "r6k/8/8/8/8/4N3/8/r3K3 w - - 0 1", "e3", false},
    };
    for (const TForcedCaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const unsigned char s = Square(c.square);
        EXPECT_EQ(Unchanged(line.Root(), [s](const TChessboard& b) { return b.CouldBlackForceCapture(s); }),
                  c.expected);
    }
}

// Black to move with no ply left has no slot below the node for its move: nothing is forced.
// With two plies (four for the pass and White's move first) the rook's pin on e8 wins.
TEST(ForcedCapture, NoPlyLeft)
{
    const TMove kingStep{Square("e1"), Square("e2"), 0, 0};
    for (const uint16_t plies : {0, 2, 4}) {
        SCOPED_TRACE(plies);
        TLineOfPlay line("r6k/8/8/8/8/4N3/8/4K3 b - - 0 1", plies);
        ASSERT_EQ(line.Root().m_nPliesLeft, plies);
        EXPECT_EQ(Unchanged(line.Root(), [](const TChessboard& b) { return b.CouldBlackForceCapture(Square("e3")); }),
                  plies > 0);
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) {
                      return b.CouldBlackForceCaptureAfter(Square("e3"), kingStep);
                  }),
                  plies > 2);
    }
}

TEST(ForcedCapture, AfterAWhiteMove)
{
    // Black in check: false at once.
    TLineOfPlay checked("r6k/6Q1/8/8/8/4N3/8/4K3 b - - 0 1", 10);
    const TMove kingStep{Square("e1"), Square("d1"), 0, 0};
    EXPECT_FALSE(Unchanged(checked.Root(), [&](const TChessboard& b) {
        return b.CouldBlackForceCaptureAfter(Square("e3"), kingStep);
    }));
    // A king step that keeps the knight on its line leaves the pin (true); Kf1 takes the
    // knight off the king's line (false).
    TLineOfPlay line("r6k/8/8/8/8/4N3/8/4K3 w - - 0 1", 10);
    const TMove toF1{Square("e1"), Square("f1"), 0, 0};
    const TMove toE2{Square("e1"), Square("e2"), 0, 0};
    EXPECT_TRUE(Unchanged(line.Root(), [&](const TChessboard& b) {
        return b.CouldBlackForceCaptureAfter(Square("e3"), toE2);
    }));
    EXPECT_FALSE(Unchanged(line.Root(), [&](const TChessboard& b) {
        return b.CouldBlackForceCaptureAfter(Square("e3"), toF1);
    }));
    // A move of the pinned knight is illegal: false.
    TLineOfPlay pinned("4r2k/8/8/8/8/4N3/8/4K3 w - - 0 1", 10);
    const TMove offTheFile{Square("e3"), Square("c4"), 0, 0};
    EXPECT_FALSE(Unchanged(pinned.Root(), [&](const TChessboard& b) {
        return b.CouldBlackForceCaptureAfter(Square("e3"), offTheFile);
    }));
}

TEST(ForcedCapture, AfterAnyWhiteMove)
{
    // The rook on e8 pins the knight; every white move leaves it to be taken, since the knight
    // cannot leave the file and nothing guards it.
    TLineOfPlay line("4r2k/8/8/8/8/4N3/8/4K3 w - - 0 1", 10);
    EXPECT_TRUE(Unchanged(line.Root(), [](const TChessboard& b) {
        return b.CanBlackCaptureAfterAnyWhiteMove<true>(Square("e3"));
    }));
    // With the king on d1, Kd2 (or Ke2) defends the knight.
    TLineOfPlay defended("4r2k/8/8/8/8/4N3/8/3K4 w - - 0 1", 10);
    EXPECT_FALSE(Unchanged(defended.Root(), [](const TChessboard& b) {
        return b.CanBlackCaptureAfterAnyWhiteMove<true>(Square("e3"));
    }));
}

}  // namespace
