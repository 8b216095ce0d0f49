// White's promotions: the immediate ones (push, capture, taking a checker), the safe ones with
// their gain, and White's guards against Black's promotions.
#include <gtest/gtest.h>

#include "board/support/fen_cases.h"
#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(ImmediatePromotions, PushCaptureAndTheChecker)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    };
    const TCase cases[] = {
        {"a free push", "7k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7", true},
        {"a rook covers the promotion square", "7r/1P5k/8/8/8/8/8/K7 w - - 0 1", "b7", false},
        {"the pawn takes the checking rook", "2r4K/1P6/8/8/8/8/8/k7 w - - 0 1", "b7", true},
        {"the checking rook stands out of reach", "3r3K/1P6/8/8/8/8/8/k7 w - - 0 1", "b7", false},
        // d8 is covered once; the pawn on c7 takes back and promotes again.
        {"a second pawn retakes", "3rb3/1nP1P3/8/7k/8/8/8/K7 w - - 0 1", "e7", true},
        {"without the second pawn", "3rb3/1n2P3/8/7k/8/8/8/K7 w - - 0 1", "e7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const TChessboard& b = line.Root();
        EXPECT_EQ(Intact(b, [&] {
                      return b.CanWhitePromoteImmediately<true, false, false>((char)Square(c.pawn));
                  }),
                  c.expected);
    }
    // A pawn on e7 with e8 free: the captures-only form ignores the push.
    TLineOfPlay push("7k/4P3/8/8/8/8/8/K7 w - - 0 1", 10);
    EXPECT_TRUE((push.Root().CanWhitePromoteImmediately<true, false, false>((char)Square("e7"))));
    EXPECT_FALSE((push.Root().CanWhitePromoteImmediately<true, true, false>((char)Square("e7"))));
}

TEST(ImmediatePromotions, PromotionThatChecksOrThreatensMate)
{
    RunFenCases(
        {
            {"the queen checks along the eighth rank", "7k/1P6/8/8/8/8/8/K7 w - - 0 1", true},
            // No check; after a pass Qb8-h2 mates, the king on f7 holding the g-file.
            {"the queen threatens mate", "8/1P3K1k/8/8/8/8/8/8 w - - 0 1", true},
            {"neither check nor mate threat", "8/1P6/8/8/8/7k/8/K7 w - - 0 1", false},
            {"the pawn cannot promote", "1n5k/1P6/8/8/8/8/8/K7 w - - 0 1", false},
        },
        [](const TChessboard& b) { return b.CanWhitePromoteImmediatelyAndThreatMate<false>(); });
}

TEST(ImmediatePromotions, AfterAnyResponse)
{
    RunFenCases(
        {
            {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},
            {"mated", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true},
            {"every king move leaves the pawn its push", "7k/1P6/8/8/8/8/8/K7 b - - 0 1", true},
            {"the rook can stop it", "7k/1P6/8/8/8/8/K7/6r1 b - - 0 1", false},
        },
        [](const TChessboard& b) { return b.CanWhitePromoteImmediatelyAfterAnyResponse(); });
}

