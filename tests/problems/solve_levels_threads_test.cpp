// The problem's settings drive the splits of a solve run by the solving driver (the window's
// solves and batch runs): its multithreading levels split the nodes after White's first full
// move over level threads, its scheduler levels give deeper nodes a time-slice scheduler, never
// more of them than the scheduler's slice tables hold.

#include <gtest/gtest.h>

#include "chess/problems/problem.h"
#include "chess/problems/solve.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/scheduler.h"
#include "chess/util/options.h"
#include "search/support/level_split_run.h"

namespace {

std::set<std::string> Keys(const TProblem& problem, const TMoves<TMove>& found)
{
    std::set<std::string> keys;
    for (const TMove& move : found)
        keys.insert(test_support::KeyMoveText(*problem.GetChessboard(), move));
    return keys;
}

TEST(SolveSettings, LevelsAndSchedulerLevelsOfTheProblemTakeEffect)
{
    struct TCase {
        const char* name;
        const char* fen;
        int moves;
        unsigned char threads;
        signed char levels;
        int16_t schedulerLevels;
        bool split, scheduled;
    };
    const TCase cases[] = {
        {"two_levels_split", test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 4, 2, 0, true, false},
        {"scheduler_levels", test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 1, 0, 6, false, true},
        {"no_scheduler_levels", test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 1, 0, 0, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
        problem.m_nOptions |= PO_ALLSOLUTIONS;
        problem.m_nRequestedThreads = c.threads;
        problem.m_nOptMultithreadingLevels = c.levels;
        problem.m_shOptSchedulerLevels = c.schedulerLevels;
        const uint64_t levelThreads = g_nLevelThreadsStarted.load();
        const uint64_t scheduled = TChessboard::TScheduler::s_nStartedThreads.load();
        const TMoves<TMove> found =
            problem.Solve(0, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
        EXPECT_EQ(g_nLevelThreadsStarted.load() > levelThreads, c.split);
        EXPECT_EQ(TChessboard::TScheduler::s_nStartedThreads.load() > scheduled, c.scheduled);
        if (c.fen == test_support::DEEP_QUEEN_MATE)
            EXPECT_EQ(Keys(problem, found), test_support::DEEP_QUEEN_MATE_KEYS);
        else
            EXPECT_EQ(Keys(problem, found), (std::set<std::string>{"Ra1-a7"}));
        test_support::ExpectNothingLeftRunning();
    }
}

// Twelve scheduler levels, from the program's options (options.ini's "SchedulerLevels" takes
// any count), from the problem file's "SCHEDULERLEVELS" or from a run's override, become nine,
// the levels the scheduler's slice tables hold: more would have the shallowest levels read the
// tables before their start. With the override the run keeps nine levels (the override is not
// bounded by the problem's depth) and its scheduled solve keeps its key.
TEST(SolveSettings, SchedulerLevelsAboveTheSlicesTablesBecomeNine)
{
    enum class ESource { options, problemFile, override };
    const int16_t savedOption = g_nOptionSchedulerLevels;
    for (const ESource source : {ESource::options, ESource::problemFile, ESource::override}) {
        SCOPED_TRACE((int)source);
        g_nOptionSchedulerLevels = source == ESource::options ? 12 : 6;
        TProblem problem;
        if (source == ESource::options) EXPECT_EQ((int)problem.m_nSchedulerLevels, 9);
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES));
        TSolveSettingsOverride settings;
        if (source == ESource::problemFile) problem.m_shOptSchedulerLevels = 12;
        if (source == ESource::override) {
            settings.m_nSchedulerLevels = 12;
            problem.m_pSolveParams = &settings;
        }
        problem.PrepareSolve(0);
        EXPECT_EQ((int)problem.m_nSchedulerLevels, 9);
        if (source == ESource::override) {
            const uint64_t scheduled = TChessboard::TScheduler::s_nStartedThreads.load();
            const TMoves<TMove> found =
                problem.Solve(0, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
            EXPECT_EQ((int)problem.m_nSchedulerLevels, 9);
            EXPECT_GT(TChessboard::TScheduler::s_nStartedThreads.load(), scheduled);
            EXPECT_EQ(Keys(problem, found), test_support::ROOK_MATE_KEYS);
            test_support::ExpectNothingLeftRunning();
        }
        problem.m_pSolveParams = nullptr;
    }
    g_nOptionSchedulerLevels = savedOption;
}

}  // namespace
