// The time-slice scheduler: slices, starting and waiting for move threads, the choice of the
// next move, pausing and resuming moves and whole schedulers, and stopping.
#include "chess/search/threads/scheduler.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "chess/board/core/static_tables.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/stop_polling.h"
#include "chess/util/memory_info.h"

using namespace mate_search;

const int16_t TChessboard::TScheduler::s_arSchedulerLevelPrimaryTime[9] = {83, 55, 35, 25, 21,
                                                                          17, 11, 5,  3};
const int16_t TChessboard::TScheduler::s_arSchedulerLevelSecondaryTime[9] = {21, 13, 8, 5, 3,
                                                                            2,  1,  0, -1};
const signed char TChessboard::TScheduler::s_arMultiplierForNonconservativeScheduler[9] = {
    2, 2, 2, 2, 2, 2, 3, 7, 10};
std::atomic<uint32_t> TChessboard::TScheduler::s_nCreatedThreads{0};
std::atomic<uint64_t> TChessboard::TScheduler::s_nStartedThreads{0};
std::recursive_mutex TChessboard::TScheduler::s_csPauseScheduledThread;
std::recursive_mutex TChessboard::TScheduler::s_csLog;
TChessboard::TScheduler::TClock TChessboard::TScheduler::s_pfnNowMs = &TChessboard::TScheduler::SteadyNowMs;

namespace {

using TScheduler = TChessboard::TScheduler;

// What a scheduled thread gets from its starter.
struct TScheduledThreadBlock {
    TScheduledThreadBlock(TScheduler* s, uint8_t i, uint8_t count) : scheduler(s), move(i), moveCount(count) {}
    TScheduler* scheduler;
    uint8_t move;
    uint8_t moveCount;
    std::atomic<uint8_t> started{0};
    uint64_t threadId = 0;
};

uint8_t LoadState(const TThreadInfo& info) { return SchedulerState(info); }

void StoreState(TThreadInfo& info, uint8_t state)
{
    std::atomic_ref<uint8_t>(info.m_nSchedulerState).store(state, std::memory_order_relaxed);
}

void FreeRoot(TChessboard*& root)
{
    if (!root) return;
    delete root->m_pStack;
    delete root;
    root = nullptr;
}

uint16_t MadeOdd(uint16_t plies) { return (uint16_t)(plies | 1); }

}  // namespace

int64_t TChessboard::TScheduler::SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TChessboard::TScheduler::TScheduler(TChessboard* board, TScheduler* parent, uint8_t preferred)
{
    Init(board, parent, preferred);
}

TChessboard::TScheduler::TScheduler(TChessboard* board, TScheduler* parent, uint8_t preferred,
                                    uint8_t customBound)
{
    Init(board, parent, preferred);
    m_nCustomBound = customBound;
    m_bActive = true;
}

void TChessboard::TScheduler::Init(TChessboard* board, TScheduler* parent, uint8_t preferred)
{
    m_bStopping = false;
    m_bPaused = false;
    m_bPausing = false;
    m_nRunning = 0;
    m_nMatingMove = 0;
    m_nLastStarted = 0;
    m_nMoveCount = 0;
    m_nLeadingChecks = 0;
    m_pBoard = board;
    m_pParent = parent;
    m_nNodePlies = board->m_nPliesLeft;
    m_nTaskPlies = board->m_nTaskPlies;
    const TProblem& problem = *board->m_pProblem;
    m_nSchedulerLevels = problem.m_nSchedulerLevels;
    m_nMultithreadingLevels = problem.m_nMultithreadingLevels;
    const int played = m_nTaskPlies - m_nNodePlies;
    m_bActive = 2 * m_nMultithreadingLevels - 2 < played &&
                played <= 2 * (m_nMultithreadingLevels + m_nSchedulerLevels) - 2;
    m_nPreferredMoves = preferred;
    m_nCustomBound = 0;
    // Equal pause and resume times read as never paused.
    const int64_t now = s_pfnNowMs();
    for (int i = 0; i < 8; ++i) m_arPauseTimes[i] = m_arResumeTimes[i] = now - 500 - i;
    for (int i = 0; i < MOVES; ++i) {
        m_arMoveThreadIds[i] = 0;
        m_arMoveRoots[i] = nullptr;
        m_arMovePaused[i] = 0;
        m_arFinished[i] = 0;
        m_arSavedPaused[i] = 0;
        m_arMoveNodes[i] = nullptr;
        m_arMoveInfos[i] = nullptr;
        m_arNotStarted[i] = 1;
        m_arMoveResults[i] = -2;
        m_arSliceTime[i] = 0;
        m_arRepetitionDepth[i] = 0;
    }
    m_shExceptionDepth = 0;
    m_cExceptionCode = -2;
    if (parent) parent->OnChildSchedulerCreated(this);
}

