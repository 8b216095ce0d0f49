// The multithreading levels: the spawner that splits a White-to-move node over level threads,
// the level thread's procedure, the numbering of their ids and the stopping of siblings.
#include "chess/search/threads/level_threads.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/thread_registry.h"
#include "chess/util/cpu_count.h"

using namespace mate_search;

std::recursive_mutex g_csFindMate_WhiteMoves_MultiThread_StopThreads[300];
std::atomic<int> g_nLevelThreadsAlive{0};
std::atomic<uint64_t> g_nLevelThreadsStarted{0};

int LevelThreadBudget()
{
    const uint64_t cpus = g_nTotalCPUs ? g_nTotalCPUs : std::thread::hardware_concurrency();
    return (int)std::clamp<uint64_t>(2 * cpus, 8, 1024);
}

bool CLevelThreadGrant::Take(unsigned wanted)
{
    unsigned n = wanted;
    const int alive = g_nLevelThreadsAlive.fetch_add((int)n) + (int)n;
    if (alive > LevelThreadBudget()) {
        const int spare = LevelThreadBudget() - (alive - (int)n);
        g_nLevelThreadsAlive.fetch_sub((int)n);
        if (spare < 2) return false;
        n = (unsigned)spare;
        g_nLevelThreadsAlive.fetch_add((int)n);
    }
    m_nThreads = n;
    return true;
}

int16_t LevelThreadChildId(int16_t parent, unsigned perLevel, unsigned k, bool auxMate, unsigned m,
                           unsigned i)
{
    const unsigned a = auxMate ? 0 : 1;
    int64_t l = perLevel, t = 0;
    for (unsigned step = a; step < k; ++step) {
        t = l;
        l *= (int64_t)m + 1;
        if (l >= FIRST_ADDITIONAL_LEVEL_THREAD_ID) return -1;
    }
    const int64_t id = (int64_t)m * (parent - t) + l + i;
    return id < 0 || id >= FIRST_ADDITIONAL_LEVEL_THREAD_ID ? (int16_t)-1 : (int16_t)id;
}

TChessboard::TThreadInfoForMultithreadingLevels::~TThreadInfoForMultithreadingLevels()
{
    if (!m_pRootBoard) return;
    delete m_pRootBoard->m_pStack;
    delete m_pRootBoard;
}

namespace {

using TRecord = TChessboard::TThreadInfoForMultithreadingLevels;

}  // namespace

// Ids of additional threads start at 16,384: the problem's pool hands out ids from one and a
// half times the count it is given.
static constexpr uint64_t ADDITIONAL_ID_CPUS = (FIRST_ADDITIONAL_LEVEL_THREAD_ID * 2 + 2) / 3;

TLevelStopRequest ReadStopRequest(TProblem& problem)
{
    problem.LockStop();
    TLevelStopRequest r{problem.m_nStopLevel.load(std::memory_order_relaxed),
               problem.m_shStopThread.load(std::memory_order_relaxed)};
    problem.UnlockStop();
    return r;
}

bool IsAncestorThreadOf(const TProblem& problem, int16_t ancestor, int16_t thread)
{
    const int16_t* table = std::atomic_ref<int16_t*>(const_cast<int16_t*&>(problem.m_pParentThreadOf))
                               .load(std::memory_order_acquire);
    if (!table || ancestor < 0) return false;
    // At most as many links as the table has entries: a chain of distinct threads is never
    // longer, so no ancestor is missed, and the walk ends whatever the entries hold. The table
    // is kept for the problem's lifetime and later spawns and solves reuse thread ids without
    // emptying it, so beyond the running threads the walk follows what ended threads left, and
    // it must not rely on those entries never leading back into the chain.
    for (int steps = 0; thread >= 0 && steps < TProblem::PARENT_THREAD_TABLE_SIZE; ++steps) {
        thread = std::atomic_ref<int16_t>(const_cast<int16_t&>(table[thread])).load(std::memory_order_relaxed);
        if (thread == ancestor) return true;
    }
    return false;
}

