// White's promotion outlook: advanced pawns and the black pawns in their way, the promotion
// distance with Black's counterplay, how likely and how timely a promotion is, and Black's
// hold on the promotion squares.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TChessboard WithPlies(const char* fen, uint16_t plies)
{
    TChessboard b = NodeFromFen(fen);
    b.m_nPliesLeft = b.m_nTaskPlies = plies;
    return b;
}

TEST(AdvancedWhitePawns, CollidingBlackPawns)
{
    // e5 attacks the d4 pawn: it collides but is not counted; d6 ahead and c7 beside are.
    const TChessboard b = NodeFromFen("7k/2p5/3p4/4p3/3P4/8/8/7K w - - 0 1");
    EXPECT_TRUE(b.AreThereCollidingBlackPawns(3, 3));
    EXPECT_EQ(b.HowManyCollidingBlackPawns(3, 3), 2);
    const TChessboard diagonal = NodeFromFen("7k/8/8/4p3/3P4/8/8/7K w - - 0 1");
    EXPECT_TRUE(diagonal.AreThereCollidingBlackPawns(3, 3));
    EXPECT_EQ(diagonal.HowManyCollidingBlackPawns(3, 3), 0);
    // From the seventh rank nothing collides.
    EXPECT_FALSE(NodeFromFen("7k/p1p5/1P6/8/8/8/8/7K w - - 0 1").AreThereCollidingBlackPawns(1, 6));
    // Taking the only pawn in the way off clears it; another one still blocks.
    EXPECT_TRUE(diagonal.WouldAnyBlackPawnBeCollidingWhitePawnIfTakeOff<true>((char)Square("d4"),
                                                                            (char)Square("e5")));
    EXPECT_FALSE(b.WouldAnyBlackPawnBeCollidingWhitePawnIfTakeOff<true>((char)Square("d4"), (char)Square("e5")));
}

TEST(AdvancedWhitePawns, ConsideredAdvanced)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        const char* pawn;
        bool withOneFigure;  // one unblocked black figure tolerated in the race
        bool withNone;       // none tolerated
    };
    const TCase cases[] = {
        {"seventh rank, free promotion square", "7k/P7/8/8/8/8/8/K7 w - - 0 1", 1, "a7", true, true},
        // The black king behind the pawn: three moves, three left.
        {"race won", "8/8/8/4P3/8/8/4k3/K7 w - - 0 1", 5, "e5", true, true},
        {"race lost", "8/8/8/4P3/8/8/4k3/K7 w - - 0 1", 3, "e5", false, false},
        // A free black rook: the race is run only when one unblocked figure is tolerated, and the
        // material step then refuses the rook.
        {"a black rook", "r7/8/8/4P3/8/8/4k3/K7 w - - 0 1", 5, "e5", true, false},
        // Many moves left: the rank threshold drops to 0.
        {"threshold zero", "7k/8/8/8/8/8/P7/7K w - - 0 1", 253, "a2", true, true},
        {"threshold high", "7k/8/8/8/8/8/P7/7K w - - 0 1", 1, "a2", false, false},
        // Two colliding pawns on the bishop's colour: bishop and rook win through.
        {"pawns on the bishop's colour", "k7/8/3p1p2/8/4P3/8/7R/B6K w - - 0 1", 253, "e4", true, true},
        {"one pawn off the bishop's colour", "k7/5p2/3p4/8/4P3/8/7R/B6K w - - 0 1", 253, "e4", false, false},
        // A single knight passes the material step, but with colliding pawns Black has a figure.
        {"a knight and a colliding pawn", "k7/8/3p4/8/4P3/8/7R/B1n4K w - - 0 1", 253, "e4", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = WithPlies(c.fen, c.plies);
        const char s = (char)Square(c.pawn);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhitePawnBeConsideredAdvanced<1>(s); }), c.withOneFigure);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhitePawnBeConsideredAdvanced<0>(s); }), c.withNone);
    }
}

