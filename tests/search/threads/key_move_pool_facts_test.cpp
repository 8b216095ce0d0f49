// The facts of the root that the key-move pool weighs before it asks for another thread count,
// the thread count recorded for a problem, and the progress display's record of the thread it
// reported last.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/mate_problem.h"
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

// The pool fills the root's facts only when the thread count may adapt. Over runs that may and
// may not adapt (depth, rerun, miniature, earlier adaptation at and around their bounds), on
// roots whose demand, pawns and heavy piece decide, the answer and the adapted flag are those
// of the facts filled first and weighed after.
TEST(KeyMovePoolFacts, FactsOnDemandAdaptAsTheFactsFilledFirst)
{
    const char* const fens[] = {
        "k7/8/1KP1P3/8/8/8/8/8 w - - 0 1",
        "6rk/7p/7P/8/8/8/8/2K5 w - - 0 1",
        "4k3/8/8/8/8/8/8/R2QK3 w - - 0 1",
        "7k/8/8/8/8/8/4P3/4K3 w - - 0 1",
    };
    int adaptedRuns = 0, demandRuns = 0;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 27);
        TMove moves[256];
        const int n = LegalMoves(p.node, moves);
        // flags: bit 0 rerun allowed, 1 miniature, 2 adapted before, 3 brute force.
        auto check = [&](int threads, int cpus, int depth, int flags) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << " cpus " << cpus
                                            << " depth " << depth << " flags " << flags);
            TThreadAdaptation base{};
            base.depth = depth;
            base.mayRerun = flags & 1;
            base.miniature = flags & 2;
            base.threads = threads;
            base.keyMoves = n;
            base.cpus = cpus;
            const unsigned char before = (flags & 4) ? 1 : 0;
            const bool bruteForce = flags & 8;
            TThreadAdaptation full = base, lazy = base;
            unsigned char fullAdapted = before, lazyAdapted = before;
            SetPositionFacts(full, p.node, moves, (unsigned)n, bruteForce);
            const int expected = AdaptThreadCount(full, fullAdapted);
            EXPECT_EQ(AdaptThreadCountAt(lazy, p.node, moves, (unsigned)n, bruteForce, lazyAdapted),
                      expected);
            EXPECT_EQ(lazyAdapted, fullAdapted);
            const bool fewKeys = threads < n && n <= 2 * threads && 2 * cpus > threads;
            adaptedRuns += expected != 0;
            demandRuns += expected != 0 && !fewKeys && full.demand > threads;
        };
        for (int threads : {1, 2, 4, 8})
            for (int cpus : {2, 8})
                for (int depth : {13, 14, 15})
                    for (int flags = 0; flags < 16; ++flags) check(threads, cpus, depth, flags);
    }
    EXPECT_GT(adaptedRuns, 0);
    EXPECT_GT(demandRuns, 0) << "some adaptations follow the facts' demand";
}

// A worker's stack is allocated with the worker and filled on its own thread. Filled from a
// pool whose stack holds contents of its own, on slot arrays left dirty by earlier stacks, it
// holds what the copy of the pool's stack made with the worker held: the same slots linked to
// the worker's stack, the same record with the worker's number, the pool's thread count and
// the worker's node as its roots.
TEST(KeyMovePoolFacts, WorkerStackFilledOnItsThreadIsThePoolStackCopy)
{
    constexpr int SLOTS = TChessboard::TChessboardStack::SLOTS;
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(5, false, nullptr);
    TChessboard::TChessboardStack& source = *root.m_pStack;
    for (int i = 0; i < SLOTS; ++i) source.m_pBoards[i].m_nPliesLeft = (uint16_t)(3 * i + 1);
    source.m_threadInfo.m_nFFMLevel = 5;
    source.m_threadInfo.m_arMoveCount[7] = 3;
    source.m_threadInfo.m_nMovesLogThreadId = 77;
    {
        std::vector<std::unique_ptr<TChessboard::TChessboardStack>> dirty;
        for (int i = 0; i < 3; ++i) {
            dirty.push_back(MakeChessboardStack(&root));
            std::memset(static_cast<void*>(dirty.back()->m_pBoards), 0xA5,
                        SLOTS * sizeof(TChessboard));
        }
    }
    TMultiThreadChessboard pool(root, 3);
    TChildChessboard worker(pool, 2);
    worker.FillStack();
    TChessboard& node = *worker.m_pBoard;
    const TChessboard::TChessboardStack& filled = *node.m_pStack;

    // The copy as the worker's constructor made it.
    auto copy = MakeChessboardStack(&node);
    std::memcpy(static_cast<void*>(copy->m_pBoards), source.m_pBoards, SLOTS * sizeof(TChessboard));
    copy->m_threadInfo = source.m_threadInfo;
    copy->m_threadInfo.m_pMovesLog = source.m_threadInfo.m_pMovesLog;
    copy->m_threadInfo.m_nMovesLogThreadId = source.m_threadInfo.m_nMovesLogThreadId;
    copy->m_threadInfo.m_pThreadRootBoard = &node;
    copy->m_threadInfo.m_pSearchRootBoard = &node;
    copy->m_threadInfo.m_shThreadId = 2;
    copy->m_threadInfo.m_nThreadsPerLevel = 3;

    for (int i = 0; i < SLOTS; ++i) {
        ASSERT_EQ(filled.m_pBoards[i].m_pStack, &filled) << "slot " << i;
        TChessboard slot;
        std::memcpy(static_cast<void*>(&slot), &filled.m_pBoards[i], sizeof slot);
        slot.m_pStack = source.m_pBoards[i].m_pStack;
        ASSERT_EQ(std::memcmp(&slot, &source.m_pBoards[i], sizeof slot), 0) << "slot " << i;
    }
    EXPECT_EQ(std::memcmp(static_cast<const TThreadInfoState*>(&filled.m_threadInfo),
                          static_cast<const TThreadInfoState*>(&copy->m_threadInfo),
                          sizeof(TThreadInfoState)),
              0);
    EXPECT_EQ(filled.m_threadInfo.m_shThreadId, 2);
    EXPECT_EQ(filled.m_threadInfo.m_nFFMLevel, 5);
    EXPECT_EQ(filled.m_threadInfo.m_pSearchRootBoard, &node);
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
    EXPECT_EQ(problem.GetOrigNumOfThreads(), 0u) << "nothing forced";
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
