// How a line of moves on the board agrees with the stored variants: branch points, agreement
// counts, the main-variant test, and the look-up of ready-made settings by position.
#include <gtest/gtest.h>

#include <deque>

#include "chess/problems/predefined_settings.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/variant.h"

namespace {

// A problem with three stored variants and a line of nodes built move by move from its own
// board (only the links and the moves matter here).
class VariantLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        Add(Main(), L"e2-e4 e7-e5 Ng1-f3");
        Add(L"B", L"e2-e4 e7-e5 Bf1-c4");
        Add(L"C", L"d2-d4 d7-d5");
    }

    static std::wstring Main() { return wszMainVariant[problem_text::Language()]; }

    void Add(const std::wstring& name, const std::wstring& moves)
    {
        TVariant v;
        v.FromString(L"{" + name + L"} " + moves, false);
        m_problem.m_variants[name] = v;
    }

    TVariant* V(const std::wstring& name) { return &m_problem.m_variants.at(name); }

    // Plays the moves of the text from the node (null: the own board) on linked copies.
    TChessboard* Line(const std::wstring& moves, TChessboard* from = nullptr)
    {
        TVariant v;
        v.FromString(L"{x} " + moves, false);
        TChessboard* node = from ? from : m_problem.GetChessboard();
        for (const auto& move : v.m_vecMoves) {
            m_nodes.push_back(*node);
            TChessboard& child = m_nodes.back();
            child.m_pParent = node;
            child.m_lastMove = move;
            child.m_nPliesLeft = static_cast<uint16_t>(node->m_nPliesLeft - 1);
            node = &child;
        }
        return node;
    }

    static TMoves<TMoveWithDescription> Further(const std::wstring& movesInPlayOrder)
    {
        TVariant v;
        v.FromString(L"{x} " + movesInPlayOrder, false);
        TMoves<TMoveWithDescription> further;
        for (auto it = v.m_vecMoves.rbegin(); it != v.m_vecMoves.rend(); ++it) further.push_back(*it);
        return further;
    }

    TProblem m_problem{"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K1NR", 5};
    std::deque<TChessboard> m_nodes;
};

TEST_F(VariantLine, BranchesAreKeyedByThePositionWhereVariantsLeaveTheLine)
{
    TChessboard* root = m_problem.GetChessboard();
    std::map<const TChessboard*, TVariantSet> branching, alive;
    std::map<std::string, TVariantSet> next;

    // No move made: the variants are grouped by their first move, nothing branches yet.
    m_problem.GetVariantBranches(root, branching, alive, next);
    EXPECT_TRUE(branching.empty());
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next["e2-e4"], (TVariantSet{V(Main()), V(L"B")}));
    EXPECT_EQ(next["d2-d4"], TVariantSet{V(L"C")});

    // 1.e4 e5: C leaves at the root; the two remaining variants continue differently.
    TChessboard* e5 = Line(L"e2-e4 e7-e5");
    m_problem.GetVariantBranches(e5, branching, alive, next);
    ASSERT_EQ(branching.size(), 1u);
    EXPECT_EQ(branching[root], TVariantSet{V(L"C")});
    EXPECT_EQ(alive[root].size(), 3u);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next["Ng1-f3"], TVariantSet{V(Main())});

    // 1.d4 d5 follows C to its end and leaves the others at the root: nothing continues.
    branching.clear();
    alive.clear();
    m_problem.GetVariantBranches(Line(L"d2-d4 d7-d5"), branching, alive, next);
    EXPECT_EQ(branching[root], (TVariantSet{V(Main()), V(L"B")}));
    EXPECT_TRUE(next.empty());
}

TEST_F(VariantLine, AgreementCountsTheLineAndThenTheMovesToRedo)
{
    TChessboard* e5 = Line(L"e2-e4 e7-e5");
    const struct {
        const wchar_t* further;  // in playing order
        short main, any;
        const wchar_t* best;
    } cases[] = {
        {L"", 2, 2, L"B"},                 // a tie goes to the first variant in name order
        {L"Ng1-f3", 3, 3, nullptr},        // the move to redo follows the main variant
        {L"Bf1-c4 Ng8-f6", 2, 3, L"B"},    // B matches one more; it ends there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.further);
        TMoves<TMoveWithDescription> further = Further(c.further);
        TVariant* best = nullptr;
        EXPECT_EQ(m_problem.HowManyMovesAreConsistentWithMainVariant(e5, further), c.main);
        EXPECT_EQ(m_problem.HowManyMovesAreConsistentWithAnyVariant(e5, further, &best), c.any);
        EXPECT_EQ(best, c.best ? V(c.best) : V(Main()));
    }
    // A variant shorter than the line that it matches counts its own length; a line that
    // leaves at once counts nothing.
    TMoves<TMoveWithDescription> none;
    Add(L"D", L"e2-e4");
    EXPECT_EQ(m_problem.HowManyMovesAreConsistentWithVariant(e5, none, V(L"D")), 1);
    EXPECT_EQ(m_problem.HowManyMovesAreConsistentWithVariant(e5, none, V(L"C")), 0);
}

TEST_F(VariantLine, TheCurrentLineIsTheMainVariantOnlyWhenItIsAllOfIt)
{
    TChessboard* e5 = Line(L"e2-e4 e7-e5");
    TChessboard* nf3 = Line(L"Ng1-f3", e5);
    TChessboard* bc4 = Line(L"Bf1-c4", e5);
    EXPECT_FALSE(m_problem.IsCurrentVariantMain());  // no move made
    m_problem.m_pCurrentChessboard = e5;
    EXPECT_FALSE(m_problem.IsCurrentVariantMain());  // a part of it
    m_problem.m_pCurrentChessboard = bc4;
    EXPECT_FALSE(m_problem.IsCurrentVariantMain());
    m_problem.m_pCurrentChessboard = nf3;
    EXPECT_TRUE(m_problem.IsCurrentVariantMain());
    // Without a main variant under the language's name there is none.
    m_problem.m_variants.erase(Main());
    EXPECT_FALSE(m_problem.IsCurrentVariantMain());
    TMoves<TMoveWithDescription> none;
    EXPECT_EQ(m_problem.HowManyMovesAreConsistentWithMainVariant(nf3, none), 0);
    m_problem.m_pCurrentChessboard = m_problem.GetChessboard();
}

TEST(PredefinedSettings, KnownByThePlacementOfTheStartingPosition)
{
    const char* placement = "8/8/8/8/6R1/2B2p1K/4b3/7k";
    TProblem problem(placement, 4);
    EXPECT_FALSE(problem.HasAnyPredefinedSettings());
    g_mapPredefinedSortIndExt[placement]["8/8/8/8/8/8/8/8"] = "Rg4-g1";
    EXPECT_TRUE(problem.HasAnyPredefinedSettings());
    EXPECT_FALSE(HasAnyPredefinedSettings("8/8/8/8/6R1/2B2p1K/5b2/6k1"));
    g_mapPredefinedSortIndExt.erase(placement);
    EXPECT_FALSE(problem.HasAnyPredefinedSettings());
}

}  // namespace
