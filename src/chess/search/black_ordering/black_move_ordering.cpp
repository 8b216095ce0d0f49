// The frame of Black's reply ordering: the replies ranked with the early verdicts on the node
// (repetitions, doubtful mates, refutations), each tried on the next slot of the thread's node
// stack, and the instances the search calls.
#include "chess/search/white_ordering/move_ordering.h"

#include <algorithm>
#include <cstdlib>

#include <optional>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/core/repetition_line.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/black_ordering/black_criteria.h"
#include "chess/search/black_ordering/black_ordering_summary.h"
#include "chess/search/doubtful/doubtful_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/ordering_impl.h"

using namespace mate_search;

// Whether the criteria rank the answers. The program's ordering always lets them; the tests and
// the benchmark that set the ranked order against the frame's alone build this file once more,
// with a switch of their own in place of this constant (tests/seams/black_ordering_switch.cpp),
// so that no test branch runs in the program's ordering.
#ifndef TARNWICK_BLACK_ORDERING_RANKS
#define TARNWICK_BLACK_ORDERING_RANKS() true
#endif

namespace {

// The earlier node with `plies` remaining plies on the line above `node`, or null.
const TChessboard* AncestorWithPlies(const TChessboard* node, uint16_t plies)
{
    for (; node; node = node->m_pParent)
        if (node->m_nPliesLeft == plies) return node;
    return nullptr;
}

// The number of parent links from `from` up to the node with `plies` remaining plies; -1 none.
int LinksTo(const TChessboard* from, uint16_t plies)
{
    int links = 0;
    for (; from; from = from->m_pParent, ++links)
        if (from->m_nPliesLeft == plies) return links;
    return -1;
}

}  // namespace

void TChessboard::RecordBlackRefutation(const TMove& answer) const
{
    if (m_byMode != 2 && m_nSpecialHeuristics != 0) return;
    m_pProblem->ReportBlacksAnswer(answer, m_arBoard[answer.from], m_arBoard[answer.to] != 0);
}

void TChessboard::RecordBlackRefutationFirst(const TMove& answer) const
{
    m_pProblem->InsertBlacksAnswerFirst(answer);
}

signed char BlackRanking(int major, int minor)
{
    const int sum = 4 * major + minor;
    return (signed char)(sum >= 127 ? 126 : sum < -128 ? -128 : sum);
}

// --- Black's replies ---------------------------------------------------------------------------

