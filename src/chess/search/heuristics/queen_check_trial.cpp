// The mate search under the rule that a black queen which just gave check may not give check
// again (save where the repeated check may matter), and its multithreaded first level: one
// worker per White move, each on a deep copy of the node stack.
#include "chess/search/heuristics/queen_check_trial.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "chess/util/cpu_count.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/stop_polling.h"
#include "chess/search/threads/thread_registry.h"
#include "chess/util/memory_info.h"
#include "chess/util/program_log.h"

using namespace mate_search;

namespace {

std::atomic<uint64_t> s_nWorkersStarted{0};
std::atomic<uint64_t> s_nWorkersFinished{0};

bool WhiteInCheck(const TChessboard* node) { return node->m_chWhiteKingChecker != NO_SQUARE; }

// The stop flag of a worker copy; the launching thread sets it once a mate is found.
std::atomic_ref<uint8_t> WorkerStopFlag(const TChessboard& node)
{
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(node.GetThreadInfo().m_bEasyMultithreadingStop));
}

bool Interrupted(TChessboard& node)
{
    return StopOfAllThreadsHolds(*node.m_pProblem) || WorkerStopFlag(node).load(std::memory_order_relaxed);
}

bool Search(TChessboard& node);

// --- The queen-check rule -------------------------------------------------------------------

// Black to move in N: Black's previous move put its queen on a square from which it checks
// the white king, and White has answered.
bool FollowsQueenCheck(const TChessboard& n)
{
    const TChessboard* p1 = n.m_pParent;
    return p1 && p1->m_pParent && WhiteInCheck(p1) && p1->m_arBoard[p1->m_lastMove.to] == BQ;
}

// Whether the reply moves a black queen to a square from which it sees the white king along
// a line that is empty in N.
bool RepeatsQueenCheck(const TChessboard& n, const TMove& r)
{
    if (n.m_arBoard[r.from] != BQ) return false;
    const int king = n.WhiteKingSquare();
    const int df = (king & 7) - (r.to & 7), dr = (king >> 3) - (r.to >> 3);
    if (df == 0 && dr == 0) return false;
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return false;
    const int stepF = (df > 0) - (df < 0), stepR = (dr > 0) - (dr < 0);
    for (int f = (r.to & 7) + stepF, rk = (r.to >> 3) + stepR; f != (king & 7) || rk != (king >> 3);
         f += stepF, rk += stepR)
        if (n.m_arBoard[rk * 8 + f]) return false;
    return true;
}

// With White very near a mate, a repeated check is left out only in a long series of queen
// checks: the queen checks in the child, and gave the checks before it from the squares it
// moved on from, back to p5. The queen squares of p1 and p3 are read in the child position.
bool LongQueenCheckSeries(const TChessboard& n, const TChessboard& child, const TMove& r)
{
    constexpr unsigned char DOUBLE_CHECK = 64;
    auto checkedBy = [](const TChessboard* p, unsigned char square) {
        return p->m_chWhiteKingChecker == square || p->m_chWhiteKingChecker == DOUBLE_CHECK;
    };
    if (!WhiteInCheck(&child) || child.m_arBoard[r.to] != BQ) return false;
    const TChessboard* p1 = n.m_pParent;
    if (!p1->m_pParent || !checkedBy(p1, r.from) || child.m_arBoard[p1->m_lastMove.to] != BQ)
        return false;
    const TChessboard* p3 = p1->m_pParent->m_pParent;
    if (!p3 || !p3->m_pParent || !checkedBy(p3, p1->m_lastMove.from) ||
        child.m_arBoard[p3->m_lastMove.to] != BQ)
        return false;
    const TChessboard* p5 = p3->m_pParent->m_pParent;
    return p5 && p5->m_pParent && checkedBy(p5, p3->m_lastMove.from);
}

enum class EQueenCheck { Drop, Search };

