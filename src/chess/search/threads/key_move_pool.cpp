// The key-move thread pool: preparation of the root on the calling thread, the workers' start,
// the waits for their results (time limit, first solution, all solutions) and the clean-up.
#include "chess/search/threads/key_move_pool.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <stdexcept>
#include <thread>

#include "chess/util/cpu_count.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/solve.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/register_proofs.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/threads/thread_registry.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"

using namespace mate_search;

namespace {

// Attempts to make one worker (its board and stack) when memory runs short; the pause doubles.
constexpr int WORKER_ALLOCATION_ATTEMPTS = 6;

bool SameMove(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to && (a.promotion & 0x1F) == (b.promotion & 0x1F);
}

bool ListHolds(const TMoves<TMove>& list, const TMove& move)
{
    for (const TMove& m : list)
        if (SameMove(m, move)) return true;
    return false;
}

// Drops every move of the list from the key moves, keeping their order.
unsigned RemoveListed(TMove* moves, unsigned count, const TMoves<TMove>& list)
{
    unsigned kept = 0;
    for (unsigned i = 0; i < count; ++i)
        if (!ListHolds(list, moves[i])) moves[kept++] = moves[i];
    return kept;
}

void CallSolutionCallback(const TChessboard& root, const TMove& move)
{
    TProblem& problem = *root.m_pProblem;
    if (problem.m_pfnPartialSolutionCallback)
        problem.m_pfnPartialSolutionCallback(move, KeyMoveDescription(root, move).c_str(), problem.m_nId,
                                             nullptr);
}

void StoreProgress(TProblem& problem, float percentage)
{
    problem.m_nProgress.exchange(std::bit_cast<uint32_t>(percentage));
}

// Drops the generator's moves that leave the white king in check: a position without a legal
// move starts no worker.
unsigned KeepLegalMoves(const TChessboard& root, TMove* moves, unsigned count)
{
    unsigned kept = 0;
    VisitWhiteMoves<0, false, true>(root, moves, (int)count,
                                    [&](TChessboard&, int i) { moves[kept++] = moves[i]; });
    return kept;
}

bool AnyFigure(const TChessboard& node)
{
    for (int pc = TChessboard::PC_WQ; pc <= TChessboard::PC_BN; ++pc)
        if (node.m_arPieceCount[pc]) return true;
    return false;
}

// The result of a run that did not ask for a rerun: 1 when `solutions` holds a key.
signed char FoundAnything(const TMoves<TMove>* solutions) { return solutions && !solutions->empty() ? 1 : 0; }

// The time limit of the run has passed (not counted while the whole problem is paused).
bool TimeLimitPassed(TProblem& problem, int64_t limitSeconds, uint64_t startMs)
{
    if (limitSeconds < 0) return false;
    const uint64_t allowedMs = (uint64_t)limitSeconds * 1000ull + g_nHeurDlgOpenMSec.load();
    if (NowMs() - startMs <= allowedMs) return false;
    problem.LockStop();
    const bool pausedForAll = problem.m_nStopLevel.load(std::memory_order_relaxed) == 1 &&
                              problem.m_shStopThread.load(std::memory_order_relaxed) == TProblem::ALL_THREADS;
    problem.UnlockStop();
    return !pausedForAll;
}

// Readies the memory of `n` workers while the calling thread prepares the root: two helper
// threads map their thread stacks and node-stack arrays and bring their pages in, so that
// neither the calling thread nor the workers wait for that when the workers start (bringing
// pages in is slow enough that one helper does not finish during a short root ordering; the
// first helper starts the second, off the calling thread). Nothing is started when enough is
// kept from an earlier run. The helpers stop once the flag is set (the workers are being
// made: they would compete with them for a processor).
class TWorkerMemory {
public:
    explicit TWorkerMemory(std::size_t n)
    {
        if (KeptSlotArrays() >= n && TSearchThread::KeptStacks() >= n) return;
        auto enough = std::make_shared<std::atomic<bool>>(false);
        if (!Start(enough, n, true)) return;
        m_pEnough = std::move(enough);
    }
    ~TWorkerMemory() { Enough(); }
    TWorkerMemory(const TWorkerMemory&) = delete;
    TWorkerMemory& operator=(const TWorkerMemory&) = delete;