// Aims a stop at `thread`, lending it the request that was in force: refused under a stop of
// all threads, and (unless `force`) under a stop aimed at another thread.
// The lend and its put-back read and write the block under one hold of its spin byte. The
// problem's request operations (TrySetStopThread, ForceSetStopThreadUnlessFullStop,
// ClearThreadStop, SetThreadStopThread) hold it once each, so a lend made of them would read
// the request in force and replace it in two steps, overwriting a pause or another spawner's
// stop placed in between, and a put-back by ClearThreadStop would drop a pause made while the
// thread wound down.
static bool LendStop(TProblem& problem, int16_t thread, bool force, TLevelStopRequest& lent)
{
    problem.LockStop();
    const uint8_t level = problem.m_nStopLevel.load(std::memory_order_relaxed);
    const int16_t target = problem.m_shStopThread.load(std::memory_order_relaxed);
    const bool refused = (level >= 3 && target == TProblem::ALL_THREADS) ||
                         (!force && level >= 3 && target != thread);
    if (!refused) {
        lent = {level, target};
        problem.m_shStopThread.store(thread, std::memory_order_relaxed);
        problem.m_nStopLevel.store(3, std::memory_order_relaxed);
    }
    problem.UnlockStop();
    return !refused;
}

// Puts back the lent request while the block still holds the stop aimed at `thread`; a request
// made meanwhile by someone else stands.
static void PutBack(TProblem& problem, int16_t thread, const TLevelStopRequest& lent)
{
    problem.LockStop();
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) == 3 &&
        problem.m_shStopThread.load(std::memory_order_relaxed) == thread) {
        problem.m_shStopThread.store(lent.target, std::memory_order_relaxed);
        problem.m_nStopLevel.store(lent.level, std::memory_order_relaxed);
    }
    problem.UnlockStop();
}

// Whether the block seems to hold a stop aimed at exactly `thread`, read without its spin byte:
// a pre-test, so that the pollers of a stop take the byte only when the answer may be yes (the
// two fields can be read from different requests, so a yes is confirmed under the byte).
static bool SeemsStopFor(const TProblem& problem, int16_t thread)
{
    return problem.m_nStopLevel.load(std::memory_order_relaxed) == 3 &&
           problem.m_shStopThread.load(std::memory_order_relaxed) == thread;
}

bool HoldsStopFor(TProblem& problem, int16_t thread)
{
    if (!SeemsStopFor(problem, thread)) return false;
    const TLevelStopRequest r = ReadStopRequest(problem);
    return r.level >= 3 && r.target == thread;
}

void WaitUntilEnded(const std::atomic<signed char>& state)
{
    CBackoff backoff;
    while (state.load() > 0) backoff.Pause();
}

