// The black level of the mate search: every reply of Black must be met by a mate within the
// remaining plies.
#include "chess/board/core/chessboard.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "chess/board/core/board_masks.h"
#include "chess/board/movegen/stuck_pieces.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/mate_search/move_statistics.h"

using namespace mate_search;

namespace {

// Whether some legal black move captures on the square. Black's legal moves are made rather
// than CouldBlackCapture asked, which leaves pinned pieces out: with White's king and one piece
// left, a black piece pinned by that piece takes it along the pin line, and the node would be
// searched for a mate that cannot come. The move maker also refuses every pawn move at the
// level where the dual-zugzwang probe freezes Black's pawns, captures included, so there a
// pawn's capture counts as no reply, as it does among the node's own replies: both take the
// probe's rules alike. The case never arises: the probe runs only on a position in which no
// black pawn can capture anything (the zugzwang test refuses any other), and its frozen level
// is that position's own.
bool CouldBlackCaptureOn(const TChessboard& node, unsigned char square)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateBlackMoves(node, moves);
    return SweepBlackReplies(
               node, moves, n, [](TChessboard&, int) { return true; },
               [&](int i) { return moves[i].to == square; }) != TReplySweep::Exhausted;
}

// The square of White's only piece besides the king, or the white king's square.
unsigned char LoneWhitePieceSquare(const TChessboard& node)
{
    for (unsigned char sq = 0; sq < 64; ++sq)
        if ((node.m_arBoard[sq] & WHITE) && node.m_arBoard[sq] != WK) return sq;
    return node.WhiteKingSquare();
}

enum class EPoll { Go, Leave };

// Serves the stop block before a reply (or after a batch): a stop for this thread ends the
// node; a next-move request ends it below the requested depth, else defers the interrupted
// reply (when `index` is given) and re-arms the request it replaced; a pause waits.
[[gnu::noinline]] EPoll ServeStopBlock(const TChessboard& node, TMove* replies, int count,
                                       int* index)
{
    TProblem& problem = *node.m_pProblem;
    const int16_t self = node.GetThreadInfo().m_shThreadId;
    for (uint8_t level; (level = StopLevelFor(problem, self)) != 0;) {
        if (level == 3) return node.IsStopThread() ? EPoll::Leave : EPoll::Go;
        if (node.IsThreadNextMove()) {
            if (node.m_nPliesLeft < problem.m_nRequestDepth) {
                LeaveForNextMove(node);
                return EPoll::Leave;
            }
            if (index && *index > 0 && problem.m_nRequestKind != 0) {
                DeferInterruptedMove(replies, (unsigned)count, problem.m_nRequestKind, (unsigned)*index);
                --*index;
            }
            return RearmSavedRequest(node) ? EPoll::Go : EPoll::Leave;
        }
        // Only a pause holds the node. A level-2 request that is no live next-move request
        // for it (a copy request just served, an expired request) lets the reply go on.
        if (StopLevelFor(problem, self) != 1) return EPoll::Go;
        SleepMs(100);
    }
    return EPoll::Go;
}

// The stop block before a reply or after a batch: nearly always no stop, pause or request is
// set for this thread, and that first look is made here without a call.
inline EPoll PollBeforeReply(const TChessboard& node, TMove* replies, int count, int* index)
{
    if (StopLevelFor(*node.m_pProblem, node.GetThreadInfo().m_shThreadId) == 0) return EPoll::Go;
    return ServeStopBlock(node, replies, count, index);
}

// The reply a black node goes on with after one (at `index`) whose search its thread left for
// a next-move request, or -1 when the node ends (the request is aimed above it, or a stop came
// while it was served). Served here, kind 1 swaps the reply with the next one and other kinds
// but 0 move it to the end, so that it is searched again, also when it was the last: the
// white node below answered 1 only to let this node go on, and a last reply taken for mated
// would make the node mated. Kind 0 drops the reply, which leaves the node unproven
// (`dropped`).
int AfterLeftReply(const TChessboard& node, TMove* replies, int count, int index, bool& dropped)
{
    const ELeftMove left = AfterLeftMove(node);
    if (left == ELeftMove::Leave) return -1;
    if (left == ELeftMove::SearchAgain) return index;
    const uint8_t kind = node.m_pProblem->m_nRequestKind;
    int next = index + 1;
    if (kind == 0) {
        dropped = true;
    } else {
        if (next < count) DeferInterruptedMove(replies, (unsigned)count, kind, (unsigned)next);
        next = index;
    }
    return RearmSavedRequest(node) ? next : -1;
}

