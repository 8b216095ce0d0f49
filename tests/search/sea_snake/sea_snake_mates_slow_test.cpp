// The sea-snake mates solved with the heuristics the set-up chooses (the sea snake among them)
// and by the brute-force pass: the same key moves, and where the manoeuvre is long enough for
// the heuristic to pay, fewer nodes with it.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "search/sea_snake/sea_snake_mate_positions.h"
#include "search/support/mate_problem.h"

namespace {

std::set<std::string> Keys(const char* text)
{
    std::set<std::string> keys;
    std::istringstream in(text);
    for (std::string key; in >> key;) keys.insert(key);
    return keys;
}

struct TSolve {
    std::set<std::string> keys;
    uint64_t nodes = 0;
};

TSolve Solve(const sea_snake_test::TSnakeMate& c, bool bruteForce)
{
    TProblem problem;
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
    problem.m_bBruteForcePass = bruteForce;
    TSolve s;
    s.keys = test_support::FindKeyMoves(problem, c.moves);
    s.nodes = problem.m_nNodesTotal.load();
    return s;
}

TEST(SeaSnakeMates, TheHeuristicKeepsTheKeys)
{
    for (const sea_snake_test::TSnakeMate& c : sea_snake_test::kSnakeMates) {
        const TSolve plain = Solve(c, true);
        const TSolve snake = Solve(c, false);
        EXPECT_EQ(plain.keys, Keys(c.keys)) << c.fen;
        EXPECT_EQ(snake.keys, plain.keys) << c.fen;
        if (c.cheaper) {
            EXPECT_LT(snake.nodes, plain.nodes) << c.fen;
        }
    }
}

}  // namespace