TEST(AdvancedWhitePawns, PathsAndTheMostAdvancedPawn)
{
    // A completely free path: a capture changes nothing.
    const TChessboard free = NodeFromFen("k7/8/8/8/4P3/8/8/7K w - - 0 1");
    EXPECT_TRUE(free.WhitePawnHasFreePathToPromo((char)Square("e4")));
    EXPECT_FALSE(free.WhitePawnWouldHaveFreePathToPromoIfCapture((char)Square("e4"), (char)Square("e6")));
    // The knight on e6 is the only obstacle (it stands on the path and guards nothing on it).
    const TChessboard knight = NodeFromFen("k7/8/4n3/8/4P3/8/8/7K w - - 0 1");
    EXPECT_FALSE(knight.WhitePawnHasFreePathToPromo((char)Square("e4")));
    EXPECT_TRUE(knight.WhitePawnWouldHaveFreePathToPromoIfCapture((char)Square("e4"), (char)Square("e6")));
    EXPECT_FALSE(knight.WhitePawnWouldHaveFreePathToPromoIfCapture((char)Square("e4"), (char)Square("d6")));
    // Pawns on the second and third ranks are equally far; the one with the emptier way wins,
    // and a tie goes to the highest square.
    EXPECT_EQ(NodeFromFen("3k4/8/8/8/8/7P/P7/K7 w - - 0 1").GetMostAdvancedWhitePawn<true>(), (char)Square("h3"));
    EXPECT_EQ(NodeFromFen("3k4/8/8/7n/8/7P/P7/K7 w - - 0 1").GetMostAdvancedWhitePawn<true>(), (char)Square("a2"));
    EXPECT_EQ(NodeFromFen("k7/8/8/8/8/8/8/K7 w - - 0 1").GetMostAdvancedWhitePawn<true>(), (char)255);
    // On the seventh rank with the promotion square free and not guarded.
    EXPECT_TRUE(NodeFromFen("k7/4P3/8/8/8/8/8/7K w - - 0 1").IsAdvancedWhitePawnWithFreePathToPromo(4, 6));
    EXPECT_FALSE(NodeFromFen("k3r3/4P3/8/8/8/8/8/7K w - - 0 1").IsAdvancedWhitePawnWithFreePathToPromo(4, 6));
    EXPECT_FALSE(free.IsAdvancedWhitePawnWithFreePathToPromo(4, 3));
}

TEST(AdvancedWhitePawns, CheckingPawnsPathIsJudgedWithTheCheckGone)
{
    // The g7 pawn checks the king on h8. Once it is off g7 the king is out of check, so every
    // black piece may take on g8, not only the king (which the white king keeps off it). The
    // bishop covers h8 once the pawn is gone, so the capture of the king's square never makes
    // the answer: the push alone does. A pawn whose leaving uncovers a rook on the king leaves
    // Black only the king's captures.
    struct TCase {
        const char* name;
        const char* fen;
        bool promotes;
    } const cases[] = {
        {"the rook takes on g8 behind the checking pawn", "7k/5KP1/5b2/8/8/8/8/6r1 b - - 0 1", false},
        {"nothing but the king reaches g8", "7k/5KP1/5b2/8/8/8/8/8 b - - 0 1", true},
        {"the push uncovers a check on the king", "5K2/5RPk/8/8/8/8/8/6r1 b - - 0 1", true},
        {"the same without the uncovered check", "5K2/6Pk/8/8/8/8/8/6r1 b - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.IsAdvancedWhitePawnWithFreePathToPromo(6, 6); }), c.promotes);
    }
}

TEST(AdvancedWhitePawns, PawnsThatCanMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        int expected;
    };
    const TCase cases[] = {
        {"no pawn", "k7/8/8/8/8/8/8/K7 w - - 0 1", 0},
        {"a blocked pawn that can take", "k7/8/8/3np3/4P3/8/8/K7 w - - 0 1", 1},
        {"a blocked pawn with nothing to take", "k7/8/8/4n3/4P3/8/8/K7 w - - 0 1", 0},
        {"the black king is not taken", "8/8/8/3kn3/4P3/8/8/K7 w - - 0 1", 0},
        // The e-pawn is pinned by the rook on a... file line: it may not leave the e-file.
        {"a pinned pawn pushes along the pin", "4r2k/8/8/3n4/4P3/8/8/4K3 w - - 0 1", 1},
        {"two free pawns", "k7/8/8/8/8/8/PP6/K7 w - - 0 1", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NodeFromFen(c.fen).HowManyWhitePawnsCanMove(), c.expected);
    }
}

