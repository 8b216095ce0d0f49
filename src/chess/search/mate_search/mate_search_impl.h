#pragma once
// Private helpers shared by the levels of the mate search: the unwinding pair, stop-block
// reads, the temporary-register calls of the search and small guards.

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/heuristics_word_scope.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"

// The exception the levels unwind by: the remaining plies of the white node that must take
// over, and the register's code for it.
using TDepthAndCode = std::pair<int16_t, signed char>;

namespace mate_search {

inline constexpr unsigned char MOVE_LIST_CAPACITY = 255;

inline uint64_t NowMs()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether a logging instance writes its ordinary lines: custom logging replaces them.
template <bool log>
inline bool LogsMoves()
{
    return log && g_bCustomLogging == 0;
}

// Custom logging -N lists in "PoorSWM.log" the mates of ordered lists found beyond index N.
template <bool bLog>
inline void LogLateMate(const TChessboard& node, bool sorted, unsigned char index,
                        unsigned char count, const TMove* moves)
{
    if constexpr (bLog) {
        const int late = -(int)(signed char)g_bCustomLogging;
        if (sorted && late > 0 && index > late) node.LogPoorSWM(index, count, moves);
    }
}

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The level of the request in force for this thread (0 none, or one addressed elsewhere),
// read without the spin byte as a pre-test.
inline uint8_t StopLevelFor(const TProblem& problem, int16_t self)
{
    const uint8_t level = problem.m_nStopLevel.load(std::memory_order_relaxed);
    if (!level) return 0;
    const int16_t target = problem.m_shStopThread.load(std::memory_order_relaxed);
    return target == TProblem::ALL_THREADS || target == self ? level : 0;
}

// The scheduler's control state of the thread, written by other threads.
inline uint8_t SchedulerState(const TThreadInfo& info)
{
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(info.m_nSchedulerState))
        .load(std::memory_order_relaxed);
}

// The per-ply repetition mark: the largest remaining-plies value of an earlier position that a
// failed line below repeated (0 none). The move that makes a node clears the node's entry.
inline uint16_t& RepetitionMark(TThreadInfo& info, uint16_t plies)
{
    return info.m_arRepetitionDepth[plies];
}

// The forced-mate pass for one key move, as the root and the key-move workers run it: the key
// and its index in the root's move list go to the thread record, the pass runs with the other heuristics when the thread's mode
// asks for them or its custom or preliminary flag is set (else without them for mode 0, else
// partially), and the node's heuristics word and parameters come back on every way out.
// True when the pass proves the mate. The callers differ only in the plies they require and in
// what a thrown unwinding pair means to them.
template <bool log>
bool RunForcedMatePassForKey(TChessboard& root, const TMove& key, unsigned char index)
{
    TThreadInfo& info = root.GetThreadInfo();
    info.m_keyMove = key;
    info.m_keyMoveFFM = key;
    info.m_arCurMoveIndex[root.m_nPliesLeft] = info.m_arCurMoveIndex2[root.m_nPliesLeft] = index;
    THeuristicsWordScope restore(root);
    root.MakeAdjustmentInFFMPartiallyWithOtherHeuristics();
    if (info.m_cFFMOtherHeuristics == 1 || info.m_bFFMWithOtherHeuristics || info.m_bFFMExtraBit)
        return root.RunFindForcedMateAfterFirstMove<log, 1>();
    if (info.m_cFFMOtherHeuristics == 0) return root.RunFindForcedMateAfterFirstMove<log, 0>();
    return root.RunFindForcedMateAfterFirstMove<log, -1>();
}

// How a put-back refused under a stop aimed at another thread is asked again.
enum class ERearm {
    // At once; a stop for this thread (or all) or the thread's scheduler ends the node.
    AtOnce,
    // After yielding the processor, so that the thread the stop is aimed at can serve it; only a
    // stop for this thread (or all) ends the tries, since a put-back refused under that stop
    // would be asked for ever. The black level of a pattern search asks this way.
    Yielding,
};

