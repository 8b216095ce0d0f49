// Black promotions judged after Black's move: a promotion the move enabled, one made with the
// tempo of a check, a new piece thrown away, and figures born from a promotion during the line.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(BlackPromotionMoves, MovesThatEnableAPromotion)
{
    // The rook takes the knight that covered b1; the white king is far: White cannot meet b1=Q.
    TLineOfPlay taken("k2r4/8/8/8/8/7K/1p1N4/8 b - - 0 1");
    ASSERT_TRUE(taken.Play("Rd8-d2"));
    const TChessboard& after = taken.Node();
    EXPECT_EQ(Intact(after, [&] { return after.DoesItEnableBlackPromotion((char)Square("b2")); }), 2);
    EXPECT_EQ(after.DoesItEnableBlackPromotion(), 2 | (Square("b2") << 8));
    // Not a check: no promotion with the tempo of one.
    EXPECT_FALSE(after.CanThisMoveEnableBlackPromotionWithTempo((char)Square("b2")));

    // The pawn that has just come to the second rank enabled nothing: it was not held back.
    TLineOfPlay arrived("k7/8/8/8/8/1p5K/8/8 b - - 0 1");
    ASSERT_TRUE(arrived.Play("b3-b2"));
    EXPECT_EQ(arrived.Node().DoesItEnableBlackPromotion((char)Square("b2")), 0);
    EXPECT_EQ(arrived.Node().DoesItEnableBlackPromotion(), 0xFF00);

    // The promotion square was free before Black's move: nothing enabled.
    TLineOfPlay open("k2r4/8/8/8/8/7K/1p6/8 b - - 0 1");
    ASSERT_TRUE(open.Play("Rd8-d2"));
    EXPECT_EQ(open.Node().DoesItEnableBlackPromotion((char)Square("b2")), 0);
}

// The questions asked with the b2 pawn gone see the lines its leaving opens onto either king.
// The check's line must run through the square the pawn promotes on: the square in front for
// a plain pawn, only a white piece it takes for a pawn held by the no-advance mark.
TEST(BlackPromotionMoves, ThePromotionWithTheTempoOfACheckAimsAtTheSquareThePawnReaches)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool plain, held;
    } const cases[] = {
        {"the check on the b-file covers b1, which the held pawn never steps to",
         "k7/1r6/8/7K/8/8/1p6/8 b - - 0 1", "Rb7-b5", true, false},
        {"the check on the c-file covers the knight the held pawn takes",
         "k7/2r5/8/7K/8/8/1p6/2N5 b - - 0 1", "Rc7-c5", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(line.Play(c.move));
        const TChessboard& plain = line.Node();
        EXPECT_EQ(plain.CanThisMoveEnableBlackPromotionWithTempo((char)Square("b2")), c.plain);
        const TChessboard held = HoldBlackPawn(plain, "b2");
        EXPECT_EQ(Intact(held, [&] { return held.CanThisMoveEnableBlackPromotionWithTempo((char)Square("b2")); }),
                  c.held);
    }
}

TEST(BlackPromotionMoves, ThePawnsLeavingOpensLinesOnTheKings)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        char code;
    } const cases[] = {
        // Before the knight's move b1=Q already uncovered a check by the a1 bishop, so the
        // e1 rook did not hold the square then: nothing enabled.
        {"the rook's guard was void before the move", "7k/8/8/8/3K4/8/1p6/b3Rn2 b - - 0 1",
         "Nf1-d2", 0},
        // b1=Q uncovers the a2 queen's check on d2: the e1 rook cannot take on b1.
        {"the promotion uncovers a check on the white king", "q6k/8/8/8/8/8/1p1K4/4R3 b - - 0 1",
         "Qa8-a2", 2},
        // With b2 gone the c1 bishop checks a3, so of Black's pieces only the king could
        // take on b1 after Bxb2, and the knight's new guard of b1 does not count.
        {"the pawn's leaving uncovers a check on the black king",
         "8/8/8/8/4n3/k7/1p1N4/2B4K b - - 0 1", "Ne4-c3", 0},
        // Kxc3 removes the checker, but there b1=Q uncovers the a1 bishop's check, so the
        // knight's guard of b1 does not meet the promotion.
        {"the capture of the checker walks into the pawn's line", "2r4k/8/8/8/8/3K4/1p1N4/b7 b - - 0 1",
         "Rc8-c3", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(line.Play(c.move));
        const TChessboard& node = line.Node();
        EXPECT_EQ(Intact(node, [&] { return node.DoesItEnableBlackPromotion((char)Square("b2")); }), c.code);
    }
}

