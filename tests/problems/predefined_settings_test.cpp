/*
 * Tests which compositions are recognised by their placement and what that recognition brings.
 * TKnown builds a problem from a FEN, prepares its board for the mate search and switches
 * PO_USEPREDEFINEDSETTINGS on. The tests then apply the additional heuristics through the root
 * board and the sort indications through the problem, and read the results from the problem's
 * fields, above all m_sortIndications2.
 */
#include <gtest/gtest.h>

#include "chess/problems/predefined_settings.h"
#include "chess/problems/problem.h"
#include "chess/search/white_ordering/sort_indications.h"
#include "search/support/mate_problem.h"

namespace {

using test_support::SetUpMateProblem;

// problem stands before root because members are initialised in the order of their declaration,
// and root is bound to a board that problem hands out.
struct TKnown {
    TProblem problem;
    TChessboard& root;
    TKnown(const std::string& fen, int moves) : root(*problem.GetChessboard())
    {
        EXPECT_TRUE(SetUpMateProblem(problem, fen, moves));
        // A mate in n takes 2n - 1 half-moves, so a mate in 9 is prepared with 17.
        root.PrepareFindMate((uint16_t)(2 * moves - 1), false, nullptr);
        problem.m_nOptions |= PO_USEPREDEFINEDSETTINGS;
    }
};

size_t CountIndications(const TSortIndications& list)
{
    size_t n = 0;
    // The map groups the indications by move number, so its own size would count groups, not
    // indications.
    for (const auto& group : list.m_mapIndications) n += group.second.size();
    return n;
}

// A known composition gets its additional heuristics and its position-bound indications, and
// is known to the board display; the key is the placement alone.
TEST(PredefinedSettings, KnownCompositionsGetTheirSettings)
{
    TKnown safe("8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn w - - 0 1", 9);
    EXPECT_TRUE(safe.problem.HasAnyPredefinedSettings());
    // Cleared first, so that the 1 found below can come only from the predefined heuristics.
    safe.problem.m_bSafeMode = 0;
    safe.root.ApplyPredefinedAdditionalHeuristics();
    EXPECT_EQ(safe.problem.m_bSafeMode, 1);  // "SafeMode"
    EXPECT_EQ(safe.problem.ApplyPredefinedSortIndications(), 0);
    const TSortIndications& bound = safe.problem.m_sortIndications2;
    ASSERT_EQ(CountIndications(bound), 34u);
    ASSERT_EQ(bound.m_mapIndications.count(0), 1u);
    const TSortIndication& first = bound.m_mapIndications.at(0).front();
    EXPECT_FALSE(first.m_strPosition.empty());
    EXPECT_EQ(first.m_cPiece & 0x40, 0x40);
    EXPECT_EQ(g_mapPredefinedSortIndExt.at("8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn").at("8/8/8/8/8/5NpB/5pPb/3K1k1n"),
              "Kd1-d2");

    TKnown depth("8/8/8/8/6R1/2B2p1K/5b2/7k w - - 0 1", 5);
    depth.problem.m_shLookForQuickerMateDepth = -1;
    depth.root.ApplyPredefinedAdditionalHeuristics();
    // Four moves to mate are 2 * 4 - 1 = 7 half-moves; the -1 set before shows that the value was
    // written here.
    EXPECT_EQ(depth.problem.m_shLookForQuickerMateDepth, 7);  // "LFQMDepth(#4)"
    EXPECT_TRUE(depth.problem.HasAnyPredefinedSettings());

    // The same placement but for the bishop, on e2 instead of f2, is already an unknown one.
    TKnown unknown("8/8/8/8/6R1/2B2p1K/4b3/7k w - - 0 1", 5);
    EXPECT_FALSE(unknown.problem.HasAnyPredefinedSettings());
    EXPECT_EQ(unknown.problem.ApplyPredefinedSortIndications(), 0);
    EXPECT_TRUE(unknown.problem.m_sortIndications2.empty());
    EXPECT_TRUE(HasAnyPredefinedSettings("8/8/8/8/6R1/2B2p1K/5b2/7k"));
    EXPECT_FALSE(HasAnyPredefinedSettings("8/8/8/8/6R1/2B2p1K/5b2/7k w"));
}

// Lines of play become variants whose White moves are indicated by move number; a list of
// indicated moves is added to what the run had.
TEST(PredefinedSettings, LinesOfPlayAndListsOfIndications)
{
    TKnown lines("8/8/8/8/7R/7P/6p1/2B1K1kb w - - 0 1", 8);
    // The result is 2 where two variants come out, and 0 in the cases that give a list or nothing.
    EXPECT_EQ(lines.problem.ApplyPredefinedSortIndications(), 2);
    const TSortIndications& two = lines.problem.m_sortIndications2;
    EXPECT_EQ(two.m_setVariants.size(), 2u);
    ASSERT_EQ(two.m_mapIndications.count(1), 1u);
    EXPECT_EQ(two.m_mapIndications.at(1).size(), 2u);  // Bc1-a3 and Rh4-g4
    EXPECT_EQ(two.MaxMoveNumber(), 8);

    TKnown walk("8/pp1p4/rrbQ4/kp1n4/1p6/8/P1N5/K7 w - - 0 1", 22);
    walk.problem.m_sortIndications2.FromString("1.Ka1-a2");
    EXPECT_EQ(walk.problem.ApplyPredefinedSortIndications(), 0);
    const TSortIndications& list = walk.problem.m_sortIndications2;
    // The indication entered by hand and 21 added ones.
    EXPECT_EQ(CountIndications(list), 22u);
    EXPECT_EQ(list.MaxMoveNumber(), 21);
    ASSERT_EQ(list.m_mapIndications.at(1).size(), 2u);
    // Squares count from a1 = 0 along the ranks, so a2 is 8 and b2 is 9.
    EXPECT_EQ(list.m_mapIndications.at(1).front().m_cTo, 8);  // the earlier Ka1-a2 stays first
    EXPECT_EQ(list.m_mapIndications.at(1).back().m_cTo, 9);   // Ka1-b2
}

}  // namespace
