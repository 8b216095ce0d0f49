// The root of the mate search: White's key moves, tried in up to three passes (quick,
// under the special heuristics, plain), each handed to the black level.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/registers/global/global_registers.h"
#include "chess/problems/solve.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/heuristics/pass_configuration.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/multithread_counters.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"

using namespace mate_search;

void (*TChessboard::ProgressCallback)(TChessboard*, TChessboard*) = nullptr;

auto TChessboard::ProgressCallbackFor(const TProblem* problem) -> void (*)(TChessboard*, TChessboard*)
{
    return problem && problem->m_bPreparingDescription ? nullptr : ProgressCallback;
}

namespace {

// Raises the running-thread counters and zeroes the relaxation step for the call; puts both
// back on every exit.
class TRootGuard {
public:
    explicit TRootGuard(TThreadInfo& info) : m_info(info), m_nSavedStep(info.m_nRelaxationPass)
    {
        g_nMainThreadsRunning.fetch_add(1);
        g_nMainThreadsRunningExclMTLThreads.fetch_add(1);
        info.m_nRelaxationPass = 0;
    }
    ~TRootGuard()
    {
        m_info.m_nRelaxationPass = m_nSavedStep;
        g_nMainThreadsRunning.fetch_sub(1);
        g_nMainThreadsRunningExclMTLThreads.fetch_sub(1);
    }
    TRootGuard(const TRootGuard&) = delete;
    TRootGuard& operator=(const TRootGuard&) = delete;

private:
    TThreadInfo& m_info;
    uint8_t m_nSavedStep;
};

// Closes the thread's moves log on every way out of the logging root.
class TMovesLogGuard {
public:
    explicit TMovesLogGuard(TThreadInfo& info) : m_info(info) {}
    ~TMovesLogGuard()
    {
        if (m_info.m_pMovesLog && m_info.m_bMovesLogOwner) std::fclose(m_info.m_pMovesLog);
        m_info.m_pMovesLog = nullptr;
        m_info.m_bMovesLogOwner = 0;
    }
    TMovesLogGuard(const TMovesLogGuard&) = delete;
    TMovesLogGuard& operator=(const TMovesLogGuard&) = delete;

private:
    TThreadInfo& m_info;
};

bool Contains(const TMoves<TMove>& list, const TMove& move)
{
    for (const TMove& m : list)
        if (m == move) return true;
    return false;
}

// Drops from the key moves every move that is in the list, keeping the order.
unsigned char RemoveSolutions(TMove* moves, unsigned char count, const TMoves<TMove>& list)
{
    unsigned char kept = 0;
    for (unsigned char i = 0; i < count; ++i)
        if (!Contains(list, moves[i])) moves[kept++] = moves[i];
    return kept;
}

unsigned char AllBlackMoves(const TChessboard& node, TMove* moves)
{
    unsigned char n = GenerateBlackMoves(node, moves);
    if ((node.m_byFlags & 3) && node.m_chBlackKingChecker == NO_SQUARE)
        moves[n++] = TMove{node.BlackKingSquare(), node.BlackKingSquare(), 0, 0};
    return n;
}

// The key move's text as the window lists it. An en-passant capture lands on an empty square,
// yet it takes a pawn: written as a capture ("e5:d6"), not as a plain pawn step.
std::string MoveText(const TChessboard& root, const TMove& move)
{
    char text[16];
    const unsigned char piece = root.m_arBoard[move.from];
    const bool enPassant = (piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7);
    move.GetMoveDescription(text, piece, root.m_arBoard[move.to] != 0 || enPassant);
    return text;
}

// Shows a proven key move through the problem's callback, with its text (and the problem's
// text as the user data when `userData` is set).
void ReportToCallback(const TChessboard& root, TProblem& problem, const TMove& move, bool userData)
{
    if (problem.m_pfnPartialSolutionCallback)
        problem.m_pfnPartialSolutionCallback(
            move, MoveText(root, move).c_str(), problem.m_nId,
            userData ? problem.m_wstrDescription.c_str() : nullptr);
}

// Reports a proven key move: to the problem's partial solutions (unless the search is a nested
// one, whose key moves are not the problem's) and to its callback. The partial solutions are the
// solving driver's record of the run, not a copy of the caller's list: the driver adds them to
// its answer, the run's solution slot publishes them to every search thread, whose check for an
// already solved key move drops work on one another thread proved, and the stop at a dual or at
// the third or fourth solution stops all threads of the problem. That stop is also what tells
// the driver the run was cut short: without it the driver would take two keys of a run stopped
// at a dual for the whole answer and keep it in the solved-problems store.
void ReportSolution(const TChessboard& root, TProblem& problem, const TMove& move, bool userData)
{
    if (!problem.m_bNestedAllSolutions) problem.PartialSolutionFound(move);
    ReportToCallback(root, problem, move, userData);
}

// The quick pass for one key move, on the node after it: 1 when every black reply is mated
// by what the register knows or by a short mate, 0 when a reply escapes that test or the
// key move stalemates, -1 when a stop ended the search.
signed char QuickPassVerdict(TChessboard& child, bool auxiliary)
{
    TMove replies[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = AllBlackMoves(child, replies);
    bool anyLegal = false, stopped = false;
    // A reply none of the tests mates ends the sweep, and so does a stop.
    const TReplySweep sweep = SweepBlackReplies(child, replies, n, [&](TChessboard& next, int) {
        anyLegal = true;
        if (child.IsStopThread()) {
            stopped = true;
            return true;
        }
        if ((QuickPassAsksRegister(next, auxiliary) &&
             (TempRegMainTableKnowsMate(next) || QuickPassRegisterMatingMove(next))) ||
            next.FindMoveThatMates<0, 0, true>())
            return false;
        if (next.m_nPliesLeft >= 2) {
            bool mated;
            if (next.m_nPliesLeft > 3) {
                TChessboard limited = next;
                limited.m_nPliesLeft = 3;
                mated = limited.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>();
            } else {
                mated = next.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>();
            }
            if (mated) return false;
        }
        return !(next.m_nPliesLeft >= 4 && next.FindMoveThatMatesInThreeMoves<false>());
    });
    if (sweep != TReplySweep::Exhausted) return stopped ? -1 : 0;
    if (!anyLegal) return child.m_chBlackKingChecker != NO_SQUARE ? 1 : 0;
    return 1;
}

// Under the zugzwang heuristic a key move is searched when the problem registered the position
// after it, or a position after a null move.
bool IsZugzwangKeyMove(const TProblem& problem, const TMove& key)
{
    return problem.IsInMapZugzwangPositions(key) || problem.AreThereZugzwangPositionsAfterFakeMove();
}

// After a served next-move request the problem's step byte picks the key move searched next:
// 0 the requested move when it comes later in the list, 1 the current one, n > 1 the move
// n - 1 places further on, never beyond the last. Returns the index searched now.
unsigned NextMoveChoice(const TProblem& problem, const TMove* moves, unsigned count, unsigned i)
{
    unsigned next = i;
    const uint8_t step = problem.m_nNextMoveStep;
    if (step == 0) {
        for (unsigned j = i + 1; j < count; ++j)
            if (moves[j] == problem.m_requestedMove) {
                next = j;
                break;
            }
    } else if (step > 1) {
        next = std::min<unsigned>(i + step - 1, count ? count - 1 : 0);
    }
    return next;
}

void StoreProgress(TProblem& problem, float percentage)
{
    problem.m_nProgress.store(std::bit_cast<uint32_t>(percentage));
}

// A key move found while one-colour play had lifted the black bishop at the root, searched
// again from the real root without heuristics: 1 mate, 0 none, negative open.
template <bool log>
signed char KeyMatesInRealPosition(const TChessboard& saved, const TMove& key)
{
    TChessboard real = saved;
    real.m_byMode = 2;
    real.m_nSpecialHeuristics = 0;
    real.m_nHeuristicsParams = 0;
    TChessboard local;
    TChessboard* child = real.MakeChildCopy(local);
    TMove made = key;
    if (!child->MakeWhiteMove<0, false, false>(made)) return 0;
    return child->FindMate_BlackMoves<log, 0>();
}

}  // namespace

void TChessboard::PrepareFindMate(int plies, bool clearLineFlags, const TChessboard* source)
{
    m_nPliesLeft = m_nTaskPlies = (uint16_t)plies;
    // The flag picks the rebuild of the derived fields, and every rebuild fills the white
    // figure list: one that left the list as it was would leave the figures' old squares to the
    // attack tests and generators, which read a list marked complete without looking at the
    // board. So the flag selects what the two rebuilds differ in: whether the capture counters
    // of the flags byte are cleared also on a node below a root (a position reached in a
    // line), or only on a root.
    if (clearLineFlags)
        FillKingInfo<true, true>(false);
    else
        FillKingInfo<true, false>(false);
    if (plies & 1) {
        if (IsSquareAttackedByWhite<true>(m_posBlackKing.x, m_posBlackKing.y))
            throw ChessException(
                "Black king cannot be checked in the mate task starting postition.");
    } else if (IsSquareAttackedByBlack<true>(m_posWhiteKing.x, m_posWhiteKing.y)) {
        throw ChessException(
            "White king cannot be checked in the mate-defence task starting postition.");
    }
    TProblem& problem = *m_pProblem;
    StoreProgress(problem, 0.0f);
    problem.m_nNodesTotal.store(0);
    problem.m_nLeavesVisited.store(0);
    problem.m_nNodesAnalyzed.store(0);

    const TChessboard& counted = source ? *source : *this;
    unsigned char figures[2] = {}, pawns[2] = {};
    for (unsigned char code : counted.m_arBoard) {
        if (!code) continue;
        const int colour = (code & BLACK) ? 1 : 0;
        ((code & PT_MASK) == PT_PAWN ? pawns : figures)[colour]++;
    }
    unsigned char* stats = problem.m_arHeuristicBytes;
    stats[0] = (unsigned char)(figures[0] + figures[1]);
    stats[1] = (unsigned char)(pawns[0] + pawns[1]);
    stats[2] = figures[0];
    stats[3] = pawns[0];
    stats[4] = figures[1];
    stats[5] = pawns[1];
    stats[6] = (unsigned char)(stats[0] + stats[1]);
    stats[7] = (unsigned char)(figures[0] + pawns[0]);
    stats[8] = (unsigned char)(figures[1] + pawns[1]);
    stats[9] = counted.m_arPieceCount[PC_BQ];
}

bool TChessboard::VerifySingleQueenMate(TMoves<TMove>* solutions)
{
    if (!(m_nSpecialHeuristics & SH_SINGLEQUEENMATE) || (m_wState & 0x800)) return false;
    TThreadInfo& info = GetThreadInfo();
    const uint32_t entryWord = m_nSpecialHeuristics;
    m_nSpecialHeuristics = SH_SINGLEQUEENMATE;
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    bool found = false;
    if (info.m_arSingleQueenMateTargets[0] != NO_SQUARE || info.m_cSingleQueenMateState) {
        for (unsigned char stage = 0; stage < 4 && !found; ++stage) {
            if (stage > 0 && (info.m_cSingleQueenMateState ||
                              info.m_arSingleQueenMateTargets[stage] == NO_SQUARE))
                break;
            info.m_nSingleQueenMateMode = stage;
            m_nHeuristicsParams = CalcHeuristicsParams<false>();
            found = SingleQueenMate_WhiteMoves<true>() == 1;
        }
    }
    if (!found) {
        m_nSpecialHeuristics = entryWord & ~SH_SINGLEQUEENMATE;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
        return false;
    }
    TProblem& problem = *m_pProblem;
    // The verified key moves go to the caller's list, which the driver reads, and to the
    // window's callback, as a key-move worker reports its single-queen mates. The problem's
    // partial solutions are the record of the key moves the passes prove one by one, with the
    // stop at a dual or at three or four solutions that it applies to all threads.
    for (const TMove& move : info.m_solutionMoves) solutions->push_back(move);
    if (problem.m_nSolutionMode & SM_ALL_SOLUTIONS) {
        if (problem.m_bSolutionFoundEnabled) problem.m_bSolutionFound = 1;
        for (const TMove& move : *solutions) ReportToCallback(*this, problem, move, true);
    }
    return true;
}

template <bool bLog>
signed char TChessboard::FindMate(int plies, TMoves<TMove>* solutions, bool stopBeforePassTwo,
                                  bool mayRequestThreads, bool clearRegister, bool setUpOnly,
                                  bool reportEnd, unsigned char pass)
{
    TThreadInfo& info = GetThreadInfo();
    TRootGuard guard(info);
    std::optional<TMovesLogGuard> logGuard;
    if constexpr (bLog) logGuard.emplace(info);
    bool mated = false;
    TChessboard saved = *this;
    bool oneColour = false;
    try {
        return __FindMate<bLog>(plies, solutions, stopBeforePassTwo, mayRequestThreads,
                                clearRegister, setUpOnly, reportEnd, pass, mated, saved,
                                oneColour);
    } catch (const TDepthAndCode&) {
        // An unwinding meant for a node of this search ends it with what was found. So does
        // one aimed above it: no caller runs the root inside a white node that could take it.
        if (oneColour) *this = saved;
        return mated ? 1 : 0;
    } catch (...) {
        // Any other failure is no verdict: the board comes back and the failure goes on to
        // the caller, which reports it as an error.
        if (oneColour) *this = saved;
        throw;
    }
}

template <bool bLog>
signed char TChessboard::__FindMate(int plies, TMoves<TMove>* solutions, bool stopBeforePassTwo,
                                    bool mayRequestThreads, bool clearRegister, bool setUpOnly,
                                    bool reportEnd, unsigned char pass, bool& mated,
                                    TChessboard& saved, bool& oneColour)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const bool auxiliary = problem.m_bAuxMate != 0;
    const bool singleSolution = (problem.m_nSolutionMode & SM_ONE_SOLUTION) != 0;