void TChessboard::TScheduler::OnChildSchedulerCreated(TScheduler* child)
{
    RetryOnBadAlloc([&] {
        std::lock_guard<std::recursive_mutex> lock(m_csChildren);
        if (m_setChildren.insert(child).second) ++m_nChildrenChanges;
    });
}

// --- Slices ---

int TChessboard::TScheduler::TableIndex(bool& inLevels) const
{
    const int level = (m_nTaskPlies - m_nNodePlies - 2 * m_nMultithreadingLevels + 2) / 2;
    const int k = level - 1;
    inLevels = k >= 0 && k < m_nSchedulerLevels;
    return k - m_nSchedulerLevels + 9;
}

int32_t TChessboard::TScheduler::GetSecondsForThread(uint8_t i) const
{
    bool inLevels = false;
    const int index = TableIndex(inLevels);
    const uint8_t running = m_nRunning.load();
    int32_t primary, secondary, multiplier;
    if (inLevels) {
        primary = s_arSchedulerLevelPrimaryTime[index];
        secondary = s_arSchedulerLevelSecondaryTime[index];
        multiplier = s_arMultiplierForNonconservativeScheduler[index];
    } else {
        primary = s_nPrimaryTimeForCustomScheduler;
        multiplier = 1;
        secondary = i < m_nCustomBound || running <= 1 ? s_nSecondaryTimeForCustomScheduler : -1;
    }
    if (running == 1 || i == 0) return primary;
    bool earlierOpen = false;
    for (uint8_t j = 0; j < i && !earlierOpen; ++j)
        earlierOpen = IsMoveStarted(j) && !m_arFinished[j].load();
    if (!earlierOpen) return primary;
    const bool leading = i < m_nLeadingChecks || i < m_nPreferredMoves;
    if (!leading) return secondary;
    if (secondary > 0) return multiplier * secondary;
    return secondary == 0 ? 2 : 1;
}

uint32_t TChessboard::TScheduler::SliceMilliseconds(int32_t seconds)
{
    if (seconds >= 1) return 1000u * (uint32_t)seconds;
    return seconds == 0 ? 300u : 100u;
}

namespace {

// Tenths of a second that an expired slice of `seconds` adds to the move's used time.
uint32_t SliceTenths(int32_t seconds)
{
    if (seconds >= 1) return 10u * (uint32_t)seconds;
    return seconds == 0 ? 3u : 1u;
}

}  // namespace

// --- Move states ---

uint8_t TChessboard::TScheduler::MoveRunState(uint8_t i) const
{
    const TThreadInfo* info = m_arMoveInfos[i];
    return info ? LoadState(*info) : 0;
}

void TChessboard::TScheduler::SetMoveRunState(uint8_t i, uint8_t state)
{
    if (TThreadInfo* info = m_arMoveInfos[i]) StoreState(*info, state);
}

bool TChessboard::TScheduler::IsMoveRunning(uint8_t i) const
{
    return IsMoveStarted(i) && !m_arMovePaused[i].load() && !m_arFinished[i].load();
}

bool TChessboard::TScheduler::AnyMoveRunning() const
{
    for (uint8_t j = 0; j < m_nMoveCount; ++j)
        if (IsMoveRunning(j)) return true;
    return false;
}

// --- Choosing the next move ---