// Puts back the request that a served next-move request replaced; false when the node is ended
// meanwhile (see ERearm).
inline bool RearmSavedRequest(const TChessboard& node, ERearm mode = ERearm::AtOnce)
{
    TProblem& problem = *node.m_pProblem;
    const TThreadInfo& info = node.GetThreadInfo();
    for (;;) {
        problem.LockStop();
        const uint8_t level = problem.m_nSavedStopLevel;
        const int16_t thread = problem.m_shSavedStopThread;
        problem.UnlockStop();
        if (problem.ForceSetStopThreadUnlessStop(level, thread)) return true;
        if (node.IsStopThread()) return false;
        if (mode == ERearm::Yielding) std::this_thread::yield();
        else if (SchedulerState(info) > 1) return false;
    }
}

// A node leaves its search for the next-move request in force, which is aimed at a node above
// it. The thread keeps the request's depth: every node the search returns to on the way up
// then knows that the answer of the move it just searched is no verdict, and nothing is stored
// meanwhile. That holds also when the request is gone before the next node looks (served by
// another thread, withdrawn, expired or replaced by a pause): a node that took the answer for a
// verdict would count a move it never finished as failed, and store "no mate" for itself. A
// white node answers 1 when the request is aimed at the black node directly above (which goes
// on with its next reply), else 0; a black node answers 0.
inline signed char LeaveForNextMove(const TChessboard& node)
{
    TThreadInfo& info = node.GetThreadInfo();
    const uint16_t depth = node.m_pProblem->m_nRequestDepth;
    info.m_nLeftForNextMoveDepth = std::max<uint16_t>(depth, (uint16_t)(node.m_nPliesLeft + 1));
    return depth == node.m_nPliesLeft + 1 ? 1 : 0;
}

inline bool LeftForNextMove(const TThreadInfo& info)
{
    return info.m_nLeftForNextMoveDepth != 0;
}

// What a node does with the move whose search its thread just left for a next-move request.
enum class ELeftMove {
    Leave,        // the request, still in force, is aimed above the node: it leaves too
    SearchAgain,  // the request is gone: the move is searched again, as if nothing had come
    Served,       // the request is aimed at this node: it serves it with the move interrupted
};

inline ELeftMove AfterLeftMove(const TChessboard& node)
{
    node.GetThreadInfo().m_nLeftForNextMoveDepth = 0;
    if (!node.IsThreadNextMove()) return ELeftMove::SearchAgain;
    if (node.m_pProblem->m_nRequestDepth > node.m_nPliesLeft) {
        LeaveForNextMove(node);
        return ELeftMove::Leave;
    }
    return ELeftMove::Served;
}

// Moves the candidate that a next-move request interrupted (the one before `index`) out of
// the way: kind 1 swaps it with the current one, other kinds move it to the end of the list.
// Arrays kept in step with the moves (the root's verdicts) are moved the same way.
template <class TElement>
void DeferInterruptedMove(TElement* moves, unsigned count, unsigned char kind, unsigned index)
{
    if (kind == 1) {
        std::swap(moves[index - 1], moves[index]);
        return;
    }
    const TElement deferred = moves[index - 1];
    for (unsigned j = index - 1; j + 1 < count; ++j) moves[j] = moves[j + 1];
    moves[count - 1] = deferred;
}

// Whether a thread's check for positions above solved meanwhile is due, `elapsedMs` after its
// last one: more than a minute later, or more than five minutes for tasks above 126 plies.
inline bool IsOldPositionCheckDue(uint64_t elapsedMs, uint16_t taskPlies)
{
    return elapsedMs > (taskPlies > 126 ? 300000u : 60000u);
}

