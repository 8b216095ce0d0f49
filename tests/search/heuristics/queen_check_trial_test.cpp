// The mate search under the rule that Black's queen may not check twice in a row, and the
// set-up's trial with it: its answers without a black queen against the plain solver, and the
// problem's register and thread record as the trial leaves them, also after an error.

#include "chess/search/heuristics/queen_check_trial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/allocation_faults.h"
#include "search/support/brute_force_mate.h"
#include "search/support/mate_problem.h"
#include "search/support/prepared_node.h"

namespace {

using B = TChessboard;

using test_support::PreparedRoot;

// Without a black queen the rule never applies: the search finds a mate exactly when one
// exists (a stalemate is none), in both instances.
TEST(QueenCheckTrial, WithoutABlackQueenItIsAPlainMateSearch)
{
    struct TCase {
        const char* fen;
        int plies;
    } const cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 1},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 1},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 3},
        {"k7/8/8/8/8/8/8/K6R w - - 0 1", 3},
        {"8/k1P5/2K5/8/8/8/8/8 w - - 0 1", 3},
        {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3},
        {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 5},
        {"8/8/8/8/8/8/k7/2K2R2 w - - 0 1", 5},
        {"8/8/8/8/2k5/8/8/R6K w - - 0 1", 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " in " + std::to_string(c.plies));
        const bool mate = !BruteForceKeyMoves(c.fen, (c.plies + 1) / 2).empty();
        for (const bool threads : {false, true}) {
            TProblem problem;
            TChessboard& node = PreparedRoot(problem, c.fen, c.plies);
            const uint64_t workers = QueenCheckTrialWorkersStarted();
            const bool found = threads ? node.FindMateIfBQueenCannotCheckConsecutively<true>()
                                       : node.FindMateIfBQueenCannotCheckConsecutively<false>();
            EXPECT_EQ(found, mate) << (threads ? "threads" : "one thread");
            // Three plies without a black queen go to the mate in two: no worker.
            if (c.plies <= 3) {
                EXPECT_EQ(QueenCheckTrialWorkersStarted(), workers);
            }
        }
    }
}

// A White node without a mate is recorded as doubtful, unless one of the thread's switches that
// keep a search's results out of the doubtful records is set.
TEST(QueenCheckTrial, AFailedWhiteNodeIsRecordedDoubtfulUnlessTheThreadForbidsIt)
{
    struct TCase {
        const char* name;
        uint8_t noStore;
        char subSearch;
        bool recorded;
    } const cases[] = {
        {"switches clear", 0, 0, true},
        {"no doubtful store", 1, 0, false},
        {"inside a sub-search", 0, 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        // King and rook against king from the corners: no mate in four.
        TChessboard& node = PreparedRoot(problem, "k7/8/8/8/8/8/8/K6R w - - 0 1", 7);
        TThreadInfo& info = node.GetThreadInfo();
        info.m_bNoDoubtfulStoreA = c.noStore;
        info.m_chSubSearchState = c.subSearch;
        EXPECT_FALSE(node.FindMateIfBQueenCannotCheckConsecutively<false>());
        EXPECT_EQ(problem.m_tempRegister.GetDoubtfulElementsCount() > 0, c.recorded);
    }
}

// Positions where Black escapes a mate in three only by checking with its queen twice in a
// row: the rule leaves the second check unanswered and the search proves a mate that the plain
// solver refutes (the trial exists because the rule can be wrong).
TEST(QueenCheckTrial, ARepeatedQueenCheckNeedsNoAnswer)
{
    for (const char* fen : {"8/3Q4/2Q5/8/8/3K3N/7k/6q1 w - - 0 1",
                            "kq6/4R1P1/8/8/8/6K1/2Q5/8 w - - 0 1",
                            "5Q2/8/8/1BQ5/1K6/8/6q1/3k4 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        EXPECT_TRUE(BruteForceKeyMoves(fen, 3).empty());
        TProblem problem;
        EXPECT_TRUE(PreparedRoot(problem, fen, 5).FindMateIfBQueenCannotCheckConsecutively<false>());
    }
}

// A stop for all threads ends the search at once with no mate.
TEST(QueenCheckTrial, AStopForAllThreadsFindsNothing)
{
    TProblem problem;
    TChessboard& node = PreparedRoot(problem, "k7/8/2K5/8/8/8/8/7R w - - 0 1", 3);
    problem.m_nStopLevel.store(3);
    problem.m_shStopThread.store(TProblem::ALL_THREADS);
    EXPECT_FALSE(node.FindMateIfBQueenCannotCheckConsecutively<false>());
    EXPECT_FALSE(node.FindMateIfBQueenCannotCheckConsecutively<true>());
}

// A White node that mates stores itself as a mate at its remaining plies, and at the depth a
// quicker-mate extension allows when the mate was accepted thanks to it.
TEST(QueenCheckTrial, AMateIsStoredAtTheDepthTheExtensionAllows)
{
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, "k7/8/1K6/8/8/8/8/7R w - - 0 1", 7);
        TThreadInfo& info = node.GetThreadInfo();
        info.m_bQuickerMateShorter = extended ? 1 : 0;
        info.m_shQuickerMateFound = 1;
        ASSERT_TRUE(node.FindMateIfBQueenCannotCheckConsecutively<false>());
        uint16_t depth = 0;
        EXPECT_NE(problem.m_tempRegister.TTemporaryChessboardRegister<false>::IsMateExact(
                      extended ? 9 : 7, node.m_arBoard, nullptr, depth),
                  (char)0xFE);
        EXPECT_EQ(depth, extended ? 9 : 7);
    }
}