    void Enough()
    {
        if (m_pEnough) m_pEnough->store(true, std::memory_order_relaxed);
    }

private:
    // Starts a helper (that starts the second one when `first`); false when none could be.
    static bool Start(const std::shared_ptr<std::atomic<bool>>& enough, std::size_t n, bool first)
    {
        try {
            std::thread([enough, n, first] {
                if (first) Start(enough, n, false);
                for (std::size_t kept = 1; kept <= n && !enough->load(std::memory_order_relaxed); ++kept) {
                    TSearchThread::PrepareStacks(kept, *enough);
                    PrepareSlotArrays(kept, *enough);
                }
            }).detach();
        } catch (const std::exception&) {
            // Without a helper the workers map their memory themselves.
            return false;
        }
        return true;
    }

    std::shared_ptr<std::atomic<bool>> m_pEnough;
};

void WaitUntilNonePending(ThreadCreator::ThreadNotificationData& block)
{
    std::unique_lock<std::mutex> lock(block.allMutex);
    while (block.pending.load() != 0)
        block.allFinished.wait_for(lock, std::chrono::milliseconds(256));
}

}  // namespace

bool ShouldReduceToSingleLevel(const TChessboard& root, unsigned char levels, bool safeMode)
{
    if (levels < 2 || root.m_byMode >= 2 || safeMode) return false;
    const TThreadInfo& info = root.GetThreadInfo();
    const unsigned char* count = root.m_arPieceCount;
    const int whiteFigures = count[TChessboard::PC_WQ] + count[TChessboard::PC_WR] + count[TChessboard::PC_WB] +
                             count[TChessboard::PC_WN];
    const bool strictEdge = (root.m_nSpecialHeuristics & TChessboard::SH_KEEPKINGONTHEEDGE) &&
                            info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict &&
                            whiteFigures < 2;
    if (!strictEdge && (root.m_nSpecialHeuristics & TChessboard::SH_FINDFORCEDMATE)) return false;
    if (count[TChessboard::PC_WQ] != 1 || whiteFigures != 1) return false;
    // Figures the root analysis counted as blocked (-1: not counted).
    auto blocked = [&info](int kind) { return info.m_arBlockedBlackFigures[kind] > 0 ? info.m_arBlockedBlackFigures[kind] : 0; };
    const int blackFigures = count[TChessboard::PC_BQ] + count[TChessboard::PC_BR] + count[TChessboard::PC_BB] +
                             count[TChessboard::PC_BN];
    const int blockedFigures = blocked(0) + blocked(1) + blocked(2) + blocked(3);
    return count[TChessboard::PC_BR] - blocked(1) == 1 && blackFigures - blockedFigures == 1;
}

std::string KeyMoveDescription(const TChessboard& root, const TMove& move)
{
    char text[16];
    const unsigned char piece = root.m_arBoard[move.from];
    const bool enPassant = (piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7);
    move.GetMoveDescription(text, piece, root.m_arBoard[move.to] != 0 || enPassant);
    return text;
}

void SetPositionFacts(TThreadAdaptation& a, const TChessboard& root, TMove* moves, unsigned count,
                      bool bruteForce)
{
    a.demand = a.threads;
    if (!bruteForce) {
        int marked = 0;
        for (unsigned i = 0; i < count; ++i)
            if ((moves[i].promotion & 0x80) && moves[i].ranking != 0) ++marked;
        const int forcing = root.HowManyChecksAndDirectThreats<false, false>((unsigned char)count, moves);
        a.demand = forcing > marked ? marked + 2 * (forcing - marked) / 3 : marked;
    }
    a.noFigures = !AnyFigure(root);
    a.movableWhitePawns = root.HowManyWhitePawnsCanMove();
    // Black's only piece able to move (White passing), its king counted among the pieces, is
    // a rook or queen, and its king has no free square around it.
    a.lonelyHeavyBlackPiece = false;
    TCustomSetOfSquares<23> movable;
    movable.Clear();
    if (root.HowManyBlackPiecesCanMove<false, true, false, 0, 0, true>(true, &movable) == 1 &&
        movable.Size() == 1) {
        const unsigned char piece = root.m_arBoard[movable[0]];
        const unsigned char king = root.BlackKingSquare();
        a.lonelyHeavyBlackPiece =
            (piece == BR || piece == BQ) &&
            !root.AnyFreeAround<true, true>((unsigned char)(king & 7), (unsigned char)(king >> 3));
    }
}

