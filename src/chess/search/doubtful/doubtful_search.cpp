// The doubtful search: a few plies of White's moves (pruned by the heuristics as the mate search
// prunes them) and Black's answers, judged at the leaves by the doubtful-mate verification, with
// the verdicts kept per heuristics setting in the doubtful sub-registers of the temporary
// register. It tells whether Black can break an assumption of the heuristics in time.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/forcedmate/long_repetition.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/search/doubtful/doubtful_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"

using namespace mate_search;

namespace {

// Results of the doubtful search.
constexpr unsigned char MATED = 0, DOUBTFUL = 1, NO_MATE = 2, INTERRUPTED = 3;

// The sub-register's answer whether the node is known not doubtful from depth d on: 1 yes,
// 0 doubtful or not known so, -1 no record.
signed char KnownNotDoubtful(const TChessboard& node, uint16_t d)
{
    unsigned char board[64];
    std::memcpy(board, node.m_arBoard, 64);
    bool placed = false;
    if (!TChessboard::PlaceOneColourMarker(board, node.m_byFlags, placed)) return -1;
    return node.m_pProblem->m_tempRegister.IsNotDoubtful(node.m_nPliesLeft, d, board,
                                                         node.m_nSpecialHeuristics,
                                                         node.m_nHeuristicsParams);
}

// A full stop for this thread or all, confirmed under the stop block's spin byte.
bool FullStop(const TChessboard& node) { return node.IsStopThread(); }

// White to move: a mate within two moves, asked within three plies.
bool ShortMate(const TChessboard& node)
{
    return doubtful::CappedTwoMoveProbe<0, 0, 0>(node, 3);
}

int Figures(const TChessboard& node)
{
    const unsigned char* c = node.m_arPieceCount;
    return c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WB] +
           c[TChessboard::PC_WN] + c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] +
           c[TChessboard::PC_BB] + c[TChessboard::PC_BN];
}

}  // namespace

namespace doubtful {

// Whether a next-move request makes the doubtful search give way: the request lies deeper
// than the outermost doubtful search.
bool YieldsToNextMove(const TChessboard& node)
{
    if (!node.IsThreadNextMove()) return false;
    const TProblem& problem = *node.m_pProblem;
    const TThreadInfo& info = node.GetThreadInfo();
    return problem.m_nRequestKind != 255 && info.m_pQuickerMateDoubtfulRoot &&
           info.m_pQuickerMateDoubtfulRoot->m_nPliesLeft < problem.m_nRequestDepth;
}

// Whether a global register is loaded for the node's position type. A type whose data failed
// to load keeps its entry, without a register, so that it is not tried again: no register
// answers its positions, and it counts as not covered.
bool GlobalRegisterCoversType(const TChessboard& node)
{
    if (!g_globalRegisters) return false;
    TCustomSetOfSquares<64> blocked, capturable;
    const uint64_t type = Chessboard2PositionType<false, false>(node, blocked, capturable);
    if (!type) return false;
    std::lock_guard<std::recursive_mutex> lock(g_globalRegisters->m_csRegisters);
    const auto entry = g_globalRegisters->m_mapRegisters.find(type);
    return entry != g_globalRegisters->m_mapRegisters.end() && entry->second != nullptr;
}

bool RecentPromotionOrFigureCapture(const TChessboard& node, int plies, bool wholeSpan)
{
    bool found = false;
    const TChessboard* n = &node;
    for (int i = 0; i < plies; ++i) {
        if (!n->m_pParent) return found && !wholeSpan;
        const TMove& m = n->m_lastMove;
        const unsigned char taken = n->m_pParent->m_arBoard[m.to] & PT_MASK;
        if ((m.promotion & 0x1F) || (taken && taken != PT_PAWN && taken != PT_KING)) {
            if (!wholeSpan) return true;
            found = true;
        }
        n = n->m_pParent;
    }
    return found;
}

// Whether `square` is one of a board's zugzwang squares: the white queen's square and the black
// rook's square of the thread's zugzwang-triangles record, the two squares the heuristic
// parameters fold in. The triangles' corners are squares the queen and the rook may use, not
// zugzwang squares; a record without a triangle has none.
bool IsZugzwangSquare(const TThreadInfo& info, unsigned char square)
{
    const auto& record = info.m_zugzwangRecord;
    if (record.m_arQueenSquares[0] >= 64) return false;
    return square == record.m_arQueenSquares[3] || square == record.m_arRookSquares[0];
}

// Whether White can make one of `moves` on `node`: legal, and not refused by a search rule of
// the move maker (the same test as the white level's loop makes).
bool AnyLegalWhiteMove(const TChessboard& node, const TMove* moves, int n)
{
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = node.MakeChildCopy(local);
        TMove move = moves[i];
        if (child->MakeWhiteMove<0, false, false>(move)) return true;
    }
    return false;
}

}  // namespace doubtful

