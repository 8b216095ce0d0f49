#pragma once
// The multithreading levels of the mate search: a White-to-move node hands its sorted moves to
// level threads, each on a copy of the node stack, which take them one at a time from a shared
// list; and the numbering of their thread ids.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/shared_move_list.h"
#include "chess/util/program_log.h"

// One record per level thread, owned by the spawner; it never moves while its thread runs.
struct TChessboard::TThreadInfoForMultithreadingLevels {
    TThreadInfoForMultithreadingLevels() = default;
    ~TThreadInfoForMultithreadingLevels();
    TThreadInfoForMultithreadingLevels(const TThreadInfoForMultithreadingLevels&) = delete;
    TThreadInfoForMultithreadingLevels& operator=(const TThreadInfoForMultithreadingLevels&) = delete;

    TChessboard* m_pRootBoard = nullptr;  // owned, with its node stack
    TChessboard* m_pBoard = nullptr;      // the copy of the spawning node in that stack
    // 1 mate, 0 none (also after an error), negative special results; -2 none yet.
    std::atomic<signed char> m_cResult{-2};
    std::atomic<uint16_t> m_shRepetitionDepth{0};
    // -1 created, -2 cancelled, 1 released, 2 searching, 0 finished. Published last.
    std::atomic<signed char> m_cState{-1};
    std::atomic<bool> m_bSelfStopped{false};
    uint64_t m_nThreadHandle = 0;
    bool m_bLog = false;
    int32_t m_nMode = 0;
    int16_t m_shThreadId = -1;
    bool m_bAdditionalId = false;  // the id came from the problem's additional ids
    TSharedCandidateMoves* m_pShared = nullptr;
    int16_t m_shExceptionDepth = 0;
    signed char m_cExceptionCode = -2;  // -2 none
    // The failure (any exception but the unwinding pair) that ended the thread's search; the
    // spawner rethrows it once every thread has ended, for a failed search is no verdict.
    std::exception_ptr m_pFailure;
};

// One recursive mutex per full move of the tree: the spawners of one depth stop their sibling
// threads (after a mate or an unwinding) one at a time. A spawner that is asked to stop itself
// takes none: it may be lent the stop by a spawner above that holds its own depth's mutex.
extern std::recursive_mutex g_csFindMate_WhiteMoves_MultiThread_StopThreads[300];
// Level threads of the mate search's splits alive in the program, and how many may live at
// once (further splits fall back to the serial search). The bound is there because splits
// nest: every thread of a split at one multithreading level splits again at the next, and the
// additional splits of idle processors come on top, so the live threads grow as the thread
// count to the power of the levels (an auxiliary-mate split starts up to 64, two levels make
// 4,096). Each holds a copy of the node stack and a system thread; beyond the processors they
// only share them, and at the process's thread limit every further start would wait through
// the registry's retries before it gives up. The serial search of a split that gets no threads
// is the same search, so the bound changes no verdict.
extern std::atomic<int> g_nLevelThreadsAlive;
// Level threads started since the program began (for tests and measurements).
extern std::atomic<uint64_t> g_nLevelThreadsStarted;
int LevelThreadBudget();

// Level threads taken from the budget for one split, given back when it ends. Take asks for
// `wanted` and gets all of them, or what is spare when at least two are; false (nothing
// taken) when fewer than two are spare.
class CLevelThreadGrant {
public:
    CLevelThreadGrant() = default;
    CLevelThreadGrant(const CLevelThreadGrant&) = delete;
    CLevelThreadGrant& operator=(const CLevelThreadGrant&) = delete;
    ~CLevelThreadGrant() { g_nLevelThreadsAlive.fetch_sub((int)m_nThreads); }
    bool Take(unsigned wanted);
    unsigned Threads() const { return m_nThreads; }

private:
    unsigned m_nThreads = 0;
};

// The planned id of child i of a spawn: `parent` is the spawning thread's id, `perLevel` its
// threads-per-level setting, `k` the full moves played before the node (less one for an
// auxiliary-mate search), `m` the branching factor. -1 when the id would leave the range of
// planned ids (0 to 16,383; the additional ids lie above), so that no id is ever wrapped.
int16_t LevelThreadChildId(int16_t parent, unsigned perLevel, unsigned k, bool auxMate, unsigned m,
                           unsigned i);
// The first additional id lies above every planned one.
inline constexpr int16_t FIRST_ADDITIONAL_LEVEL_THREAD_ID = 16384;

