// Captures judged one ply deep: White's advantageous captures (the short exchange, the
// king-net condition, the per-piece and after-move forms), Black's captures and safe captures,
// and the en-prise verdicts on the last move. Every query must leave the node as it was.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/move_cases.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

template <bool KeepNet = false>
int Advantageous(const TChessboard& b, const char* target, unsigned char forced = NO_SQUARE)
{
    const int t = SquareOf(target);
    return (unsigned char)Intact(b, [&] {
        return b.__CanWhiteAdvantageouslyCapture<KeepNet>((char)(t & 7), (char)(t >> 3), forced);
    });
}

TEST(AdvantageousCaptures, ShortExchange)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* target;
        const char* expected;  // the capturer, or nullptr for none
    };
    const TCase cases[] = {
        {"a pawn takes a rook defended three times", "2q1k3/8/1p1p4/2r5/3P4/8/8/4K3", "c5", "d4"},
        {"knight for knight defended by a pawn, a bishop behind", "k7/8/3p4/4n3/2N5/6B1/8/7K",
         "e5", nullptr},
        {"a bishop defended only by the queen: the knight takes, the rook recaptures",
         "k3q3/8/8/4b3/2N5/8/8/4R2K", "e5", "c4"},
        {"an undefended bishop next to the king, one rook", "4k3/3b4/8/8/8/8/8/3R3K", "d7",
         nullptr},
        {"the same with a second, pinned attacker", "1r2k3/3b4/8/1B6/8/8/8/1K1R4", "d7", "d1"},
        {"double check: the king takes next to it", "k3r3/8/8/8/8/3n4/8/3bK3", "d1", "e1"},
        {"double check: nothing farther away", "k3r3/8/8/8/8/3n4/8/3bK3", "d3", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(Advantageous(b, c.target), c.expected ? SquareOf(c.expected) : NO_SQUARE);
        EXPECT_EQ(Advantageous<true>(b, c.target), c.expected ? SquareOf(c.expected) : NO_SQUARE);
    }
    // The sweeping rook lets no bishop take, even when it is named.
    TChessboard sweeping = PlacementBoard("k7/8/8/4n3/8/6B1/8/7K");
    EXPECT_EQ(Advantageous(sweeping, "e5"), SquareOf("g3"));
    sweeping.m_nSpecialHeuristics |= 0x2;
    EXPECT_EQ(Advantageous(sweeping, "e5", SquareOf("g3")), NO_SQUARE);
    EXPECT_EQ(Advantageous(sweeping, "e5"), NO_SQUARE);
}

TEST(AdvantageousCaptures, KingNetKeepsTheOnlyGuardOfTheKingsSquares)
{
    // Black: queen, rook, bishop, knight and a pawn against a lone bishop that alone covers
    // g7 next to the king on h8; from f4 it would no longer cover g7.
    const TChessboard b = PlacementBoard("qrb4k/n7/7B/8/5p2/8/8/K7");
    EXPECT_EQ(Advantageous<false>(b, "f4"), SquareOf("h6"));
    EXPECT_EQ(Advantageous<true>(b, "f4"), NO_SQUARE);
    // Against a weaker Black (no knight: three figures) the capture stands.
    const TChessboard weaker = PlacementBoard("qrb4k/p7/7B/8/5p2/8/8/K7");
    EXPECT_EQ(Advantageous<true>(weaker, "f4"), SquareOf("h6"));
}