using doubtful::AnyLegalWhiteMove;
using doubtful::GlobalRegisterCoversType;
using doubtful::IsZugzwangSquare;
using doubtful::RecentPromotionOrFigureCapture;
using doubtful::YieldsToNextMove;

unsigned char TChessboard::FindDoubtful_WhiteMoves(uint16_t d)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const uint16_t plies = m_nPliesLeft;

    // The global register.
    const signed char global = GlobalRegisterWhiteNodeAnswer();
    if (global == 1) return MATED;
    if (global == 0) return NO_MATE;

    // The temporary register and the doubtful sub-register.
    const bool extended = info.m_nQuickerMateNesting != 0 && info.m_shQuickerMateFound != 0;
    if (m_nTaskPlies >= 10 && (plies > 2 || extended) && IsComparable()) {
        const signed char r = TempRegWhiteNodeAnswer(*this);
        if (r == 1) return MATED;
        if (r == 0) return DOUBTFUL;
        if (r == -1 && m_byMode != 2) return DOUBTFUL;
        if (KnownNotDoubtful(*this, (uint16_t)(d + 1)) > 0) {
            const bool edgeOpen = (m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) &&
                                  !info.m_bKeepKingOnEdgeStrict &&
                                  g_arDistFromEdge64[BlackKingSquare()] != 0;
            if (!edgeOpen) return MATED;
        }
    }

    // White's moves: the forced-mate candidates when that search leads (a subset: the
    // line stays open; after a long series of checks back to an earlier position they take in
    // the quiet threats as well) outside a preliminary pass, which runs with the other
    // heuristics; else every legal move, ordered (and maybe cut, which also leaves the line
    // open) from four plies of depth on.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    bool examined = false, skipped = false, repeated = false;
    int n;
    if ((m_nSpecialHeuristics & SH_FINDFORCEDMATE) && (int)info.m_nFFMLevel - 2 <= (int)d &&
        !info.m_bFFMExtraBit) {
        n = FindMovesForFindForcedMate<false>(moves, forced_mate::IsLongRepetition(*this));
        skipped = true;
    } else {
        n = GenerateWhiteMoves(*this, moves);
        if (d >= 4) {
            // The ordering leaves out passive moves (where the heuristic says so) and the moves
            // White cannot make (illegal ones, which the generator does not sort out, or ones a
            // search rule refuses). Only a move White can make left out leaves the line open;
            // the others the loop below would skip as well.
            const int kept = SortWhiteMovesInLFQMD(n, moves);
            if (kept < n && AnyLegalWhiteMove(*this, moves + kept, n - kept)) skipped = true;
            n = kept;
        }
    }
    // The key white figure: where it stands now, recorded for the levels below while the
    // thread has a key square.
    const bool keyFigure = (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) != 0;
    const unsigned char keyNow = keyFigure ? (unsigned char)__GetKeyWhiteFigure() : 255;
    if (info.m_cKeyWhiteFigure >= 0) info.m_cKeyWhiteFigureSort = keyNow;
    // No move to try: no mate when White has none, but only doubtful when the moves were a
    // subset. A no mate (2), passed up, ends Black's ordering as a sure refutation although
    // White's other moves here were never tried.
    if (n == 0) return skipped ? DOUBTFUL : NO_MATE;

    uint16_t repetition = 0;
    for (int i = 0; i < n; ++i) {
        // Stop, pause and next-move requests.
        for (uint8_t level; (level = StopLevelFor(problem, info.m_shThreadId)) != 0;) {
            if (IsStopThreadOrNextMove()) return INTERRUPTED;
            if (level != 1) break;
            SleepMs(100);
        }
        // The move on a copy.
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        // A repetition.
        if (const uint16_t r = child->CheckPositionRepetition()) {
            repetition = std::max(repetition, r);
            repeated = examined = true;
            continue;
        }
        // A move that breaks a heuristic is left out (asked, as in the mate search, only
        // in the pass with special heuristics and for the heuristics it judges).
        if ((child->m_nSpecialHeuristics & SH_VERIFIED_AFTER_WHITE_MOVE) && m_byMode == 1 &&
            child->VerifySpecialHeuristics<false>()) {
            examined = skipped = true;
            continue;
        }
        // So is a move that takes the key white figure off its line; after any other move the
        // record follows the figure.
        if (keyFigure) {
            if (!IsWhiteMoveCompliantWithKeyWhiteFigureHeuristics((signed char)keyNow, move)) {
                examined = skipped = true;
                continue;
            }
            info.m_cKeyWhiteFigureSort = move.from == keyNow ? move.to : keyNow;
        }
        // Black's answers.
        const uint8_t savedSquare = info.m_cAlmostStrictSquare;
        const uint16_t savedPly = info.m_shAlmostStrictPly;
        const unsigned char result = child->FindDoubtful_BlackMoves((uint16_t)(d - 1));
        info.m_cAlmostStrictSquare = savedSquare;
        info.m_shAlmostStrictPly = savedPly;
        if (result == MATED) {
            InsertMateDoubtful<7>((uint16_t)(d + 1), false);
            return MATED;
        }
        if (result == DOUBTFUL) {
            examined = skipped = true;
        } else if (result == INTERRUPTED) {
            if (YieldsToNextMove(*this)) return INTERRUPTED;
            if (FullStop(*this)) {
                RepetitionMark(info, plies) = m_nTaskPlies;
                return INTERRUPTED;
            }
            repetition = std::max(repetition, RepetitionMark(info, (uint16_t)(plies - 1)));
            repeated = examined = true;
        } else if (result != NO_MATE) {
            // A positive verdict of the verification at a leaf counts as doubtful here.
            examined = skipped = true;
        }
    }

    // Without a move examined White has no mate, unless only some of its moves were tried: then
    // only doubtful, since a no mate would count in Black's ordering as a sure refutation.
    if (!examined) return skipped ? DOUBTFUL : NO_MATE;
    if (repeated) {
        if (repetition > plies) {
            RepetitionMark(info, plies) = (uint16_t)(repetition | 1);
            return INTERRUPTED;
        }
        InsertMateDoubtful<7>(plies);
        return DOUBTFUL;
    }
    InsertMateDoubtful<7>(plies);
    return skipped ? DOUBTFUL : NO_MATE;
}