int16_t TChessboard::TScheduler::GetMoveToAnalyze(bool mayStartNew)
{
    // A move waited for that has finished meanwhile.
    for (auto it = m_setWaiting.begin(); it != m_setWaiting.end(); ++it) {
        if (m_arFinished[*it].load()) {
            const uint8_t move = *it;
            m_setWaiting.erase(it);
            return move;
        }
    }
    // Every running move has had its primary time: the next move in order starts.
    const uint8_t running = m_nRunning.load();
    if (m_bActive && mayStartNew) {
        if (running == 0) return -1;
        bool inLevels = false;
        const int index = TableIndex(inLevels);
        const uint32_t primary = inLevels ? (uint32_t)s_arSchedulerLevelPrimaryTime[index]
                                          : (uint32_t)s_nPrimaryTimeForCustomScheduler;
        uint32_t least = UINT32_MAX;
        unsigned counted = 0;
        for (int j = 0; j < MOVES && counted < running; ++j) {
            if (!IsMoveStarted((uint8_t)j) || m_arFinished[j].load()) continue;
            least = std::min(least, m_arSliceTime[j]);
            ++counted;
        }
        if (least >= 10 * primary) return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    // A single running thread.
    if (m_nRunning.load() == 1) {
        for (int j = 0; j < MOVES; ++j)
            if (IsMoveStarted((uint8_t)j) && !m_arFinished[j].load()) return (int16_t)j;
    }
    // The move that has used least time, weighted by its place in the order.
    int best = -1;
    for (int c = 0; c < MOVES; ++c) {
        if (!IsMoveStarted((uint8_t)c) || m_arFinished[c].load()) continue;
        if (best < 0) {
            best = c;
            continue;
        }
        const uint32_t w = c < m_nLeadingChecks || c < m_nPreferredMoves ? 2 : 4;
        if (m_arSliceTime[best] > (w - (uint32_t)best + (uint32_t)c) * m_arSliceTime[c]) best = c;
        else break;
    }
    return (int16_t)best;
}

// --- Starting a move ---

TChessboard* TChessboard::TScheduler::CopyChessboardThread(TChessboard* root, bool firstMove)
{
    TChessboard* board = nullptr;
    TChessboardStack* stack = nullptr;
    try {
        board = new TChessboard(*root);
        stack = m_pBoard->m_pStack->Copy(board);
    } catch (const std::bad_alloc&) {
        ReportBadAlloc();
        delete board;
        return nullptr;
    } catch (...) {
        delete board;
        return nullptr;
    }
    board->m_pStack = stack;
    TThreadInfo& info = stack->m_threadInfo;
    const TThreadInfo& source = m_pBoard->GetThreadInfo();
    info.m_shScheduledDepth = m_nNodePlies;
    if (firstMove) info.m_bScheduledCopy = 1;
    else info.m_bScheduledCopy2 = 0;
    info.m_pParentThreadInfo = const_cast<TThreadInfo*>(&source);
    info.m_pParentBoards = m_pBoard->m_pStack->m_pBoards;
    // The move's thread starts running: its run state is this scheduler's alone to set. The
    // start went on only after it read the spawning thread's state as 0 under the pause lock,
    // which every pause and resume holds, so no pause can be copied here. A cut of the spawning
    // thread can still come in meanwhile, since a stop takes no pause lock; that cut is the
    // spawning thread's to obey: it leaves the node, and the node's scheduler, this one, stops
    // the move's thread as it goes.
    info.m_nSchedulerState = 0;
    return board;
}

uint64_t TChessboard::TScheduler::StartScheduledThread(TChessboard* child, uint8_t i,
                                                       uint8_t moveCount, bool& limitReached)
{
    if (s_nCreatedThreads.load() >= g_nMaxSchedulerThreads) {
        limitReached = true;
        return 0;
    }
    limitReached = false;
    TProblem& problem = *m_pBoard->m_pProblem;
    TThreadInfo& own = m_pBoard->GetThreadInfo();
    // The start holds the pause lock from here on, so that a pause of a whole tree of
    // schedulers never runs beside it: a thread started while such a pause walks the moves
    // would be missed by the walk and search on while every other move is paused. A pause or
    // resume of this scheduler under way is let finish first, and while this scheduler or its
    // node's thread is paused nothing starts, for only one move's thread may search at a time
    // and the paused node is not that one; a cut or a stop of the node's thread ends the wait,
    // since the move would be searched for nothing.
    std::unique_lock<std::recursive_mutex> lock(s_csPauseScheduledThread, std::defer_lock);
    for (;;) {
        lock.lock();
        if (m_bStopping) return 0;
        if (m_bPausing) {
            lock.unlock();
            SleepMs(1);
            continue;
        }
        const uint8_t state = LoadState(own);
        if (state == 0 && !m_bPaused) break;
        if (m_bStopping || state > 1 || StopBlockHolds(problem, own.m_shThreadId)) return 0;
        lock.unlock();
        SleepMs(10);
    }

    // A leading run of discovered or double checks keeps the longer slices.
    if (i == m_nLeadingChecks && child->m_chBlackKingChecker != NO_SQUARE &&
        (child->m_chBlackKingChecker == 64 || child->m_chBlackKingChecker != child->m_lastMove.to))
        ++m_nLeadingChecks;

    TChessboard* root = CopyChessboardThread(own.m_pThreadRootBoard ? own.m_pThreadRootBoard : m_pBoard, i == 0);
    if (!root) return 0;
    TChessboard& slot = root->m_pStack->m_pBoards[m_nNodePlies];
    slot = *child;
    slot.m_pStack = root->m_pStack;
    if (m_bStopping) {
        FreeRoot(root);
        return 0;
    }
    m_arMoveRoots[i] = root;
    m_arMoveNodes[i] = &slot;
    m_arMoveInfos[i] = &root->m_pStack->m_threadInfo;
    m_nMoveCount = moveCount;

    // The parameter block, the move's promise and future, and the completion block its thread
    // reports to are made together, and running out of memory is counted and the whole tried
    // again: a failure that escaped here would leak the parameter block and end the node's
    // search with the exception, where the stack copy made above shows there is memory to go
    // on. The per-move objects are made at the start, not with the scheduler, since a
    // scheduler is made at every node of the scheduler levels and most of its move slots never
    // start a thread.
    TScheduledThreadBlock* block = RetryOnBadAlloc([&] {
        auto made = std::make_unique<TScheduledThreadBlock>(this, i, moveCount);
        std::promise<bool> promise;
        std::future<bool> future = promise.get_future();
        auto completion = std::make_unique<ThreadCreator::ThreadNotificationData>(1);
        m_arMovePromises[i] = std::move(promise);
        m_arMoveFutures[i] = std::move(future);
        m_arMoveBlocks[i] = std::move(completion);
        return made.release();
    });
    m_nRunning.fetch_add(1);
    s_nCreatedThreads.fetch_add(1);
    m_nLastStarted = i;
    m_arMoveThreadIds[i] = 0;
    ThreadCreator::ThreadData* entry = nullptr;
    try {
        entry = ThreadCreator::CreateThread(*m_arMoveBlocks[i], &TScheduler::ScheduledThread,
                                            block, true, "StartScheduledThread");
    } catch (const std::exception&) {
        // The registry gave up after its bounded retries: the move is not scheduled.
        m_nRunning.fetch_sub(1);
        s_nCreatedThreads.fetch_sub(1);
        m_arMoveBlocks[i].reset();
        m_arMoveNodes[i] = nullptr;
        m_arMoveInfos[i] = nullptr;
        m_arMoveRoots[i] = nullptr;
        FreeRoot(root);
        delete block;
        return 0;
    }
    const uint64_t id = ThreadIdWord(entry->id);
    s_nStartedThreads.fetch_add(1);
    m_arMoveThreadIds[i] = id;
    block->threadId = id;
    m_arNotStarted[i] = 0;
    block->started.store(1, std::memory_order_release);
    return id;
}

uint32_t TChessboard::TScheduler::ScheduledThread(void* argument)
{
    auto* block = static_cast<TScheduledThreadBlock*>(argument);
    while (!block->started.load(std::memory_order_acquire)) std::this_thread::yield();
    TScheduler& scheduler = *block->scheduler;
    const uint8_t i = block->move;
    TChessboard& n = *scheduler.m_arMoveNodes[i];
    TThreadInfo& info = n.GetThreadInfo();
    const TChessboard* top = &n;
    while (top->m_pParent) top = top->m_pParent;
    info.m_pSearchRootBoard = const_cast<TChessboard*>(top);

    signed char result = 0;
    std::exception_ptr failure;
    try {
        // The window of the strict edge fallback is that of the node the move was made in, as
        // for a move the node searches itself: a move handed to a scheduled thread gets the
        // search the node would give it, so that its verdict does not depend on which thread
        // takes it (the node after the move, one ply further on, would shift the window by a
        // ply at both of its bounds).
        const TChessboard& w = *scheduler.m_pBoard;
        const bool window = w.m_nPliesLeft >= 17 && w.m_nTaskPlies - w.m_nPliesLeft <= 9 &&
                            w.m_byMode <= 1 && g_arDistFromEdge64[w.BlackKingSquare()] == 0 &&
                            (!(w.m_nSpecialHeuristics & TChessboard::SH_KEEPKINGONTHEEDGE) ||
                             !info.m_bKeepKingOnEdgeStrict);
        result = g_bOptionLogMoves ? BlackMovesWithStrictEdgeFallback<true, 0>(n, info, window)
                                   : BlackMovesWithStrictEdgeFallback<false, 0>(n, info, window);
    } catch (const TDepthAndCode& pair) {
        scheduler.m_shExceptionDepth = pair.first;
        scheduler.m_cExceptionCode = pair.second;
        result = -3;
    } catch (...) {
        failure = std::current_exception();
        result = 0;
    }
    // A move whose search this thread left for a next-move request aimed above it was not
    // searched whole: its answer is no verdict, and the node takes it as unproven (-1), as it
    // takes a move it skipped on such a request.
    if (mate_search::LeftForNextMove(info)) result = -1;
    // A move the node skipped on a next-move request keeps its result (-1).
    if (!scheduler.m_arFinished[i].load()) scheduler.m_arMoveResults[i] = result;
    const uint8_t stopReason = info.m_nStopReason;
    if (result == 1) scheduler.m_nMatingMove = (uint8_t)(i + 1);
    {
        std::lock_guard<std::recursive_mutex> lock(scheduler.m_cs);
        // The move's node keeps its repetition mark in its own entry: the black level writes
        // it there when it answers -3, and the node reads it there, one ply below itself. The
        // entry one ply below the move's node holds only the mark of its last White reply.
        scheduler.m_arRepetitionDepth[i] = RepetitionMark(info, n.m_nPliesLeft);
        scheduler.m_arMoveFailures[i] = failure;
        scheduler.m_arFinished[i] = 1;
        std::fill(info.m_arCurMoveIndex, info.m_arCurMoveIndex + TThreadInfoState::PLIES, 0xFF);
        std::fill(info.m_arCurMoveIndex2, info.m_arCurMoveIndex2 + TThreadInfoState::PLIES, 0xFF);
        std::fill(info.m_arMoveCount, info.m_arMoveCount + TThreadInfoState::PLIES, 0);
        std::fill(info.m_arMoveList, info.m_arMoveList + TThreadInfoState::PLIES, nullptr);
        // The capture records that follow the move lists keep their values: only the move
        // makers of this record's own thread write and read them along its line, the thread
        // has ended, and the record goes with the move's copy when the scheduler is destroyed.
        std::this_thread::yield();
        scheduler.m_nRunning.fetch_sub(1);
        s_nCreatedThreads.fetch_sub(1);
        if (stopReason)
            std::atomic_ref<uint8_t>(scheduler.m_pBoard->GetThreadInfo().m_nStopReason).store(1);
    }
    scheduler.m_arMovePromises[i].set_value(true);
    delete block;
    return 0;
}

// --- Waiting for a move ---

void TChessboard::TScheduler::NextMoveCheck(uint8_t i, bool markSkipped)
{
    TProblem& problem = *m_pBoard->m_pProblem;
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) != 2) return;
    const TThreadInfo* info = m_arMoveInfos[i];
    const int16_t thread = info ? info->m_shThreadId : m_pBoard->GetThreadInfo().m_shThreadId;
    problem.LockStop();
    const int16_t target = problem.m_shStopThread.load(std::memory_order_relaxed);
    const bool forNode = problem.m_nStopLevel.load(std::memory_order_relaxed) == 2 &&
                         (target == TProblem::ALL_THREADS || target == thread) &&
                         problem.m_nRequestDepth == MadeOdd(m_nNodePlies);
    if (forNode) {
        if (markSkipped && !m_arFinished[i].load()) {
            // The skipped move's thread is cut so that it ends; its result stays -1.
            m_arMoveResults[i] = -1;
            m_arFinished[i] = 1;
            SetMoveRunState(i, 2);
        }
        problem.m_shStopThread.store(problem.m_shSavedStopThread, std::memory_order_relaxed);
        problem.m_nStopLevel.store(problem.m_nSavedStopLevel, std::memory_order_relaxed);
    }
    problem.UnlockStop();
}

