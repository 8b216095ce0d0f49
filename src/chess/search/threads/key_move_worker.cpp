// A key-move worker of the thread pool: takes key moves from the pool one at a time, searches
// them in passes that relax the special heuristics, reports mates and obeys the stop block.
#include <atomic>
#include <bit>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "chess/registers/global/global_registers.h"
#include "chess/search/heuristics/pass_configuration.h"
#include "chess/search/threads/key_move_pool.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/stop_polling.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"

using namespace mate_search;

namespace {


// Counts the worker as a searching thread for its lifetime, on every way out.
class TRunningWorker {
public:
    TRunningWorker()
    {
        g_nMainThreadsRunningExclMTLThreads.fetch_add(1);
        g_nMainThreadsRunning.fetch_add(1);
    }
    ~TRunningWorker()
    {
        g_nMainThreadsRunningExclMTLThreads.fetch_sub(1);
        g_nMainThreadsRunning.fetch_sub(1);
    }
    TRunningWorker(const TRunningWorker&) = delete;
    TRunningWorker& operator=(const TRunningWorker&) = delete;
};

bool AddressedTo(int16_t target, int16_t self)
{
    return target == TProblem::ALL_THREADS || target == self;
}

// Whether the request in force is exactly `level` (3 a stop, 1 a pause) for this worker or
// all, read under the spin byte.
bool IsRequestFor(TProblem& problem, int16_t self, uint8_t level)
{
    problem.LockStop();
    const bool addressed = problem.m_nStopLevel.load(std::memory_order_relaxed) == level &&
                           AddressedTo(problem.m_shStopThread.load(std::memory_order_relaxed), self);
    problem.UnlockStop();
    return addressed;
}

// Takes back a stop this worker asked for itself; requests addressed to other threads or to
// all threads stay: clearing the whole request, as a clear for every thread would, would also
// drop a user's pause, a next-move request or a stop that another worker or a level spawner is
// waiting to see served.
void ClearOwnStop(TProblem& problem, int16_t self)
{
    problem.LockStop();
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) == 3 &&
        problem.m_shStopThread.load(std::memory_order_relaxed) == self) {
        problem.m_nStopLevel.store(0, std::memory_order_relaxed);
        problem.m_shStopThread.store(TProblem::ALL_THREADS, std::memory_order_relaxed);
    }
    problem.UnlockStop();
}

// A search that stopped this worker by its own request (its key move was known to mate) takes
// the request back afterwards, or the next key move would find the worker stopped.
void ClearSelfStop(TProblem& problem, TChessboard::TThreadInfo& info, int16_t self)
{
    if (!info.m_nStopReason) return;
    ClearOwnStop(problem, self);
    info.m_nStopReason = 0;
}

// A small pawn race (at most 7 men, a white pawn on the seventh rank, a black pawn on the
// second, the black king off the edge): before the last pass the worker lets the others run
// for a second.
bool IsPawnRaceEnding(const TChessboard& root)
{
    int men = 0;
    bool whitePawnOnSeventh = false, blackPawnOnSecond = false;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char code = root.m_arBoard[sq];
        if (!code) continue;
        ++men;
        whitePawnOnSeventh = whitePawnOnSeventh || (code == WP && sq / 8 == 6);
        blackPawnOnSecond = blackPawnOnSecond || (IsBlackPawnCode(code) && sq / 8 == 1);
    }
    const unsigned char king = root.BlackKingSquare();
    const bool onEdge = king % 8 == 0 || king % 8 == 7 || king / 8 == 0 || king / 8 == 7;
    return men <= 7 && !onEdge && whitePawnOnSeventh && blackPawnOnSecond;
}

}  // namespace

