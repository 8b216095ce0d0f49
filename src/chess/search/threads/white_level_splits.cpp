// The white level's split decision: whether a node's candidate list is searched by level
// threads (at the multithreading levels, once more by the last thread of a spawn, or as an
// additional split while processors are idle), how the verdict of the split is booked, and
// whether the node's candidates run under a time-slice scheduler.
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/scheduler.h"
#include "chess/search/threads/white_level_scheduling_impl.h"
#include "chess/util/cpu_count.h"
#include "chess/util/memory_info.h"

using namespace mate_search;

namespace {

// A thread that is a scheduler's copy waits with deeper splits while a move of one of its
// schedulers (from the nearest, following the parent links) is running. Running, not paused:
// a running move holds a processor the scheduler shares out, and a split beside it would put
// more threads on the machine than the time slices allow for; a paused move holds none, and
// waiting on it would forbid the split exactly while processors are free.
bool SchedulerMoveRunning(TThreadInfo& info)
{
    if (info.m_shScheduledDepth == 0 || info.m_bScheduledCopy2 != 0) return false;
    std::lock_guard<std::recursive_mutex> lock(info.m_csThreadInfo);
    if (info.m_mapSchedulers.empty()) return false;
    for (const TChessboard::TScheduler* s = info.m_mapSchedulers.begin()->second; s; s = s->m_pParent)
        for (uint8_t j = 0; j < s->m_nMoveCount; ++j)
            if (s->IsMoveRunning(j)) return true;
    return false;
}

// The wait of a node about to create its scheduler, polled every 10 ms: the node's verdict
// when it is to end (0 on a cut or a stop for this thread, the answer of a next-move request
// for a node above it), else -1 once nothing holds it. Besides the thread's own scheduler, a
// pause of the problem holds the node: a scheduler made during a pause would start a move whose
// time slice runs out while its thread sleeps in the pause, and would then pause and hand on
// moves that never searched. A request of level 2 holds it only until it is served: a copy
// request at once, a next-move request for this node or a deeper one by the candidate loop.
int WaitBeforeScheduling(const TChessboard& node)
{
    const TThreadInfo& info = node.GetThreadInfo();
    const TProblem& problem = *node.m_pProblem;
    const int16_t self = info.m_shThreadId;
    const uint16_t plies = node.m_nPliesLeft;
    for (;;) {
        const uint8_t state = SchedulerState(info);
        const uint8_t level = StopLevelFor(problem, self);
        if (state == 0 && level == 0) return -1;
        if (state > 1 || node.IsStopThread()) return 0;
        if (level == 2 && node.IsThreadNextMove()) {
            // A request for a node above ends this one as the candidate loop does: the thread
            // keeps the request's depth, so the nodes above take no verdict from the answer
            // (1 when the request is for the black node directly above, else 0) and each
            // searches its move again, serves the request with it or leaves too. A request for
            // this node or a deeper one is the candidate loop's to serve: waiting for it would
            // never end.
            if (problem.m_nRequestDepth > plies) return LeaveForNextMove(node);
            if (state == 0) return -1;
        }
        SleepMs(10);
    }
}

// Claims an additional split in two phases (planned, then spawned); false when every
// processor is busy, with the counters as they were.
bool ClaimAdditionalSplit(const TProblem& problem)
{
    // Every hardware thread of the machine: the busy count below already weighs the solve's
    // own threads.
    const int64_t cpus = (int64_t)(g_nTotalCPUs ? g_nTotalCPUs : 1);
    // Signed: the running count may dip below 0 for a moment (see its declaration).
    auto busy = [&]() -> int64_t {
        const int64_t searching = (int64_t)g_nMainThreadsRunningExclMTLThreads.load();
        int64_t base;
        if (problem.m_bBruteForce) base = 2 * searching;
        else if (problem.m_nMultithreadingLevels == 2) base = (int64_t)problem.m_nThreads * searching;
        else base = g_nMainThreadsRunning.load();
        return base + (int64_t)g_nAdditionalThreadsSpawned.load() +
               (int64_t)g_nAdditionalThreadsPlannedToSpawn.load();
    };
    if (cpus <= busy()) return false;
    g_nAdditionalThreadsPlannedToSpawn.fetch_add(1);
    if (cpus >= busy()) {
        g_nAdditionalThreadsSpawned.fetch_add(1);
        g_nAdditionalThreadsPlannedToSpawn.fetch_sub(1);
        return true;
    }
    g_nAdditionalThreadsPlannedToSpawn.fetch_sub(1);
    return false;
}

}  // namespace