bool ThreadCountMayAdapt(const TThreadAdaptation& a, unsigned char adapted)
{
    return a.depth >= 14 && a.mayRerun && !a.miniature && !adapted;
}

int AdaptThreadCountAt(TThreadAdaptation& a, const TChessboard& root, TMove* moves, unsigned count,
                       bool bruteForce, unsigned char& adapted)
{
    if (!ThreadCountMayAdapt(a, adapted)) return 0;
    SetPositionFacts(a, root, moves, count, bruteForce);
    return AdaptThreadCount(a, adapted);
}

int AdaptThreadCount(const TThreadAdaptation& a, unsigned char& adapted)
{
    if (a.depth < 14 || !a.mayRerun || a.miniature || adapted) return 0;
    const int T = a.threads, n = a.keyMoves, C = a.cpus, E = a.demand;
    if (T < n && n <= 2 * T && 2 * C > T) {
        adapted = 1;
        const int wanted = a.noFigures && a.movableWhitePawns < 2 ? 3 * T / 2 : 2 * T;
        return -std::min({wanted, n, 2 * C, 127});
    }
    if (E > T) {
        adapted = 1;
        const int f = a.lonelyHeavyBlackPiece ? 3 : 2;
        return -std::min({E, std::min(f * T, 255), 127});
    }
    if (E == 0 && 8 * T < n) {
        adapted = 1;
        return -(T + T / 2);
    }
    return 0;
}

TMultiThreadChessboard::TMultiThreadChessboard(const TChessboard& root, int threads)
    : TChessboard(root),
      m_nCPUs((int16_t)std::min<uint64_t>(GetCPUs(false, true), INT16_MAX)),
      m_nThreads((int16_t)std::clamp(threads, 1, 255))
{
}

TMultiThreadChessboard::~TMultiThreadChessboard() = default;

void TMultiThreadChessboard::FillFirstMoves(const TMove* moves, unsigned count)
{
    std::lock_guard<std::recursive_mutex> lock(m_csMoves);
    m_firstMoves.assign(moves, moves + count);
    m_openFlags.assign(count, (signed char)254);
    m_inProgress.assign(count, 0);
    m_handedOut.assign(count, 0);
}

bool TMultiThreadChessboard::GetNextThreadMove(uint8_t minCount, TMove& move, uint8_t& count,
                                               bool& same, uint8_t* pIndex, uint8_t* pTotal)
{
    std::lock_guard<std::recursive_mutex> lock(m_csMoves);
    const bool acceptShared = same && g_bLetAnalyzeTheSameMoveInTwoThreads;
    same = false;
    const unsigned n = (unsigned)std::min<std::size_t>(m_firstMoves.size(), 255);
    int winner = -1;
    for (unsigned i = 0; i < n; ++i) {
        if (!(m_openFlags[i] & 0x80) || m_handedOut[i] == 255 || m_handedOut[i] < minCount) continue;
        if (m_inProgress[i] && !acceptShared) continue;
        if (winner < 0 || m_handedOut[i] < m_handedOut[winner]) winner = (int)i;
        if (m_handedOut[i] == 0) break;
    }
    if (winner < 0) return false;
    TProblem& problem = *m_pProblem;
    const TThreadInfo& info = GetThreadInfo();
    if ((unsigned)winner + 1 == n && !problem.m_bSchedulerSwitched.load() &&
        (problem.m_bForceSchedulerSwitch.load() || (!info.m_bRelaxAllowed && !info.m_bPassTwoAllowed))) {
        problem.m_bSchedulerSwitched = 1;
        problem.m_nDisableScheduler = 2;
    }
    move = m_firstMoves[winner];
    count = m_handedOut[winner];
    ++m_handedOut[winner];
    ++m_inProgress[winner];
    if (pIndex) *pIndex = (uint8_t)winner;
    if (pTotal) *pTotal = (uint8_t)n;
    same = m_inProgress[winner] >= 2;
    return true;
}

