// Checks and pins that win a black piece, the lone queen's check-outs, Black's safe checks and
// check tactics, a white piece's own checks and a black pawn's fork. Every query must leave its
// node byte for byte as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

struct TSquareCase {
    const char* name;
    const char* fen;
    const char* square;
    int expected;
};

// Runs a table of square questions, each on the root of its line, which must come out unchanged.
template <size_t N, class Query>
void ExpectSquareCases(const TSquareCase (&cases)[N], Query query)
{
    for (const TSquareCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const char s = (char)Square(c.square);
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) { return (int)query(b, s); }), c.expected);
    }
}

TEST(CheckSeries, PinAdvantageously)
{
    const TSquareCase cases[] = {
        {"the rook comes to e4 behind the knight", "4k3/8/8/4n3/7R/8/8/K7 w - - 0 1", "e5", 1},
        {"the knight is defended by a pawn", "4k3/8/3p4/4n3/7R/8/8/K7 w - - 0 1", "e5", 0},
        {"a black rook on its king's file", "4k3/8/8/4r3/7R/8/8/K7 w - - 0 1", "e5", 0},
        {"a black bishop on its king's diagonal", "7k/8/8/4b3/8/8/1B6/K7 w - - 0 1", "e5", 0},
        {"a white knight steps off and unmasks the rook", "4k3/8/8/4n3/4N3/8/8/K3R3 w - - 0 1",
         "e5", 1},
    };
    ExpectSquareCases(cases, [](const TChessboard& b, char s) {
        return b.CanWhitePinAdvantageously<false, true>(s, nullptr);
    });
}

TEST(CheckSeries, CheckOutAdvantageously)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        int expected;
        const char* winning;  // one of the listed winning checks, or "" for none
        uint16_t plies = 20;
    };
    const TCase cases[] = {
        {"the queen takes the knight with check", "6k1/8/8/8/2n5/8/8/2Q1K3 w - - 0 1", "c4", 1,
         "Qc1:c4"},
        {"a pawn takes back", "6k1/8/8/1p6/2n5/8/8/2Q1K3 w - - 0 1", "c4", 0, ""},
        {"a mate wins whatever the target", "6k1/5ppp/8/8/8/8/8/n3R1K1 w - - 0 1", "a1", 1,
         "Re1-e8"},
        // b2-b4+ leaves only the en-passant captures, which take a pawn: worth half the knight.
        {"the only replies take the checking pawn en passant", "8/8/pp6/kp6/p1p3n1/P6P/1P6/7K w - - 0 1",
         "g4", 0, ""},
        // Rc8+ Kh7 skewers the bishop, but the queen on g7, pinned on the seventh rank, still
        // guards it once the king is driven off.
        {"the skewered piece guarded by a pinned queen", "6kb/4Q1q1/2R5/8/7K/8/8/8 w - - 0 1",
         "h8", 0, ""},
        // Both rooks are tried as pinners: each is lifted and put back, and the rook listed
        // first must stay first, or the next question on the node asks them the other way.
        {"two rooks, the first listed lifted and put back", "8/4R3/2p5/1kn2R2/8/8/3K4/8 w - - 0 1",
         "c5", 0, "", 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, c.plies);
        const char s = (char)Square(c.square);
        EXPECT_EQ(Unchanged(line.Root(), [s](const TChessboard& b) {
                      return b.CanWhiteCheckOutAdvantageously<true, false>(s, nullptr);
                  }),
                  c.expected);
        TMove list[64];
        const int n = Unchanged(line.Root(), [&](const TChessboard& b) {
            return b.CanWhiteCheckOutAdvantageously<true, true>(s, list);
        });
        EXPECT_EQ(n > 0, c.expected == 1);
        const std::string listed = MovesText(line.Root(), list, n);
        EXPECT_NE(listed.find(c.winning), std::string::npos) << listed;
    }
}

