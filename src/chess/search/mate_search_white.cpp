// The white level of the mate search: White must find, among its candidates, one move after
// which every black reply is mated within the remaining plies.
#include "chess/board/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/static_tables.h"
#include "chess/search/mate_search_impl.h"

using namespace mate_search;

namespace {

// The larger of the file and rank gaps, which is the number of king steps on an empty board: gaps
// of 2 files and 1 rank give 2.
int KingDistance(const TChessboard& node)
{
    return std::max(std::abs(node.m_posWhiteKing.x - node.m_posBlackKing.x),
                    std::abs(node.m_posWhiteKing.y - node.m_posBlackKing.y));
}

// How the candidates of a white node are obtained.
struct TCandidatePlan {
    // When this stays false, the search generates its moves piece by piece, one batch per white
    // piece, and the other two fields have no effect.
    bool full = false;          // all moves at once, ordered
    bool light = false;         // the light ordering instead of the full one
    bool orderingFlag = false;  // the flag handed to the full ordering
};

// Chooses by the remaining plies, the material, the mode and the active heuristics. A plan that
// comes back with `full` unset is a valid outcome: it selects the piece-by-piece generation.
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
        // Without an edge heuristic the middle depths take the whole ordered list; with one, the
        // list has to be earned by material below.
        if (!(node.m_nSpecialHeuristics & edge)) {
            plan.full = plan.orderingFlag = true;
        } else if (r >= 9) {
            // White figures without pawns and king. Near kings lower the bar by one: with two
            // rooks and a knight w is 3, so the full list is used at king distance 3 (3 + 1 >= 4)
            // but not at distance 4.
            const int w = c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN];
            if (KingDistance(node) < 4 ? w + 1 >= 4 : w >= 4)
                plan.full = plan.light = plan.orderingFlag = true;
        }
    } else if (r >= 11) {
        plan.full = true;
        // In mode 2 the light ordering serves up to 15 plies; from 16 plies on the full ordering
        // is used in every mode, with its flag off.
        plan.light = plain && r < 16;
    }
    return plan;
}

// The earlier node of the line whose position the candidate repeats: the stack slot of nodes
// with `rep` remaining plies when it holds one, else found up the parent chain.
const TChessboard* EarlierNode(const TChessboard& node, uint16_t rep)
{
    // Slots are indexed by remaining plies plus one. The slot is believed only if its own ply
    // count equals `rep`, as it may hold a different node; otherwise the parent chain decides,
    // starting with the node itself.
    if (rep >= 14 && node.m_pStack && rep + 1 < TChessboard::TChessboardStack::SLOTS) {
        const TChessboard& slot = node.m_pStack->m_pBoards[rep + 1];
        if (slot.m_nPliesLeft == rep) return &slot;
    }
    for (const TChessboard* p = &node; p; p = p->m_pParent)
        if (p->m_nPliesLeft == rep) return p;
    return nullptr;
}

// Raises the strict-edge fallback count for the duration of a search.
class TStrictFallbackScope {
public:
    // The count is tied to the object's lifetime, so it also drops when a TDepthAndCode exception
    // unwinds through the black search. Copying is deleted because a copy would decrement a second
    // time.
    explicit TStrictFallbackScope(TThreadInfo& info) : m_info(info) { ++info.m_nStrictFallbackNesting; }
    ~TStrictFallbackScope() { --m_info.m_nStrictFallbackNesting; }
    TStrictFallbackScope(const TStrictFallbackScope&) = delete;
    TStrictFallbackScope& operator=(const TStrictFallbackScope&) = delete;

private:
    TThreadInfo& m_info;
};

}  // namespace

bool TChessboard::FindMate_WhiteMoves_ProcessResult(signed char& result, unsigned char& skipped,
                                                    unsigned char& repetitions,
                                                    unsigned char& index, TMove* moves)
{
    // The null pointer turns off the correction of the analysed-node counter; everything else is
    // shared with the longer overload.
    return FindMate_WhiteMoves_ProcessResult(result, skipped, repetitions, index, moves, nullptr);
}