TEST(AdvancedWhitePawns, LastBlackFigureUnderAttack)
{
    // Black's only figure on d4 is attacked by the rook and undefended; the a7 pawn is about
    // to promote.
    const TChessboard b = WithPlies("7k/P7/8/8/3n4/8/8/3RK3 w - - 0 1", 5);
    EXPECT_TRUE(Intact(b, [&] { return b.IsLastBlackFigureUnderAttack((char)Square("d4")); }));
    // Defended by a pawn, or with a second black figure on the board: no.
    EXPECT_FALSE(WithPlies("7k/P7/8/4p3/3n4/8/8/3RK3 w - - 0 1", 5).IsLastBlackFigureUnderAttack((char)Square("d4")));
    EXPECT_FALSE(WithPlies("6bk/P7/8/8/3n4/8/8/3RK3 w - - 0 1", 5).IsLastBlackFigureUnderAttack((char)Square("d4")));
    // Without a white pawn: no.
    EXPECT_FALSE(WithPlies("7k/8/8/8/3n4/8/8/3RK3 w - - 0 1", 5).IsLastBlackFigureUnderAttack((char)Square("d4")));
}

TEST(PromotionDistance, AdjustedForBlackCounterplay)
{
    // Too far for the moves left: unchanged.
    const TChessboard far = WithPlies("k7/8/8/8/8/8/4P3/7K w - - 0 1", 3);
    EXPECT_EQ(far.HowManyMovesToWhitePromoAdjusted(), far.HowManyMovesToWhitePromo());
    EXPECT_EQ(WithPlies("8/8/8/8/8/8/8/K6k w - - 0 1", 9).HowManyMovesToWhitePromoAdjusted(), 0xFFFF);
    // Promoting at once with White to move: unchanged.
    EXPECT_EQ(WithPlies("k7/6P1/8/8/8/8/8/7K w - - 0 1", 5).HowManyMovesToWhitePromoAdjusted(), 1);
    // The white king in check by a rook that does not stop the pawn: one move more.
    TChessboard checked = WithPlies("k7/8/8/4P3/8/8/N7/r6K w - - 0 1", 9);
    ASSERT_NE(checked.m_chWhiteKingChecker, 255);
    EXPECT_EQ(checked.HowManyMovesToWhitePromoAdjusted(), checked.HowManyMovesToWhitePromo() + 1);
}

TEST(PromotionLikelihood, VeryLikelyPromotions)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool tryCaptures;
        int expected;
    };
    const TCase cases[] = {
        {"no white pawn", "k7/8/8/8/8/8/8/7K w - - 0 1", 5, true, 255},
        {"g8 free and unguarded", "k7/6P1/8/8/8/8/8/7K w - - 0 1", 5, false, 1},
        {"a lone pawn against knights", "k7/8/8/4P3/8/8/n7/7K w - - 0 1", 9, false, 3},
        {"a black rook gives counterplay", "k7/8/8/4P3/8/8/r7/7K w - - 0 1", 9, false, 255},
        // Black to move is mated: the question is settled.
        {"black mated", "k7/1Q6/1K6/8/8/8/4P3/8 b - - 0 1", 8, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = WithPlies(c.fen, c.plies);
        EXPECT_EQ(Intact(b, [&] { return b.IsPromotionVeryLikely(c.tryCaptures); }), c.expected);
    }
    // Walking straight up needs the moves: c5 with one ply left cannot, with three it can.
    EXPECT_FALSE(WithPlies("k7/8/8/2P5/8/8/8/7K w - - 0 1", 1).IsWhitePawnLikelyToPromoteDirectly((char)Square("c5")));
    EXPECT_TRUE(WithPlies("k7/8/8/2P5/8/8/8/7K w - - 0 1", 3).IsWhitePawnLikelyToPromoteDirectly((char)Square("c5")));
    EXPECT_FALSE(WithPlies("k7/8/2n5/2P5/8/8/8/7K w - - 0 1", 3).IsWhitePawnLikelyToPromoteDirectly((char)Square("c5")));
    // A second pawn on the same rank with a free step.
    const TChessboard two = NodeFromFen("k7/8/8/1P4P1/8/8/8/7K w - - 0 1");
    EXPECT_TRUE(two.WhiteHaveMoreThanOnePromotablePawn((char)Square("g5")));
    EXPECT_FALSE(NodeFromFen("k7/8/1p6/1P4P1/8/8/8/7K w - - 0 1").WhiteHaveMoreThanOnePromotablePawn((char)Square("g5")));
    // A leader on its starting rank, another pawn on the third: that pawn's own step to e4.
    EXPECT_TRUE(NodeFromFen("k7/8/8/8/8/4P3/1P6/7K w - - 0 1").WhiteHaveMoreThanOnePromotablePawn((char)Square("b2")));
    // The white king below the seventh rank does not help a promotion.
    EXPECT_FALSE(NodeFromFen("k7/6P1/5K2/8/8/8/8/8 w - - 0 1").MoveByWhiteKingHelpsPromote<false>());
}