TEST(AdvantageousCaptures, OtherForms)
{
    // One capturer excluded: the other takes an undefended piece, nobody a defended one of
    // equal value, and a lone capturer nothing next to the black king.
    const TChessboard open = PlacementBoard("k7/8/8/4b3/2N5/8/8/4R2K");
    EXPECT_EQ(
        (unsigned char)Intact(
            open, [&] { return open.CanWhiteAdvantageouslyCaptureExcl(4, 4, SquareChar("e1")); }),
        SquareOf("c4"));
    EXPECT_EQ((unsigned char)open.CanWhiteAdvantageouslyCaptureExcl(4, 4, SquareChar("c4")),
              SquareOf("e1"));
    const TChessboard b = PlacementBoard("k3q3/8/8/4b3/2N5/8/8/4R2K");
    EXPECT_EQ((unsigned char)b.CanWhiteAdvantageouslyCaptureExcl(4, 4, SquareChar("e1")),
              NO_SQUARE);
    EXPECT_EQ((unsigned char)b.CanWhiteAdvantageouslyCaptureExcl(4, 4, SquareChar("c4")),
              NO_SQUARE);
    const TChessboard nearKing = PlacementBoard("8/8/3k4/4b3/8/8/8/4R2K");
    EXPECT_EQ((unsigned char)nearKing.CanWhiteAdvantageouslyCaptureExcl(4, 4, (char)NO_SQUARE),
              NO_SQUARE);
    // Per piece, each judged alone: no winning capture while the queen guards the bishop.
    EXPECT_TRUE(Intact(
        open, [&] { return open.CanWhitePieceCaptureAdvantageously<false>(SquareChar("c4")); }));
    EXPECT_FALSE(
        Intact(b, [&] { return b.CanWhitePieceCaptureAdvantageously<false>(SquareChar("c4")); }));
    EXPECT_FALSE(
        Intact(b, [&] { return b.CanWhitePieceCaptureAdvantageously<false>(SquareChar("e1")); }));
    // Once the queen leaves the e-file the rook wins the bishop.
    EXPECT_TRUE(Intact(b, [&] {
        return b.CanWhitePieceCaptureAdvantageouslyIfMove<false>(SquareChar("e1"),
                                                                 MoveOf("e8", "a4"));
    }));
    EXPECT_TRUE(Intact(b, [&] {
        return b.CouldWhiteAdvantageouslyCaptureIfMove(4, 4, SquareChar("e8"), SquareChar("a4"));
    }));
    // A pinned knight wins nothing.
    const TChessboard pinned = PlacementBoard("k3r3/8/8/3b4/8/4N3/8/4K3");
    EXPECT_FALSE(pinned.CanWhitePieceCaptureAdvantageously<false>(SquareChar("e3")));

    // Even trades: a bishop for a knight out of check; in check by a knight, a bishop may not.
    const TChessboard even = PlacementBoard("k7/8/8/4n3/8/2B5/8/7K");
    EXPECT_TRUE(Intact(even, [&] { return even.CanWhitePieceCaptureEqual(SquareChar("c3")); }));
    const TChessboard checked = PlacementBoard("k7/8/8/8/8/2B3n1/8/7K");
    EXPECT_FALSE(checked.CanWhitePieceCaptureEqual(SquareChar("c3")));

    // A black figure won with nothing left hanging; and when the capture lets Black take a
    // white figure.
    const TChessboard figure = PlacementBoard("k7/8/8/3r4/8/2N5/8/7K");
    EXPECT_TRUE(Intact(figure, [&] { return figure.CanWhiteCaptureAdvantageouslyBlackFigure<true>(); }));
    EXPECT_FALSE(Intact(figure, [&] {
        return figure.AnyWhiteFigureCapturableIfMove<true>(SquareChar("c3"), SquareChar("d5"));
    }));
    const TChessboard hangs = PlacementBoard("k7/8/8/3r4/8/2N5/8/3q3K");
    EXPECT_TRUE(Intact(hangs, [&] {
        return hangs.AnyWhiteFigureCapturableIfMove<true>(SquareChar("c3"), SquareChar("d5"));
    }));
}

