// Black pawns: whether one runs free to promotion, the pawns one white figure holds, and the
// counts and lookups of Black's pawn moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/support/fen_node.h"
#include "board/support/held_pawn_cases.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(FreeBlackPawns, OnePawn)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        signed char plain, reported;
    };
    const TCase cases[] = {
        // b2xa1 promotes onto a square White does not cover; the knight in front is not
        // looked at.
        {"a capture promotes", "7k/8/8/8/8/4K3/1p6/RN6 b - - 0 1", "b2", 1, 1},
        {"the same with White to move", "7k/8/8/8/8/4K3/1p6/RN6 w - - 0 1", "b2", 0, 0},
        // The white king takes the undefended pawn; the path itself is free.
        {"the white king next to it", "7k/8/8/8/2K5/1p6/8/8 w - - 0 1", "b3", 0, -2},
        // The rook is White's only figure and the pawn on a4 defends b3.
        {"a defended pawn against a lone rook", "K7/8/6k1/8/p7/1p5R/8/8 w - - 0 1", "b3", -1, -1},
        {"a black knight in the way", "7k/8/8/8/1p6/8/1n6/7K b - - 0 1", "b4", 1, 1},
        {"a black pawn in the way", "7k/8/8/8/1p6/8/1p6/7K b - - 0 1", "b4", 0, 0},
        {"a white rook covers the path", "7k/8/8/8/1p6/8/8/4R2K b - - 0 1", "b4", 0, 0},
        // The knight covers b2, but b5xc4 runs down the open c-file.
        {"a capture onto a free file", "7k/8/8/1p6/2N5/8/8/7K b - - 0 1", "b5", 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const TChessboard& b = line.Root();
        const char f = (char)(Square(c.pawn) & 7), r = (char)(Square(c.pawn) >> 3);
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackPawnFree2<false, false>(f, r, nullptr); }), c.plain);
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackPawnFree2<true, false>(f, r, nullptr); }), c.reported);
    }
}

