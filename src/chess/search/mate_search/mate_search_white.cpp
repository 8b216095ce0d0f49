// The white level of the mate search: White must find, among its candidates, one move after
// which every black reply is mated within the remaining plies.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "chess/board/core/repetition_line.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/shared_move_list.h"
#include "chess/search/threads/white_level_scheduling_impl.h"

using namespace mate_search;

namespace {

// How the candidates of a white node are obtained.
struct TCandidatePlan {
    bool full = false;          // all moves at once, ordered
    bool light = false;         // the light ordering instead of the full one
    bool orderingFlag = false;  // the flag handed to the full ordering
};

TCandidatePlan PlanCandidates(const TChessboard& node)
{
    using B = TChessboard;
    const unsigned r = node.m_nPliesLeft;
    const unsigned char* c = node.m_arPieceCount;
    const bool plain = node.m_byMode == 2;
    TCandidatePlan plan;
    const bool middle = r == 9 || r == 10 || (r == 7 && c[B::PC_WQ] > 2) ||
                        ((r == 11 || r == 12) && !(node.m_wState & 0x20) &&
                         c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_BB] <= 3) ||
                        (r == 13 && (node.m_wState & 0x2));
    if (middle) {
        plan.light = plain;
        constexpr uint32_t edge = B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_DONTLETFIGUREUNBLOCK |
                                  B::SH_KEEPKINGWITHINEXTEDGE | B::SH_KEEPKINGONTHEEDGE;
        if (!(node.m_nSpecialHeuristics & edge)) {
            plan.full = plan.orderingFlag = true;
        } else if (r >= 9) {
            const int w = c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN];
            if (KingDistance(node.m_posWhiteKing, node.m_posBlackKing) < 4 ? w + 1 >= 4 : w >= 4)
                plan.full = plan.light = plan.orderingFlag = true;
        }
    } else if (r >= 11) {
        plan.full = true;
        plan.light = plain && r < 16;
    }
    return plan;
}

// The earlier node of the line whose position the candidate repeats: the stack slot of nodes
// with `rep` remaining plies when it holds one, else found up the parent chain.
const TChessboard* EarlierNode(const TChessboard& node, uint16_t rep)
{
    if (rep >= 14 && node.m_pStack && rep + 1 < TChessboard::TChessboardStack::SLOTS) {
        const TChessboard& slot = node.m_pStack->m_pBoards[rep + 1];
        if (slot.m_nPliesLeft == rep) return &slot;
    }
    for (const TChessboard* p = &node; p; p = p->m_pParent)
        if (p->m_nPliesLeft == rep) return p;
    return nullptr;
}

// Whether one of the moves taken out of the node's list (passive moves, the worst moves of a
// long list) could still mate: a legal move that the registers do not already refute. The
// search never looks at such a move, so after it the node's failure is no proof of "no mate".
bool RemovedMoveMightMate(TChessboard& node, const TMove* removed, int n)
{
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = node.MakeChildCopy(local);
        TMove made = removed[i];
        if (!child->MakeWhiteMove<0, false, false>(made)) continue;
        if (!(node.m_byFlags & 3) && node.m_nPliesLeft >= 3 &&
            child->IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(
                (uint16_t)(node.m_nPliesLeft - 2)) == 0)
            continue;
        return true;
    }
    return false;
}

}  // namespace

bool TChessboard::FindMate_WhiteMoves_ProcessResult(signed char& result, unsigned char& skipped,
                                                    unsigned char& repetitions,
                                                    unsigned char& index, TMove* moves)
{
    return FindMate_WhiteMoves_ProcessResult(result, skipped, repetitions, index, moves, nullptr);
}