// A black pawn held by the no-advance mark counts as a black figure wherever the exchange is
// judged or the capture is free, worth a pawn there; a white pawn, which takes real figures
// without judging the exchange, wins the held pawn only when nothing takes back, as a line
// piece does. A plain pawn is never a figure won.
TEST(AdvantageousCaptures, APawnHeldByTheNoAdvanceMark)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* capturer;
        bool held, plain;
    };
    const TCase cases[] = {
        {"a knight takes it undefended", "k7/8/8/3p4/8/2N5/8/7K", "c3", true, false},
        {"a knight leaves it defended by a pawn", "k7/8/4p3/3p4/8/2N5/8/7K", "c3", false, false},
        {"the king takes it undefended", "k7/8/8/3p4/3K4/8/8/8", "d4", true, false},
        {"a white pawn takes it undefended", "k7/8/8/3p4/2P5/8/8/7K", "c4", true, false},
        {"a white pawn leaves it defended by a pawn", "k7/8/4p3/3p4/2P5/8/8/7K", "c4", false,
         false},
        {"a white pawn leaves it next to the black king", "8/8/2k5/3p4/2P5/8/8/7K", "c4", false,
         false},
        {"a white pawn pinned along its rank leaves it", "k7/8/8/3p4/K1P4r/8/8/8", "c4", false,
         false},
        {"a bishop takes it undefended", "k7/8/8/3p4/8/1B6/8/7K", "b3", true, false},
        {"a rook takes it undefended", "k7/8/8/3p4/8/8/8/3R3K", "d1", true, false},
        {"a queen leaves it defended by a pawn", "k7/8/4p3/3p4/8/8/8/3Q3K", "d1", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard plain = PlacementBoard(c.placement);
        const TChessboard held = HoldBlackPawn(plain, "d5");
        const char s = SquareChar(c.capturer);
        EXPECT_EQ(Intact(held, [&] { return held.CanWhitePieceCaptureAdvantageously<false>(s); }),
                  c.held);
        EXPECT_EQ(plain.CanWhitePieceCaptureAdvantageously<false>(s), c.plain);
    }
    // Won by the knight with nothing left hanging, the held pawn is a black figure won.
    const TChessboard plain = PlacementBoard("k7/8/8/3p4/8/2N5/8/7K");
    const TChessboard held = HoldBlackPawn(plain, "d5");
    EXPECT_TRUE(
        Intact(held, [&] { return held.CanWhiteCaptureAdvantageouslyBlackFigure<true>(); }));
    EXPECT_FALSE(plain.CanWhiteCaptureAdvantageouslyBlackFigure<true>());
    // In check from the rook, the king takes the held pawn beside it: a black figure won.
    const TChessboard checkedPlain = PlacementBoard("k7/8/8/3p4/3K3r/8/8/8");
    const TChessboard checkedHeld = HoldBlackPawn(checkedPlain, "d5");
    ASSERT_EQ(checkedHeld.m_chWhiteKingChecker, SquareOf("h4"));
    EXPECT_TRUE(Intact(
        checkedHeld, [&] { return checkedHeld.CanWhiteCaptureAdvantageouslyBlackFigure<true>(); }));
    EXPECT_FALSE(checkedPlain.CanWhiteCaptureAdvantageouslyBlackFigure<true>());
}

TEST(BlackCaptures, CaptureTestsHonourTheCheck)
{
    // Black in check by the knight on c3; the white rook a8 hangs to the black rook a1.
    const TChessboard b = NodeFromFen("R6K/8/8/8/8/2N5/4k3/rn6 b - - 0 1");
    EXPECT_FALSE((Intact(b, [&] { return b.CouldBlackCapture<false, 0, false>(0, 7); })));
    EXPECT_TRUE((Intact(b, [&] { return b.CouldBlackCapture<false, 0, false>(2, 2); })));
    EXPECT_TRUE((Intact(b, [&] { return b.CouldBlackCapture<true, 0, false>(0, 7); })));
    // In check Black takes the checker or what the king reaches.
    const auto best = Intact(b, [&] { return b.CanBlackCapture<true, 0, false>(); });
    EXPECT_EQ(best.first, 3);
    EXPECT_EQ((unsigned char)best.second, SquareOf("c3"));
}

TEST(BlackCaptures, SafeCaptures)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;
        bool plain, safe;
    };
    const TCase cases[] = {
        {"defended only by the king, one black attacker", "3r3k/8/8/8/3N4/4K3/8/8 b - - 0 1",
         "d4", true, false},
        {"a second attacker behind the first", "3r3k/3r4/8/8/3N4/4K3/8/8 b - - 0 1", "d4", true,
         true},
        {"a pawn takes a figure whatever defends it", "7k/8/8/2p5/3N4/4P3/8/K7 b - - 0 1", "d4",
         true, true},
        {"retaken by a rook", "3r3k/8/8/8/3N4/8/8/K2R4 b - - 0 1", "d4", true, false},
        {"two black attackers, one white defender", "3r3k/8/6b1/8/3N4/8/8/K2R4 b - - 0 1", "d4",
         true, false},
        {"the only attacker is pinned off the square", "7k/6b1/8/8/3N4/8/8/K6R b - - 0 1", "d4",
         false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const char f = (char)(SquareOf(c.target) & 7), r = (char)(SquareOf(c.target) >> 3);
        EXPECT_EQ((Intact(b, [&] { return b.CouldBlackCapture<false, 0, false>(f, r); })), c.plain);
        EXPECT_EQ((Intact(b, [&] { return b.CouldBlackCapture<false, 2, false>(f, r); })), c.safe);
    }
}

