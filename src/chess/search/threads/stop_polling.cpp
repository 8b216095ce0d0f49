// How a search thread reads its problem's stop block: stops, pauses, next-move and copy requests.

#include "chess/search/threads/stop_polling.h"

#include <chrono>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

std::atomic<uint64_t> g_nCopyMovesToClipboardNumRequestsCompleted{0};

namespace {

constexpr int64_t NEXT_MOVE_REQUEST_LIFETIME_S = 1000;

int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool AddressedTo(int16_t target, int16_t self)
{
    return target == TProblem::ALL_THREADS || target == self;
}

// A stop (level 3 or above) addressed to this thread or to all, read under the spin byte. A
// higher stop is a stop too: waiting only for level 3 would spin until the level changed.
bool IsStopFor(TProblem& problem, int16_t self)
{
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) < 3) return false;
    problem.LockStop();
    bool stop = problem.m_nStopLevel.load(std::memory_order_relaxed) >= 3 &&
                AddressedTo(problem.m_shStopThread.load(std::memory_order_relaxed), self);
    problem.UnlockStop();
    return stop;
}

// Puts back the request that a served next-move or copy request replaced. Gives up when a stop
// for this thread (or all) is in force or when the thread's scheduler is cutting it; a put-back
// refused under a stop aimed at another thread is asked again at once.
void RestoreSavedRequest(TProblem& problem, const TThreadInfo& info)
{
    for (;;) {
        problem.LockStop();
        uint8_t level = problem.m_nSavedStopLevel;
        int16_t thread = problem.m_shSavedStopThread;
        problem.UnlockStop();
        if (problem.ForceSetStopThreadUnlessStop(level, thread)) return;
        if (IsStopFor(problem, info.m_shThreadId)) return;
        if (std::atomic_ref<uint8_t>(const_cast<uint8_t&>(info.m_nSchedulerState)).load(std::memory_order_relaxed) >= 2)
            return;
    }
}

enum class ERequest { None, Stop, NextMove };

// Reads the request in force for this thread under the spin byte.
ERequest PendingRequest(TProblem& problem, int16_t self, uint8_t& kind, uint16_t& depth,
                        uint64_t& time)
{
    problem.LockStop();
    uint8_t level = problem.m_nStopLevel.load(std::memory_order_relaxed);
    ERequest request = ERequest::None;
    if (level >= 2 && AddressedTo(problem.m_shStopThread.load(std::memory_order_relaxed), self)) {
        request = level == 2 ? ERequest::NextMove : ERequest::Stop;
        kind = problem.m_nRequestKind;
        depth = problem.m_nRequestDepth;
        time = problem.m_nRequestTime;
    }
    problem.UnlockStop();
    return request;
}

// Serves a level-2 request addressed to this thread: a copy request copies the line, is counted
// and gives way to the saved request (false); a next-move request is live (true) for 1,000
// seconds and then expires, the first thread to see it putting the saved request back (false).
bool ServeNextMoveRequest(const TChessboard& node, TProblem& problem, uint8_t kind,
                          uint16_t depth, uint64_t time)
{
    const TThreadInfo& info = node.GetThreadInfo();
    if (kind == 255) {
        node.CopyMovesToClipboard(depth);
        g_nCopyMovesToClipboardNumRequestsCompleted.fetch_add(1);
        RestoreSavedRequest(problem, info);
        return false;
    }
    if (NowSeconds() - (int64_t)time <= NEXT_MOVE_REQUEST_LIFETIME_S) return true;
    problem.LockStop();
    bool expired = problem.m_nStopLevel.load(std::memory_order_relaxed) == 2 &&
                   NowSeconds() - (int64_t)problem.m_nRequestTime > NEXT_MOVE_REQUEST_LIFETIME_S;
    if (expired) {
        problem.m_shStopThread.store(problem.m_shSavedStopThread, std::memory_order_relaxed);
        problem.m_nStopLevel.store(problem.m_nSavedStopLevel, std::memory_order_relaxed);
    }
    problem.UnlockStop();
    return !expired;
}

}  // namespace