TEST(PromotionLikelihood, PromotionToAPieceTwoRooksAttack)
{
    // Just after d7-d8Q: both rooks can take the new queen.
    TLineOfPlay line("r3r1k1/3P4/8/8/8/8/8/1K6 w - - 0 1", 9);
    ASSERT_TRUE(line.Play("d7-d8Q"));
    TChessboard& b = line.Node();
    EXPECT_EQ(Intact(b, [&] { return b.ShouldWhitePromoBePostponed<false>(); }), 1);
    // A queen nobody attacks stays.
    TLineOfPlay safe("6k1/3P4/8/8/8/8/8/K7 w - - 0 1", 9);
    ASSERT_TRUE(safe.Play("d7-d8Q"));
    EXPECT_EQ(safe.Node().ShouldWhitePromoBePostponed<false>(), 0);
}

TEST(PromotionSquares, SingleUndefendedGuard)
{
    struct TCase {
        const char* name;
        const char* fen;
        int expected;
    };
    const TCase cases[] = {
        {"no pawn near promotion", "k7/8/8/8/8/8/8/7K w - - 0 1", 255},
        {"no guard at all", "k7/4P3/8/8/8/8/8/7K w - - 0 1", 0},
        {"two rooks guard e8", "r6r/4P3/8/8/8/8/8/k6K w - - 0 1", 255},
        {"one undefended rook", "r7/4P3/8/8/8/8/8/k6K w - - 0 1", Square("a8")},
        {"the rook defended", "r7/4P3/1n6/8/8/8/8/k6K w - - 0 1", 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.GetSingleUndefendedBlackPieceThatPreventsWhitePromo(); }), c.expected);
    }
}

TEST(PromotionSquares, MovesThatGiveUpTheGuard)
{
    // The bishop on b5 alone guards e8.
    const TChessboard b = NodeFromFen("k7/4P3/8/1b6/8/8/8/7K b - - 0 1");
    const char pawn = (char)Square("e7");
    auto move = [](const char* from, const char* to) { return TMove{Square(from), Square(to), 0, 0}; };
    // Along the diagonal with a clear view it still guards; off it, it gives the guard up.
    EXPECT_FALSE(b.IsItMoveByPieceThatPreventsWhitePromotion<true>(move("b5", "c6"), pawn));
    EXPECT_TRUE(b.IsItMoveByPieceThatPreventsWhitePromotion<true>(move("b5", "c4"), pawn));
    const TMove both[] = {move("b5", "c4"), move("b5", "a6")};
    EXPECT_TRUE(b.AreAllMovesByPieceThatPreventsWhitePromotion<true>(both, 2));
    const TMove mixed[] = {move("b5", "c4"), move("b5", "d7")};
    EXPECT_FALSE(b.AreAllMovesByPieceThatPreventsWhitePromotion<true>(mixed, 2));
    EXPECT_TRUE(b.AreAllMovesByPieceThatPreventsWhitePromotion<true>(nullptr, 0));
    // A knight that is the only guard gives it up wherever it goes.
    const TChessboard knight = NodeFromFen("k7/4P3/5n2/8/8/8/8/7K b - - 0 1");
    EXPECT_TRUE(knight.IsItMoveByPieceThatPreventsWhitePromotion<true>(move("f6", "g8"), pawn));
}

TEST(PromotionSquares, BlackStopsTheSeventhRankPawn)
{
    // With pawns on c7, d7 and e7 Black cannot stop d7 unless d8 is held.
    EXPECT_FALSE(NodeFromFen("k7/2PPP3/8/8/8/8/8/7K b - - 0 1").CanBlackPreventWhitePawnFromSafePromotion(
        (char)Square("d7")));
    EXPECT_TRUE(NodeFromFen("k2n4/2PPP3/8/8/8/8/8/7K b - - 0 1").CanBlackPreventWhitePawnFromSafePromotion(
        (char)Square("d7")));
    // A rook that guards the promotion square.
    EXPECT_TRUE(NodeFromFen("k7/3P4/8/8/8/8/8/3r3K b - - 0 1").CanBlackPreventWhitePawnFromSafePromotion(
        (char)Square("d7")));
    // The rook on e4 takes e7 unless the rook on h4 pins it to its king on a4.
    EXPECT_TRUE(NodeFromFen("8/4P3/8/8/k3r3/8/8/7K b - - 0 1").CanBlackCapturePawnNearPromo((char)Square("e4")));
    EXPECT_FALSE(NodeFromFen("8/4P3/8/8/k3r2R/8/8/7K b - - 0 1").CanBlackCapturePawnNearPromo((char)Square("e4")));
    // The king takes an undefended pawn next to it.
    EXPECT_TRUE(NodeFromFen("3k4/4P3/8/8/8/8/8/7K b - - 0 1").CanBlackCapturePawnNearPromo((char)Square("d8")));
    EXPECT_FALSE(NodeFromFen("3k4/4P3/5K2/8/8/8/8/8 b - - 0 1").CanBlackCapturePawnNearPromo((char)Square("d8")));
}