unsigned char TChessboard::FindDoubtful_BlackMoves(uint16_t d)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const uint16_t plies = m_nPliesLeft;

    // A thread the scheduler holds.
    for (uint8_t state; (state = SchedulerState(info)) != 0;) {
        if (state > 1 || FullStop(*this)) return MATED;
        SleepMs(10);
    }

    // Single-reply tracking: White's move broke a line of single replies that the node
    // before it carried.
    const bool tracking = m_pParent && (m_pParent->m_wState2 & SINGLE_REPLY_MARK) && !(m_wState2 & SINGLE_REPLY_MARK);

    // Black's answers, the pass of one-colour play included; with tracking, the evasions of a
    // check are cut to the legal ones, and any left count as answered.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    int n = GenerateBlackMoves(*this, moves);
    if (m_chBlackKingChecker == NO_SQUARE && (m_byFlags & 3))
        moves[n++] = TMove{BlackKingSquare(), BlackKingSquare(), 0, 0};
    bool answered = false;
    if (tracking && m_chBlackKingChecker != NO_SQUARE) {
        n = FilterOutIllegalBlackMoves<false>(moves, (unsigned char)n);
        answered = n > 0;
    }

    // The ordering, from two plies on.
    if (d >= 2 && n > 0) {
        bool dropped = false;
        const int k = SortBlackMoves<false, 0, true>(n, moves, dropped);
        answered = answered || dropped;
        if (k < 0) {
            if (k <= -3) {
                const uint16_t below = RepetitionMark(info, (uint16_t)(plies - 1));
                if (below > plies) {
                    RepetitionMark(info, plies) = below;
                    return INTERRUPTED;
                }
            }
            return DOUBTFUL;
        }
        n = k;
        // One answer left (a dropped one counted): the line of single replies goes on here.
        if (tracking && n + (dropped ? 1 : 0) == 1) m_wState2 |= SINGLE_REPLY_MARK;
    }

    // The answers.
    for (int i = 0; i < n; ++i) {
        // Stops, pauses and next-move requests: a request above this node ends it; one
        // below moves the interrupted answer out of the way, publishes the list and puts the
        // replaced request back.
        bool rearmed = false;
        for (uint8_t level; !rearmed && (level = StopLevelFor(problem, info.m_shThreadId)) != 0;) {
            if (level == 3) {
                if (FullStop(*this)) return INTERRUPTED;
                break;
            }
            if (IsThreadNextMove()) {
                if (plies < problem.m_nRequestDepth) return INTERRUPTED;
                if (i > 0 && problem.m_nRequestKind != 0) {
                    DeferInterruptedMove(moves, (unsigned)n, problem.m_nRequestKind, (unsigned)i);
                    --i;
                }
                info.m_arMoveCount[plies] = (unsigned char)n;
                info.m_arMoveList[plies] = moves;
                if (!RearmSavedRequest(*this)) return INTERRUPTED;
                rearmed = true;
                continue;
            }
            if (level != 1) break;
            SleepMs(100);
        }
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove answer = moves[i];
        const signed char made = child->MakeBlackMove<0, false, false>(answer, false);
        if (made == 0) continue;
        if (made < 0) return NO_MATE;
        answered = true;
        if (doubtful::MateInOne(*child)) continue;

        if (d <= 1) {
            // The leaves: a repetition or the verification's verdict.
            if (const uint16_t r = child->CheckPositionRepetition()) {
                RepetitionMark(info, plies) = (uint16_t)(r | 1);
                return INTERRUPTED;
            }
            const signed char verdict = child->IsMateDoubtful<false, false>(nullptr);
            if (verdict > 0) return (unsigned char)verdict;
            continue;
        }

        // The registers, and a short mate when the answer is unknown.
        const signed char known =
            (signed char)child->IsMateByTempReg<true, 0, false, false>(child->m_nPliesLeft);
        if (known == 1) continue;
        if (known == 0) {
            child->InsertMateDoubtful<8>(child->m_nPliesLeft);
            return DOUBTFUL;
        }
        if (d - 1 >= 6 && ShortMate(*child)) continue;

        const unsigned char result = child->FindDoubtful_WhiteMoves((uint16_t)(d - 1));
        if (result == MATED) continue;
        if (result == INTERRUPTED) {
            if (YieldsToNextMove(*this)) return INTERRUPTED;
            const uint16_t below = RepetitionMark(info, (uint16_t)(plies - 1));
            if (below > plies) {
                RepetitionMark(info, plies) = below;
                return INTERRUPTED;
            }
            return DOUBTFUL;
        }
        child->InsertMateDoubtful<8>(child->m_nPliesLeft);
        return result;
    }

    // Every answer settled; without answers, mate or stalemate.
    if (answered) return MATED;
    return m_chBlackKingChecker == NO_SQUARE ? NO_MATE : MATED;
}