    // Thread record.
    // The problem's own root (also when the search starts from moves played on the board,
    // which keeps the record) takes the options that keep the heuristics and skip pass two.
    if (m_nPliesLeft == m_nTaskPlies) {
        if (!auxiliary) info.Init<false>(true);
        info.m_pSearchRootBoard = this;
        if (problem.m_nOptions & PO_DONTRELAXHEURISTICS) info.m_bRelaxAllowed = 0;
        if (problem.m_nOptions & PO_DONTRUNPASSTWO) info.m_bPassTwoAllowed = 0;
    } else if (auxiliary) {
        TChessboard* top = this;
        while (top->m_pParent) top = top->m_pParent;
        info.m_pSearchRootBoard = top;
    }

    // The register is emptied at entry unless a pinned file or a brute-force rerun keeps it.
    const bool clearedAtEntry = g_bClearRegisterOnStartSolving && clearRegister &&
                                problem.m_wstrPinnedTmpReg.empty() && !KeepsRegisterAtStart(problem);
    if (clearedAtEntry) TempRegClear(problem);

    // The register's tables get the slot count of the problem's task: a search of a shorter
    // depth (the auxiliary search tries several) leaves the tables as the problem needs them.
    TempRegSize(problem, problem.m_nHalfMoves);

    // Reset. A nested search leaves the problem's solutions alone.
    if (!problem.m_bNestedAllSolutions) {
        std::lock_guard<std::recursive_mutex> lock(g_csPartialSolutionFound);
        problem.m_solutions.clear();
    }
    m_nPliesLeft = (uint16_t)plies;
    m_byMode = pass;
    problem.ResetStopBlock();
    // With the stop block reset, no request is left that a subtree of an earlier search was
    // left for: the thread stores verdicts again.
    info.m_nLeftForNextMoveDepth = 0;
    problem.m_nThreadsCompleted = 0;
    info.m_shThreadId = 0;
    info.m_nThreadsPerLevel = 1;
    // A search below the real root starts without the DLFU fallback that the last relaxation
    // step switched on.
    info.m_bDLFURelaxed = 0;
    if (!problem.m_bPreparingDescription) info.m_pSearchRootBoard = this;
    ShouldUseGlobalRegister<0, false>();