// --- The set-up's trial ------------------------------------------------------------------

// The depth of the trial root the set-up left in the node stack (a copy of the node without a
// parent, in the slot above its depth, with the edge rule's word), or 0 when no trial ran.
// The candidate slots are cleared first by ClearTrialSlots.
constexpr int kTrialDepths[] = {11, 13, 15};

void ClearTrialSlots(TChessboard& node)
{
    for (const int depth : kTrialDepths) {
        TChessboard& slot = node.m_pStack->m_pBoards[depth + 1];
        slot.m_nPliesLeft = 0;
        slot.m_nSpecialHeuristics = 0;
    }
}

int TrialDepthSeen(const TChessboard& node)
{
    for (const int depth : kTrialDepths) {
        const TChessboard& slot = node.m_pStack->m_pBoards[depth + 1];
        if (slot.m_nPliesLeft == depth && slot.m_nTaskPlies == depth && !slot.m_pParent &&
            slot.m_nSpecialHeuristics == (B::SH_KEEPKINGONTHEEDGE | 0x20000000u))
            return depth;
    }
    return 0;
}

// Black's lone queen far from its king, which has at most one flight square, and White's king
// on the queen's file inside the box around the black king: no static test decides, the trial
// runs, and White wins the queen and mates. Five men are searched 15 plies on one thread,
// sixteen 13 plies with workers, and twenty-two whose queen has no safe check (the pawn g2
// guards f3, the pawn d5 shuts c4-f7) 11 plies on one thread. In the last position the black
// king has no flight (the knight f6 guards g8) and the knight is its only white neighbour, but
// a king and a knight cannot mate it against queen and rook in 13 plies: the trial finds no
// mate and the rule stays.
struct TTrialPosition {
    const char* fen;
    int depth;
    bool multithreaded;
    unsigned char answer;
};
constexpr TTrialPosition kTrialPositions[] = {
    {"7k/5K2/8/8/8/5R2/8/5qR1 w - - 0 1", 15, false, 0},
    {"7k/pppp1K1p/p7/8/8/5R2/PPPP3P/5qR1 w - - 0 1", 13, true, 0},
    {"7k/pppp1K1p/p7/1p1p4/1P1P4/5R2/PPPP2PP/5qRN w - - 0 1", 11, false, 0},
    {"5q1k/6pp/5N2/8/8/8/r7/5K2 w - - 0 1", 13, false, 1},
};

// What the launching thread of the multithreaded trial sees before it copies its node for a
// worker; with `s_bCopyFails` the copy fails with an error no retry helps.
struct TSeen {
    int copies = 0;
    uint8_t strict = 0;
    uint8_t classifying = 0;
    bool rootIsTrialRoot = false;
    uint32_t buckets = 0;
    uint32_t subregisterBuckets = 0;
    bool storesShortDepths = false;
    bool keptEntryVisible = false;
};
TSeen s_queenTrialSeen;
TChessboard* s_pNode = nullptr;
int s_nDepth = 0;
bool s_bCopyFails = false;
// After the first copy is seen, the register in place switches short depths off, as an emptying
// that frees too little does.
bool s_bTrialEmpties = false;
unsigned char s_arKept[64] = {};

// Asked before each allocation while the trial runs: the node stack of a worker is the one
// allocation of its size.
void WatchTheCopy(std::size_t size)
{
    if (size != sizeof(TChessboard::TChessboardStack)) return;
    ++s_queenTrialSeen.copies;
    const TThreadInfo& info = s_pNode->GetThreadInfo();
    s_queenTrialSeen.strict = info.m_bKeepKingOnEdgeStrict;
    s_queenTrialSeen.classifying = info.m_bClassifyingPosition;
    s_queenTrialSeen.rootIsTrialRoot =
        info.m_pSearchRootBoard == &s_pNode->m_pStack->m_pBoards[s_nDepth + 1];
    TAggregatedTemporaryChessboardRegister& reg = s_pNode->m_pProblem->m_tempRegister;
    s_queenTrialSeen.buckets = reg.m_table.m_nBuckets;
    s_queenTrialSeen.subregisterBuckets = reg.m_nSubregisterBuckets;
    if (s_queenTrialSeen.copies == 1) s_queenTrialSeen.storesShortDepths = reg.m_bStoreShortDepths;
    s_queenTrialSeen.keptEntryVisible = reg.IsMate(9, s_arKept, 0, 0) == 1;
    if (s_bTrialEmpties) reg.m_bStoreShortDepths = false;
    if (s_bCopyFails) throw std::logic_error("the copy failed");
}

