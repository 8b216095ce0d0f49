#pragma once
// The spawner of a forced-mate split and the procedure of its level threads, for any
// level-thread search: the engine makes them for its own (TChessboard::TFFMNodeSearch, in
// ffm_split.cpp); the split's tests make them for threads of their own.
//
// TThreadSearch gives `static bool Search(TThreadInfoForMultithreadingLevelsFFM&)`, the
// search of a released level thread (what it throws ends that thread as a failure, the
// unwinding pair apart), and `static TChessboard* CopyStack(const TChessboard&)`, the copy of
// the spawning node's stack a level thread searches on (std::bad_alloc, or std::runtime_error
// when the node array cannot be had: the split falls back to the serial search).

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "chess/forcedmate/ffm_split.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/threads/thread_registry.h"
#include "chess/util/cpu_count.h"
#include "chess/util/program_log.h"

namespace ffm_split {

// Counts the calling thread out of the running search threads for a scope.
struct TNotRunning {
    TNotRunning() { g_nMainThreadsRunning.fetch_sub(1); }
    ~TNotRunning() { g_nMainThreadsRunning.fetch_add(1); }
    TNotRunning(const TNotRunning&) = delete;
    TNotRunning& operator=(const TNotRunning&) = delete;
};

}  // namespace ffm_split

template <class TThreadSearch>
uint32_t TChessboard::FindMateMultithreadingLevelThreadProcFFMWith(void* record)
{
    return __FindMateMultithreadingLevelThreadProcFFMWith<TThreadSearch>(
        *static_cast<TThreadInfoForMultithreadingLevelsFFM*>(record));
}

template <class TThreadSearch>
uint32_t TChessboard::__FindMateMultithreadingLevelThreadProcFFMWith(TThreadInfoForMultithreadingLevelsFFM& record)
{
    // The registry's trampoline has found the thread's entry and reports its completion after
    // this returns.
    g_nMainThreadsRunning.fetch_add(1);
    struct TCounted {
        ~TCounted() { g_nMainThreadsRunning.fetch_sub(1); }
    } counted;
    while (record.m_cState.load() == -1) std::this_thread::yield();
    if (record.m_cState.load() == -2) return 1;
    record.m_cState.exchange(1);

    TChessboard& board = *record.m_pChessboard;
    TThreadInfo& info = board.GetThreadInfo();
    info.m_nHandOverMode = 3;
    info.m_pSharedCandidates = record.m_pSharedMoves;
    const TChessboard* top = &board;
    while (top->m_pParent) top = top->m_pParent;
    info.m_pSearchRootBoard = const_cast<TChessboard*>(top);

    bool result = false;
    info.m_nLeftForNextMoveDepth = 0;
    try {
        result = TThreadSearch::Search(record);
    } catch (const TDepthAndCode& pair) {
        record.m_thrown = pair;
        result = false;
    } catch (...) {
        // Not a verdict: the spawner stops the other threads and hands the failure on.
        record.m_pFailure = std::current_exception();
        result = false;
    }
    // Only a stop this thread raised against itself is withdrawn (the spawner raises it again
    // for its own thread): clearing the whole request would also drop a user's pause, a
    // next-move request or a stop meant for another thread.
    if (info.m_nStopReason) {
        record.m_bStopPending = true;
        WithdrawOwnStop(*board.m_pProblem, info.m_shThreadId);
        info.m_nStopReason = 0;
    }
    // A share left for a next-move request aimed above the thread's first node (one for this
    // thread alone, which the spawner never sees, or one served or withdrawn before the
    // spawner looks) is no verdict: the spawner takes it as unproven.
    if (mate_search::LeftForNextMove(info)) {
        record.m_bLeftForNextMove = true;
        result = false;
    }
    record.m_ushRepetitionDepth = mate_search::RepetitionMark(info, board.m_nPliesLeft);
    record.m_cResult.exchange(result ? 1 : 0);
    record.m_cState.exchange(0);
    return 1;
}

