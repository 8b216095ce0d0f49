// A relaxation step after which the pass would repeat the last one exactly is passed over: on
// a published mate in five (matetrack line 294, engine-verified, with another solver's key set)
// the automatic set-up's relaxation sets the blocked-figure rule's effective form while the rule
// is in force nowhere in the pass, which leaves everything the pass reads as it was.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/key_move_pool.h"
#include "search/support/mate_problem.h"

namespace {

// Key moves the problem's root searched in passes with heuristics, by the heuristics word of
// the pass and its parameters (the set-up's trial searches run roots of their own).
using TKeysByWord = std::map<std::pair<uint32_t, uint32_t>, unsigned>;
TKeysByWord* s_pKeysByWord = nullptr;
const TChessboard* s_pRoot = nullptr;

void CountKeySearched(TChessboard* node, TChessboard*)
{
    if (s_pKeysByWord && node == s_pRoot && node->m_byMode == 1 && node->m_nSpecialHeuristics)
        ++(*s_pKeysByWord)[{node->m_nSpecialHeuristics, node->m_nHeuristicsParams}];
}

constexpr const char* kFen = "3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w - - 0 1";
const std::set<std::string> kKeys{"Qb3-e6", "Rd8-b8", "Rd8-d7", "Rd8-h8"};

// Solves the problem with all solutions, on this thread or with the key-move pool's workers;
// the key moves found.
std::set<std::string> SolveWithWorkers(TProblem& problem, int workers)
{
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, kFen, 5));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(9, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    s_pRoot = &root;
    const TChessboard position = root;
    TMoves<TMove> solutions;
    if (workers > 1) {
        TMultiThreadChessboard pool(root, workers);
        bool timedOut = false;
        pool.FindMateMultiThread<false, false>(9, &solutions, false, &timedOut);
    } else {
        root.FindMate<false>(9, &solutions, false, false, true, false, false, 1);
    }
    std::set<std::string> keys;
    for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
    return keys;
}

TEST(RepeatedPass, AStepThatLeavesThePassAsItWasCostsNoSecondPass)
{
    TProblem problem;
    TKeysByWord keysByWord;
    s_pKeysByWord = &keysByWord;
    TChessboard::ProgressCallback = CountKeySearched;
    EXPECT_EQ(SolveWithWorkers(problem, 1), kKeys);
    TChessboard::ProgressCallback = nullptr;
    s_pKeysByWord = nullptr;
    // Several passes with heuristics ran, none of them twice with the same word and
    // parameters: each such pass searches every open key move at most once.
    EXPECT_GE(keysByWord.size(), 3u);
    for (const auto& [word, searched] : keysByWord)
        EXPECT_LE(searched, problem.m_nKeyMoves.load()) << std::hex << "word " << word.first << " " << word.second;
}

// The key-move pool's workers pass over the same steps, each on its own record.
TEST(RepeatedPass, WorkersOfTheKeyMovePoolFindEveryKey)
{
    TProblem problem;
    EXPECT_EQ(SolveWithWorkers(problem, 2), kKeys);
}

}  // namespace