bool TChessboard::FindMate_WhiteMoves_ProcessResult(signed char& result, unsigned char& skipped,
                                                    unsigned char& repetitions,
                                                    unsigned char& index, TMove* moves,
                                                    uint64_t* nodesAtEntry)
{
    TThreadInfo& info = GetThreadInfo();
    if (result == -1) {
        ++skipped;
        return false;
    }
    if (result <= -3) {
        uint16_t& own = RepetitionMark(info, m_nPliesLeft);
        own = std::max(own, RepetitionMark(info, (uint16_t)(m_nPliesLeft - 1)));
        ++repetitions;
        return false;
    }
    if (result == -2) return false;

    // A mate: the nodes the node's earlier candidates took leave the second counter (the
    // counter at the level's start less the counter before the mating candidate, modulo 2^64).
    // The change is one atomic add: a read and a later store of the sum would wipe out what
    // the problem's other threads counted in between. It is booked in this thread's own share
    // as well, which a quicker-mate search around the node takes back out: left out of it, the
    // search would take those nodes out a second time and leave the counter below its value
    // at the search's entry.
    if (nodesAtEntry) {
        const unsigned k = m_nPliesLeft / 2;
        TProblem& problem = *m_pProblem;
        if (k < 300) {
            const uint64_t change = problem.m_arNodesAtLevelStart[k] - problem.m_arNodesAtLevelEnd[k];
            problem.m_nNodesAnalyzed.fetch_add(change);
            info.m_arOwnNodes[1] += change;
        }
    }
    const TMove& mating = moves[index];
    if (m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) {
        info.m_lastResultMove = mating;
        info.m_pLastResultNode = this;
    }
    const uint16_t depth =
        (uint16_t)(m_nPliesLeft + (info.m_bQuickerMateShorter ? 2 * info.m_shQuickerMateFound : 0));
    if (m_lastMove.PromotionType()) {
        const unsigned char square = m_lastMove.to;
        info.m_bLastResultOnLastSquare = mating.to == square ? 1 : 0;
        const unsigned char promoted = m_arBoard[square];
        if (info.m_bLastResultOnLastSquare && (promoted & BLACK) && (promoted & PT_MASK) != PT_PAWN &&
            (promoted & PT_MASK) != PT_KING) {
            static constexpr unsigned char kFigures[4] = {BB, BR, BQ, BN};
            for (unsigned char figure : kFigures) {
                if (figure == promoted) continue;
                m_arBoard[square] = figure;
                TempRegInsertMate(*this, depth);
            }
            m_arBoard[square] = promoted;
        }
    }
    const bool stored = TempRegInsertMate(*this, depth);
    if (nodesAtEntry && stored) {
        TProblem& problem = *m_pProblem;
        problem.RegisterNodesAnalyzed(m_nPliesLeft, m_arBoard, 0, 0,
                                      problem.m_nNodesAnalyzed.load() - *nodesAtEntry);
    }
    return true;
}


namespace {

// Whether a stop (level 3) for this thread or for all is pending, read under the spin byte.
bool IsFullStopFor(const TChessboard& node)
{
    return node.IsStopThread();
}

// Asks for a stop of this thread alone, asked again at once while a stop aimed at another
// thread holds the block. 1 placed, -1 already in force, 0 given up (a stop for this thread or
// all, or the scheduler, came first).
int RequestOwnStop(const TChessboard& node)
{
    TProblem& problem = *node.m_pProblem;
    const TThreadInfo& info = node.GetThreadInfo();
    for (;;) {
        const unsigned char r = problem.TrySetStopThread(3, info.m_shThreadId);
        if (r == 1) return 1;
        if (r == 255) return -1;
        if (IsFullStopFor(node) || SchedulerState(info) > 1) return 0;
    }
}

// The check for a white position above the node that the register decides meanwhile (another
// thread, or a transposition, proved it): the node's subtree is then abandoned by unwinding to
// that position. Runs at most once a minute per thread (every five minutes for tasks above 126
// plies).
void CheckOldPositions(const TChessboard& node)
{
    TThreadInfo& info = node.GetThreadInfo();
    TProblem& problem = *node.m_pProblem;
    const uint16_t plies = node.m_nPliesLeft, task = node.m_nTaskPlies;
    if (plies < 15 || plies + 2 >= task || info.m_nQuickerMateNesting || info.m_nDoubtfulNesting ||
        info.m_nQuickerMateDoubtfulNesting || info.m_nSortWhiteMovesNesting ||
        problem.m_bBestDefenceFlag || problem.m_bPreparingDescription ||
        (node.m_nSpecialHeuristics & TChessboard::SH_USEBLOCKBLACKPAWNSLEVEL) ||
        IsFullStopFor(node))
        return;
    const uint64_t now = NowMs();
    if (!IsOldPositionCheckDue(now - info.m_ulCheckTimeMs, task)) return;
    info.m_ulCheckTimeMs = now;
    const uint32_t found = node.IsOldPosAlreadySolved();
    const int16_t depth = (int16_t)(found & 0xFFFF);
    const signed char code = (signed char)((found >> 16) & 0xFF);
    if (depth <= (int16_t)plies || (code < 0 && !problem.m_bSafeMode)) return;
    if ((depth & 1) && depth < (int16_t)task) {
        problem.m_nPositionsSearched.fetch_add(1);
        if (depth - plies <= 120) throw TDepthAndCode{depth, code};
        // Too far above for one unwinding: the thread stops itself, and the first white node
        // on the way back that lies close enough throws the pair.
        info.m_shUnwindDepth = depth;
        info.m_cUnwindCode = code;
        if (RequestOwnStop(node) > 0) info.m_nStopReason = 2;
    } else {
        std::this_thread::yield();
    }
}

// A stop addressed to this thread that its own old-position request placed: unwinds to the
// solved position when the node lies close enough below it. A stop that meanwhile went to
// every thread (the user's) is not the thread's own: the node just ends, as every node does.
void UnwindToOldPosition(const TChessboard& node)
{
    TThreadInfo& info = node.GetThreadInfo();
    if (info.m_nStopReason != 2) return;
    if (node.m_pProblem->m_shStopThread.load() != info.m_shThreadId) return;
    const int16_t depth = info.m_shUnwindDepth;
    if (depth - (int16_t)node.m_nPliesLeft > 119) return;
    const signed char code = info.m_cUnwindCode;
    info.m_nStopReason = 0;
    info.m_shUnwindDepth = 0;
    info.m_cUnwindCode = -2;
    node.m_pProblem->ClearThreadStop(TProblem::ALL_THREADS);
    throw TDepthAndCode{depth, code};
}

// Whether the thread's key move is already known as a solution: the thread then stops itself.
// False when the node must end at once.
bool SelfStopOnKnownSolution(const TChessboard& node)
{
    TThreadInfo& info = node.GetThreadInfo();
    TProblem& problem = *node.m_pProblem;
    if (info.m_nQuickerMateNesting || problem.m_bAuxMate || problem.m_bBestDefenceFlag ||
        info.m_nQuickerMateDoubtfulNesting || !problem.m_pSolutionSlot)
        return true;
    const TSolutionSlot& preview = *static_cast<const TSolutionSlot*>(problem.m_pSolutionSlot);
    const unsigned n = preview.m_nPublished.load();
    bool known = false;
    for (unsigned i = 0; i < n && !known; ++i) known = preview.m_arMoves[i] == info.m_keyMove;
    if (!known) return true;
    const int r = RequestOwnStop(node);
    if (r == 1) {
        info.m_nStopReason = 1;
        return true;
    }
    return false;
}

// After a served next-move request the step byte picks the candidate searched now: 0 the
// requested move when it comes later, 1 the current one, n > 1 the one n - 1 places on.
unsigned NextCandidate(const TProblem& problem, const TMove* moves, unsigned count, unsigned i)
{
    const uint8_t step = problem.m_nNextMoveStep;
    if (step == 0) {
        for (unsigned j = i + 1; j < count; ++j)
            if (moves[j] == problem.m_requestedMove) return j;
        return i;
    }
    if (step > 1) return std::min<unsigned>(i + step - 1, count ? count - 1 : 0);
    return i;
}

}  // namespace

