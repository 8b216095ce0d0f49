// The white rook against black pawns with a doubled file and another pawn it can reach.
#include <gtest/gtest.h>

#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

// One position with the expected verdict; `why` is printed when a check fails, so it tells which
// row broke.
struct TRookPawnsCase {
    const char* fen;
    bool type;
    // Files count from a = 0, so 1 and 5 are the b and f files. In rejected rows the zeros are
    // fillers and are not compared.
    unsigned char pairFile, otherFile;
    const char* why;
};

TEST(WhiteRookVsBlackPawnsPosType, DoubledPawnsAndAReachablePawnMakeTheType)
{
    // The last two rows differ only in the rook: with pawns on b2, b3 and f3 it is refused on b1
    // but accepted on a1.
    const TRookPawnsCase cases[] = {
        {"8/8/3k4/8/8/1p6/1p3p2/1R5K w - - 0 1", true, 1, 5,
         "rook below the first pawn, the second on rank 2"},
        {"8/8/3k4/8/8/1p6/1p3p2/R6K w - - 0 1", true, 1, 5,
         "no rook below the first pawn, the second free"},
        {"8/8/3k4/8/8/1p6/1p6/1R5K w - - 0 1", false, 0, 0, "two black pawns only"},
        {"8/8/3k4/8/2R5/1p6/1p3p2/7K w - - 0 1", false, 0, 0, "the rook off its first rank"},
        {"8/8/8/8/7K/kp6/1p3p2/1R6 w - - 0 1", false, 0, 0, "the black king below the white one"},
        {"8/8/3k4/8/8/1p6/1pP2p2/1R5K w - - 0 1", false, 0, 0,
         "a white pawn beside the doubled pawns"},
        {"8/8/3k4/8/6p1/1p6/1p3p2/1R5K w - - 0 1", false, 0, 0,
         "a black pawn beside the other pawn"},
        {"8/8/3k4/7p/8/8/1p3p2/1R5K w - - 0 1", false, 0, 0, "no doubled pawns"},
        {"8/8/3k4/8/1p6/8/1p3p2/1R5K w - - 0 1", true, 1, 5,
         "doubled on ranks 2 and 4, rank 3 empty"},
        {"8/8/3k4/8/8/1p3p2/1p6/1R5K w - - 0 1", false, 0, 0,
         "rook below the first pawn, the second on rank 3"},
        {"8/8/3k4/8/8/1p3p2/1p6/R6K w - - 0 1", true, 1, 5, "no rook below, the second on rank 3"},
    };
    for (const TRookPawnsCase& c : cases) {
        TPosition p(c.fen, 5);
        // A failure here ends the whole test, leaving later rows unrun, while the EXPECT checks
        // below let the loop go on.
        ASSERT_TRUE(p.node.m_bWhiteFigureSquaresValid) << c.why;
        // 255 is no file, so a true verdict that left either slot unwritten fails below.
        unsigned char out[2] = {255, 255};
        EXPECT_EQ(p.node.IsWhiteRookVsBlackPawnsPosType(out), c.type) << c.why;
        if (c.type) {
            EXPECT_EQ(out[0], c.pairFile) << c.why;
            EXPECT_EQ(out[1], c.otherFile) << c.why;
        }
    }
}

}  // namespace
