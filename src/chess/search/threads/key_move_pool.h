#pragma once
// The key-move thread pool: a problem's key moves handed out to worker threads, each with its
// own copy of the root node and node stack.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "chess/board/core/chessboard.h"

class TChildChessboard;

// The root node of a multithreaded solve with the pool's first-move table. The solving driver
// makes one for a run from the problem's own board (a copy of the node sharing its node stack)
// and copies the node back when the run is over.
class TMultiThreadChessboard : public TChessboard {
public:
    TMultiThreadChessboard(const TChessboard& root, int threads);
    ~TMultiThreadChessboard();
    TMultiThreadChessboard(const TMultiThreadChessboard&) = delete;
    TMultiThreadChessboard& operator=(const TMultiThreadChessboard&) = delete;

    // Searches the key moves on up to 64 worker threads. Returns 1 when a solution was found
    // (in `solutions`), 0 when none was (also without key moves or after a stop before the
    // workers start), 127 when a required heuristic is not in force, and -k when the run asks
    // to be repeated with k threads (nothing was searched). A worker that failed makes the run
    // throw std::runtime_error once every worker is collected: a failure is never "no mate".
    template <bool bLog, bool bGUI>
    signed char FindMateMultiThread(int depth, TMoves<TMove>* solutions, bool bMayRerun,
                                    bool* pTimedOut);

    // Hands a key move to a worker: the open move (flag bit 7 set) handed out least often, at
    // least `minCount` times, that nobody searches now unless `same` comes in true and the
    // option lets two threads search one move; the lower index wins a tie, a count of 255
    // never qualifies. On true `count` is the hand-out count before this one and `same` tells
    // whether another worker searches the move too.
    bool GetNextThreadMove(uint8_t minCount, TMove& move, uint8_t& count, bool& same,
                           uint8_t* pIndex, uint8_t* pTotal);
    // Writes a worker's result for the move at `index` when the move is still open: `value`
    // is final unless it is negative (open again). The move's in-progress count drops.
    void CloseMove(uint8_t index, signed char value);
    // Gives a handed-out move back (its hand-out and in-progress counts drop).
    void GiveBack(uint8_t index);
    // The smallest difference of hand-out and in-progress counts over the open moves, scanned
    // in table order (255 when no move is open): 0 means a move's searches are still running.
    uint8_t PendingSearchesMeasure();
    // Fills the table with the key moves, all fresh (flag 254, counts 0).
    void FillFirstMoves(const TMove* moves, unsigned count);
    bool AnyMoveOpen();

    int16_t m_nCPUs;
    int16_t m_nThreads;
    std::vector<TMove> m_firstMoves;
    std::vector<signed char> m_openFlags;
    std::vector<uint8_t> m_inProgress;
    std::vector<uint8_t> m_handedOut;
    std::vector<TChildChessboard*> m_children;
    std::recursive_mutex m_csMoves;
    uint32_t m_nOrigThreads = 0;

private:
    template <bool bLog>
    signed char __Prepare(int depth, TMoves<TMove>* solutions, bool bMayRerun, unsigned& count,
                          TMove* moves, uint64_t& startMs);
};

// One key-move worker: its own node (a copy of the pool's) on its own node stack.
class TChildChessboard {
public:
    // Results of a worker.
    enum : uint32_t { RUNNING = 0, MATE = 1, NO_MATE = 2, FAILED = 3 };

    // The node is the pool's; its stack is only allocated here. FillStack, on the worker's
    // own thread, copies the pool's stack into it, so that the workers copy their stacks side
    // by side while the pool starts the next threads.
    TChildChessboard(TMultiThreadChessboard& pool, uint8_t index);
    ~TChildChessboard();
    TChildChessboard(const TChildChessboard&) = delete;
    TChildChessboard& operator=(const TChildChessboard&) = delete;

    // The worker's stack made as a copy of the pool's, with the worker's thread number and
    // the pool's thread count in its record.
    void FillStack();

    // Searches key moves from the pool until none is left, a stop addresses the worker, or
    // the first mate in single-solution mode. True when it proved a mate (m_nResult 1), else
    // m_nResult is 2; the mating key moves are in m_results.
    template <bool bLog>
    bool FindMateInThread();

    TChessboard* m_pBoard = nullptr;
    TMultiThreadChessboard* m_pPool;
    uint8_t m_nIndex;
    std::atomic<uint32_t> m_nResult{RUNNING};
    TMoves<TMove> m_results;
    std::string m_strError;  // what made the worker fail

private:
    TChessboard::TChessboardStack* m_pStack = nullptr;
    uint8_t m_nThreadsPerLevel;
};

// The long-notation text of a key move in the root's position, as the solution callback gets
// it (an en-passant capture counts as a capture).
std::string KeyMoveDescription(const TChessboard& root, const TMove& move);

// The procedure of a worker thread: runs __FindMateThreadProc and answers 1.
uint32_t FindMateThreadProc(void* child);
// Runs the worker, records a failure, counts the finished thread and takes back only the stop
// requests addressed to this worker.
uint32_t __FindMateThreadProc(void* child);

// Thread-demand estimate and thread-count adaptation of the pool (see FindMateMultiThread):
// returns 0 when the run keeps `threads`, else the negative count it asks for and sets
// `adapted`.
struct TThreadAdaptation {
    int depth;
    bool mayRerun;
    bool miniature;
    int threads;      // T
    int keyMoves;     // n
    int cpus;         // C
    int demand;       // E
    bool noFigures;   // neither side has a figure
    int movableWhitePawns;
    bool lonelyHeavyBlackPiece;  // Black's only movable piece is a rook or queen, king boxed in
};
int AdaptThreadCount(const TThreadAdaptation& a, unsigned char& adapted);
// Whether the run's depth, rerun permission, kind and earlier adaptation let the thread count
// adapt at all: without it AdaptThreadCount answers 0 whatever the position's facts are.
bool ThreadCountMayAdapt(const TThreadAdaptation& a, unsigned char adapted);
// Fills the facts of the root and its key moves that the adaptation weighs: the thread
// demand E (the threads T in a brute-force run, else the key moves the root ordering marked
// and ranked and two thirds of the further checks and direct threats among them), whether a
// side has a figure, the white pawns able to move, and whether Black's only movable piece
// is a rook or queen with its king boxed in.
void SetPositionFacts(TThreadAdaptation& a, const TChessboard& root, TMove* moves, unsigned count,
                      bool bruteForce);
// The adaptation of a run whose depth, rerun permission, kind, threads, key moves and CPUs
// `a` holds: the facts of the root are filled (SetPositionFacts) only when the count may adapt,
// as they weigh nothing otherwise. Answers as AdaptThreadCount after SetPositionFacts.
int AdaptThreadCountAt(TThreadAdaptation& a, const TChessboard& root, TMove* moves, unsigned count,
                       bool bruteForce, unsigned char& adapted);

// Whether a solve split over several multithreading levels runs on one level instead: a lone
// white queen (no other white figure) against one free black rook, every other black figure
// blocked, and neither the forced-mate search nor (with fewer than two white figures) the
// strict edge heuristics in force, on a first pass of a solve that enters repeated positions
// in the register (`safeMode` false: the problem's flag that keeps them out is clear).
bool ShouldReduceToSingleLevel(const TChessboard& root, unsigned char levels, bool safeMode);
