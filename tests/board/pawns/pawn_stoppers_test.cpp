// Black pieces that stop a white pawn: figures covering its way, the black king beside it,
// knight and bishop races, and a rook or queen settling on the empty eighth rank.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"

namespace {

char At(const TChessboard& b, const char* figure, bool counting, bool sole)
{
    const char s = (char)Square(figure);
    return Intact(b, [&] {
        if (sole) return b.BlackFigurePreventsWhitePromo<false, true, true, true>(s);
        return counting ? b.BlackFigurePreventsWhitePromo<true, false, false, false>(s)
                        : b.BlackFigurePreventsWhitePromo<false, false, false, false>(s);
    });
}

TEST(PawnStoppers, FiguresThatCoverThePawnsWay)
{
    // b6 can take on a7 and c7. The bishop on b8 covers a7 and c7, but nothing covers b7.
    const TChessboard open = NodeFromFen("1b6/n1n5/1P6/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(At(open, "b8", false, false), 0);
    // With the black king on a8 covering b7 the pawn is stopped.
    const TChessboard covered = NodeFromFen("kb6/n1n5/1P6/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(At(covered, "b8", false, false), 1);
    // A knight right in front of a pawn with nothing to take counts only when blocking counts.
    const TChessboard blocker = NodeFromFen("7k/1n6/1P6/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(At(blocker, "b7", true, false), 1);
    EXPECT_EQ(At(blocker, "b7", false, false), 0);
    // The rook alone guards d8: the sole-guard form names the pawn's square.
    const TChessboard sole = NodeFromFen("r6k/3P4/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(At(sole, "a8", false, false), 1);
    EXPECT_EQ(At(sole, "a8", false, true), (char)Square("d7"));
    // A second rook on the eighth rank: no longer the sole guard.
    const TChessboard two = NodeFromFen("r4r1k/3P4/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(At(two, "a8", false, true), 0);
    EXPECT_EQ(At(two, "a8", false, false), 1);
    EXPECT_EQ(At(NodeFromFen("r6k/8/8/8/8/8/8/K7 w - - 0 1"), "a8", false, false), 0);
}

TEST(PawnStoppers, KingBesideSeventhRankPawns)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool one, two;
    };
    const TCase cases[] = {
        {"beside one pawn", "8/3Pk3/8/8/8/8/8/K7 w - - 0 1", true, false},
        // The pawn is pinned to its king on b5 by the bishop on e8: it cannot push anyway.
        {"the pawn pinned", "4b3/3Pk3/8/1K6/8/8/8/8 w - - 0 1", false, false},
        {"between two pawns", "8/3PkP2/8/8/8/8/8/K7 w - - 0 1", true, true},
        {"a black knight in front of the king", "4n3/3PkP2/8/8/8/8/8/K7 w - - 0 1", true, false},
        {"on the edge file", "8/kP6/8/8/8/8/8/7K w - - 0 1", true, false},
        // White guards d8 with the rook.
        {"White covers the square", "7R/3Pk3/8/8/8/8/8/K7 w - - 0 1", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.BlackKingPreventsPromo(); }), c.one);
        EXPECT_EQ(Intact(b, [&] { return b.BlackKingPreventsTwoPromos(); }), c.two);
    }
}

TEST(PawnStoppers, KnightAndBishopRaces)
{
    // From e5 the knight jumps to f7, two files from the pawn on d7 on its rank.
    const TChessboard near = NodeFromFen("8/3P4/8/4n3/8/8/8/K6k w - - 0 1");
    EXPECT_TRUE(Intact(near, [&] { return near.CanBlackKnightPreventPromotion<false>((char)Square("e5"), 3, 6, 3, 6, -1); }));
    const TChessboard far = NodeFromFen("K7/3P4/8/8/8/8/8/n6k w - - 0 1");
    EXPECT_FALSE(far.CanBlackKnightPreventPromotion<false>((char)Square("a1"), 3, 6, 3, 6, -1));
    // A knight on the pawn's own square is never asked further.
    EXPECT_FALSE(near.CanBlackKnightPreventPromotion<false>((char)Square("d7"), 3, 6, 3, 6, -1));

    // The bishop on h1 reaches a8 in one move, the pawn on a5 needs three.
    TLineOfPlay bishop("7k/8/8/P7/8/8/8/K6b b - - 0 1", 10);
    const TChessboard& b = bishop.Root();
    EXPECT_TRUE(Intact(b, [&] { return b.CanBlackBishopStopWhitePawn((char)Square("h1"), 0, 4); }));
    // A bishop shut in by its own pawn never gets there.
    TLineOfPlay shut("7b/6p1/P7/8/8/8/8/K6k b - - 0 1", 10);
    EXPECT_FALSE(shut.Root().CanBlackBishopStopWhitePawn((char)Square("h8"), 0, 5));
    // White to move: a pawn on the seventh rank whose promotion square the bishop sees.
    const TChessboard seventh = NodeFromFen("8/P7/8/8/8/8/8/K5kb w - - 0 1");
    EXPECT_TRUE(seventh.CanBlackBishopStopWhitePawn((char)Square("h1"), 0, 6));
    const TChessboard blocked = NodeFromFen("8/P7/8/8/4N3/8/8/K5kb w - - 0 1");
    EXPECT_FALSE(blocked.CanBlackBishopStopWhitePawn((char)Square("h1"), 0, 6));
}

TEST(PawnStoppers, MajorPieceOnTheEmptyEighthRank)
{
    const TChessboard rook = NodeFromFen("7k/8/8/8/8/8/2r5/K7 w - - 0 1");
    EXPECT_TRUE(Intact(rook, [&] { return rook.CanBlackMajorPieceSafelyEnterEmptyEightLine<true>(); }));
    // Any piece on b8 to g8, even a black one, ends the test.
    EXPECT_FALSE(NodeFromFen("4n2k/8/8/8/8/8/2r5/K7 w - - 0 1").CanBlackMajorPieceSafelyEnterEmptyEightLine<true>());
    // White would take on c8.
    EXPECT_FALSE(NodeFromFen("7k/8/B7/8/8/8/2r5/K7 w - - 0 1").CanBlackMajorPieceSafelyEnterEmptyEightLine<true>());
    // A queen may go along a diagonal.
    EXPECT_TRUE(NodeFromFen("8/8/8/4P3/4q3/8/8/K6k w - - 0 1").CanBlackMajorPieceSafelyEnterEmptyEightLine<true>());
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1").CanBlackMajorPieceSafelyEnterEmptyEightLine<true>());
}

}  // namespace
