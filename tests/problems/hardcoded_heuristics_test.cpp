// The heuristics a problem prescribes for itself, applied after the automatic choice.

#include <gtest/gtest.h>

#include "search/support/ordering_node.h"

namespace {

using B = TChessboard;

// OFF clears a bit, any other value sets it; an edge form drops its rivals; the squares of the
// blocked-figure value become the list, and the parameters word follows the new word.
TEST(HardcodedHeuristics, AppliedOverTheAutomaticChoice)
{
    test_support::TOrderingNode t("4k3/8/2b5/5n2/8/8/8/4K3", 15);
    B& node = t.node;
    node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_3MOVESTOMATE;
    t.problem.m_mapHardcodedHeuristics = {
        {B::SH_KEEPKINGWITHINEXTEDGE, ""},
        {B::SH_DONTLETPROMOTEDQUEENMOVE, "off"},
        {B::SH_DONTLETFIGUREUNBLOCK, "c6f5"},
    };
    t.problem.ApplyHardcodedHeuristics(&node);
    EXPECT_EQ(node.m_nSpecialHeuristics,
              (uint32_t)(B::SH_KEEPKINGWITHINEXTEDGE | B::SH_DONTLETFIGUREUNBLOCK | B::SH_3MOVESTOMATE));
    const TThreadInfo& info = node.GetThreadInfo();
    ASSERT_EQ(info.m_nDLFUCount, 2);
    EXPECT_EQ(node.m_arDLFUSquares[0] + node.m_arDLFUSquares[1], 42 + 37);
    EXPECT_EQ(node.m_arDLFUSquares[2], 255);
    EXPECT_EQ(node.m_nHeuristicsParams, node.CalcHeuristicsParams<false>());

    // A problem without its own heuristics leaves the node alone.
    test_support::TOrderingNode u("4k3/8/8/8/8/8/8/4K3", 15);
    u.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    u.node.m_nHeuristicsParams = 12345;
    u.problem.ApplyHardcodedHeuristics(&u.node);
    EXPECT_EQ(u.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGONTHEEDGE);
    EXPECT_EQ(u.node.m_nHeuristicsParams, 12345u);
}

}  // namespace