void TChessboard::TScheduler::RethrowMoveFailure(uint8_t i)
{
    std::exception_ptr failure;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        failure = m_arMoveFailures[i];
    }
    if (failure) std::rethrow_exception(failure);
}

signed char TChessboard::TScheduler::WaitForScheduledThread(uint8_t i)
{
    if (m_arFinished[i].load()) {
        RethrowMoveFailure(i);
        return m_arMoveResults[i].load();
    }
    // As with every set insertion of the scheduler, running out of memory is counted and the
    // insertion tried again: the move's thread is started, and its result is to be collected.
    RetryOnBadAlloc([&] { m_setWaiting.insert(i); });
    const TThreadInfo& own = m_pBoard->GetThreadInfo();
    auto held = [&] { return m_bPaused || LoadState(own) == 1; };
    int32_t seconds = 0;
    for (;;) {
        while (held() && !IsStop(i)) SleepMs(10);
        seconds = GetSecondsForThread(i);
        if (!m_arMovePaused[i].load()) break;
        if (AnyMoveRunning()) PauseAllRunningThreads();
        std::unique_lock<std::recursive_mutex> lock(s_csPauseScheduledThread);
        if (!held() || IsStop(i)) {
            PauseScheduledThread(i, false, false);
            break;
        }
    }
    int64_t t0 = s_pfnNowMs();
    uint32_t slice = SliceMilliseconds(seconds);
    bool done = false;
    while (!done) {
        if (m_arMoveFutures[i].wait_for(std::chrono::milliseconds(slice)) == std::future_status::ready)
            break;
        if (m_arMoveResults[i].load() != -2) break;
        const uint32_t t = GetEffectiveDuration((uint64_t)t0, slice, MoveRunState(i));
        while (m_bPaused && !IsStop(i)) SleepMs(10);
        if (t + 30 < slice) {
            slice -= t;
            while (m_bPaused && !IsStop(i) && !done) {
                SleepMs(10);
                done = m_arMoveResults[i].load() != -2;
            }
            t0 = s_pfnNowMs();
            continue;
        }
        // The slice is used up.
        PauseScheduledThread(i, true, false);
        m_arSliceTime[i] += SliceTenths(seconds);
        if (m_arMoveResults[i].load() != -2) break;
        if (AnyMoveRunning()) PauseAllRunningThreads();
        NextMoveCheck(i, true);
        return -2;
    }
    while (!m_arFinished[i].load()) std::this_thread::yield();
    if (AnyMoveRunning()) PauseAllRunningThreads();
    NextMoveCheck(i, false);
    m_setWaiting.erase(i);
    RethrowMoveFailure(i);
    const signed char code = m_cExceptionCode.load();
    const int16_t depth = m_shExceptionDepth.load();
    if (code != -2 && depth >= (int16_t)m_nNodePlies) throw TDepthAndCode{depth, code};
    return m_arMoveResults[i].load();
}