TEST(SafePromotions, GainsOfOnePawn)
{
    // g7: the push to g8 with the black king on e8 keeps the queen; on f7 the king takes it
    // unless the white king on h7 covers g8.
    const TChessboard far = NodeFromFen("4k3/6P1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ((far.__CanWhitePromoteSafelyWithCheck<true, true, false>(6, 6, 6, 7)),
              (std::pair<bool, unsigned char>{true, 8}));
    const TChessboard near = NodeFromFen("8/5kP1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ((near.__CanWhitePromoteSafelyWithCheck<true, true, false>(6, 6, 6, 7)),
              (std::pair<bool, unsigned char>{false, 0}));
    const TChessboard guarded = NodeFromFen("8/5kPK/8/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ((guarded.__CanWhitePromoteSafelyWithCheck<true, true, false>(6, 6, 6, 7)),
              (std::pair<bool, unsigned char>{true, 8}));
    // gxh8 takes a rook; the bishop on e5 takes the queen and the rook on h1 takes back:
    // 3 - 1 = 2 for the exchange, 7 with the rook; the push to g8 is then tried and loses
    // the queen to the rook.
    const TChessboard capture = NodeFromFen("k6r/6P1/8/4b3/8/8/8/1K5R w - - 0 1");
    EXPECT_EQ((capture.__CanWhitePromoteSafelyWithCheck<true, true, false>(6, 6, 7, 7)),
              (std::pair<bool, unsigned char>{true, 2}));
    EXPECT_EQ(Intact(capture, [&] { return capture.CanWhitePromoteSafely<true>((char)Square("g7"), nullptr); }),
              7);
    TMove moves[3];
    EXPECT_EQ(capture.CanWhitePromoteSafely<true>((char)Square("g7"), moves), 1);
    EXPECT_EQ(MovesText(capture, moves, 1), "g7:h8Q");
    EXPECT_EQ(capture.CanWhitePromoteSafely<true>(), 7);
    // In check from a8, the push to g8 neither takes nor blocks the checker.
    const TChessboard checked = NodeFromFen("r3k3/6P1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_FALSE((checked.CanWhitePromoteSafelyWithCheck<true, false>(6, 6, 6, 7)));
    EXPECT_TRUE((checked.CanWhitePromoteSafelyWithCheck<false, true>(6, 6, 6, 7)));
}

// A pawn pinned to its king promotes only along the pin: pinned on the seventh rank by the
// rook on a7 it cannot push (the queen on g8 would check and stay); pinned on the diagonal by
// the bishop on h8 it may take the bishop but not push.
TEST(SafePromotions, APinnedPawnPromotesOnlyAlongThePin)
{
    const TChessboard rank = NodeFromFen("4k3/r5PK/8/8/8/8/8/8 w - - 0 1");
    EXPECT_FALSE((rank.CanWhitePromoteSafelyWithCheck<false, false>(6, 6, 6, 7)));
    EXPECT_FALSE((rank.CanWhitePromoteSafelyWithCheck<true, false>(6, 6, 6, 7)));
    EXPECT_FALSE(rank.CanWhitePromoteSafely(nullptr));
    const TChessboard diagonal = NodeFromFen("4k2b/6P1/8/4K3/8/8/8/8 w - - 0 1");
    EXPECT_FALSE((diagonal.CanWhitePromoteSafelyWithCheck<false, false>(6, 6, 6, 7)));
    EXPECT_TRUE((diagonal.CanWhitePromoteSafelyWithCheck<false, false>(6, 6, 7, 7)));
    TMove moves[3];
    EXPECT_EQ(diagonal.CanWhitePromoteSafely(moves), 1);
    EXPECT_EQ(MovesText(diagonal, moves, 1), "g7:h8Q");
}

TEST(SafePromotions, AfterAnyBlackMove)
{
    RunFenCases(
        {
            {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},
            {"mated", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true},
            {"the king cannot reach b8", "7k/1P6/8/8/8/8/8/K7 b - - 0 1", true},
            {"the king reaches the square", "3k4/1P6/8/8/8/8/8/K7 b - - 0 1", false},
        },
        [](const TChessboard& b) { return b.CanWhitePromoteSafelyAfterAnyBlackMove(); });
    // One move away: the pawn on b6 advances and promotes safely next move.
    TLineOfPlay twoMoves("7k/8/1P6/8/8/8/8/K7 w - - 0 1", 10);
    EXPECT_TRUE(Intact(twoMoves.Root(), [&] { return twoMoves.Root().CanWhitePromoteSafelyInTwoMoves(); }));
}

TEST(PromotionGuards, FigureThatAloneStopsAPawn)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        {"the rook alone guards a1", "R7/7k/8/8/4K3/8/p7/8 w - - 0 1", true},
        {"a bishop guards a1 too", "R6B/7k/8/8/4K3/8/p7/8 w - - 0 1", false},
        {"a black rook defends a1", "R7/7k/8/8/4K3/8/p7/7r w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.DoesWhiteFigurePreventPromotion<true>((char)Square("a8")); }),
                  c.expected);
    }
}

