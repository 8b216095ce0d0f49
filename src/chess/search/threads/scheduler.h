#pragma once
// The time-slice scheduler of a White-to-move node: each of White's moves is searched on a
// scheduled thread of its own, on a copy of the node stack; only one of them runs at a time,
// a move whose slice runs out is paused in place and resumed later.

#include <atomic>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <set>

#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_registry.h"

struct TChessboard::TScheduler {
    static constexpr int MOVES = 248;

    // Milliseconds of a monotonic clock. Deadlines and the paused time are measured with it;
    // tests put a clock of their own in its place.
    using TClock = int64_t (*)();
    static TClock s_pfnNowMs;
    static int64_t SteadyNowMs();

    // Slices by table index (seconds; a secondary 0 or -1 is a short slice, see
    // GetSecondsForThread) and the multiplier of the secondary slice for leading moves.
    static const int16_t s_arSchedulerLevelPrimaryTime[9];
    static const int16_t s_arSchedulerLevelSecondaryTime[9];
    static const signed char s_arMultiplierForNonconservativeScheduler[9];
    static constexpr int16_t s_nPrimaryTimeForCustomScheduler = 6;
    static constexpr int16_t s_nSecondaryTimeForCustomScheduler = 2;
    // Scheduled threads alive in the whole program (limited by g_nMaxSchedulerThreads).
    static std::atomic<uint32_t> s_nCreatedThreads;
    // Scheduled threads started since the program began (for tests and measurements).
    static std::atomic<uint64_t> s_nStartedThreads;
    // Serializes the starting, pausing and resuming of scheduled threads of all schedulers.
    static std::recursive_mutex s_csPauseScheduledThread;
    // Serializes diagnostic writes of the schedulers of all threads (none writes any at present).
    static std::recursive_mutex s_csLog;

    // An ordinary scheduler; `parent` is the scheduler of the nearest enclosing scheduler
    // level of this thread tree (or null), `preferred` the leading moves the ordering marked.
    TScheduler(TChessboard* board, TScheduler* parent, uint8_t preferred);
    // A custom scheduler for a node below the scheduler levels: always active; the first
    // `customBound` moves keep the custom secondary slice.
    TScheduler(TChessboard* board, TScheduler* parent, uint8_t preferred, uint8_t customBound);
    // Stops every move thread (and the schedulers below them), collects them and frees their
    // node stacks.
    ~TScheduler();
    TScheduler(const TScheduler&) = delete;
    TScheduler& operator=(const TScheduler&) = delete;

    void Init(TChessboard* board, TScheduler* parent, uint8_t preferred);
    void OnChildSchedulerCreated(TScheduler* child);

    // Starts move i, whose position the caller made in `child`. Returns the thread's id, or 0
    // when it was not started: `limitReached` tells that the limit of scheduled threads was
    // the cause (the caller then searches the move itself).
    uint64_t StartScheduledThread(TChessboard* child, uint8_t i, uint8_t moveCount,
                                  bool& limitReached);
    // Gives move i its slice: its result, or -2 when the slice ran out (the move is then
    // paused). Throws the stop pair a move thread caught for this node or above.
    signed char WaitForScheduledThread(uint8_t i);
    // The move to wait for next, or -1: start the next move in order (or nothing is left).
    int16_t GetMoveToAnalyze(bool mayStartNew);
    // Move i's slice in seconds; 0 and -1 stand for 300 ms and 100 ms.
    int32_t GetSecondsForThread(uint8_t i) const;
    static uint32_t SliceMilliseconds(int32_t seconds);
    // A new root board with a copy of this thread's node stack for a move thread; null when
    // memory runs out.
    TChessboard* CopyChessboardThread(TChessboard* root, bool firstMove);

    // Pausing and resuming one move (`restore`: as part of a pause or resume of the whole
    // scheduler); true when the move's thread is running afterwards.
    bool PauseScheduledThread(uint8_t i, bool pause, bool restore);
    void PauseAllRunningThreads();
    // Pausing or resuming the whole scheduler and the schedulers below it; true when a move's
    // thread was resumed.
    bool PauseScheduler(bool pause);
    // The milliseconds since t0 during which the scheduler was not paused (at most `slice`
    // when it ran throughout).
    uint32_t GetEffectiveDuration(uint64_t t0, uint32_t slice, uint8_t runState);
    // Whether move i's thread is to stop: its scheduler cut it, or a stop (or a next-move
    // request beyond the stipulation) addresses it or the node's own thread.
    bool IsStop(uint8_t i) const;
    void StopAllThreads(bool wait);