// Candidates that a special heuristic supplies in place of all legal moves: -1 when none of
// them applies (the ordinary generation follows), else the number of moves, or 256 when the
// generator found a mate. `skipped` grows where the restricted set makes a failure doubtful.
int TChessboard::__HeuristicCandidates(TMove* moves, unsigned char& skipped)
{
    constexpr uint32_t sets = SH_ZUGZWANG | SH_SEASNAKE | SH_KEYWHITEFIGURE |
                              SH_ZUGZWANGTRIANGLES | SH_ONECOLORPLAYPOSSIBLE;
    if (!(m_nSpecialHeuristics & sets)) return -1;
    if (m_nPliesLeft <= 13 && m_pProblem->m_bPreparingDescription) return -1;
    if (m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) {
        const unsigned char n = FindDualZugzwangMoves(moves);
        // No triangle move: every legal move, in generation order, with no growth.
        if (n == 0) return GenerateWhiteMoves(*this, moves);
        ++skipped;
        return n;
    }
    if (m_nSpecialHeuristics & SH_SEASNAKE) {
        // A white capture of a black pawn that set a recorded white pawn free ends the
        // manoeuvre: the node and its subtree search without the heuristic.
        const TChessboard* grand = m_pParent ? m_pParent->m_pParent : nullptr;
        const TMove white = m_pParent ? m_pParent->m_lastMove : TMove{};
        if (grand && m_nPliesLeft != m_nTaskPlies && white.from != white.to &&
            IsBlackPawnCode(grand->m_arBoard[white.to]) && m_chWhiteKingChecker == NO_SQUARE) {
            bool pawnAbove = false;
            // A black pawn that took back on the capture square counts as standing above it.
            for (int s = white.to; s < 56 && !pawnAbove; s += 8)
                pawnAbove = IsBlackPawnCode(m_arBoard[s]);
            if (!pawnAbove && AnyFreeWhitePawnsInSeaSnakeAfterCaptureOn((signed char)white.to)) {
                m_nSpecialHeuristics &= ~(uint32_t)SH_SEASNAKE;
                m_nHeuristicsParams = CalcHeuristicsParams<false>();
                return -1;
            }
        }
        const uint16_t generated = FindSeaSnakeMoves(moves);
        if (generated > 255) return 256;
        unsigned char n = (unsigned char)generated;
        // A list the manoeuvre chose leaves moves out: a failure is doubtful, also when the
        // generator switched the heuristic off on its way to a list of its own (the captures on
        // Black's destination, a promotion on a pendulum square, no move at all far from the
        // horizon).
        ++skipped;
        // At White's second move the second moves recorded with the manoeuvre's first move come
        // in front of the list (those of them the position has and the list lacks; the others
        // keep their places). It is that set, and not the first moves after which the manoeuvre
        // applies, that is put in front: those are the key moves, which two plies down are no
        // moves of the position, so none of them would be added. It is used only while this
        // run chose first moves as well: the first moves are chosen anew at each run, while the
        // second moves are kept until a new choice after a second move replaces them, and a set
        // left by an earlier run's choice belongs to a manoeuvre this run did not choose. The
        // set's moves are added only when the list has room for all of them.
        const TProblem& problem = *m_pProblem;
        const std::set<TMove>& second = problem.m_seaSnakeSecondMoves;
        if (m_nTaskPlies == m_nPliesLeft + 2 && !problem.m_seaSnakeOnlyAfter.empty() &&
            !second.empty() && n + second.size() <= MOVE_LIST_CAPACITY)
            n = AppendMovesFirstIfValid(moves, n, second);
        return n;
    }
    if (m_nSpecialHeuristics & SH_ZUGZWANG) {
        const unsigned char n = FindZugzwangMoves(moves);
        if (n > 0 || m_nPliesLeft > 13) {
            ++skipped;
            return n;
        }
        // Near the leaves a zugzwang without candidates ends the heuristic: every legal move,
        // in generation order, with no growth.
        m_nSpecialHeuristics &= ~(uint32_t)SH_ZUGZWANG;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
        return GenerateWhiteMoves(*this, moves);
    }
    if (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) {
        // The black king has stepped off the key rook's line: White plays only the checks that
        // force it back. Otherwise the ordinary generation follows and the ordering keeps the
        // figure on its line; either way a failure stays doubtful.
        ++skipped;
        if (m_nPliesLeft >= 8 && (__GetKeyWhiteFigure() & 0x100))
            return FindMoves4WhiteThatForceMoveBack<-1, 0, false, true>(moves);
        return -1;
    }
    if (m_byFlags & 3) ++skipped;
    return -1;
}