void TMultiThreadChessboard::CloseMove(uint8_t index, signed char value)
{
    std::lock_guard<std::recursive_mutex> lock(m_csMoves);
    if (index >= m_openFlags.size() || !(m_openFlags[index] & 0x80)) return;
    m_openFlags[index] = value;
    if (m_inProgress[index]) --m_inProgress[index];
}

void TMultiThreadChessboard::GiveBack(uint8_t index)
{
    std::lock_guard<std::recursive_mutex> lock(m_csMoves);
    if (index >= m_handedOut.size()) return;
    if (m_handedOut[index]) --m_handedOut[index];
    if (m_inProgress[index]) --m_inProgress[index];
}

uint8_t TMultiThreadChessboard::PendingSearchesMeasure()
{
    std::lock_guard<std::recursive_mutex> lock(m_csMoves);
    int d = 255;
    for (std::size_t i = 0; i < m_firstMoves.size(); ++i) {
        if (!(m_openFlags[i] & 0x80)) continue;
        if (m_handedOut[i] < d) d = m_handedOut[i] - m_inProgress[i];
    }
    return (uint8_t)std::max(d, 0);
}

bool TMultiThreadChessboard::AnyMoveOpen()
{
    std::lock_guard<std::recursive_mutex> lock(m_csMoves);
    for (signed char flag : m_openFlags)
        if (flag & 0x80) return true;
    return false;
}

