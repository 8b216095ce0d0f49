// The settings box of a running analysis: the effective thread count over the levels, the
// scheduler's juggled moves, and the short-mate depth.

#include "chess/control/analysis_settings.h"

#include <gtest/gtest.h>

#include "chess/problems/problem.h"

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

}  // namespace