TEST(CheckSeries, LoneQueenCheckOut)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;
        bool expected;
    };
    const TCase cases[] = {
        {"Qd5+ and Qxa8", "r5k1/8/8/8/8/8/8/3QK3 w - - 0 1", "a8", true},
        {"two queens", "r5k1/8/8/8/8/8/8/2QQK3 w - - 0 1", "a8", false},
        {"no queen", "r5k1/8/8/8/8/8/8/3RK3 w - - 0 1", "a8", false},
        // Qg7+ sees b7 along the seventh rank; g7, next to the black king, is guarded by the
        // white king alone.
        {"a check next to the king guarded by the white king", "7k/1n6/5K2/8/7p/8/8/6Q1 w - - 0 1",
         "b7", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const unsigned char f = (unsigned char)(Square(c.target) & 7), r = (unsigned char)(Square(c.target) >> 3);
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) { return b.CanWhiteQueenCheckOut<false>(f, r); }),
                  c.expected);
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) { return b.CanWhiteQueenCheckOut<true>(f, r); }),
                  c.expected);
    }
    // Two bishops on dark squares leave the figure list invalid: the query keeps the queen's
    // square, found on the board, in the list's queen slot and leaves the flag as it is.
    TLineOfPlay invalid("r5k1/8/8/3Q4/8/8/8/B1B1K3 w - - 0 1");
    TChessboard& node = invalid.Root();
    ASSERT_FALSE(node.m_bWhiteFigureSquaresValid);
    node.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN] = 0;
    EXPECT_TRUE(node.CanWhiteQueenCheckOut<false>(0, 7));
    EXPECT_EQ(node.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN], Square("d5"));
    EXPECT_FALSE(node.m_bWhiteFigureSquaresValid);
}

// Qg7+ next to the black king on h8 counts only where another white piece still covers g7
// once the queen has left d4, and no black piece but the king guards it.
TEST(CheckSeries, QueenCheckNextToTheKing)
{
    const TSquareCase cases[] = {
        {"the rook on g1 covers g7", "7k/8/8/8/3Q4/8/8/K5R1 w - - 0 1", "d4", 1},
        {"the bishop on f8 guards g7", "5b1k/8/8/8/3Q4/8/8/K5R1 w - - 0 1", "d4", 0},
        {"only the queen itself covers g7", "7k/8/8/8/3Q4/8/8/K7 w - - 0 1", "d4", 0},
    };
    ExpectSquareCases(cases, [](const TChessboard& b, char s) { return b.CanWhiteQueenSafelyCheckAdjacent(s); });
}

TEST(BlackCheckTactics, RookChecksAgain)
{
    // The rook on a2 against the white king on e4: a4 and e2 are both free of White's guard.
    TLineOfPlay line("7k/8/8/8/4K3/8/r7/8 b - - 0 1");
    EXPECT_EQ(Unchanged(line.Root(), [](const TChessboard& b) { return b.CanBlackRookCheckAgain(0, 1, 4, 3); }),
              2);
    // A white knight on c5 guards a4, where the rook would stand alone.
    TLineOfPlay guarded("7k/8/8/2N5/4K3/8/r7/8 b - - 0 1");
    EXPECT_EQ(Unchanged(guarded.Root(), [](const TChessboard& b) { return b.CanBlackRookCheckAgain(0, 1, 4, 3); }),
              1);
    // The rook on d8 against the king on e3: on d3, next to the white king, the rook is lost,
    // but the lone rook's loss leaves the black king on a1 no square, so d3 counts too; not
    // while Black has a pawn, one held by the no-advance mark among them.
    const auto again = [](const TChessboard& b) { return b.CanBlackRookCheckAgain(3, 7, 4, 2); };
    TLineOfPlay lone("3r4/1R6/8/8/8/4K3/7R/k7 b - - 0 1");
    EXPECT_EQ(Unchanged(lone.Root(), again), 2);
    TLineOfPlay pawn("3r4/1R6/8/6p1/8/4K3/7R/k7 b - - 0 1");
    EXPECT_EQ(Unchanged(pawn.Root(), again), 1);
    pawn.Root() = HoldBlackPawn(pawn.Root(), "g5");
    EXPECT_EQ(Unchanged(pawn.Root(), again), 1);
}

