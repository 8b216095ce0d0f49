// The queen-ending tests the white-move ordering weighs White's moves with.
#include <gtest/gtest.h>

#include "board/support/placement_board.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;

TEST(QueenEndingTests, AdvancedBlackPawns)
{
    struct TCase {
        const char* fen;
        int n;
        bool many;
    } const cases[] = {
        {"4k3/8/8/8/6p1/8/1p6/4K2Q w - - 0 1", 2, true},    // b2 and g4
        {"4k3/8/8/6p1/8/8/1p6/4K2Q w - - 0 1", 2, false},   // g5 is not advanced
        {"4k3/8/8/8/6p1/8/1p6/4K2Q w - - 0 1", 3, false},   // only two pawns
        {"8/8/8/8/8/1pk5/8/4K2Q w - - 0 1", 1, true},       // b3 guarded by its king on rank 3
        {"8/8/8/4k3/8/1p6/8/4K2Q w - - 0 1", 1, false},     // b3 without its king
        {"4k3/8/8/8/8/8/8/4K2Q w - - 0 1", 1, false},       // no pawn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 5);
        EXPECT_EQ(p.node.ManyAdvancedBlackPawnsInWhQPosType((char)c.n), c.many);
    }
}

TEST(QueenEndingTests, DrawingPawnsBesideTheKing)
{
    struct TCase {
        const char* fen;
        bool drawing;
    } const cases[] = {
        {"8/8/8/8/8/8/2p5/1k2K2Q w - - 0 1", true},     // bishop pawn, king beside it
        {"8/8/8/8/8/8/3p4/1k2K2Q w - - 0 1", false},    // a centre pawn
        {"8/8/8/8/8/8/p1p5/1k2K2Q w - - 0 1", true},    // a and c pawns, the king between
        {"8/8/8/8/8/8/2p5/5k1K w - - 0 1", false},      // the pawn far from its king
        {"8/8/8/8/8/2p5/8/1k2K2Q w - - 0 1", false},    // not yet on its second rank
        {"6Q1/8/8/8/4k3/8/2p5/4K3 w - - 0 1", false},    // the king on its fourth rank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 5);
        EXPECT_EQ(p.node.IsStalemateRiskInWhiteQueenPosType(), c.drawing);
    }
    // The c-pawn stuck right above the white king takes no part: the f-pawn alone draws,
    // while the two together stand too far apart.
    TPosition stuck("7Q/8/8/8/8/8/2p2p2/2K1k3 w - - 0 1", 5);
    EXPECT_TRUE(stuck.node.IsStalemateRiskInWhiteQueenPosType());
    TCustomSetOfSquares<64> pawns{};
    pawns.Insert(Sq("c2"));
    pawns.Insert(Sq("f2"));
    EXPECT_FALSE(stuck.node.AreDrawingBlackPawnsOnlyInWhiteQueenPosType<64>(pawns));
}

// Black pawns held by the no-advance mark are Black's pawns to the queen-ending tests, which
// find them on the board: the lowest advanced pawn, the drawing pawn beside the king, the lone
// second-rank pawn the queen holds. The pawn to watch is the one exception: the test times a
// pawn's steps, and a held pawn takes none.
TEST(QueenEndingTests, HeldBlackPawns)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        bool (*query)(const TChessboard&);
        bool answer;
    } const cases[] = {
        {"two advanced pawns, b2 held", "4k3/8/8/8/6p1/8/1p6/4K2Q w - - 0 1", "b2",
         [](const TChessboard& n) { return n.ManyAdvancedBlackPawnsInWhQPosType(2); }, true},
        {"a held bishop pawn beside the king", "8/8/8/8/8/8/2p5/1k2K2Q w - - 0 1", "c2",
         [](const TChessboard& n) { return n.IsStalemateRiskInWhiteQueenPosType(); }, true},
        {"the queen beside the king's held pawn", "7K/8/8/8/8/8/1Qpk4/8 w - - 0 1", "c2",
         [](const TChessboard& n) { return n.IsWhiteQueenPosOptimalInWQPosType(); }, true},
        {"no pawn to watch", "k7/8/8/8/8/1p6/7Q/6K1 w - - 0 1", "b3",
         [](const TChessboard& n) { return n.IsWhiteQueenWithSingleAdvBlackPawn() == 255; }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ(c.query(p.node), c.answer);
    }
}

TEST(QueenEndingTests, PawnToWatchAndTheQueensPlaces)
{
    TPosition single("k7/8/8/8/8/1p6/7Q/6K1 w - - 0 1", 5);
    EXPECT_EQ(single.node.IsWhiteQueenWithSingleAdvBlackPawn(), Sq("b3"));
    TPosition lower("k7/8/8/8/8/1p6/2p4Q/6K1 w - - 0 1", 5);
    EXPECT_EQ(lower.node.IsWhiteQueenWithSingleAdvBlackPawn(), Sq("c2"));
    TPosition blockedByQueen("k7/8/8/8/8/1p6/1Q6/6K1 w - - 0 1", 5);
    EXPECT_EQ(blockedByQueen.node.IsWhiteQueenWithSingleAdvBlackPawn(), 255);
    TPosition guarded("8/8/8/8/8/1p6/8/k5KQ w - - 0 1", 5);  // b2 is next to the black king
    EXPECT_EQ(guarded.node.IsWhiteQueenWithSingleAdvBlackPawn(), 255);

    // The queen on rank 2 beside the king's lone second-rank pawn holds it.
    TPosition holds("7K/8/8/8/8/8/1Qpk4/8 w - - 0 1", 5);
    EXPECT_TRUE(holds.node.IsWhiteQueenPosOptimalInWQPosType());
    TPosition raised("7K/8/8/8/8/2pk4/1Q6/8 w - - 0 1", 5);
    EXPECT_FALSE(raised.node.IsWhiteQueenPosOptimalInWQPosType());

    // The queen's file between the black king and the square, clear from rank 2 to rank 7.
    TPosition cut("8/8/8/7k/3Q4/8/8/K7 w - - 0 1", 5);
    EXPECT_TRUE(cut.node.IsBlackKingCutOffFromInWhiteQueenPosType<true>((char)Sq("a5")));
    TPosition blocked("8/8/3p4/7k/3Q4/8/8/K7 w - - 0 1", 5);
    EXPECT_FALSE(blocked.node.IsBlackKingCutOffFromInWhiteQueenPosType<true>((char)Sq("a5")));
    // The queen's rank between them, clear from file b to file g.
    TPosition rank("7k/8/8/8/2Q5/8/8/K7 w - - 0 1", 5);
    EXPECT_TRUE(rank.node.IsBlackKingCutOffFromInWhiteQueenPosType<true>((char)Sq("h1")));
}
}  // namespace