// Sorts one black-level result into the caller's counters. False means that the candidate does not
// mate and the loop goes on; true means that the node is won and registered. The white search
// filters out 0 before calling, since whatever passes the three tests below is treated as a mate.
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
        // The mark one ply down tells how far up the line the repetition reached. Taking the
        // maximum carries it to this level, where the verdict of the white search compares it with
        // the node's own plies.
        uint16_t& own = RepetitionMark(info, m_nPliesLeft);
        own = std::max(own, RepetitionMark(info, (uint16_t)(m_nPliesLeft - 1)));
        ++repetitions;
        return false;
    }
    if (result == -2) return false;

    // A mate.
    if (nodesAtEntry) {
        // Two neighbouring ply counts share an entry, for example 8 and 9 both give 4. The bound
        // keeps the index within the range used for the two level arrays.
        const unsigned k = m_nPliesLeft / 2;
        TProblem& problem = *m_pProblem;
        if (k < 300)
            problem.m_nNodesAnalyzed.store(problem.m_nNodesAnalyzed.load() +
                                           problem.m_arNodesAtLevelStart[k] -
                                           problem.m_arNodesAtLevelEnd[k]);
    }
    const TMove& mating = moves[index];
    if (m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) info.m_lastResultMove = mating;
    // The found value counts moves, hence the factor of two for plies. With 9 plies left and a
    // found value of -2 the mate is registered at depth 5; without the flag it is registered at 9.
    const uint16_t depth =
        (uint16_t)(m_nPliesLeft + (info.m_bQuickerMateFlag ? 2 * info.m_shQuickerMateFound : 0));
    if (m_pParent && m_lastMove.PromotionType()) {
        const unsigned char square = m_lastMove.to;
        // The marker is written only when the last move was a promotion, so otherwise it keeps its
        // earlier value.
        info.m_byPromotionMarker = mating.to == square ? 1 : 0;
        const unsigned char promoted = m_arBoard[square];
        // The mating move captures the piece that has just been promoted. The board after the
        // capture is the same whichever figure stood there, so the mate is also registered for the
        // other three promotions.
        if (info.m_byPromotionMarker && (promoted & BLACK) && (promoted & PT_MASK) != PT_PAWN &&
            (promoted & PT_MASK) != PT_KING) {
            static constexpr unsigned char kFigures[4] = {BB, BR, BQ, BN};
            for (unsigned char figure : kFigures) {
                // The figure really on the board is left to the insert at the end of the method.
                if (figure == promoted) continue;
                m_arBoard[square] = figure;
                TempRegInsertMate(*this, depth);
            }
            // The real figure must be back before the final insert, which registers the node's
            // actual position, and before the caller goes on using this board.
            m_arBoard[square] = promoted;
        }
    }
    TempRegInsertMate(*this, depth);
    return true;
}

// A wrapper that turns an unwinding into a restart. A TDepthAndCode whose first value is this
// node's remaining plies starts the search again from the top; another value is rethrown to travel
// on towards the node it names. A normal return leaves the loop.
template <bool log, int mode, bool probe>
signed char TChessboard::FindMate_WhiteMoves(bool lookUpTempRegister)
{
    for (;;) {
        try {
            return __WhiteMovesSearch<log, mode, probe>(lookUpTempRegister);
        } catch (const TDepthAndCode& pair) {
            // An unwinding addressed to this node restarts it at the register look-up.
            if (pair.first != (int16_t)m_nPliesLeft) throw;
            // The restart has to consult the register even if the first call was told not to.
            lookUpTempRegister = true;
        }
    }
}