TEST(PromotionGuards, SafeCaptureThatGuardsAPromotionSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        int expected;
    };
    const TCase cases[] = {
        {"Black's only rook and no queen", "7k/8/8/Q2r4/8/8/8/K7 w - - 0 1", 3},
        {"Black keeps a queen", "7k/7q/8/Q2r4/8/8/8/K7 w - - 0 1", 2},
        {"the rook is defended", "7k/8/8/Q2r3q/8/8/8/K7 w - - 0 1", 0},
        // Rfxd5 lets the h5 rook in behind, but it also uncovers the b1 bishop's check on h7:
        // only the king could take back, and it is far.
        {"the capture uncovers a check on the black king", "8/7k/8/3r1R1r/8/8/8/KB6 w - - 0 1", 2},
        {"the same capture without the check", "8/7k/8/3r1R1r/8/8/8/K7 w - - 0 1", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhiteCaptureSafelyAndPreventPromoOn<false>((char)Square("d1")); }),
                  c.expected);
    }
    // The rook on a8 guards a1 against the pawn on a2: taking on a5 keeps the guard, taking
    // on d8 gives it up.
    const TChessboard down = NodeFromFen("R7/7k/8/n7/4K3/8/p7/8 w - - 0 1");
    EXPECT_TRUE(Intact(down, [&] {
        return down.CanWhiteCaptureWithoutLettingAnyPawnGetPromoted((char)Square("a8"), (char)Square("a5"));
    }));
    const TChessboard across = NodeFromFen("R2n4/7k/8/8/4K3/8/p7/8 w - - 0 1");
    EXPECT_FALSE(Intact(across, [&] {
        return across.CanWhiteCaptureWithoutLettingAnyPawnGetPromoted((char)Square("a8"), (char)Square("d8"));
    }));
    // The king on e2 guards f1; once it has taken on e3 it no longer does.
    const TChessboard king = NodeFromFen("k7/8/8/8/8/4p3/4Kp2/8 w - - 0 1");
    EXPECT_FALSE(Intact(king, [&] {
        return king.CanWhiteCaptureWithoutLettingAnyPawnGetPromoted((char)Square("e2"), (char)Square("e3"));
    }));
}

// A black pawn held by the no-advance mark on a2 promotes only by a capture: a white figure
// that alone guards a1 stops nothing, one that alone guards the b1 square it captures on stops
// it, and a white capture that gives up the guard of b1 lets it through. A knight may take a
// held pawn to guard d1, and the pawn it takes counts as a black figure taken, but never as
// Black's last figure or last rook, which are counted by their four kinds.
TEST(PromotionGuards, APawnHeldByTheNoAdvanceMark)
{
    struct TPrevents {
        const char* name;
        const char* fen;
        const char* figure;
        bool plain, held;
    };
    const TPrevents prevents[] = {
        {"the rook alone guards a1", "R7/7k/8/8/4K3/8/p7/8 w - - 0 1", "a8", true, false},
        {"the rook alone guards b1, where the pawn captures", "1R6/7k/8/8/4K3/8/p7/1N6 w - - 0 1",
         "b8", false, true},
    };
    for (const TPrevents& c : prevents) {
        SCOPED_TRACE(c.name);
        for (const bool held : {false, true}) {
            TChessboard b = NodeFromFen(c.fen);
            if (held) b = HoldBlackPawn(b, "a2");
            EXPECT_EQ(
                Intact(b,
                       [&] {
                           return b.DoesWhiteFigurePreventPromotion<true>((char)Square(c.figure));
                       }),
                held ? c.held : c.plain);
        }
    }
    struct TCapture {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool plain, held;
    };
    const TCapture captures[] = {
        {"the rook leaves a1", "R2n4/7k/8/8/4K3/8/p7/8 w - - 0 1", "a8", "d8", false, true},
        {"the rook leaves b1", "1R1n4/7k/8/8/4K3/8/p7/1N6 w - - 0 1", "b8", "d8", false, false},
        {"the rook leaves a1 with check", "R2n4/8/8/8/4K3/8/p7/3k4 w - - 0 1", "a8", "d8", true,
         true},
    };
    for (const TCapture& c : captures) {
        SCOPED_TRACE(c.name);
        for (const bool held : {false, true}) {
            TChessboard b = NodeFromFen(c.fen);
            if (held) b = HoldBlackPawn(b, "a2");
            EXPECT_EQ(Intact(b,
                             [&] {
                                 return b.CanWhiteCaptureWithoutLettingAnyPawnGetPromoted(
                                     (char)Square(c.from), (char)Square(c.to));
                             }),
                      held ? c.held : c.plain);
        }
    }
    struct TGuard {
        const char* name;
        const char* fen;
        int plain, held;
    };
    const TGuard guards[] = {
        {"the knight takes it on c3", "k7/8/8/8/8/2p5/8/1N5K w - - 0 1", 0, 2},
        {"Black's only figure and rook besides it", "k5r1/8/8/8/8/2p5/8/1N5K w - - 0 1", 0, 2},
    };
    for (const TGuard& c : guards) {
        SCOPED_TRACE(c.name);
        for (const bool held : {false, true}) {
            TChessboard b = NodeFromFen(c.fen);
            if (held) b = HoldBlackPawn(b, "c3");
            EXPECT_EQ(Intact(b,
                             [&] {
                                 return (int)b.CanWhiteCaptureSafelyAndPreventPromoOn<false>(
                                     (char)Square("d1"));
                             }),
                      held ? c.held : c.plain);
        }
    }
}