TChildChessboard::TChildChessboard(TMultiThreadChessboard& pool, uint8_t index)
    : m_pPool(&pool),
      m_nIndex(index),
      m_nThreadsPerLevel((uint8_t)std::min<int>(pool.m_nThreads, 255))
{
    auto board = std::make_unique<TChessboard>(static_cast<const TChessboard&>(pool));
    std::unique_ptr<TChessboard::TChessboardStack> stack(
        TChessboard::TChessboardStack::Unfilled(board.get()));
    board->m_pStack = stack.get();
    board->m_pParent = nullptr;
    m_pBoard = board.release();
    m_pStack = stack.release();
}

void TChildChessboard::FillStack()
{
    m_pStack->FillFrom(*m_pPool->m_pStack);
    TThreadInfo& info = m_pStack->m_threadInfo;
    info.m_shThreadId = m_nIndex;
    info.m_nThreadsPerLevel = m_nThreadsPerLevel;
}

TChildChessboard::~TChildChessboard()
{
    delete m_pStack;
    delete m_pBoard;
}

template <bool bLog>
bool TChildChessboard::FindMateInThread()
{
    TRunningWorker running;
    TChessboard& root = *m_pBoard;
    TProblem& problem = *root.m_pProblem;
    TMultiThreadChessboard& pool = *m_pPool;
    TThreadInfo& info = root.GetThreadInfo();
    // The worker's moves log is closed when its run ends, on every way out.
    struct TCloseMovesLog {
        TThreadInfo& info;
        ~TCloseMovesLog()
        {
            if (!bLog) return;
            if (info.m_pMovesLog && info.m_bMovesLogOwner) std::fclose(info.m_pMovesLog);
            info.m_pMovesLog = nullptr;
            info.m_bMovesLogOwner = 0;
        }
    } closeLog{info};
    const int16_t self = info.m_shThreadId;
    const bool singleSolution = (problem.m_nSolutionMode & SM_ALL_SOLUTIONS) == 0;

    // Entry.
    if (root.m_nPliesLeft == root.m_nTaskPlies) info.m_pSearchRootBoard = &root;
    m_nResult = RUNNING;
    // A fresh search: no subtree of an earlier one is left for a request.
    info.m_nLeftForNextMoveDepth = 0;
    root.ShouldUseGlobalRegister<0, false>();
    info.m_nOriginalSHWord = root.m_nSpecialHeuristics;
    const uint32_t entryWord = root.m_nSpecialHeuristics;
    bool found = false;

    // Single queen mate over the whole root.
    if ((root.m_nSpecialHeuristics & TChessboard::SH_SINGLEQUEENMATE) && !(root.m_wState2 & 8)) {
        problem.m_tempRegister.AddDoubtful(root.m_nSpecialHeuristics, root.m_nHeuristicsParams);
        const uint32_t kept = root.m_nSpecialHeuristics;
        root.m_nSpecialHeuristics = TChessboard::SH_SINGLEQUEENMATE;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        bool success = false;
        // A later mode is tried only after the one before it failed: without a target for
        // mode 0 no mode is tried.
        for (unsigned char k = 0; k < 4 && !success; ++k) {
            if (k == 0 && info.m_arSingleQueenMateTargets[0] == NO_SQUARE &&
                info.m_cSingleQueenMateState == 0)
                break;
            if (k > 0 && (info.m_cSingleQueenMateState != 0 ||
                          info.m_arSingleQueenMateTargets[k] == NO_SQUARE))
                break;
            info.m_nSingleQueenMateMode = k;
            root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
            success = root.SingleQueenMate_WhiteMoves<true>() == 1;
            problem.m_tempRegister.RemoveDoubtful(root.m_nSpecialHeuristics, root.m_nHeuristicsParams);
        }
        if (success) {
            for (const TMove& move : info.m_solutionMoves) m_results.push_back(move);
            m_nResult = MATE;
            if (!singleSolution) {
                if (problem.m_bStopRelaxHeuristicsOnFirstSolution) problem.m_bStopRelaxingHeuristics = 1;
                if (problem.m_pfnPartialSolutionCallback)
                    for (const TMove& move : m_results)
                        problem.m_pfnPartialSolutionCallback(move, KeyMoveDescription(root, move).c_str(),
                                                             problem.m_nId, nullptr);
            }
            return true;
        }
        root.m_nSpecialHeuristics = kept & ~(uint32_t)TChessboard::SH_SINGLEQUEENMATE;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
    }

    if (root.m_nSpecialHeuristics)
        problem.m_tempRegister.AddDoubtful(root.m_nSpecialHeuristics, root.m_nHeuristicsParams);
    {
        std::lock_guard<std::recursive_mutex> lock(pool.m_csMoves);
        problem.m_nKeyMoves = (uint32_t)pool.m_firstMoves.size();
    }
    if (root.m_byMode == 2) problem.m_bForceSchedulerSwitch = 1;
    // The configuration this worker's last pass with heuristics began with.
    std::unique_ptr<TPassConfiguration> lastPass;
    auto beginPass = [&] {
        if (root.m_byMode != 1 || !root.m_nSpecialHeuristics) return;
        lastPass = std::make_unique<TPassConfiguration>(root);
        std::atomic_ref<uint8_t>(info.m_bDLFUEffRead).store(0, std::memory_order_relaxed);
    };
    beginPass();

    uint8_t pass = 0;
    bool same = true;
    TMove move{0, 0, 0, 0};
    uint8_t count = 0, index = 0, total = 0;
    for (;;) {
        // The next key move.
        same = true;
        if (!pool.GetNextThreadMove(pass, move, count, same, &index, &total)) break;

        // Every open move was handed out more than `pass` times: the next pass.
        bool askAgain = false;
        while (count > pass) {
            problem.m_tempRegister.RemoveDoubtful(root.m_nSpecialHeuristics, root.m_nHeuristicsParams);
            if (info.m_bRelaxAllowed && (entryWord & TChessboard::SH_SEASNAKE)) {
                // The relaxation waits until the searches of the open moves are over, or
                // until a stop or a next-move request beyond the stipulation reaches it.
                while (pool.PendingSearchesMeasure() == 0) {
                    if (StopBlockHolds(problem, self)) break;
                    SleepMs(100);
                }
            }
            ++pass;
            if (problem.m_bStopRelaxingHeuristics.load()) continue;
            // A step after which the pass would repeat this worker's last one is passed over.
            int skipped = 0;
            const unsigned char relaxed =
                lastPass ? RelaxPastRepeatedPasses(root, *lastPass, skipped) : root.TryRelaxSpecialHeuristics();
            // A time-dependent step is booked also when it emptied the word; a step that
            // emptied the word leaves the pass without heuristics to run, so pass two follows.
            if (relaxed & 0x80)
                problem.AddTimeDependentRelaxation(root.m_nSpecialHeuristics, root.m_nHeuristicsParams);
            if (relaxed && root.m_nSpecialHeuristics) {
                info.m_nRelaxationPass = (uint8_t)(info.m_nRelaxationPass + 1 + skipped);
                info.m_nOriginalSHWord = root.m_nSpecialHeuristics;
                root.m_byMode = 1;
                problem.m_tempRegister.AddDoubtful(root.m_nSpecialHeuristics,
                                                   root.m_nHeuristicsParams);
                beginPass();
                continue;
            }
            if (IsPawnRaceEnding(root)) SleepMs(1000);
            root.m_byMode = 2;
            problem.m_bForceSchedulerSwitch = 1;
            if (same) {
                // Another worker searches this move too: give it back and take one nobody has.
                pool.GiveBack(index);
                same = false;
                if (!pool.GetNextThreadMove(pass, move, count, same, &index, &total)) {
                    askAgain = true;
                    break;
                }
            }
        }
        if (askAgain) break;

        // This worker has nothing left to relax and the problem runs no pass without
        // heuristics: it ends. The move it holds goes back unsearched: left counted as in
        // progress, it would stay closed to the other workers, whose passes may still have
        // heuristics to relax, and another worker's wait for the open moves' searches before a
        // sea-snake relaxation could last until a stop.
        if (root.m_byMode == 2 && !info.m_bPassTwoAllowed) {
            pool.GiveBack(index);
            break;
        }

        // Stop, pause and next-move requests.
        if (StopLevelFor(problem, self) != 0) {
            if (root.IsThreadNextMove()) {
                if (problem.m_shStopThread.load() == TProblem::ALL_THREADS) SleepMs(500);
                RearmSavedRequest(root);
            } else {
                bool stop = IsRequestFor(problem, self, 3);
                while (!stop && IsRequestFor(problem, self, 1)) {
                    SleepMs(100);
                    stop = IsRequestFor(problem, self, 3);
                }
                if (stop) {
                    // Given back for the same reason as above: a stop for this worker alone
                    // leaves the others searching, and they must still find the move open.
                    pool.GiveBack(index);
                    break;
                }
            }
        }

        signed char result = -1;
        bool mates = false;
        if ((root.m_nSpecialHeuristics & TChessboard::SH_FINDFORCEDMATE) && root.m_nPliesLeft >= 2) {
            // The forced-mate search after the key move. A worker asks for two plies
            // only; a pair thrown by the pass has no node above it in this thread to take
            // over, so the key move stays open.
            try {
                mates = mate_search::RunForcedMatePassForKey<bLog>(root, move, index);
            } catch (const TDepthAndCode&) {
                mates = false;
            }
            ClearSelfStop(problem, info, self);
            result = mates ? 1 : -1;
        } else if (((root.m_nSpecialHeuristics & TChessboard::SH_ZUGZWANG) &&
                    !problem.IsInMapZugzwangPositions(move) &&
                    !problem.AreThereZugzwangPositionsAfterFakeMove()) ||
                   ((root.m_nSpecialHeuristics & TChessboard::SH_SKIPWORSTWHITEMOVES) &&
                    info.m_bSkipPassiveWhiteMoves && root.IsWhiteMovePassive(move))) {
            // Heuristics that leave the key move open.
            result = -1;
        } else {
            // The key move on the next slot.
            TChessboard local;
            TChessboard* child = root.MakeChildCopy(local);
            TMove made = move;
            const bool legal = child->MakeWhiteMove<0, false, false>(made);
            if (legal) info.m_keyMove = move;
            if (legal && mate_search::LogsMoves<bLog>()) child->LogMove(made, true);
            if (!legal) {
                result = 0;
            } else if ((root.m_nSpecialHeuristics & TChessboard::SH_VERIFIED_AFTER_WHITE_MOVE) &&
                       root.m_byMode == 1 && child->VerifySpecialHeuristics<bLog>()) {
                result = -1;
            } else {
                bool open = false;
                if (child->m_nSpecialHeuristics & TChessboard::SH_SEASNAKE) {
                    child->m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_KEYWHITEFIGURE;
                    child->m_nHeuristicsParams = child->CalcHeuristicsParams<false>();
                    child->m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_FINDFORCEDMATE;
                    child->m_nHeuristicsParams = child->CalcHeuristicsParams<false>();
                    open = !problem.m_seaSnakeOnlyAfter.empty() && !problem.m_seaSnakeOnlyAfter.count(move);
                }
                if (open) {
                    result = -1;
                } else {
                    try {
                        result = child->FindMate_BlackMoves<bLog, 0>();
                    } catch (const TDepthAndCode&) {
                        // An unwinding that reached the key move: the search proved nothing.
                        result = -1;
                    }
                    ClearSelfStop(problem, info, self);
                    if (result < 0 && root.m_byMode == 2) result = 0;
                }
            }
            mates = result == 1;
        }

        // The thread left the key move's search for a next-move request: its answer is no
        // verdict (a mate taken from it would be a false key). The worker moves on: the move is
        // closed as open again with its hand-out counted, so the pool hands out the moves not
        // yet searched as often before it comes back to this one, in a later pass; the request
        // is served at the head of the loop with the move handed out next. Given back instead,
        // the move would be the first one the pool hands out again and "next move" would only
        // search it once more.
        const bool left = mate_search::LeftForNextMove(info);
        if (left) {
            info.m_nLeftForNextMoveDepth = 0;
            mates = false;
            result = -1;
        }

        if (mates) {
            // A mate.
            root.InsertMate<15, false>(root.m_nPliesLeft);
            m_results.push_back(move);
            pool.CloseMove(index, 1);
            problem.SetHeuristicsWhenMateFound(&root);
            if (singleSolution) {
                m_nResult = MATE;
                return true;
            }
            if (problem.m_bStopRelaxHeuristicsOnFirstSolution) problem.m_bStopRelaxingHeuristics = 1;
            if (problem.m_pfnPartialSolutionCallback)
                problem.m_pfnPartialSolutionCallback(move, KeyMoveDescription(root, move).c_str(),
                                                     problem.m_nId, nullptr);
            found = true;
            problem.PartialSolutionFound(move);
            if (const auto progress = TChessboard::ProgressCallbackFor(&problem)) {
                progress(&pool, nullptr);
                info.m_ulLastTimeMs = NowMs();
            }
        } else {
            // Closing the move: open again before pass two, final otherwise. A search left for
            // a next-move request stays open in pass two too: closed there with 0, a key move
            // whose search never ended would count as not mating for good, and a key the user
            // only asked to look at later would be lost from the solutions.
            const signed char value = result < 0 && root.m_byMode == 2 && !left ? 0 : result;
            pool.CloseMove(index, value);
        }

        // Progress.
        if (!(problem.m_bAuxMate && problem.m_bAuxMateProgress) && !problem.m_bBestDefenceFlag) {
            const uint64_t done = problem.m_nKeyMovesSearched.fetch_add(1) + 1;
            const uint64_t passes = std::max<uint64_t>(problem.m_nRelaxationPasses.load(), 1);
            const uint64_t keys = std::max<uint64_t>(problem.m_nKeyMoves.load(), 1);
            const double fraction = (double)done * 100.0 / ((double)keys * (double)passes);
            problem.m_nProgress.exchange(std::bit_cast<uint32_t>((float)fraction));
        }
    }
    m_nResult = found ? MATE : NO_MATE;
    return found;
}