    // Early thread request.
    if (mayRequestThreads && m_nPliesLeft >= 13 && (m_wState & 0x20) && solutions &&
        solutions->size() >= 4 && !((*solutions)[0].promotion & 0x40))
        return -4;

    // Candidate key moves.
    // A mate in one has only White's checks for key moves, piece by piece from a1 up and
    // each piece's direct checks first: the order decides which mate a single-solution search
    // names. A check that leaves White's king attacked is refused when it is made.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned char count = m_nPliesLeft == 1
                              ? (unsigned char)(FindWhiteMovesThatCheck(moves) - moves)
                              : GenerateWhiteMoves(*this, moves);

    // Root ordering. The heuristics dialog is the top-level ordering's, which runs from six
    // plies: below that the root asks itself. Without it "Select heuristics and find solution"
    // and the option to always show the dialog would show nothing on a mate in one to three,
    // and the one-time request of the command, which only the dialog's offer clears, would stay
    // pending and open the dialog on the next longer problem solved.
    int ordered = 0;
    if (m_nPliesLeft < 6 && m_nPliesLeft == m_nTaskPlies && !auxiliary && !ConfirmRootHeuristics(count, moves))
        return 0;
    if (m_nPliesLeft >= 4) {
        if (m_nPliesLeft == m_nTaskPlies) {
            if (auxiliary) {
                unsigned char best = 0;
                bool dropDLFU = false;
                count = SortWhiteMoves(count, moves, ordered, best, false, &dropDLFU);
            } else {
                if (m_nPliesLeft < 6)
                    count = SortWhiteMovesInLFQMD(count, moves);
                else
                    count = SortWhiteMoves_TopLevel(count, moves, ordered);
                const std::pair<int, int> relax = GetTotalRelaxationCount(false);
                problem.m_nRelaxationPasses = (uint64_t)(relax.first - relax.second) +
                                              (info.m_bPassTwoAllowed ? 1 : 0) +
                                              (m_nSpecialHeuristics ? 1 : 0);
            }
            // Only the own root marks the problem's pass two as begun: a search below it runs
            // inside one of the problem's passes and leaves the mark to them.
            if (!m_nSpecialHeuristics && !mayRequestThreads) {
                problem.m_bForceSchedulerSwitch = 1;
                m_byMode = 2;
            }
        } else {
            if (problem.m_bBestDefenceFlag) info.m_pSearchRootBoard = this;
            m_nHeuristicsParams = CalcHeuristicsParams<false>();
        }
    }