TEST(BlackCheckTactics, BlockCheck)
{
    const TSquareCase cases[] = {
        {"against a knight check: no", "4k3/8/3N4/8/8/8/4n3/4K3 b - - 0 1", "e2", 0},
        {"a pawn's double step blocks a rook on the fifth rank", "8/4p3/8/R5k1/8/8/8/4K3 b - - 0 1",
         "e7", 1},
        {"not with e6 taken", "8/4p3/4P3/R5k1/8/8/8/4K3 b - - 0 1", "e7", 0},
        {"a knight interposes", "4k3/8/2n5/8/8/8/8/4RK2 b - - 0 1", "c6", 1},
        {"no check: no block", "4k3/8/2n5/8/8/8/8/5K2 b - - 0 1", "c6", 0},
    };
    ExpectSquareCases(cases, [](const TChessboard& b, char s) { return b.CanBlackBlockCheck<true>(s); });
    // A pawn held by the no-advance mark has no step to block with.
    TLineOfPlay held("8/4p3/8/R5k1/8/8/8/4K3 b - - 0 1");
    held.Root() = HoldBlackPawn(held.Root(), "e7");
    EXPECT_FALSE(Unchanged(held.Root(), [](const TChessboard& b) { return b.CanBlackBlockCheck<true>((char)Square("e7")); }));
}

TEST(BlackCheckTactics, PawnFork)
{
    const TSquareCase cases[] = {
        {"e5-e4 against two loose knights", "4k3/8/8/4p3/8/3N1N2/8/K7 b - - 0 1", "e5", Square("e4")},
        {"e4 covered by a rook and not by Black", "4k3/8/8/4p3/8/3N1N2/8/K3R3 b - - 0 1", "e5", -1},
        {"covered, but Black takes back", "4k3/8/8/4pp2/8/3N1N2/8/K3R3 b - - 0 1", "e5",
         Square("e4")},
    };
    ExpectSquareCases(cases, [](const TChessboard& b, char s) { return b.IsSafeForkByBlackPawnPossible(s); });
    // A pawn that may capture but not advance cannot push to e4.
    TLineOfPlay held("4k3/8/8/4p3/8/3N1N2/8/K7 b - - 0 1");
    held.Root() = HoldBlackPawn(held.Root(), "e5");
    EXPECT_EQ(Unchanged(held.Root(), [](const TChessboard& b) { return (int)b.IsSafeForkByBlackPawnPossible((char)Square("e5")); }),
              -1);
}

TEST(BlackSafeChecks, FormsAgree)
{
    struct TCase {
        const char* name;
        const char* fen;
        int count, nextToKing;
    };
    const TCase cases[] = {
        {"a queen check next to the king defended by a pawn", "7k/8/8/8/8/2p5/3q4/K7 b - - 0 1",
         -1, 1},
        {"a knight check covered by a pawn", "7k/8/8/8/8/8/1n2P3/4K3 b - - 0 1", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TChessboard& node = line.Root();
        const int first = Unchanged(node, [](const TChessboard& b) {
            return b.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1);
        });
        const int count = Unchanged(node, [](const TChessboard& b) {
            return b.CanBlackSafelyCheck<true, 0, false, true>(nullptr, -1);
        });
        TCustomSetOfSquares<23> set;
        set.m_nCount = 9;
        const int counted = Unchanged(node, [&](const TChessboard& b) {
            return b.CanBlackSafelyCheck<true, 3, false, true>(&set, -1);
        });
        const int near = Unchanged(node, [](const TChessboard& b) {
            return b.CanBlackSafelyCheck<false, 0, true, true>(nullptr, -1);
        });
        EXPECT_EQ(first, count > 0);
        EXPECT_EQ(counted, count);
        if (c.count >= 0) {
            EXPECT_EQ(count, c.count);
        }
        EXPECT_EQ(near, c.nextToKing);
        EXPECT_LE(set.m_nCount, 1);
    }
    // bxc1=Q+ next to the white king, the queen covered by the rook on c8: the pawn's square
    // goes into the set, for a pawn held by the no-advance mark as for a plain one, since it
    // promotes by the capture.
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds ? "held pawn" : "plain pawn");
        TLineOfPlay line("2r4k/8/8/8/8/8/1p1K4/2R5 b - - 0 1");
        if (holds) line.Root() = HoldBlackPawn(line.Root(), "b2");
        TCustomSetOfSquares<23> set;
        Unchanged(line.Root(), [&](const TChessboard& b) { return b.CanBlackSafelyCheck<true, 3, false, true>(&set, -1); });
        ASSERT_EQ(set.m_nCount, 1);
        EXPECT_EQ(set[0], Square("b2"));
    }
}