unsigned char TChessboard::LookForQuickerMateDoubtful(uint16_t first, uint16_t bound, bool mateInOneFirst)
{
    TThreadInfo& info = GetThreadInfo();
    if (m_nPliesLeft < 2 || info.m_nQuickerMateNesting) return 0;
    if (mateInOneFirst && doubtful::MateInOne(*this)) return 0;
    const uint16_t even = (uint16_t)(m_nPliesLeft & ~1u);
    const uint16_t last = m_nPliesLeft < bound ? even : bound;
    // The outermost search records its node; the count comes back on every way out.
    struct TNesting {
        TThreadInfo& info;
        explicit TNesting(TThreadInfo& i, TChessboard* node) : info(i)
        {
            if (info.m_nQuickerMateDoubtfulNesting++ == 0) info.m_pQuickerMateDoubtfulRoot = node;
        }
        ~TNesting() { --info.m_nQuickerMateDoubtfulNesting; }
    } nesting(info, this);
    for (uint16_t d = first; d <= last; d = (uint16_t)(d + 2)) {
        if (d == 6 && ShortMate(*this)) return 0;
        if (const unsigned char r = FindDoubtful_WhiteMoves(d)) return r;
    }
    return 0;
}

unsigned char TChessboard::LookForQuickerMateDoubtful()
{
    TThreadInfo& info = GetThreadInfo();
    const uint16_t T = m_nTaskPlies, R = m_nPliesLeft;
    if (T < 12 || R < 10 || info.m_nQuickerMateNesting || info.m_nQuickerMateDoubtfulNesting) return 0;
    const unsigned char bits = m_byFlags & 3;
    if ((m_nSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) && (bits == 1 || bits == 2)) return 0;
    if (doubtful::MateInOne(*this) || GlobalRegisterCoversType(*this)) return 0;
    int lo = 2, k = 0;
    if (T < 15) lo = 1;
    else if (T >= 21) k = std::min(51, (T - 15) / 2);
    k = std::max(k, lo);
    const bool recent = Figures(*this) <= 1 && RecentPromotionOrFigureCapture(*this, 8, true);
    int b;
    if (T - 2 * k <= R) b = 2 * lo;
    else b = recent && R >= 7 ? 2 * lo : 2;
    b = std::min(b, R - 1);
    if (T >= 31) {
        if (R == T - 2) {
            int men = 0, promoting = 0;
            for (int s = 0; s < 64; ++s) {
                men += m_arBoard[s] != 0;
                promoting += (m_arBoard[s] == WP && s >= 48) ||
                             ((m_arBoard[s] & BLACK) && (m_arBoard[s] & PT_MASK) == PT_PAWN && s < 16);
            }
            if (b < 3 || men > 7) b += 4;
            else b = promoting <= 1 ? b + 4 : 6;
        } else if (T - 6 <= R || recent) {
            b += 2;
        }
    }
    if (m_pProblem->m_bBestDefenceFlag) b = std::min(b, 4);
    info.m_shQuickerMateDoubtfulDepth = (uint16_t)b;
    return LookForQuickerMateDoubtful(2, (uint16_t)b, false);
}