// A black pawn held by the no-advance mark never runs down its file: it is free only by a
// capture that promotes, and in a plain pawn's way it stops that pawn as a plain one would.
TEST(FreeBlackPawns, AHeldPawnRunsOnlyByACaptureThatPromotes)
{
    struct {
        const char* name;
        const char* fen;
        const char* held;
        const char* pawn;
        signed char plain, withHeld;
    } const cases[] = {
        {"an open file", "7k/8/8/8/1p6/8/8/7K b - - 0 1", "b4", "b4", 1, 0},
        {"a capture promotes", "7k/8/8/8/8/4K3/1p6/RN6 b - - 0 1", "b2", "b2", 1, 1},
        {"the same with White to move", "7k/8/8/8/8/4K3/1p6/RN6 w - - 0 1", "b2", "b2", 0, 0},
        {"a held pawn in the way", "7k/8/8/8/1p6/8/1p6/7K b - - 0 1", "b2", "b4", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const char f = (char)(Square(c.pawn) & 7), r = (char)(Square(c.pawn) >> 3);
        EXPECT_EQ((line.Root().IsBlackPawnFree2<false, false>(f, r, nullptr)), c.plain);
        line.Root() = HoldBlackPawn(line.Root(), c.held);
        const TChessboard& b = line.Root();
        EXPECT_EQ(Intact(b, [&] { return b.IsBlackPawnFree2<false, false>(f, r, nullptr); }),
                  c.withHeld);
        TCustomSetOfSquares<23> free{}, held{};
        b.FindFreeBlackPawns<false, true, unsigned char>(free, nullptr, held);
        EXPECT_EQ(free.Contains(Square(c.pawn)), c.withHeld != 0);
    }
}

TEST(FreeBlackPawns, AllPawnsAndTheMostAdvanced)
{
    // a3 and h4 run free; the white king holds d5; White can take h4 with the bishop.
    const TChessboard b = NodeFromFen("7k/8/8/2Kp4/7p/p7/8/4B3 w - - 0 1");
    TCustomSetOfSquares<23> free, held;
    free.Clear();
    held.Clear();
    unsigned char info[23] = {};
    Intact(b, [&] {
        b.FindFreeBlackPawns<true, true, unsigned char>(free, info, held);
        return 0;
    });
    ASSERT_EQ(free.Size(), 2);
    EXPECT_EQ(free[0], Square("a3"));
    EXPECT_EQ(free[1], Square("h4"));
    EXPECT_EQ(info[0], 0);
    EXPECT_NE(info[1], 0);
    EXPECT_FALSE(free.Contains(Square("d5")));
    for (int i = 0; i < held.Size(); ++i) EXPECT_FALSE(free.Contains(held[i]));

    TCustomSetOfSquares<23> advanced;
    advanced.Clear();
    b.GetMostAdvancedFreeBlackPawns(advanced);
    ASSERT_EQ(advanced.Size(), 1);
    EXPECT_EQ(advanced[0], Square("a3"));
}

TEST(FreeBlackPawns, PathOpenedByTheLastMove)
{
    // The rook left the b-file: b2 and b1 are no longer White's.
    TLineOfPlay line("7k/8/8/8/1p6/8/8/1R5K w - - 0 1", 10);
    ASSERT_TRUE(line.Play("Rb1-a1"));
    const TChessboard& after = line.Node();
    EXPECT_TRUE(Intact(after, [&] { return after.DoesItMakeFreePathForBlackPawn((char)Square("b4")); }));
    // A piece below the pawn on its file: false at once.
    TLineOfPlay blocked("7k/8/8/8/1p6/8/1N6/1R5K w - - 0 1", 10);
    ASSERT_TRUE(blocked.Play("Rb1-a1"));
    EXPECT_FALSE(blocked.Node().DoesItMakeFreePathForBlackPawn((char)Square("b4")));
}

TEST(BlackPawnCounts, MovesOfOnePawnAndOfAll)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        unsigned char moves;
    };
    const TCase cases[] = {
        {"a push and a capture that promote", "7k/8/8/8/8/8/p7/1N5K b - - 0 1", "a2", 8},
        {"the double step", "7k/4p3/8/8/8/8/8/7K b - - 0 1", "e7", 2},
        {"the double step closed", "7k/4p3/8/4N3/8/8/8/7K b - - 0 1", "e7", 1},
        // Pinned along the rank by the rook on a5: no push, but the pin does not stop a
        // capture along the line either (there is none).
        {"pinned on its rank", "8/8/8/R2p2k1/8/8/8/7K b - - 0 1", "d5", 0},
        // Pinned along the file: the push stays on the line.
        {"pinned on its file", "3k4/8/8/3p4/8/8/8/3R3K b - - 0 1", "d5", 1},
        // The capture of the knight would leave the file: only the push counts.
        {"pinned on its file, a piece to take", "4k3/8/4p3/3N4/8/8/8/4R2K b - - 0 1", "e6", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(b.HowManyPossibleMovesByBlackPawn((char)(Square(c.pawn) & 7),
                                                   (char)(Square(c.pawn) >> 3)),
                  c.moves);
    }
    const TChessboard two = NodeFromFen("7k/4p3/8/8/8/8/p7/1N5K b - - 0 1");
    EXPECT_EQ(two.HowManyPossibleMovesByBlackPawns(), 10);
    // In check from the rook on h1... only the legal pawn moves that answer it count: g2xh1.
    const TChessboard check = NodeFromFen("7k/4p3/8/8/8/8/6p1/K6R b - - 0 1");
    EXPECT_EQ(check.HowManyPossibleMovesByBlackPawns(), 4);
}