// The trial runs at its depth on its own register with the king held on the edge, and, though
// the classification runs it, its workers store doubtful verdicts in that register; afterwards
// the problem's register holds exactly what it held before and the thread record is as it
// was, whether the trial found a mate, found none, or failed with an error.
TEST(QueenCheckTrial, TheProblemsRegisterComesBackUnchanged)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    struct TCase {
        const TTrialPosition* position;
        bool copyFails;
    };
    std::vector<TCase> cases;
    for (const TTrialPosition& position : kTrialPositions) cases.push_back({&position, false});
    cases.push_back({&kTrialPositions[1], true});
    for (const TCase& c : cases) {
        const TTrialPosition& position = *c.position;
        SCOPED_TRACE(std::string(position.fen) + (c.copyFails ? ", error" : ""));
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, position.fen, 17);
        ClearTrialSlots(node);
        TThreadInfo& info = node.GetThreadInfo();
        info.m_bKeepKingOnEdgeStrict = 0;
        info.m_bClassifyingPosition = 1;
        TChessboard* const searchRoot = info.m_pSearchRootBoard;
        std::fill(std::begin(s_arKept), std::end(s_arKept), 0);
        s_arKept[7] = WK;
        s_arKept[56] = BK;
        problem.m_tempRegister.Insert<true>(9, s_arKept, true);
        problem.m_tempRegister.InsertDoubtful<false, 0>(11, node.m_arBoard, 4, 0, true);
        const uint32_t before = problem.m_tempRegister.GetElementsCount();
        s_queenTrialSeen = {};
        s_pNode = &node;
        s_nDepth = position.depth;
        s_bCopyFails = c.copyFails;
        const uint64_t workers = QueenCheckTrialWorkersStarted();

        const auto answer = [&] {
            test_support::TAllocationFaults watch(WatchTheCopy);
            return node.CanEnableDontLetBlackQueenCheckTwice();
        }();
        EXPECT_EQ(answer, c.copyFails ? 0 : position.answer);
        EXPECT_EQ(TrialDepthSeen(node), position.depth);
        EXPECT_EQ(QueenCheckTrialWorkersStarted() > workers, position.multithreaded && !c.copyFails);
        EXPECT_EQ(s_queenTrialSeen.copies > 0, position.multithreaded);
        if (position.multithreaded) {
            EXPECT_EQ(s_queenTrialSeen.strict, 1);
            EXPECT_EQ(s_queenTrialSeen.classifying, 0);
            EXPECT_TRUE(s_queenTrialSeen.rootIsTrialRoot);
            EXPECT_EQ(s_queenTrialSeen.buckets, 16384u);
            EXPECT_FALSE(s_queenTrialSeen.keptEntryVisible);
        }

        EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), before);
        EXPECT_EQ(problem.m_tempRegister.IsMate(9, s_arKept, 0, 0), 1);
        EXPECT_EQ(problem.m_tempRegister.IsMate(11, node.m_arBoard, 4, 0), (char)0xFF);
        EXPECT_EQ(info.m_bKeepKingOnEdgeStrict, 0);
        EXPECT_EQ(info.m_bClassifyingPosition, 1);
        EXPECT_EQ(info.m_pSearchRootBoard, searchRoot);
    }
}

// The trial's register takes the problem's place whole: sub-registers made in the trial get the
// trial's 16,384 slots, short depths are stored in the trial whatever the problem's register
// does, and an emptying inside the trial that switches short depths off leaves the problem's
// switch and its sub-register slot count (17 plies: 524,288) as they were.
TEST(QueenCheckTrial, TheTrialsRegisterSettingsStayWithTheTrial)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    const TTrialPosition& position = kTrialPositions[1];
    for (const bool problemStoresShortDepths : {false, true}) {
        SCOPED_TRACE(problemStoresShortDepths ? "problem stores short depths" : "problem does not");
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, position.fen, 17);
        ClearTrialSlots(node);
        problem.m_tempRegister.m_bStoreShortDepths = problemStoresShortDepths;
        s_queenTrialSeen = {};
        s_pNode = &node;
        s_nDepth = position.depth;
        s_bCopyFails = false;
        s_bTrialEmpties = true;
        const auto answer = [&] {
            test_support::TAllocationFaults watch(WatchTheCopy);
            return node.CanEnableDontLetBlackQueenCheckTwice();
        }();
        s_bTrialEmpties = false;
        EXPECT_EQ(answer, position.answer);
        ASSERT_GT(s_queenTrialSeen.copies, 0);
        EXPECT_EQ(s_queenTrialSeen.subregisterBuckets, 16384u);
        EXPECT_TRUE(s_queenTrialSeen.storesShortDepths);
        EXPECT_EQ(problem.m_tempRegister.m_bStoreShortDepths.load(), problemStoresShortDepths);
        EXPECT_EQ(problem.m_tempRegister.m_nSubregisterBuckets.load(), 524288u);
    }
}