// The thread request of the root: the number of key moves that the root ordering marked as
// leaving Black a single answer (flag 0x80, with a non-zero answer count), when a task of at
// least 14 plies may ask for threads, is no miniature and has not asked yet, and at least two
// such moves exist; else 0. The root returns the negative of it (at most 127).
// What blocks the request is the set-up's miniature mark in the thread record, not a flag of
// its own: a separate "never ask" flag would have no writer (neither the set-up, nor the
// options, nor the driver sets one), so it would always be clear and a miniature would ask as
// well. The multithreaded root reads the same mark and leaves a miniature's thread count alone
// (key_move_pool.cpp); the single-thread root asking the user for more threads would undo that.
inline int ThreadRequest(const TMove* moves, unsigned count, uint16_t plies, bool mayRequest,
                         bool miniature, bool askedBefore)
{
    if (plies < 14 || !mayRequest || miniature || askedBefore) return 0;
    int single = 0;
    for (unsigned i = 0; i < count; ++i)
        if ((moves[i].promotion & 0x80) && moves[i].ranking != 0) ++single;
    return single >= 2 ? std::min(single, 127) : 0;
}

// Whether a white candidate that repeats the earlier position with `rep` remaining plies is
// cut as a repetition. Without exact accounting every repetition is cut. With it, nodes below
// 14 plies search the move, nodes above 15 cut it, and at 14 or 15 plies a back-and-forth
// repetition (at most 4 plies back) is cut while a longer cycle is cut only when the earlier
// position itself repeats (`earlierRepeats`, asked only then); inside a quicker-mate probe
// that second test always decides. A back-and-forth is cut there rather than searched: it only
// hands the move back to a position the line already searches with more plies, so no mate can
// pass through it that the earlier position does not find, and searching it would repeat that
// search for nothing (the node's repetition mark keeps its failure from being stored as a
// proven "no mate").
template <class EarlierRepeats>
bool IsRepetitionCut(bool exact, uint16_t plies, uint16_t rep, uint16_t childPlies,
                     bool inQuickerMate, EarlierRepeats earlierRepeats)
{
    if (!exact) return true;
    if (plies < 14) return false;
    if (plies > 15) return true;
    if (!inQuickerMate && rep - childPlies <= 4) return true;
    return earlierRepeats();
}

// All of White's moves: the evasions in check, else every piece's moves from a1 upwards.
inline unsigned char GenerateWhiteMoves(const TChessboard& node, TMove* moves)
{
    if (node.m_chWhiteKingChecker != NO_SQUARE) return node.FindMoves4WhiteWhenChecked(moves);
    unsigned char n = 0;
    for (unsigned char sq = 0; sq < 64; ++sq)
        if (node.m_arBoard[sq] & WHITE) n += node.FindMoves4WhiteByIndex<false, false>(sq, moves + n);
    return n;
}

// All of Black's moves, the same way (without the pass of one-colour play); the black pieces
// come from a mask of the board in the same order.
inline unsigned char GenerateBlackMoves(const TChessboard& node, TMove* moves)
{
    if (node.m_chBlackKingChecker != NO_SQUARE) return node.FindMoves4BlackWhenChecked(moves);
    unsigned char n = 0;
    for (uint64_t black = SquaresWithAnyBit(node.m_arBoard, BLACK); black; black &= black - 1)
        n += node.FindMoves4BlackByIndex<false>((unsigned char)std::countr_zero(black), moves + n);
    return n;
}

// White's move as the ordering left it, made on a copy of the node in its child slot (or in
// `local`): a move the ordering marked as leaving Black at most one answer keeps the line's
// forcing marker. Null when the move maker refuses the move.
inline TChessboard* OrderedWhiteMoveOnCopy(const TChessboard& node, TMove move, TChessboard& local)
{
    TChessboard* child = node.MakeChildCopy(local);
    return child->MakeWhiteMove<0, false, false>(move) ? child : nullptr;
}

// White's move made on a copy as OrderedWhiteMoveOnCopy does, the marks on the promotion byte
// cleared first: the move counts as unmarked.
inline TChessboard* WhiteMoveOnCopy(const TChessboard& node, TMove move, TChessboard& local)
{
    move.promotion &= 0x1F;
    return OrderedWhiteMoveOnCopy(node, move, local);
}

