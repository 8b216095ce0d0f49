#include <gtest/gtest.h>

#include "chess/board/core/chessboard.h"

// The node's layout is fixed by the compile-time checks in the header; this test
// exercises the square set, whose order rules several callers rely on.
TEST(SquareSet, SortByNearestToKeepsEqualKeysInSetOrder)
{
    TCustomSetOfSquares<23> set{};
    for (unsigned char sq : {0, 36, 19, 63, 29})  // a1, e5, d3, h8, f4
        set.Insert(sq);
    set.Insert(36);
    ASSERT_EQ(set.Size(), 5);
    set.sortByNearestTo(28);  // e4
    const unsigned char expected[] = {36, 29, 19, 0, 63};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set[i], expected[i]) << i;
}
