// Mates in five and six with few men, solved with the temporary register in use on one thread
// and with four workers: the search must name exactly the listed key moves. Positions are
// looked up in the register from mates in six on, so a register entry of the wrong depth
// shows here as a false or a lost key.

#include <gtest/gtest.h>

#include "search/support/deep_agreement.h"

namespace {

class DeepAgreement : public testing::TestWithParam<std::tuple<size_t, int>> {};

TEST_P(DeepAgreement, FindsTheCompleteKeySet)
{
    test_support::ExpectDeepMateSolved(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(DeepMates, DeepAgreement,
                         testing::Combine(testing::Range<size_t>(0, std::size(test_support::kDeepMates)),
                                          testing::Values(1, 4)),
                         test_support::DeepMateCaseName);

}  // namespace