template <bool bLog, int nMode, bool bWithOtherHeuristics>
int TChessboard::SortBlackMoves(int count, TMove* moves, bool& dropped)
{
    TThreadInfo& info = GetThreadInfo();
    const uint16_t plies = m_nPliesLeft;

    // Entry: the thread record's almost-strict fields are put back on every exit with a
    // verdict or nothing kept; the nesting count on every exit, exceptions included.
    dropped = false;
    struct TEntry {
        TThreadInfo& info;
        const uint8_t square;
        const uint16_t ply;
        int result = 0;
        ~TEntry()
        {
            --info.m_nSortBlackMovesNesting;
            if (result <= 0) {
                info.m_cAlmostStrictSquare = square;
                info.m_shAlmostStrictPly = ply;
            }
        }
    } entry{info, info.m_cAlmostStrictSquare, info.m_shAlmostStrictPly};
    if (info.m_nSortBlackMovesNesting++ == 0) info.m_pSortBlackMovesOuterBoard = this;
    const auto leave = [&entry](int result) { return entry.result = result; };
    // Without the other heuristics the node sees the forced-mate heuristic alone for the call
    // (so do the children it makes); its own word and parameters come back on every exit.
    const uint32_t fullWord = m_nSpecialHeuristics, fullParams = m_nHeuristicsParams;
    std::optional<THeuristicsWordScope> forcedMateOnly;
    if constexpr (!bWithOtherHeuristics) {
        if (fullWord & SH_FINDFORCEDMATE) {
            forcedMateOnly.emplace(*this);
            forcedMateOnly->Set(SH_FINDFORCEDMATE);
        }
    }
    // At a refutation point the best-defence search records the answer and goes on; the
    // logging instances write it to the move log.
    const auto refutation = [&](TChessboard& child, const TMove& answer) {
        if constexpr (nMode == 1) RecordBlackRefutation(answer);
        if (LogsMoves<bLog>()) child.LogMove(answer, true);
    };
    // Where the key white figure stands now, for the criteria and the doubtful-mate check; 255
    // while the node does not follow it, so no square of an earlier node is taken for it.
    if (info.m_cKeyWhiteFigure >= 0)
        info.m_cKeyWhiteFigureSort =
            (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) ? (unsigned char)__GetKeyWhiteFigure() : 255;

    const bool nested = info.m_nSortWhiteMovesNesting || info.m_nQuickerMateDoubtfulNesting;
    const bool reduced = plies < 14 || nested;
    const bool minimal = plies < 8 || nested;
    // The node's facts for the criteria, filled on their first read: the first group once per
    // call, the second once per pass.
    TLazyBlackOrderingSummary summary(*this, reduced || nMode == 2, minimal || nMode == 2, nMode == 2);
    const bool hint = RepetitionIsHint(*this, info);
    TBlackCriteriaCall call{summary, reduced, minimal, nMode == 2, nMode == 1,
                            bWithOtherHeuristics, fullWord, hint};
    call.SetNode(*this);
    const bool criteria = TARNWICK_BLACK_ORDERING_RANKS();
    const bool testRepetition = !hint || (plies >= 14 && m_byMode <= 1);
    // The answers' repetition test, the line above the node walked once for all of them.
    repetition::TLine repetitions(*this);
    uint16_t deferredTarget = 599;
    bool deferred = false;
    int whiteKingRoom = -1;  // the white king's flight squares, counted when first needed
    int kingAnswers = 0;     // answers of the black king that the criteria rank
    // The black king in check with room to run: the answers' flight squares are watched for
    // the look whether Black can keep White from safe checks (after the loop).
    const bool watchFlight = nMode != 2 && !reduced && plies >= 17 && count > 0 &&
                             m_chBlackKingChecker != NO_SQUARE && GetFreeAroundBlackKing(nullptr) >= 2;
    int mostChildFlight = 0;

    constexpr int GO_ON = -1000;  // no verdict: the pass ranked every answer
    const auto rankAnswers = [&]() __attribute__((always_inline)) -> int {
        summary.NewPass();
        std::fill(std::begin(call.aroundWhiteKing), std::end(call.aroundWhiteKing), 255);
        std::fill(std::begin(call.aroundBlackKing), std::end(call.aroundBlackKing), 255);
        for (int i = 0; i < count; ++i) {
            TMove& move = moves[i];
            // The answer on the next slot.
            TChessboard local;
            TChessboard* child = MakeChildCopyInline(*this, local);
            const signed char made = child->MakeBlackMove<0, false, false>(move, false);
            if (made == 0) {
                move.ranking = 127;
                continue;
            }
            if (made < 0) {
                // At the best-defence root every reply that holds is reported: the sure defence
                // goes first and the others stay in the list.
                if constexpr (nMode == 1) {
                    if (plies == info.m_shBlackDefencePly) {
                        move.ranking = -128;
                        continue;
                    }
                }
                moves[0] = move;
                moves[0].ranking = 0;
                return 1;
            }
            // A position without any mate by the global rules refutes at once, in every
            // instance: it is not a defence found by the search, so it is neither recorded nor
            // logged.
            if (child->IsMateImpossibleByRules()) return -2;

            // Repetition.
            if (testRepetition) {
                uint16_t r = repetitions.Check(*child);
                if (r) {
                    const bool quicker = info.m_nQuickerMateNesting != 0;
                    int distance = quicker ? LinksTo(child, r) : r - child->m_nPliesLeft;
                    if ((hint || m_byMode > 1) && (distance > 4 || quicker) && plies <= 15) {
                        const TChessboard* earlier =
                            r >= 14 && r + 1 < TChessboardStack::SLOTS &&
                                    m_pStack->m_pBoards[r + 1].m_nPliesLeft == r
                                ? &m_pStack->m_pBoards[r + 1]
                                : AncestorWithPlies(this, r);
                        if (!earlier || !earlier->CheckPositionRepetition()) r = 0;
                    }
                    if (r) {
                        if (distance >= 5 && hint) {
                            move.ranking = -128;
                            continue;
                        }
                        if constexpr (nMode == 1) RecordBlackRefutation(move);
                        if (m_byMode <= 1 && !hint) {
                            // The mark goes to the answers' level (one ply below the node), not
                            // to the node's own entry: after the -3 the black level reads that
                            // entry and hands it up to its own when the repeated position lies
                            // above it; a mark on the node's own entry would not be seen.
                            uint16_t& mark = RepetitionMark(info, (uint16_t)(plies - 1));
                            if (mark < r) mark = r;
                            return -3;
                        }
                        if (r < deferredTarget) deferredTarget = r;
                        deferred = true;
                        continue;
                    }
                }
            }

            // A check by Black that White cannot meet, or that mates soon whatever White
            // answers: a double check, a queen check close to the white king, or any check of a
            // king with little room, unless White can simply take a checker that took nothing.
            if (nMode != 2 && !reduced && child->m_chWhiteKingChecker != NO_SQUARE) {
                if (!child->FindOneValidMove4WhiteWhenChecked<true>()) {
                    refutation(*child, move);
                    if constexpr (nMode != 1) return -2;
                }
                if (plies >= 17) {
                    if (whiteKingRoom < 0) whiteKingRoom = HowManyFreeAroundWhiteKing<false, true>();
                    const unsigned char checker = child->m_chWhiteKingChecker;
                    bool examine = checker == 64 || whiteKingRoom <= 3 ||
                                   (child->m_arBoard[checker] == BQ &&
                                    KingDistance(checker, WhiteKingSquare()) <= 2);
                    if (examine && checker != 64 && !m_arBoard[move.to] &&
                        child->CouldWhiteCapture((char)(checker & 7), (char)(checker >> 3)))
                        examine = false;
                    if (examine) {
                        if (!child->CanWhiteAvoidImmediateMate() ||
                            (plies >= 29 && whiteKingRoom <= 2 && !child->CanWhiteAvoidMateInTwoMoves())) {
                            refutation(*child, move);
                            if constexpr (nMode != 1) return -2;
                        }
                    }
                }
            }

            // The temporary register's verdict on the position after the answer.
            if (nMode != 2 && !reduced && plies > 3 && child->m_nTaskPlies >= 10) {
                const signed char known = TempRegChildAnswer(*child);
                const int verdict = known == 0 ? -2 : known == -1 && m_byMode != 2 && child->m_byMode != 2 ? -1 : 0;
                if (verdict) {
                    if constexpr (nMode == 1) RecordBlackRefutationFirst(move);
                    return verdict;
                }
            }

            // The black king's room after the answer.
            if (watchFlight)
                mostChildFlight = std::max<int>(mostChildFlight, child->GetFreeAroundBlackKing(nullptr));

            // The doubtful-mate verification of the answer, in the first two passes.
            int start = 0;
            if (m_byMode <= 1) {
                if constexpr (bWithOtherHeuristics) {
                    const signed char c = child->IsMateDoubtful<bLog, false>(&move);
                    if (c > 0) {
                        refutation(*child, move);
                        // A code 3 ended on a repetition: the mark it left at the answers' level
                        // goes up to the node's own entry. The answers' level is the entry one
                        // below the node's plies, where the repetition test above leaves its
                        // marks, since that is the entry the black level reads after a -3.
                        if (c == 3) RepetitionMark(info, plies) = RepetitionMark(info, (uint16_t)(plies - 1));
                        if constexpr (nMode != 1) return -c;
                    }
                    if (c == -2) {
                        move.ranking = 127;
                        dropped = true;
                        continue;
                    }
                    if (c < 0) start = -2;
                } else if ((m_nSpecialHeuristics & SH_FINDFORCEDMATE) &&
                           info.m_cFFMOtherHeuristics < 0 && !info.m_bFFMWithOtherHeuristics) {
                    // The test sees the answer's position under the full heuristics word, the
                    // blocked figure that moved followed to its new square.
                    const uint32_t childParams = child->m_nHeuristicsParams;
                    child->m_nSpecialHeuristics = fullWord;
                    child->m_nHeuristicsParams = fullParams;
                    if (fullWord & SH_DONTLETFIGUREUNBLOCK) {
                        const int origins = std::min<int>(info.m_nDLFUCount, 8);
                        for (int k = 0; k < origins; ++k)
                            if (child->m_arDLFUSquares[k] != 255 && child->m_arDLFUSquares[k] == move.from) {
                                child->m_arDLFUSquares[k] = move.to;
                                break;
                            }
                    }
                    const bool doubtful = child->IsMateDoubtfulFFM<bLog>(&move);
                    child->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
                    child->m_nHeuristicsParams = childParams;
                    if (doubtful) {
                        if (LogsMoves<bLog>()) child->LogMove(move, true);
                        return -1;
                    }
                }
            }

            // The criteria on the two accumulators. Only a king answer that reaches them counts
            // as one: a king step dropped as doubtful or tried first as a repetition does not.
            if (deferred) continue;
            if (m_arBoard[move.from] == BK) ++kingAnswers;
            TBlackAnswerTerms terms{child, move, (short)start, (short)start};
            if (criteria) {
                int verdict;
                // The light ordering ranks by one set of criteria, the light level's, whether
                // or not the call logs its moves: the logging instance is the same ordering
                // with the moves log switched on, and a log that changed the order in which
                // Black's replies are tried would change the search it only records.
                if constexpr (nMode == 2) verdict = RankBlackAnswer<kBlackLevelLight>(call, terms);
                else if (minimal) verdict = RankBlackAnswer<kBlackLevelMinimal>(call, terms);
                else if (reduced) verdict = RankBlackAnswer<kBlackLevelReduced>(call, terms);
                else verdict = RankBlackAnswer<kBlackLevelFull>(call, terms);
                if (verdict != kBlackAnswerRanked) return verdict;
            }
            move.ranking = BlackRanking(terms.major, terms.minor);
        }
        return GO_ON;
    };

    if (const int verdict = rankAnswers(); verdict != GO_ON) return leave(verdict);

    // A repetition seen on the way decides the node.
    if (deferred) {
        // At the answers' level, as for a repetition found on the way (see there).
        uint16_t& mark = RepetitionMark(info, (uint16_t)(plies - 1));
        if (mark < deferredTarget) mark = deferredTarget;
        return leave(-3);
    }

    // The black king in check, with room before but none after any answer: answers that
    // keep White from safe checks for three plies come earlier (dropped ones count as kept
    // then), unless an answer already counted White's lack of a safe check.
    if (watchFlight && mostChildFlight <= 1 && !call.noSafeWhiteCheck) {
        for (int i = 0; i < count; ++i) {
            TChessboard local;
            TChessboard* child = MakeChildCopyInline(*this, local);
            TMove made = moves[i];
            if (child->MakeBlackMove<0, false, false>(made, false) <= 0) continue;
            if (!child->LookForQuickerWhiteCannotSafelyCheck(3)) continue;
            moves[i].ranking = (signed char)(moves[i].ranking < -123 ? -128 : moves[i].ranking - 5);
        }
    }

    // The sort; a lone white knight on the edge heuristic uses the C library's sort.
    const bool loneKnight = m_arPieceCount[PC_WN] == 1 && !m_arPieceCount[PC_WQ] &&
                            !m_arPieceCount[PC_WR] && !m_arPieceCount[PC_WB];
    const auto sort = [&]() {
        if (loneKnight && (m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE))
            std::qsort(moves, (size_t)count, sizeof(TMove), TMove::rankingComparer);
        else
            SortByRanking(moves, count);  // the introsort's order of equal rankings is free
    };
    sort();

    // Every kept answer moves one and the same piece (not the king, not a pawn) while
    // the black king is not in check: away from the king or on a square White attacks, the
    // answers are ranked once more; a rook that keeps to the king's side, or one ranked again,
    // may be a crazy rook whose moves beside the white king come first.
    if (kingAnswers == 0 && count > 0 && m_chBlackKingChecker == NO_SQUARE &&
        moves[0].ranking != 127 && (m_arBoard[moves[0].from] & PT_MASK) != PT_PAWN) {
        const unsigned char from = moves[0].from;
        bool onePiece = true;
        for (int i = 1; i < count && onePiece; ++i)
            onePiece = moves[i].ranking == 127 || moves[i].from == from;
        if (onePiece) {
            if (KingDistance(from, BlackKingSquare()) > 1 ||
                IsSquareAttackedByWhite<true>((char)(from & 7), (char)(from >> 3))) {
                call.secondPass = true;
                if (const int verdict = rankAnswers(); verdict != GO_ON) return leave(verdict);
                sort();
            }
            if (plies >= 12 && m_arBoard[moves[0].from] == BR)
                UpdateSortBlackMovesCrazyRook(moves, count);
        }
    }

    // The answers kept: up to the last one not dropped.
    int kept = count;
    while (kept > 0 && moves[kept - 1].ranking == 127) --kept;
    if (kept == 0) return leave(0);

    // The doubtful search's look at the kept answers; the best-defence search records
    // what it refutes and goes on.
    if constexpr (nMode != 2 && bWithOtherHeuristics)
        if (const int verdict = DoubtfulPhaseOfBlackOrdering(moves, kept, nMode == 1, LogsMoves<bLog>()); verdict < 0)
            return leave(verdict);
    return leave(kept);
}

template int TChessboard::SortBlackMoves<false, 0, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<true, 0, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<false, 0, false>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<true, 0, false>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<false, 1, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<true, 1, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<false, 2, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<false, 2, false>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<true, 2, true>(int, TMove*, bool&);