// White's captures, piece by piece from a1 upwards (pseudo-legal, at most about 200).
inline unsigned char GenerateWhiteCaptures(const TChessboard& node, TMove* moves)
{
    unsigned char n = 0;
    for (unsigned char sq = 0; sq < 64 && n < 200; ++sq)
        if (node.m_arBoard[sq] & WHITE) n = (unsigned char)(n + node.FindMoves4WhiteByIndex<true, false>(sq, moves + n));
    return n;
}

// Black passes on a copy of the node (Black to move) in its child slot, or in `local` for a
// node without a stack: the null move of the black king, one ply less, the per-ply mark of
// the new ply count cleared by the move maker, and the white king's check state kept. The move
// maker clears that state for every black move, the null move included, which is right after
// a black move of the game; but a probe on an altered position (a black piece moved onto a
// line of the white king) can leave White in check with Black to move, and a pass must not
// hide that check: White's moves would then come from the ordinary generators and a "mate"
// that leaves White's own king attacked would count. At every other node the state is none
// already.
inline TChessboard* BlackPassOn(const TChessboard& node, TChessboard& local)
{
    TChessboard* pass = node.MakeChildCopy(local);
    const unsigned char king = node.BlackKingSquare();
    TMove null{king, king, 0, 0};
    pass->MakeBlackMove<0, false, false>(null, true);
    pass->m_chWhiteKingChecker = node.m_chWhiteKingChecker;
    return pass;
}

// --- The problem's temporary register as the search uses it. The board-side access refuses
// short tasks, shallow nodes and positions its key cannot tell apart. ---

// The register's answer for a white node at its own depth: 1 mate, 0 no mate, -1 doubtful
// under its heuristics, 2 mate within the allowance, below -1 unknown.
inline signed char TempRegWhiteNodeAnswer(const TChessboard& node)
{
    return (signed char)node.IsMateByTempReg<true, 0, false, false>(0xFFFF);
}
// The register's answer for the node after a black reply (same codes).
inline signed char TempRegChildAnswer(const TChessboard& child)
{
    return (signed char)child.IsMateByTempReg<true, 0, false, false>(0xFFFF);
}
// Whether the quick pass asks the register about the node after a black reply: positions the
// key tells apart, more than 2 plies from the end (or inside a quicker-mate search with a
// register allowance), and tasks of at least a mate in six, save in an auxiliary search, which
// reads what the solve of the whole problem stored for longer tasks.
inline bool QuickPassAsksRegister(const TChessboard& node, bool auxiliary)
{
    constexpr uint16_t MIN_TASK_PLIES_TO_LOOK_UP = 10;
    if (!auxiliary && node.m_nTaskPlies < MIN_TASK_PLIES_TO_LOOK_UP) return false;
    const TThreadInfo& info = node.GetThreadInfo();
    const bool extended = info.m_nQuickerMateNesting != 0 && info.m_shQuickerMateFound != 0;
    return (node.m_nPliesLeft > 2 || extended) && node.IsComparable();
}
// Whether the register's main table holds the node as mated within its remaining plies (the
// conditions of the look-up are the caller's).
inline bool TempRegMainTableKnowsMate(const TChessboard& node)
{
    unsigned char board[64];
    std::memcpy(board, node.m_arBoard, 64);
    bool placed = false;
    if (!TChessboard::PlaceOneColourMarker(board, node.m_byFlags, placed)) return false;
    return node.m_pProblem->m_tempRegister.TTemporaryChessboardRegister<false>::IsMate(
               node.m_nPliesLeft, board, TRegisterCombinedMap::GetHash(board)) == TR_MATE;
}
// Stores that White mates within depth plies from the node. The tag names the calling search (0: the
// white level of the mate search); every tag stores alike.
template <unsigned long tag = 0>
inline bool TempRegInsertMate(const TChessboard& node, uint16_t depth)
{
    return node.InsertMate<tag, false>(depth);
}
inline bool TempRegInsertNoMate(const TChessboard& node, uint16_t depth)
{
    return node.InsertNoMate<0>(depth);
}
// A verdict that rests on the special heuristics in force: kept under their key, so that the
// pass without them searches the node again. The tag names the calling search (0: the white
// level of the mate search); every tag stores alike.
template <unsigned long tag = 0>
inline bool TempRegInsertDoubtful(const TChessboard& node, uint16_t depth)
{
    return node.InsertMateDoubtful<tag>(depth);
}
// Empties the main table and every doubtful sub-register (the tables lose their slots).
inline void TempRegClear(TProblem& problem) { problem.m_tempRegister.clear(0); }
// Gives the register's tables the slot count of the task, keeping what they hold. Tasks
// shorter than a mate in four are not sized here: the register's access from the board refuses
// to store positions for them (and looks up only from a mate in six), so their tables stay
// empty. The solving driver sizes the register for the problem's stipulation before its search;
// the search's other callers, often many short searches in a row, allocate nothing for them.
inline void TempRegSize(TProblem& problem, uint16_t taskPlies)
{
    constexpr uint16_t MIN_TASK_PLIES_TO_STORE = 7;
    if (taskPlies < MIN_TASK_PLIES_TO_STORE) return;
    problem.m_tempRegister.SetBucketCount(TProblem::TempRegisterBucketCount(taskPlies));
}
// The register move search of the quick pass: a white move after which the registers prove
// every black answer mated (short-mate level 2, the node itself not looked up).
inline bool QuickPassRegisterMatingMove(const TChessboard& node)
{
    return !node.FindMoveThatMatesByTempReg<true, 2, false, true, false, false>(nullptr, nullptr, 0)
                .move.IsNull();
}
// The same question of a deep white node, in the form without the mate length.
inline bool TempRegProvesMatingMove(const TChessboard& node)
{
    const TMove move =
        node.FindMoveThatMatesByTempReg<true, 2, false, false, false, false>(nullptr, nullptr, 0);
    return move.from != move.to;
}

