#pragma once
// The thread split of a forced-mate node: the record of one level thread, the six switches it
// carries across the thread boundary, what the level threads search, and the thread count and
// numbering rules. The spawner itself is one routine (forcedmate/ffm_split_impl.h, made for the
// engine's level-thread search in ffm_split.cpp); the template FindForcedMate_MultiThread only
// packs its switches and calls it.

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>

#include "chess/board/core/chessboard.h"
#include "chess/search/threads/shared_move_list.h"

// The compile-time switches of a forced-mate node that a split hands to its threads: move
// logging A (the node's WithMoveLog), quicker-mate depth class S (LookForQuickerMateDepth),
// register mode C (RegisterMode, 1 or 0), level L (FFMLevel), other-heuristics mode D
// (VerifyHeuristics), queen-move depth cap F (ExtraStep).
struct TChessboard::TFFMSwitches {
    bool A;
    int16_t S;
    signed char C;
    uint8_t L;
    signed char D;
    bool F;
    friend bool operator==(const TFFMSwitches&, const TFFMSwitches&) = default;
};
using TFFMSwitches = TChessboard::TFFMSwitches;

// One level thread of a forced-mate split, owned by the spawner; it never moves while its
// thread runs.
struct TChessboard::TThreadInfoForMultithreadingLevelsFFM {
    TThreadInfoForMultithreadingLevelsFFM() = default;
    ~TThreadInfoForMultithreadingLevelsFFM();
    TThreadInfoForMultithreadingLevelsFFM(const TThreadInfoForMultithreadingLevelsFFM&) = delete;
    TThreadInfoForMultithreadingLevelsFFM& operator=(const TThreadInfoForMultithreadingLevelsFFM&) = delete;

    TChessboard* m_pRootChessboard = nullptr;  // owned, with its node stack
    TChessboard* m_pChessboard = nullptr;      // the copy of the spawning node in that stack
    std::atomic<signed char> m_cResult{-2};    // 1 mate, 0 none (also after an error); -2 none yet
    uint16_t m_ushRepetitionDepth = 0;
    // -1 waiting, 1 released or running, -2 cancelled, 0 finished.
    std::atomic<signed char> m_cState{-1};
    bool m_bStopPending = false;  // the thread withdrew a stop it had raised against itself
    bool m_bLeftForNextMove = false;  // the thread left its share for a next-move request
    uint32_t m_dwThreadId = 0;  // stays 0: nothing writes or reads it (the id is m_hThread)
    uint64_t m_hThread = 0;     // the started thread's id (its pthread_t), once it exists
    int16_t m_shThreadNumber = -1;
    TSharedCandidateMoves* m_pSharedMoves = nullptr;
    std::pair<int16_t, signed char> m_thrown{0, -2};  // -2: none caught
    // The failure (any exception but the unwinding pair) that ended the thread's search; the
    // spawner rethrows it once every thread has ended, for a failed search is no verdict.
    std::exception_ptr m_pFailure;
    // The switches of the node the thread runs.
    bool m_bLogMoves = false;
    int16_t m_shLookForQuickerMateDepth = -9;
    signed char m_cRegisterMode = 1;
    uint8_t m_ucLevel = 0;
    signed char VerifyHeuristics = -1;
    bool m_bExtraStep = false;

};

// The six switches of a record as one value (the split's tests compare them), and the record's
// switches written from one (the spawner fills each record so). Free functions: the record is a
// plain structure with no operations of its own.
inline TFFMSwitches FFMRecordSwitches(const TChessboard::TThreadInfoForMultithreadingLevelsFFM& record)
{
    return {record.m_bLogMoves, record.m_shLookForQuickerMateDepth, record.m_cRegisterMode,
            record.m_ucLevel, record.VerifyHeuristics, record.m_bExtraStep};
}
inline void SetFFMRecordSwitches(TChessboard::TThreadInfoForMultithreadingLevelsFFM& record,
                                 const TFFMSwitches& s)
{
    record.m_bLogMoves = s.A;
    record.m_shLookForQuickerMateDepth = s.S;
    record.m_cRegisterMode = s.C;
    record.m_ucLevel = s.L;
    record.VerifyHeuristics = s.D;
    record.m_bExtraStep = s.F;
}

// The engine's level-thread search: the grid node the record's switches name, on the record's
// node, with the budget 32767 (std::runtime_error for a level, mode or class without a node);
// and the copy of the spawning node's stack a level thread searches on (std::bad_alloc when
// memory runs out, std::runtime_error "Cannot allocate memory" when its node array cannot be
// had).
struct TChessboard::TFFMNodeSearch {
    static bool Search(TThreadInfoForMultithreadingLevelsFFM& record);
    static TChessboard* CopyStack(const TChessboard& spawning);
};

// The number of level threads of a split: with the auxiliary-search flag min(threads, 255),
// else min(moves, perLevel) lowered to the problem's original thread count when that is at
// least 2; never above 64. In a brute-force pass at most 2, the numbering's fan-out there: with
// more, the blocks of sibling spawners would overlap, and a stop aimed at one thread would
// stop another that carries the same number, whose search would then report no mate.
unsigned FFMSplitThreadCount(unsigned nMoves, unsigned perLevel, unsigned origThreads, bool auxMate,
                             uint64_t threads, bool bruteForce);
// The number of the first child of a split made by thread `parent` at a node with `played`
// full moves before it, computed without wrapping: the children of the spawning threads of one
// depth get consecutive blocks of f numbers (f = 2 under brute force, else origThreads when it
// lies strictly between 1 and perLevel, else perLevel). With the auxiliary-search flag the
// split's count `threads` (FFMSplitThreadCount) is independent of the moves and may exceed
// perLevel, so f is at least that count: a smaller block would give two running threads of
// neighbouring spawners the same number. INT64_MAX when the series overflows.
int64_t FFMFirstChildNumber(int16_t parent, unsigned perLevel, unsigned origThreads, unsigned played,
                            bool auxMate, bool bruteForce, unsigned threads);
// Whether children first .. first + count - 1 have a place in the stop block's numbering (and
// stay below the ids of the additional level threads of the ordinary search).
bool FFMChildNumbersFit(int64_t first, unsigned count);

// What a forced-mate split returns when a stop for the spawning thread cut its threads (beside 1
// a mate, 0 none, 0x80 no thread started): no verdict, so the node stores nothing and ends.
inline constexpr char FFM_SPLIT_STOPPED = -1;
// What it returns when no thread mated and one left its share for a next-move request: that
// share was not searched whole, so the failure is no verdict either.
inline constexpr char FFM_SPLIT_LEFT = -2;

// One recursive mutex per full move of the tree, apart from the ordinary search's: the
// forced-mate spawners of one depth stop their sibling threads one at a time.
extern std::recursive_mutex g_csFindMate_FindForcedMate_MultiThread_StopThreads[300];

// Forced-mate level threads started since the program began (for tests and measurements).
extern std::atomic<uint64_t> g_nFFMLevelThreadsStarted;