// Stops one level thread through the stop block and waits until it has ended. The request in
// force when the stop was last placed is lent to it and put back afterwards (a stop that was
// aimed at the thread itself is served by its end and dropped). The thread's own splits lend
// the stop on to their children and put it back, which the wait accepts. A pause of all
// threads is never replaced: the block holds one request, and a lent stop would let every
// other thread search on while the sibling winds down. While a pause stands the spawner
// waits with the rest, and lends the stop when the pause is lifted. `self` is the spawner's
// id; with `overrideOwn` the spawner's own stop is the request lent. False when a stop of all
// threads came: the threads end by themselves.
bool StopLevelThread(TProblem& problem, const std::atomic<signed char>& state, int16_t id, int16_t self,
                     bool overrideOwn, std::recursive_mutex* depthMutex)
{
    TLevelStopRequest original;
    bool lentOnce = false;
    bool allStop = false;
    // The siblings are stopped one after another, so the wait for each is short-sliced: a
    // thread polls its stop block every few milliseconds at most.
    unsigned rounds = 0;
    auto pause = [&rounds] {
        if (++rounds < 256) std::this_thread::yield();
        else std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    // The depth's mutex is held while the stop is lent to the thread and until it is put
    // back, and let go while the spawner waits for someone else's request to go: the thread
    // that request is meant for may itself wait, in a split below, for this mutex.
    std::unique_lock<std::recursive_mutex> depth =
        depthMutex ? std::unique_lock<std::recursive_mutex>(*depthMutex) : std::unique_lock<std::recursive_mutex>();
    // A wait for someone else's request lets the depth's mutex go and yields before the next
    // try, rather than trying again at once: a thread waiting for a mutex almost never wins it
    // from one that lets it go and takes it again straight away, and the thread the foreign
    // request is meant for may be such a waiter (a spawner of this depth about to stop its own
    // threads, whose search stands still until it has), so that without the yield this spawner
    // and that one would wait on each other.
    auto waitForOthers = [&](auto wait) {
        if (depth.owns_lock()) depth.unlock();
        wait();
        if (depthMutex) depth.lock();
    };
    while (state.load() > 0) {
        // While the thread winds down the block holds its stop: the plain look sees that without
        // the spin byte, and a look that misread merely waits one more round.
        if (SeemsStopFor(problem, id)) {
            pause();
            continue;
        }
        const TLevelStopRequest r = ReadStopRequest(problem);
        if (r.level >= 3 && r.target == TProblem::ALL_THREADS) {
            allStop = true;
            break;
        }
        if (r.level == 3 && r.target == id) {
            pause();
            continue;
        }
        if (r.level == 1 && r.target == TProblem::ALL_THREADS) {
            // Paused: the sibling sleeps in its poll like every other thread.
            waitForOthers([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
            continue;
        }
        const bool related = r.target == self || IsAncestorThreadOf(problem, r.target, id);
        if (r.level >= 3 && !related) {
            // A stop meant for an unrelated thread (or for a descendant, lent on by the
            // thread's own split) is under way: it is never overwritten.
            waitForOthers([] { std::this_thread::yield(); });
            continue;
        }
        TLevelStopRequest lent;
        if (!LendStop(problem, id, overrideOwn || r.level >= 3, lent)) {
            waitForOthers([] { std::this_thread::yield(); });
            continue;
        }
        // The stop is lent again only after someone else replaced it (a pause or resume of
        // all threads, say): that request is the newer one, and it is the one put back. A stop
        // aimed at the thread itself, met on a later lend, leaves the saved request as it was.
        if (!lentOnce || lent.level != 3 || lent.target != id) original = lent;
        lentOnce = true;
    }
    // The lent request goes back as soon as the thread has ended, also when the spawner hands
    // its own stop to its threads one after another, rather than being left on the ended thread
    // and aimed back at the spawner once, after the last: the put-back changes the block only
    // while it still holds the stop lent here, so a stop that came meanwhile for an ancestor
    // thread stands, where aiming the single-thread request in force at the spawner would take
    // that stop from the ancestor and leave it on the spawner's thread, which then ends with
    // nobody to clear it; and the next thread's lend finds the spawner's stop, not one aimed at
    // a thread that has ended, which it would wait out as a stop meant for an unrelated thread.
    if (lentOnce) {
        if (original.level == 3 && original.target == id) original = TLevelStopRequest{};
        PutBack(problem, id, original);
    }
    return !allStop;
}

// Stops every other thread of the spawn that still searches (a sibling proved a mate, or the
// spawner must unwind), serialized with the other spawners of the same depth: each sibling is
// stopped under the depth's mutex taken for that sibling alone, and the mutex is let go while
// the spawner waits for an unrelated thread's stop or a pause to go.
void StopOtherThreads(TProblem& problem, std::deque<TRecord>& records, int16_t self,
                      unsigned depthIndex)
{
    std::recursive_mutex& depth = g_csFindMate_WhiteMoves_MultiThread_StopThreads[std::min(depthIndex, 299u)];
    for (TRecord& record : records)
        if (record.m_cState.load() > 0 &&
            !StopLevelThread(problem, record.m_cState, record.m_shThreadId, self, false, &depth))
            return;
}

namespace {

void WaitForAll(std::deque<TRecord>& records)
{
    for (const TRecord& record : records) WaitUntilEnded(record.m_cState);
}

// A thread of the spawn stopped itself: the spawner stops itself too.
void ApplySelfStop(TChessboard& node, std::deque<TRecord>& records)
{
    for (const TRecord& record : records)
        if (record.m_bSelfStopped.load()) {
            node.SelfStopThread(1);
            return;
        }
}

}  // namespace

void FillSharedList(TSharedCandidateMoves& list, const TMove* moves, unsigned char count)
{
    std::copy(moves, moves + count, list.m_arMoves);
    list.m_ucCount = count;
    list.m_ucNextIndex = 0;
    list.m_csNextIndex = 0;
}

TChessboard* CopyStackForLevelThread(const TChessboard& spawning)
{
    const TThreadInfo& info = spawning.GetThreadInfo();
    const TChessboard& threadRoot = info.m_pThreadRootBoard ? *info.m_pThreadRootBoard : spawning;
    auto root = std::make_unique<TChessboard>(threadRoot);
    root->m_pStack = spawning.m_pStack->Copy(root.get());
    return root.release();
}

TChessboard& PrepareLevelThreadNode(TChessboard& spawning, TChessboard& root, int16_t number)
{
    TChessboard::TChessboardStack& stack = *root.m_pStack;
    TThreadInfo& child = stack.m_threadInfo;
    child.m_pParentThreadInfo = &spawning.GetThreadInfo();
    child.m_pParentBoards = spawning.m_pStack->m_pBoards;
    child.m_shThreadId = number;
    // The one further split the mate search's spawner grants its last searching thread is that
    // thread's alone, not the threads it starts: the child starts without the grant.
    child.m_bExtraThreadAllowed = 0;
    child.m_bExtraThreadTaken = 0;
    // The child starts unpaused: the time-slice scheduler lifts a pause only in the thread
    // information it paused, so a copied pause would never be lifted and the child, and its
    // spawner waiting for it, would sleep for ever. A cut of the spawning thread is the
    // spawner's to obey (the forced-mate split does not split then).
    child.m_nSchedulerState = 0;
    TChessboard& node = stack.m_pBoards[spawning.m_nPliesLeft + 1];
    node = spawning;
    node.m_pStack = &stack;
    return node;
}

std::string LevelThreadFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void WithdrawOwnStop(TProblem& problem, int16_t self)
{
    problem.LockStop();
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) == 3 &&
        problem.m_shStopThread.load(std::memory_order_relaxed) == self)
        problem.m_nStopLevel.store(0, std::memory_order_relaxed);
    problem.UnlockStop();
}

namespace {

template <bool log, int mode>
signed char RunWhiteLevel(TChessboard& board)
{
    return board.FindMate_WhiteMoves<log, mode, false>(true);
}

signed char RunRecord(const TRecord& record)
{
    TChessboard& board = *record.m_pBoard;
    switch (record.m_nMode * 2 + (record.m_bLog ? 1 : 0)) {
    case 0: return RunWhiteLevel<false, 0>(board);
    case 1: return RunWhiteLevel<true, 0>(board);
    case 2: return RunWhiteLevel<false, 1>(board);
    case 3: return RunWhiteLevel<true, 1>(board);
    case 4: return RunWhiteLevel<false, 2>(board);
    case 5: return RunWhiteLevel<true, 2>(board);
    default: return 0;
    }
}

}  // namespace

uint32_t TChessboard::FindMateMultithreadingLevelThreadProc(void* record)
{
    return __FindMateMultithreadingLevelThreadProc(*static_cast<TRecord*>(record));
}

uint32_t TChessboard::__FindMateMultithreadingLevelThreadProc(TRecord& record)
{
    g_nMainThreadsRunning.fetch_add(1);
    struct TCounted {
        ~TCounted() { g_nMainThreadsRunning.fetch_sub(1); }
    } counted;
    CBackoff backoff;
    while (record.m_cState.load() == -1) backoff.Pause();
    if (record.m_cState.load() == -2) return 1;
    record.m_cState.store(2);

    TChessboard& board = *record.m_pBoard;
    TThreadInfo& info = board.GetThreadInfo();
    TProblem& problem = *board.m_pProblem;
    info.m_nHandOverMode = 3;
    info.m_pSharedCandidates = record.m_pShared;
    const TChessboard* top = &board;
    while (top->m_pParent) top = top->m_pParent;
    info.m_pSearchRootBoard = const_cast<TChessboard*>(top);

    signed char result = 0;
    try {
        result = RunRecord(record);
    } catch (const TDepthAndCode& pair) {
        record.m_shExceptionDepth = pair.first;
        record.m_cExceptionCode = pair.second;
        result = 0;
    } catch (...) {
        // Not a verdict: the spawner stops the other threads and hands the failure on.
        record.m_pFailure = std::current_exception();
        result = 0;
    }
    // A thread that left its share for a next-move request aimed above its first node (a
    // request for it alone, which the spawner never sees, or one served or withdrawn before
    // the spawner looks) did not search the share whole, and its answer (1 for the black node
    // above the split, else 0) is no verdict: the spawner takes it as unproven, neither a mate
    // nor a failure that would let it store "no mate" for its node.
    if (mate_search::LeftForNextMove(info)) result = -1;
    // Only a stop this thread raised against itself is withdrawn (the spawner raises it again
    // for its own thread): clearing the whole request would also drop a user's pause, a
    // next-move request or a stop meant for another thread.
    if (info.m_nStopReason) {
        record.m_bSelfStopped = true;
        WithdrawOwnStop(problem, info.m_shThreadId);
        info.m_nStopReason = 0;
    }
    record.m_shRepetitionDepth.exchange((uint16_t)RepetitionMark(info, board.m_nPliesLeft));
    record.m_cResult.exchange(result);
    record.m_cState.exchange(0);
    // The additional id goes back whatever the solve mode: one kept would never return.
    if (record.m_bAdditionalId) problem.m_additionalThreads.releaseId(record.m_shThreadId);
    return 1;
}

template <bool log, int mode, bool Reserved>
signed char TChessboard::FindMate_WhiteMoves_MultiThread(unsigned char nMoves, TMove* moves, bool /*Reserved2*/,
                                                         bool additional)
{
    constexpr signed char NOT_STARTED = (signed char)0x80;
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const int16_t self = info.m_shThreadId;
    const uint16_t plies = m_nPliesLeft;

    // Nothing to split, or a stop for this thread.
    if (nMoves == 0 || IsStopThread()) return 0;

    // The thread count: the planned count never more than the moves to hand out; the
    // auxiliary mate and brute force start their fixed counts, a thread finding no move to take
    // ending at once (its end lets the last moving thread split again).
    const unsigned perLevel = std::max<unsigned>(info.m_nThreadsPerLevel, 1);
    const unsigned orig = problem.GetOrigNumOfThreads();
    unsigned n;
    if (problem.m_bAuxMate) n = (unsigned)std::clamp<uint64_t>(g_nThreads.load(std::memory_order_relaxed), 1, 255);
    else if (problem.m_bBruteForce) n = 2;
    else n = std::min<unsigned>(nMoves, orig >= 2 ? std::min(perLevel, orig) : perLevel);
    n = std::min<unsigned>({n, (unsigned)ThreadCreator::ThreadNotificationData::MAX_THREADS,
                            TSharedCandidateMoves::CAPACITY});
    // The branching factor of the numbering: the size of every spawning thread's block of ids,
    // one value for all spawns of the search. The auxiliary mate's is its planned count, taken
    // before the live budget: a spawn cut to fewer threads keeps its whole block, for blocks
    // sized by the granted counts would overlap (two live threads with one id, a stop aimed at
    // one cutting the other, whose spawner would read its cut search as no mate).
    const unsigned m = problem.m_bAuxMate ? n : problem.m_bBruteForce ? 2u
                       : orig >= 2 ? std::min(perLevel, orig) : perLevel;
    // Never more threads than the live budget grants; they take the first ids of the block.
    CLevelThreadGrant grant;
    if (!grant.Take(n)) return NOT_STARTED;
    n = grant.Threads();

    // The children's ids; a spawn whose planned ids would leave their range is refused.
    const unsigned playedMoves = (unsigned)(m_nTaskPlies - plies) / 2;
    const unsigned k = problem.m_bAuxMate ? playedMoves - 1 : playedMoves;
    std::vector<int16_t> ids(n, -1);
    if (!additional)
        for (unsigned i = 0; i < n; ++i)
            if ((ids[i] = LevelThreadChildId(self, perLevel, k, problem.m_bAuxMate, m, i)) < 0)
                return NOT_STARTED;

    // The shared list and the records.
    TSharedCandidateMoves shared;
    FillSharedList(shared, moves, nMoves);
    std::deque<TRecord> records;
    std::unique_ptr<ThreadCreator::ThreadNotificationData> block;
    try {
        records.resize(n);
        block = std::make_unique<ThreadCreator::ThreadNotificationData>(n);
    } catch (const std::bad_alloc&) {
        return NOT_STARTED;
    }
    auto cancel = [&] {
        for (TRecord& record : records) record.m_cState.store(-2);
        for (TRecord& record : records)
            if (record.m_bAdditionalId) problem.m_additionalThreads.releaseId(record.m_shThreadId);
        block.reset();  // collects the threads already started
        return NOT_STARTED;
    };

    // One copy of the node stack and one thread per record.
    for (unsigned i = 0; i < n; ++i) {
        TRecord& record = records[i];
        try {
            record.m_pRootBoard = CopyStackForLevelThread(*this);
        } catch (...) {
            return cancel();
        }
        if (additional) {
            record.m_shThreadId = problem.m_additionalThreads.getNewId(ADDITIONAL_ID_CPUS);
            record.m_bAdditionalId = true;
        } else {
            record.m_shThreadId = ids[i];
        }
        record.m_pBoard = &PrepareLevelThreadNode(*this, *record.m_pRootBoard, record.m_shThreadId);
        record.m_bLog = log;
        record.m_nMode = mode;
        record.m_pShared = &shared;
        problem.SetParentThreadOf(self, record.m_shThreadId);
        try {
            ThreadCreator::ThreadData* entry = ThreadCreator::CreateThread(
                *block, &TChessboard::FindMateMultithreadingLevelThreadProc, &record, true,
                "FindMate_WhiteMoves_MultiThread");
            record.m_nThreadHandle = ThreadIdWord(entry->id);
            g_nLevelThreadsStarted.fetch_add(1);
        } catch (...) {
            return cancel();
        }
    }

    // Release: no thread searches before all of its siblings exist.
    for (TRecord& record : records) record.m_cState.store(1);

    // Collection, in the order the threads finish.
    const unsigned depthIndex = (m_nTaskPlies - plies) / 2 >= 1 ? (m_nTaskPlies - plies) / 2 - 1 : 0;
    signed char result = 0;
    uint16_t largestRepetition = 0;
    std::vector<bool> processed(n, false);
    unsigned remaining = n;
    auto finishedPair = [&](TDepthAndCode& pair) {
        for (const TRecord& record : records)
            if (record.m_cState.load() == 0 && record.m_cExceptionCode != -2 &&
                record.m_shExceptionDepth >= (int16_t)plies) {
                pair = {record.m_shExceptionDepth, record.m_cExceptionCode};
                return true;
            }
        return false;
    };
    // Every thread is collected here one by one, also when all of them end together: no
    // shortcut to the final collection once the group's all-ended signal is seen. The final
    // collection reads only results, and a thread that caught an unwinding pair returns 0:
    // taken there, a pair deep enough to unwind past this node would be dropped, and the
    // search it cut would pass for this node's verdict.
    while (remaining > 0) {
        int next = -1;
        for (unsigned i = 0; i < n && next < 0; ++i)
            if (!processed[i] && block->entries[i] && block->entries[i]->completed.load() &&
                records[i].m_cState.load() <= 0)
                next = (int)i;
        if (next < 0) {
            {
                std::unique_lock<std::mutex> lock(block->oneMutex);
                block->oneFinished.wait_for(lock, std::chrono::milliseconds(1));
            }
            if (HoldsStopFor(problem, self)) {
                // This thread is asked to stop while its threads search: each is stopped in
                // turn with the stop lent to it, and the stop aimed back at this thread. No
                // depth mutex is taken: a spawner of this depth that holds it may be waiting
                // for the very stop this thread was given to be withdrawn.
                for (TRecord& record : records)
                    if (record.m_cState.load() > 0 && !StopLevelThread(problem, record.m_cState, record.m_shThreadId, self, true))
                        break;
                WaitForAll(records);
                ReportLevelThreadNodes(problem, records, &TRecord::m_pRootBoard);
                LogDroppedLevelThreadFailures(records);
                ApplySelfStop(*this, records);
                // The threads were cut: no verdict. The caller cannot always tell it from the
                // block: a stop for an ancestor thread that came while a child held the lent
                // stop is put back as the ancestor's (that thread's own split hands it down to
                // this one again), so the cut is the result.
                return LEVEL_SPLIT_STOPPED;
            }
            continue;
        }
        processed[next] = true;
        const TRecord& done = records[next];
        signed char r = done.m_cResult.load();
        const uint16_t d = done.m_shRepetitionDepth.load();
        TDepthAndCode pair;
        const bool rethrow = finishedPair(pair);
        if (r != 1)
            for (const TRecord& record : records)
                if (record.m_cState.load() == 0 && record.m_cResult.load() == 1) r = 1;
        if (r == -3) largestRepetition = std::max(largestRepetition, d);
        if (r == 1 || rethrow || done.m_pFailure) {
            StopOtherThreads(problem, records, self, depthIndex);
            WaitForAll(records);
            ReportLevelThreadNodes(problem, records, &TRecord::m_pRootBoard);
            // A failure is rethrown only where it leaves no answer: a proved mate or an
            // unwinding pair stands.
            if (r == 1 || rethrow) LogDroppedLevelThreadFailures(records);
            else RethrowLevelThreadFailure(records);
            if (rethrow) throw pair;
            ApplySelfStop(*this, records);
            return 1;
        }
        result = std::min(result, r);
        if (--remaining == 1) {
            for (unsigned i = 0; i < n; ++i)
                if (!processed[i])
                    std::atomic_ref<uint8_t>(records[i].m_pBoard->GetThreadInfo().m_bExtraThreadAllowed)
                        .store(1);
        }
    }

    // Final collection.
    for (const TRecord& record : records) {
        WaitUntilEnded(record.m_cState);
        const signed char r = record.m_cResult.load();
        if (r > 0) {
            result = 1;
            break;
        }
        result = std::min(result, r);
        if (r == -3) largestRepetition = std::max(largestRepetition, record.m_shRepetitionDepth.load());
    }
    ReportLevelThreadNodes(problem, records, &TRecord::m_pRootBoard);
    RethrowLevelThreadFailure(records);
    if (result == -3) RepetitionMark(info, (uint16_t)(plies - 1)) = largestRepetition;
    ApplySelfStop(*this, records);
    return result;
}

template signed char TChessboard::FindMate_WhiteMoves_MultiThread<false, 0, false>(unsigned char, TMove*, bool, bool);
template signed char TChessboard::FindMate_WhiteMoves_MultiThread<false, 0, true>(unsigned char, TMove*, bool, bool);
template signed char TChessboard::FindMate_WhiteMoves_MultiThread<false, 1, false>(unsigned char, TMove*, bool, bool);
template signed char TChessboard::FindMate_WhiteMoves_MultiThread<false, 1, true>(unsigned char, TMove*, bool, bool);
template signed char TChessboard::FindMate_WhiteMoves_MultiThread<false, 2, false>(unsigned char, TMove*, bool, bool);
template signed char TChessboard::FindMate_WhiteMoves_MultiThread<false, 2, true>(unsigned char, TMove*, bool, bool);
template signed char TChessboard::FindMate_WhiteMoves_MultiThread<true, 0, false>(unsigned char, TMove*, bool, bool);
template signed char TChessboard::FindMate_WhiteMoves_MultiThread<true, 1, false>(unsigned char, TMove*, bool, bool);
template signed char TChessboard::FindMate_WhiteMoves_MultiThread<true, 2, false>(unsigned char, TMove*, bool, bool);