template <bool bLog, int nMode, bool bProbe>
bool TChessboard::__SplitWhiteNode(unsigned char count, TMove* moves, bool bUseTempRegister,
                                   bool removed, bool exact, bool shared, signed char& result)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const int r = m_nPliesLeft, played = m_nTaskPlies - m_nPliesLeft;
    const int fullMoves = played / 2;
    const int levels = problem.m_nMultithreadingLevels;

    // Nodes near the leaves never split.
    if (r < 11 || ((r == 11 || r == 12) && !(m_wState & 0x20))) return false;
    // The common conditions (the extra split of a level thread needs none of them, so a
    // shared-list node may make that one).
    const bool common = !info.m_nQuickerMateNesting && !info.m_nQuickerMateDoubtfulNesting &&
                        !info.m_nSortBlackMovesNesting && !info.m_nSortWhiteMovesNesting &&
                        count >= 2 && !shared && r != m_nTaskPlies &&
                        info.m_shBlockBlackPawnsLevel == -1 &&
                        !(m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) && !problem.m_bBestDefenceFlag;
    bool additionalSplit = false, soleThreadSplit = false;
    if (fullMoves <= levels - (problem.m_bAuxMate ? 0 : 1)) {
        // A level split.
        if (!common || info.m_nDoubtfulNesting) return false;
    } else {
        // Deeper.
        if (!problem.m_bBruteForce && (info.m_bRelaxAllowed || info.m_bPassTwoAllowed) &&
            (!problem.m_bForceSchedulerSwitch.load() || m_byMode != 2 || SchedulerMoveRunning(info)))
            return false;
        if (problem.m_bAuxMate) return false;
        std::atomic_ref<uint8_t> sole(info.m_bExtraThreadAllowed);
        std::atomic_ref<uint8_t> claimed(info.m_bExtraThreadTaken);
        if (r >= 21 && sole.load() && claimed.load() == 0 && claimed.exchange(1) == 0) {
            soleThreadSplit = true;
        } else {
            bool deepEnough;
            if (r > 18) {
                deepEnough = fullMoves >= levels;
            } else if (r >= 17) {
                const unsigned char* c = m_arPieceCount;
                const int material = 2 * (c[PC_WQ] + c[PC_WR]) + c[PC_WB] + c[PC_WN];
                deepEnough = material >= 3 ? fullMoves >= levels : fullMoves == levels;
            } else {
                deepEnough = fullMoves == levels;
            }
            if (!deepEnough || !problem.m_bSchedulerSwitched.load() || !common) return false;
            if (!ClaimAdditionalSplit(problem)) return false;
            additionalSplit = true;
        }
    }

    // The split; the thread does not count as running while it waits for it.
    struct TWaiting {
        bool additional, sole;
        TThreadInfo& info;
        ~TWaiting()
        {
            g_nMainThreadsRunning.fetch_add(1);
            if (additional) g_nAdditionalThreadsSpawned.fetch_sub(1);
            if (sole) std::atomic_ref<uint8_t>(info.m_bExtraThreadTaken).store(0);
        }
    };
    signed char s;
    {
        g_nMainThreadsRunning.fetch_sub(1);
        TWaiting waiting{additionalSplit, soleThreadSplit, info};
        s = FindMate_WhiteMoves_MultiThread<bLog, nMode, bProbe>(count, moves, bUseTempRegister,
                                                             additionalSplit || soleThreadSplit);
    }
    if (s == -3) RepetitionMark(info, (uint16_t)r) = RepetitionMark(info, (uint16_t)(r - 1));
    if (s == (signed char)0x80) return false;
    // A split cut by a stop for this thread is no verdict, even where that stop was put back as
    // an ancestor thread's: nothing is stored.
    if (s == LEVEL_SPLIT_STOPPED) {
        result = 0;
        return true;
    }
    // Every thread failed, but moves that might mate were left out of the list: doubtful.
    if (s == 0 && removed) s = -1;
    result = s;
    // A split whose threads a stop, a next-move request or the scheduler's cut reached books
    // nothing: its threads left their moves unfinished, so its answer is no verdict on the
    // node, and stored as one it would refute (or prove) the node in every later search.
    if (IsStopThreadOrNextMove() || SchedulerState(info) > 1) return true;
    // A shared-list node's list is its spawner's, which may have lost moves that might mate:
    // a failure is the spawning node's to book, a mate holds for the position.
    if (shared && s <= 0) return true;
    const uint16_t plies = (uint16_t)r;
    if (s > 0) {
        TempRegInsertMate(*this, plies);
    } else if (s == 0) {
        TempRegInsertNoMate(*this, plies);
    } else if (s == -1) {
        TempRegInsertDoubtful(*this, plies);
    } else if (!exact && m_nSpecialHeuristics) {
        TempRegInsertDoubtful(*this, plies);
    }
    return true;
}

template bool TChessboard::__SplitWhiteNode<false, 0, false>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);
template bool TChessboard::__SplitWhiteNode<false, 0, true>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);
template bool TChessboard::__SplitWhiteNode<false, 1, false>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);
template bool TChessboard::__SplitWhiteNode<false, 1, true>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);
template bool TChessboard::__SplitWhiteNode<false, 2, false>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);
template bool TChessboard::__SplitWhiteNode<false, 2, true>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);
template bool TChessboard::__SplitWhiteNode<true, 0, false>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);
template bool TChessboard::__SplitWhiteNode<true, 1, false>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);
template bool TChessboard::__SplitWhiteNode<true, 2, false>(unsigned char, TMove*, bool, bool, bool, bool, signed char&);