    // The shortcuts before the passes belong to the problem's own root of four plies or more: a
    // root below it (the best-defence analysis, the solution description, a search from moves
    // played on the board) is searched with the word and the thread record it was given, and
    // reports no key move of its own through them. The call that only sets up a problem's
    // initial heuristics ends here at every root, also on a mate in one to three, where it
    // would otherwise search all its passes.
    const bool shortcuts = m_nPliesLeft == m_nTaskPlies && m_nPliesLeft >= 4;

    // Key moves proven by the ordering (which runs at the own root only).
    if (ordered > 0 && solutions) {
        for (int i = 0; i < ordered && i < count; ++i) solutions->push_back(moves[i]);
        if (singleSolution || problem.StopOnSolutionCount(solutions->size())) return 1;
        for (const TMove& move : *solutions) ReportSolution(*this, problem, move, false);
        count = RemoveSolutions(moves, count, *solutions);
    }

    // Required heuristics, set-up only. A root short of the heuristics the problem requires
    // hands the problem back to be solved with them; below the own root the answer would read
    // as no mate to its caller.
    if (shortcuts &&
        (m_nSpecialHeuristics & problem.m_nRequiredHeuristics) != problem.m_nRequiredHeuristics)
        return 127;
    if (setUpOnly) return -1;