template bool TChildChessboard::FindMateInThread<false>();
template bool TChildChessboard::FindMateInThread<true>();

uint32_t FindMateThreadProc(void* child)
{
    __FindMateThreadProc(child);
    return 1;
}

uint32_t __FindMateThreadProc(void* arg)
{
    auto* child = static_cast<TChildChessboard*>(arg);
    TChessboard& root = *child->m_pBoard;
    TProblem& problem = *root.m_pProblem;
    // The copy of the pool's stack is made under the failure guard too: memory running out
    // there would otherwise leave the worker counted as running with no key move searched, and
    // a pool whose every worker failed so would report no solution instead of the failure.
    bool filled = false;
    try {
        child->FillStack();
        filled = true;
        if (g_bOptionLogMoves)
            child->FindMateInThread<true>();
        else
            child->FindMateInThread<false>();
    } catch (const std::exception& e) {
        child->m_strError = e.what();
        child->m_nResult = TChildChessboard::FAILED;
        WriteLog("A key-move worker failed: %s", e.what());
    } catch (...) {
        child->m_strError = "unknown error";
        child->m_nResult = TChildChessboard::FAILED;
        WriteLog("A key-move worker failed with an unknown error.");
    }
    problem.IncThreadsCompleted();
    // A worker whose record was never filled asked for no stop of its own, and its record's
    // thread number is not yet its own.
    if (filled) {
        TThreadInfo& info = root.GetThreadInfo();
        ClearSelfStop(problem, info, info.m_shThreadId);
    }
    std::this_thread::yield();
    return 1;
}
