/*
 * These tests follow a thread record and the board stack that holds it from creation through reset
 * to copying. Records are filled with values unlike their defaults, then passed through Init, the
 * copy constructor or assignment, to pin down which members survive each. The stack tests do the
 * same for the slot array: a copy must point to itself and to its new root, yet match its source
 * in everything else. Slot arrays are kept for reuse after a stack is freed, so several tests
 * depend on what earlier stacks left behind and dirty the arrays on purpose.
 */
#include "chess/search/threads/thread_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(ThreadInfo, FreshRecordHasTheDocumentedDefaults)
{
    // The record points to this board, so it is declared before the stack and outlives it.
    TChessboard root{};
    auto stack = MakeChessboardStack(&root);
    const TThreadInfo& info = stack->m_threadInfo;
    EXPECT_EQ(info.m_shThreadId, 0);
    EXPECT_EQ(info.m_nThreadsPerLevel, 1);
    EXPECT_EQ(info.m_nFFMLevel, 2);
    EXPECT_EQ(info.m_cFFMOtherHeuristics, -1);
    EXPECT_EQ(info.m_bRelaxAllowed, 1);
    EXPECT_EQ(info.m_bPassTwoAllowed, 1);
    EXPECT_EQ(info.m_bLogMoves, 1);
    EXPECT_EQ(info.m_pMovesLog, nullptr);
    EXPECT_EQ(info.m_bKeepKingOnEdgeStrict, 1);
    EXPECT_EQ(info.m_bKeepKingOnEdgeAlmostStrict, 0);
    EXPECT_EQ(info.m_shUnwindDepth, -1);
    EXPECT_EQ(info.m_cUnwindCode, -2);
    EXPECT_EQ(info.m_pSearchRootBoard, &root);
    EXPECT_EQ(info.m_arCurMoveIndex[0], 255);
    EXPECT_EQ(info.m_arBlockedBlackFigures[0], -1);
}

// A fresh record applies no sea snake; a configuration travels with a copy of the record for
// another thread; clearing gives the none values back, with the heuristic still allowed.
TEST(ThreadInfo, SeaSnakeRecordsStartEmptyAndTravelWithACopy)
{
    TThreadInfo info;
    // Runs on the fresh record and again on the cleared one, so both must agree on what "none"
    // looks like. The availability table is sampled at indexes 0 and 63 only.
    auto expectNone = [](const TThreadInfo& record) {
        EXPECT_FALSE(record.m_seaSnakeInfo.IsSeaSnake());
        EXPECT_EQ(record.m_seaSnakeInfo.m_cApproachSquare, -1);
        EXPECT_EQ(record.m_seaSnakeInfo.m_cPinnedBlackRook, -1);
        EXPECT_EQ(record.m_seaSnakeInfo.m_cForcingReturnPiece, -1);
        EXPECT_EQ(record.m_seaSnakeInfo.m_pendulumArea.Size(), 0);
        EXPECT_EQ(record.m_seaSnakeInfoEx.m_availability[0], TChessboard::TSeaSnakeInfoEx::NOT_COMPUTED);
        EXPECT_EQ(record.m_seaSnakeInfoEx.m_availability[63], TChessboard::TSeaSnakeInfoEx::NOT_COMPUTED);
        EXPECT_EQ(record.m_seaSnakeInfoEx.m_cPathLength, 0);
        EXPECT_EQ(record.m_seaSnakeInfoEx.m_blockingWhitePawns.m_nCount, 0);
        EXPECT_EQ(record.m_seaSnakeDoomedFigures.Size(), 0);
        EXPECT_EQ(record.m_seaSnakeReleasedPawns.Size(), 0);
        EXPECT_TRUE(record.m_bSeaSnakeEnabled);
        EXPECT_FALSE(record.m_bSeaSnakeCompletionFailed);
        EXPECT_EQ(record.m_cSeaSnakeTurnBackMode, 0);
    };
    expectNone(info);

    info.m_seaSnakeInfo.m_cPendulumSquare2 = 50;
    info.m_seaSnakeInfo.m_cPendulumSquare1 = 41;
    info.m_seaSnakeInfo.m_pendulumArea.Insert(41);
    info.m_seaSnakeInfoEx.m_availability[12] = 3;
    info.m_seaSnakeDoomedFigures.Insert(60);
    info.m_bSeaSnakeEnabled = false;
    info.m_cSeaSnakeTurnBackMode = 2;
    const TThreadInfo copy(info);
    EXPECT_TRUE(copy.m_seaSnakeInfo.IsSeaSnake());
    EXPECT_EQ(copy.m_seaSnakeInfo.m_cPendulumSquare1, 41);
    EXPECT_TRUE(copy.m_seaSnakeInfo.m_pendulumArea.Contains(41));
    EXPECT_EQ(copy.m_seaSnakeInfoEx.m_availability[12], 3);
    EXPECT_TRUE(copy.m_seaSnakeDoomedFigures.Contains(60));
    EXPECT_FALSE(copy.m_bSeaSnakeEnabled);
    EXPECT_EQ(copy.m_cSeaSnakeTurnBackMode, 2);

    info.Init<false>(false);
    // Read before ClearSeaSnakeRecords runs, so it is Init that must have set the flag back from
    // false.
    EXPECT_TRUE(info.m_bSeaSnakeEnabled) << "every new search may use the heuristic again";
    info.ClearSeaSnakeRecords();
    expectNone(info);
}