// The rule for a reply that repeats the queen check: whether it needs no
// answer (Drop) or is searched like any other reply.
EQueenCheck QueenCheckVerdict(const TChessboard& n, const TMove& reply)
{
    TChessboard local;
    TChessboard* child = n.MakeChildCopy(local);
    TMove r = reply;
    const signed char made = child->MakeBlackMove<0, false, false>(r, false);
    if (made == 0) return EQueenCheck::Search;
    if (made < 0) return EQueenCheck::Drop;
    const unsigned char* c = child->m_arPieceCount;
    // Kings near each other or White with two queens: only a third check in a row.
    if (c[TChessboard::PC_WQ] > 1 || KingDistance(child->WhiteKingSquare(), child->BlackKingSquare()) <= 2) {
        const TChessboard* p3 = n.m_pParent->m_pParent->m_pParent;
        if (!p3 || !p3->m_pParent || !WhiteInCheck(p3)) return EQueenCheck::Search;
    }
    // A one-square queen move onto the edge.
    if (OnEdge(reply.to) && KingDistance(reply.from, reply.to) < 2) return EQueenCheck::Search;
    if (child->WhiteVeryNearMate() && !LongQueenCheckSeries(n, *child, reply))
        return EQueenCheck::Search;
    // A queen that can be won, or one White attacks while it has a second queen.
    if (child->IsBlackQueenEnPrise()) return EQueenCheck::Search;
    if (c[TChessboard::PC_WQ] < 2) return EQueenCheck::Drop;
    unsigned char attackers[32];
    const bool attacked =
        child->IsSquareAttackedByWhite3<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED,
                                        TChessboard::ONE_IS_ENOUGH, TChessboard::EXCL_BATTERIES>(
            (char)(reply.to & 7), (char)(reply.to >> 3), attackers) > 0;
    return attacked ? EQueenCheck::Search : EQueenCheck::Drop;
}

// --- The levels ------------------------------------------------------------------------------

// The start of a White node: -1 with the candidates listed, else the node's answer.
int WhiteNodeStart(TChessboard& node, TMove* moves, unsigned char& count)
{
    const signed char known = TempRegWhiteNodeAnswer(node);
    if (known == TR_MATE || known == TR_MATE_EXTENDED) return 1;
    if (known == TR_NO_MATE || known == (signed char)TR_DOUBTFUL) return 0;
    if (node.m_nPliesLeft == 3 && !node.m_arPieceCount[TChessboard::PC_BQ])
        return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() ? 1 : 0;
    count = GenerateWhiteMoves(node, moves);
    if (node.m_nPliesLeft >= 11) count = node.SortWhiteMovesInLFQMD(count, moves);
    return -1;
}

// A White node without a mate is recorded as doubtful under its heuristics; not while the
// search is being stopped, as a stopped subtree proves nothing.
void RecordFailure(TChessboard& node)
{
    if (Interrupted(node)) return;
    // The thread's switches that keep a search's results out of the doubtful records.
    const TThreadInfo& info = node.GetThreadInfo();
    if (info.m_bNoDoubtfulStoreA || info.m_chSubSearchState) return;
    TempRegInsertDoubtful<11>(node, node.m_nPliesLeft);
}

bool WhiteLevel(TChessboard& node)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned char count = 0;
    const int start = WhiteNodeStart(node, moves, count);
    if (start >= 0) return start == 1;
    if (AnyWhiteMovePicked(node, moves, count,
                           [](TChessboard& child, int) { return Search(child); })) {
        // A mate accepted thanks to a quicker-mate extension is stored at the depth the
        // extension allows.
        const TThreadInfo& info = node.GetThreadInfo();
        const int extension = info.m_bQuickerMateShorter ? 2 * info.m_shQuickerMateFound : 0;
        TempRegInsertMate<11>(node, (uint16_t)(node.m_nPliesLeft + extension));
        return true;
    }
    RecordFailure(node);
    return false;
}

