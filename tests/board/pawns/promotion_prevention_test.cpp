// White against a black pawn on the second rank: the moves that stop its promotion and the
// verdict over all its promotion moves, and the white pawn whose promotion stops a black one.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(PromotionPrevention, VerdictOverThePawnsPromotionMoves)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        unsigned char verdict;
    } const cases[] = {
        {"nothing of White's reaches a1", "7K/8/8/8/8/2k5/p7/8 w - - 0 1", "a2", 0},
        {"the rook keeps the first rank", "7K/8/8/8/8/2k5/p7/7R w - - 0 1", "a2", 1},
        {"a pawn pinned along its rank cannot promote", "7K/8/8/8/8/8/Rp1k4/8 w - - 0 1", "b2", 1},
        {"no pawn there: nothing to stop", "7K/8/8/8/8/2k5/8/7R w - - 0 1", "a2", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TChessboard& b = line.Root();
        const int p = Square(c.pawn);
        EXPECT_EQ(Intact(b, [&] { return b.CanWhitePreventPromotion((char)(p & 7), (char)(p >> 3)); }), c.verdict);
    }
    // A pawn held by the no-advance mark promotes by its capture b2xa1, which nothing of White's
    // stops (the rook is shut in, nothing takes the pawn or covers a1); with nothing to take it
    // has no promotion to stop.
    TLineOfPlay capture("7K/8/8/8/8/p2k4/Pp6/RN6 w - - 0 1");
    capture.Root() = HoldBlackPawn(capture.Root(), "b2");
    EXPECT_EQ(capture.Root().CanWhitePreventPromotion(FileChar("b2"), RankChar("b2")), 0);
    TLineOfPlay push("7K/8/8/8/8/2k5/p7/8 w - - 0 1");
    push.Root() = HoldBlackPawn(push.Root(), "a2");
    EXPECT_EQ(push.Root().CanWhitePreventPromotion(FileChar("a2"), RankChar("a2")), 1);
}

TEST(PromotionPrevention, MovesThatStopOnePromotionMove)
{
    // The rook's moves along the first rank keep a1 covered; Rh3+ only checks; the king's
    // steps do nothing. The clean ones come first.
    TLineOfPlay line("7K/8/8/8/8/2k5/p7/7R w - - 0 1");
    TMove list[248];
    const unsigned char n = line.Root().CanWhitePreventPromotion<true>(0, 1, 0, 0, list);
    ASSERT_GT(n, 0);
    EXPECT_EQ(list[0].ranking, 0);
    bool check = false;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(list[i].from, Square("h1"));
        if (list[i].ranking == 0) EXPECT_EQ(list[i].to >> 3, 0);
        else check = check || (list[i].ranking == 2 && list[i].to == Square("h3"));
    }
    EXPECT_TRUE(check);
    // A rook that leaves the square a capture-promotion would go to stops that capture.
    TMove leave{(unsigned char)Square("a1"), (unsigned char)Square("a3"), 0, 0};
    const TChessboard target = NodeFromFen("7K/8/8/8/8/2k5/1p6/R7 w - - 0 1");
    EXPECT_TRUE(target.WillWhiteAttackSquareAfter<true>(leave, (char)Square("a1")));
}

TEST(PromotionPrevention, APreventionThePawnTakesCostsMaterial)
{
    // With one white figure a loss counts: Qa1 covers b1 and pins b2, but b2xa1 takes the
    // queen (and promotes), so the prevention has its cost.
    TLineOfPlay line("7K/8/8/Q7/3k4/8/1p6/8 w - - 0 1");
    TMove list[248];
    const unsigned char n = Intact(line.Root(), [&] { return line.Root().CanWhitePreventPromotion<true>(1, 1, 1, 0, list); });
    bool found = false;
    for (int i = 0; i < n; ++i)
        if (list[i].from == Square("a5") && list[i].to == Square("a1")) {
            found = true;
            EXPECT_EQ(list[i].ranking, 1);
        }
    EXPECT_TRUE(found);
}

TEST(PromotionPrevention, AMoveThatPinsThePawn)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        const char* pawn;
        const char* target;
        bool pinned;
    } const cases[] = {
        // A piece between the pawn and its king steps off the line and uncovers a line piece.
        {"the knight leaves the rank", "8/8/8/8/8/8/R1p1N2k/K7 w - - 0 1", "e2", "g3", "c2", "c1", true},
        {"the knight leaves the diagonal", "7K/8/8/8/3k4/2N5/1p6/B7 w - - 0 1", "c3", "e2", "b2", "b1", true},
        // The pawn may still take the pinner along the pin line.
        {"the capture of the pinner stays open", "7K/8/8/8/3k4/2N5/1p6/B7 w - - 0 1", "c3", "e2", "b2", "a1",
         false},
        {"a rook arrives behind the pawn", "R7/8/8/8/8/8/2p4k/K7 w - - 0 1", "a8", "a2", "c2", "c1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const TMove m{Square(c.from), Square(c.to), 0, 0};
        EXPECT_EQ(Intact(b, [&] { return b.WillBlackBePinnedAfterWhiteMove(m, Square(c.pawn), Square(c.target)); }),
                  c.pinned);
    }
}

TEST(PromotionPrevention, PawnWhosePromotionStopsAFreeBlackPawn)
{
    // b5xa6 and a8=Q will see the long diagonal down to h1, past the free pawn on h4.
    const TChessboard b = NodeFromFen("7k/8/n7/1P6/7p/8/8/K7 w - - 0 1");
    EXPECT_TRUE(b.CanPawnGoToPromoAndPreventPromo((char)Square("b5"), (char)Square("a6")));
    EXPECT_FALSE(b.CanPawnGoToPromoAndPreventPromo((char)Square("b5"), (char)Square("b6")));
}

}  // namespace