// Before the trial the problem's register gets the standard slot count of its task (17 plies:
// 524,288). When the new slots cannot be had, the register keeps its old slots and every entry
// through the trial and after it, instead of being emptied.
TEST(QueenCheckTrial, AFailedRehashKeepsTheProblemsTable)
{
    const TTrialPosition& position = kTrialPositions[3];
    for (const bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "no memory for the new slots" : "rehashed");
        if (fault && !test_support::AllocationFaultsAvailable()) continue;
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, position.fen, 17);
        ClearTrialSlots(node);
        unsigned char kept[64] = {};
        kept[7] = WK;
        kept[56] = BK;
        problem.m_tempRegister.Insert<true>(9, kept, true);
        problem.m_tempRegister.InsertDoubtful<false, 0>(11, node.m_arBoard, 4, 0, true);
        const uint32_t buckets = problem.m_tempRegister.m_table.m_nBuckets;
        const uint32_t before = problem.m_tempRegister.GetElementsCount();
        if (fault) {
            const test_support::TFailAllocationsOfSize noSlots(
                524288 * sizeof(TRegisterCombinedMap::TRegisterCombinedMapItem));
            EXPECT_EQ(node.CanEnableDontLetBlackQueenCheckTwice(), position.answer);
            EXPECT_GE(noSlots.Failed(), 1u) << "the new slots of the problem's tables";
        } else {
            EXPECT_EQ(node.CanEnableDontLetBlackQueenCheckTwice(), position.answer);
        }
        EXPECT_EQ(TrialDepthSeen(node), position.depth);
        EXPECT_EQ(problem.m_tempRegister.m_table.m_nBuckets, fault ? buckets : 524288u);
        EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), before);
        EXPECT_EQ(problem.m_tempRegister.IsMate(9, kept, 0, 0), 1);
        EXPECT_EQ(problem.m_tempRegister.IsMate(11, node.m_arBoard, 4, 0), (char)0xFF);
    }
}

// The static tests that settle the rule before any trial; where none does, the trial runs
// (and here finds a mate, so the rule goes).
TEST(QueenCheckTrial, StaticTestsDecideWithoutATrial)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool auxMate;
        unsigned char answer;
        bool trial;
    } const cases[] = {
        // Queen and rook (14): White's 11 outweigh them, White's 10 do not (then the king's
        // room keeps the rule).
        {"queen and rook against 11", "r3k3/8/8/8/8/4P1K1/1q3P1P/5B1R w - - 0 1", false, 0, false},
        {"queen and rook against 10", "r3k3/8/8/8/8/6K1/1q3P1P/5B1R w - - 0 1", false, 1, false},
        {"a lone queen against much", "4k3/8/8/8/8/6K1/1q6/RRQR4 w - - 0 1", false, 1, false},
        // One flight square (g8), the white king g6 on none of the queen's lines.
        {"the white king off the queen's lines", "7k/8/6K1/8/8/5R2/8/5qR1 w - - 0 1", false, 1,
         false},
        // Around the black king only white pawns; then a knight besides them.
        {"only white pawns near the king", "7k/8/6PP/8/3q4/8/1R6/K7 w - - 0 1", false, 1, false},
        {"a white knight near the king", "7k/8/5NPP/8/3q4/8/1R6/K7 w - - 0 1", false, 0, true},
        {"a black rook beside the knight", "7k/6r1/5NPP/8/3q4/8/1R6/K7 w - - 0 1", false, 1,
         false},
        {"an auxiliary mate search", "7k/5K2/8/8/8/5R2/8/5qR1 w - - 0 1", true, 1, false},
        {"no static test settles it", "7k/5K2/8/8/8/5R2/8/5qR1 w - - 0 1", false, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, c.fen, 17);
        ClearTrialSlots(node);
        problem.m_bAuxMate = c.auxMate;
        EXPECT_EQ(node.CanEnableDontLetBlackQueenCheckTwice(), c.answer);
        EXPECT_EQ(TrialDepthSeen(node) != 0, c.trial);
    }
}

}  // namespace