// Whether one reply of a Black node is answered by a mate: the register, shallow probes of
// 1, 3, 5, ... plies, then the child's own depth.
bool ReplyMated(const TChessboard& node, TChessboard& child)
{
    if (node.m_nPliesLeft == 2) return Search(child);
    const signed char known = TempRegChildAnswer(child);
    if (known == TR_MATE || known == TR_MATE_EXTENDED) return true;
    if (known == TR_NO_MATE || known == (signed char)TR_DOUBTFUL) return false;
    const int limit = std::min<int>(node.m_nPliesLeft, 12) - 3;
    for (int v = 1; v <= limit; v += 2) {
        const TChessboard saved = child;
        child.m_nPliesLeft = (uint16_t)v;
        const bool mated = Search(child);
        child = saved;
        if (mated) return true;
    }
    return Search(child);
}

bool BlackLevel(TChessboard& node)
{
    const bool inCheck = node.m_chBlackKingChecker != NO_SQUARE;
    TMove replies[MOVE_LIST_CAPACITY + 1];
    int n = GenerateBlackMoves(node, replies);
    if (!inCheck && (node.m_byFlags & 3))
        replies[n++] = TMove{node.BlackKingSquare(), node.BlackKingSquare(), 0, 0};
    bool ordered = false;
    bool answered = false;  // some reply was made, or needs no answer
    if (n > 2 && node.m_nPliesLeft >= 4) {
        bool dropped = false;
        n = node.SortBlackMoves<false, 0, true>(n, replies, dropped);
        if (n < 0) return false;
        ordered = true;
        answered = dropped;
    }
    const bool afterQueenCheck = FollowsQueenCheck(node);
    for (int i = 0; i < n; ++i) {
        if (afterQueenCheck && RepeatsQueenCheck(node, replies[i]) &&
            QueenCheckVerdict(node, replies[i]) == EQueenCheck::Drop) {
            answered = true;
            continue;
        }
        TChessboard local;
        TChessboard* child = node.MakeChildCopy(local);
        TMove reply = replies[i];
        const signed char made = child->MakeBlackMove<0, false, false>(reply, ordered);
        if (made < 0) return false;
        if (made == 0) continue;
        answered = true;
        if (!ReplyMated(node, *child)) return false;
    }
    // No reply at all: a mate when Black is in check; a stalemate is no success.
    return answered || inCheck;
}

bool Search(TChessboard& node)
{
    if (Interrupted(node)) return false;
    if (node.m_nPliesLeft <= 1) return node.m_nPliesLeft == 1 && node.FindMoveThatMates<0, 0, true>();
    return (node.m_nPliesLeft & 1) ? WhiteLevel(node) : BlackLevel(node);
}

// --- The multithreaded White level -------------------------------------------------------------

// A worker's own board, node stack and thread record, and the copy of the node it searches.
struct TDeepCopy {
    std::unique_ptr<TChessboard> board;
    std::unique_ptr<TChessboard::TChessboardStack> stack;
    TChessboard* node = nullptr;
};