// --- Pausing and resuming ---

bool TChessboard::TScheduler::PauseScheduledThread(uint8_t i, bool pause, bool restore)
{
    std::unique_lock<std::recursive_mutex> outer(s_csPauseScheduledThread);
    if (m_arFinished[i].load()) return false;
    if (!restore)
        while (m_bPausing) {
            outer.unlock();
            std::this_thread::yield();
            outer.lock();
        }
    std::unique_lock<std::recursive_mutex> lock(m_cs);
    if (m_arFinished[i].load()) return false;
    if (pause && restore) m_arSavedPaused[i] = m_arMovePaused[i].load();
    bool othersRunning = false;
    for (uint8_t j = 0; j < m_nMoveCount && !othersRunning; ++j)
        othersRunning = j != i && IsMoveRunning(j);
    bool result = false;
    if (pause || !restore) {
        if (m_bStopping) return false;
        // A refused resume is not passed down either: resuming the deeper scheduler of a move
        // that stays paused would let two of this scheduler's moves search at once.
        if (!pause && othersRunning) return false;
        m_arMovePaused[i] = pause ? 1 : 0;
        SetMoveRunState(i, pause ? 1 : 0);
        result = !pause;
    } else {
        m_arMovePaused[i] = m_arSavedPaused[i] || othersRunning ? 1 : 0;
        if (m_bStopping) return false;
        SetMoveRunState(i, m_arMovePaused[i] ? 1 : 0);
        result = !m_arMovePaused[i];
        // A move that stays paused keeps its deeper scheduler paused: resumed, that scheduler
        // would restart its own running move below this paused one, and beside the move this
        // scheduler resumes next two of its moves would search at once; nor would anything
        // watch the deeper move's slices, since their waiter, this move's thread, sleeps paused.
        if (!result) return false;
    }

    // The pause or resume goes down to the nearest deeper scheduler of the move's thread.
    TScheduler* handled = nullptr;
    if (m_arMoveInfos[i]) {
        TThreadInfo& info = *m_arMoveInfos[i];
        std::unique_lock<std::recursive_mutex> map(info.m_csThreadInfo, std::defer_lock);
        for (unsigned failures = 0; !map.try_lock(); ++failures) {
            if (m_bStopping) return result;
            if (failures >= 4000) std::this_thread::yield();
        }
        const auto it = info.m_mapSchedulers.find(MadeOdd(m_nNodePlies));
        if (it != info.m_mapSchedulers.end() && it != info.m_mapSchedulers.begin())
            handled = std::prev(it)->second;
        map.unlock();
        if (handled) handled->PauseScheduler(pause);
    }

    // A pause also holds every child scheduler. The children lock is let go around each call,
    // and a set that changed meanwhile is walked again from its first child. The change count
    // tells it without a copy of the set: a copy could run out of memory in the middle of a
    // pause, and the set's own iterator stays valid while nothing was inserted or erased. No
    // child goes while the walk runs: a child's destructor leaves the set under the pause lock,
    // which the walk holds.
    if (pause && !m_bStopping) {
        for (bool restart = true; restart;) {
            restart = false;
            std::unique_lock<std::recursive_mutex> children(m_csChildren);
            const uint64_t changes = m_nChildrenChanges;
            for (auto it = m_setChildren.begin(); it != m_setChildren.end(); ++it) {
                TScheduler* child = *it;
                if (child == handled) continue;
                children.unlock();
                child->PauseScheduler(true);
                children.lock();
                if (m_nChildrenChanges != changes) {
                    restart = true;
                    break;
                }
            }
        }
    }
    return result;
}