namespace {

using B = TChessboard;

// The three king-restriction heuristics exclude one another, in the order of the map (ascending
// bit); OFF in any case clears; a mirrored problem mirrors the kept squares; with the search in
// mode 2 the bit is set but the list is left alone; a bad square text is reported.
TEST(HardcodedHeuristics, EdgeFormsMirroringModeAndErrors)
{
    const struct {
        const char* name;
        std::map<uint32_t, std::string> texts;
        uint32_t expected;
    } cases[] = {
        {"later edge form wins", {{B::SH_KEEPKINGONTHEEDGE, ""}, {B::SH_KEEPKINGWITHINEXTEDGE, ""}},
         B::SH_KEEPKINGWITHINEXTEDGE},
        {"OFF leaves the first", {{B::SH_KEEPKINGONTHEEDGE, ""}, {B::SH_KEEPKINGWITHINEXTEDGE, "OFF"}},
         B::SH_KEEPKINGONTHEEDGE},
        {"mixed-case off", {{B::SH_KEEPKINGONTHEEDGE, "oFf"}}, 0},
        {"surrounded clears both",
         {{B::SH_KEEPKINGONTHEEDGE, ""}, {B::SH_ASSERTBLACKKINGSURROUNDED, "strict"}},
         B::SH_ASSERTBLACKKINGSURROUNDED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TOrderingNode t("4k3/8/2b5/5n2/8/8/8/4K3", 15);
        t.node.m_nSpecialHeuristics = 0;
        t.problem.m_mapHardcodedHeuristics = c.texts;
        t.problem.ApplyHardcodedHeuristics(&t.node);
        EXPECT_EQ(t.node.m_nSpecialHeuristics, c.expected);
        EXPECT_EQ(t.node.m_nHeuristicsParams, t.node.CalcHeuristicsParams<false>());
    }

    test_support::TOrderingNode m("4k3/8/5b2/8/8/7n/8/4K3", 15);
    m.problem.m_bMirrored = 1;
    m.problem.m_mapHardcodedHeuristics = {{B::SH_DONTLETFIGUREUNBLOCK, "a1,c3"}};
    m.problem.ApplyHardcodedHeuristics(&m.node);
    const TThreadInfo& info = m.node.GetThreadInfo();
    ASSERT_GE(info.m_nDLFUCount, 2);
    EXPECT_EQ(info.m_arDLFUSquares[0], 7);   // h1
    EXPECT_EQ(info.m_arDLFUSquares[1], 21);  // f3

    test_support::TOrderingNode q("4k3/8/2b5/5n2/8/8/8/4K3", 15);
    q.node.m_byMode = 2;
    q.node.m_nSpecialHeuristics = 0;
    q.problem.m_mapHardcodedHeuristics = {{B::SH_DONTLETFIGUREUNBLOCK, "c6"}};
    q.problem.ApplyHardcodedHeuristics(&q.node);
    EXPECT_TRUE(q.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(q.node.GetThreadInfo().m_nDLFUCount, 0);

    test_support::TOrderingNode e("4k3/8/2b5/5n2/8/8/8/4K3", 15);
    e.node.m_nSpecialHeuristics = 0;
    e.problem.m_mapHardcodedHeuristics = {{B::SH_KEEPKINGONTHEEDGE, ""}, {B::SH_DONTLETFIGUREUNBLOCK, "c6,z9"}};
    EXPECT_THROW(e.problem.ApplyHardcodedHeuristics(&e.node), std::string);
    EXPECT_EQ(e.node.m_nSpecialHeuristics, (uint32_t)(B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETFIGUREUNBLOCK));

    // An empty square text empties the list the automatic choice left, and a rule with nothing
    // to keep blocked is off.
    test_support::TOrderingNode z("4k3/8/2b5/5n2/8/8/8/4K3", 15);
    TThreadInfo& chosen = z.node.GetThreadInfo();
    chosen.m_nDLFUCount = 2;
    chosen.m_arDLFUSquares[0] = 42;  // c6
    chosen.m_arDLFUSquares[1] = 37;  // f5
    z.problem.m_mapHardcodedHeuristics = {{B::SH_DONTLETFIGUREUNBLOCK, ""}};
    z.problem.ApplyHardcodedHeuristics(&z.node);
    EXPECT_FALSE(z.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(chosen.m_nDLFUCount, 0);
    EXPECT_EQ(z.node.m_arDLFUSquares[0], 255);

    // Any other bit added leaves the word and the parameters alone.
    test_support::TOrderingNode o("4k3/8/8/8/8/8/8/4K3", 15);
    o.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE;
    o.node.m_nHeuristicsParams = 5;
    TProblem::CheckCoherencyOfHeuristicsWhenAdded(&o.node, B::SH_ZUGZWANG);
    EXPECT_EQ(o.node.m_nHeuristicsParams, 5u);
    TProblem::CheckCoherencyOfHeuristicsWhenAdded(&o.node, B::SH_KEEPKINGONTHEEDGE);
    EXPECT_EQ(o.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGONTHEEDGE);
}

// The initial heuristics come from a scratch copy: the problem's own board is left as it was,
// and an impossible position gives 0.
TEST(HardcodedHeuristics, InitialHeuristicsOnAScratchCopy)
{
    TProblem problem("8/8/8/8/6R1/2B2p1K/5b2/7k w - - 0 1", 4);
    TChessboard& own = *problem.GetChessboard();
    own.m_nSpecialHeuristics = 0;
    const uint32_t initial = problem.GetInitialHeuristics(nullptr);
    EXPECT_EQ(own.m_nSpecialHeuristics, 0u);
    // The word the set-up of a search chooses on the position itself.
    TProblem direct("8/8/8/8/6R1/2B2p1K/5b2/7k w - - 0 1", 4);
    TChessboard& root = *direct.GetChessboard();
    root.PrepareFindMate(7, true, nullptr);
    TMoves<TMove> moves;
    root.FindMate<false>(7, &moves, false, false, false, true, true, 1);
    EXPECT_EQ(initial, root.m_nSpecialHeuristics);
    EXPECT_NE(initial, 0u);
    // White to move while Black is in check: refused by the set-up, so no heuristics.
    TProblem bad("7k/8/8/8/8/8/8/K6R w - - 0 1", 3);
    EXPECT_EQ(bad.GetInitialHeuristics(nullptr), 0u);
}

}  // namespace
