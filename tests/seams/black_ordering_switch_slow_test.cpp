// Black's criteria change the order of the search, never its solutions: engine-verified deep
// mates (lines of the matetrack collection, with key sets found by an independent solver) have
// the same keys with the criteria on and off.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "seams/black_criteria_switch.h"

namespace {

struct TDeepMate {
    const char* id;
    const char* fen;
    int moves;
    std::set<std::string> keys;
};

TEST(BlackCriteriaSlow, DeepMatesKeepTheirKeys)
{
    const TDeepMate mates[] = {
        {"L73", "6rb/n7/4Np2/1b1P4/1pp3p1/4k2p/4N3/1B2KR2 w - - 0 1", 4, {"Ne2-d4"}},
        {"L46", "1B5b/1p1N4/1Pp5/2P3p1/K1pk3p/2N5/2nP1p2/1b3B2 w - - 0 1", 4, {"Nd7-f8"}},
        {"L103", "k7/n1RN4/8/1B6/K7/4n3/8/8 w - - 0 1", 4, {"Bb5-a6"}},
        {"L85", "8/3p4/1p1N1pK1/kBnppPp1/n1PB4/P1R3P1/2N5/8 w - - 0 1", 4, {"Nc2-a1"}},
        {"L66", "4Q2B/8/2p5/6R1/1p3p1p/1p1k1p2/8/1K6 w - - 0 1", 4,
         {"Rg5-e5", "Rg5-g1", "Rg5-g6", "Rg5-g7"}},
        {"L107", "Q7/2p1K3/1pPp1p2/1p1PbR2/1B3pP1/1P1pkP2/3R4/8 w - - 0 1", 4, {"Qa8-h8"}},
        {"L183", "6K1/2p1k1N1/1pP1N2p/1pp1P3/6p1/B7/3P4/8 w - - 0 1", 5, {"d2-d4"}},
        {"L232", "8/8/2K1k1B1/5N2/8/1p6/1B6/8 w - - 0 1", 5, {"Nf5-d6"}},
    };
    for (const TDeepMate& m : mates) {
        SCOPED_TRACE(m.id);
        test_support::ExpectKeysWithAndWithoutBlackCriteria(m.fen, m.moves, m.keys);
    }
}

}  // namespace
