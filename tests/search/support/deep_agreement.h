#pragma once
// Solving the deep agreement cases with the mate search: one thread or the key-move pool, the
// temporary register in use.

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <string>

#include "search/support/deep_mates.h"

namespace test_support {

struct TDeepSolve {
    std::set<std::string> keys;
    unsigned registerEntries = 0;  // what the solve left in the temporary register
};

// Expects the search to name exactly the key set of case `index` with `threads` workers, and to
// have used the register.
void ExpectDeepMateSolved(size_t index, int threads);

// Solves `mate` with all solutions on a fresh problem: `threads` 1 runs the root on this
// thread, more runs the key-move pool with that many workers.
TDeepSolve SolveDeepMate(const TDeepMate& mate, int threads);

// The name of a parameterised case (index into kDeepMates, thread count).
std::string DeepMateCaseName(const testing::TestParamInfo<std::tuple<size_t, int>>& param);

}  // namespace test_support