// Whether a global register covers the node's position; its lease is given back at once (the
// white level below consults it). A register still loading counts too: its position is one
// the register settles once loaded, so the quicker-mate probes are not spent on it.
bool GlobalRegisterAtHand(const TChessboard& node)
{
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry) return false;
    TGlobalRegister* reg = registry->GetRegister<0, true, true, false>(node);
    const TChessboard::TGlobalRegisterPtr<false, true, true> lease(reg);
    return reg != nullptr;
}

// The longest mate (in plies) that the best-defence search takes from the register as a quick
// refutation of a reply: 11, or 13 for positions marked by bit 0x20 of the first state word.
uint16_t QuickRefutationLimit(const TChessboard& node) { return (node.m_wState & 0x20) ? 13 : 11; }

}  // namespace

template <bool bLog, int nMode>
signed char TChessboard::FindMate_BlackMoves()
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const uint16_t plies = m_nPliesLeft;

    // Held by the time-slice scheduler.
    while (uint8_t state = SchedulerState(info)) {
        if (state > 1 || IsStopThread()) return 0;
        SleepMs(10);
    }

    // No plies left.
    if (plies == 0) {
        if (m_chBlackKingChecker == NO_SQUARE) return 0;
        return FindOneValidMove4BlackWhenChecked() ? 0 : 1;
    }

    // White's last piece besides the king, when Black can take it.
    const unsigned char* c = m_arPieceCount;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP] == 1 &&
        CouldBlackCaptureOn(*this, LoneWhitePieceSquare(*this)))
        return 0;

    // The best-defence level records its replies: the statistics live until the node returns
    // (the filler of the last reply goes first and records it).
    std::optional<TMovesWithStatistics> stats;
    std::unique_ptr<TStatisticsFiller> filler;
    struct TDropFillerFirst {
        std::unique_ptr<TStatisticsFiller>& filler;
        ~TDropFillerFirst() { filler.reset(); }
    } dropFillerFirst{filler};
    if constexpr (nMode == 1) stats.emplace(problem, false);
    const bool atDefenceRoot = nMode == 1 && plies == info.m_shBlackDefencePly;
    bool answerExists = false, sawRepetition = false, sawOtherNegative = false;
    // A reply dropped on a next-move request: a node whose other replies are all mated is
    // then not proven mated.
    bool replyDropped = false;
    // An answer that holds: kept by the problem and told to the window.
    auto recordAnswer = [&](const TMove& reply, bool remember) {
        problem.ReportBlacksAnswer(reply, m_arBoard[reply.from], m_arBoard[reply.to] != 0);
        if (remember) answerExists = true;
    };
    // A stop for this thread ends the best-defence search without a verdict: the list and the
    // record of the reply being searched both go, so that a half-searched reply is never
    // reported as an answer. A stop that the re-arming of a served request ran into is a stop
    // for this thread as well.
    auto forgetReply = [&] {
        stats->Clear();
        if (filler) filler->m_bAnswerRecorded = 1;
    };

    // Whether the replies are ordered.
    const bool ordered = plies > 4 || (plies == 4 && (m_nSpecialHeuristics != 0 ||
                                                      GetFreeAroundBlackKing(nullptr) < 4));
    const bool inCheck = m_chBlackKingChecker != NO_SQUARE;
    const bool nullMove = (m_byFlags & 3) && !inCheck;
    const TMove pass{BlackKingSquare(), BlackKingSquare(), 0, 0};
    constexpr int quickMode = nMode == 0 ? 0 : 2;   // the quicker-mate finders of this level
    constexpr int whiteMode = nMode == 0 ? 0 : 2;   // the white level below
    constexpr bool lookUp = nMode == 0;

    TMove replies[MOVE_LIST_CAPACITY + 1];
    bool anyLegal = false;
    unsigned char scan = 0;  // next square of the batch generation
    bool moreBatches = true;
    // Whether a batch already held Black's pass of one-colour play.
    bool passListed = false;
    while (moreBatches) {
        // Reply generation.
        int n = 0;
        if (ordered || inCheck) {
            moreBatches = false;
            n = GenerateBlackMoves(*this, replies);
            if (ordered) {
                bool dropped = false;
                n = SortBlackMoves<bLog, nMode, true>(n, replies, dropped);
                anyLegal |= dropped;
                if (n < 0) {
                    // The ordering judged the node.
                    if (IsThreadNextMove() && problem.m_nRequestKind != 255 &&
                        info.m_pQuickerMateDoubtfulRoot &&
                        info.m_pQuickerMateDoubtfulRoot->m_nPliesLeft < problem.m_nRequestDepth) {
                        LeaveForNextMove(*this);
                        return 0;
                    }
                    if (n <= -3) {
                        const uint16_t below = RepetitionMark(info, (uint16_t)(plies - 1));
                        if (below > plies) {
                            RepetitionMark(info, plies) = below;
                            return (signed char)n;
                        }
                        return -1;
                    }
                    if (LogsMoves<bLog>()) LogMoveResult(n == -2 ? 0 : -1);
                    return n == -2 ? 0 : -1;
                }
                if (plies == m_nTaskPlies - 1) TryFillLastZugzwangMainSquare();
            }
        } else {
            // The next black piece with a move from `scan` on: the black squares left come
            // from a mask of the board, so the empty and white squares cost no test, and a
            // piece that surely cannot move costs no generator call; a search that finds none
            // has looked at every square.
            const uint64_t allBlack = SquaresWithAnyBit(m_arBoard, BLACK);
            for (uint64_t black = allBlack & (~0ull << scan); n == 0;) {
                if (!black) {
                    scan = 64;
                    break;
                }
                const unsigned char sq = (unsigned char)std::countr_zero(black);
                black &= black - 1;
                if (!IsBlackPieceStuck(m_arBoard, sq, allBlack))
                    n = FindMoves4BlackByIndex<false>(sq, replies);
                scan = (unsigned char)(sq + 1);
            }
            moreBatches = scan < 64;
            // The batch that finds no piece left ends the node. Under one-colour play it holds
            // the pass alone when no batch before held it (no black piece had a move to list):
            // the pass stands for the lifted bishop's moves, so Black is not stalemated, and
            // ending the node there would call a position in which the bishop can still move a
            // stalemate. Once a batch held the pass it has been answered: listed again it would
            // only be searched once more.
            if (n == 0 && !moreBatches && (!nullMove || passListed)) break;
        }
        if (nullMove) {
            replies[n++] = pass;
            passListed = true;
        }
        info.m_arMoveCount[plies] = (unsigned char)n;
        info.m_arMoveList[plies] = replies;

        // After a reply whose probe or search the thread left for a next-move request: the
        // reply searched now, or -1 when the node ends. The half-searched reply is no answer
        // of the best-defence search either.
        auto afterLeftReply = [&](int i) {
            if constexpr (nMode == 1) forgetReply();
            return AfterLeftReply(*this, replies, n, i, replyDropped);
        };
        // The replies.
        for (int i = 0; i < n; ++i) {
            // Stop, pause and next-move requests.
            if (PollBeforeReply(*this, replies, n, &i) == EPoll::Leave) {
                if constexpr (nMode == 1)
                    if (IsStopThread()) forgetReply();
                return 0;
            }
            TMove reply = replies[i];

            // A reply already known as an answer at the best-defence root is not searched
            // again, unless only the statistics of an earlier search put it there.
            if constexpr (nMode == 1) {
                if (atDefenceRoot && !problem.m_vecBlacksAnswers.empty()) {
                    bool listed = false;
                    for (const auto& known : problem.m_vecBlacksAnswers) listed |= known.move == reply;
                    if (listed &&
                        !problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(reply, true)) {
                        answerExists = true;
                        continue;
                    }
                }
            }

            // The reply on a copy.
            TChessboard local;
            TChessboard* child = MakeChildCopyInline(*this, local);
            const signed char made = child->MakeBlackMove<0, false, false>(reply, ordered);
            if (made == 0) continue;
            anyLegal = true;
            info.m_arCurMoveIndex[plies] = info.m_arCurMoveIndex2[plies] = (unsigned char)i;
            if (LogsMoves<bLog>()) child->LogMove(reply, made > 0);
            if constexpr (nMode == 1) filler = std::make_unique<TStatisticsFiller>(reply, problem, *stats);
            if (made < 0) {
                if constexpr (nMode == 1) {
                    problem.AddBlacksAnswer(reply, false);
                    forgetReply();
                    answerExists = true;
                    if (!atDefenceRoot) return 0;
                } else {
                    return 0;
                }
            }

            // The zugzwang-triangle heuristic stays only on positions of its registered
            // manoeuvre.
            if (m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) {
                const bool keeps = child->m_arPieceCount[PC_WQ] == 1 &&
                                   child->m_arPieceCount[PC_BR] >= 1 &&
                                   child->MatchesZugzwangTriangle();
                if (!keeps) {
                    child->m_nSpecialHeuristics &= ~(uint32_t)SH_ZUGZWANGTRIANGLES;
                    child->m_nHeuristicsParams = child->CalcHeuristicsParams<false>();
                }
            }
            // Heuristic pass. One-colour play lifts the black bishop: the position it
            // leaves is another one, so the register and the quicker mates, which would answer
            // for it, are not asked, and a mate found there counts only once the real position
            // (kept here) is searched again without heuristics.
            // (A plain node and flag: an empty optional of a node is zeroed on every reply.)
            TChessboard realNode;
            bool real = false;
            if (m_byMode == 1 && (child->m_nSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
                !(child->m_byFlags & 3)) {
                realNode = *child;
                real = child->ApplySpecialHeuristics();
            }

            bool refuted = false;
            if (plies >= 3 && !real) {
                // Temporary register.
                const signed char known = TempRegChildAnswer(*child);
                if (known == 1) {
                    refuted = true;
                    bool credit = true;
                    if constexpr (nMode == 1) {
                        if (problem.m_bBestDefenceFlag) {
                            // The shortest mate is asked of the board the hit came from:
                            // under one-colour play the register keys the position with its
                            // marker bishop in place, and the bare board would find no mate
                            // and make a quick refutation look like a long one.
                            unsigned char board[64];
                            std::memcpy(board, child->m_arBoard, 64);
                            bool placed = false;
                            const short shortest =
                                PlaceOneColourMarker(board, child->m_byFlags, placed)
                                    ? problem.m_tempRegister._IsMate(child->m_nPliesLeft, board,
                                                                     child->m_nSpecialHeuristics,
                                                                     child->m_nHeuristicsParams)
                                    : (short)-2;
                            // A quick refutation still takes the nodes its position cost
                            // from the node statistics, whose counts choose Black's answer;
                            // a position without a count is searched.
                            if (shortest > 0 && shortest <= (short)QuickRefutationLimit(*this)) {
                                filler->m_bQuickRefutation = 1;
                            } else if (!(child->m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) &&
                                       !(child->m_byFlags & 3) &&
                                       child->LookForQuickerMate<2, -1, true, true>()) {
                                refuted = false;
                                credit = false;
                            }
                        }
                    }
                    if (credit && problem.m_bBestDefenceFlag && info.m_nQuickerMateNesting == 0 &&
                        !problem.UpdateNodesAnalyzed<nMode>(child->m_nPliesLeft, child->m_arBoard,
                                                           child->m_nSpecialHeuristics,
                                                           child->m_nHeuristicsParams))
                        refuted = false;
                    if (refuted && LogsMoves<bLog>()) child->LogText("Mate found (pos.in temp.reg.)");
                } else if (known == -1) {
                    if (m_byMode != 2 && child->m_byMode != 2) {
                        if (LogsMoves<bLog>()) {
                            info.m_nLogHeuristic = -1;
                            child->LogMoveResult(-1);
                        }
                        return -1;
                    }
                } else if (known == 0) {
                    if (LogsMoves<bLog>()) {
                        info.m_nLogHeuristic = 0;
                        child->LogMoveResult(0);
                    }
                    return 0;
                }
                // Quicker mate (the global registers answer in the white level).
                if (!refuted && !(child->m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) &&
                    !((child->m_wState & 0x800) && child->CanUseGlobalRegister() &&
                      GlobalRegisterAtHand(*child))) {
                    if (plies == 3)
                        refuted = child->FindMoveThatMates<0, 0, true>() != 0;
                    else if (m_byMode <= 1)
                        refuted = child->LookForQuickerMate<quickMode, -1, true, true>();
                    else  // the depth of the plain pass's trial is the white position's
                        refuted = child->LookForQuickerMateDispatcher<quickMode, true>(
                            child->GetLFQMDepthForPassTwo());
                    if constexpr (nMode == 1)
                        if (refuted) filler->m_bQuickRefutation = 1;
                    if (refuted && info.m_bQuickerMateShorter && LogsMoves<bLog>())
                        child->LogText("QuickerMate with AdditionalMoves found (with glob.reg./"
                                       "Nalimov lookup)");
                }
            }

            if (LeftForNextMove(info)) {
                const int next = afterLeftReply(i);
                if (next < 0) return 0;
                i = next - 1;
                continue;
            }

            if (!refuted) {
                // The white level, with the blocked-figure heuristic as a fallback.
                signed char r;
                if (plies >= 17 && m_nTaskPlies - plies <= 6 && info.m_bDLFURelaxed &&
                    child->IsDLFUFallbackRecommended()) {
                    const uint32_t word = child->m_nSpecialHeuristics;
                    const uint32_t params = child->m_nHeuristicsParams;
                    child->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
                    child->m_nHeuristicsParams = child->CalcHeuristicsParams<false>();
                    r = child->FindMate_WhiteMoves<bLog, whiteMode, false>(lookUp);
                    child->m_nSpecialHeuristics = word;
                    child->m_nHeuristicsParams = params;
                    if (r <= 0 && !LeftForNextMove(info))
                        r = child->FindMate_WhiteMoves<bLog, whiteMode, false>(lookUp);
                } else {
                    r = child->FindMate_WhiteMoves<bLog, whiteMode, false>(lookUp);
                }
                if (real && r == 1 && !LeftForNextMove(info)) {
                    *child = realNode;
                    child->m_byMode = 2;
                    child->m_nSpecialHeuristics = 0;
                    child->m_nHeuristicsParams = 0;
                    r = child->FindMate_WhiteMoves<bLog, whiteMode, false>(lookUp);
                }
                if (LeftForNextMove(info)) {
                    const int next = afterLeftReply(i);
                    if (next < 0) return 0;
                    i = next - 1;
                    continue;
                }

                // The white level's verdict.
                if constexpr (nMode == 1) {
                    if (r == 0) {
                        const bool stopAll = problem.m_nStopLevel.load() != 0 &&
                                             problem.m_shStopThread.load() == TProblem::ALL_THREADS;
                        if (!stopAll) {
                            recordAnswer(reply, true);
                            forgetReply();
                        }
                        if (LogsMoves<bLog>()) child->LogMoveResult(0);
                        if (!atDefenceRoot) return 0;
                        continue;
                    }
                    if (r < 0) {
                        if (m_byMode == 2 || !m_nSpecialHeuristics) recordAnswer(reply, false);
                        forgetReply();
                        (r == -3 ? sawRepetition : sawOtherNegative) = true;
                        if (LogsMoves<bLog>()) child->LogMoveResult(r);
                        if (!atDefenceRoot) return r;
                        continue;
                    }
                } else {
                    if (r == 0 || r == -1 || r == -2) {
                        if (LogsMoves<bLog>()) child->LogMoveResult(r);
                        return r;
                    }
                    if (r <= -3) {
                        const uint16_t below = RepetitionMark(info, (uint16_t)(plies - 1));
                        if (below > plies) {
                            RepetitionMark(info, plies) = (uint16_t)(below | 1);
                            return r;
                        }
                        return m_byMode == 1 ? -1 : 0;
                    }
                }
            }

            // A mate that takes the promoted piece on its square refutes the other
            // promotions of the same pawn move.
            if (reply.PromotionType() && info.m_bLastResultOnLastSquare) {
                info.m_bLastResultOnLastSquare = 0;
                while (i + 1 < n && replies[i + 1].from == reply.from && replies[i + 1].to == reply.to)
                    ++i;
                int kept = i + 1;
                for (int j = i + 1; j < n; ++j)
                    if (!(replies[j].from == reply.from && replies[j].to == reply.to))
                        replies[kept++] = replies[j];
                n = kept;
                info.m_arMoveCount[plies] = (unsigned char)n;
            }
        }

        // Between batches.
        if (PollBeforeReply(*this, replies, n, nullptr) == EPoll::Leave) {
            if constexpr (nMode == 1)
                if (IsStopThread()) forgetReply();
            return 0;
        }
    }

    // Every reply refuted; at the best-defence root, what the replies showed.
    if (atDefenceRoot) {
        if (answerExists) return 0;
        if (sawOtherNegative) return -1;
        if (sawRepetition) return -3;
    }
    if (replyDropped) return -1;
    if (!anyLegal) return inCheck ? 1 : 0;
    return 1;
}

template signed char TChessboard::FindMate_BlackMoves<false, 0>();
template signed char TChessboard::FindMate_BlackMoves<true, 0>();
template signed char TChessboard::FindMate_BlackMoves<false, 1>();
template signed char TChessboard::FindMate_BlackMoves<true, 1>();
template signed char TChessboard::FindMate_BlackMoves<false, 2>();
template signed char TChessboard::FindMate_BlackMoves<true, 2>();