void TChessboard::TScheduler::PauseAllRunningThreads()
{
    std::lock_guard<std::recursive_mutex> lock(s_csPauseScheduledThread);
    for (uint8_t j = 0; j < m_nMoveCount; ++j)
        if (IsMoveRunning(j)) PauseScheduledThread(j, true, false);
}

void TChessboard::TScheduler::RecordTime(int64_t* times)
{
    for (int j = 7; j > 0; --j) times[j] = times[j - 1];
    times[0] = s_pfnNowMs();
}

bool TChessboard::TScheduler::PauseScheduler(bool pause)
{
    std::lock_guard<std::recursive_mutex> lock(s_csPauseScheduledThread);
    if (pause == m_bPaused.load()) return false;
    m_bPausing = true;
    if (pause) m_bPaused = true;
    bool resumed = false;
    for (int j = 0; j < MOVES && !resumed; ++j) {
        if (IsMoveStarted((uint8_t)j)) {
            if (!m_arFinished[j].load()) resumed = PauseScheduledThread((uint8_t)j, pause, true);
        } else if (m_arMoveInfos[j]) {
            SetMoveRunState((uint8_t)j, pause ? 1 : 0);
        }
    }
    if (pause) {
        RecordTime(m_arPauseTimes);
    } else {
        RecordTime(m_arResumeTimes);
        m_bPaused = false;
    }
    m_bPausing = false;
    return resumed;
}