template <bool SetAsideForcedMate>
bool TChessboard::CanBlackTriggerDoubtful(uint16_t bound) const
{
    TChessboard& self = const_cast<TChessboard&>(*this);
    // The forced-mate heuristic is set aside for the question.
    if constexpr (SetAsideForcedMate) {
        if (m_nSpecialHeuristics & SH_FINDFORCEDMATE) {
            THeuristicsWordScope restore(self);
            restore.Set(m_nSpecialHeuristics & ~(uint32_t)SH_FINDFORCEDMATE);
            return CanBlackTriggerDoubtful<false>(bound);
        }
    }
    TMove moves[MOVE_LIST_CAPACITY + 1];
    int n = GenerateBlackMoves(*this, moves);
    if (m_chBlackKingChecker == NO_SQUARE && (m_byFlags & 3))
        moves[n++] = TMove{BlackKingSquare(), BlackKingSquare(), 0, 0};
    return SweepBlackReplies(*this, moves, n, [bound](TChessboard& child, int) {
               return child.IsMateDoubtful<false, false>(nullptr) > 0 ||
                      child.LookForQuickerMateDoubtful(2, bound, true);
           }) != TReplySweep::Exhausted;
}

template bool TChessboard::CanBlackTriggerDoubtful<true>(uint16_t) const;
template bool TChessboard::CanBlackTriggerDoubtful<false>(uint16_t) const;