    // Single-queen mate.
    if (shortcuts && VerifySingleQueenMate(solutions) && singleSolution) return 1;

    // A problem whose root ordering leaves several key moves with a single black answer
    // asks once to be run with more threads.
    if (shortcuts) {
        if (const int threads = ThreadRequest(moves, count, m_nPliesLeft, mayRequestThreads,
                                              info.m_bMiniature != 0, problem.m_bThreadsRequested)) {
            problem.m_bThreadsRequested = 1;
            return (signed char)-threads;
        }
    }

    // At the problem's own root, without heuristics only the plain pass runs, also on a mate
    // in one to three: with an empty word a pass with heuristics would search the same tree
    // as the plain pass, and the key-move log and the pass count would name a pass that has no
    // heuristics to apply. Below the own root the byte is not set: before the passes write it,
    // only the first-pass rule below reads it, and that rule needs the register cleared at
    // entry, which no caller below the own root asks for. The first pass there is the quick
    // pass, which sets the byte itself.
    if (m_nPliesLeft == m_nTaskPlies && !m_nSpecialHeuristics) m_byMode = 2;
    // The key-move loop starts now, at every root.
    problem.m_nRootOrderingTimeMs = NowMs();

    if (shortcuts) {
        // A registered zugzwang-triangle manoeuvre puts its queen moves first.
        if (info.m_bZTPositionSet && m_arPieceCount[PC_WQ] == 1 && m_arPieceCount[PC_BR] >= 1 &&
            MatchesZugzwangTriangle())
            SortUpCompliantMoves(count, moves);

        // The heuristics word the key-move loop starts with. A preliminary forced-mate pass
        // runs with the king kept within the extended edge instead of on the edge; the first
        // relaxation step ends it and puts the saved word back.
        info.m_nOriginalSHWord = m_nSpecialHeuristics;
        PrepareWordForPreliminaryFFM();
        info.m_lastResultMove = TMove{0, 0, 0, 0};

        // Dual zugzwang at the root. The key is the mating move the test's search recorded at
        // this node; a mate proven without one names no key, and the key-move loop decides
        // then: the move the thread's mating-move slot or a node below holds would be a false
        // key.
        TMove waiting{0, 0, 0, 0};
        const bool dualZugzwang = m_nPliesLeft >= 21 && IsItDualZugzwang<0>(&waiting);
        // A test whose search the thread left for a next-move request gave no verdict: a
        // request aimed above the root ends it, one gone or aimed at the root is the key-move
        // loop's.
        if (LeftForNextMove(info) && AfterLeftMove(*this) == ELeftMove::Leave) return 0;
        if (dualZugzwang && solutions && !waiting.IsNull()) {
            solutions->push_back(waiting);
            if (singleSolution) return 1;
            if (problem.m_bSolutionFoundEnabled) problem.m_bSolutionFound = 1;
            ReportSolution(*this, problem, (*solutions)[solutions->size() - 1], true);
            if (problem.StopOnSolutionCount(solutions->size())) return 1;
            count = RemoveSolutions(moves, count, *solutions);
        }
    }