// A new solve forgets an earlier solve's sea snake, the user's flag included, but keeps a
// zigzagging pendulum's area; so does the mate search from a reached position, whose squares
// would belong to another position, while it keeps the user's choice of the heuristic.
TEST(ThreadInfo, InitForgetsTheSeaSnakeOfAnEarlierSolve)
{
    TThreadInfo info;
    // Gives each member a value that differs from its reset value. It has to run before each Init,
    // since the first Init has already wiped what it set.
    const auto fill = [&info] {
        info.m_seaSnakeInfo.m_cPendulumSquare2 = 50;
        info.m_seaSnakeInfo.m_cPendulumSquare1 = 41;
        info.m_seaSnakeInfo.m_cApproachSquare = 28;
        info.m_seaSnakeInfo.m_pendulumArea.Insert(41);
        info.m_bSeaSnakeInfoGiven = info.m_bSeaSnakeCompletionFailed = true;
        info.m_bSeaSnakeLikePosition = info.m_bPendulumCanCheck = true;
        info.m_cSeaSnakeTurnBackMode = 2;
        info.m_bSeaSnakeEnabled = false;
    };
    // The pendulum area is the one filled member expected to survive, still holding 41.
    // m_bSeaSnakeEnabled is left to the callers because the two kinds of Init treat it
    // differently: Init<true> leaves it false, Init<false> sets it to true.
    const auto expectForgotten = [&info] {
        EXPECT_FALSE(info.m_seaSnakeInfo.IsSeaSnake());
        EXPECT_EQ(info.m_seaSnakeInfo.m_cPendulumSquare1, -1);
        EXPECT_EQ(info.m_seaSnakeInfo.m_cApproachSquare, -1);
        EXPECT_TRUE(info.m_seaSnakeInfo.m_pendulumArea.Contains(41));
        EXPECT_FALSE(info.m_bSeaSnakeInfoGiven);
        EXPECT_FALSE(info.m_bSeaSnakeCompletionFailed);
        EXPECT_FALSE(info.m_bSeaSnakeLikePosition);
        EXPECT_FALSE(info.m_bPendulumCanCheck);
        EXPECT_EQ(info.m_cSeaSnakeTurnBackMode, 0);
    };
    fill();
    info.Init<true>(true);
    {
        SCOPED_TRACE("search from a reached position");
        expectForgotten();
        EXPECT_FALSE(info.m_bSeaSnakeEnabled);
    }

    fill();
    info.Init<false>(true);
    {
        SCOPED_TRACE("new solve");
        expectForgotten();
        EXPECT_TRUE(info.m_bSeaSnakeEnabled);
    }
}

// Two combinations are compared on the same record: Init<true>(true) keeps the roots, the key move
// and the blocked figures, and Init<false>(false) then resets them all. The order matters, because
// the second call needs the values that the first one left in place.
TEST(ThreadInfo, InitKeepsRootsOnlyWhenAsked)
{
    TChessboard root{};
    auto stack = MakeChessboardStack(&root);
    TThreadInfo& info = stack->m_threadInfo;
    info.m_pThreadRootBoard = &root;
    info.m_keyMove = TMove{12, 28, 0, 0};
    info.m_arBlockedBlackFigures[1] = 2;

    info.Init<true>(true);
    EXPECT_EQ(info.m_pSearchRootBoard, &root);
    EXPECT_EQ(info.m_pThreadRootBoard, &root);
    EXPECT_EQ(info.m_keyMove.to, 28) << "Init<true> keeps the key move";
    EXPECT_EQ(info.m_arBlockedBlackFigures[1], 2);

    info.Init<false>(false);
    EXPECT_EQ(info.m_pSearchRootBoard, nullptr);
    EXPECT_EQ(info.m_pThreadRootBoard, nullptr);
    EXPECT_EQ(info.m_keyMove.to, 0);
    EXPECT_EQ(info.m_arBlockedBlackFigures[1], -1);
}