std::unique_ptr<TChessboard::TScheduler> mate_search::CreateNodeScheduler(TChessboard& node,
                                                                         unsigned char best,
                                                                         bool exact, bool& end,
                                                                         signed char& endVerdict)
{
    end = false;
    endVerdict = 0;
    TThreadInfo& info = node.GetThreadInfo();
    TProblem& problem = *node.m_pProblem;
    const int r = node.m_nPliesLeft, played = node.m_nTaskPlies - node.m_nPliesLeft;
    const int L = problem.m_nMultithreadingLevels, SL = problem.m_nSchedulerLevels;
    const unsigned char* c = node.m_arPieceCount;
    const int whiteFigures = c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WB] +
                             c[TChessboard::PC_WN];
    const bool below = played > 2 * (L + SL) - 2;
    const bool custom = problem.m_bCustomScheduler && best >= 2 && whiteFigures >= 2;

    // Nodes that never get a scheduler. A miniature (bit 0x2 of the first state word) gets none
    // at 15 or 16 plies, where other positions get one from 15: the solving driver counts a
    // miniature's scheduler levels from 17 plies where it counts the others' from 15
    // ((plies - 17) / 2 levels against (plies - 15) / 2), and the nearest node a scheduler may
    // hold moves with that count; from 15 plies a miniature would get time slices on nodes the
    // levels it was given leave out.
    if (SL == 0 || r < 15 || (r <= 16 && (node.m_wState & 0x2)) || played <= 2 * L - 2) return nullptr;
    if (below && !custom) return nullptr;
    // Nor does a search nested in a node of the line: a quicker-mate probe, the orderings' probes
    // (the reply counting) and the doubtful-mate checks work on copies whose plies are cut or
    // rebased, under nodes of the line that may hold schedulers. The thread's map keys its
    // schedulers by plies and their parent links follow the line, so a nested scheduler could
    // take the entry of one above it, which a pause or a stop of that scheduler's parent then no
    // longer reaches. (So the probing white level, whose callers are the reply counting inside
    // the ordering and the dual-zugzwang test at the root, which is never scheduled, gets no
    // scheduler in the program.) A pass byte above 2 is no pass of the search (the root's
    // count after its last pass).
    if (info.m_nQuickerMateNesting || info.m_nSortWhiteMovesNesting || info.m_nSortBlackMovesNesting ||
        info.m_nDoubtfulNesting || info.m_nQuickerMateDoubtfulNesting || node.m_byMode > 2)
        return nullptr;
    // m_bWhiteMovesFlag keeps a thread's white nodes unscheduled (nothing in the program sets
    // it today).
    if (problem.GetDisableScheduler(&node) || info.m_bWhiteMovesFlag ||
        info.m_cLastZugzwangSquare >= 0)
        return nullptr;
    if ((node.m_nSpecialHeuristics & TChessboard::SH_SINGLEQUEENMATE) && !exact) return nullptr;

    // No scheduled thread starts while the scheduler holds this thread or a pause, stop or
    // next-move request addresses it: the node waits, and a cut, a stop or a request for a
    // node above it ends the node.
    if (const int verdict = WaitBeforeScheduling(node); verdict >= 0) {
        end = true;
        endVerdict = (signed char)verdict;
        return nullptr;
    }

    // Creation, registered in the thread's map under the node's plies. A cut or a stop for
    // this thread that came meanwhile ends the node. The test of the cut, the choice of the
    // parent, the creation and the registration hold the record's mutex in one go: a scheduler
    // of an ancestor node, on another thread, pauses or cuts this thread's schedulers by walking
    // this map under the same mutex, and a scheduler created outside it and registered only
    // afterwards could miss a pause or a cut that came between, and start its moves in a thread
    // already held or cut.
    std::lock_guard<std::recursive_mutex> lock(info.m_csThreadInfo);
    if (SchedulerState(info) > 1 || node.IsStopThread()) {
        end = true;
        endVerdict = 0;
        return nullptr;
    }
    if (info.m_mapSchedulers.size() > 11) return nullptr;
    // The parent: the scheduler registered two plies below the node, else (unless the node
    // is at the first scheduled level) the nearest one above it.
    TChessboard::TScheduler* parent = nullptr;
    const auto twoBelow = info.m_mapSchedulers.find((uint16_t)(r - 2));
    if (twoBelow != info.m_mapSchedulers.end()) {
        parent = twoBelow->second;
    } else if (node.m_nTaskPlies - 2 * L != r) {
        const auto above = info.m_mapSchedulers.upper_bound((uint16_t)r);
        if (above != info.m_mapSchedulers.end()) parent = above->second;
    }
    try {
        std::unique_ptr<TChessboard::TScheduler> scheduler =
            below ? std::make_unique<TChessboard::TScheduler>(&node, parent, best, best)
                  : std::make_unique<TChessboard::TScheduler>(&node, parent, best);
        info.m_mapSchedulers[(uint16_t)r] = scheduler.get();
        return scheduler;
    } catch (const std::bad_alloc&) {
        ReportBadAlloc();
        return nullptr;
    } catch (...) {
        // Any other failure leaves the node without a scheduler too: it searches its
        // candidates itself, where the failure would otherwise end the search with an error.
        return nullptr;
    }
}