    // The passes.
    signed char results[MOVE_LIST_CAPACITY + 1];
    std::memset(results, -1, sizeof results);
    saved = *this;
    oneColour = ApplySpecialHeuristics();
    // What the root ordering stored under its own conditions goes, also on the second run of
    // a brute-force solve, which kept the register only for the ordering. A register the user
    // keeps is not wiped here either: a pinned register file, or the option that keeps the
    // register between solves (it may hold a file the user read in).
    // The problem's solved positions (mates its root ordering proved) go in whether or not the
    // register is emptied here: a kept register holds only those it took in before.
    if (clearRegister) {
        if (g_bClearRegisterOnStartSolving && problem.m_wstrPinnedTmpReg.empty()) {
            TempRegClear(problem);
            TempRegSize(problem, problem.m_nHalfMoves);
        }
        problem.AddSolvedPositionsToGlobReg(this);
    }
    info.m_arMoveCount[m_nPliesLeft] = count;
    info.m_arMoveList[m_nPliesLeft] = moves;
    if (!auxiliary) problem.m_nKeyMoves = count;
    // At the problem's own root the key moves done count from zero for this run's progress,
    // which divides the count by this run's key moves and passes: the solving driver does not
    // start it afresh, so a count left from an earlier solve of the problem would start the
    // progress part-way and carry it past 100 %.
    if (!auxiliary && m_nPliesLeft == m_nTaskPlies) {
        problem.m_nKeyMovesSearched = 0;
        StoreProgress(problem, 0.0f);
    }

    unsigned char current = clearRegister && clearedAtEntry ? pass : 0;
    if (current == 1 && !m_nSpecialHeuristics && m_byMode == 2) current = 2;
    int open = count;
    bool stopped = false;
    // The configuration the last pass with heuristics began with.
    std::unique_ptr<TPassConfiguration> lastPass;
    auto restore = [&] {
        if (oneColour) {
            *this = saved;
            oneColour = false;
        }
    };

    // Progress of the problem: in passes 1 and 2 every key move counts once the pass is done
    // with it, also one it leaves open, finds decided or cannot make, so that the percentage
    // reaches 100 at the end of a pass as the relaxation's skipped passes assume.
    auto countKeyMove = [&] {
        if (current >= 1 && !problem.m_bBestDefenceFlag && !(auxiliary && problem.m_bAuxMateProgress)) {
            const uint64_t done = problem.m_nKeyMovesSearched.fetch_add(1) + 1;
            const uint64_t planned = problem.m_nRelaxationPasses.load() ? problem.m_nRelaxationPasses.load() : 1;
            if (count) StoreProgress(problem, (float)done * 100.0f / (float)(count * planned));
        }
    };

    while (current <= 2) {
        m_byMode = current;
        if (pass == 2 && current == 1) m_byMode = current = 2;
        if (current == 2 && stopBeforePassTwo &&
            !(m_nSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)))
            break;
        if (oneColour && current == 2) restore(), m_byMode = 2;
        // Only a root with heuristics tries to relax them before pass two. With a word of 0
        // there is nothing to relax, and the relaxation, asked anyway, may put back a
        // heuristic an earlier step suspended or swapped out (the blocked-figure rule) and run
        // a pass under it on a root that has none.
        if (current == 2 && m_nSpecialHeuristics) {
            problem.m_tempRegister.RemoveDoubtful(m_nSpecialHeuristics, m_nHeuristicsParams);
            if (m_nPliesLeft >= 2 && ((problem.m_nSolutionMode & SM_ALL_SOLUTIONS) ||
                                      (solutions && solutions->empty()))) {
                m_byMode = 1;
                // A step that emptied the word leaves the pass without heuristics to run. A
                // step after which the pass would repeat the last one exactly is passed over.
                int skipped = 0;
                const unsigned char relaxed =
                    lastPass ? RelaxPastRepeatedPasses(*this, *lastPass, skipped) : TryRelaxSpecialHeuristics();
                if (skipped) problem.m_nKeyMovesSearched.fetch_add((uint64_t)skipped * count);
                if (relaxed && m_nSpecialHeuristics) {
                    if (relaxed & 0x80) ++problem.m_nRelaxationPasses;
                    // The moves log's pass letter counts the steps made, passed-over ones too,
                    // so that it names the pass as the list of planned passes does.
                    info.m_nRelaxationPass = (uint8_t)(info.m_nRelaxationPass + 1 + skipped);
                    info.m_nOriginalSHWord = m_nSpecialHeuristics;
                    current = 1;
                } else {
                    m_byMode = 2;
                }
            } else {
                m_nSpecialHeuristics = 0;
                m_nHeuristicsParams = 0;
            }
        }
        if (current == 2 && !info.m_bPassTwoAllowed) break;
        if (m_nSpecialHeuristics)
            problem.m_tempRegister.AddDoubtful(m_nSpecialHeuristics, m_nHeuristicsParams);
        if (open == 0) break;
        if (current >= 1) open = 0;
        if (current == 2) problem.m_bForceSchedulerSwitch = 1;
        if (current == 1 && m_nSpecialHeuristics) {
            lastPass = std::make_unique<TPassConfiguration>(*this);
            std::atomic_ref<uint8_t>(info.m_bDLFUEffRead).store(0, std::memory_order_relaxed);
        }
        problem.m_nPassStartTimeMs = (int64_t)RelaxationClockMs();

