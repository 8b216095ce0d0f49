// How many moves White needs to promote a pawn, whether the black king stands on such a pawn's
// way, and whether White needs a new queen at all.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(PromotionDistance, MovesToPromote)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned expected;
    };
    const TCase cases[] = {
        {"no white pawn", "8/8/8/8/8/8/8/K6k w - - 0 1", 0xFFFF},
        {"the double step counts once", "k7/8/8/8/8/8/4P3/K7 w - - 0 1", 5},
        {"a7 with a8 free", "8/P7/8/8/8/8/8/K5k1 w - - 0 1", 1},
        // The rook on a7 pins the pawn to the king on d7: the push is not legal now.
        {"b7 pinned along the seventh rank", "8/rP1K4/8/8/8/8/8/7k w - - 0 1", 2},
        // d5xe6 wins the knight on the way: 7 - 4 moves whatever stands on the d-file.
        {"a safe capture on the way", "8/8/4n3/3P4/8/8/8/K6k w - - 0 1", 3},
        {"without the knight", "8/8/8/3P4/8/8/8/K6k w - - 0 1", 3},
        // A black pawn in front and none beside it: two moves round it.
        {"a pawn in front", "8/8/4p3/4P3/8/8/8/K6k w - - 0 1", 5},
        // The queen guards d5 and d7: one move for the first square, nothing more for d7.
        {"one guard of two squares", "8/1q6/8/8/3P4/8/8/K6k w - - 0 1", 5},
        // A knight on f6 also guards d5 and d7: d5 still costs one, d7 now one more.
        {"two guards", "8/1q6/5n2/8/3P4/8/8/K6k w - - 0 1", 6},
        // b2 pays two for the black pawn in front, but b2xc3 is safe: cut to five.
        {"a capture caps a second-rank pawn", "7k/8/8/8/8/1pn5/1P6/K7 w - - 0 1", 5},
        // The best of two pawns.
        {"the nearer pawn counts", "k7/8/8/8/4P3/8/6P1/K7 w - - 0 1", 4},
        {"a pawn on the sixth rank", "k7/8/7P/8/8/8/4P3/K7 w - - 0 1", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.HowManyMovesToWhitePromo(); }), c.expected);
    }
}

TEST(PromotionDistance, BlackKingOnThePawnsWay)
{
    // On the eighth rank: always.
    const TChessboard top = NodeFromFen("k7/8/8/8/8/8/4P3/K7 w - - 0 1");
    EXPECT_TRUE(top.BlacKingOnLineOfWhitePawnThatIsNearPromo(0));
    // Ahead of the e-pawn on an open file.
    const TChessboard ahead = NodeFromFen("8/8/4k3/8/8/8/4P3/K7 w - - 0 1");
    EXPECT_TRUE(ahead.BlacKingOnLineOfWhitePawnThatIsNearPromo(6));
    const TChessboard closed = NodeFromFen("8/8/4k3/8/4n3/8/4P3/K7 w - - 0 1");
    EXPECT_FALSE(closed.BlacKingOnLineOfWhitePawnThatIsNearPromo(6));
    // A pawn below the ranks the move count reaches is not looked at.
    EXPECT_FALSE(ahead.BlacKingOnLineOfWhitePawnThatIsNearPromo(2));
    // On the file of a capture: the pawn on d4 can take on e5.
    const TChessboard capture = NodeFromFen("4k3/8/8/4n3/3P4/8/8/K7 w - - 0 1");
    EXPECT_TRUE(capture.BlacKingOnLineOfWhitePawnThatIsNearPromo(5));
}

TEST(PromotionDistance, WhiteHasToPromote)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        {"king, knight and pawn against a cornered king", "k7/8/8/8/8/8/4P3/4K1N1 w - - 0 1", true},
        {"a black pawn beside the cornered king", "k7/1p6/8/8/8/8/4P3/4K1N1 w - - 0 1", false},
        {"one black piece beside a king off the corner", "1k6/1p6/8/8/8/8/4P3/4K1N1 w - - 0 1", true},
        {"a white rook mates alone", "k7/8/8/8/8/8/4P3/4K1R1 w - - 0 1", false},
        {"two minor pieces", "k7/8/8/8/8/8/4P3/2B1K1N1 w - - 0 1", false},
        {"no pawn", "k7/8/8/8/8/8/8/4K1N1 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NodeFromFen(c.fen).DoWhiteHaveToPromote(), c.expected);
    }
}

}  // namespace
