// The agreement of the mate search with the brute-force solver over larger random sweeps,
// and mates in four with few pieces.

#include <gtest/gtest.h>

#include "search/support/brute_force_mate.h"
#include "search/support/mate_agreement.h"

namespace {

TEST(MateSearchAgreementSweep, MateInTwo)
{
    EXPECT_GE(ExpectSameKeyMoves(RandomMatePositions(30000, 5, 1202), 2), 1500);
}

TEST(MateSearchAgreementSweep, MateInThree)
{
    EXPECT_GE(ExpectSameKeyMoves(RandomMatePositions(4000, 4, 1303), 3), 300);
}

TEST(MateSearchAgreementSweep, MateInFour)
{
    EXPECT_GE(ExpectSameKeyMoves(RandomMatePositions(200, 3, 1404), 4), 20);
}

TEST(MateSearchAgreementSweep, StipulationsSolvedInTurnOnOneProblem)
{
    ExpectSameKeyMovesInTurn(RandomMatePositions(800, 3, 1505), {3, 1, 2, 3, 2, 1});
}

}  // namespace