TEST(ImmediatePromotions, CapturesThatPromote)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool any, safe;
    };
    const TCase cases[] = {
        {"from the right, nothing retakes", "k2r4/4P3/8/8/8/8/8/K7 w - - 0 1", "d8", true, true},
        {"from the left, nothing retakes", "k2r4/2P5/8/8/8/8/8/K7 w - - 0 1", "d8", true, true},
        {"the rook on d1 retakes", "k2r4/4P3/8/8/8/8/7K/3r4 w - - 0 1", "d8", true, false},
        // The rook on e8 pins the pawn to the king on e1.
        {"a pinned pawn", "k2rr3/4P3/8/8/8/8/8/4K3 w - - 0 1", "d8", false, false},
        {"no pawn next to the square", "k2r4/8/4P3/8/8/8/8/K7 w - - 0 1", "d8", false, false},
        {"not a promotion square", "k7/3r4/4P3/8/8/8/8/K7 w - - 0 1", "d7", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const TChessboard& b = line.Root();
        const char x = (char)Square(c.square);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhiteCaptureWithPromo<false>(x); }), c.any);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhiteCaptureWithPromo<true>(x); }), c.safe);
    }
}

TEST(SafePromotions, AdvantageousPromotions)
{
    // The promotion g7-g8 in each position.
    RunFenCases(
        {
            {"nobody guards g8", "k7/6P1/8/8/8/8/8/K7 w - - 0 1", true},
            {"the black king takes", "5k2/6P1/8/8/8/8/8/K7 w - - 0 1", false},
            {"the white king covers g8", "5k2/6PK/8/8/8/8/8/8 w - - 0 1", true},
            {"a knight guards g8", "k7/4n1P1/8/8/8/8/8/K7 w - - 0 1", false},
            {"a rook takes, nothing retakes", "kr6/6P1/8/8/8/8/8/K7 w - - 0 1", false},
            // With the pawn and the black rook off, the rook on g1 sees g8.
            {"a rook takes, the rook on g1 retakes", "kr6/6P1/8/8/8/8/8/K5R1 w - - 0 1", true},
            {"two rooks, a second pawn retakes", "kr6/5PP1/8/8/8/8/K7/6r1 w - - 0 1", true},
            {"two rooks, no second pawn", "kr6/6P1/8/8/8/8/K7/6r1 w - - 0 1", false},
        },
        [](const TChessboard& b) {
            return b.CanWhitePromoteAdvantageously((char)Square("g7"), (char)Square("g8"));
        });
}