template <bool bLog, int nMode, bool bProbe>
signed char TChessboard::FindMate_WhiteMoves(bool bUseTempRegister)
{
    // The probe instances (the dual-zugzwang test, the reply counting of the white-move
    // ordering) search their node whatever the register holds for it; only a restart after an
    // unwinding addressed to the node looks it up. A probe's mate comes with the move the
    // search plays here (the recording mate-in-one finder and a scheduled mate leave it in the
    // thread's mating-move slot), which a register answer does not name: the dual-zugzwang test
    // hands that move to the root as its key, on the root's own position, which the root stores
    // as mated once it has a key (and a rerun of the problem keeps that register), so a probe
    // answered from the register would give the root a mate without a key move. Both callers
    // ask with the look-up switched on and get their answer from the search: the reply
    // counting, the other caller, needs only whether the mate exists.
    bool lookUp = bUseTempRegister && !bProbe;
    bool restart = false;
    for (;;) {
        try {
            return __WhiteMovesSearch<bLog, nMode, bProbe>(lookUp, restart);
        } catch (const TDepthAndCode& pair) {
            // An unwinding addressed to this node restarts it at the temporary register's
            // look-up, which the thrower found holding the node's verdict.
            if (pair.first != (int16_t)m_nPliesLeft) throw;
            lookUp = true;
            restart = true;
        }
    }
}