TEST(WhitePieceChecks, OwnAndUncovered)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        int any, safe, uncover;
    };
    const TCase cases[] = {
        {"a rook check Black can take", "4k3/8/8/8/8/8/3r4/R3K3 w - - 0 1", "a1", 1, 1, 1},
        {"a pinned knight gives none", "4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1", "d2", 0, 0, 0},
        {"a knight in front of the rook uncovers it", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e1",
         0, 0, 1},
        {"the king in front counts only with a safe step off", "4k3/8/8/8/8/4K3/8/4R3 w - - 0 1",
         "e1", 0, 0, 1},
        {"a black rook's line to its king, blocked by a white knight, is no white check",
         "k2N3r/8/8/8/8/8/8/4K3 w - - 0 1", "h8", 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const unsigned char s = Square(c.square);
        EXPECT_EQ(Unchanged(line.Root(), [s](const TChessboard& b) { return b.CanWhitePieceCheck<true, false, false>(s); }),
                  c.any);
        EXPECT_EQ(Unchanged(line.Root(), [s](const TChessboard& b) { return b.CanWhitePieceCheck<true, false, true>(s); }),
                  c.safe);
        EXPECT_EQ(Unchanged(line.Root(), [s](const TChessboard& b) { return b.CanWhitePieceCheck<true, true, false>(s); }),
                  c.uncover);
    }
}

// Over the perft trees: Black's safe checks agree in all their forms and never exceed the
// checking moves; a white piece's checks add up to White's ability to check.
TEST(CheckSeriesOracles, OverThePerftTrees)
{
    WalkPerftPositions([&](TChessboard& node, const TMove*, int) {
        const std::string fen = node.GetFENCode(false);
        if (!node.IsWhiteToMove()) {
            const int first = Unchanged(node, [](const TChessboard& b) {
                return b.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1);
            });
            const int count = Unchanged(node, [](const TChessboard& b) {
                return b.CanBlackSafelyCheck<true, 0, false, true>(nullptr, -1);
            });
            ASSERT_EQ(first, count > 0) << fen;
            if (count) {
                ASSERT_TRUE(node.CanBlackCheck()) << fen;
            }
        } else if (node.m_chWhiteKingChecker == NO_SQUARE) {
            bool any = false;
            for (int s = 0; s < 64 && !any; ++s)
                if (node.m_arBoard[s] & WHITE)
                    any = Unchanged(node, [s](const TChessboard& b) {
                        return b.CanWhitePieceCheck<true, false, false>((unsigned char)s);
                    });
            ASSERT_EQ(any, node.CanWhiteCheck()) << fen;
        }
    });
}

