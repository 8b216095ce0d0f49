// White's sure promotions, and Black's promotions: immediate, safe with their gain, with check,
// sure within two moves and very likely.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(SurePromotions, WhiteToMoveAndBlackToMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        {"an immediate promotion", "8/2P5/8/8/8/8/8/K6k w - - 0 1", true},
        // e6-e7 and nothing black reaches e8 or checks.
        {"a lone pawn on the sixth rank", "8/8/4P3/8/8/8/8/K6k w - - 0 1", true},
        // The rook on h8 covers e8.
        {"a rook on the eighth rank", "7r/8/4P3/8/8/8/8/K6k w - - 0 1", false},
        // A knight that can check after e6-e7 (Nc2+) but never reach e8.
        {"a knight that can check", "8/8/4P3/8/1n6/8/8/K6k w - - 0 1", false},
        {"no pawn on the sixth or seventh rank", "8/8/8/4P3/8/8/8/K6k w - - 0 1", false},
        // Black to move without a legal move: mated, stalemated.
        {"Black mated", "k7/1Q5P/1K6/8/8/8/8/8 b - - 0 1", false},
        {"Black stalemated", "k7/7P/1Q6/8/8/8/8/7K b - - 0 1", false},
        // Every black king move leaves White its immediate promotion.
        {"Black to move, far from the pawn", "8/2P5/8/8/8/8/8/K6k b - - 0 1", true},
        // Kd7 or Kd8 guards c8.
        {"Black's king reaches the promotion square", "8/2P1k3/8/8/8/8/8/K7 b - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const TChessboard& b = line.Root();
        EXPECT_EQ(Intact(b, [&] { return b.IsWhitePromotionSure_Internal<false>(); }), c.expected);
    }
    // Black's checks after the step are looked at only without the switch.
    TLineOfPlay check("8/8/4P3/8/1n6/8/8/K6k w - - 0 1", 10);
    EXPECT_TRUE(check.Root().IsWhitePromotionSure_Internal<true>());
}

TEST(SurePromotions, TakeOffAndNoSearchForms)
{
    // The black rook on e7 stops the pawn; without it the promotion is sure.
    TLineOfPlay line("8/4r3/4P3/8/8/8/8/K6k w - - 0 1", 10);
    const TChessboard& b = line.Root();
    EXPECT_FALSE(b.IsWhitePromotionSure_Internal<false>());
    EXPECT_TRUE(Intact(b, [&] { return b.IsWhitePromotionSureIfTakeOff((char)Square("e7")); }));

    struct TCase {
        const char* name;
        const char* fen;
        bool plain, byKingDistance;
    };
    const TCase cases[] = {
        {"nothing black near", "8/2P5/8/8/8/8/8/K4k2 w - - 0 1", true, true},
        // The rook covers c8; the king three squares away is what the distance form asks.
        {"a rook on the eighth rank", "7r/2P5/8/8/8/8/8/K4k2 w - - 0 1", false, true},
        // The king beside the pawn, which White does not defend.
        {"the king next to an undefended pawn", "8/2P5/1k6/8/8/8/8/K7 w - - 0 1", false, false},
        {"the king next to a defended pawn", "8/2P5/1k1K4/8/8/8/8/8 w - - 0 1", false, true},
        {"the promotion square taken", "2n5/2P5/8/8/8/8/8/K4k2 w - - 0 1", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard n = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(n, [&] { return n.IsWhitePromotionMoreThanSure<false>(); }), c.plain);
        EXPECT_EQ(Intact(n, [&] { return n.IsWhitePromotionMoreThanSure<true>(); }), c.byKingDistance);
    }
}

TEST(BlackPromotions, ImmediateAndSafeWithTheirGain)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool immediate;
        unsigned char gain, estimated;
    };
    const TCase cases[] = {
        {"a safe queen push", "7K/8/8/8/8/6k1/p7/8 b - - 0 1", "a2", true, 8, 8},
        // b2xa1 wins the rook; the push to b1, which the rook covers, is not looked at.
        {"a capture of a rook", "7K/8/8/8/8/6k1/1p6/R7 b - - 0 1", "b2", true, 13, 13},
        // The bishop takes the new queen on a1, the knight takes back: 3 - 1.
        {"an exchange on the promotion square", "7K/8/6k1/8/3B4/1n6/p7/8 b - - 0 1", "a2", false,
         0, 2},
        // Only the white king could take, and nothing defends a1: not safe.
        {"next to the white king", "8/8/8/8/8/6k1/pK6/8 b - - 0 1", "a2", false, 0, 0},
        // In check from c1: only taking the checker promotes.
        {"taking the checker", "7K/8/8/8/8/8/1p6/2R3k1 b - - 0 1", "b2", true, 13, 13},
        // Double check: nothing.
        {"double check", "7K/8/8/8/8/5N2/1p6/2R3k1 b - - 0 1", "b2", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const unsigned char s = Square(c.pawn);
        EXPECT_EQ(Intact(b, [&] { return b.CanBlackPromoteImmediately<true, false>(s); }), c.immediate);
        EXPECT_EQ(Intact(b, [&] { return b.CanBlackPromoteSafely<false>((char)s, nullptr); }), c.gain);
        EXPECT_EQ(Intact(b, [&] { return b.CanBlackPromoteSafely<true>((char)s, nullptr); }), c.estimated);
        EXPECT_EQ(b.CanBlackPromoteSafely<false>(), c.gain);
    }
    // With a list: the capture of the rook is written, the covered push is not.
    const TChessboard rook = NodeFromFen("7K/8/8/8/8/6k1/1p6/R7 b - - 0 1");
    TMove moves[4];
    ASSERT_EQ(rook.CanBlackPromoteSafely<false>((char)Square("b2"), moves), 1);
    EXPECT_EQ(moves[0].from, Square("b2"));
    EXPECT_EQ(moves[0].to, Square("a1"));
    EXPECT_EQ(moves[0].promotion, PT_QUEEN);
    // An a-pawn has no capture to the left, an h-pawn none to the right.
    const TChessboard left = NodeFromFen("7K/8/8/8/8/3k4/p7/1R6 b - - 0 1");
    EXPECT_EQ(left.CanBlackPromoteSafely<false>((char)Square("a2"), moves), 1);
    EXPECT_EQ(moves[0].to, Square("b1"));
    const TChessboard right = NodeFromFen("7K/8/8/8/8/3k4/7p/6R1 b - - 0 1");
    EXPECT_EQ(right.CanBlackPromoteSafely<false>((char)Square("h2"), moves), 1);
    EXPECT_EQ(moves[0].to, Square("g1"));
}