// The part of the run on the calling thread. Returns 2 when the workers are to be started
// with the `count` key moves left in `moves`; any other value is the run's result. `startMs`
// receives the time from which the run's time limit counts.
template <bool bLog>
signed char TMultiThreadChessboard::__Prepare(int depth, TMoves<TMove>* solutions,
                                              bool bMayRerun, unsigned& count, TMove* moves,
                                              uint64_t& startMs)
{
    TProblem& problem = *m_pProblem;
    TThreadInfo& info = GetThreadInfo();
    const bool auxiliary = problem.m_bAuxMate != 0;
    const bool singleSolution = (problem.m_nSolutionMode & SM_ALL_SOLUTIONS) == 0;

    // Stop block and thread record.
    problem.ResetStopBlock();
    if (m_nPliesLeft == m_nTaskPlies) {
        if (!auxiliary) info.Init<false>(true);
        info.m_pSearchRootBoard = this;
        if (problem.m_nOptions & PO_DONTRELAXHEURISTICS) info.m_bRelaxAllowed = 0;
        if (problem.m_nOptions & PO_DONTRUNPASSTWO) info.m_bPassTwoAllowed = 0;
    }
    info.m_pThreadRootBoard = this;
    info.m_shThreadId = 0;

    // The register: emptied unless a pinned file or a brute-force rerun keeps it; sized by
    // the task.
    const bool cleared =
        g_bClearRegisterOnStartSolving && problem.m_wstrPinnedTmpReg.empty() && !KeepsRegisterAtStart(problem);
    if (cleared) TempRegClear(problem);
    TempRegSize(problem, m_nTaskPlies);

    // Reset.
    {
        std::lock_guard<std::recursive_mutex> lock(g_csPartialSolutionFound);
        problem.m_solutions.clear();
    }
    problem.AddSolvedPositionsToGlobReg(this);
    info.m_bRelaxed = 0;
    info.m_pSearchRootBoard = this;
    // The time limit counts from here, once the register is emptied and sized: that work (up
    // to some four million buckets) is the solve's set-up, not its search, and counted against
    // the limit it would end a timed run early by as long as it took.
    startMs = NowMs();
    // The key moves done count from zero for this run's progress: the workers divide the count
    // by this run's key moves and passes, and the solving driver does not start it afresh, so a
    // count left from an earlier run of the problem would start the progress part-way.
    problem.m_nKeyMovesSearched = 0;
    // The relaxation-stopped, last-key-move and pass-two flags were cleared by the solving
    // driver, the pool's only caller, once for the whole solve; a rerun of the pool with
    // another thread count within it is asked before anything sets them (the pass-two flag is
    // set only where no rerun may be asked), so they hold no earlier run's value here.

    // White's moves; the first pass.
    count = GenerateWhiteMoves(*this, moves);
    count = KeepLegalMoves(*this, moves, count);
    m_byMode = 1;

    // Below three moves the root ordering does not ask the user for the heuristics: the root
    // asks itself.
    if (depth < 6 && !auxiliary && !ConfirmRootHeuristics((int)count, moves)) return 0;
    if (depth >= 4) {
        // Root ordering and the relaxation count.
        int mates = 0;
        if (depth < 6)
            count = SortWhiteMovesInLFQMD((int)count, moves);
        else
            count = SortWhiteMoves_TopLevel((int)count, moves, mates);
        const std::pair<int, int> relax = GetTotalRelaxationCount(false);
        problem.m_nRelaxationPasses = (uint64_t)std::max(relax.first - relax.second, 0) +
                                      (info.m_bPassTwoAllowed ? 1 : 0) +
                                      (m_nSpecialHeuristics ? 1 : 0);
        if (!m_nSpecialHeuristics && !bMayRerun) {
            m_byMode = 2;
            problem.m_bForceSchedulerSwitch = 1;
        }

        // The solve's settings may bound the quicker-mate depth (given in moves).
        if (const auto* settings = static_cast<const TSolveSettingsOverride*>(problem.m_pSolveParams);
            settings && settings->m_nQuickerMateDepth > 0)
            // The depth is held in 16 signed bits: from 16,384 moves on it stays at 32,767
            // half-moves, far beyond any stipulation the solver takes.
            problem.m_shLookForQuickerMateDepth =
                (int16_t)std::min(2 * (int)settings->m_nQuickerMateDepth - 1, (int)INT16_MAX);

        // Key moves the ordering proved.
        if (mates > 0 && solutions) {
            for (int i = 0; i < mates && i < (int)count; ++i)
                if (!ListHolds(*solutions, moves[i])) solutions->push_back(moves[i]);
            if (singleSolution || problem.StopOnSolutionCount(solutions->size())) return 1;
            for (const TMove& move : *solutions) {
                problem.PartialSolutionFound(move);
                CallSolutionCallback(*this, move);
            }
            count = RemoveListed(moves, count, *solutions);
        }

        // Required heuristics.
        if ((m_nSpecialHeuristics & problem.m_nRequiredHeuristics) != problem.m_nRequiredHeuristics)
            return 127;

        // Thread demand and adaptation.
        TThreadAdaptation a{};
        a.depth = depth;
        a.mayRerun = bMayRerun;
        a.miniature = info.m_bMiniature != 0;
        a.threads = m_nThreads;
        a.keyMoves = (int)count;
        a.cpus = (int)GetCPUs(false, true);
        const bool bruteForce = problem.m_bBruteForcePass || problem.m_nHybridBruteForce == 2;
        const int asked =
            AdaptThreadCountAt(a, *this, moves, count, bruteForce, problem.m_bThreadCountAdapted);
        if (asked) return (signed char)asked;
    }
    // Below four plies the run goes straight to the tail: no levels to reduce, no forced-mate
    // pass and no pre-pass.
    if (depth >= 4) {
        problem.m_nRootOrderingTimeMs = NowMs();
        if (ShouldReduceToSingleLevel(*this, problem.m_nMultithreadingLevels,
                                      problem.m_bSafeMode.load() != 0))
            problem.m_nMultithreadingLevels = 1;

        // A preliminary forced-mate pass runs with the king kept within the extended edge; the
        // workers' first relaxation step puts the word kept in the thread record back.
        PrepareWordForPreliminaryFFM();

        // Special pre-pass under one-colour play, on this thread. The node and the thread
        // record are saved and restored, not the whole pool: the search is the node's own and
        // can change nothing else of the pool (its first-move table, workers and mutex are not
        // the node's), and a copy of the pool would have to copy its mutex, which cannot be
        // copied, and its tables for nothing.
        const TChessboard savedNode = *this;
        const TThreadInfo savedInfo = info;
        if (ApplySpecialHeuristics()) {
            // Into a list of its own, merged below without repeats: the solutions list already
            // holds the keys proven before this pass, which the nested root would append and
            // report a second time.
            TMoves<TMove> found;
            const signed char r = FindMate<bLog>(depth, &found, false, false, true, false, true, 1);
            static_cast<TChessboard&>(*this) = savedNode;
            info = savedInfo;
            if (r == 1 && solutions && !found.empty()) {
                for (const TMove& move : found)
                    if (!ListHolds(*solutions, move)) solutions->push_back(move);
                if (singleSolution) return 1;
                const TMove& last = (*solutions)[solutions->size() - 1];
                CallSolutionCallback(*this, last);
                problem.PartialSolutionFound(last);
                if (problem.StopOnSolutionCount(solutions->size())) return 1;
                count = RemoveListed(moves, count, *solutions);
            }
        }
    }

    // Key moves the registers already prove, and the key of a dual zugzwang at a deep
    // root. A known solution is reported and leaves the key moves; true ends the run.
    auto known = [&](const TMove& move) {
        solutions->push_back(move);
        if (singleSolution) return true;
        if (problem.m_bStopRelaxHeuristicsOnFirstSolution) problem.m_bStopRelaxingHeuristics = 1;
        CallSolutionCallback(*this, move);
        if (problem.StopOnSolutionCount(solutions->size())) return true;
        count = RemoveListed(moves, count, *solutions);
        return false;
    };
    if (depth >= 4 && (!cleared || auxiliary) && solutions) {
        for (unsigned i = 0; i < count;) {
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove move = moves[i];
            if (!child->MakeWhiteMove<0, false, false>(move) ||
                short_mates::ProvenByRegistersAfterAllBlackAnswers<1, true, false, false, false>(*child, 0) <= 0) {
                ++i;
                continue;
            }
            if (known(moves[i])) return 1;
        }
    }
    if (depth >= 4 && m_nPliesLeft > 20 && solutions) {
        // The key is the mating move the test's search recorded at this node. A mate proven
        // without one (the register's answer when the search restarts after an unwinding, a
        // mate the tablebase ordering reports, a split) names no key: nothing is reported
        // then, and the workers search every key move as usual. A search the thread left for
        // a next-move request gives no verdict; the workers serve the request.
        info.m_lastResultMove = TMove{0, 0, 0, 0};
        TMove waiting{0, 0, 0, 0};
        const bool dualZugzwang = IsItDualZugzwang<0>(&waiting);
        info.m_nLeftForNextMoveDepth = 0;
        if (dualZugzwang && !waiting.IsNull() && known(waiting)) return 1;
        // The progress hook gets the node array the zugzwang test searched on, whether or not
        // the test found a key, as a spawner hands it the array of each thread it collected.
        if (const auto progress = ProgressCallbackFor(&problem))
            progress(nullptr, m_pStack->m_pBoards);
    }

    // Tail.
    StoreProgress(problem, 0.0f);
    m_wState2 |= 4;
    if (const auto progress = ProgressCallbackFor(&problem)) {
        progress(this, nullptr);
        info.m_ulLastTimeMs = NowMs();
    }
    // With no key move left, or a stop, no worker starts; keys the preparation proved (mates
    // the ordering found, register hits, a dual-zugzwang key) still make the result 1, as at
    // the end of a run: a 0 beside proven keys would read as a problem without a solution.
    if (count == 0 || problem.m_nStopLevel.load() > 2) return FoundAnything(solutions);
    if (m_nThreads > (int16_t)ThreadCreator::ThreadNotificationData::MAX_THREADS)
        m_nThreads = (int16_t)ThreadCreator::ThreadNotificationData::MAX_THREADS;
    if (m_nThreads <= 1) problem.m_nMultithreadingLevels = 1;
    return 2;
}

