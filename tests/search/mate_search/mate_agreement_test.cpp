// The mate search against a plain minimax solver over random positions with few pieces: both
// must name exactly the same key moves for mates in one, two and three.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/support/brute_force_mate.h"
#include "search/support/mate_agreement.h"

namespace {

// The brute-force solver itself on positions whose keys were worked out by hand: promotions
// to queen and rook, the rook promotion that avoids stalemate, a queen move that mates beside
// one that only stalemates, and quiet king moves.
TEST(BruteForceMate, FindsTheKnownKeyMoves)
{
    struct TCase {
        const char* fen;
        int moves;
        std::set<std::string> keys;
    } const cases[] = {
        {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 1, {"c7-c8Q", "c7-c8R"}},
        {"8/k1P5/2K5/8/8/8/8/8 w - - 0 1", 2, {"c7-c8R"}},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 1, {"Qc1-c8"}},
        {"8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 2, {"Kd7-c6"}},
        {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3, {"Kc3-b3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(BruteForceKeyMoves(c.fen, c.moves), c.keys);
    }
}

// The positions are drawn again from the same seeds on every run; the counts of positions
// with a key move show that the sweeps do not compare empty answers only.
TEST(MateSearchAgreement, MateInOne)
{
    EXPECT_GE(ExpectSameKeyMoves(RandomMatePositions(3000, 4, 101), 1), 50);
}

TEST(MateSearchAgreement, MateInTwo)
{
    EXPECT_GE(ExpectSameKeyMoves(RandomMatePositions(2000, 4, 202), 2), 100);
}

TEST(MateSearchAgreement, MateInThree)
{
    EXPECT_GE(ExpectSameKeyMoves(RandomMatePositions(500, 3, 303), 3), 30);
}

// One problem solved for several stipulations in turn: what an earlier solve left in the
// register must not change a later solve's key moves.
TEST(MateSearchAgreement, StipulationsSolvedInTurnOnOneProblem)
{
    ExpectSameKeyMovesInTurn(RandomMatePositions(60, 3, 404), {3, 1, 2, 3});
}

}  // namespace