bool StopOfAllThreadsHolds(TProblem& problem)
{
    const auto holds = [&] {
        return problem.m_nStopLevel.load(std::memory_order_relaxed) >= 3 &&
               problem.m_shStopThread.load(std::memory_order_relaxed) == TProblem::ALL_THREADS;
    };
    if (!holds()) return false;
    problem.LockStop();
    const bool confirmed = holds();
    problem.UnlockStop();
    return confirmed;
}

// A stop (level 3 or above), or a next-move request beyond the stipulation, addressed to all
// threads or to `thread`; read first without the spin flag, then confirmed under it.
bool StopBlockHolds(TProblem& problem, int16_t thread)
{
    auto holds = [&] {
        const uint8_t level = problem.m_nStopLevel.load(std::memory_order_relaxed);
        const int16_t target = problem.m_shStopThread.load(std::memory_order_relaxed);
        if (target != TProblem::ALL_THREADS && target != thread) return false;
        return level >= 3 || (level == 2 && problem.m_nRequestDepth > problem.m_nHalfMoves);
    };
    if (!holds()) return false;
    problem.LockStop();
    const bool confirmed = holds();
    problem.UnlockStop();
    return confirmed;
}

bool TChessboard::IsStopThreadOrNextMove() const
{
    TProblem& problem = *m_pProblem;
    const int16_t self = GetThreadInfo().m_shThreadId;
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) < 2) return false;
    problem.LockStop();
    const uint8_t level = problem.m_nStopLevel.load(std::memory_order_relaxed);
    const bool addressed =
        AddressedTo(problem.m_shStopThread.load(std::memory_order_relaxed), self);
    problem.UnlockStop();
    if (level <= 1 || !addressed) return false;
    if (level != 2) return true;
    // A level-2 request is looked at once more before it is served: a request the window
    // withdrew, replaced or handed to another thread meanwhile is not served from the first
    // look (a copy would copy a line nobody asked for and put the saved request back over
    // the new one); the thread leaves its subtree as for any request that reached it.
    uint8_t kind = 0;
    uint16_t depth = 0;
    uint64_t time = 0;
    if (PendingRequest(problem, self, kind, depth, time) != ERequest::NextMove) return true;
    return ServeNextMoveRequest(*this, problem, kind, depth, time);
}

bool TChessboard::IsThreadNextMove() const
{
    TProblem& problem = *m_pProblem;
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) != 2) return false;
    uint8_t kind = 0;
    uint16_t depth = 0;
    uint64_t time = 0;
    if (PendingRequest(problem, GetThreadInfo().m_shThreadId, kind, depth, time) !=
        ERequest::NextMove)
        return false;
    return ServeNextMoveRequest(*this, problem, kind, depth, time);
}

bool TChessboard::IsStopThread() const
{
    return IsStopFor(*m_pProblem, GetThreadInfo().m_shThreadId);
}

void TChessboard::StopAllThreads() { m_pProblem->StopAllThreads(); }

signed char TChessboard::PauseAllThreads()
{
    m_pProblem->PauseAllThreads();
    return 0;
}

signed char TChessboard::UnpauseAllThreads()
{
    m_pProblem->UnpauseAllThreads();
    return 0;
}

bool TChessboard::SelfStopThread(unsigned char reason)
{
    TProblem& problem = *m_pProblem;
    TThreadInfo& info = GetThreadInfo();
    const int16_t self = info.m_shThreadId;
    for (;;) {
        problem.LockStop();
        const uint8_t level = problem.m_nStopLevel.load(std::memory_order_relaxed);
        const int16_t target = problem.m_shStopThread.load(std::memory_order_relaxed);
        const bool mayAsk = self == TProblem::ALL_THREADS ? level <= 3
                                                          : level < 3 || (level == 3 && target == self);
        if (mayAsk) {
            if (level == 3 && target == self) {
                problem.UnlockStop();
                return false;
            }
            problem.m_shStopThread.store(self, std::memory_order_relaxed);
            problem.m_nStopLevel.store(3, std::memory_order_relaxed);
            problem.UnlockStop();
            info.m_nStopReason = reason;
            return true;
        }
        problem.UnlockStop();
        // A stop of a higher kind, or one addressed elsewhere, holds: give up when it covers
        // this thread, ask again at once otherwise.
        if (IsStopFor(problem, self)) return false;
        if (std::atomic_ref<uint8_t>(info.m_nSchedulerState).load(std::memory_order_relaxed) >= 2)
            return false;
    }
}
