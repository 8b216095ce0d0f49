// The configuration of a pass with heuristics at the root: which changes make the next pass a
// new one and which leave it a repeat of the last.
#include <gtest/gtest.h>

#include <functional>

#include "chess/search/heuristics/pass_configuration.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

constexpr const char* kFen = "4k3/8/8/8/8/8/8/R3K2R w - - 0 1";

// One change after the last pass began, and whether the next pass then repeats it, with the
// effective-form flag of the blocked-figure rule read by that pass or not.
struct TChange {
    const char* what;
    std::function<void(TPosition&)> change;
    bool repeatsUnread;
    bool repeatsRead;
};

TEST(PassConfiguration, ThePassRepeatsOnlyWhenNothingItReadsChanged)
{
    const TChange changes[] = {
        {"nothing", [](TPosition&) {}, true, true},
        // The search's bookkeeping is no setting.
        {"node counts, key move, relaxation steps, times",
         [](TPosition& p) {
             p.info.m_arOwnNodes[0] += 1000;
             p.info.m_keyMove = TMove{4, 12, 0, 0};
             ++p.info.m_nRelaxationSteps;
             p.info.m_ulLastTimeMs += 5;
             p.info.m_arMoveCount[3] = 7;
         },
         true, true},
        // The flag counts only when the pass read it.
        {"effective-form flag", [](TPosition& p) { p.info.m_bDLFUEff = 1; }, true, false},
        {"heuristics word",
         [](TPosition& p) {
             p.node.m_nSpecialHeuristics &= ~(uint32_t)B::SH_ZUGZWANG;
             p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
         },
         false, false},
        {"blocked-figure list", [](TPosition& p) { p.info.m_arDLFUSquares[0] = 60; }, false, false},
        {"node's blocked squares", [](TPosition& p) { p.node.m_arDLFUSquares[0] = 60; }, false, false},
        {"forced-mate level", [](TPosition& p) { ++p.info.m_nFFMLevel; }, false, false},
        {"edge rule's strict form", [](TPosition& p) { p.info.m_bKeepKingOnEdgeStrict ^= 1; }, false, false},
        {"one-colour bits", [](TPosition& p) { p.node.m_byFlags ^= 1; }, false, false},
        {"safe mode", [](TPosition& p) { p.problem.m_bSafeMode = !p.problem.m_bSafeMode; },
         false, false},
    };
    for (const TChange& c : changes) {
        TPosition p(kFen, 7);
        p.node.m_nSpecialHeuristics = B::SH_ZUGZWANG | B::SH_AREKINGSNEAR;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        const TPassConfiguration last(p.node);
        c.change(p);
        const TPassConfiguration next(p.node);
        EXPECT_EQ(next.Repeats(last, false), c.repeatsUnread) << c.what;
        EXPECT_EQ(next.Repeats(last, true), c.repeatsRead) << c.what;
    }
}

// With the blocked-figure rule in the word the parameters fold the flag: reading them marks
// the record, and the records of the threads that started it.
TEST(PassConfiguration, ParametersOfTheBlockedFigureRuleMarkTheFlagRead)
{
    TPosition p(kFen, 7);
    TThreadInfo starter;
    p.info.m_pParentThreadInfo = &starter;
    p.node.m_nSpecialHeuristics = B::SH_AREKINGSNEAR;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    EXPECT_EQ(p.info.m_bDLFUEffRead, 0);
    p.node.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    EXPECT_EQ(p.info.m_bDLFUEffRead, 1);
    EXPECT_EQ(starter.m_bDLFUEffRead, 1);
    p.info.m_pParentThreadInfo = nullptr;
}

}  // namespace