template <class TThreadSearch>
char TChessboard::__FindForcedMateSplitWith(unsigned char nMoves, TMove* moves, const TFFMSwitches& switches)
{
    constexpr char NOT_SPLIT = (char)0x80;
    using TRecordFFM = TThreadInfoForMultithreadingLevelsFFM;
    ffm_split::TNotRunning notRunning;
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const int16_t self = info.m_shThreadId;
    const uint16_t plies = m_nPliesLeft;

    // Nothing to split, a stop for this thread or all, or a cut of this thread by its
    // scheduler: the node gives up its moves then as at its first poll (no mate, nothing
    // stored), and threads started for an abandoned subtree would only search it in vain.
    if (nMoves == 0 || IsStopThread() || mate_search::SchedulerState(info) > 1) return 0;

    // The thread count, fixed by the moves, the threads per level and the original thread
    // count; the children's numbers must fit. A process at its thread limit refuses a start,
    // and the split then falls back to the serial search (below).
    const unsigned perLevel = info.m_nThreadsPerLevel;
    const unsigned orig = problem.GetOrigNumOfThreads();
    const unsigned n =
        FFMSplitThreadCount(nMoves, perLevel, orig, problem.m_bAuxMate, g_nThreads.load(std::memory_order_relaxed),
                            problem.m_bBruteForce);
    if (n == 0) return 0;
    const unsigned played = (unsigned)(m_nTaskPlies - plies) / 2;
    const int64_t first =
        FFMFirstChildNumber(self, perLevel, orig, played, problem.m_bAuxMate, problem.m_bBruteForce, n);
    if (!FFMChildNumbersFit(first, n)) return NOT_SPLIT;

    // The shared list, the records and the group's completion block.
    TSharedCandidateMoves shared;
    FillSharedList(shared, moves, nMoves);
    // Records or a completion block that cannot be had (std::bad_alloc) reach the caller.
    std::deque<TRecordFFM> records(n);
    auto block = std::make_unique<ThreadCreator::ThreadNotificationData>(n);
    // The threads collected so far, with room for the most a split makes: nothing is allocated
    // once the threads search.
    std::array<bool, ThreadCreator::ThreadNotificationData::MAX_THREADS> collected{};
    // A failure while starting: the threads already made end without searching; the block's
    // destructor collects them (it waits only for the threads it created).
    auto cancel = [&] {
        for (TRecordFFM& record : records) {
            signed char waiting = -1;
            record.m_cState.compare_exchange_strong(waiting, -2);
        }
        block.reset();
    };

    // A copy of the node stack, a record and a thread per child. No child searches before
    // all exist.
    for (unsigned i = 0; i < n; ++i) {
        TRecordFFM& record = records[i];
        const int16_t number = (int16_t)(first + i);
        // A copy that finds no memory (an allocation, or the node array the stack reports as
        // std::runtime_error "Cannot allocate memory") is no verdict: the node searches its
        // moves itself rather than failing, since the spawning thread can still search them on
        // its own stack, and a solve short of memory for one more stack is better served slower
        // than not at all.
        try {
            record.m_pRootChessboard = TThreadSearch::CopyStack(*this);
        } catch (const std::bad_alloc&) {
            cancel();
            return NOT_SPLIT;
        } catch (const std::runtime_error&) {
            cancel();
            return NOT_SPLIT;
        } catch (...) {
            cancel();
            throw;
        }
        // The child keeps the moves-log handle its copy inherited: a verdict it writes before its
        // first move line goes into this thread's file, and the file it opens at that line is
        // headed as a multithreading level's. The copy does not own the handle, so the child
        // never closes this thread's file.
        record.m_pChessboard = &PrepareLevelThreadNode(*this, *record.m_pRootChessboard, number);
        record.m_shThreadNumber = number;
        SetFFMRecordSwitches(record, switches);
        record.m_pSharedMoves = &shared;
        try {
            problem.SetParentThreadOf(self, number);
            // The engine's level threads run the forced-mate thread procedure, the tests' their own.
            ThreadCreator::TThreadProc procedure = &TChessboard::FindMateMultithreadingLevelThreadProcFFMWith<TThreadSearch>;
            if constexpr (std::is_same_v<TThreadSearch, TFFMNodeSearch>)
                procedure = &TChessboard::FindMateMultithreadingLevelThreadProcFFM;
            ThreadCreator::ThreadData* entry =
                ThreadCreator::CreateThread(*block, procedure, &record, true, "FindForcedMate_MultiThread");
            record.m_hThread = ThreadIdWord(entry->id);
            g_nFFMLevelThreadsStarted.fetch_add(1);
        } catch (const ThreadCreator::TStartRefused& e) {
            // The registry gave up starting a thread (the process is at its thread limit):
            // waiting for one without end could hang the solve, and failing it would lose a
            // search that this thread can make alone, so the node searches its moves itself.
            // Any other failure here (a lock of the parent-thread table that cannot be taken
            // is a std::system_error) is no refusal and reaches the caller.
            cancel();
            WriteLog("A forced-mate split searches its moves on its own thread: %s", e.what());
            return NOT_SPLIT;
        } catch (...) {
            cancel();
            throw;
        }
    }
    for (TRecordFFM& record : records) record.m_cState.exchange(1);

    // Supervision. Whatever leaves it, no child outlives the call: the children still
    // searching are stopped and collected first. They are stopped rather than waited for
    // because what they would find is thrown away with the failure: waiting would keep the
    // failed node (and its caller) until whole subtrees were searched for nothing.
    const unsigned depthIndex = std::min(played >= 1 ? played - 1 : 0u, 299u);
    // Each sibling is stopped under the depth's mutex, taken for that sibling alone, so that
    // the spawners of this depth use the stop block one at a time.
    auto stopRunning = [&](int skip) {
        std::recursive_mutex& depth = g_csFindMate_FindForcedMate_MultiThread_StopThreads[depthIndex];
        for (unsigned k = 0; k < n; ++k)
            if ((int)k != skip && records[k].m_cState.load() > 0 &&
                !StopLevelThread(problem, records[k].m_cState, records[k].m_shThreadNumber, self, false, &depth))
                return;
    };
    auto waitAll = [&] {
        for (const TRecordFFM& record : records) WaitUntilEnded(record.m_cState);
    };
    auto report = [&] { ReportLevelThreadNodes(problem, records, &TRecordFFM::m_pRootChessboard); };
    try {
        unsigned left = n;
        std::unique_lock<std::mutex> lock(block->oneMutex);
        // Each cycle scans for a finished thread and otherwise waits up to 1 ms for one. There is
        // no separate poll of the group's all-ended signal: a wait whose deadline has already
        // passed would only release and retake a lock, and the scan sees every ended thread. The
        // loop ends only once every thread is collected, so a clock set back cannot end it early.
        while (left > 0) {
            int j = -1;
            for (unsigned i = 0; i < n && j < 0; ++i)
                if (!collected[i] && block->entries[i] && block->entries[i]->completed.load() &&
                    records[i].m_cState.load() == 0)
                    j = (int)i;
            if (j < 0) {
                if (block->oneFinished.wait_for(lock, std::chrono::milliseconds(1)) == std::cv_status::timeout &&
                    HoldsStopFor(problem, self)) {
                    // A stop for this thread: each child still searching is stopped with it
                    // in turn, and the stop is aimed back at this thread. No depth mutex is
                    // taken: a spawner of this depth that holds it may be waiting for the very
                    // stop this thread was given to be withdrawn.
                    lock.unlock();
                    for (TRecordFFM& record : records)
                        if (record.m_cState.load() > 0 &&
                            !StopLevelThread(problem, record.m_cState, record.m_shThreadNumber, self, true))
                            break;
                    waitAll();
                    LogDroppedLevelThreadFailures(records);
                    report();
                    // The threads were cut: no verdict. The caller cannot always tell it from the
                    // block: a stop for an ancestor thread that came while a child held the lent
                    // stop is put back as the ancestor's (that thread's own split hands it down
                    // to this one again), and re-aiming it here would leave a stop for a thread
                    // that ends and that nobody clears. So the cut is the result.
                    return FFM_SPLIT_STOPPED;
                }
                continue;
            }
            collected[j] = true;
            signed char r = records[j].m_cResult.load();
            bool rethrow = false;
            TDepthAndCode pair{0, -2};
            for (const TRecordFFM& record : records)
                if (record.m_cState.load() == 0 && record.m_thrown.second != -2 &&
                    record.m_thrown.first >= (int16_t)plies) {
                    pair = record.m_thrown;
                    rethrow = true;
                    break;
                }
            if (r != 1)
                for (const TRecordFFM& record : records)
                    if (record.m_cState.load() == 0 && record.m_cResult.load() == 1) r = 1;
            if (rethrow || r == 1 || records[j].m_pFailure) {
                lock.unlock();
                stopRunning(j);
                waitAll();
                // A failure is rethrown only where it leaves no answer: a proved mate or an
                // unwinding pair stands.
                if (rethrow || r == 1) LogDroppedLevelThreadFailures(records);
                else RethrowLevelThreadFailure(records);
                report();
                if (rethrow) throw pair;
                return 1;
            }
            --left;
        }
        // Every thread ended without a mate: the threads store only 1 or 0 (the thread
        // procedure), so the result is 0 and no repetition depth is passed up.
        lock.unlock();
        RethrowLevelThreadFailure(records);
        report();
        for (const TRecordFFM& record : records)
            if (record.m_bStopPending) {
                SelfStopThread(1);
                break;
            }
        for (const TRecordFFM& record : records)
            if (record.m_bLeftForNextMove) return FFM_SPLIT_LEFT;
        return 0;
    } catch (const TDepthAndCode&) {
        throw;  // the children have ended
    } catch (...) {
        stopRunning(-1);
        waitAll();
        throw;
    }
}