// A white capture of a black piece needs a white piece that attacks its square, whatever the
// pins, unless the piece stands on the fifth rank, where a pawn may be taken en passant: the
// check series tests only such pieces for captures.
TEST(CheckSeriesOracles, CapturesNeedAnAttackerOffTheFifthRank)
{
    int captures = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove*, int) {
        for (int s = 0; s < 64; ++s) {
            if (!(node.m_arBoard[s] & BLACK) || s == node.BlackKingSquare() || (s >> 3) == 4) continue;
            const char f = (char)(s & 7), r = (char)(s >> 3);
            if (!Unchanged(node, [&](const TChessboard& b) { return b.CouldWhiteCapture(f, r); }))
                continue;
            ++captures;
            ASSERT_TRUE(node.IsSquareAttackedByWhite_DontUsePositions<true>(f, r))
                << node.GetFENCode(false) << " " << s;
        }
    });
    EXPECT_GT(captures, 1000);
}

}  // namespace

namespace {

TEST(CaptureChecks, OnASquare)
{
    TLineOfPlay queen("4k3/3n4/8/8/8/8/8/3QK3 w - - 0 1");
    TMove list[8];
    const int n = Unchanged(queen.Root(), [&](const TChessboard& b) {
        return b.CanWhiteCaptureWithCheck<true>((signed char)Square("d7"), list);
    });
    EXPECT_EQ(MovesText(queen.Root(), list, n), "Qd1:d7");
    EXPECT_EQ(queen.Root().CanWhiteCaptureWithCheck<false>((signed char)Square("d7"), nullptr), 1);
    const TMove found = Unchanged(queen.Root(), [](const TChessboard& b) {
        return b.FindMove4WhiteThatCapturesWithCheck<true>((signed char)Square("d7"));
    });
    EXPECT_EQ(found.from, Square("d1"));
    const TMove none = queen.Root().FindMove4WhiteThatCapturesWithCheck<true>((signed char)Square("d5"));
    EXPECT_EQ(none.from, 0);
    EXPECT_EQ(none.to, 0);
    // The first move onto the square that checks, whether it checks itself or uncovers a line:
    // the knight uncovers the bishop's check before the rook comes to check from the square.
    TLineOfPlay both("4k3/8/2N5/4p3/B7/8/8/4R2K w - - 0 1");
    TMove onto[16];
    const int k = both.Root().FindMoves4WhiteOn<false, false>((signed char)Square("e5"), onto);
    ASSERT_EQ(MovesText(both.Root(), onto, k), "Nc6:e5 Re1:e5");
    EXPECT_EQ(both.Root().FindMove4WhiteThatCapturesWithCheck<true>((signed char)Square("e5")).from, Square("c6"));
    // A pawn that takes on the eighth rank with check only as a knight.
    TLineOfPlay knight("2r5/1P6/3k4/8/8/8/8/K7 w - - 0 1");
    const int m = Unchanged(knight.Root(), [&](const TChessboard& b) {
        return b.CanWhiteCaptureWithCheck<true>((signed char)Square("c8"), list);
    });
    ASSERT_EQ(m, 1);
    EXPECT_EQ(list[0].PromotionType(), PT_KNIGHT);
}

TEST(CaptureChecks, AnywhereFiguresOnlyAndSafe)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;  // nullptr: any square
        int safe, safeFigure;
    };
    const TCase cases[] = {
        {"the rook takes the knight with check", "4k3/8/8/8/4n3/8/8/K3R3 w - - 0 1", nullptr, 1, 1},
        {"the knight is defended", "4k3/8/8/5p2/4n3/8/8/K3R3 w - - 0 1", nullptr, 0, 0},
        {"a pawn is no figure", "4k3/8/8/8/4p3/8/8/K3R3 w - - 0 1", nullptr, 1, 0},
        {"next to the king with the rook its only guard", "4k3/4n3/8/8/8/8/8/K3R3 w - - 0 1", nullptr,
         0, 0},
        {"next to the king with a second guard", "4k3/4n3/8/8/1B6/8/8/K3R3 w - - 0 1", nullptr, 1, 1},
        {"a pinned bishop takes its pinner along the line", "3k4/8/8/b7/8/8/3B4/4K3 w - - 0 1",
         nullptr, 1, 1},
        {"a pinned bishop may not leave the line", "3k4/8/8/6r1/1b6/8/3B4/4K3 w - - 0 1", nullptr, 0,
         0},
        {"the asked square is the target", "4k3/8/p7/8/2B1n3/8/8/K3R3 w - - 0 1", "e4", 1, 1},
        // After Rxe4+ the bishop on c4 still attacks a6 whatever Black replies.
        {"the piece on the asked square stays attacked", "4k3/8/p7/8/2B1n3/8/8/K3R3 w - - 0 1", "a6",
         1, 1},
        {"the piece on the asked square is not attacked", "4k3/8/7p/8/2B1n3/8/8/K3R3 w - - 0 1", "h6",
         0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const signed char s = c.square ? (signed char)Square(c.square) : (signed char)-1;
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) {
                      return (int)b.CanWhiteCaptureWithCheck<false, false, false, true>(s, false);
                  }),
                  c.safe);
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) {
                      return (int)b.CanWhiteCaptureWithCheck<true, false, false, true>(s, false);
                  }),
                  c.safeFigure);
    }
}