uint32_t TChessboard::TScheduler::GetEffectiveDuration(uint64_t t0u, uint32_t slice,
                                                       uint8_t runState)
{
    int64_t P[8], R[8];
    {
        std::lock_guard<std::recursive_mutex> lock(s_csPauseScheduledThread);
        std::copy(m_arPauseTimes, m_arPauseTimes + 8, P);
        std::copy(m_arResumeTimes, m_arResumeTimes + 8, R);
    }
    const int64_t t0 = (int64_t)t0u;
    if (R[0] <= t0) {
        if (P[0] < R[0]) return slice;
        if (P[0] == R[0]) return runState ? 0 : slice;
        return P[0] > t0 ? (uint32_t)(P[0] - t0) : 0;
    }
    const bool running = R[0] > P[0] || (R[0] == P[0] && runState == 0);
    int64_t sum = 0;
    // Adds the part of [a, b] after t0; true when the walk ends there.
    auto add = [&](int64_t a, int64_t b) {
        sum += std::max<int64_t>(0, b - std::max(a, t0));
        return a <= t0;
    };
    if (running) {
        bool ended = add(R[0], s_pfnNowMs());
        for (int j = 1; j < 8 && !ended; ++j) ended = add(R[j], P[j - 1]);
        if (!ended) add(t0, P[7]);
    } else {
        for (int j = 0; j < 8; ++j)
            if (add(R[j], P[j])) break;
    }
    return (uint32_t)sum;
}

