// The facts of the root that the key-move pool weighs before it asks for another thread count,
// the thread count recorded for a problem, and the progress display's record of the thread it
// reported last.

#include <gtest/gtest.h>

#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

struct TFacts {
    TThreadAdaptation a{};
    int keyMoves = 0;
};

TFacts FactsOf(const char* fen, bool bruteForce = false)
{
    TPosition p(fen, 27);
    TMove moves[256];
    TFacts f;
    f.keyMoves = LegalMoves(p.node, moves);
    f.a.threads = 4;
    SetPositionFacts(f.a, p.node, moves, (unsigned)f.keyMoves, bruteForce);
    return f;
}

// No key move gives check, two pawn steps to the seventh rank threaten a promotion that
// mates: two thirds of two forcing moves make a demand of one thread. Two key moves of one
// pawn are one pawn able to move. A black rook that alone can move, its king walled in by its
// own men and a guarded square, is the lonely heavy piece; a bishop is not, nor is a rook
// whose king has a free square.
TEST(KeyMovePoolFacts, DemandPawnsAndTheLonelyHeavyPiece)
{
    const TFacts threats = FactsOf("k7/8/1KP1P3/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(threats.a.demand, 1);
    EXPECT_EQ(threats.a.movableWhitePawns, 2);
    EXPECT_TRUE(threats.a.noFigures);
    EXPECT_EQ(FactsOf("k7/8/1KP1P3/8/8/8/8/8 w - - 0 1", true).a.demand, 4) << "brute force";

    const TFacts doubleStep = FactsOf("7k/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(doubleStep.a.movableWhitePawns, 1);

    struct TCase {
        const char* fen;
        bool lonely;
    } const cases[] = {
        {"6rk/7p/7P/8/8/8/8/2K5 w - - 0 1", true},
        {"6qk/7p/7P/8/8/8/8/2K5 w - - 0 1", true},
        {"6bk/7p/7P/8/8/8/8/2K5 w - - 0 1", false},
        {"7k/6rp/7P/8/8/8/8/2K5 w - - 0 1", false},  // g8 is free
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const TFacts f = FactsOf(c.fen);
        EXPECT_EQ(f.a.lonelyHeavyBlackPiece, c.lonely);
        EXPECT_FALSE(f.a.noFigures);
    }
}

// The count a rerun replaced is the one reported while the problem runs on threads.
TEST(KeyMovePoolFacts, OriginalThreadCountOfTheProblem)
{
    TProblem problem;
    problem.m_nThreads = 1;
    problem.m_nOrigThreads = 4;
    EXPECT_EQ(problem.GetOrigNumOfThreads(), 0u);
    problem.m_nThreads = 6;
    EXPECT_EQ(problem.GetOrigNumOfThreads(), 4u);
    problem.m_nOrigThreads = 0;
    EXPECT_EQ(problem.GetOrigNumOfThreads(), 6u) << "nothing recorded: the count in force";
}

// A released thread record takes itself out of the progress display's memory; another
// record stays.
TEST(KeyMovePoolFacts, ReleasedRecordIsForgottenByTheProgressDisplay)
{
    TProblem problem;
    auto kept = MakeChessboardStack(problem.GetChessboard());
    {
        auto released = MakeChessboardStack(problem.GetChessboard());
        SetLastProgressCallbackThreadInfo(&released->m_threadInfo);
        EXPECT_EQ(g_pLastProgressCallbackThreadInfo.load(), &released->m_threadInfo);
    }
    EXPECT_EQ(g_pLastProgressCallbackThreadInfo.load(), nullptr);
    SetLastProgressCallbackThreadInfo(&kept->m_threadInfo);
    {
        auto other = MakeChessboardStack(problem.GetChessboard());
    }
    EXPECT_EQ(g_pLastProgressCallbackThreadInfo.load(), &kept->m_threadInfo);
    SetLastProgressCallbackThreadInfo(nullptr);
}

}  // namespace