TEST(PromotionSquares, GuardsThatLeaveOrCanCome)
{
    // The knight has just left e6, which covered d8: d7-d8 now promotes.
    TChessboard left = NodeFromFen("k7/3P4/8/6n1/8/8/8/7K w - - 0 1");
    left.m_lastMove = TMove{Square("e6"), Square("g5"), 0, 0};
    EXPECT_TRUE(left.BlackKnightHasLeftPromoSquareUndefended());
    left.m_lastMove = TMove{Square("h7"), Square("g5"), 0, 0};
    EXPECT_FALSE(left.BlackKnightHasLeftPromoSquareUndefended());
    // Nobody guards e8: the rook can come to the eighth rank, the knight cannot in one move.
    const TChessboard rook = NodeFromFen("7k/4P3/8/8/8/8/7K/r7 b - - 0 1");
    EXPECT_TRUE(Intact(rook, [&] { return rook.CanBlackAttackUndefendedPromoPos((char)Square("a1")); }));
    const TChessboard knight = NodeFromFen("7k/4P3/8/8/8/8/7K/n7 b - - 0 1");
    EXPECT_FALSE(knight.CanBlackAttackUndefendedPromoPos((char)Square("a1")));
}

TEST(PromotionSquares, StoppingASixthRankPawnAfterItsMove)
{
    // Nothing of Black's reaches d8 once the pawn is on d7.
    const TChessboard free = WithPlies("7k/8/3P4/8/8/8/8/K7 w - - 0 1", 9);
    EXPECT_FALSE(Intact(free, [&] { return free.CanBlackPreventWhitePawnFromSafePromotionAfter((char)Square("d6")); }));
    // The rook on a8 holds d8.
    const TChessboard held = WithPlies("r6k/8/3P4/8/8/8/8/K7 w - - 0 1", 9);
    EXPECT_TRUE(held.CanBlackPreventWhitePawnFromSafePromotionAfter((char)Square("d6")));
}

TEST(PromotionLikelihood, AfterTheKingTakesTheLastFigure)
{
    // Kxf2 leaves Black without figures and the d-pawn walks in three moves.
    const TChessboard b = WithPlies("k7/8/8/3P4/8/8/5n2/6K1 w - - 0 1", 9);
    EXPECT_EQ(Intact(b, [&] { return b.IsPromotionVeryLikelyAfterCaptureOn((char)Square("f2")); }), 3);
    // Black keeps a second figure.
    EXPECT_EQ(WithPlies("k7/8/8/3P4/8/8/5n2/b5K1 w - - 0 1", 9).IsPromotionVeryLikelyAfterCaptureOn((char)Square("f2")),
              255);
    // The knight defended by the pawn on g3: the king may not take it.
    EXPECT_EQ(WithPlies("k7/8/8/3P4/8/6p1/5n2/6K1 w - - 0 1", 9).IsPromotionVeryLikelyAfterCaptureOn((char)Square("f2")),
              255);
}

// A black pawn held by the no-advance mark stands in a white pawn's way as a plain one does:
// it collides with the pawn on a2 and shuts its path to promotion.
TEST(WhitePawnsAgainstAHeldPawn, ItCollidesAndShutsThePath)
{
    const TChessboard plain = NodeFromFen("7k/8/8/8/1p6/8/P7/K7 w - - 0 1");
    const TChessboard held = HoldBlackPawn(plain, "b4");
    for (const TChessboard* b : {&plain, &held}) {
        SCOPED_TRACE(b == &held ? "held pawn" : "plain pawn");
        EXPECT_TRUE(b->AreThereCollidingBlackPawns(FileChar("a2"), RankChar("a2")));
        EXPECT_EQ(b->HowManyCollidingBlackPawns(FileChar("a2"), RankChar("a2")), 1);
        EXPECT_FALSE(b->WhitePawnHasFreePathToPromo(SquareChar("a2")));
        EXPECT_FALSE(b->IsWhitePawnFree(0, 1));
    }
}

}  // namespace