template <bool log, int mode, bool probe>
signed char TChessboard::__WhiteMovesSearch(bool lookUpTempRegister)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const uint16_t plies = m_nPliesLeft;
    const int16_t self = info.m_shThreadId;

    // 2. Temporary register.
    if (lookUpTempRegister) {
        const signed char r = TempRegWhiteNodeAnswer(*this);
        // Answers from 0 up are final. The doubtful -1 is accepted only in modes 0 and 1; in
        // higher modes the node is searched in spite of it.
        if (r >= 0 || (r == -1 && m_byMode <= 1)) {
            // Callers know just one mate result, so 2 is handed on as 1 and the difference travels
            // in the thread's flag, which ProcessResult reads for the depth.
            if (r == 2) {
                info.m_bQuickerMateFlag = 1;
                return 1;
            }
            return r;
        }
    }

    // 5. Shallow nodes.
    if (plies <= 3) {
        problem.m_nNodesTotal.fetch_add(1);
        if constexpr (mode == 2) problem.m_nNodesAnalyzed.fetch_add(1);
    }
    // With a single ply left no black reply follows, so the node is decided by looking for a
    // mating move directly, without candidates or recursion.
    if (plies == 1) return FindMoveThatMates<probe ? 1 : 0, 0, true>() ? 1 : 0;

    // 6. Strict edge heuristic as a fallback at entry.
    const bool strictEdgeWindow =
        plies >= 17 && m_nTaskPlies - plies <= 9 && m_byMode <= 1 &&
        (!(m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) || !info.m_bKeepKingOnEdgeStrict) &&
        g_arDistFromEdge64[BlackKingSquare()] == 0;

    // 7. Progress point.
    if (plies % 16 == 9 && (plies == 9 || m_nTaskPlies - plies >= 9) && ProgressCallback) {
        // Reached at 9, 25, 41 and so on plies. Above 9 the node must also lie at least 9 plies
        // below the task's root: 25 plies report for a task of 35 but not for one of 33.
        ProgressCallback(this, 0);
        info.m_ulLastTimeMs = NowMs();
    }

    // 9. A stop before the first candidate.
    if (IsStopThread()) return 0;

    // 10. Candidates.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const TCandidatePlan plan = PlanCandidates(*this);
    unsigned char count = 0;
    // Both counts run over all batches of the node and shape the verdict: a candidate left out or
    // cut by repetition is not a refuted one, so the node cannot then simply be called mateless.
    unsigned char skipped = 0, repetitions = 0;
    unsigned char scan = 0;       // next square of the piece-by-piece generation
    bool moreBatches = false;
    bool dropDLFU = false;
    const bool inCheck = m_chWhiteKingChecker != NO_SQUARE;
    if (plan.full) {
        count = GenerateWhiteMoves(*this, moves);
        if (!(m_nSpecialHeuristics & SH_USEBLOCKBLACKPAWNSLEVEL)) {
            if (plan.light) {
                count = SortWhiteMovesInLFQMD(count, moves);
            } else {
                int mate = 0;
                unsigned char best = 0;
                // The full ordering may meet a mate while it ranks the moves, in which case the
                // node is decided without a candidate loop. Both orderings return the new length
                // of the list.
                count = SortWhiteMoves(count, moves, mate, best, plan.orderingFlag, &dropDLFU);
                if (mate) return 1;
            }
        }
    }
    const bool safeMode = problem.m_bDontAddRepPosToRegister != 0;
    const bool exact = m_byMode > 1 || safeMode ||
                       (m_nSpecialHeuristics & SH_FINDFORCEDMATE) ||
                       ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) &&
                        info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict &&
                        m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] + m_arPieceCount[PC_WB] +
                                m_arPieceCount[PC_WN] < 2);
    // A reference into the thread's data, not a copy: the raises made by ProcessResult during the
    // loop are visible in the verdict below.
    uint16_t& ownMark = RepetitionMark(info, plies);

    for (;;) {
        if (!plan.full) {
            // Piece by piece: the evasions in check form the only batch.
            count = 0;
            if (inCheck) {
                if (scan == 0) count = FindMoves4WhiteWhenChecked(moves);
                scan = 64;
            } else {
                // Squares without a white piece or without moves are passed over until one yields
                // a batch. After the last such piece one more round can end with scan at 64 and an
                // empty list; it falls through to the verdict.
                while (scan < 64 && count == 0) {
                    if (m_arBoard[scan] & WHITE) count = FindMoves4WhiteByIndex<false, false>(scan, moves);
                    ++scan;
                }
            }
            moreBatches = scan < 64;
            if (count && plies >= 5 && (m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) &&
                info.m_bSkipPassiveWhiteMoves) {
                unsigned char kept = 0;
                for (unsigned char j = 0; j < count; ++j)
                    if (!IsWhiteMovePassive(moves[j])) moves[kept++] = moves[j];
                count = kept;
            }
        }
        // The published pointer refers to this call's own array, so the entry describes the node
        // only while the call runs.
        info.m_arMoveCount[plies] = count;
        info.m_arMoveList[plies] = moves;

        // 12. The candidate loop.
        for (unsigned i = 0; i < count; ++i) {
            // Stop, pause and next-move requests.
            for (uint8_t level; (level = StopLevelFor(problem, self)) != 0;) {
                // A stop may be meant for another thread; then the level is left as it is and this
                // thread goes on with its candidate.
                if (level == 3) {
                    if (IsStopThread()) return 0;
                    break;
                }
                if (IsThreadNextMove()) {
                    // The request aims at a node further up, so this one gives way. The node right
                    // below the requested depth answers 1, deeper ones 0: for depth 12 the node
                    // with 11 plies returns 1 and the one with 9 returns 0.
                    if (problem.m_nRequestDepth > plies)
                        return problem.m_nRequestDepth == plies + 1 ? 1 : 0;
                    if (i > 0 && problem.m_nRequestKind != 0) {
                        DeferInterruptedMove(moves, count, problem.m_nRequestKind, i);
                        // The index is unsigned, so the test for i > 0 above must come first. The
                        // candidate read after the loop is the one now in the previous slot.
                        --i;
                    }
                    if (!RearmSavedRequest(*this)) return 0;
                    break;
                }
                // Other levels hold the thread here, and it asks again every tenth of a second.
                SleepMs(100);
            }
            const TMove& candidate = moves[i];

            // King recession.
            if ((m_nSpecialHeuristics & SH_DONTRECEDEBLACKKING) && m_byMode == 1 &&
                candidate.from == WhiteKingSquare() && !(m_arBoard[candidate.to] & BLACK)) {
                const int bx = m_posBlackKing.x, by = m_posBlackKing.y;
                const int before = std::max(std::abs((candidate.from & 7) - bx), std::abs((candidate.from >> 3) - by));
                const int after = std::max(std::abs((candidate.to & 7) - bx), std::abs((candidate.to >> 3) - by));
                // A king step from distance 2 to distance 3 is left out, while one that keeps the
                // distance is searched. Captures never get here. The skip is counted, so the node
                // can end as doubtful but not as a proven failure.
                if (after > before) {
                    ++skipped;
                    continue;
                }
            }

            // The move on a copy.
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove made = candidate;
            // An illegal move is passed over without being counted, since it leaves no doubt about
            // the verdict.
            if (!child->MakeWhiteMove<0, false, false>(made)) continue;

            // Repetition.
            if (const uint16_t rep = child->CheckPositionRepetition()) {
                const bool cut = IsRepetitionCut(
                    exact, plies, rep, child->m_nPliesLeft, info.m_nQuickerMateNesting != 0,
                    [&] {
                        const TChessboard* earlier = EarlierNode(*this, rep);
                        return earlier && earlier->CheckPositionRepetition() != 0;
                    });
                if (cut) {
                    // Setting the lowest bit makes the mark odd: a repetition of a node with 12
                    // plies is marked 13, one with 13 stays 13. The mark only grows, so it keeps
                    // the furthest repetition met.
                    if (rep > ownMark) ownMark = (uint16_t)(rep | 1);
                    ++repetitions;
                    continue;
                }
            }

            // Heuristics verification.
            if ((child->m_nSpecialHeuristics & SH_VERIFIED_AFTER_WHITE_MOVE) && m_byMode == 1 &&
                child->VerifySpecialHeuristics<log>()) {
                ++skipped;
                continue;
            }

            info.m_arCurMoveIndex[plies] = info.m_arCurMoveIndex2[plies] = (unsigned char)i;

            // The black level, with the strict edge heuristic as a fallback.
            signed char r;
            if (strictEdgeWindow && child->IsDLKOOBStrictHeuristicsFallbackRecommended<true>()) {
                const uint32_t word = child->m_nSpecialHeuristics;
                const uint32_t params = child->m_nHeuristicsParams;
                const uint8_t strict = info.m_bKeepKingOnEdgeStrict;
                // First try: the edge heuristic is forced on in its strict form and the parameters
                // are recalculated to match. This narrows the search, so only a mate found here
                // counts.
                child->m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
                info.m_bKeepKingOnEdgeStrict = 1;
                child->m_nHeuristicsParams = child->CalcHeuristicsParams<false>();
                {
                    TStrictFallbackScope scope(info);
                    r = child->FindMate_BlackMoves<log, mode == 0 ? 0 : 2>();
                }
                child->m_nSpecialHeuristics = word;
                child->m_nHeuristicsParams = params;
                info.m_bKeepKingOnEdgeStrict = strict;
                // Without a mate the narrowed result says too little, so the same child is
                // searched again with its former heuristics restored.
                if (r <= 0) r = child->FindMate_BlackMoves<log, mode == 0 ? 0 : 2>();
            } else {
                r = child->FindMate_BlackMoves<log, mode == 0 ? 0 : 2>();
            }

            if (r == 0) continue;
            if (r == -3 && IsStopThread()) {
                // The highest mark of the task, so that a node that was stopped half-way is seen
                // as depending on something above it.
                ownMark = m_nTaskPlies;
                return -3;
            }
            unsigned char index = (unsigned char)i;
            if (FindMate_WhiteMoves_ProcessResult(r, skipped, repetitions, index, moves)) return 1;
        }

        // 13. The next batch, or the verdict.
        if (!plan.full && moreBatches) continue;
        // An interrupted node returns before the register inserts below, since its candidates may
        // not all have been searched.
        if (IsStopThreadOrNextMove() || SchedulerState(info) > 1) return 0;

        const uint16_t childMark = RepetitionMark(info, (uint16_t)(plies - 1));
        if (!exact) {
            signed char result;
            if (repetitions > 0) {
                // Raising `skipped` here sends the node to the doubtful insert a few lines down;
                // with 0 it would be registered as having no mate although the failure rests on a
                // repetition.
                ++skipped;
                ownMark = std::max(ownMark, childMark);
                result = -3;
            } else {
                result = skipped > 0 ? -1 : 0;
            }
            if (skipped == 0) TempRegInsertNoMate(*this, plies);
            else TempRegInsertDoubtful(*this, plies);
            if (dropDLFU && (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)) {
                dropDLFU = false;
                // The ordering asked for this heuristic to be dropped if nothing mates. The flag
                // is cleared first, so there is one extra pass at most, and it runs over the same
                // full list because the batch generation is not used with it.
                m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETFIGUREUNBLOCK;
                m_nHeuristicsParams = CalcHeuristicsParams<false>();
                continue;
            }
            return result;
        }
        // The failure depends on a position above this node, for example a mark of 13 at 9 plies.
        // It holds for this line only, so it is returned as -3 and not registered.
        if (ownMark > plies) {
            ownMark = std::max(ownMark, childMark);
            return -3;
        }
        const bool sure = m_byMode > 1 || safeMode;
        // No repetition and nothing left out: each legal candidate was refuted, so the failure
        // holds for the position itself.
        if (ownMark == 0 && skipped == 0) {
            TempRegInsertNoMate(*this, plies);
            return 0;
        }
        // Left here are nodes with skipped candidates or with repetitions that reach no higher
        // than the node itself. Active heuristics make the failure doubtful; without them it is
        // registered only if nothing was skipped and the mode or the problem setting makes it
        // sure.
        if (!m_nSpecialHeuristics) {
            if (skipped == 0 && sure) TempRegInsertNoMate(*this, plies);
        } else {
            TempRegInsertDoubtful(*this, plies);
        }
        if (m_nSpecialHeuristics || skipped) return -1;
        return sure ? 0 : -1;
    }
}

// The template bodies live in this source file, so each combination used elsewhere needs a line
// here. Logging together with probing is not instantiated, and a call to it from another file
// would fail to link.
template signed char TChessboard::FindMate_WhiteMoves<false, 0, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<true, 0, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<false, 0, true>(bool);
template signed char TChessboard::FindMate_WhiteMoves<false, 2, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<true, 2, false>(bool);
template signed char TChessboard::FindMate_WhiteMoves<false, 2, true>(bool);