TEST(BlackPawnCounts, LookupsAndSmallTests)
{
    const TChessboard b = NodeFromFen("7k/3p4/3p4/3p4/8/8/1p6/K7 w - - 0 1");
    EXPECT_EQ(b.GetFirstBlackPawn(), Square("b2"));
    EXPECT_EQ(NodeFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1").GetFirstBlackPawn(), 255);
    EXPECT_EQ(b.BlackPawnsInFirstHalfOfChessboard(), 1);
    EXPECT_EQ(b.BlackPawnsNearPromotion<true>(true), 1);
    // The d-file stack: the lowest pawn on d5 can push, two more above it.
    EXPECT_TRUE(b.ThreeMovableBlackPawnsInARow((char)3));
    EXPECT_TRUE(b.ThreeMovableBlackPawnsInARow());
    EXPECT_FALSE(b.ThreeMovableBlackPawnsInARow((char)1));
    EXPECT_TRUE(b.AnyBlackPawnsOnColumn(3, -1));
    EXPECT_FALSE(b.AnyBlackPawnsOnColumn(4, -1));
    // A pawn at or below the limit counts unless a white pawn stands right below it.
    const TChessboard stopped = NodeFromFen("7k/8/8/8/8/2p5/2P5/K7 w - - 0 1");
    EXPECT_FALSE(stopped.AnyBlackPawnsOnColumn(2, 3));
    EXPECT_TRUE(stopped.AnyBlackPawnsOnColumn(2, 1));
    // d6-d5 or d7-d5 would attack e4 and c4.
    const TChessboard attack = NodeFromFen("7k/3p4/8/8/8/8/8/K7 b - - 0 1");
    EXPECT_TRUE(attack.CanBlackPawnAttack((char)Square("e4")));
    EXPECT_TRUE(attack.CanBlackPawnAttack((char)Square("c5")));
    EXPECT_FALSE(attack.CanBlackPawnAttack((char)Square("e6")));
    EXPECT_FALSE(attack.CanBlackPawnAttack((char)Square("d4")));
}

// A black pawn held by the no-advance mark is one of Black's pawns in the counts and lookups,
// and moves by its captures alone: each case holds the pawn on the square named.
TEST(BlackPawnCounts, AHeldPawnIsCountedAndMovesByItsCaptures)
{
    const THeldPawnCase cases[] = {
        {"moves of all pawns: a2 keeps its four capture promotions",
         "7k/4p3/8/8/8/8/p7/1N5K b - - 0 1", "a2",
         [](const TChessboard& b) { return (int)b.HowManyPossibleMovesByBlackPawns(); }, 10, 6},
        {"the first black pawn", "7k/3p4/3p4/3p4/8/8/1p6/K7 w - - 0 1", "b2",
         [](const TChessboard& b) { return (int)b.GetFirstBlackPawn(); }, Square("b2"), Square("b2")},
        {"pawns in the first half", "7k/3p4/3p4/3p4/8/8/1p6/K7 w - - 0 1", "b2",
         [](const TChessboard& b) { return (int)b.BlackPawnsInFirstHalfOfChessboard(); }, 1, 1},
        {"pawns near promotion, wide", "7k/3p4/3p4/3p4/8/8/1p6/K7 w - - 0 1", "b2",
         [](const TChessboard& b) { return (int)b.BlackPawnsNearPromotion<true>(true); }, 1, 1},
        {"a pawn on the file", "7k/3p4/3p4/3p4/8/8/1p6/K7 w - - 0 1", "b2",
         [](const TChessboard& b) { return (int)b.AnyBlackPawnsOnColumn(1, -1); }, 1, 1},
        {"three in a row, the top one held", "7k/3p4/3p4/3p4/8/8/1p6/K7 w - - 0 1", "d7",
         [](const TChessboard& b) { return (int)b.ThreeMovableBlackPawnsInARow((char)3); }, 1, 1},
        {"the pawn before promotion takes", "7k/8/8/8/8/8/1p6/N6K w - - 0 1", "b2",
         [](const TChessboard& b) { return (int)b.HowManyBlackPawnsBeforePromotion<true, false, false>(); }, 1, 1},
        {"nor does it push onto the first rank", "7k/8/8/8/8/8/1p6/7K w - - 0 1", "b2",
         [](const TChessboard& b) { return (int)b.HowManyBlackPawnsBeforePromotion<true, false, false>(); }, 1, 0},
        {"a pawn move by a capture", "7k/8/8/8/8/1p6/NP6/K7 b - - 0 1", "b3",
         [](const TChessboard& b) { return (int)b.CanBlackMovePawn<true, true>(); }, 1, 1},
        {"no pawn move by a push", "7k/8/8/8/1p6/8/8/K7 b - - 0 1", "b4",
         [](const TChessboard& b) { return (int)b.CanBlackMovePawn<true, true>(); }, 1, 0},
    };
    ExpectPlainAndHeldAnswers(cases);
}

TEST(BlackPawnCounts, SecondRankPawnsAndWhitesHold)
{
    // b2 promotes freely; the black king stands in front of g2, which can take the knight
    // on h1; h2 is blocked by that knight; the bishop holds e1 against e2.
    const TChessboard b = NodeFromFen("8/8/8/8/K7/2B5/1p2p1pp/6kN w - - 0 1");
    EXPECT_EQ((b.HowManyBlackPawnsBeforePromotion<true, false, false>()), 3);
    EXPECT_EQ((b.HowManyBlackPawnsBeforePromotion<true, true, true>()), 2);
    // Near promotion, narrow: pawns whose push lands where White cannot take.
    EXPECT_EQ(b.BlackPawnsNearPromotion<true>(false), 1);
    // CanBlackMovePawn: b2-b1 is safe.
    EXPECT_TRUE((b.CanBlackMovePawn<true, true>()));
    const TChessboard none = NodeFromFen("7k/8/8/8/8/1p6/1P6/K7 b - - 0 1");
    EXPECT_FALSE((none.CanBlackMovePawn<true, true>()));
}

TEST(BlackPawnCounts, WhiteKingHoldingAPawn)
{
    // The white king on b2 holds c1 against the pawn on c2; from a3 it would not, from b1
    // it still would.
    const TChessboard b = NodeFromFen("7k/8/8/8/8/8/1Kp5/8 w - - 0 1");
    EXPECT_TRUE(Intact(b, [&] { return b.WouldAnyBlackPawnBecomeFreeIfMoveWhiteKing((char)Square("a3")); }));
    EXPECT_FALSE(Intact(b, [&] { return b.WouldAnyBlackPawnBecomeFreeIfMoveWhiteKing((char)Square("b1")); }));
    EXPECT_FALSE(Intact(b, [&] { return b.WouldAnyBlackPawnBecomeFreeIfMoveWhiteKing((char)Square("b2")); }));
}

// A black pawn near the black king advanced since an earlier node: by a capture two squares
// from the king along the line, or standing beside a king on the first rank far from the white
// king. A pawn held by the no-advance mark advances by its captures and stands there as any.
TEST(BlackPawnNearKing, AdvancedSinceAnEarlierNode)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        std::vector<std::string> line;
        bool advanced;
    } const cases[] = {
        {"a capture two squares from the king", "8/8/8/8/6k1/5p2/4B3/K7 w - - 0 1", "f3",
         {"Ka1-a2", "f3:e2", "Ka2-a3"}, true},
        {"beside the king on the first rank", "K7/8/8/8/8/8/5p2/6k1 w - - 0 1", "f2", {"Ka8-b8"}, true},
        {"beside the king, the white king near", "8/8/8/8/8/4K3/5p2/6k1 w - - 0 1", "f2", {"Ke3-e4"}, false},
    };
    for (const TCase& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", held pawn" : ", plain pawn"));
            TLineOfPlay line(c.fen);
            if (held) line.Root() = HoldBlackPawn(line.Root(), c.held);
            const unsigned short plies = line.Root().m_nPliesLeft;
            for (const std::string& m : c.line) ASSERT_TRUE(line.Play(m)) << m;
            EXPECT_EQ(line.Node().BlackPawnNearKingAdvancedSince<true>(plies), c.advanced);
        }
    }
}

}  // namespace