TEST(BlackCaptures, BestCaptureAndKingCaptures)
{
    const TChessboard queenAndRook = NodeFromFen("k7/8/8/3q3Q/8/8/8/K2R4 b - - 0 1");
    auto best = Intact(queenAndRook, [&] { return queenAndRook.CanBlackCapture<true, 0, false>(); });
    EXPECT_EQ(best, std::make_pair((unsigned char)9, (char)SquareOf("h5")));
    const TChessboard twoRooks = NodeFromFen("k7/8/8/3q3R/8/8/8/K2R4 b - - 0 1");
    best = twoRooks.CanBlackCapture<true, 0, false>();
    EXPECT_EQ(best, std::make_pair((unsigned char)5, (char)SquareOf("d1")));
    // Mode 2 leaves out what White takes back; NearKing what does not reach the black king.
    const TChessboard defended = NodeFromFen("k7/8/8/3q3R/8/7R/8/K2R4 b - - 0 1");
    best = defended.CanBlackCapture<true, 2, false>();
    EXPECT_EQ(best, std::make_pair((unsigned char)5, (char)SquareOf("d1")));
    EXPECT_EQ((defended.CanBlackCapture<true, 2, true>().first), 0);

    const TChessboard free = NodeFromFen("8/8/8/8/8/8/3Nk3/K7 b - - 0 1");
    EXPECT_TRUE(Intact(free, [&] { return free.CanBlackKingCapture<true>(); }));
    const TChessboard guarded = NodeFromFen("8/8/8/8/8/8/3Nk3/K1B5 b - - 0 1");
    EXPECT_FALSE(guarded.CanBlackKingCapture<true>());
    EXPECT_TRUE(guarded.CanBlackKingCaptureIfMove<true>(MoveOf("c1", "a3")));
    const TChessboard pawn = NodeFromFen("8/8/8/8/8/8/3Pk3/K7 b - - 0 1");
    EXPECT_FALSE(pawn.CanBlackKingCapture<true>());
    EXPECT_EQ(pawn.GetMaxValueCapturableByBlackKing(),
              std::make_pair((unsigned char)1, (char)SquareOf("d2")));
}

TEST(BlackCaptures, AfterAMoveAndWithoutImmediateMate)
{
    // After White's check from b1 Black may only answer it: the rook on h2 cannot take h1.
    const TChessboard b = NodeFromFen("k7/8/8/8/8/8/7r/1R3K1B w - - 0 1");
    EXPECT_TRUE(Intact(b, [&] {
        return b.CanBlackCaptureIfMove<0, false, false>(SquareChar("h1"), MoveOf("b1", "c1"));
    }));
    EXPECT_FALSE(Intact(b, [&] {
        return b.CanBlackCaptureIfMove<0, false, false>(SquareChar("h1"), MoveOf("b1", "a1"));
    }));
    // Taking the pawn on c5 allows Qb7 mate; taking the rook on b1 allows nothing.
    const TChessboard mate = NodeFromFen("k7/7Q/1K6/2P5/8/8/2r5/8 b - - 0 1");
    EXPECT_FALSE(Intact(mate, [&] { return mate.CanBlackCaptureWithoutImmediateMate<true>(2, 4); }));
    const TChessboard quiet = NodeFromFen("k7/8/1K6/8/8/8/8/1R5r b - - 0 1");
    EXPECT_TRUE(Intact(quiet, [&] { return quiet.CanBlackCaptureWithoutImmediateMate<true>(1, 0); }));
    // White to move: White passes first.
    const TChessboard white = NodeFromFen("k7/8/1K6/8/8/8/8/1R5r w - - 0 1");
    EXPECT_TRUE(Intact(white, [&] { return white.CanBlackCaptureWithoutImmediateMate<true>(1, 0); }));
    EXPECT_TRUE(Intact(quiet, [&] {
        return quiet.CanBlackCaptureIfMove<0, false, true>(SquareChar("b1"), MoveOf("b6", "c6"));
    }));
}