TEST(CaptureChecks, StrengthFromThePreparedList)
{
    struct TCase {
        const char* name;
        const char* fen;
        int minorsAsThree, minorsAsTwo;
    };
    const TCase cases[] = {
        // Nxf6+ takes a bishop; without queens and rooks it counts 3 unless asked for 2.
        {"a bishop, no queens or rooks", "4k3/8/5b2/8/4N3/8/8/K7 w - - 0 1", 3, 2},
        {"a bishop, a black rook left", "r3k3/8/5b2/8/4N3/8/8/7K w - - 0 1", 2, 2},
        {"a queen", "4k3/8/5q2/8/4N3/8/8/K7 w - - 0 1", 4, 4},
        {"no capture with check", "4k3/8/8/8/4N3/8/8/K7 w - - 0 1", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& node = line.Root();
        // The caller's list: White's legal checking moves.
        TMove moves[256], checks[256];
        const int n = LegalMoves(node, moves);
        int k = 0;
        for (int i = 0; i < n; ++i) {
            const TChessboard* child = MakeChild(node, moves[i]);
            if (child && child->m_chBlackKingChecker != NO_SQUARE) checks[k++] = moves[i];
        }
        node.m_pStack->m_pPreparedMoves = checks;
        node.m_pStack->m_nPreparedMoves = (unsigned char)k;
        EXPECT_EQ(Unchanged(node, [](const TChessboard& b) {
                      return (int)b.CanWhiteCaptureWithCheck<false, true, true, false>(-1, false);
                  }),
                  c.minorsAsThree);
        EXPECT_EQ((node.CanWhiteCaptureWithCheck<false, true, true, false>(-1, true)), c.minorsAsTwo);
        node.m_pStack->m_pPreparedMoves = nullptr;
        node.m_pStack->m_nPreparedMoves = 0;
        EXPECT_EQ((node.CanWhiteCaptureWithCheck<false, true, true, false>(-1, false)), 0)
            << "an empty prepared list";
    }
}

TEST(CaptureChecks, AfterAnyBlackResponse)
{
    struct TCase {
        const char* name;
        const char* fen;
        int expected;
    };
    const TCase cases[] = {
        {"Black has no legal reply", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1},
        {"the knight steps away", "4k3/8/8/8/4n3/8/8/K3R3 b - - 0 1", 0},
        // The knight on e7 is pinned; after Kd8 Rxe7 gives no check.
        {"the king steps off the file", "4k3/4n3/8/8/8/8/8/K3R3 b - - 0 1", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Root(), [](const TChessboard& b) {
                      return (int)b.CanWhiteCaptureWithCheckAfterAnyBlackResponse(-1, false);
                  }),
                  c.expected);
    }
}