// The phase after the sort that asks the doubtful search about the kept answers: first about
// each answer but the first with the bound chosen after a black answer, then, when the
// extra-deep choice says so or the answer changes the position's character, within a window of
// depths. A non-zero code c of either search ends the ordering with -c; otherwise the ordering
// keeps its `kept` answers. In the best-defence search (`bestDefence`) a code records the
// answer as a refutation (and logs it with `logAnswers`) and the look goes on with the next
// answer; only a code 3 that yields to a next-move request ends it there.
int TChessboard::DoubtfulPhaseOfBlackOrdering(TMove* moves, int kept, bool bestDefence, bool logAnswers)
{
    TThreadInfo& info = GetThreadInfo();
    const uint16_t plies = m_nPliesLeft;
    const uint32_t word = m_nSpecialHeuristics;
    const unsigned char* c = m_arPieceCount;

    // Only in the first two passes, under heuristics; with little depth left only shortly
    // after the root, or in a nearly bare ending just after a capture or promotion.
    if (kept <= 0 || m_byMode > 1 || word == 0) return kept;
    const bool reduced = plies < 14 || info.m_nSortWhiteMovesNesting || info.m_nQuickerMateDoubtfulNesting;
    if (reduced) {
        if (plies < 12) return kept;
        if (m_nTaskPlies - plies >= 10 && !(Figures(*this) <= 1 && RecentPromotionOrFigureCapture(*this, 5, false)))
            return kept;
    }
    const unsigned char oneColour = m_byFlags & 3;
    if (m_nTaskPlies < 12 || plies < 10 || info.m_nQuickerMateNesting || info.m_nQuickerMateDoubtfulNesting ||
        ((word & SH_ONECOLORPLAYPOSSIBLE) && (oneColour == 1 || oneColour == 2)))
        return kept;

    // A code 3 (interrupted, or ended on a repetition) hands the repetition mark of the answer's
    // level up to the node's; after the first look only when no next-move request deeper down
    // takes over, after the window's look always.
    const auto verdict = [&](unsigned char code, bool first) {
        if (code == 3 && !(first && YieldsToNextMove(*this)))
            RepetitionMark(info, plies) = RepetitionMark(info, (uint16_t)(plies - 1));
        return -(int)code;
    };
    // The best-defence form of a code: the answer is recorded; true when the look ends anyway.
    const auto refuted = [&](TChessboard& child, const TMove& answer, unsigned char code, bool first) {
        RecordBlackRefutation(answer);
        if (logAnswers) child.LogMove(answer, true);
        if (code != 3) return false;
        if (first && YieldsToNextMove(*this)) return true;
        RepetitionMark(info, plies) = RepetitionMark(info, (uint16_t)(plies - 1));
        return false;
    };
    const auto makeAnswer = [this](TChessboard& local, const TMove& answer) -> TChessboard* {
        TChessboard* child = MakeChildCopy(local);
        TMove made = answer;
        return child->MakeBlackMove<0, false, false>(made, false) > 0 ? child : nullptr;
    };

    // Every answer after the first.
    info.m_shQuickerMateDoubtfulDepth = 0;
    for (int i = 1; i < kept; ++i) {
        TChessboard local;
        TChessboard* child = makeAnswer(local, moves[i]);
        if (!child) continue;
        if (const unsigned char code = child->LookForQuickerMateDoubtful()) {
            if (!bestDefence) {
                if (logAnswers) child->LogMove(moves[i], true);
                return verdict(code, true);
            }
            if (refuted(*child, moves[i], code, true)) return -3;
        }
    }

    // The extra-deep search, or a window over the answers that change the material, free a
    // pawn or let the surrounded king out.
    const bool fewMinors = !c[PC_WQ] && !c[PC_WR] && c[PC_WB] + c[PC_WN] <= 2;
    const unsigned char captureMode = fewMinors && (word & SH_ASSERTBLACKKINGSURROUNDED) ? 3 : 0;
    const bool extraDeep = ShouldRunExtraDeepLFQMDInSBM(captureMode);
    const bool forcedMate = (word & SH_FINDFORCEDMATE) != 0;
    if (!extraDeep) {
        constexpr uint32_t excluded = SH_SEASNAKE | SH_USEBLOCKBLACKPAWNSLEVEL | SH_ZUGZWANGTRIANGLES |
                                      SH_ONECOLORPLAYPOSSIBLE | SH_SWEEPINGWHITEROOK;
        if (plies < 14 || info.m_nSortWhiteMovesNesting || (word & excluded)) return kept;
        if (forcedMate && !info.m_nFFMLevel && !info.m_bFFMExtraBit && !info.m_bFFMWithOtherHeuristics) return kept;
    }
    const uint16_t upper = plies >= 21 && !forcedMate ? 8 : 6;
    const uint16_t lower = (uint16_t)(info.m_shQuickerMateDoubtfulDepth + 2);
    if (lower > upper) return kept;
    for (int i = lower == upper ? 1 : 0; i < kept; ++i) {
        const TMove answer = moves[i];
        const unsigned char piece = m_arBoard[answer.from];
        const unsigned char taken = m_arBoard[answer.to] & PT_MASK;
        TChessboard local;
        TChessboard* child = makeAnswer(local, answer);
        if (!child) continue;
        if (!extraDeep) {
            const char tf = (char)(answer.to & 7), tr = (char)(answer.to >> 3);
            // Under the zugzwang heuristic an answer that steps onto one of the child's zugzwang
            // squares takes part as well. The squares are the thread's (its zugzwang-triangles
            // record), not the board's: a board carries them only folded into its parameters,
            // and only under the zugzwang triangles, which this window never runs with.
            const bool onZugzwangSquare = (word & SH_ZUGZWANG) && IsZugzwangSquare(info, answer.to);
            const bool takesPart =
                (taken && taken != PT_PAWN && taken != PT_KING) || answer.PromotionType() ||
                ((piece & PT_MASK) == PT_PAWN && child->IsBlackPawnFree2<false, false>(tf, tr, nullptr) != 0) ||
                onZugzwangSquare ||
                (piece == BK && (word & SH_ASSERTBLACKKINGSURROUNDED) &&
                 child->IsAssertBKSLikelyToTriggerSoon(2, tf, tr));
            if (!takesPart) continue;
        }
        if (GlobalRegisterCoversType(*child)) continue;
        if (const unsigned char code = child->LookForQuickerMateDoubtful(lower, upper, true)) {
            if (!bestDefence) {
                if (logAnswers) child->LogMove(answer, true);
                return verdict(code, false);
            }
            refuted(*child, answer, code, false);
        }
    }
    return kept;
}
