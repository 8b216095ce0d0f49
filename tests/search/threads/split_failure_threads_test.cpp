// A failure inside the search is no verdict: the progress callback (the window's progress
// display in a running system) throws from inside threads of one kind only (the solve's own
// thread, level threads or scheduled threads), and the solve ends with that error, after every
// thread has ended, never with a key set. A one-thread solve ends so too, whether the failure
// comes from its own search or from a split below it.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

#include "chess/search/threads/thread_info.h"
#include "search/support/level_split_run.h"

namespace {

enum class EThreadKind { Root, Level, Scheduled };
std::atomic<EThreadKind> s_failingKind{EThreadKind::Level};
std::atomic<int> s_failures{0};

// Throws once the search reports progress from a thread of the failing kind: a level thread
// is a copy of another thread's stack that no scheduler made.
void FailInThreadsOfOneKind(TChessboard* board, TChessboard*)
{
    if (!board) return;  // a spawner's report of a thread's node array
    const TThreadInfo& info = board->GetThreadInfo();
    const bool scheduled = info.m_shScheduledDepth != 0;
    const bool level = info.m_pParentThreadInfo != nullptr && !scheduled;
    const EThreadKind kind = s_failingKind.load();
    const bool failing = kind == EThreadKind::Level       ? level
                         : kind == EThreadKind::Scheduled ? scheduled
                                                          : !level && !scheduled;
    if (!failing) return;
    s_failures.fetch_add(1);
    throw std::runtime_error("injected failure");
}

TEST(SplitFailures, AFailureInAnySearchThreadEndsTheSolveWithItsError)
{
    struct TCase {
        const char* name;
        EThreadKind kind;
        const char* fen;
        int moves, threads;
        unsigned char levels, schedulerLevels;
    };
    const TCase cases[] = {
        {"level_thread", EThreadKind::Level, test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 4, 3, 0},
        {"scheduled_thread", EThreadKind::Scheduled, test_support::ROOK_MATE, test_support::ROOK_MATE_MOVES, 2, 1, 6},
        {"one_thread", EThreadKind::Root, test_support::QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 1, 0, 0},
        {"level_thread_of_one_thread", EThreadKind::Level, test_support::DEEP_QUEEN_MATE, test_support::QUEEN_MATE_MOVES, 1, 3, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        s_failingKind = c.kind;
        s_failures = 0;
        TChessboard::ProgressCallback = &FailInThreadsOfOneKind;
        std::string error;
        try {
            const test_support::TSplitRun run = test_support::SplitSolve(
                c.fen, c.moves, c.threads, c.levels, [](TProblem&, std::future<signed char>&) {},
                c.schedulerLevels);
            ADD_FAILURE() << "the solve reported a verdict (" << (int)run.result << ", "
                          << run.keys.size() << " keys, " << run.scheduledThreads
                          << " scheduled threads)";
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        TChessboard::ProgressCallback = nullptr;
        EXPECT_GT(s_failures.load(), 0) << "no thread of the kind reported progress";
        EXPECT_NE(error.find("injected failure"), std::string::npos) << error;
        test_support::ExpectNothingLeftRunning();
    }
}

}  // namespace
