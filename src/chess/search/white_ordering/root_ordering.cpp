// The order of the key moves at the root: every key move is judged by the answers it leaves
// Black (reply counting); the moves are grouped by an adjusted count, or handed to the general
// white-move ordering, and the problem's sort indications move their moves to the front.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/core/static_tables.h"
#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/problems/solve.h"
#include "chess/util/options.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/temporary/register_keys.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/white_ordering/sort_indications.h"
#include "chess/search/threads/thread_info.h"

using mate_search::MOVE_LIST_CAPACITY;

namespace {

// A side's material from the node's piece counts, which leave out a pawn held by the no-advance
// mark.
int Material(const TChessboard& node, int colour)
{
    return (unsigned char)(9 * node.m_arPieceCount[TChessboard::PC_WQ + colour]) +
           (unsigned char)(5 * node.m_arPieceCount[TChessboard::PC_WR + colour]) +
           3 * node.m_arPieceCount[TChessboard::PC_WB + colour] +
           3 * node.m_arPieceCount[TChessboard::PC_WN + colour] +
           node.m_arPieceCount[TChessboard::PC_WP + colour];
}

// The pieces of the node, kings included: a pawn held by the no-advance mark stands on the
// board as one of them, though the piece counts leave it out.
int Men(const TChessboard& node)
{
    int men = 2 + node.HeldBlackPawnCount();
    for (unsigned char c : node.m_arPieceCount) men += c;
    return men;
}

// Whether the online tablebase may be asked about the node: the service is in use (by the
// problem's own levels or the option), no global register covers the node and it has at most
// seven men.
bool TablebaseApplies(TChessboard& node, const TProblem& problem, bool restrictedRegisters)
{
    if (problem.m_nOptLichessLevels <= 0 && problem.m_shSyzygyLevels <= 0 && LichessLevelsInUse(&problem) <= 0)
        return false;
    if (Men(node) > 7) return false;
    return restrictedRegisters ? !node.ShouldUseGlobalRegister<2, false>() : !node.ShouldUseGlobalRegister<0, false>();
}

// The tablebase's verdicts on White's moves at the node; empty when it has no answer.
TChessboard::TLiChessMoveMap TablebaseVerdicts(const TChessboard& node)
{
    TChessboard::TLiChessMoveMap verdicts;
    const auto details = TChessboard::CLiChess::TryGetLichessPosDetails(&node);
    if (!TChessboard::CLiChess::TranslateLiChessPosDetails(details.get(), verdicts, &node)) verdicts.clear();
    return verdicts;
}

// Moves the move at `from` to position `to` (to <= from), the moves between moving back.
void MoveToFront(TMove* moves, int from, int to)
{
    const TMove moved = moves[from];
    for (int j = from; j > to; --j) moves[j] = moves[j - 1];
    moves[to] = moved;
}

}  // namespace

void TChessboard::SortWhiteMovesUpdate(TMove move, int& count) const
{
    const unsigned char piece = m_arBoard[move.from];
    if (count < 2 || (piece & 0x48) != 0x48 || !(piece & WHITE)) return;
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove made = move;
    child->MakeWhiteMove<0, false, false>(made);
    // The squares the piece reaches along its lines, a black piece at the end counted.
    int before = FreeAroundWhiteRook((char)move.from), after = child->FreeAroundWhiteRook((char)move.to);
    if ((piece & PT_MASK) == PT_QUEEN) {
        before += FreeAroundWhiteBishop(move.from);
        after += child->FreeAroundWhiteBishop(move.to);
    }
    const signed char d = (signed char)(after - before);
    if (std::abs(d) >= 3) count = std::max(2, count - d / 3);
}