// Copies the node stack of `node` for another thread: every slot and the thread record; the
// copied node's ancestry is relinked into the new stack (an ancestor outside the stack becomes
// the new board), the record's root is the top of that ancestry and it stops nothing yet.
// Throws std::bad_alloc or std::runtime_error when memory runs out.
TDeepCopy MakeDeepCopy(TChessboard& node)
{
    TChessboard::TChessboardStack& old = *node.m_pStack;
    TChessboard* const slots = old.m_pBoards;
    auto inStack = [&](const TChessboard* p) {
        return p >= slots && p < slots + TChessboard::TChessboardStack::SLOTS;
    };
    if (!inStack(&node)) throw std::logic_error("Internal error: the node to copy is not in its stack");
    TDeepCopy copy;
    const TChessboard* top = old.m_threadInfo.m_pThreadRootBoard ? old.m_threadInfo.m_pThreadRootBoard : &node;
    copy.board = std::make_unique<TChessboard>(*top);
    copy.stack.reset(old.Copy(copy.board.get()));
    TChessboard::TChessboardStack& s = *copy.stack;
    copy.board->m_pStack = &s;
    copy.board->m_pParent = nullptr;
    TThreadInfo& info = s.m_threadInfo;
    info.m_pParentThreadInfo = &old.m_threadInfo;
    info.m_pParentBoards = slots;
    info.m_bEasyMultithreadingStop = 0;

    // The worker searches the tree the single-threaded trial searches, so its line of nodes
    // ends where the trial's does. An ancestor in the calling thread's stack is linked to the
    // same slot of the new stack whatever it is: the trial root, set up in a slot with the
    // trial's depth and heuristics and no parent, stays the top of the worker's line and its
    // search root. Put in its place, the new board (a copy of the thread's root board, with
    // the problem's depth and heuristics word) would become the parent of the worker's first
    // nodes and the root against which castling rights and the doubtful-mate tests judge them.
    // Only an ancestor outside the stack, which the calling thread may change while the worker
    // runs, becomes the new board.
    copy.node = &s.m_pBoards[&node - slots];
    TChessboard* n = copy.node;
    while (TChessboard* parent = n->m_pParent) {
        if (inStack(parent)) {
            n->m_pParent = &s.m_pBoards[parent - slots];
            n = n->m_pParent;
        } else {
            *copy.board = *parent;
            copy.board->m_pStack = &s;
            copy.board->m_pParent = nullptr;
            n->m_pParent = copy.board.get();
            n = copy.board.get();
        }
    }
    info.m_pSearchRootBoard = n;

    // The calling thread's move lists below the copied node are no longer its own.
    for (int p = node.m_nPliesLeft + 1; p < TThreadInfo::PLIES; ++p) {
        old.m_threadInfo.m_arMoveCount[p] = 0;
        old.m_threadInfo.m_arMoveList[p] = nullptr;
    }
    return copy;
}

// The copy for one worker, tried a bounded number of times with a growing pause; false when
// memory ran out every time. Retrying until a copy succeeds would hang the trial, and the
// solve with it, for as long as memory stays short; the caller then searches the move on its
// own thread, which needs no copy and gives the same verdict, only later. A thread that
// cannot be started falls back the same way, for the same reason.
bool TryDeepCopy(TChessboard& node, TDeepCopy& copy)
{
    for (int attempt = 1; attempt <= QUEEN_CHECK_COPY_ATTEMPTS; ++attempt) {
        try {
            copy = MakeDeepCopy(node);
            return true;
        } catch (const std::bad_alloc&) {
        } catch (const std::runtime_error&) {
        }
        ReportBadAlloc();
        copy = TDeepCopy{};
        std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
    }
    return false;
}

struct TWorker;
using TThreadGroups = std::vector<std::unique_ptr<ThreadCreator::ThreadNotificationData>>;

// The records of one multithreaded level: the counters the workers share, one entry per move
// that got a copy (its result -2 until a worker stores one) and the groups of threads started.
struct TLaunch {
    std::atomic<unsigned long> started{0};
    std::atomic<unsigned long> finished{0};
    std::atomic<unsigned long> sum{0};
    std::vector<std::unique_ptr<TWorker>> workers;
    TThreadGroups groups;
};

// The result is written by the worker alone and read by the launching thread after joining it.
struct TWorker {
    TDeepCopy copy;
    TLaunch* launch = nullptr;
    char volatile result = -2;
};

uint32_t WorkerProc(void* arg)
{
    TWorker& worker = *static_cast<TWorker*>(arg);
    worker.copy.node->__FindMateIfBQueenCannotCheckConsecutively(&worker.result, &worker.launch->sum,
                                                                 &worker.launch->finished);
    return 0;
}