TEST(BlackPromotions, WithCheck)
{
    // e2-e1 checks the king on h1 along the first rank.
    const TChessboard open = NodeFromFen("k7/8/8/8/8/8/4p3/7K b - - 0 1");
    EXPECT_TRUE(Intact(open, [&] { return open.CanBlackPromoteSafelyWithCheck<false>(4, 1, 4, 0); }));
    EXPECT_TRUE(open.CanBlackPromoteSafelyWithCheck((char)Square("e2")));
    EXPECT_TRUE(open.CanBlackPromoteSafelyWithCheck());
    // A knight on f1 stands between: no check from e1 (e2xf1 still checks).
    const TChessboard shut = NodeFromFen("k7/8/8/8/8/8/4p3/5N1K b - - 0 1");
    EXPECT_FALSE(shut.CanBlackPromoteSafelyWithCheck<false>(4, 1, 4, 0));
    EXPECT_TRUE(shut.CanBlackPromoteSafelyWithCheck<false>(4, 1, 5, 0));
    // The new queen next to the white king and undefended is taken.
    const TChessboard near = NodeFromFen("k7/8/8/8/8/8/4pK2/8 b - - 0 1");
    EXPECT_FALSE(near.CanBlackPromoteSafelyWithCheck());
    // Defended by the black king it stays.
    const TChessboard defended = NodeFromFen("8/8/8/8/8/8/3kpK2/8 b - - 0 1");
    EXPECT_TRUE(defended.CanBlackPromoteSafelyWithCheck());
}

TEST(BlackPromotions, SureAndVeryLikely)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char expected;
    };
    const TCase cases[] = {
        {"an immediate promotion", "K7/8/8/8/8/8/p7/7k b - - 0 1", Square("a2")},
        // c3-c2: nothing white reaches c1 or checks.
        {"two steps, White far away", "K7/8/8/8/8/2p5/8/7k b - - 0 1", Square("c3")},
        // The white king comes to b2 or b1 after c3-c2.
        {"the white king near", "8/8/8/8/8/2p5/8/K6k b - - 0 1", 255},
        {"a pawn on the fourth rank", "K7/8/8/8/2p5/8/8/7k b - - 0 1", 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const TChessboard& b = line.Root();
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackPromotionSure(); }), c.expected);
    }
    // With one ply left only the immediate test runs.
    TLineOfPlay last("K7/8/8/8/8/2p5/8/7k b - - 0 1", 2);
    last.Root().m_nPliesLeft = 1;
    EXPECT_EQ(last.Root().IsBlackPromotionSure(), 255);

    // Black to move: an unpinned pawn on a2 with a1 empty, even with White guarding a1.
    TLineOfPlay black("6k1/8/8/8/4K3/8/p7/7R b - - 0 1", 10);
    EXPECT_TRUE(Intact(black.Root(), [&] { return black.Root().BlackHavePawnVeryLikelyToPromote(); }));
    // White to move can take on a1.
    const TChessboard white = NodeFromFen("6k1/8/8/8/4K3/8/p7/7R w - - 0 1");
    EXPECT_FALSE(Intact(white, [&] { return white.BlackHavePawnVeryLikelyToPromote(); }));
    // White to move with nothing to stop it.
    const TChessboard free = NodeFromFen("6k1/8/8/8/4K3/8/p7/8 w - - 0 1");
    EXPECT_TRUE(Intact(free, [&] { return free.BlackHavePawnVeryLikelyToPromote(); }));
}

// A black pawn held by the no-advance mark promotes by its captures alone: b2xa1 gives a safe
// check and a sure promotion, the push b1 none, and with no plain pawn left the test over all
// pawns still finds the held one.
TEST(BlackPromotions, AHeldPawnPromotesByItsCapturesAlone)
{
    TLineOfPlay capture("7k/8/8/8/8/8/1p6/R5K1 b - - 0 1");
    capture.Root() = HoldBlackPawn(capture.Root(), "b2");
    const TChessboard& b = capture.Root();
    EXPECT_TRUE(Intact(b, [&] { return b.CanBlackPromoteSafelyWithCheck(); }));
    EXPECT_EQ(Intact(b, [&] { return (int)b.IsBlackPromotionSure(); }), Square("b2"));

    TLineOfPlay push("7k/8/8/8/8/8/1p6/6K1 b - - 0 1");
    EXPECT_EQ(push.Root().CanBlackPromoteSafely<false>((char)Square("b2"), nullptr), 8);
    EXPECT_TRUE(push.Root().CanBlackPromoteSafelyWithCheck((char)Square("b2")));
    push.Root() = HoldBlackPawn(push.Root(), "b2");
    EXPECT_EQ(push.Root().CanBlackPromoteSafely<false>((char)Square("b2"), nullptr), 0);
    EXPECT_FALSE(push.Root().CanBlackPromoteSafelyWithCheck((char)Square("b2")));
}

}  // namespace