TEST(CaptureChecks, PawnAndQueen)
{
    TLineOfPlay pawn("8/8/3k4/4n3/3P4/8/8/K7 w - - 0 1");
    EXPECT_TRUE(Unchanged(pawn.Root(), [](const TChessboard& b) { return b.CanWhitePawnCaptureWithDirectCheck(3, 3); }));
    TLineOfPlay nothing("8/8/3k4/8/3P4/8/8/K7 w - - 0 1");
    EXPECT_FALSE(nothing.Root().CanWhitePawnCaptureWithDirectCheck(3, 3));
    TLineOfPlay loose("4k3/8/8/4n3/8/8/8/K3Q3 w - - 0 1");
    EXPECT_EQ(Unchanged(loose.Root(), [](const TChessboard& b) { return (int)b.CanWhiteQueenSafelyCaptureWithCheck<true>(); }),
              Square("e5"));
    TLineOfPlay guarded("4k3/8/3p4/4n3/8/8/8/K3Q3 w - - 0 1");
    EXPECT_EQ(Unchanged(guarded.Root(), [](const TChessboard& b) { return (int)b.CanWhiteQueenSafelyCaptureWithCheck<false>(); }),
              -1);
}

TEST(BlackSafeChecks, AfterMoves)
{
    TLineOfPlay checked("R6k/6pp/8/8/8/2K5/8/8 b - - 0 1");
    EXPECT_FALSE(Unchanged(checked.Root(), [](const TChessboard& b) {
        return b.CanBlackSafelyCheckAfterAnyMoveByWhiteKing<true, true>();
    }));
    // Black's safe checks are those of the position after the move: Nc2+ or Nb3+ while the
    // rook only steps aside, none once it has taken the knight.
    TLineOfPlay knight("7k/8/8/8/3n4/8/8/K2R4 w - - 0 1");
    for (const auto& [text, expected] : {std::pair{"Rd1-e1", true}, std::pair{"Rd1-d4", false}}) {
        SCOPED_TRACE(text);
        TMove move;
        move.FromString(text, false);
        EXPECT_EQ(Unchanged(knight.Root(), [&](const TChessboard& b) { return b.CanBlackSafelyCheckIfMove(move); }),
                  expected);
    }
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool expected;
    };
    const TCase cases[] = {
        {"a pawn check taken by a pawn, no figure left to check",
         "7k/8/8/4p3/8/3K1P2/8/8 b - - 0 1", "e5-e4", false},
        {"after fxe4 the knight checks from e5", "7k/8/6n1/4p3/8/3K1P2/8/8 b - - 0 1", "e5-e4",
         true},
        {"an illegal move", "7k/8/6n1/4pN2/8/3K1P2/8/8 b - - 0 1", "Kh8-g7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TMove move;
        move.FromString(c.move, false);
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) { return b.IsCheckByBlackPossibleAfter<true, true>(move); }),
                  c.expected);
    }
    // A pawn held by the no-advance mark checks by its capture f5xe4 and is taken by f3xe4 as
    // a plain pawn is: what follows decides.
    struct THeldCase {
        const char* name;
        const char* fen;
        const char* held;
        const char* move;
        bool expected;
    };
    const THeldCase held[] = {
        {"the checking pawn taken, no figure left", "7k/8/8/5p2/4N3/3K1P2/8/8 b - - 0 1", "f5",
         "f5-e4", false},
        {"after fxe4 the knight checks from e5", "7k/8/6n1/5p2/4N3/3K1P2/8/8 b - - 0 1", "f5",
         "f5-e4", true},
        // After h3 only the held pawn e3 checks, by exd2: a pawn's check, which is no figure's.
        {"a held pawn's capturing check is no figure's check",
         "6kb/6p1/8/8/8/4p3/3N3P/4K3 w - - 0 1", "e3", "h2-h3", false},
    };
    for (const THeldCase& c : held) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        line.Root() = HoldBlackPawn(line.Root(), c.held);
        TMove move;
        move.FromString(c.move, false);
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) { return b.IsCheckByBlackPossibleAfter<true, true>(move); }),
                  c.expected);
    }
}

}  // namespace