    // The procedure of a scheduled thread; its argument is the start block of its move.
    static uint32_t ScheduledThread(void* block);

    // A move that was started, is not paused and has not finished.
    bool IsMoveRunning(uint8_t i) const;
    bool IsMoveStarted(uint8_t i) const { return m_arNotStarted[i].load() == 0; }
    // The run state of move i's thread (0 run, 1 paused, 2 stopped); 0 without a node.
    uint8_t MoveRunState(uint8_t i) const;
    void SetMoveRunState(uint8_t i, uint8_t state);

    std::recursive_mutex m_cs;
    TChessboard* m_pBoard = nullptr;
    TScheduler* m_pParent = nullptr;
    std::set<TScheduler*> m_setChildren;
    std::recursive_mutex m_csChildren;
    // Insertions into and erasures from the children set (under the children lock), by which a
    // walk over the children sees that the set changed while it let the lock go.
    uint64_t m_nChildrenChanges = 0;
    uint16_t m_nNodePlies = 0;
    uint16_t m_nTaskPlies = 0;
    uint8_t m_nMoveCount = 0;
    std::atomic<uint8_t> m_nRunning{0};
    std::atomic<uint8_t> m_nMatingMove{0};
    uint8_t m_nLastStarted = 0;
    uint8_t m_nSchedulerLevels = 0;
    uint8_t m_nCustomBound = 0;
    uint8_t m_nMultithreadingLevels = 0;
    bool m_bActive = false;
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bPaused{false};
    std::atomic<bool> m_bPausing{false};
    uint8_t m_nLeadingChecks = 0;
    uint8_t m_nPreferredMoves = 0;
    int64_t m_arPauseTimes[8] = {};   // newest first
    int64_t m_arResumeTimes[8] = {};  // newest first
    std::set<uint8_t> m_setWaiting;

    // Per move, indexed by its place in the search order.
    TChessboard* m_arMoveRoots[MOVES] = {};  // owned, with their node stacks
    uint64_t m_arMoveThreadIds[MOVES] = {};
    std::future<bool> m_arMoveFutures[MOVES];
    std::promise<bool> m_arMovePromises[MOVES];
    std::unique_ptr<ThreadCreator::ThreadNotificationData> m_arMoveBlocks[MOVES];
    std::atomic<uint8_t> m_arNotStarted[MOVES];
    std::atomic<uint8_t> m_arMovePaused[MOVES];
    std::atomic<uint8_t> m_arFinished[MOVES];
    uint8_t m_arSavedPaused[MOVES] = {};
    TChessboard* m_arMoveNodes[MOVES] = {};
    // The thread record of the move's stack, taken when the move starts: the scheduler reads it
    // here, never through its node's board, which the move's thread overwrites as it searches.
    TThreadInfo* m_arMoveInfos[MOVES] = {};
    std::atomic<signed char> m_arMoveResults[MOVES];
    uint32_t m_arSliceTime[MOVES] = {};  // tenths of a second
    std::atomic<uint16_t> m_arRepetitionDepth[MOVES];
    // The failure (any exception but the unwinding pair) that ended a move's thread, written
    // under m_cs as the move is marked finished; the wait for the move rethrows it, for a
    // failed search is no verdict.
    std::exception_ptr m_arMoveFailures[MOVES];
    std::atomic<int16_t> m_shExceptionDepth{0};
    std::atomic<signed char> m_cExceptionCode{-2};

private:
    void RecordTime(int64_t* times);
    void NextMoveCheck(uint8_t i, bool markSkipped);
    // Rethrows the failure that ended move i's thread, if any (read under m_cs).
    void RethrowMoveFailure(uint8_t i);
    bool AnyMoveRunning() const;
    // The node's table index and whether it lies inside the scheduler levels.
    int TableIndex(bool& inLevels) const;
};

extern uint32_t g_nMaxSchedulerThreads;
