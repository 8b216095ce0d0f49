// The summary a regression test started from the menu ends with, read from its log: the
// verdicts counted by kind, a solve the time limit ended counted apart from the results.

#include "chess/control/regression_tests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chess/util/string_utils.h"

namespace {

TEST(RegressionTestSummary, CountsEachVerdictOnceAndASolveEndedByTheTimeLimitApart)
{
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("tarnwick_regression_summary_" + std::to_string(getpid()) + ".log"))
                                .string();
    const std::string header = "Short regression test (64 sec.) started of TWK, file /tmp/sample.cp\n";
    const struct {
        const char* lines;
        const char* counts;
    } cases[] = {
        // Without the limit, the three kinds of verdict.
        {"[1 sol] Test #1 M0 ok (12 msec).\n"
         "[1 sol] Test #2 M0 failed: Black king cannot be checked\n"
         "[1 sol] Prob.#3 M0 Rc3-c8 (40 msec).\n",
         "1 ok, 1 failed, 1 solved without an expected answer"},
        // The limit ends a problem without an expected answer: no solution is no result.
        {"[1 sol] Prob.#8 M0 No solution (64054 msec).\nSolving time limit hit: 64 seconds\n"
         "[1 sol] Prob.#9 M0 Rc3-c8 (40 msec).\n",
         "0 ok, 0 failed, 1 solved without an expected answer, 1 stopped by the time limit"},
        // Nor is the verdict on an expected answer, either way, of a search the limit cut short.
        {"[1 sol] Test #1 M0 ok (64001 msec).\nSolving time limit hit: 64 seconds\n"
         "[1 sol] Test #2 M0 failed:\n\tfound:\n\tshould be:\nRc3-c8\nSolving time limit hit: 64 seconds\n"
         "[1 sol] Test #3 M0 ok (5 msec).\n",
         "1 ok, 0 failed, 2 stopped by the time limit"},
        // A check's failure after the solve is its own verdict; the limit line belongs only to
        // the solve right before it.
        {"[1 sol] Test #4 M0 ok (5 msec).\nFailed: Error in best defence:\n\nexpected b5-b4\nfound Kb1-a1\n"
         "Solving time limit hit: 64 seconds\n",
         "1 ok, 1 failed"},
    };
    for (const auto& c : cases) {
        std::ofstream(log) << header << c.lines;
        EXPECT_EQ(wstring2string(RegressionTestSummary(log)),
                  std::string("Regression test finished: ") + c.counts + ". Results in " + log)
            << c.lines;
    }
    std::filesystem::remove(log);
}

}  // namespace
