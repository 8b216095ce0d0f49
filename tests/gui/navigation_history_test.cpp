// The history of the problems viewed: what taking a problem's entries out leaves viewed.

#include <gtest/gtest.h>

#include <vector>

#include "chess/gui/board_commands.h"

TEST(NavigationHistory, TakingAProblemOutMovesTheViewedIndexBackForEachEntryBeforeIt)
{
    const struct {
        std::vector<int> history;
        long viewed;
        int removed;
        std::vector<int> left;
        long viewedAfter;
    } cases[] = {
        {{5, 6, 7}, 2, 6, {5, 7}, 1},        // an entry before the viewed one
        {{5, 6, 7}, 0, 7, {5, 6}, 0},        // an entry after it
        {{5, 6, 5, 7}, 2, 5, {6, 7}, 0},     // the viewed entry and one before it
        {{5, 6, 7}, 0, 5, {6, 7}, -1},       // the first entry, viewed: none is viewed now
        {{5}, 0, 5, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "remove " << c.removed << " viewing " << c.viewed);
        g_vecNavigationHistory = c.history;
        g_lNavigationHistoryCurrentPos = c.viewed;
        RemoveProblemFromNavigationHistory(c.removed);
        EXPECT_EQ(g_vecNavigationHistory, c.left);
        EXPECT_EQ(g_lNavigationHistoryCurrentPos, c.viewedAfter);
    }
    ClearNavigationHistory();
}
