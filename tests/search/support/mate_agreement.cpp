/*
 * Compares the search's key moves with those of BruteForceKeyMoves, position by position.
 * ExpectSameKeyMoves solves on fresh problems, while ExpectSameKeyMovesInTurn keeps one problem
 * per position. The expectations are non-fatal, so a mismatch is reported under its FEN and the
 * sweep goes on.
 */
#include "search/support/mate_agreement.h"

#include <gtest/gtest.h>

#include "search/support/brute_force_mate.h"
#include "search/support/mate_problem.h"

int ExpectSameKeyMoves(const std::vector<std::string>& fens, int moves)
{
    int withKeys = 0;
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        TProblem problem;
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
        const std::set<std::string> expected = BruteForceKeyMoves(fen, moves);
        EXPECT_EQ(test_support::FindKeyMoves(problem, moves), expected);
        // Counted from the brute-force set, so a wrong search result cannot change the returned
        // number.
        if (!expected.empty()) ++withKeys;
        // In single-solution mode the search names one of those keys, or none when there is none.
        TProblem single;
        EXPECT_TRUE(test_support::SetUpMateProblem(single, fen, moves));
        const std::set<std::string> first = test_support::FindKeyMoves(single, moves, SM_ONE_SOLUTION);
        // With three expected keys exactly one must come back; with none, the set must be empty.
        EXPECT_EQ(first.size(), expected.empty() ? 0u : 1u);
        for (const std::string& key : first) EXPECT_TRUE(expected.count(key)) << key;
    }
    return withKeys;
}

void ExpectSameKeyMovesInTurn(const std::vector<std::string>& fens, const std::vector<int>& order)
{
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        TProblem problem;
        for (int moves : order) {
            SCOPED_TRACE(moves);
            // Set up anew for each stipulation, since the ply counts depend on it: 3 moves give 5
            // plies.
            EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
            EXPECT_EQ(test_support::FindKeyMoves(problem, moves), BruteForceKeyMoves(fen, moves));
        }
    }
}