        // Serves a next-move request aimed at the root; `next` is the index after the key move
        // searched last. Kind 1 swaps that key move with the next one, other kinds but 0 move it
        // to the end, its verdict going with it, and the loop comes back to it (also when it was
        // the last). The root ends the request, putting back the one it replaced: emptying the
        // block instead would drop a pause of the user's, or a stop aimed at a thread of another
        // branch, that stood when the request came. Returns the index searched now. A key move
        // whose search the thread left for the request was marked open by the caller and is
        // searched again; one whose search ended before the request came (the poll before the
        // next key move) keeps its verdict: it was searched whole, and opened again it would
        // be searched once more for nothing, or, dropped by kind 0, left without one.
        auto serveRequest = [&](unsigned next) {
            if (next > 0 && problem.m_nRequestKind != 0) {
                if (next < count) {
                    DeferInterruptedMove(moves, count, problem.m_nRequestKind, next);
                    DeferInterruptedMove(results, count, problem.m_nRequestKind, next);
                }
                --next;
                info.m_arMoveList[m_nPliesLeft] = moves;
            }
            problem.PutBackReplacedRequest();
            return next < count ? NextMoveChoice(problem, moves, count, next) : next;
        };
        // The index the loop goes on with in place of the next one, after a key move whose
        // search the thread left for a next-move request.
        std::optional<unsigned> resume;
        // After a key move whose search the thread left for a next-move request: its answer
        // is no verdict (a mate the search took from it would be a false key, a failure would
        // keep the key move from every later pass), and the key move is open again. False
        // when the root ends (the request is aimed above it); else `resume` holds the index
        // searched now. A key move dropped by kind 0 stays open for the next pass.
        auto afterLeftKeyMove = [&](unsigned i) {
            const ELeftMove left = AfterLeftMove(*this);
            if (left == ELeftMove::Leave) return false;
            results[i] = -1;
            if (left == ELeftMove::SearchAgain) {
                resume = i;
            } else {
                if (problem.m_nRequestKind == 0) ++open;
                resume = serveRequest(i + 1);
            }
            return true;
        };
        for (unsigned i = 0; i < count && !stopped;
             i = resume ? *std::exchange(resume, std::nullopt) : i + 1) {
            // Stop, pause and next-move requests.
            for (uint8_t level; (level = StopLevelFor(problem, info.m_shThreadId)) != 0;) {
                if (IsThreadNextMove()) {
                    // A request for a level above this root (a search below the problem's
                    // root) is not the root's to serve: it ends at once, the request kept.
                    if (m_nPliesLeft < problem.m_nRequestDepth) {
                        LeaveForNextMove(*this);
                        restore();
                        return 0;
                    }
                    i = serveRequest(i);
                    break;
                }
                if (level == 3) {
                    if (IsStopThread()) stopped = true;
                    break;
                }
                if (level == 1) SleepMs(100);
                else break;
            }
            if (stopped) break;
            TMove& key = moves[i];
            info.m_arCurMoveIndex[m_nPliesLeft] = info.m_arCurMoveIndex2[m_nPliesLeft] = (unsigned char)i;

            // Forced mate and the heuristics that leave a key move open.
            bool keyMates = false;
            if (current >= 1) {
                // The root asks for four plies; a pair thrown by the pass goes on to the
                // root's caller, as from any other search of the root.
                if ((m_nSpecialHeuristics & SH_FINDFORCEDMATE) && m_nPliesLeft >= 4) {
                    keyMates = RunForcedMatePassForKey<bLog>(*this, key, (unsigned char)i);
                    if (LeftForNextMove(info)) {
                        if (!afterLeftKeyMove(i)) {
                            restore();
                            return 0;
                        }
                        continue;
                    }
                    if (!keyMates) {
                        ++open;
                        countKeyMove();
                        continue;
                    }
                } else if (((m_nSpecialHeuristics & SH_ZUGZWANG) &&
                            !IsZugzwangKeyMove(problem, key)) ||
                           ((m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) &&
                            info.m_bSkipPassiveWhiteMoves && IsWhiteMovePassive(key))) {
                    ++open;
                    countKeyMove();
                    continue;
                }
            }

            if (!keyMates) {
                // The key move on a copy.
                if (results[i] >= 0) {
                    countKeyMove();
                    continue;
                }
                TChessboard local;
                TChessboard* child = MakeChildCopy(local);
                TMove made = key;
                if (!child->MakeWhiteMove<0, false, false>(made)) {
                    results[i] = -2;
                    countKeyMove();
                    continue;
                }
                info.m_keyMove = key;
                if (LogsMoves<bLog>()) child->LogMove(made, true);

                if (current == 0 && m_nPliesLeft >= 2) {
                    // The quick pass.
                    const signed char verdict = QuickPassVerdict(*child, auxiliary);
                    if (verdict < 0) {
                        restore();
                        return mated ? 1 : 0;
                    }
                    // A key move the quick pass leaves open was searched all the same: the
                    // window's progress follows it as it follows every searched key move.
                    if (verdict > 0) results[i] = 1;
                } else {
                    // The full search of the key move.
                    if (current == 1 &&
                        (child->m_nSpecialHeuristics & SH_VERIFIED_AFTER_WHITE_MOVE) &&
                        child->VerifySpecialHeuristics<bLog>()) {
                        ++open;
                        if (LogsMoves<bLog>()) child->LogMoveResult(-1);
                        countKeyMove();
                        continue;
                    }
                    if (child->m_nSpecialHeuristics & SH_SEASNAKE) {
                        child->m_nSpecialHeuristics &= ~(uint32_t)(SH_KEYWHITEFIGURE | SH_FINDFORCEDMATE);
                        child->m_nHeuristicsParams = child->CalcHeuristicsParams<false>();
                        if (!problem.m_seaSnakeOnlyAfter.empty() &&
                            !problem.m_seaSnakeOnlyAfter.count(key)) {
                            ++open;
                            countKeyMove();
                            continue;
                        }
                    }
                    if (child->m_byMode == 1 && auxiliary) child->ApplySpecialHeuristics();
                    results[i] = child->FindMate_BlackMoves<bLog, 0>();
                    if (LeftForNextMove(info)) {
                        if (!afterLeftKeyMove(i)) {
                            restore();
                            return 0;
                        }
                        continue;
                    }
                    if (results[i] < 0) ++open;
                }
                keyMates = results[i] == 1;
            } else {
                results[i] = 1;
            }

            // A mating key move; with the bishop lifted, once the real root agrees. A mate
            // proven only on the changed position is no solution of the problem: the lifted
            // bishop may defend in the real one. So the key move is searched again on the real
            // root before it is recorded, and the passes need not run again there.
            if (keyMates && oneColour && current <= 1) {
                results[i] = KeyMatesInRealPosition<bLog>(saved, key);
                if (LeftForNextMove(info)) {
                    if (!afterLeftKeyMove(i)) {
                        restore();
                        return 0;
                    }
                    continue;
                }
                keyMates = results[i] == 1;
                if (results[i] < 0) ++open;
            }
            if (keyMates) {
                InsertMate<14, false>(m_nPliesLeft);
                if (current >= 1 && m_nPliesLeft == m_nTaskPlies)
                    problem.SetHeuristicsWhenMateFound(this);
                if (!solutions || Contains(*solutions, key)) {
                    mated = true;
                } else {
                    solutions->push_back(key);
                    mated = true;
                    if (singleSolution) {
                        restore();
                        return 1;
                    }
                    if (problem.m_bSolutionFoundEnabled) problem.m_bSolutionFound = 1;
                    ReportSolution(*this, problem, key, true);
                    if (problem.StopOnSolutionCount(solutions->size())) {
                        restore();
                        return 1;
                    }
                }
            }

            // Progress of the window.
            if (solutions) {
                if (const auto progress = ProgressCallbackFor(&problem)) {
                    progress(this, nullptr);
                    info.m_ulLastTimeMs = NowMs();
                }
            }
            // Progress of the problem.
            countKeyMove();
        }

        // A request for the root that came after its last poll ends with the pass; the request
        // it replaced comes back (see serveRequest).
        if (IsThreadNextMove()) problem.PutBackReplacedRequest();
        current = (unsigned char)(m_byMode + 1);
    }
    if (m_byMode == 3) m_byMode = 2;

    // The end signal goes out also when no key move is left (White had none, or all of them
    // were proven before the passes): it is what clears the window's preview of the solutions
    // found. It carries the null move then.
    if (reportEnd && problem.m_pfnPartialSolutionCallback)
        problem.m_pfnPartialSolutionCallback(count ? moves[0] : TMove{0, 0, 0, 0}, nullptr,
                                             problem.m_nId, nullptr);
    restore();
    return mated ? 1 : 0;
}

template signed char TChessboard::FindMate<false>(int, TMoves<TMove>*, bool, bool, bool, bool,
                                                  bool, unsigned char);
template signed char TChessboard::FindMate<true>(int, TMoves<TMove>*, bool, bool, bool, bool,
                                                 bool, unsigned char);