TEST(SafePromotions, AfterAnExchange)
{
    // The bishop on e5 guards b8; the rook takes it.
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    };
    const TCase cases[] = {
        {"nothing retakes", "7k/1P6/8/4b3/8/8/8/K3R3 w - - 0 1", 9, true},
        {"the bishop from g7 retakes and guards b8 again", "7k/1P4b1/8/4b3/8/8/8/K3R3 w - - 0 1", 9,
         false},
        {"too few plies", "7k/1P6/8/4b3/8/8/8/K3R3 w - - 0 1", 1, false},
        {"no pawn on the seventh rank", "7k/8/1P6/4b3/8/8/8/K3R3 w - - 0 1", 9, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, c.plies);
        const TChessboard& b = line.Root();
        EXPECT_EQ(Intact(b, [&] { return b.CanWhitePromoteSafelyAfterExchangeOn((char)Square("e5")); }),
                  c.expected);
    }
}

TEST(SafePromotions, BlockingAnAttackOnThePromotionSquare)
{
    // The pawn on b7; a white piece steps onto c8 between b8 and the attacker.
    RunFenCases(
        {
            {"the rook from c1 blocks", "5r1k/1P6/8/8/8/8/8/K1R5 w - - 0 1", true},
            {"no white piece reaches c8", "5r1k/1P6/8/8/8/8/8/K7 w - - 0 1", false},
            {"the black king covers c8 as well", "5r2/1P1k4/8/8/8/8/8/K1R5 w - - 0 1", false},
            {"the attacker is next but one", "2r4k/1P6/8/8/8/8/8/K1R5 w - - 0 1", false},
            {"a knight attacks b8 too", "5r1k/1P6/n7/8/8/8/8/K1R5 w - - 0 1", false},
        },
        [](const TChessboard& b) { return b.CanWhiteBlockAttackOnPromoSquare((char)Square("b8")); });
}

TEST(SafePromotions, StalemateAfterTheCapturedPromotion)
{
    // The black pawn on h3; the listed white piece steps onto h2. With the pawn gone the rook
    // on h2 covers h7, the black king's last square.
    struct TCase {
        const char* name;
        const char* fen;
        const char* piece;
        bool expected;
    };
    const TCase cases[] = {
        {"the rook closes h7", "7k/5K2/8/8/8/7p/6R1/8 w - - 0 1", "g2", true},
        {"the knight leaves h7 open", "7k/5K2/8/8/8/7p/8/5N2 w - - 0 1", "f1", false},
        {"Black keeps a knight", "n6k/5K2/8/8/8/7p/6R1/8 w - - 0 1", "g2", false},
        {"another pawn can move", "7k/5K2/8/p7/8/7p/6R1/8 w - - 0 1", "g2", false},
        {"another pawn is stuck", "7k/5K2/8/p7/P7/7p/6R1/8 w - - 0 1", "g2", true},
        {"the square in front is taken", "7k/5K2/8/8/8/7p/6RB/8 w - - 0 1", "g2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const unsigned char list[1] = {Square(c.piece)};
        EXPECT_EQ(Intact(b, [&] { return b.IsStaleMateAfterCapturedPromotion(7, 2, list, 1); }),
                  c.expected);
    }
    // Nobody to step in: only the other pawns are looked at.
    const TChessboard none = NodeFromFen("7k/5K2/8/8/8/7p/8/8 w - - 0 1");
    EXPECT_TRUE(none.IsStaleMateAfterCapturedPromotion(7, 2, nullptr, 0));
    // Another pawn held by the no-advance mark, which the pawn count leaves out: its capture
    // of the knight on b4 is a move, while with nothing to take it is stuck, free square
    // below or not.
    const unsigned char g2[1] = {Square("g2")};
    const TChessboard takes = HoldBlackPawn(NodeFromFen("7k/5K2/8/p7/1N6/7p/6R1/8 w - - 0 1"), "a5");
    EXPECT_FALSE(takes.IsStaleMateAfterCapturedPromotion(7, 2, g2, 1));
    const TChessboard stuck = HoldBlackPawn(NodeFromFen("7k/5K2/8/p7/8/7p/6R1/8 w - - 0 1"), "a5");
    EXPECT_TRUE(stuck.IsStaleMateAfterCapturedPromotion(7, 2, g2, 1));
}

}  // namespace