// The strict edge heuristic switched on in a node for a first search of Black's replies: the
// thread's fallback count raised and its strict-edge flag set meanwhile. Restore() puts the
// word, the parameters and the flag back and ends the count; the destructor does it on every
// other way out, an unwinding to a position solved meanwhile included.
class TStrictEdgeFallback {
public:
    TStrictEdgeFallback(TChessboard& node, TThreadInfo& info)
        : m_node(node), m_info(info), m_word(node.m_nSpecialHeuristics), m_params(node.m_nHeuristicsParams),
          m_strict(info.m_bKeepKingOnEdgeStrict)
    {
        ++info.m_nStrictFallbackNesting;
        node.m_nSpecialHeuristics |= TChessboard::SH_KEEPKINGONTHEEDGE;
        info.m_bKeepKingOnEdgeStrict = 1;
        node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
    }
    ~TStrictEdgeFallback() { Restore(); }
    TStrictEdgeFallback(const TStrictEdgeFallback&) = delete;
    TStrictEdgeFallback& operator=(const TStrictEdgeFallback&) = delete;
    void Restore()
    {
        if (m_restored) return;
        m_restored = true;
        --m_info.m_nStrictFallbackNesting;
        m_node.m_nSpecialHeuristics = m_word;
        m_node.m_nHeuristicsParams = m_params;
        m_info.m_bKeepKingOnEdgeStrict = m_strict;
    }

private:
    TChessboard& m_node;
    TThreadInfo& m_info;
    const uint32_t m_word, m_params;
    const uint8_t m_strict;
    bool m_restored = false;
};

// Black's replies after a white move searched first under the strict edge heuristic when the
// window for it is open and the child recommends it; a result of at most 0 is searched again
// without it, unless the first search was left for a next-move request (the caller deals with
// that answer).
template <bool log, int mode>
signed char BlackMovesWithStrictEdgeFallback(TChessboard& child, TThreadInfo& info, bool window)
{
    if (window && child.IsDLKOOBStrictHeuristicsFallbackRecommended<true>()) {
        TStrictEdgeFallback fallback(child, info);
        const signed char r = child.FindMate_BlackMoves<log, mode>();
        if (r > 0 || LeftForNextMove(info)) return r;
        fallback.Restore();
    }
    return child.FindMate_BlackMoves<log, mode>();
}

}  // namespace mate_search