// The stop block's helpers shared by the level splits of the mate search and of the forced-mate
// search (search/threads/level_threads.cpp).
struct TLevelStopRequest {
    uint8_t level = 0;
    int16_t target = TProblem::ALL_THREADS;
};
// The request in force, read under the stop block's spin byte.
TLevelStopRequest ReadStopRequest(TProblem& problem);
// Whether a stop aimed at exactly `thread` is in force: the level read as 3, then confirmed as a
// stop (3 or above) for that thread under the spin byte.
bool HoldsStopFor(TProblem& problem, int16_t thread);
// Whether `ancestor` started `thread` or one of its ancestors (the problem's parent table).
bool IsAncestorThreadOf(const TProblem& problem, int16_t ancestor, int16_t thread);
// Waits (backing off) while a level thread's state is above 0.
void WaitUntilEnded(const std::atomic<signed char>& state);
// Stops the level thread numbered `id` whose state is `state` through the stop block and waits
// until it has ended. The request in force when the stop was last placed is lent to it and
// put back afterwards; a request aimed at an unrelated thread is waited out, never
// overwritten, and so is a pause of all threads: the stop is lent only once the pause is
// lifted, so that no thread searches while paused. `self` is the spawner's number; with
// `overrideOwn` the spawner's own stop is the request lent. With `depthMutex` the stop is lent
// and put back under that mutex, which is let go while the spawner waits for another request
// (an unrelated thread's stop, a pause) to go. False when a stop of all threads came: the
// threads end by themselves.
bool StopLevelThread(TProblem& problem, const std::atomic<signed char>& state, int16_t id, int16_t self,
                     bool overrideOwn, std::recursive_mutex* depthMutex = nullptr);
// Stops, one after another, the threads of a mate-search split that still search (a sibling
// proved a mate, or the spawner must unwind), each with StopLevelThread under the mutex of the
// split's depth (an index into g_csFindMate_WhiteMoves_MultiThread_StopThreads).
void StopOtherThreads(TProblem& problem, std::deque<TChessboard::TThreadInfoForMultithreadingLevels>& records,
                      int16_t self, unsigned depthIndex);
// Rethrows the first failure, in creation order, left in a record of a split whose threads
// have all ended.
template <class TRecords>
void RethrowLevelThreadFailure(const TRecords& records)
{
    for (const auto& record : records)
        if (record.m_pFailure) std::rethrow_exception(record.m_pFailure);
}
// Once every thread of a split has ended, and before the records free their stacks, the
// progress hook gets each thread's node array (under the record's root board `rootBoard`) in
// creation order, with no board: the progress shown stays the spawning node's, not a finished
// thread's copy of it. The hook is read again before each call, as every single call site
// reads it at its call: whoever unsets it (an engine job that ends, a test) is done with its
// calls, and a hook read once would be called for every thread left after it was unset.
template <class TRecords, class TRecord>
void ReportLevelThreadNodes(const TProblem& problem, const TRecords& records, TChessboard* TRecord::*rootBoard)
{
    for (const auto& record : records) {
        const auto progress = TChessboard::ProgressCallbackFor(&problem);
        if (!progress) return;
        progress(nullptr, (record.*rootBoard)->m_pStack->m_pBoards);
    }
}
// The text of a level thread's failure ("unknown error" for an exception that is no
// std::exception).
std::string LevelThreadFailureText(const std::exception_ptr& failure);
// A split whose answer stands (a thread proved a mate, an unwinding pair is handed up, or the
// spawner was told to stop) drops its threads' failures: a thread that failed while being
// stopped lost only work the answer no longer needs, so the answer is given and each failure
// goes to the program log.
template <class TRecords>
void LogDroppedLevelThreadFailures(const TRecords& records)
{
    for (const auto& record : records)
        if (record.m_pFailure)
            WriteLog("A level thread failed after its split had its answer: %s",
                     LevelThreadFailureText(record.m_pFailure).c_str());
}
// What a split over level threads returns when a stop for the spawning thread cut its threads
// (beside 1 a mate, 0 none, the other negative verdicts, and 0x80 no thread started): no
// verdict, so the node stores nothing and ends.
inline constexpr signed char LEVEL_SPLIT_STOPPED = -127;
// Takes back a stop (level 3) this thread asked for itself, and nothing else.
void WithdrawOwnStop(TProblem& problem, int16_t self);
// Fills the shared list of a split with the spawning node's moves.
void FillSharedList(TSharedCandidateMoves& list, const TMove* moves, unsigned char count);
// A level thread's own root board, owning a copy of the spawning thread's node stack (throws
// std::bad_alloc or std::runtime_error "Cannot allocate memory").
TChessboard* CopyStackForLevelThread(const TChessboard& spawning);
// Links the copied stack under `root` to the spawning thread, numbers it and returns its copy of
// the spawning node, in the same slot.
TChessboard& PrepareLevelThreadNode(TChessboard& spawning, TChessboard& root, int16_t number);