bool TChessboard::ConfirmRootHeuristics(int count, TMove* moves)
{
    TProblem& problem = *m_pProblem;
    if (!(g_bOptionPromptHeuristicsSelection || g_bOptionPromptHeuristicsSelectionTmpOverride) ||
        !problem.m_strSortText.empty() || problem.m_nId == 0x7FFFFFFF)
        return true;
    g_bOptionPromptHeuristicsSelectionTmpOverride = false;
    if (!problem.m_pfnHeuristicsDialogCallback) return true;
    if (problem.m_pfnHeuristicsDialogCallback(this, (unsigned char)count, moves) != 1) {
        problem.m_bStopRequested = 1;
        StopAllThreads();
        return false;
    }
    problem.m_nHeuristicsOnStartSelectedByUser = m_nSpecialHeuristics;
    problem.m_strHeuristicsOnStart = m_byMode == 2 ? std::string("none") : GetHeuristicsDesc(this, false);
    problem.m_strSortText =
        problem.m_strHeuristicsOnStart.empty() ? std::string("none") : problem.m_strHeuristicsOnStart;
    return true;
}

int TChessboard::SortWhiteMoves_TopLevel(int nMoves, TMove* moves, int& out)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const uint16_t plies = m_nPliesLeft;

    // Entry: the root-ordering flag and the nesting counters come back on every exit. The root
    // ordering counts as a white-move ordering on this thread, as the thread record's nesting
    // count is kept by both orderings: its reply counts are look-aheads like those of any
    // white-move ordering, so every reader of the count treats them so. Black's orderings
    // inside them rank in their reduced and minimal forms and leave out the doubtful search's
    // look at the kept answers, the white levels make no old-position check and neither split
    // over threads nor report progress, and the global registers answer as inside an ordering.
    // The root ordering's own counter tells the node ordering which of the nesting is its.
    struct TEntry {
        TThreadInfo& info;
        const uint8_t flag;
        explicit TEntry(TThreadInfo& i) : info(i), flag(i.m_bTopLevelSorted)
        {
            info.m_bTopLevelSorted = 1;
            ++info.m_nTopLevelOrderingNesting;
            ++info.m_nSortWhiteMovesNesting;
        }
        ~TEntry()
        {
            info.m_bTopLevelSorted = flag;
            --info.m_nTopLevelOrderingNesting;
            --info.m_nSortWhiteMovesNesting;
        }
    } entry(info);
    out = 0;

    // The heuristics are chosen afresh, unless a search from a reached position restored
    // those of an earlier mate. The blocked black figures are found again, from empty lists:
    // the analysis appends the rooks beside a blocked figure and the figures in a blocked
    // figure's way without emptying those lists, and the relaxation that later takes the rooks
    // out of the figures kept blocked would otherwise take out squares of an earlier pass or
    // of an earlier problem on this thread.
    const bool restored = problem.m_bAuxMate && problem.m_bKeepBlockedFigures;
    if (!restored) {
        m_nSpecialHeuristics = 0;
        m_nHeuristicsParams = 0;
        m_byFlags = (unsigned char)(m_byFlags & ~3u);
        info.m_nDLFUCount = 0;
        info.m_nRootBlockedBlackFigures = 0;
        info.m_nRootUnblockedBlackFigures = 0;
        info.m_nBlockedWhiteFigures = 0;
        info.m_setBlockedFiguresA.Clear();
        info.m_setBlockedFiguresB.Clear();
        ListBlockedBlackFigures(*this, info);
    }

    // Bare bishops of one colour cannot mate a lone king. A pawn held by the no-advance mark
    // has no piece count, but the king beside it is not alone: the pawn may block his flight
    // squares, so the board is asked for one.
    const bool blackBare = !m_arPieceCount[PC_BQ] && !m_arPieceCount[PC_BR] &&
                           !m_arPieceCount[PC_BB] && !m_arPieceCount[PC_BN] && !HasAnyBlackPawn();
    const bool whiteBishopsOnly = !m_arPieceCount[PC_WQ] && !m_arPieceCount[PC_WR] &&
                                  !m_arPieceCount[PC_WN] && !m_arPieceCount[PC_WP];
    if (blackBare && whiteBishopsOnly) {
        int colours = 0;
        for (unsigned char sq = 0; sq < 64; ++sq)
            if (m_arBoard[sq] == WB) colours |= 1 << SquareColor(sq);
        if (m_arPieceCount[PC_WB] < 2 || colours != 3) return 0;
    }

    // The online tablebase's verdicts order the key moves: its mates are searched first
    // (below) and proven by the search like any other key. Only a problem that relies on the
    // tablebase drops the moves it does not call winning: the verdicts are outside data (the
    // service's answer or its cache file), and a wrong or damaged one taken as proof would drop
    // the real keys and report "no solution" for a problem that has one.
    TLiChessMoveMap tablebase;
    if (TablebaseApplies(*this, problem, info.QuickerMateAcceptsRegisterMatesBeyondDepth())) {
        tablebase = TablebaseVerdicts(*this);
        if (!tablebase.empty()) {
            const int kept = FilterOutNonWinningMoves<false>(moves, nMoves, tablebase, nullptr);
            if (problem.m_nOptions & PO_REQUIRESSYZYGY) nMoves = kept;
        }
    }

    // Values of the root and the sort indications.
    const int heavy = m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR];
    const int whiteMaterial = Material(*this, 0), blackMaterial = Material(*this, 1);
    problem.m_nWhiteMaterial = (uint16_t)whiteMaterial;
    problem.m_nBlackMaterial = (uint16_t)blackMaterial;
    const int16_t n = WhiteMoveNumber(*this);
    const TSortIndications& indications = problem.m_sortIndications2;
    const bool useIndications = info.m_nQuickerMateNesting == 0 && indications.AppliesAt(n);
    // The pieces other than pawns, kings included, of the problem's position at the start of
    // the search: a search from a position reached in a line judges material losses and the
    // rook's room by the problem it belongs to, not by what is left at its own root. The
    // choice of heuristics for a problem no search has prepared (the problem search's) finds
    // no counts (the white king always counts, so 0 means none were taken): reading them
    // would treat the fullest board as empty, so the root's own pieces stand in.
    int whitePieces = problem.m_arHeuristicBytes[2], allPieces = problem.m_arHeuristicBytes[0];
    if (!whitePieces) {
        whitePieces = 1;
        allPieces = 2;
        for (int i = PC_WQ; i <= PC_BN; ++i) {
            allPieces += m_arPieceCount[i];
            if (i % 2 == 0) whitePieces += m_arPieceCount[i];
        }
    }
    const unsigned char blackControl = SquaresControlledByBlackInBlackKingsNeighborhood<true, true, true>();
    const unsigned char whiteControl = SquaresControlledByWhiteInBlackKingsNeighborhood<true>();

    // Every key move counted and keyed.
    std::map<int, std::vector<TMove>> groups;
    std::map<int, std::vector<TMove>> quiet;  // the moves that do not check, by reply count
    std::map<TMove, unsigned char> checkLevels;
    std::map<TChessboardRegisterItem__<true>, std::set<TMove>> forcing;
    bool readyPawn = false;
    for (unsigned char sq = 48; sq < 56 && !readyPawn; ++sq)
        readyPawn = m_arBoard[sq] == WP && CanWhitePromoteImmediately<true, false, false>((char)sq);
    const bool quick = plies < 19 && !readyPawn;
    for (int i = 0; i < nMoves; ++i) {
        TMove move = moves[i];
        THowManyAnswersInfo rec(move);
        int c = HowManyAnswers<false, true, false>(rec, quick, plies > 16, false, false);
        const std::unique_ptr<std::vector<TChessboardRegisterItem__<true>>> boards(rec.m_pForcingBoards);
        // A zugzwang the count found.
        if (rec.m_bZugzwang) problem.RegisterZugzwangPosition(this, move, rec.m_zugzwangPawns);
        const bool stalemate = c != -1 && rec.m_cLegalAnswers == 0 &&
                               rec.m_pAfterMove->m_chBlackKingChecker == NO_SQUARE;
        const unsigned char piece = m_arBoard[move.from];
        if (c != -1 && !stalemate) {
            // Sort indications.
            bool indicated = false;
            if (useIndications) {
                const signed char r = indications.IsIndicated(n, move, rec.m_pAfterMove);
                if (r > 0) {
                    c = 0;
                    rec.m_cPawnAnswers = rec.m_cKingAnswers = rec.m_cKingToEdgeAnswers = 0;
                    rec.m_cCapturesOfMovedPiece = 0;
                }
                indicated = r != 0;
            }
            // Check level.
            checkLevels[move] = (unsigned char)(rec.m_bCheck + rec.m_bDiscoveredCheck);
            // An interference that Black can only take from afar counts as one answer;
            // otherwise few answers earn the mark.
            bool interference = false;
            if (c > 1) {
                if (c <= rec.m_cDistantCapturesOfMovedPiece && c != rec.m_cPawnAnswers &&
                    DoesItLookLikePlachuttaBlocking(move)) {
                    c = 1;
                    move.promotion |= 0x40;
                    rec.m_bLosesMaterial = false;
                    interference = true;
                }
            } else if (!indicated && !rec.m_bMateInTempReg) {
                move.promotion |= 0x80;
            }
            if (!interference) {
                // Answers by pieces weigh four times those by pawns; king steps to the
                // edge not at all.
                if (heavy) {
                    const int p = rec.m_cPawnAnswers;
                    c = p + 4 * ((c - p) & 0xFF) - rec.m_cKingToEdgeAnswers;
                }
                // A rook on the seventh against the king on the eighth; more pressure on
                // the king's field where Black holds little of it; a knight's check from the
                // edge.
                if (c >= 2 && piece == WR && (move.to >> 3) == 6 && m_posBlackKing.y == 7) --c;
                if (c >= 2 && blackControl <= 2 &&
                    rec.m_pAfterMove->SquaresControlledByWhiteInBlackKingsNeighborhood<true>() > whiteControl)
                    --c;
                if (c >= 2 && piece == WN && rec.m_bCheck && !rec.m_bDiscoveredCheck) {
                    if (OnEdge(move.to)) ++c;
                }
            }
        }
        // Material losses among many pieces do not count; many pieces refine the count.
        if (whitePieces > 6 || (whitePieces == 6 && heavy > 2)) rec.m_bLosesMaterial = false;
        if (allPieces >= 13) SortWhiteMovesUpdate(move, c);
        // The boards the move's forcing lines reach.
        if (boards)
            for (const auto& board : *boards) forcing[board].insert(move);
        // The key.
        int bonus = 0;
        if (IsBlackPawnCode(m_arBoard[move.to]) && m_posBlackKing.y >= 6 && !rec.m_bLosesMaterial) {
            if ((move.to >> 3) >= 5 && std::abs((move.to & 7) - m_posBlackKing.x) <= 1) c -= c / 4;
        } else if (rec.m_bLosesMaterial) {
            bonus = 5 * s_arFigureValues[piece & PT_MASK];
        }
        const int key = (c + bonus) / (4 * rec.m_bSacrifice + 1);
        groups[key].push_back(move);
        // The marks go into the caller's list too: the full ordering front-loads the marked
        // moves of group 0 and returns the list with its marks.
        moves[i].promotion = move.promotion;
        // The quiet moves by their count, promotion answers weighing less.
        if (rec.m_cPromotionAnswers > 0) c -= 3 * rec.m_cPromotionAnswers / 4;
        if (c != -1 && !rec.m_bCheck) quiet[c].push_back(move);
    }

    // Whether White's null move would leave Black in zugzwang.
    if (!problem.m_pMapZugzwangPositions || problem.m_pMapZugzwangPositions->empty()) {
        THowManyAnswersInfo rec(TMove{});
        HowManyAnswers<false, true, false>(rec, quick, false, false, false);
        if (rec.m_bZugzwang) problem.RegisterZugzwangPosition(this, TMove{}, rec.m_zugzwangPawns);
    }

    // The heuristics of the position: none in a brute-force pass; otherwise the automatic
    // set-up chooses them, unless a search from a reached position restored its own.
    const bool hybridBruteForcePhase = problem.m_nHybridBruteForce > 0;
    const auto describe = [&] { return m_byMode == 2 ? std::string("none") : GetHeuristicsDesc(this, false); };
    if (!restored) {
        if (problem.m_bBruteForcePass) {
            m_nSpecialHeuristics = 0;
            m_nHeuristicsParams = 0;
            if (!hybridBruteForcePhase) {
                problem.m_nHeuristicsOnStart = 0;
                problem.m_strHeuristicsOnStart = describe();
                m_wState = 0;
            }
        } else {
            m_wState = GetPositionType(nMoves, quiet);
            if (problem.m_bAuxMate) {
                const std::pair<int, int> relax = GetTotalRelaxationCount(false);
                problem.m_nKeyMovesSearched = 0;
                problem.m_nProgress = 0;
                problem.m_nRelaxationPasses =
                    (uint64_t)(relax.first - relax.second + 1 + (info.m_bPassTwoAllowed ? 1 : 0));
            } else {
                problem.m_nHeuristicsOnStart = m_nSpecialHeuristics;
                problem.m_strHeuristicsOnStart = describe();
            }
        }
    }

    // The user confirms the heuristics, once per solve, when the options ask for it.
    ShouldUseGlobalRegister<0, false>();
    if (!ConfirmRootHeuristics(nMoves, moves)) return 0;

    // The moves back to a registered zugzwang.
    std::vector<TMove> zugzwangMoves;
    if (problem.AreThereZugzwangPositionsAfterFakeMove() &&
        !((m_nSpecialHeuristics & SH_SEASNAKE) && !(m_nSpecialHeuristics & SH_ZUGZWANG))) {
        TMove found[MOVE_LIST_CAPACITY + 1];
        const unsigned char back = FindZugzwangMoves(found);
        zugzwangMoves.assign(found, found + back);
    }

    // Boards that the forcing lines of two or more key moves reach.
    for (const auto& [board, keys] : forcing)
        if (keys.size() >= 2) problem.m_setForcingBoards.insert(board);

    // The sea snake, when the user lets the system choose it and it applies after White's
    // first or second move. A position that looked like a sea snake whose completion failed is
    // solved in safe mode: repeated positions are tested, not entered in the register. The
    // heuristic pass of a hybrid solve (stage 1) counts as a pass with heuristics.
    bool seaSnakeChosen = false;
    if (!problem.m_bBruteForcePass && problem.m_nHybridBruteForce != 2) {
        if (!(m_nSpecialHeuristics & SH_SEASNAKE) && info.m_bSeaSnakeEnabled && plies >= 15 &&
            (ShouldUseSeaSnakeAfterFirstMove((unsigned char)nMoves, moves) || ShouldUseSeaSnakeAfterSecondMove())) {
            m_nSpecialHeuristics = (m_nSpecialHeuristics | SH_SEASNAKE) & ~(SH_KEYWHITEFIGURE | SH_FINDFORCEDMATE);
            m_nHeuristicsParams = CalcHeuristicsParams<false>();
            seaSnakeChosen = true;
        }
        if (!(m_nSpecialHeuristics & SH_SEASNAKE) && info.m_bSeaSnakeCompletionFailed) {
            m_wState |= 0x200;
            problem.m_bSafeMode = 1;
        }
    }

    // The tablebase's mates go first, whatever order the rest takes.
    const auto tablebaseMatesFirst = [&](int kept) {
        if (tablebase.empty()) return;
        std::stable_partition(moves, moves + kept, [&](const TMove& m) {
            for (const auto& [key, group] : tablebase)
                if (key >= 1 && key <= plies && group.count(m)) return true;
            return false;
        });
    };

    // Under the sea snake, unless the line follows chosen first moves: the manoeuvre's
    // moves first, then every other key move, each ranked by the key of its group.
    if ((m_nSpecialHeuristics & SH_SEASNAKE) && problem.m_seaSnakeOnlyAfter.empty()) {
        FillInSeaSnakeInfoIfMissing<2>();
        const std::vector<TMove> keys(moves, moves + nMoves);
        const int front = FindSeaSnakeMoves(moves) & 0xFF;
        // The merge appends the key moves the manoeuvre left out; a buffer of both sizes
        // takes it whatever the generator wrote, and the caller's list gets what it holds.
        std::vector<TMove> merged(moves, moves + front);
        merged.resize((size_t)front + keys.size());
        const int total = std::min<int>(MergeMoves<true>(merged.data(), front, keys.data(), nMoves, &groups),
                                        MOVE_LIST_CAPACITY);
        std::copy(merged.begin(), merged.begin() + total, moves);
        return total;
    }

    // Own order by the keys, or the general ordering.
    const uint32_t sh = m_nSpecialHeuristics;
    bool own = plies < 13;
    if (!own) {
        const bool full =
            (sh & (SH_CAPTUREKNIGHT | SH_SWEEPINGWHITEROOK | SH_KEYWHITEFIGURE)) || Men(*this) < 6 ||
            ShouldUseSkipPassiveWhiteMoves() ||
            (!heavy && !m_arPieceCount[PC_WB] && !m_arPieceCount[PC_WN] && !IsWhitePromotionSure_Internal<false>()) ||
            (blackMaterial >= 15 && (uint16_t)(3 * whiteMaterial / 2) <= blackMaterial && !(sh & SH_ZUGZWANG)) ||
            IsWhiteKingVsBlackPawnsPosType() || IsItOtherNonForcingPositionType() || (m_wState2 & 0x4000) ||
            problem.m_bAuxMate || info.m_bPositionTypeFlag || IsSingleColoredBishopsVsEdgePawnPosType();
        if (full) {
            own = false;
        } else if (seaSnakeChosen || (m_wState & ~0x100) == 0) {
            own = true;
        } else {
            bool decided = false;
            if (m_wState & 0x21) {
                own = true;
                decided = !((sh & SH_ASSERTBLACKKINGSURROUNDED) &&
                            AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y) &&
                            HowManyChecksAndDirectThreats<true, true>((unsigned char)nMoves, moves) == 0);
            }
            if (!decided) {
                if (((sh & SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict) || info.m_bStrictEdgeNotMaintainable) {
                    const bool corner = InCorner(m_posBlackKing.x, m_posBlackKing.y);
                    own = !corner;
                } else {
                    own = false;
                }
            }
        }
    }

    if (own) {
        // The groups in ascending key; sort indications to the front after each group.
        int written = 0;
        for (const auto& [key, members] : groups) {
            if (key == -1) continue;
            for (TMove move : members) {
                // An interference, a chosen sea-snake move or a move back to a zugzwang goes to
                // the front as it was stored.
                TMove plain = move;
                plain.promotion &= 0x1F;
                if ((move.promotion & 0x40) || (seaSnakeChosen && problem.m_seaSnakeOnlyAfter.count(plain)) ||
                    std::find(zugzwangMoves.begin(), zugzwangMoves.end(), plain) != zugzwangMoves.end()) {
                    moves[written++] = move;
                    MoveToFront(moves, written - 1, 0);
                    continue;
                }
                move.ranking = (signed char)key;
                if (key <= 1) move.promotion |= 0x80;
                moves[written++] = move;
            }
            if (!useIndications || written == 0) continue;
            int end = written;
            for (int j = 0; j < end; ++j) {
                TChessboard local;
                TChessboard* child = MakeChildCopy(local);
                TMove made = moves[j];
                if (!child->MakeWhiteMove<0, false, false>(made)) continue;
                const auto level = checkLevels.find(moves[j]);
                const signed char r = indications.IsIndicated(
                    1, moves[j], m_arBoard[moves[j].from], m_arBoard[moves[j].to] != 0,
                    level == checkLevels.end() ? 0 : level->second, child);
                if (r > 0) {
                    MoveToFront(moves, j, 0);
                } else if (r < 0) {
                    const TMove last = moves[j];
                    for (int k = j; k + 1 < written; ++k) moves[k] = moves[k + 1];
                    moves[written - 1] = last;
                    --end;
                    --j;
                }
            }
        }
        // The flatness test: a long list that the keys hardly tell apart goes to the general
        // ordering unless its first move checks.
        const int figures = m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] + m_arPieceCount[PC_WB] +
                            m_arPieceCount[PC_WN] + m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] +
                            m_arPieceCount[PC_BB] + m_arPieceCount[PC_BN];
        bool flat = false;
        if (written >= 16 && plies >= 13 && figures <= 3) {
            int longest = 1, run = 1;
            for (int j = 1; j < written; ++j) {
                run = moves[j].ranking == moves[j - 1].ranking ? run + 1 : 1;
                longest = std::max(longest, run);
            }
            if (longest > 7 * written / 10) {
                TChessboard local;
                TChessboard* child = MakeChildCopy(local);
                TMove made = moves[0];
                flat = !child->MakeWhiteMove<0, false, false>(made) ||
                       child->m_chBlackKingChecker == NO_SQUARE;
            }
        }
        if (!flat) {
            tablebaseMatesFirst(written);
            problem.VerifyExpectedSortWhiteMoves(moves, written, this);
            return written;
        }
        // The full ordering takes the moves written so far, not the list's old length: past
        // them the array still holds leftovers of the input list, mostly copies of moves
        // already written, which it would search twice.
        nMoves = written;
    }

    // The general ordering, after the moves that leave Black nothing. A tablebase answer
    // that names a result keeps the order to the general ordering alone.
    bool frontLoading = true;
    if (plies >= 13 && TablebaseApplies(*this, problem, false)) {
        CheckPositionInLichessDatabase<false>(nullptr);
        const auto details = TChessboard::CLiChess::TryGetLichessPosDetails(this);
        if (details && details->dtm != 0 && details->dtm != 32767 && details->dtm != -32768 &&
            details->dtm != -32767)
            frontLoading = false;
    }
    int k = 0;
    const auto zero = groups.find(0);
    for (int j = 0; frontLoading && j < nMoves && zero != groups.end(); ++j) {
        if (!(moves[j].promotion & 0x80)) continue;
        if (std::find(zero->second.begin(), zero->second.end(), moves[j]) == zero->second.end())
            continue;
        std::swap(moves[j], moves[k++]);
    }
    THeuristicsWordScope heuristics(*this);
    struct TStrictEdge {
        TThreadInfo& info;
        const uint8_t strict;
        ~TStrictEdge() { info.m_bKeepKingOnEdgeStrict = strict; }
    } strictEdge{info, info.m_bKeepKingOnEdgeStrict};
    const bool heavyAnywhere = heavy || m_arPieceCount[PC_BQ] || m_arPieceCount[PC_BR];
    if (!(Men(*this) <= 7 && !heavyAnywhere)) heuristics.Set(m_nSpecialHeuristics & SH_SINGLEQUEENMATE);
    info.m_bKeepKingOnEdgeStrict = 0;
    unsigned char scratch = 0;
    const int m = SortWhiteMoves(nMoves - k, moves + k, out, scratch, false, nullptr);
    if (k > 0) out = 0;
    tablebaseMatesFirst(m + k);
    problem.VerifyExpectedSortWhiteMoves(moves, m + k, nullptr);
    return m + k;
}
