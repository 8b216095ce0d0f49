// A logged solve by the key-move pool with the forced-mate pass split over level threads: the
// keys are those of the unlogged solve, each worker logs the key moves it searched to a file of
// its own, and every level thread that logged has its own file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcedmate/support/ffm_pass_verdicts.h"
#include "forcedmate/support/moves_logs.h"

namespace {

using ForcedMateLoggingSlow = test_support::TMovesLogging;

TEST_F(ForcedMateLoggingSlow, ALoggedPoolSolveFindsTheSameKeysAndEachThreadLogsToItsOwnFile)
{
    uint64_t split = 0;
    const auto keys = test_support::SolveWithForcedMatePass<true>(test_support::DEEP_QUEEN_MATE,
                                                                  test_support::QUEEN_MATE_MOVES, 4, 2, split);
    EXPECT_EQ(keys, test_support::DEEP_QUEEN_MATE_KEYS);
    test_support::ExpectNothingLeftRunning();
    EXPECT_GT(split, 0u) << "the forced-mate pass never split";

    const auto logs = test_support::MovesLogs();
    // The four workers and the level threads of the splits (a number that several splits gave
    // out appends to the same file, with a separator line for each opening).
    EXPECT_GE(logs.size(), 5u);
    for (const auto& [name, log] : logs) EXPECT_EQ(log.first.rfind("-----", 0), 0u) << name;
    std::vector<const test_support::TMovesLog*> workers;
    for (int worker = 0; worker < 4; ++worker) {
        const auto log = logs.find("MovesLogger_problem0_thread" + std::to_string(worker) + ".log");
        if (log == logs.end()) continue;
        workers.push_back(&log->second);
    }
    for (const std::string& key : keys) {
        bool logged = false;
        for (const test_support::TMovesLog* log : workers) logged = logged || test_support::LogsRootMove(*log, key);
        EXPECT_TRUE(logged) << key;
    }
}

}  // namespace