// Stops and collects the workers of one multithreaded level. With `wait` it first waits for
// the first mate or the last worker (not when `found` already holds a mate of this thread);
// then it sets every copy's stop flag, so the workers still running return at their next node,
// joins every thread, sets `found` when some worker stored a mate and frees the copies. Without
// `wait` (an error leaves the level) the workers are stopped at once. Nothing is left to do on
// a second call.
void EndEasyMultithreading(TLaunch& launch, bool& found, bool wait)
{
    CBackoff backoff;
    while (wait && !found && launch.sum.load() == 0 && launch.finished.load() < launch.started.load())
        backoff.Pause();
    for (const auto& w : launch.workers)
        WorkerStopFlag(*w->copy.node).store(1, std::memory_order_relaxed);
    // A group's destructor waits for and joins every thread it started.
    launch.groups.clear();
    for (const auto& w : launch.workers)
        if (w->result > 0) found = true;
    launch.workers.clear();
}

// Starts one worker per legal White move, at most as many running as the process has CPUs,
// and stops launching at the first mate. A move whose copy or thread cannot be had is searched
// on this thread. Every way out stops the workers and joins them before their copies go.
bool WhiteLevelMultithreaded(TChessboard& node)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned char count = 0;
    const int start = WhiteNodeStart(node, moves, count);
    if (start >= 0) return start == 1;

    const uint64_t cpus = std::max<uint64_t>(1, GetCPUs(false, true));
    TLaunch launch;
    bool found = false;
    // An error on this thread stops and collects the workers without waiting for them.
    struct TEndOnError {
        TLaunch& launch;
        bool& found;
        ~TEndOnError() { EndEasyMultithreading(launch, found, false); }
    } endOnError{launch, found};

    for (unsigned char i = 0; i < count && launch.sum.load() == 0 && !found; ++i) {
        TChessboard local;
        TChessboard* child = node.MakeChildCopy(local);
        TMove move = moves[i];
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        auto worker = std::make_unique<TWorker>();
        worker->launch = &launch;
        bool started = false;
        if (TryDeepCopy(*child, worker->copy)) {
            TThreadGroups& groups = launch.groups;
            if (groups.empty() ||
                groups.back()->created >= ThreadCreator::ThreadNotificationData::MAX_THREADS)
                groups.push_back(std::make_unique<ThreadCreator::ThreadNotificationData>(
                    ThreadCreator::ThreadNotificationData::MAX_THREADS));
            launch.workers.push_back(std::move(worker));
            try {
                ThreadCreator::CreateThread(*groups.back(), WorkerProc, launch.workers.back().get(),
                                            true, "QueenCheckTrial");
                started = true;
                s_nWorkersStarted.fetch_add(1);
                launch.started.fetch_add(1);
            } catch (const std::runtime_error&) {
                WriteLog("The queen-check trial searches a move on its own thread: no worker "
                         "thread could be started.");
            }
        }
        if (!started) {
            // The child still stands in its slot: the copy only read it.
            found = Search(*child);
            continue;
        }
        CBackoff backoff;
        while (launch.started.load() - launch.finished.load() >= cpus && launch.sum.load() == 0)
            backoff.Pause();
    }
    EndEasyMultithreading(launch, found, true);
    return found;
}

}  // namespace

uint64_t QueenCheckTrialWorkersStarted() { return s_nWorkersStarted.load(); }

uint64_t QueenCheckTrialWorkersFinished() { return s_nWorkersFinished.load(); }

