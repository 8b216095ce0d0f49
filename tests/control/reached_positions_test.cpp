// The choices of the best-defence engine made from its lists: the defence the search took
// longest to refute, and the queen promotion in place of an under-promotion.

#include "chess/control/reached_positions.h"

#include <gtest/gtest.h>

namespace {

using TDefences = std::vector<std::pair<TMoveWithDescription, bool>>;

TMoveWithDescription Move(unsigned char from, unsigned char to, unsigned char promotion = 0)
{
    return TMoveWithDescription(TMove{from, to, promotion, 0}, "");
}

// Entries with a true flag (the threat is the only mate after them) and entries the statistics
// do not count are never chosen; of equal counts the smallest move wins, wherever it is listed.
TEST(BestDefenceChoice, MostAnalysedDefenceParryingTheThreat)
{
    const TDefences list = {{Move(60, 52), false}, {Move(50, 42), false}, {Move(50, 34), true}, {Move(12, 4), false}};
    const struct {
        const char* name;
        std::map<TMove, int64_t> analysed;
        int chosen;
    } cases[] = {
        {"none counted", {}, -1},
        {"only the flagged one counted", {{Move(50, 34), 900}}, -1},
        {"the highest count", {{Move(60, 52), 10}, {Move(50, 42), 30}, {Move(50, 34), 900}}, 1},
        {"a tie goes to the smaller move listed later", {{Move(60, 52), 30}, {Move(50, 42), 30}}, 1},
        {"a tie with the smallest move listed last", {{Move(60, 52), 7}, {Move(50, 42), 7}, {Move(12, 4), 7}}, 3},
        {"a higher count beats a smaller move", {{Move(60, 52), 8}, {Move(12, 4), 7}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MostAnalysedDefence(list, c.analysed), c.chosen) << c.name;
}

}  // namespace
