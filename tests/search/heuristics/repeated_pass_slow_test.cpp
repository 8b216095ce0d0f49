// A relaxation step after which the pass would repeat the last one exactly is passed over: on
// a published mate in five (matetrack line 294, engine-verified, with another solver's key set)
// the automatic set-up's relaxation sets the blocked-figure rule's effective form while the rule
// is in force nowhere in the pass, which leaves everything the pass reads as it was.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <string>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/mate_problem.h"

namespace {

// Key moves the problem's root searched in passes with heuristics, by the heuristics word of
// the pass and its parameters (the set-up's trial searches run roots of their own).
using TKeysByWord = std::map<std::pair<uint32_t, uint32_t>, unsigned>;
TKeysByWord* s_pKeysByWord = nullptr;
const TChessboard* s_pRoot = nullptr;

void CountKeySearched(TChessboard* node, int)
{
    if (s_pKeysByWord && node == s_pRoot && node->m_byMode == 1 && node->m_nSpecialHeuristics)
        ++(*s_pKeysByWord)[{node->m_nSpecialHeuristics, node->m_nHeuristicsParams}];
}

TEST(RepeatedPass, AStepThatLeavesThePassAsItWasCostsNoSecondPass)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w - - 0 1", 5));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(9, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    const TChessboard position = root;
    TKeysByWord keysByWord;
    s_pKeysByWord = &keysByWord;
    s_pRoot = &root;
    TChessboard::ProgressCallback = CountKeySearched;
    TMoves<TMove> solutions;
    root.FindMate<false>(9, &solutions, false, false, true, false, false, 1);
    TChessboard::ProgressCallback = nullptr;
    s_pKeysByWord = nullptr;

    std::set<std::string> keys;
    for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
    EXPECT_EQ(keys, (std::set<std::string>{"Qb3-e6", "Rd8-b8", "Rd8-d7", "Rd8-h8"}));
    // Several passes with heuristics ran, none of them twice with the same word and
    // parameters: each such pass searches every open key move at most once.
    EXPECT_GE(keysByWord.size(), 3u);
    for (const auto& [word, searched] : keysByWord)
        EXPECT_LE(searched, problem.m_nKeyMoves.load()) << std::hex << "word " << word.first << " " << word.second;
}

}  // namespace