// A copied record has null move lists but keeps their counts and positions, here 3 moves at index
// 1 of ply slot 7. Code that receives a copy must therefore not take a nonzero count as a sign
// that a list is there.
TEST(ThreadInfo, CopyClearsMoveListsAndKeepsEverythingElse)
{
    TThreadInfo info;
    TMove moves[3] = {};
    info.m_arMoveList[7] = moves;
    info.m_arMoveCount[7] = 3;
    info.m_arCurMoveIndex[7] = 1;
    info.m_nFFMLevel = 5;
    info.m_solutionMoves.push_back(TMove{1, 2, 0, 0});

    TThreadInfo copy(info);
    EXPECT_EQ(copy.m_arMoveList[7], nullptr);
    EXPECT_EQ(copy.m_arMoveCount[7], 3);
    EXPECT_EQ(copy.m_arCurMoveIndex[7], 1);
    EXPECT_EQ(copy.m_nFFMLevel, 5);
    EXPECT_EQ(copy.m_solutionMoves.size(), 1u);
}

TEST(ThreadInfo, StackCopyLinksEveryNodeToTheNewStackAndLeavesTheSourceAlone)
{
    TChessboard root{};
    auto stack = MakeChessboardStack(&root);
    // A new stack's slots are zero-filled, so the links are set by hand to give Copy something to
    // redirect.
    for (int i = 0; i < TChessboard::TChessboardStack::SLOTS; ++i) {
        stack->m_pBoards[i].m_pStack = stack.get();
        stack->m_pBoards[i].m_pParent = &root;
    }
    stack->m_pBoards[10].m_nPliesLeft = 9;
    TChessboard newRoot{};
    // Copy returns a raw pointer that the caller owns, hence the unique_ptr around it.
    std::unique_ptr<TChessboard::TChessboardStack> copy(stack->Copy(&newRoot));

    for (int i = 0; i < TChessboard::TChessboardStack::SLOTS; ++i) {
        // A plain byte copy of the slots would fail here, since each would still point to the
        // source stack and dangle once that stack is freed.
        ASSERT_EQ(copy->m_pBoards[i].m_pStack, copy.get());
        ASSERT_EQ(copy->m_pBoards[i].m_pParent, &root) << "parent links keep pointing upwards";
        ASSERT_EQ(stack->m_pBoards[i].m_pStack, stack.get());
    }
    EXPECT_EQ(copy->m_pBoards[10].m_nPliesLeft, 9);
    // Both root pointers of the copied record move to the board passed to Copy, although the
    // slots' parent links still lead to the old root.
    EXPECT_EQ(copy->m_threadInfo.m_pSearchRootBoard, &newRoot);
    EXPECT_EQ(copy->m_threadInfo.m_pThreadRootBoard, &newRoot);
    EXPECT_EQ(stack->m_threadInfo.m_pSearchRootBoard, &root);
}

// Freed slot arrays serve the next stacks: a new stack still starts zero-filled, a copy still
// holds exactly the source's slots, whatever the arrays held before.
TEST(ThreadInfo, StacksOnFreedSlotArraysStartZeroFilledOrAsCopies)
{
    constexpr int SLOTS = TChessboard::TChessboardStack::SLOTS;
    constexpr std::size_t BYTES = SLOTS * sizeof(TChessboard);
    TChessboard root{};
    // The three stacks are alive together, so three different arrays get dirtied before the vector
    // frees them all on return. The slots then hold 0xA5 bytes in place of pointers, so freeing a
    // stack must not follow anything stored in them.
    auto freeDirtyStacks = [&root] {
        std::vector<std::unique_ptr<TChessboard::TChessboardStack>> stacks;
        for (int i = 0; i < 3; ++i) {
            stacks.push_back(MakeChessboardStack(&root));
            std::memset(static_cast<void*>(stacks.back()->m_pBoards), 0xA5, BYTES);
        }
    };

    freeDirtyStacks();
    std::vector<std::unique_ptr<TChessboard::TChessboardStack>> fresh;
    for (int i = 0; i < 3; ++i) {
        fresh.push_back(MakeChessboardStack(&root));
        const auto* bytes = reinterpret_cast<const unsigned char*>(fresh.back()->m_pBoards);
        ASSERT_TRUE(std::all_of(bytes, bytes + BYTES, [](unsigned char b) { return b == 0; }));
    }

    TChessboard::TChessboardStack& source = *fresh[0];
    for (int i = 0; i < SLOTS; ++i) {
        source.m_pBoards[i].m_pStack = &source;
        // A different number in each slot makes a skipped or misplaced slot show up in the
        // comparison below.
        source.m_pBoards[i].m_nPliesLeft = (uint16_t)i;
    }
    // The fresh stacks took arrays out of reserve, so dirty ones are freed again for the copy to
    // land on.
    freeDirtyStacks();
    TChessboard newRoot{};
    std::unique_ptr<TChessboard::TChessboardStack> copy(source.Copy(&newRoot));
    for (int i = 0; i < SLOTS; ++i) {
        TChessboard slot;
        // The stack link is the one permitted difference. The slot is copied out byte for byte,
        // padding included, its link is checked and set back to the source, and then memcmp must
        // find the two identical.
        std::memcpy(static_cast<void*>(&slot), &copy->m_pBoards[i], sizeof slot);
        ASSERT_EQ(slot.m_pStack, copy.get());
        slot.m_pStack = &source;
        ASSERT_EQ(std::memcmp(&slot, &source.m_pBoards[i], sizeof slot), 0) << "slot " << i;
    }
}

