// The settings box of a running analysis: the effective thread count over the levels, the
// scheduler's juggled moves, and the short-mate depth.

#include "chess/control/analysis_settings.h"

#include <gtest/gtest.h>

#include "chess/problems/problem.h"
#include "chess/util/options.h"
#include "search/support/mate_problem.h"

namespace {

TEST(AnalysisSettings, ThreadsLevelsSchedulerAndDepth)
{
    struct TCase {
        const char* name;
        unsigned char threads, levels, fixed, scheduler;
        int16_t depth;
        std::wstring expected;
    };
    const TCase cases[] = {
        {"three levels of 4 threads", 4, 3, 0, 0, -1, L"* Effective number of main threads = 64\n"},
        {"a fixed thread count doubles", 4, 3, 1, 0, -1, L"* Effective number of main threads = 16\n"},
        {"scheduler after one level", 1, 1, 0, 2, -1, L"moves from 2 to 3 are 'juggled' by scheduler\n"},
        {"no scheduler", 1, 1, 0, 0, -1, L"* Scheduler is off\n"},
        {"custom short-mate depth", 1, 1, 0, 0, 9, L"* Custom depth of search for short mate: #5\n"},
        {"default short-mate depth", 1, 1, 0, 0, -1, L"* Default depth of search for short mate"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        problem.m_nThreads = problem.m_nOrigThreads = c.threads;
        problem.m_nMultithreadingLevels = c.levels;
        problem.m_bFixedThreadCount = c.fixed;
        problem.m_nSchedulerLevels = c.scheduler;
        problem.m_shLookForQuickerMateDepth = c.depth;
        const std::wstring text = GetSettingsOfAnalysis(problem);
        EXPECT_NE(text.find(c.expected), std::wstring::npos) << std::string(text.begin(), text.end());
        EXPECT_EQ(text.find(L"Effective") != std::wstring::npos, c.levels > 1);
    }
    // The engine's raised thread count is named beside the problem's own; no heuristics yet.
    TProblem problem;
    problem.m_nOrigThreads = 2;
    problem.m_nThreads = 8;
    const std::wstring text = GetSettingsOfAnalysis(problem);
    EXPECT_NE(text.find(L"* Threads = 2 (but forced by engine to 8)\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"* Initial set of heuristics: none"), std::wstring::npos);
}

// While a run's root has not yet chosen its heuristics, the box names them as pending, not as
// the heuristics of the run before: read here from the heuristics dialog, which the root of a
// mate in two asks before it has chosen any.
std::wstring s_settingsWhileAsked;
const TProblem* s_pAskingProblem = nullptr;

TEST(AnalysisSettings, HeuristicsArePendingUntilTheRootHasChosenThem)
{
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    g_bOptionPromptHeuristicsSelection = true;
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2));
    problem.m_nId = 3;
    problem.m_strHeuristicsOnStart = "Keep black king on the edge";  // left by an earlier run
    s_pAskingProblem = &problem;
    s_settingsWhileAsked.clear();
    problem.m_pfnHeuristicsDialogCallback = [](TChessboard*, unsigned char, TMove*) {
        s_settingsWhileAsked = GetSettingsOfAnalysis(*s_pAskingProblem);
        return 1;
    };
    const TMoves<TMove> keys = problem.Solve(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
    g_bOptionPromptHeuristicsSelection = prompt;
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_NE(s_settingsWhileAsked.find(L"* Initial set of heuristics: initial position check pending..."),
              std::wstring::npos)
        << std::string(s_settingsWhileAsked.begin(), s_settingsWhileAsked.end());
}

}  // namespace