// --- Stopping ---

bool TChessboard::TScheduler::IsStop(uint8_t i) const
{
    TProblem& problem = *m_pBoard->m_pProblem;
    if (const TThreadInfo* info = m_arMoveInfos[i]) {
        if (LoadState(*info) > 1) return true;
        if (StopBlockHolds(problem, info->m_shThreadId)) return true;
    }
    const TThreadInfo& own = m_pBoard->GetThreadInfo();
    return LoadState(own) > 1 || StopBlockHolds(problem, own.m_shThreadId);
}

void TChessboard::TScheduler::StopAllThreads(bool wait)
{
    m_bStopping = true;
    for (int j = 0; j < MOVES; ++j) {
        if (!IsMoveStarted((uint8_t)j) || m_arFinished[j].load() || !m_arMoveInfos[j]) continue;
        TThreadInfo& info = *m_arMoveInfos[j];
        std::atomic_ref<uint8_t>(info.m_nSchedulerCuts).fetch_add(1);
        StoreState(info, 2);
        std::lock_guard<std::recursive_mutex> map(info.m_csThreadInfo);
        const auto it = info.m_mapSchedulers.find(MadeOdd(m_nNodePlies));
        if (it == info.m_mapSchedulers.end()) continue;
        for (auto deeper = it; deeper != info.m_mapSchedulers.begin();) {
            --deeper;
            deeper->second->StopAllThreads(true);
        }
        info.m_mapSchedulers.erase(it);
    }
    if (!wait) return;
    for (int j = 0; j < MOVES; ++j) {
        if (!IsMoveStarted((uint8_t)j) || !m_arMoveInfos[j]) continue;
        if (!m_arFinished[j].load()) {
            TThreadInfo& info = *m_arMoveInfos[j];
            std::atomic_ref<uint8_t>(info.m_nSchedulerCuts).fetch_add(1);
            StoreState(info, 2);
        }
        if (m_arMoveFutures[j].valid()) m_arMoveFutures[j].wait();
    }
}

TChessboard::TScheduler::~TScheduler()
{
    m_bStopping = true;
    if (m_pBoard && m_pBoard->m_pStack) {
        TThreadInfo& own = m_pBoard->GetThreadInfo();
        std::lock_guard<std::recursive_mutex> map(own.m_csThreadInfo);
        const auto it = own.m_mapSchedulers.find(MadeOdd(m_nNodePlies));
        if (it != own.m_mapSchedulers.end() && it->second == this) own.m_mapSchedulers.erase(it);
    }
    // A pause or resume that found this scheduler in the map finishes before it goes away.
    { std::lock_guard<std::recursive_mutex> gate(s_csPauseScheduledThread); }
    while (m_bPausing) std::this_thread::yield();
    for (;;) {
        StopAllThreads(true);
        if (m_nRunning.load() == 0) break;
        SleepMs(1);
    }
    // Collects every move thread (the blocks join them), then frees the copies.
    for (int j = 0; j < MOVES; ++j) {
        m_arMoveBlocks[j].reset();
        FreeRoot(m_arMoveRoots[j]);
    }
    if (m_pParent) {
        // Under the pause lock: a parent's walk over its children never meets a freed child.
        std::lock_guard<std::recursive_mutex> gate(s_csPauseScheduledThread);
        std::lock_guard<std::recursive_mutex> lock(m_pParent->m_csChildren);
        if (m_pParent->m_setChildren.erase(this)) ++m_pParent->m_nChildrenChanges;
    }
}