// Arrays readied ahead of a solve are kept up to the count asked, none once the flag says
// enough, and serve the next stacks as freed ones do: zero-filled new stacks, exact copies.
TEST(ThreadInfo, ReadiedSlotArraysAreKeptUpToTheCountAndServeStacksAsFreedOnesDo)
{
    constexpr int SLOTS = TChessboard::TChessboardStack::SLOTS;
    constexpr std::size_t BYTES = SLOTS * sizeof(TChessboard);
    const std::atomic<bool> enough{true}, go{false};
    // Earlier tests may have left arrays in reserve, so the counts are relative to this one. The
    // number passed to PrepareSlotArrays is a total, not an increment: with 2 already kept, asking
    // for 5 makes 3, and asking for 5 again makes none.
    const std::size_t before = KeptSlotArrays();
    PrepareSlotArrays(before + 3, enough);
    EXPECT_EQ(KeptSlotArrays(), before) << "nothing is made once enough is set";
    PrepareSlotArrays(before + 3, go);
    EXPECT_EQ(KeptSlotArrays(), before + 3);
    PrepareSlotArrays(before + 3, go);
    EXPECT_EQ(KeptSlotArrays(), before + 3) << "no more than asked";

    TChessboard root{};
    auto source = MakeChessboardStack(&root);
    const auto* bytes = reinterpret_cast<const unsigned char*>(source->m_pBoards);
    EXPECT_TRUE(std::all_of(bytes, bytes + BYTES, [](unsigned char b) { return b == 0; }));
    for (int i = 0; i < SLOTS; ++i) {
        source->m_pBoards[i].m_pStack = source.get();
        // Counting from 1 gives slot 0 a nonzero value too, so a copy that left it zeroed would be
        // noticed.
        source->m_pBoards[i].m_nPliesLeft = (uint16_t)(i + 1);
    }
    TChessboard newRoot{};
    // The first copy is freed at the end of its round, so the second is made after an array
    // holding old slots has gone back.
    for (int n = 0; n < 2; ++n) {
        std::unique_ptr<TChessboard::TChessboardStack> copy(source->Copy(&newRoot));
        for (int i = 0; i < SLOTS; ++i) {
            TChessboard slot;
            std::memcpy(static_cast<void*>(&slot), &copy->m_pBoards[i], sizeof slot);
            ASSERT_EQ(slot.m_pStack, copy.get());
            slot.m_pStack = source.get();
            ASSERT_EQ(std::memcmp(&slot, &source->m_pBoards[i], sizeof slot), 0) << "slot " << i;
        }
    }
}

}  // namespace

namespace {

// Three ways of passing a record on are tried. Copy construction shares the log pointer,
// assignment into a record without a log leaves it null, and assigning a copy back leaves the
// owner flag at 1. The copy and the backup are destroyed at the inner brace, before the owner
// writes again, so a destructor that closed the shared log would do so ahead of that write.
TEST(ThreadInfo, CopiesShareTheMovesLogButOnlyItsOpenerClosesIt)
{
    TThreadInfo owner;
    owner.m_pMovesLog = std::tmpfile();
    ASSERT_NE(owner.m_pMovesLog, nullptr);
    // Set by hand because the test opened the file itself; the flag marks which of the records
    // sharing the pointer is to close it.
    owner.m_bMovesLogOwner = 1;
    {
        TThreadInfo copy(owner);  // a thread started from this one
        EXPECT_EQ(copy.m_pMovesLog, owner.m_pMovesLog);
        TThreadInfo backup;
        backup = owner;           // a backup of the whole state, dropped afterwards
        EXPECT_EQ(backup.m_pMovesLog, nullptr) << "assignment keeps the destination's own log";
        owner = copy;             // assigning a backup back keeps the owner's log
    }
    EXPECT_EQ(owner.m_bMovesLogOwner, 1);
    EXPECT_GE(std::fputs("still open\n", owner.m_pMovesLog), 0);
}

}  // namespace