TEST(EnPriseOfTheLastMove, CountingAttackersAndDefenders)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        signed char side;  // the template argument asked
        bool expected;
    };
    const TCase cases[] = {
        {"a knight for a knight, retaken by a pawn", "k7/8/8/5n2/3N4/4P3/8/K7 b - - 0 1", "f5",
         "d4", 1, false},
        {"the same, side from the side to move", "k7/8/8/5n2/3N4/4P3/8/K7 b - - 0 1", "f5", "d4",
         -1, false},
        {"a white knight taking a knight, retaken by a pawn", "k7/8/4p3/3n4/8/4N3/8/K7 w - - 0 1",
         "e3", "d5", 0, true},
        {"a rook attacked by a queen and a cheaper bishop", "k7/8/5n2/7r/8/1B6/8/K2Q4 b - - 0 1",
         "h5", "d5", 1, true},
        {"two rooks against a rook defended by a pawn", "k2r4/8/2p5/7R/8/8/8/K2R4 b - - 0 1",
         "d8", "d5", 1, false},
        {"two rooks against a rook defended by a queen", "k2r4/8/2q5/7R/8/8/8/K2R4 b - - 0 1",
         "d8", "d5", 1, true},
        {"the white king against a pinned defender", "6k1/8/5nb1/8/8/4K3/8/6R1 b - - 0 1", "f6",
         "e4", 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(line.Play(SquareOf(c.from), SquareOf(c.to)));
        const TChessboard& n = line.Node();
        const bool got = Intact(n, [&] {
            return c.side == 1 ? n.IsEnPrise<1>() : c.side == 0 ? n.IsEnPrise<0>() : n.IsEnPrise<-1>();
        });
        EXPECT_EQ(got, c.expected);
    }
    // No parent: no verdict.
    const TChessboard root = NodeFromFen("k7/8/8/8/3n4/4P3/8/K7 w - - 0 1");
    EXPECT_FALSE(root.IsEnPrise<1>());
    EXPECT_FALSE(root.IsObviousEnPrise<true>());
}

TEST(EnPriseOfTheLastMove, QueenAndObviousVerdicts)
{
    TLineOfPlay king("8/8/4k3/q7/8/3Q4/8/K2R4 b - - 0 1");
    ASSERT_TRUE(king.Play(SquareOf("a5"), SquareOf("d5")));
    EXPECT_TRUE(Intact(king.Node(), [&] { return king.Node().IsBlackQueenEnPrise(); }));
    TLineOfPlay rook("8/8/4k3/q6r/8/3Q4/8/K2R4 b - - 0 1");
    ASSERT_TRUE(rook.Play(SquareOf("a5"), SquareOf("d5")));
    EXPECT_FALSE(rook.Node().IsBlackQueenEnPrise());

    // A white knight that took a pawn next to the black king is no obvious loss; a bishop
    // moved where a pawn takes it is.
    TLineOfPlay knight("8/8/8/4k3/3p4/8/4N3/K7 w - - 0 1");
    ASSERT_TRUE(knight.Play(SquareOf("e2"), SquareOf("d4")));
    EXPECT_FALSE(Intact(knight.Node(), [&] { return knight.Node().IsObviousEnPrise<true>(); }));
    TLineOfPlay safe("7k/8/8/4p3/8/8/8/K1B5 w - - 0 1");
    ASSERT_TRUE(safe.Play(SquareOf("c1"), SquareOf("e3")));
    EXPECT_FALSE(safe.Node().IsObviousEnPrise<true>());
    TLineOfPlay hanging("7k/8/8/4p3/8/8/8/K1B5 w - - 0 1");
    ASSERT_TRUE(hanging.Play(SquareOf("c1"), SquareOf("f4")));
    EXPECT_TRUE(hanging.Node().IsObviousEnPrise<true>());
}

TEST(Interposing, SafetyTwoRefusesAnEnPriseInterposition)
{
    // Between a5 and h5 White can reach d5 with the queen or the knight; both are defended
    // there, both hang to the pawn on e6.
    const TChessboard b = NodeFromFen("k7/8/4p3/8/5N2/8/8/3Q3K w - - 0 1");
    EXPECT_EQ((Intact(b,
                      [&] {
                          return b.CanWhiteMoveInBetween<true, false, 1, true>(
                              SquareChar("a5"), SquareChar("h5"), nullptr);
                      })),
              1);
    EXPECT_EQ((Intact(b,
                      [&] {
                          return b.CanWhiteMoveInBetween<true, false, 2, true>(
                              SquareChar("a5"), SquareChar("h5"), nullptr);
                      })),
              0);
    // Without the pawn the interposition is no loss.
    const TChessboard quiet = NodeFromFen("k7/8/8/8/5N2/8/8/3Q3K w - - 0 1");
    EXPECT_EQ((quiet.CanWhiteMoveInBetween<true, false, 2, true>(SquareChar("a5"), SquareChar("h5"),
                                                                 nullptr)),
              1);
    EXPECT_TRUE(b.WouldWhiteMoveBeEnPrise(5, 3, 3, 4));   // the knight judged like a bishop
    EXPECT_FALSE(quiet.WouldWhiteMoveBeEnPrise(5, 3, 3, 4));
}

}  // namespace