template <bool bLog, bool bGUI>
signed char TMultiThreadChessboard::FindMateMultiThread(int depth, TMoves<TMove>* solutions,
                                                        bool bMayRerun, bool* pTimedOut)
{
    TProblem& problem = *m_pProblem;
    uint64_t startMs = 0;
    const int64_t limit = TChessboard::nSolveMaxSeconds;
    const bool allSolutions = (problem.m_nSolutionMode & SM_ALL_SOLUTIONS) != 0;

    TWorkerMemory memory((std::size_t)std::clamp<int>(m_nThreads, 0, (int)ThreadCreator::ThreadNotificationData::MAX_THREADS));

    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned count = 0;
    {
        // The calling thread counts as a searching thread while it prepares the root.
        g_nMainThreadsRunning.fetch_add(1);
        g_nMainThreadsRunningExclMTLThreads.fetch_add(1);
        signed char prepared;
        try {
            prepared = __Prepare<bLog>(depth, solutions, bMayRerun, count, moves, startMs);
        } catch (...) {
            g_nMainThreadsRunning.fetch_sub(1);
            g_nMainThreadsRunningExclMTLThreads.fetch_sub(1);
            throw;
        }
        g_nMainThreadsRunning.fetch_sub(1);
        g_nMainThreadsRunningExclMTLThreads.fetch_sub(1);
        if (prepared != 2) return prepared;
    }

    // Starting the workers.
    memory.Enough();
    FillFirstMoves(moves, count);
    const int threads = m_nThreads;
    TMoves<TMove> found;
    std::string failure;
    {
        ThreadCreator::ThreadNotificationData block((uint64_t)threads);
        problem.m_nThreadsCompleted = 0;
        m_children.assign((std::size_t)threads, nullptr);
        std::vector<std::unique_ptr<TChildChessboard>> owned;
        // Frees the workers once the block has collected their threads (the block is declared
        // first, so it is destroyed last: the workers are freed below, explicitly, before it).
        auto freeWorkers = [&]() {
            m_children.clear();
            owned.clear();
        };
        int started = 0;
        try {
            for (int m = 0; m < threads; ++m) {
                std::unique_ptr<TChildChessboard> worker;
                for (int attempt = 1, pauseMs = 1; !worker; ++attempt, pauseMs *= 2) {
                    try {
                        worker = std::make_unique<TChildChessboard>(*this, (uint8_t)m);
                    } catch (const std::bad_alloc&) {
                    } catch (const std::runtime_error&) {
                    }
                    if (!worker) {
                        // Bounded: without memory for another worker the pool runs with
                        // fewer rather than waiting without end.
                        if (attempt >= WORKER_ALLOCATION_ATTEMPTS) break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                    }
                }
                if (!worker) break;
                TChildChessboard* child = worker.get();
                owned.push_back(std::move(worker));
                m_children[(std::size_t)m] = child;
                try {
                    ThreadCreator::CreateThread(block, FindMateThreadProc, child, true,
                                                "FindMateMultiThread");
                } catch (const std::runtime_error&) {
                    owned.pop_back();
                    m_children[(std::size_t)m] = nullptr;
                    break;
                }
                ++started;
            }
        } catch (...) {
            StopAllThreads();
            WaitUntilNonePending(block);
            throw;
        }
        // Workers never made are not waited for (a refused start already left the group).
        if (const uint64_t missing = block.expected - (uint64_t)started) {
            std::lock_guard<std::mutex> lock(block.allMutex);
            block.expected -= missing;
            if (block.pending.fetch_sub(missing) == missing) block.allFinished.notify_all();
        }
        if (started == 0) {
            freeWorkers();
            throw std::runtime_error("Cannot start a search thread");
        }
        if (started < threads)
            WriteLog("The key-move pool runs with fewer workers than asked: %s",
                     std::to_string(started).c_str());

        auto timedOut = [&]() {
            if (!TimeLimitPassed(problem, limit, startMs)) return false;
            problem.m_bStoppedOnTimeout = 1;
            if (pTimedOut) *pTimedOut = true;
            return true;
        };

        if (allSolutions) {
            // Waiting for every worker; the open-move scan and the time limit end it early.
            for (;;) {
                bool none;
                {
                    std::unique_lock<std::mutex> lock(block.allMutex);
                    none = block.allFinished.wait_for(lock, std::chrono::seconds(1), [&] {
                        return block.pending.load() == 0;
                    });
                }
                if (none) break;
                if (!bGUI) problem.SolveTimerProc();
                if (timedOut() || !AnyMoveOpen()) {
                    StopAllThreads();
                    WaitUntilNonePending(block);
                    break;
                }
            }
            for (TChildChessboard* child : m_children) {
                if (!child) continue;
                if (child->m_nResult.load() == TChildChessboard::FAILED && failure.empty())
                    failure = child->m_strError;
                for (const TMove& move : child->m_results)
                    if (!ListHolds(found, move)) found.push_back(move);
            }
        } else {
            // Waiting for the first worker that proves a mate, in order of completion.
            std::vector<bool> handled((std::size_t)started, false);
            for (int h = 0; h < started; ++h) {
                int index = -1;
                bool outOfTime = false;
                {
                    std::unique_lock<std::mutex> lock(block.oneMutex);
                    for (;;) {
                        const uint64_t done = block.expected - block.pending.load();
                        if (done > (uint64_t)h) break;
                        // The clock is read before every wait as well as after each completion:
                        // read only after a completion, it would never end a run in which no
                        // worker finishes, and the limit is what stops such a run.
                        lock.unlock();
                        outOfTime = timedOut();
                        lock.lock();
                        if (outOfTime) break;
                        // Each wait is capped, so a lost wake-up costs at most a second. The
                        // window's run without a time limit waits without end, so its capped
                        // waits are no timeouts and do not count the solving time.
                        if (!block.oneFinished.wait_for(lock, std::chrono::seconds(1), [&] {
                                return block.expected - block.pending.load() > (uint64_t)h;
                            }) &&
                            (!bGUI || limit >= 0))
                            problem.SolveTimerProc();
                    }
                    if (!outOfTime)
                        for (int e = 0; e < started; ++e)
                            if (!handled[(std::size_t)e] && block.entries[e] &&
                                block.entries[e]->completed.load()) {
                                handled[(std::size_t)e] = true;
                                index = e;
                                break;
                            }
                }
                if (outOfTime || timedOut()) break;
                if (index < 0) continue;
                // Entries are made in worker order: entry e belongs to worker e.
                const TChildChessboard* child = m_children[(std::size_t)index];
                if (child && child->m_nResult.load() == TChildChessboard::MATE) break;
            }
            StopAllThreads();
            // The key is the first mate of the lowest-numbered worker that has one now, as the
            // stop is given. A worker's result turns to a mate only after its last key is in
            // its list and it searches no further, so the list is read while the others end.
            for (TChildChessboard* child : m_children) {
                if (!child || child->m_nResult.load() != TChildChessboard::MATE || child->m_results.empty())
                    continue;
                // The workers are freed below and their proofs would go with them: running out
                // of memory while the key is appended is counted and the append tried again,
                // never the key lost.
                const TMove key = child->m_results[0];
                RetryOnBadAlloc([&] { found.push_back(key); });
                if (solutions && !ListHolds(*solutions, key))
                    RetryOnBadAlloc([&] { solutions->push_back(key); });
                break;
            }
            WaitUntilNonePending(block);
            for (TChildChessboard* child : m_children)
                if (child && child->m_nResult.load() == TChildChessboard::FAILED && failure.empty())
                    failure = child->m_strError;
        }
        // The block's destructor joins every thread before the workers are freed.
        for (uint64_t e = 0; e < block.created; ++e) {
            if (block.entries[e]) block.entries[e]->Done();
            block.entries[e] = nullptr;
        }
        freeWorkers();
        // The engine's preview of this problem's solutions is cleared (a call without text).
        if (!m_firstMoves.empty() && problem.m_pfnPartialSolutionCallback)
            problem.m_pfnPartialSolutionCallback(m_firstMoves[0], nullptr, problem.m_nId, nullptr);
    }
    if (solutions)
        for (const TMove& move : found)
            if (!ListHolds(*solutions, move)) solutions->push_back(move);
    // The keys the preparation proved count as the workers' do (see the preparation's end).
    const signed char anything = found.empty() ? FoundAnything(solutions) : 1;
    if (!failure.empty()) throw std::runtime_error("A search thread failed: " + failure);
    return anything;
}

template signed char TMultiThreadChessboard::FindMateMultiThread<false, false>(int, TMoves<TMove>*, bool, bool*);
template signed char TMultiThreadChessboard::FindMateMultiThread<false, true>(int, TMoves<TMove>*, bool, bool*);
template signed char TMultiThreadChessboard::FindMateMultiThread<true, false>(int, TMoves<TMove>*, bool, bool*);
template signed char TMultiThreadChessboard::FindMateMultiThread<true, true>(int, TMoves<TMove>*, bool, bool*);