template <bool bLog, int nMode, bool bProbe>
signed char TChessboard::__WhiteMovesSearch(bool bUseTempRegister, bool bRestart)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const uint16_t plies = m_nPliesLeft;
    const int16_t self = info.m_shThreadId;
    const bool safeMode = problem.m_bSafeMode != 0;
    // The moves a spawner handed to the thread's next white node: 1 or 2 a list of the
    // thread's own, 3 and above the list a split shares among its threads. Taken at entry:
    // the searches this node runs on its own position before its candidates (the strict edge
    // fallback, the one-colour proof) enter the white level again, and finding the hand-over
    // they would take the split's moves for themselves. A shared move one of them took and
    // failed under its own heuristics would then be searched by no thread as this node's
    // candidate, and a mate through it lost.
    // A node restarted after an unwinding finds no hand-over (its first entry took it) and
    // searches a list of its own, as it must: the moves a shared list handed it are gone from
    // that list, the one whose search the unwinding cut among them, and searching the list's
    // remaining moves would leave that one to no thread while the split booked their failure
    // as the node's.
    const uint8_t handOver = info.m_nHandOverMode;
    info.m_nHandOverMode = 0;
    // The best-defence modes count the nodes each verdict took.
    uint64_t entryNodes = problem.m_nNodesAnalyzed.load();
    uint64_t* nodesAtEntry = nMode != 0 ? &entryNodes : nullptr;
    const unsigned k = plies / 2;

    // Global register; a restart goes straight to the temporary register, whose verdict on the
    // node made a node below throw the unwinding.
    if constexpr (!bProbe) {
        if (!bRestart) {
            const signed char known = GlobalRegisterWhiteNodeAnswer();
            if (known >= 0) return known;
        }
    }

    bool searchAnew = false;
    if (bUseTempRegister) {
        // Temporary register. In the best-defence search an answer counts only with the
        // node statistics of its position, which credit the nodes it took.
        const signed char r = TempRegWhiteNodeAnswer(*this);
        if (r >= 0 || (r == -1 && m_byMode <= 1)) {
            if (problem.m_bBestDefenceFlag && info.m_nQuickerMateNesting == 0 &&
                !problem.UpdateNodesAnalyzed<nMode>(plies, m_arBoard, m_nSpecialHeuristics,
                                                   m_nHeuristicsParams)) {
                searchAnew = true;
            } else {
                if (LogsMoves<bLog>()) {
                    info.m_nLogHeuristic = r != 0 ? -1 : 0;
                    LogMoveResult(r);
                }
                if (r == 2) {
                    info.m_bQuickerMateShorter = 1;
                    return 1;
                }
                return r;
            }
        }
        // A move whose mate the registers prove after every answer.
        if (!searchAnew && plies >= 21 && !(m_nSpecialHeuristics & SH_SEASNAKE) &&
            TempRegProvesMatingMove(*this))
            return 1;
    }
    // Positions above solved meanwhile, for a node that looks the register up. A node asked for
    // without the look-up is to be searched whatever the register knows (the dual-zugzwang test
    // takes the mating move its search plays, the white levels below the best-defence search
    // count the nodes each search takes): unwinding it to a register verdict above would answer
    // its caller from the register after all. A position the best-defence search must search
    // anew skips the check as well.
    if (bUseTempRegister && !searchAnew) CheckOldPositions(*this);

    // Shallow nodes.
    if constexpr (nMode == 2)
        if (k < 300) problem.m_arNodesAtLevelStart[k] = problem.m_nNodesAnalyzed.load();
    if (plies <= 3) {
        // The thread keeps its own share, which a quicker-mate search takes back out.
        problem.m_nNodesTotal.fetch_add(1);
        ++info.m_arOwnNodes[0];
        if constexpr (nMode == 2) {
            problem.m_nNodesAnalyzed.fetch_add(1);
            ++info.m_arOwnNodes[1];
        }
    }
    // The last white level. The side to move is the parity of the remaining plies and every
    // task has an odd number of them, so no white node has 0 plies: a black node of 1 ply,
    // which would hand one down, never comes about.
    if (plies == 1) return FindMoveThatMates<bProbe ? 1 : 0, 0, true>() ? 1 : 0;

    // Strict edge heuristic as a fallback at entry, and the window for it after a move.
    const bool strictEdgeWindow =
        plies >= 17 && m_nTaskPlies - plies <= 9 && m_byMode <= 1 &&
        (!(m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) || !info.m_bKeepKingOnEdgeStrict) &&
        g_arDistFromEdge64[BlackKingSquare()] == 0;
    if (strictEdgeWindow && IsDLKOOBStrictHeuristicsFallbackRecommended<false>()) {
        const signed char r = PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove<bLog, nMode>();
        if (r > 0) return r;
    }

    // Progress point, and the stop of a thread whose key move is known to mate.
    if (plies % 16 == 9 && (plies == 9 || m_nTaskPlies - plies >= 9) &&
        !info.m_nSortBlackMovesNesting && !info.m_nSortWhiteMovesNesting) {
        if (const auto progress = ProgressCallbackFor(m_pProblem)) {
            progress(this, nullptr);
            info.m_ulLastTimeMs = NowMs();
        }
        if (!SelfStopOnKnownSolution(*this)) return 0;
    }

    // A mate found under one-colour play is proven with the bishop back on the board.
    if constexpr (!bProbe) {
        const unsigned char oneColour = m_byFlags & 3;
        if ((oneColour == 1 || oneColour == 2) && m_arPieceCount[PC_WN] &&
            !AllWhiteKnightMovesImplyMateDoubtful() &&
            FindMateByRemovingOneColorPlay<bLog, nMode>())
            return 1;
    }

    // A stop before the first candidate.
    if (IsStopThread()) return 0;

    // Candidates.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned char count = 0;
    unsigned char skipped = 0, repetitions = 0;
    unsigned char scan = 0;  // next square of the piece-by-piece generation
    bool moreBatches = false;
    bool dropDLFU = false;
    // A legal move that might mate was taken out of the list without being counted as
    // skipped: the node's failure is then doubtful, like one with skipped moves.
    bool removed = false;
    const bool inCheck = m_chWhiteKingChecker != NO_SQUARE;
    bool full = true;  // one list of all candidates (no further batches)
    // Whether the list came from an ordering, for the log of mates the ordering placed late.
    bool sorted = false;
    unsigned char best = 0;  // the moves the ordering marked as preferred
    // A level thread's first node takes its candidates from the list its split shares; a node
    // handed a list of the thread's own searches that list. Neither is ordered or split, gets
    // a scheduler or stores a verdict: either searched only the moves it was given, so its
    // failure proves nothing about its position, and the spawner that handed them books the
    // node's answer.
    TSharedCandidateMoves* shared =
        handOver >= 3 ? static_cast<TSharedCandidateMoves*>(info.m_pSharedCandidates) : nullptr;
    const TMove* provided = handOver == 1 || handOver == 2 ? info.m_pHandOverMoves : nullptr;
    const bool handed = shared || provided;
    const int heuristic = shared     ? shared->m_ucCount
                          : provided ? std::min(info.m_nHandOverCount, MOVE_LIST_CAPACITY)
                                     : __HeuristicCandidates(moves, skipped);
    if (heuristic > 255) return 1;
    TCandidatePlan plan;
    if (shared) {
        count = shared->m_ucCount;
        std::copy(shared->m_arMoves, shared->m_arMoves + count, moves);
    } else if (provided) {
        count = (unsigned char)heuristic;
        std::copy(provided, provided + count, moves);
    } else if (heuristic >= 0) {
        count = (unsigned char)heuristic;
    } else {
        plan = PlanCandidates(*this);
        full = plan.full;
        if (plan.full) {
            count = GenerateWhiteMoves(*this, moves);
            if (!(m_nSpecialHeuristics & SH_USEBLOCKBLACKPAWNSLEVEL)) {
                // The orderings keep the moves they drop behind the count they return.
                const unsigned char generated = count;
                const bool skipWorst = (m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) != 0;
                if (plan.light) {
                    count = SortWhiteMovesInLFQMD(count, moves);
                } else {
                    int mate = 0;
                    count = SortWhiteMoves(count, moves, mate, best, plan.orderingFlag, &dropDLFU);
                    if (mate) return 1;
                }
                if ((skipWorst || (m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES)) && count < generated)
                    removed = RemovedMoveMightMate(*this, moves + count, generated - count);
                sorted = (signed char)g_bCustomLogging < 0;
                if (!plan.orderingFlag && info.m_bZTPositionSet &&
                    m_arPieceCount[PC_WQ] == 1 && m_arPieceCount[PC_BR] >= 1 &&
                    MatchesZugzwangTriangle())
                    SortUpCompliantMoves(count, moves);
            }
        }
    }
    const bool exact = m_byMode > 1 || safeMode || (m_nSpecialHeuristics & SH_FINDFORCEDMATE) ||
                       ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) &&
                        info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict &&
                        m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] + m_arPieceCount[PC_WB] +
                                m_arPieceCount[PC_WN] < 2);
    uint16_t& ownMark = RepetitionMark(info, plies);
    constexpr int blackMode = nMode;

    for (;;) {
        if (!full) {
            // Piece by piece: the evasions in check form the only batch.
            count = 0;
            if (inCheck) {
                if (scan == 0) count = FindMoves4WhiteWhenChecked(moves);
                scan = 64;
            } else {
                while (scan < 64 && count == 0) {
                    if (m_arBoard[scan] & WHITE) count = FindMoves4WhiteByIndex<false, false>(scan, moves);
                    ++scan;
                }
            }
            moreBatches = scan < 64;
            if (count && plies >= 5 && (m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) &&
                info.m_bSkipPassiveWhiteMoves) {
                unsigned char kept = 0;
                for (unsigned char j = 0; j < count; ++j) {
                    if (!IsWhiteMovePassive(moves[j])) moves[kept++] = moves[j];
                    else if (!removed) removed = RemovedMoveMightMate(*this, &moves[j], 1);
                }
                count = kept;
            }
        }
        // A split over level threads, only of a complete list that no heuristic restricted (a
        // level thread's shared-list node splits only as the extra split of its thread). A list
        // a heuristic cut is searched here: the split books the failure of all its threads as a
        // proven no-mate, since each thread searches its share as a complete list and knows
        // nothing of the moves the heuristic left out, and for a cut list that failure proves
        // nothing; booked so, it would refute the node in every later search.
        if (full && skipped == 0 && !provided) {
            signed char split = 0;
            if (__SplitWhiteNode<bLog, nMode, bProbe>(count, moves, bUseTempRegister, removed, exact,
                                                      shared != nullptr, split))
                return split;
        }
        // The time-slice scheduler of the node, when it gets one; the probing instance gets one
        // on the same terms, which none of its callers meets today: the reply counting searches
        // inside the white-move ordering and the dual-zugzwang test at the root, and neither
        // kind of node is ever scheduled.
        std::unique_ptr<TScheduler> scheduler;
        if (full && !handed && nMode == 0) {
            bool end = false;
            signed char endVerdict = 0;
            scheduler = CreateNodeScheduler(*this, best, exact, end, endVerdict);
            if (end) return endVerdict;
        }
        using TScheduling = TNodeScheduling<bLog>;
        std::unique_ptr<TScheduling> scheduling;
        if (scheduler)
            scheduling = std::make_unique<TScheduling>(*this, *scheduler, moves, count, skipped,
                                                       repetitions, nodesAtEntry, sorted);
        // The node's verdict from its scheduler. The probing instance leaves the mating move a
        // scheduled thread found in the thread's mating-move slot, as its mate-in-one finder
        // does at the last ply: the dual-zugzwang test hands that move to its caller.
        auto scheduledVerdict = [&](int verdict) {
            if constexpr (bProbe)
                if (verdict == 1 && scheduling->MatingIndex() >= 0)
                    info.m_quickMateMove = moves[scheduling->MatingIndex()];
            return verdict;
        };
        info.m_arMoveCount[plies] = count;
        info.m_arMoveList[plies] = moves;

        // The candidates' repetition test, the line above the node walked once for all of them.
        repetition::TLine repeatedLine(*this);
        // Serves a next-move request aimed at this node; `next` is the index after the
        // candidate it interrupted. Kind 1 swaps that candidate with the next one, other kinds
        // but 0 move it to the end, and either way it is searched again (also when it was the
        // last). A shared-list node keeps its move: the others belong to its siblings. The
        // index searched now, or none when a stop came meanwhile (the node ends).
        auto serveRequest = [&](unsigned next) -> std::optional<unsigned> {
            if (!shared && next > 0 && problem.m_nRequestKind != 0) {
                if (next < count) DeferInterruptedMove(moves, count, problem.m_nRequestKind, next);
                --next;
                info.m_arMoveList[plies] = moves;
            }
            if (!RearmSavedRequest(*this)) return std::nullopt;
            if (!shared && next < count) next = NextCandidate(problem, moves, count, next);
            return next;
        };
        // The index the loop goes on with in place of the next one, after a candidate whose
        // search the thread left for a next-move request.
        std::optional<unsigned> resume;
        auto nextIndex = [&](unsigned i) {
            if (resume) return *std::exchange(resume, std::nullopt);
            return shared ? TakeShared(*shared) : i + 1;
        };
        // The candidate loop (a shared-list node takes its indexes from the shared list).
        for (unsigned i = shared ? TakeShared(*shared) : 0; i < count; i = nextIndex(i)) {
            // Stop, pause and next-move requests.
            for (uint8_t level; (level = StopLevelFor(problem, self)) != 0;) {
                if (level == 3) {
                    if (IsStopThread()) {
                        UnwindToOldPosition(*this);
                        return 0;
                    }
                    break;
                }
                if (IsThreadNextMove()) {
                    if (problem.m_nRequestDepth > plies) return LeaveForNextMove(*this);
                    const std::optional<unsigned> next = serveRequest(i);
                    if (!next) return 0;
                    i = *next;
                    break;
                }
                // Only a pause holds the node. A level-2 request that is no live next-move
                // request for it (a copy request just served, an expired request) lets the
                // candidate go on.
                if (StopLevelFor(problem, self) != 1) break;
                SleepMs(100);
            }
            const TMove& candidate = moves[i];

            // King recession.
            if ((m_nSpecialHeuristics & SH_DONTRECEDEBLACKKING) && m_byMode == 1 &&
                candidate.from == WhiteKingSquare() && !(m_arBoard[candidate.to] & BLACK)) {
                const int before = KingDistance(m_posBlackKing, candidate.from);
                const int after = KingDistance(m_posBlackKing, candidate.to);
                if (after > before) {
                    ++skipped;
                    continue;
                }
            }

            // The move on a copy.
            TChessboard local;
            TChessboard* child = MakeChildCopyInline(*this, local);
            TMove made = candidate;
            if (!child->MakeWhiteMove<0, false, false>(made)) continue;
            if (LogsMoves<bLog>()) child->LogMove(made, true);

            // Repetition.
            if (const uint16_t rep = repeatedLine.Check(*child)) {
                const bool cut = IsRepetitionCut(
                    exact, plies, rep, child->m_nPliesLeft, info.m_nQuickerMateNesting != 0,
                    [&] {
                        const TChessboard* earlier = EarlierNode(*this, rep);
                        return earlier && earlier->CheckPositionRepetition() != 0;
                    });
                if (cut) {
                    if (rep > ownMark) ownMark = (uint16_t)(rep | 1);
                    ++repetitions;
                    if (LogsMoves<bLog>()) child->LogMoveResult(-3);
                    continue;
                }
            }

            // Heuristics verification, at every depth: this level drops a move that breaks a
            // heuristic whatever the plies left, as the root and the doubtful search do. A bound
            // here alone (such as fourteen plies) would have this level search in full, far from
            // the leaves where they cost the most, the very moves every other level drops.
            if ((child->m_nSpecialHeuristics & SH_VERIFIED_AFTER_WHITE_MOVE) && m_byMode == 1 &&
                child->VerifySpecialHeuristics<bLog>()) {
                ++skipped;
                if (LogsMoves<bLog>()) child->LogMoveResult(-1);
                continue;
            }

            if (scheduling) {
                bool searchInline = false;
                const int verdict = scheduling->Candidate(child, i, searchInline);
                if (verdict == TScheduling::RETRY) {
                    --i;  // the same candidate again
                    continue;
                }
                if (verdict == TScheduling::LEAVE) {
                    scheduling.reset();
                    scheduler.reset();
                    continue;
                }
                if (verdict != TScheduling::GO_ON) return (signed char)scheduledVerdict(verdict);
                if (!searchInline) continue;
            }
            info.m_arCurMoveIndex[plies] = info.m_arCurMoveIndex2[plies] = (unsigned char)i;
            if constexpr (nMode == 2)
                if (k < 300) problem.m_arNodesAtLevelEnd[k] = problem.m_nNodesAnalyzed.load();

            // The black level, with the strict edge heuristic as a fallback.
            signed char r = BlackMovesWithStrictEdgeFallback<bLog, blackMode>(*child, info, strictEdgeWindow);

            // The thread left the candidate's search for a next-move request: its answer is no
            // verdict. A dropped candidate (kind 0) leaves the node's failure unproven, as a
            // skipped move does: the node was not searched whole.
            if (LeftForNextMove(info)) {
                const ELeftMove left = AfterLeftMove(*this);
                if (left == ELeftMove::Leave)
                    return info.m_nLeftForNextMoveDepth == plies + 1 ? 1 : 0;
                if (left == ELeftMove::SearchAgain) {
                    resume = i;
                    continue;
                }
                const bool dropped = problem.m_nRequestKind == 0;
                if (dropped) ++skipped;
                // A shared-list node's list is its siblings' too, and a scheduler keeps its
                // moves by their place in the list: both search the interrupted move again
                // where it stands.
                if (shared || scheduling) {
                    if (!RearmSavedRequest(*this)) return 0;
                    if (!dropped) resume = i;
                    continue;
                }
                const std::optional<unsigned> next = serveRequest(i + 1);
                if (!next) return 0;
                resume = *next;
                continue;
            }

            if (r == 0) continue;
            if (r == -3 && IsStopThread()) {
                ownMark = m_nTaskPlies;
                return -3;
            }
            if (r == 1 && LogsMoves<bLog>()) child->LogMoveResult(1);
            unsigned char index = (unsigned char)i;
            if (FindMate_WhiteMoves_ProcessResult(r, skipped, repetitions, index, moves,
                                                  nodesAtEntry)) {
                LogLateMate<bLog>(*this, sorted, index, count, moves);
                return 1;
            }
        }

        // The candidates still under the scheduler, the next batch, or the verdict.
        if (scheduling) {
            const int verdict = scheduledVerdict(scheduling->Finish());
            scheduling.reset();
            scheduler.reset();
            if (verdict != TScheduling::GO_ON) return (signed char)verdict;
        }
        if (!full && moreBatches) continue;
        // A stop for this thread or a cut ends the node without a verdict. A next-move request
        // that came only after the last candidate's search leaves the verdict whole (a search
        // the request cut was dealt with where it returned): it goes up unstored, and the node
        // above serves the request.
        if (IsStopThread() || SchedulerState(info) > 1) return 0;

        // Verdicts stored in the best-defence modes are booked with the nodes they took.
        // A node of handed moves searched only those: it stores nothing.
        auto noMate = [&] {
            if (handed) return;
            if (TempRegInsertNoMate(*this, plies) && nodesAtEntry)
                problem.RegisterNodesAnalyzed(plies, m_arBoard, 0, 0,
                                              problem.m_nNodesAnalyzed.load() - entryNodes);
        };
        auto doubtful = [&] {
            if (handed) return;
            if (TempRegInsertDoubtful(*this, plies) && nodesAtEntry)
                problem.RegisterNodesAnalyzed(plies, m_arBoard, m_nSpecialHeuristics,
                                              m_nHeuristicsParams,
                                              problem.m_nNodesAnalyzed.load() - entryNodes);
        };
        const uint16_t childMark = RepetitionMark(info, (uint16_t)(plies - 1));
        if (!exact) {
            signed char result;
            if (repetitions > 0) {
                ++skipped;
                ownMark = std::max(ownMark, childMark);
                result = -3;
            } else {
                result = skipped > 0 || removed ? -1 : 0;
            }
            if (skipped == 0 && !removed) noMate();
            else doubtful();
            if (dropDLFU && (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)) {
                dropDLFU = false;
                m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETFIGUREUNBLOCK;
                m_nHeuristicsParams = CalcHeuristicsParams<false>();
                continue;
            }
            if (LogsMoves<bLog>()) LogMoveResult(result);
            return result;
        }
        if (ownMark > plies) {
            if (LogsMoves<bLog>()) LogMoveResult(-3);
            ownMark = std::max(ownMark, childMark);
            return -3;
        }
        const bool sure = m_byMode > 1 || safeMode;
        if (ownMark == 0 && skipped == 0 && !removed) {
            noMate();
            if (LogsMoves<bLog>()) LogMoveResult(0);
            return 0;
        }
        if (!m_nSpecialHeuristics && !removed) {
            if (skipped == 0 && sure) noMate();
        } else {
            doubtful();
        }
        if (LogsMoves<bLog>()) LogMoveResult(-1);
        // Under any heuristic the failure is unproven, the forced-mate heuristic's too: its
        // candidate lists leave White's other moves out.
        if (m_nSpecialHeuristics || skipped || removed) return -1;
        return sure ? 0 : -1;
    }
}

template signed char TChessboard::FindMate_WhiteMoves<false, 0, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<true, 0, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<false, 0, true>(bool);
template signed char TChessboard::FindMate_WhiteMoves<false, 1, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<true, 1, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<false, 1, true>(bool);
template signed char TChessboard::FindMate_WhiteMoves<false, 2, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<true, 2, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<false, 2, true>(bool);