// White in check tries its captures of the checker in the node-stack slot below the node; the
// slot holds what it held before once the question is answered.
TEST(BlackPromotionMoves, TheCapturesOfTheCheckerLeaveTheNextSlotAsItWas)
{
    TLineOfPlay checked("k6r/8/8/8/8/8/1p2K3/7R b - - 0 1");
    ASSERT_TRUE(checked.Play("Rh8-h2"));
    const TChessboard& node = checked.Node();
    ASSERT_EQ(node.m_chWhiteKingChecker, Square("h2"));
    TChessboard& slot = node.m_pStack->m_pBoards[node.m_nPliesLeft];
    slot = NodeFromFen("8/8/8/3k4/8/3K4/8/8 w - - 0 1");
    const TChessboard before = slot;
    node.DoesItEnableBlackPromotion((char)Square("b2"));
    EXPECT_TRUE(SameBytes(before, slot));
}

TEST(BlackPromotionMoves, NewPieceThrownAway)
{
    // b1=Q goes where the rook takes it, while b2xa1=Q would have removed the rook safely.
    TLineOfPlay instead("7k/8/8/8/8/7K/1p6/R7 b - - 0 1");
    ASSERT_TRUE(instead.Play("b2-b1Q"));
    EXPECT_TRUE((instead.Node().IsBlackPromoPureEnPrise<true>()));
    // The rook on e1 cannot be taken: the promotion is no waste of a better move.
    TLineOfPlay nothing("7k/8/8/8/8/7K/1p6/4R3 b - - 0 1");
    ASSERT_TRUE(nothing.Play("b2-b1Q"));
    EXPECT_FALSE((nothing.Node().IsBlackPromoPureEnPrise<true>()));
}

TEST(BlackPromotionMoves, PromotedFigureFollowedBackAlongTheLine)
{
    TLineOfPlay line("k7/8/8/8/8/8/1p5K/8 b - - 0 1", 30);
    EXPECT_FALSE((line.Root().IsItPromotedBlackFigure<true, -1>((char)Square("b2"))));
    ASSERT_TRUE(line.Play("b2-b1Q"));
    EXPECT_TRUE((line.Node().IsItPromotedBlackFigure<false, 5>((char)Square("b1"))));
    EXPECT_FALSE((line.Node().IsItPromotedBlackFigure<false, 5>((char)Square("a8"))));
    // Twelve plies after the promotion the short look-back still finds it, fourteen not.
    for (const char* move : {"Kh2-h3", "Ka8-a7", "Kh3-h4", "Ka7-a6", "Kh4-h5", "Ka6-a5", "Kh5-h6", "Ka5-a4",
                             "Kh6-g7", "Ka4-a3", "Kg7-f8", "Ka3-a2"})
        ASSERT_TRUE(line.Play(move)) << move;
    EXPECT_TRUE((line.Node().IsItPromotedBlackFigure<false, 5>((char)Square("b1"))));
    ASSERT_TRUE(line.Play("Kf8-e8") && line.Play("Ka2-b3"));
    EXPECT_FALSE((line.Node().IsItPromotedBlackFigure<false, 5>((char)Square("b1"))));
    EXPECT_TRUE((line.Node().IsItPromotedBlackFigure<true, -1>((char)Square("b1"))));
}

TEST(BlackPromotionMoves, PromotionThatOnlyReplacesALostQueen)
{
    // 1... Qxb2 2. Rxb2 a1=Q: the queen that took was lost, the new one counts as promoted.
    TLineOfPlay took("k7/8/8/4q3/8/8/pN6/1R5K b - - 0 1");
    ASSERT_TRUE(took.Play("Qe5-b2") && took.Play("Rb1-b2") && took.Play("a2-a1Q"));
    EXPECT_TRUE((took.Node().IsItPromotedBlackFigure<true, -1>((char)Square("a1"))));
    // The queen went to an empty b2 and was taken: the new queen merely replaces it.
    TLineOfPlay gave("k7/8/8/4q3/8/8/p7/1R5K b - - 0 1");
    ASSERT_TRUE(gave.Play("Qe5-b2") && gave.Play("Rb1-b2") && gave.Play("a2-a1Q"));
    EXPECT_FALSE((gave.Node().IsItPromotedBlackFigure<true, -1>((char)Square("a1"))));
    EXPECT_TRUE((gave.Node().IsItPromotedBlackFigure<false, 5>((char)Square("a1"))));
}

}  // namespace