bool QueenCheckTrialFindsMate(TChessboard& node)
{
    TProblem& problem = *node.m_pProblem;
    TThreadInfo& info = node.GetThreadInfo();
    const unsigned char* c = node.m_arPieceCount;

    // The trial's own register; the problem's gets the standard slot count (keeping its
    // entries) and is exchanged with it whole until the trial is over, whatever happens: the
    // trial's sub-registers get the trial's slot count, and an emptying inside the trial leaves
    // the problem's limits and short-depth switch as they were.
    TAggregatedTemporaryChessboardRegister trial;
    trial.m_pProblem = &problem;
    trial.UpdateMemSettings();
    trial.SetBucketCount(16384);
    problem.m_tempRegister.SetBucketCount(
        TProblem::TempRegisterBucketCount(problem.GetChessboard()->m_nTaskPlies));

    // The depth by the number of men on the board, a pawn held by the no-advance mark among
    // them though it has no piece count.
    int men = 2 + node.HeldBlackPawnCount();
    for (int i = 0; i < 10; ++i) men += c[i];
    int depth = men < 7 ? 15 : 13;
    if (men >= 20) {
        const void* queen = std::memchr(node.m_arBoard, BQ, 64);
        const char square = (char)(static_cast<const unsigned char*>(queen) - node.m_arBoard);
        if (!node.CanBlackQueenCheck<true>(square)) depth -= 2;
    }

    // The trial root in the slot above its depth, without a parent once it is set up.
    TChessboard& root = node.m_pStack->m_pBoards[depth + 1];
    root = node;
    root.m_pParent = &node;
    struct TRestore {
        TProblem& problem;
        TAggregatedTemporaryChessboardRegister& trial;
        TThreadInfo& info;
        TChessboard* const searchRoot;
        const uint8_t strict;
        const uint8_t classifying;
        ~TRestore()
        {
            info.m_bClassifyingPosition = classifying;
            info.m_bKeepKingOnEdgeStrict = strict;
            info.m_pSearchRootBoard = searchRoot;
            problem.m_tempRegister.Swap(trial);
        }
    };
    problem.m_tempRegister.Swap(trial);
    TRestore restore{problem, trial, info, info.m_pSearchRootBoard, info.m_bKeepKingOnEdgeStrict,
                     info.m_bClassifyingPosition};
    // The classification runs the trial, and while it classifies no doubtful verdict is stored,
    // lest the solve read one found under settings still being chosen. The trial's verdicts go
    // to its own register, which the solve never sees, so its failed nodes are recorded as
    // doubtful and its probes and repeated positions skip them. The workers' thread records
    // are copies of this one and store them too.
    info.m_bClassifyingPosition = 0;
    info.m_pSearchRootBoard = &root;
    root.m_nPliesLeft = root.m_nTaskPlies = (uint16_t)depth;
    root.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE | 0x20000000u;
    info.m_bKeepKingOnEdgeStrict = 1;
    root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
    root.m_pParent = nullptr;

    // Threads for large positions searched deep.
    const bool multithreaded = men >= 13 && depth >= 12;
    return multithreaded ? root.FindMateIfBQueenCannotCheckConsecutively<true>()
                         : root.FindMateIfBQueenCannotCheckConsecutively<false>();
}

template <bool multithreaded>
bool TChessboard::FindMateIfBQueenCannotCheckConsecutively()
{
    if (!multithreaded || !m_pStack || !(m_nPliesLeft & 1) || m_nPliesLeft < 3 ||
        Interrupted(*this))
        return Search(*this);
    return WhiteLevelMultithreaded(*this);
}
template bool TChessboard::FindMateIfBQueenCannotCheckConsecutively<false>();
template bool TChessboard::FindMateIfBQueenCannotCheckConsecutively<true>();

// An error stores 0: a failed search never counts as a mate, and the launching thread, which
// waits for the count, is never left waiting.
void TChessboard::__FindMateIfBQueenCannotCheckConsecutively(char volatile* result, std::atomic<unsigned long>* sum,
                                                             std::atomic<unsigned long>* finished)
{
    bool mate = false;
    try {
        mate = Search(*this);
    } catch (const std::exception& e) {
        WriteLog("The queen-check trial's worker failed: %s", e.what());
    } catch (...) {
        WriteLog("The queen-check trial's worker failed.");
    }
    *result = mate ? 1 : 0;
    sum->fetch_add(mate ? 1 : 0);
    finished->fetch_add(1);
    s_nWorkersFinished.fetch_add(1);
}
