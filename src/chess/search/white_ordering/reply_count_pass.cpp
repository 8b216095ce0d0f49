// The reply-count pass of White's ordering: every move is tried, Black's answers that survive a
// quick refutation are counted by kind (figure and king answers four times a pawn answer), the
// count is corrected for checks, captures and promotions, and the moves go in ascending order.
#include "chess/search/white_ordering/reply_count_pass.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/captured_piece.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/move_ordering.h"
#include "chess/search/white_ordering/reply_count_impl.h"
#include "chess/search/white_ordering/sort_indications.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

using namespace white_criteria;

namespace {

using B = TChessboard;

constexpr unsigned char kNotSearched = 255;   // illegal, passive, off the key figure's line
constexpr unsigned char kRepeatsOrStalemates = 254;
constexpr unsigned char kIndicatedAgainst = 253;
constexpr unsigned char kOffKeyLineAtRoot = 252;
constexpr unsigned char kFewRepliesMark = 0x80;

unsigned char Ranking(const TMove& move) { return (unsigned char)move.ranking; }
void SetRanking(TMove& move, int value) { move.ranking = (signed char)(unsigned char)value; }

}  // namespace

namespace {

// The square of the only black attacker of `square` when it is a black pawn no black piece
// defends; 0 otherwise.
signed char LoneUndefendedPawnAttacking(const TChessboard& node, int square)
{
    unsigned char list[32];
    if (node.IsSquareAttackedByBlack3<B::INCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS, B::INCL_BATTERIES>(
            (char)File(square), (char)Rank(square), list) != 1)
        return 0;
    const int pawn = list[0] & B::ATTACKER_SQUARE;
    return IsBlackPawnCode(node.m_arBoard[pawn]) && !AttackedByBlack(node, pawn) ? (signed char)pawn : 0;
}

// The least k in 1 ... last for which the search succeeds; 0 when none does.
template <class Search>
int FirstSuccess(int last, Search&& search)
{
    for (int k = 1; k <= last; ++k)
        if (search((uint16_t)k)) return k;
    return 0;
}

}  // namespace

int TChessboard::NeighborCoordIfEdge(int coordinate)
{
    return coordinate == 0 ? 1 : coordinate == 7 ? 6 : coordinate;
}

void FindZugzwangReturn(TChessboard& node, TReplyCountFacts& f)
{
    TThreadInfo& info = node.GetThreadInfo();
    if (info.m_cLastZugzwangSquare < 0) return;
    const unsigned char* c = node.m_arPieceCount;
    f.blackRook = c[B::PC_BR] != 0;
    // The searches store the first move of a success (not of a mate in one): what they leave
    // here is read only right after a success.
    const TMove none{0, 0, 0, 0};
    TMove& recorded = info.m_moveZugzwangReturn;
    recorded = none;

    // With plies to spare, the forced win of Black's rook, the depth limited by the plies left
    // and Black's pawn surplus (a negative limit allows the full nine moves), from the node's
    // piece counts.
    const int plies = node.m_nPliesLeft;
    if (plies >= 23 && f.blackRook) {
        const int q = (plies - 11 - 4 * std::max(0, c[B::PC_BP] - c[B::PC_WP])) / 2;
        if (FirstSuccess(q < 0 ? 9 : std::min(9, q),
                         [&](uint16_t k) { return node.FindForceCaptureBlackRook<true>(k); })) {
            f.rookCapture = true;
            f.zugzwangMove = recorded;
            return;
        }
    }

    // The return: with a lone undefended pawn guarding the main square, the line that watches
    // the pawn is taken unless it needs more than two moves beyond the plain one.
    info.m_chZugzwangLonePawn = LoneUndefendedPawnAttacking(node, info.m_cLastZugzwangSquare);
    if (info.m_chZugzwangLonePawn) {
        const int plain = FirstSuccess(7, [&](uint16_t k) { return node.FindFastestReturnToZugzwang<true, false, false>(k); });
        if (plain) f.zugzwangMove = recorded;
        const int watched = FirstSuccess(7, [&](uint16_t k) { return node.FindFastestReturnToZugzwang<true, true, false>(k); });
        if (watched && watched - plain <= 2) f.zugzwangMove = recorded;
        return;
    }
    if (FirstSuccess(3, [&](uint16_t k) { return node.FindFastestReturnToZugzwang<true, false, false>(k); }) ||
        node.FindFastestReturnToZugzwang<true, false, true>(4))
        f.zugzwangMove = recorded;
}

TReplyCountFacts ReplyCountFacts(TChessboard& node, const TMove* moves, int count, const TWhiteOrderingFacts& facts)
{
    // The facts are taken in one fixed order: the two-rook status writes the node's state
    // before the zugzwang searches, the check-outs and the promotion's test read the node.
    TReplyCountFacts r;
    const unsigned char* c = node.m_arPieceCount;
    const uint32_t word = node.m_nSpecialHeuristics;
    r.sweepingRook = (word & B::SH_SWEEPINGWHITEROOK) != 0;
    TCustomSetOfSquares<23> pinned{};
    pinned.Clear();
    node.GetWhiteFiguresAbsolutelyPinned(pinned);
    r.countPinned = pinned.Size() != 0;
    r.pinnedCount = pinned.Size();
    r.lowestBlackPawn = FirstBlackPawnOf(node);
    const int bk = node.BlackKingSquare();
    r.promotablePawn = facts.PromotablePawn() < 64 ? (signed char)facts.PromotablePawn() : (signed char)-1;
    // Judged from the prepared list: the node's own moves, which the pass publishes.
    r.safeCheck = node.CanWhiteSafelyCheck<false, true, true, 1, false, false, false>(255, nullptr) != 0;

    // White's interference just taken (the root's mark of a blocking sacrifice on the move
    // that led here); Black's last move answering a forcing move of White's.
    const TChessboard* parent = node.m_pParent;
    const TMove last = node.m_lastMove;
    if (parent && !last.IsNull()) {
        r.interferenceTaken = (parent->m_lastMove.promotion & 0x40) && parent->m_lastMove.to == last.to;
        const unsigned char there = node.m_arBoard[last.to];
        if (node.m_nPliesLeft < node.m_nTaskPlies && (parent->m_lastMove.promotion & kFewRepliesMark) && there != BK &&
            !IsBlackPawnCode(there))
            r.previousMoveForcing = !AttackedByBlack(node, last.to);
    }
    r.baseAttacks = node.HowManyAttacksInBlackKingNeighborhood<B::EXCL_PINNED, B::INCL_BATTERIES, 0>();
    r.kingZoneAttacks = g_arDistFromEdge64[bk] <= 1
                            ? node.HowManyAttacksInBlackKingNeighborhood<B::EXCL_PINNED, B::INCL_BATTERIES, 2>()
                            : r.baseAttacks;

    // The black piece watched on its diagonal: followed through the moves of the line.
    const TThreadInfo& info = node.GetThreadInfo();
    if ((word & B::SH_DONTLEAVEMAINDIAGONAL) && info.m_cMainDiagonalSquare < 64) {
        const TChessboard* line[256];
        int n = 0;
        for (const TChessboard* b = &node; b && !b->IsRoot() && n < 256; b = b->m_pParent) line[n++] = b;
        int sq = info.m_cMainDiagonalSquare;
        for (int i = n - 1; i >= 0 && sq >= 0; --i) {
            const TMove m = line[i]->m_lastMove;
            if (m.IsNull()) continue;
            if (m.from == sq) sq = m.to;
            else if (m.to == sq) sq = -1;
        }
        if (sq >= 0 && sq != bk && std::abs(File(sq) - File(bk)) == std::abs(Rank(sq) - Rank(bk))) {
            r.diagonalTarget = sq;
            r.diagonalRoom = DiagonalRoomAround(node, sq);
        }
    }

    // Two white rooks that swapped their lines while Black took a move back. Two passes by
    // Black in one-colour play (king square to king square) take each other back as well:
    // either way Black's side of the board is the same as four plies ago.
    if (parent && parent->m_pParent && parent->m_pParent->m_pParent) {
        const TMove m1 = last, w1 = parent->m_lastMove;
        const TMove m0 = parent->m_pParent->m_lastMove, w0 = parent->m_pParent->m_pParent->m_lastMove;
        const auto alongRank = [](const TMove& m) { return Rank(m.from) == Rank(m.to) && m.from != m.to; };
        const auto alongFile = [](const TMove& m) { return File(m.from) == File(m.to) && m.from != m.to; };
        if (m1.from == m0.to && m1.to == m0.from && node.m_arBoard[w1.to] == WR &&
            node.m_arBoard[w0.to] == WR && w1.to != w0.to &&
            ((alongRank(w1) && alongRank(w0) && File(w1.from) == File(w0.to) && File(w1.to) == File(w0.from)) ||
             (alongFile(w1) && alongFile(w0) &&
              ((Rank(w1.from) == Rank(w0.to) && Rank(w1.to) == Rank(w0.from)) ||
               (Rank(w1.from) == Rank(w0.from) && Rank(w1.to) == Rank(w0.to)))))) {
            r.swapA = w1.to;
            r.swapB = w0.to;
        }
    }

    // The sweeping rook's pawns and Black's undefended figures. Whether the rook can check
    // safely (CanWhiteRookCheckSafelyInSweepingWhiteRook) is not asked: no rule of this
    // ordering reads that answer, and the question leaves the node as it was, so asking it
    // here would change no ranking and only cost time.
    if (r.sweepingRook) {
        r.sweepPawnAttacks = node.CanWhiteRookAttackCapturableBlackPawnInSweepingWhiteRook();
        unsigned char squares[23], flags[23];
        r.undefendedBlackFigure = node.FindUndefendedBlackFigures<B::ONE_IS_ENOUGH>(squares, flags) != 0;
    }

    // In check: whether some legal capture answers it; without one the count notes Black's
    // answers that check safely. A capture is read from what leaves the board: the pawn that
    // checks after its double step is taken en passant from beside the square the taker lands on.
    if (node.m_chWhiteKingChecker != NO_SQUARE) {
        bool capture = false;
        for (int i = 0; i < count && !capture; ++i) {
            const TMove& m = moves[i];
            if (m.from == m.to || !(CapturedPiece(node, m) & BLACK)) continue;
            TChessboard local;
            TChessboard* child = node.MakeChildCopy(local);
            TMove made = m;
            capture = child->MakeWhiteMove<0, false, false>(made);
        }
        r.noteSafeCheckingAnswers = !capture;
    }

    r.kingWalk = facts.KingWalk();

    // The two rooks against a minor piece: the lines they hold on the edge.
    node.m_wState2 &= (uint16_t)~0x200;
    if (TwoRookMaterial<true>(node) && node.WhiteRooksControllingLineInBlackKingNeighborhood<true>()) {
        node.m_wState2 |= 0x200;
        ReadTwoRookStatus(node, r);
    }

    // The black king's box: on the edge, in a corner, its neighbours and White's attacks.
    r.kingOnEdge = g_arDistFromEdge64[bk] == 0;
    const bool corner = !g_arDistanceFromEdge[File(bk)] && !g_arDistanceFromEdge[Rank(bk)];
    int neighbours = -1;
    for (int f = std::max(0, File(bk) - 1); f <= std::min(7, File(bk) + 1); ++f)
        for (int rr = std::max(0, Rank(bk) - 1); rr <= std::min(7, Rank(bk) + 1); ++rr)
            if (node.m_arBoard[rr * 8 + f] & BLACK) ++neighbours;
    r.freeSquares = node.GetFreeAroundBlackKing(nullptr);
    r.boxScore = 4 * r.kingOnEdge + corner + neighbours + node.HowManyAttacksInBlackKingNeighborhood<B::INCL_PINNED, B::INCL_BATTERIES, 0>();
    r.crowded = r.boxScore > 7 || r.freeSquares == 0;
    r.kingArea = node.GetIndicatorOfBlackKingNeighborhood();

    // The quick count: the shallow refutation below a limit of plies, unless a promotion is
    // ready or a queen stands by a pawn about to promote next to the black king.
    const int figures = facts.WhiteFigures() + facts.BlackFigures();
    const int heavy = c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_BQ] + c[B::PC_BR];
    const int limit = r.sweepingRook ? 15
                      : (word & B::SH_FINDFORCEDMATE) && node.GetThreadInfo().m_nFFMLevel > 4 && figures >= 9 && heavy >= 4
                          ? 21
                          : 41;
    r.quick = r.promotablePawn < 0 && node.m_nPliesLeft <= limit;
    if (r.quick && c[B::PC_WQ] && Rank(bk) >= 6 && KingDistance(node.WhiteKingSquare(), bk) <= 2) {
        for (int f = std::max(0, File(bk) - 1); f <= std::min(7, File(bk) + 1); ++f)
            if (node.m_arBoard[48 + f] == WP && !node.m_arBoard[56 + f]) r.quick = false;
    }
    if (r.quick) {
        TCustomSetOfSquares<23> defenders{};
        defenders.Clear();
        r.quick = node.BlackFiguresAttackingBlackKingNeighbourhood<true>(defenders) > 0 ||
                  node.WhiteFiguresAttackingBlackKingNeighbourhood<false, false, B::EXCL_PINNED>(nullptr) <= 2;
    }

    // The forced win of Black's rook or the way back to the zugzwang main square.
    FindZugzwangReturn(node, r);

    // The way back to the zugzwang while White's pieces only block.
    r.seaSnakeReturn = node.FindReturnToZugzwangInSeaSnakeLikePos();

    // The check-outs that win Black's most vulnerable figure.
    constexpr uint32_t noCheckOut = B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE | B::SH_ASSERTBLACKKINGSURROUNDED;
    if (!(word & noCheckOut) && node.m_nPliesLeft >= 13) {
        const unsigned char figure = node.GetMostVulnerableBlackFigure();
        if (figure < 64 && !node.CouldWhiteCapture((char)File(figure), (char)Rank(figure))) {
            r.checkOutCount = node.CanWhiteCheckOutAdvantageously<true, true>((char)figure, r.checkOut);
        }
    }

    // A single queen promotion in the list: made on the next slot, whether it should wait.
    bool pawnOnSeventh = false;
    for (int sq = 48; sq < 56 && !pawnOnSeventh; ++sq) pawnOnSeventh = node.m_arBoard[sq] == WP;
    if (count && pawnOnSeventh) {
        int queens = 0, single = -1;
        for (int i = 0; i < count; ++i)
            if ((moves[i].promotion & 0x1F) == PT_QUEEN) {
                ++queens;
                single = i;
            }
        if (queens == 1) {
            r.singleQueenPromotion = true;
            TChessboard local;
            TChessboard* child = node.MakeChildCopy(local);
            TMove made = moves[single];
            if (child->MakeWhiteMove<0, false, false>(made)) r.postponeCode = child->ShouldWhitePromoBePostponed<false>();
        }
    }

    // Both sides' material, from the node's piece counts: it decides whether every figure answer
    // weighs four times.
    r.whiteMaterial = 1 + c[B::PC_WP] + 3 * (c[B::PC_WB] + c[B::PC_WN]) + 5 * c[B::PC_WR] + 9 * c[B::PC_WQ];
    r.blackDoubleMaterial = 2 * (c[B::PC_BP] + 3 * (c[B::PC_BB] + c[B::PC_BN]) + 5 * c[B::PC_BR] + 9 * c[B::PC_BQ]);
    r.loneBlackFigure = facts.BlackFigures() == 1 && (r.lowestBlackPawn < 0 || r.lowestBlackPawn > 15);
    return r;
}

namespace {

// The capture strength of taking `captured`: minor pieces count 3 without queens and rooks.
int CaptureStrength(const TChessboard& node, unsigned char captured)
{
    if (!captured) return 0;
    const unsigned char type = captured & PT_MASK;
    const unsigned char* c = node.m_arPieceCount;
    if ((type == PT_KNIGHT || type == PT_BISHOP) && !c[B::PC_WQ] && !c[B::PC_WR] && !c[B::PC_BQ] && !c[B::PC_BR])
        return 3;
    return TChessboard::s_arFigureStrength[type];
}

// Counts Black's answers to `move` (the sweeping-rook variant chosen at run time).
short CountAnswers(TChessboard& node, TChessboard::THowManyAnswersInfo& rec, const TReplyCountFacts& f,
                   bool activeAnswers, bool quick)
{
    if (activeAnswers)
        return f.sweepingRook ? node.HowManyAnswers<true, false, true>(rec, quick, f.countPinned, false,
                                                                      f.noteSafeCheckingAnswers)
                              : node.HowManyAnswers<true, false, false>(rec, quick, f.countPinned, false,
                                                                       f.noteSafeCheckingAnswers);
    return f.sweepingRook ? node.HowManyAnswers<false, false, true>(rec, quick, f.countPinned, false,
                                                                   f.noteSafeCheckingAnswers)
                          : node.HowManyAnswers<false, false, false>(rec, quick, f.countPinned, false,
                                                                    f.noteSafeCheckingAnswers);
}


// A quiet queen move that leaves the line next to the black king for a pin White keeps: the
// queen controlled a line near the king from its origin, pins a black piece from its target
// without controlling such a line any more, and the pinned piece cannot be won at once now
// where it could not be before either.
bool QueenPinsForGood(const TChessboard& node, const TChessboard& after, const TMove& move, bool check)
{
    if (node.m_arBoard[move.from] != WQ || check || node.m_arBoard[move.to]) return false;
    if (!node.WhiteRookLikeControlsLineNearBlackKing<true, true>((char)move.from)) return false;
    const unsigned char pinned = after.DoesItPinBlackPiece_Internal<false, true>((char)move.to);
    if (!pinned || pinned >= 64 || after.WhiteRookLikeControlsLineNearBlackKing<true, true>((char)move.to)) return false;
    const char f = (char)File(pinned), r = (char)Rank(pinned);
    return !after.CanWhiteCaptureSafely<false>(f, r) || node.CanWhiteCaptureSafely<false>(f, r);
}

// The queen's capture of a held figure (under "Don't let figure unblock", not relaxed) that is
// free to move, is not blocked and meaningless, and stands where it stood in the thread's
// reference position, on a square no move of the line reached and no piece moved from before the
// problem's position, while the black king's only other rook stands next to it: no check, no
// figure taken in Black's answers.
bool QueenTakesHeldFigureOnItsSquare(const TChessboard& node, const TMove& move,
                                      const TChessboard::THowManyAnswersInfo& rec, bool mobile)
{
    const TThreadInfo& info = node.GetThreadInfo();
    const int t = move.to;
    if (rec.m_cFigureCaptureAnswers || !(node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) ||
        info.m_bDLFURelaxed || !mobile || node.m_arBoard[move.from] != WQ ||
        rec.m_pAfterMove->m_chBlackKingChecker != NO_SQUARE || node.IsBlackPieceBlockedAndMeaningless((char)t))
        return false;
    bool held = false;
    for (int i = 0; i < 8 && !held; ++i) held = node.m_arDLFUSquares[i] == t;
    if (!held || !info.m_pSearchRootBoard || info.m_pSearchRootBoard->m_arBoard[t] != node.m_arBoard[t] ||
        node.m_pProblem->IsMovedPiece((unsigned char)t))
        return false;
    for (const TChessboard* b = &node; b && b->m_nPliesLeft < b->m_nTaskPlies; b = b->m_pParent)
        if (!b->m_lastMove.IsNull() && b->m_lastMove.to == t) return false;
    return node.IsTheOnlyBlackNonDLFUARookAdjacentToBlackKing();
}

// The outcome of valuing one move.
enum class EValue { Value, Verdict };

// The value of one move from its reply count n and its record: 254 for a repetition or a
// stalemate (Verdict), else the value before the final write.
EValue ValueOfMove(TChessboard& node, const TMove& move, int n, TChessboard::THowManyAnswersInfo& rec,
                   const TReplyCountFacts& f, const TWhiteOrderingFacts& facts, const TReplyCountCall& call,
                   TMove& marked, unsigned char& fewReplies, TMove& mating, bool& mated, int& value, int& figures,
                   TCountVerdict& verdict)
{
    figures = -1;
    verdict = TCountVerdict{};
    const TChessboard& after = *rec.m_pAfterMove;
    const unsigned char piece = node.m_arBoard[move.from];
    const unsigned char captured = node.m_arBoard[move.to];
    const unsigned char* c = node.m_arPieceCount;
    const bool check = after.m_chBlackKingChecker != NO_SQUARE;

    // A repetition.
    if (rec.m_bRepetition && call.checkRepetition) {
        value = kRepeatsOrStalemates;
        return EValue::Verdict;
    }
    // Answers to a check: an interposition leaves the checker standing.
    const unsigned char checker = node.m_chWhiteKingChecker;
    if (n >= 1 && checker != NO_SQUARE && piece != WK && move.to != checker) ++n;
    // A stalemate, unless Black may pass.
    if (n <= 0 && rec.m_cLegalAnswers == 0 && !check) {
        const unsigned char pass = node.m_byFlags & 3;
        if (!((node.m_nSpecialHeuristics & B::SH_ONECOLORPLAYPOSSIBLE) && (pass == 1 || pass == 2))) {
            value = kRepeatsOrStalemates;
            return EValue::Verdict;
        }
    }
    // Few replies.
    if (rec.m_bKingAnswerForceable) {
        marked.promotion |= kFewRepliesMark;
        if (n >= 2) {
            ++fewReplies;
            verdict.forcing = true;
        }
    }
    if (n <= 1) {
        if (!rec.m_bMateInTempReg) marked.promotion |= kFewRepliesMark;
        ++fewReplies;
        verdict.forcing = true;
    }
    // A queen check that leaves no answer, or one after which the queen still checks safely.
    if (n <= 1 && piece == WQ && rec.m_bCheck) {
        if (n <= 0) {
            verdict.queenCheck = true;
        } else {
            // The position after the answer is judged also when the answer reaches a sure
            // defence there: the queen may still check from it. Only an answer the make refuses
            // (none that survived the count) leaves no position to judge.
            TChessboard local;
            TChessboard* answered = after.MakeChildCopy(local);
            TMove answer = rec.m_lastAnswer;
            verdict.queenCheck = answered->MakeBlackMove<0, false, false>(answer, false) != 0 &&
                                 (answered->m_arBoard[move.to] & WHITE) &&
                                 answered->CanWhiteSafelyCheck<true, false, false, (char)1, false, false, false>(
                                     move.to, nullptr);
        }
    }
    // A single answer in the forced-mate search with two rooks: whether White keeps a safe
    // check three plies deep after it.
    if (n == 1) {
        verdict.deepKnown = true;
        const TThreadInfo& info = node.GetThreadInfo();
        if ((node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE) && info.m_nFFMLevel <= 3 && !node.IsRoot() &&
            c[B::PC_WR] >= 2) {
            TChessboard local;
            TChessboard* answered = after.MakeChildCopy(local);
            TMove answer = rec.m_lastAnswer;
            if (answered->MakeBlackMove<0, false, false>(answer, false) != 0)
                verdict.deepCheck = answered->CanSafelyCheckDeep<3, true>(3);
        }
    }
    if (n <= 0) {
        // Each mate is recorded in turn: the last one the count meets goes first.
        if (rec.m_bMate) {
            mating = move;
            mated = true;
        }
        value = 0;
        return EValue::Value;
    }

    // The multiplier base: a single answer that takes a figure counts more while Black has
    // figures to spare; a promotion that Black can take or guard counts more.
    int L = n + rec.m_cSweepStillOpen;
    if (L == 1 && rec.m_cFigureCaptureAnswers && !(node.m_wState & 0x20) && c[B::PC_WQ] + c[B::PC_WR] <= 1 &&
        facts.BlackFigures() + 2 > facts.WhiteFigures())
        L = after.m_lastMove.PromotionType() ? 2 : 3;
    if (f.promotablePawn >= 0) {
        const bool few = facts.WhiteFigures() < 2;
        if (rec.m_bPromotingPawnCaptured) L *= few ? 16 : 4;
        else if (rec.m_bPromotionSquareGuarded) L *= few ? 6 : 2;
    }
    const int base = rec.m_cFirstRankIntrusions ? std::max(0, L - rec.m_cFirstRankIntrusions) : L;

    // Figure and pawn answers; figure answers beyond the king's count as pawn answers.
    int p = rec.m_cPawnAnswers;
    int fig = (int16_t)(base - p);
    if (rec.m_cPromotionAnswers) {
        const int d = rec.m_cPromotionAnswers - rec.m_cSafePromotionAnswers;
        fig -= d;
        p = (unsigned char)(p + (d + 3) / 4);
    }
    const int k = rec.m_cKingAnswers;
    const bool loneRook = !c[B::PC_WP] && facts.WhiteFigures() == 1 && c[B::PC_WR] == 1;
    if (!f.sweepingRook && fig > k && rec.m_cActiveAnswers == 0 && !loneRook) {
        p = std::min(3, p + (fig - k));
        fig = k;
    }
    rec.m_cPawnAnswers = (unsigned char)p;
    figures = fig;
    verdict.figures = fig;
    verdict.pawns = p;

    // The base value: the wide formula counts every figure answer four times, the narrow
    // one only the first four, and a king answer to the edge three times.
    int v;
    if (node.m_wState & 0x4000) {
        v = 4 * base;
    } else if (p == 0 && fig == 1 && rec.m_cKingToEdgeAnswers == 1 && g_arDistFromEdge64[node.BlackKingSquare()] &&
               LargestFlightCountAfterAnswers(after) == 0) {
        // The king box: whatever Black answers, the king is left without a free square.
        v = base;
        verdict.boxed = true;
    } else if (captured && node.GetThreadInfo().m_bSeaSnakeLikePosition) {
        // While White's pieces only block, a capture is worth its plain count.
        v = base;
    } else {
        const int e = rec.m_cKingToEdgeAnswers;
        const bool wide = (check && (f.freeSquares == 0 || f.boxScore > 7 || captured)) || (!check && f.crowded) ||
                          (f.whiteMaterial >= f.blackDoubleMaterial && facts.WhiteFigures() >= 5);
        if (wide) {
            v = p + 4 * fig + 4 * rec.m_cUnblockingPawnAnswers - e;
        } else {
            const int x = fig - e + rec.m_cUnblockingPawnAnswers;
            const int c4 = std::min(x, 4);
            v = 4 * c4 + (x - c4) + 3 * e + p;
            if (QueenPinsForGood(node, after, move, check)) v = 4 * v / 3;
        }
    }

    // The white king's highway to the black king.
    if (node.m_wState2 & 0x4000) {
        const int to = move.to;
        if ((node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) && to < 48 &&
            after.m_chBlackKingChecker == to && IsBlackPawnCode(node.m_arBoard[to + 8]) &&
            !BlackCouldCapture(after, to) && node.GetThreadInfo().m_nDLFUCount) {
            // A check from below a black pawn next to a figure that is to stay blocked; a pawn
            // held by the no-advance mark stands above the checker as a plain pawn does.
            const int above = to + 8, listed = std::min<int>(8, node.GetThreadInfo().m_nDLFUCount);
            for (int i = 0; i < listed; ++i) {
                const unsigned char sq = node.m_arDLFUSquares[i];
                if (sq < 64 && KingDistance(sq, above) <= 1) {
                    v = 3 * v / 4;
                    break;
                }
            }
        }
        if (call.highwaySquare < 0) {
            if (move.from == call.highwayReopening.from && move.to == call.highwayReopening.to) v /= 2;
            if (captured && !rec.m_cCapturesOfMovedPiece && after.GetNextSquareForWhiteKingInHighwayToBlack<2>() >= 0) {
                fig = figures = verdict.figures = 0;
                v /= 2;
            }
        }
    }

    // A checking answer while White is in check.
    if (rec.m_bSafeCheckingAnswer && checker != NO_SQUARE) v = v + v / 2 + 1;

    // Captures: worth the strength taken, more next to a thin black king.
    const int s = CaptureStrength(node, captured);
    if (!s) {
        value = v;
        return EValue::Value;
    }
    const char tf = (char)File(move.to), tr = (char)Rank(move.to);
    const bool mobile = s < 2 || node.CanBlackFigureMove<false, true, false>(tf, tr);
    if (fig >= 1) {
        const unsigned char blocked = node.IsBlackPieceBlockedAndMeaningless((char)move.to);
        verdict.blockedCapture = blocked == 1;
        if (blocked > 1) {
            v += 1;
        } else if (blocked == 0) {
            const int taken = std::min(s, 3);
            v = std::max(0, v - (mobile ? taken : taken / 2));
            if (s < 2) {
                value = v;
                return EValue::Value;
            }
            // A figure next to the king that can move though pins are honoured.
            if (KingDistance(move.to, node.BlackKingSquare()) <= 1 && node.CanBlackFigureMove<true, true, false>(tf, tr)) {
                const int bk = node.BlackKingSquare();
                int near = 0;
                for (int ff = std::max(0, File(bk) - 2); ff <= std::min(7, File(bk) + 2); ++ff)
                    for (int rr = std::max(0, Rank(bk) - 2); rr <= std::min(7, Rank(bk) + 2); ++rr) {
                        const unsigned char q = node.m_arBoard[rr * 8 + ff];
                        // A pawn held by the no-advance mark is a pawn: it adds no piece
                        // to the king's company.
                        if ((q & BLACK) && !IsBlackPawnCode(q)) ++near;
                    }
                if (near == 1 || near == 2) {
                    v /= s;
                    if (piece == WP && move.to >= 40 &&
                        !(Rank(move.to) == 5 && AttackedByBlack(after, move.to + 8)))
                        v /= 2;
                }
            }
            if (f.loneBlackFigure) v /= 4;
        }
    }
    if (s < 2) {
        value = v;
        return EValue::Value;
    }
    // Big captures: with check they come first; otherwise a capture that leaves Black
    // neither a promotion nor a check counts two unless a capture with check is there anyway.
    // A quiet queen capture of a held figure still on its square of the reference position,
    // next to the black king with Black's only other rook, keeps its count.
    if (QueenTakesHeldFigureOnItsSquare(node, move, rec, mobile)) {
        value = v;
        return EValue::Value;
    }
    if (check) {
        v = 1;
    } else if (v >= 3) {
        if (checker != NO_SQUARE) {
            v = 2;
        } else if (!rec.m_cPromotionAnswers && !rec.m_bCheckAnswer &&
                   !node.CanWhiteCaptureWithCheck<false, false, false, true>((signed char)move.to, false)) {
            v = 2;
        }
    }
    value = v;
    return EValue::Value;
}

// The corrections of a move's value by piece, capture and heuristic: material left en prise,
// promotions, the key figure, quiet moves under one-colour play, discovered checks, figure
// answers left, pins resolved, captures near the black king's promotion rank, a forced move
// back.
// White has no pawn and a bishop for its only figure.
bool LoneWhiteBishop(const TChessboard& node)
{
    const unsigned char* c = node.m_arPieceCount;
    return !c[B::PC_WP] && c[B::PC_WB] == 1 && !c[B::PC_WN] && !c[B::PC_WR] && !c[B::PC_WQ];
}

// Whether a capture of an undefended black figure by White's only figure keeps its value: two
// white pawns near the black king, a king with fewer than three free squares, or an advanced
// white pawn on the fifth rank or higher.
bool UndefendedCaptureKeepsItsValue(const TChessboard& node, const TReplyCountFacts& f)
{
    const int bk = node.BlackKingSquare();
    if (node.m_arPieceCount[B::PC_WP] >= 2) {
        int near = 0;
        for (int ff = std::max(0, File(bk) - 3); ff <= std::min(7, File(bk) + 3); ++ff)
            for (int rr = std::max(1, Rank(bk) - 3); rr <= std::min(6, Rank(bk) + 1); ++rr)
                if (node.m_arBoard[rr * 8 + ff] == WP) ++near;
        if (near >= 2) return true;
    }
    if (f.freeSquares < 3) return true;
    int highest = -1;
    for (int sq = 63; sq >= 0 && highest < 0; --sq)
        if (node.m_arBoard[sq] == WP) highest = sq;
    if (highest < 32) return false;
    for (int sq = 8; sq < 56; ++sq)
        if (node.m_arBoard[sq] == WP && node.CanWhitePawnBeConsideredAdvanced<0>((char)sq)) return true;
    return false;
}

// The first two moves of the sorted list are two queen moves from one square to squares off
// the edge, ranked alike, next to a black king near (not in) a corner or an edge.
bool QueenRaysApply(const TChessboard& node, const TMove* moves)
{
    const int bk = node.BlackKingSquare();
    const int ef = g_arDistanceFromEdge[File(bk)], er = g_arDistanceFromEdge[Rank(bk)];
    return (ef || er) && ef + er <= 2 && g_arDistFromEdge64[moves[0].to] && g_arDistFromEdge64[moves[1].to] &&
           moves[0].from == moves[1].from && node.m_arBoard[moves[0].from] == WQ &&
           Ranking(moves[0]) == Ranking(moves[1]);
}


int AdjustValue(TChessboard& node, const TMove& move, const TChessboard::THowManyAnswersInfo& rec, int v,
                int fig, const TReplyCountFacts& f, const TWhiteOrderingFacts& facts, const TReplyCountCall& call,
                bool marked, const TCountVerdict& verdict)
{
    const bool forcing = verdict.forcing;
    const TChessboard& after = *rec.m_pAfterMove;
    const unsigned char piece = node.m_arBoard[move.from];
    const unsigned char captured = node.m_arBoard[move.to];
    const unsigned char* c = node.m_arPieceCount;
    const bool check = after.m_chBlackKingChecker != NO_SQUARE;
    const int bk = node.BlackKingSquare();
    const int value = s_arFigureValues[piece & PT_MASK];
    const int strength = CaptureStrength(node, captured);
    const unsigned char promotion = move.PromotionType();

    // The white king on its highway.
    if (piece == WK && (node.m_wState2 & 0x4000)) v -= 1;
    // A pawn capture while the black king stands on the key square.
    if (piece == WP && (node.m_nSpecialHeuristics & B::SH_KEYSQUARE) && File(move.from) != File(move.to) &&
        bk == node.GetThreadInfo().m_chKeySquare)
        v = std::max(0, v - 6);
    // Material left en prise.
    if (rec.m_bSacrifice) {
        v = rec.m_bLosesMaterial ? (v + 5 * value) / 4 : v / 4;
    } else if (rec.m_bLosesMaterial && (v != 1 || (facts.WhiteFigures() < 4 && strength < 2))) {
        const int u = after.DoesWhiteMoveLeaveUndefended();
        const bool thin = !c[B::PC_WQ] && !c[B::PC_WR] && !c[B::PC_BQ] && !c[B::PC_BR];
        const int limit = promotion ? 4
                          : ((piece & PT_MASK) == PT_KNIGHT || (piece & PT_MASK) == PT_BISHOP) && thin
                              ? 3
                              : TChessboard::s_arFigureStrength[piece & PT_MASK];
        int a = v;
        if (strength < std::max<int>(TChessboard::s_arValueToStrength[std::min(u, 9)], limit) &&
            !(forcing && after.DoesItDrawKnightToEdge((char)move.to)))
            a = v + 4 * std::max(u, promotion ? 9 : value);
        v = captured || rec.m_shMinKingAreaAfterCapture >= f.kingArea - 6 ? a : 2 * a;
    }
    // The interference White just offered was taken: later, unless the move goes on to use
    // the interference on the square of the capture.
    if (f.interferenceTaken && !node.DoesItTryToUsePlachuttaBlocking(move, node.m_lastMove.to)) v += 16;
    // Promotions: a queen Black cannot take or that checks comes early, an underpromotion late.
    if (promotion)
        v = PromotionValue(v, promotion,
                           BlackCouldCapture(after, move.to) ||
                               (!check && !after.CanWhitePieceCheck<true, false, false>(move.to)),
                           f.singleQueenPromotion && f.postponeCode == 0);
    // The key white figure moving.
    if (call.keyFigure < 64 && move.from == call.keyFigure &&
        !(rec.m_cCapturesOfMovedPiece && call.keyFigureAttacked)) {
        const int w = rec.m_cCapturesOfMovedPiece ? v + 18 : v;
        v = call.keyFigureAttacked ? std::max(0, w - 4) : w + 4;
    }
    // Quiet moves under one-colour play; a king step back next to White's last move.
    if (piece != WK) {
        if (!captured && (node.m_byFlags & 3)) v += 10;
    } else if (v >= 2 && node.m_pParent && node.m_pParent->m_pParent) {
        const TMove previous = node.m_pParent->m_lastMove;
        if (previous.to == move.from && KingDistance(move.to, previous.from) == 1) v -= 1;
    }
    // Discovered checks among the forcing moves.
    if (marked && rec.m_bDiscoveredCheck) {
        const TChessboard* parent = node.m_pParent;
        if ((piece & PT_MASK) == PT_BISHOP && parent && parent->m_pParent &&
            parent->m_chBlackKingChecker == move.from) {
            const TMove previous = parent->m_lastMove;
            const bool quietBefore = previous.IsNull() || !parent->m_pParent->m_arBoard[previous.to];
            const int pbk = parent->BlackKingSquare();
            const bool onDiagonal = std::abs(File(move.to) - File(pbk)) == std::abs(Rank(move.to) - Rank(pbk));
            if (quietBefore && (captured || onDiagonal))
                v = std::max(0, !captured && KingDistance(move.to, bk) <= 2 ? v - 1 : v - 2);
        } else if ((piece & PT_MASK) == PT_KNIGHT) {
            const int e = KingDistance(move.to, bk);
            if (e >= 4) v += (e - 2) / 2;
        }
    }
    // The single queen promotion waits for the check of the figure it names.
    if (f.postponeCode >= 64 && f.singleQueenPromotion && check && move.from == f.postponeCode - 64 &&
        !BlackCouldCapture(after, move.to))
        v /= 2;
    // The queen and the zugzwang square against a black rook.
    const int z = node.GetThreadInfo().m_cLastZugzwangSquare;
    if (piece == WQ && f.blackRook && z < 64) {
        const int t = move.to;
        if (check) {
            if (!g_arDistFromEdge64[bk] && rec.m_cKingAnswers &&
                ((File(t) == File(bk) && File(bk) != 0 && File(bk) != 7) ||
                 (Rank(t) == Rank(bk) && Rank(bk) != 0 && Rank(bk) != 7)))
                v *= 4;
        } else if (t == z) {
            const unsigned char pinned = after.DoesItPinBlackPiece_Internal<false, true>((char)t);
            if (pinned && pinned < 64) v -= 5;
            if (after.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1)) v += std::max(v, 3);
        }
        if (t == z || board_lines::Aligned(t, z)) {
            if (!check) v -= 1;
            else v += t == z ? 1 : KingDistance(t, bk) >= 4 ? -2 : -3;
        }
        if (move.from == z && (!captured || IsBlackPawnCode(captured)) && KingDistance(t, bk) > KingDistance(z, bk) &&
            !node.IsZugzwangTriangleSquareAvailable((signed char)t, (signed char)z))
            v += 1;
        v = std::max(v, 1);
    }
    // Figure answers left; a knight check on the edge.
    if (!verdict.boxed && fig != 0) {
        v += 8;
    } else if (fig == 0 && verdict.pawns && !call.checkRepetition && LoneRookFacesFreeFigures(node, move, check)) {
        // From here on the search tests repetitions.
        node.m_wState |= 0x200;
        node.m_pProblem->m_bSafeMode = 1;
    }
    if ((piece & PT_MASK) == PT_KNIGHT && v >= 2 && !g_arDistFromEdge64[move.to] && check && !rec.m_bDiscoveredCheck)
        v += 1;
    // Against a black rook, the forced win of the rook, or else the quickest return to the
    // zugzwang main square, comes first.
    if (f.blackRook && !f.zugzwangMove.IsNull() && f.zugzwangMove.from == move.from && f.zugzwangMove.to == move.to &&
        f.zugzwangMove.PromotionType() == move.PromotionType())
        v /= 8;
    // A lone rook against pawns keeps below them.
    if (!c[B::PC_WP] && node.HasAnyBlackPawn() && rec.m_cPawnAnswers && facts.WhiteFigures() == 1 && c[B::PC_WR] == 1 &&
        !(f.lowestBlackPawn >= 0 && (Rank(move.to) < Rank(f.lowestBlackPawn) || move.to == f.lowestBlackPawn)))
        v += 4;
    // After a forcing move of White's, a new one is worth a little less.
    if (f.previousMoveForcing &&
        !(move.to == node.m_lastMove.to && node.m_pParent && node.m_pParent->m_lastMove.to == move.from))
        v += 1;
    // Pins resolved.
    if (f.pinnedCount && rec.m_cPinnedAfter < f.pinnedCount) v = std::max(0, v - (f.pinnedCount - rec.m_cPinnedAfter));
    // A queen check that stays safe.
    if (v >= 1 && verdict.queenCheck) v -= 1;
    // Captures: White's only figure takes an undefended black figure next to a king with
    // room; the lone bishop takes a pawn whose file below is free of White.
    if (captured && (node.m_wState & 0x2) && facts.WhiteFigures() == 1 && !IsBlackPawnCode(captured) && g_arDistFromEdge64[bk] &&
        !AttackedByBlack(node, move.to) && !UndefendedCaptureKeepsItsValue(node, f))
        v = 0;
    if (IsBlackPawnCode(captured) && LoneWhiteBishop(node)) {
        bool open = true;
        for (int sq = move.to - 8; sq >= 0 && open; sq -= 8) open = !node.m_arBoard[sq] && !AttackedByWhite(node, sq);
        if (open) v /= 4;
    }
    // A black pawn taken near Black's promotion rank, beside the king on its last ranks.
    if (IsBlackPawnCode(captured) && Rank(bk) >= 6 && !rec.m_bLosesMaterial && move.to >= 40 &&
        std::abs(File(move.to) - File(bk)) <= 1)
        v -= v / 4;
    // A held black figure that just came to attack the king's zone is taken.
    const TThreadInfo& info = node.GetThreadInfo();
    const int held = std::min<int>(8, info.m_nDLFUCount);
    if (strength >= 2 && (node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) && held) {
        for (int i = 0; i < held; ++i) {
            if (node.m_arDLFUSquares[i] != move.to) continue;
            const TChessboard* parent = node.m_pParent;
            const TMove last = node.m_lastMove;
            if (parent && !last.IsNull() && last.to == move.to &&
                node.BlackFigureAttacksBlackKingsNeighborhood<false, false>((char)File(move.to), (char)Rank(move.to)) &&
                !parent->BlackFigureAttacksBlackKingsNeighborhood<false, false>((char)File(last.from),
                                                                                (char)Rank(last.from)) &&
                !BlackCouldCapture(after, move.to))
                v /= 2;
            break;
        }
    }
    // A forced move back.
    if (rec.m_bForcedMoveBack) v *= 4;
    // With zugzwangs registered: White takes back the black pawn that took White's last
    // moved piece.
    const TZugzwangPositions* zugzwangs = node.m_pProblem->m_pMapZugzwangPositions;
    if (IsBlackPawnCode(captured) && zugzwangs && !zugzwangs->empty() && node.m_pParent &&
        node.m_pParent->m_lastMove.to == move.to &&
        (piece == WP || !after.IsSquareAttackedByBlack<false>((char)File(move.to), (char)Rank(move.to))))
        v /= 4;

    // The additional held figures: taking one, or a queen check next to one Black does not
    // guard, comes earlier.
    if (info.m_setAdditionalDLFU.Size() && !rec.m_cCapturesOfMovedPiece) {
        const auto listedOrigin = [&](int i) { return info.m_setAdditionalDLFU.Contains(info.m_arDLFUOrigSquares[i]); };
        bool reduce = false;
        if (captured) {
            int place = -1;
            for (int i = 0; i < held && place < 0; ++i)
                if (node.m_arDLFUSquares[i] == move.to && listedOrigin(i)) place = i;
            reduce = place >= 0 || (!IsBlackPawnCode(captured) && (node.m_nSpecialHeuristics & B::SH_DONTLETPROMOTEDFIGUREMOVE) &&
                                    node.IsItPromotedBlackFigure<false, 5>((char)move.to));
        } else if (piece == WQ && check) {
            for (int i = 0; i < held && !reduce; ++i) {
                const unsigned char sq = node.m_arDLFUSquares[i];
                if (sq >= 64 || KingDistance(sq, move.to) > 1 || !listedOrigin(i)) continue;
                if (AttackedByBlack(node, sq)) continue;
                reduce = true;
            }
        }
        if (reduce) {
            if (!check || !captured) v = v < 5 ? std::max(0, v - 1) : 3 * v / 4;
            else v = v >= 4 ? 2 * v / 3 : v == 3 ? 1 : 0;
        }
    }

    return v;
}

// The final write of a move's value.
int FinalRanking(const TChessboard& node, const TMove& move, const TChessboard::THowManyAnswersInfo& rec, int v,
                 const TReplyCountCall& call)
{
    const TChessboard& after = *rec.m_pAfterMove;
    if ((node.m_wState2 & 0x8) && !call.stalemateMove.IsNull() && move == call.stalemateMove) v = 0;
    int w = v + (rec.m_bCheckAnswer ? 1 : 0);
    if (rec.m_bPromotionUnstoppable ||
        (after.m_lastMove.PromotionType() && !BlackCouldCapture(after, move.to)))
        w /= 2;
    w += call.base;
    // Under the tablebase a quick win comes first: the factor grows with the tablebase value.
    const unsigned char t = call.tablebase ? TablebaseValue(*call.tablebase, move) : 255;
    if (t != 255) w *= (t + 1) / 4;
    // Written as a byte, a negative value would wrap to 255, 254 and below: the codes of a
    // dropped move and of a repetition or stalemate. It is written as 0, among the moves searched
    // first, and stays 0 when the indication base comes off again after the loop.
    return std::clamp(w, 0, 253);
}

}  // namespace

int LargestFlightCountAfterAnswers(const TChessboard& after)
{
    // Every black piece's moves, as the reply count listed them on the same node into a list
    // of the same size.
    TMove answers[mate_search::MOVE_LIST_CAPACITY + 1];
    int n = short_mates::GenerateReplies(after, answers);
    n = after.FilterOutIllegalBlackMoves<false>(answers, (unsigned char)n);
    int most = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* answered = after.MakeChildCopy(local);
        TMove answer = answers[i];
        const signed char r = answered->MakeBlackMove<0, false, false>(answer, false);
        if (r == 0) continue;
        if (r < 0) return -1;
        most = std::max<int>(most, answered->GetFreeAroundBlackKing(nullptr));
    }
    return most;
}

int QueenRayLength(const TChessboard& node, int t)
{
    const int bk = node.BlackKingSquare();
    const int df = File(t) - TChessboard::NeighborCoordIfEdge(File(bk)),
              dr = Rank(t) - TChessboard::NeighborCoordIfEdge(Rank(bk));
    int n = 0;
    unsigned char list[16];
    for (int f = File(t), r = Rank(t); f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        const int attackers =
            node.IsSquareAttackedByBlack3<B::EXCL_KING, B::INCL_PINNED, B::ALL_ATTACKERS, B::EXCL_BATTERIES>(
                (char)f, (char)r, list);
        bool free = true;
        for (int i = 0; i < attackers && free; ++i) {
            // A pinned attacker is listed with its flag: the square is the low six bits.
            const int a = list[i] & B::ATTACKER_SQUARE;
            unsigned char defenders[16];
            free = IsBlackPawnCode(node.m_arBoard[a]) &&
                   !node.IsSquareAttackedByBlack3<B::EXCL_KING, B::INCL_PINNED, B::ONE_IS_ENOUGH, B::EXCL_BATTERIES>(
                       (char)File(a), (char)Rank(a), defenders);
        }
        if (free) ++n;
        if (!df && !dr) break;
    }
    return n;
}

bool LoneRookFacesFreeFigures(const TChessboard& node, const TMove& move, bool check)
{
    const unsigned char* c = node.m_arPieceCount;
    if (c[B::PC_WP] || c[B::PC_WQ] || c[B::PC_WB] || c[B::PC_WN] || c[B::PC_WR] != 1 || check) return false;
    if (!(c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN])) return false;
    // The problem's own board is asked by its squares: a run searches a prepared copy of it, and
    // the own board of a problem never shown holds its squares alone until the run gives the
    // copy's counts back.
    const TChessboard* own = node.m_pProblem->GetChessboard();
    if (!own || std::find(std::begin(own->m_arBoard), std::end(own->m_arBoard), WR) == std::end(own->m_arBoard))
        return false;
    const int unblocked = node.GetUnblockedBlackFigures();
    const unsigned char captured = node.m_arBoard[move.to];
    return unblocked >= 2 || (unblocked == 1 && (!captured || IsBlackPawnCode(captured)));
}

unsigned char TablebaseValue(const TMoveList& list, const TMove& move)
{
    for (int i = 0; i < list.count; ++i)
        if (list.moves[i].from == move.from && list.moves[i].to == move.to &&
            (list.moves[i].promotion & 0x1F) == (move.promotion & 0x1F))
            return (unsigned char)list.moves[i].ranking;
    return 255;
}

int PromotionValue(int v, unsigned char type, bool idle, bool queenDue)
{
    if (idle) return type != PT_QUEEN ? v + 1 : queenDue ? v / 3 : v;
    v = type == PT_ROOK ? 3 * v / 4 : type == PT_QUEEN ? v / 3 : 7 * v / 8;
    return type != PT_QUEEN && v < 8 ? v + 1 : v;
}

int TiedForSecondCount(const TMove* moves, int kept)
{
    if (kept < 6 || Ranking(moves[0]) < 5) return 0;
    int tied = 1;
    while (tied < kept && Ranking(moves[tied]) == Ranking(moves[0])) ++tied;
    return tied >= 6 ? tied : 0;
}

bool IsPreferredMove(const TChessboard& node, const TMove& move)
{
    const TProblem& problem = *node.m_pProblem;
    const signed char piece = problem.m_arSortSquareValues[move.from];
    if (!piece || (unsigned char)piece != node.m_arBoard[move.from]) return false;
    if (problem.m_arSortSquares[move.from] != move.to) return false;
    return problem.m_nSortSquare == 255 || problem.m_nSortSquare == node.BlackKingSquare();
}

bool RankByReplyCount(TChessboard& node, int count, TMove* moves, const TReplyCountCall& call,
                      const TWhiteOrderingFacts& facts, unsigned char& fewReplies, int& result)
{
    TThreadInfo& info = node.GetThreadInfo();
    info.m_bWhiteOrderingByAnswers = 1;
    // The list being ranked is the node's current one (a user's request for the line reads it).
    info.m_arMoveCount[node.m_nPliesLeft] = (unsigned char)count;
    info.m_arMoveList[node.m_nPliesLeft] = moves;
    TReplyCountFacts f;
    {
        // The node's moves are the candidates of the safe-check fact.
        TPreparedMovesScope published(node, moves, count);
        f = ReplyCountFacts(node, moves, count, facts);
    }
    const bool root = node.m_nPliesLeft == node.m_nTaskPlies;
    signed char strongThreat = -1;
    std::vector<unsigned char> dropped((size_t)std::max(count, 1), 0);
    int droppedCount = 0;
    bool indicated = false;
    TMove mating{0, 0, 0, 0};
    bool mated = false;

    // The record's move is the move as the list holds it, marks included: the count makes it
    // so, as the search will.
    const auto freshRecord = [&](const TMove& move, signed char* threat) {
        TChessboard::THowManyAnswersInfo rec(move);
        rec.m_bSafeCheckBefore = f.safeCheck;
        rec.m_cPromotingPawnSquare = f.promotablePawn;
        rec.m_shKingAreaBefore = f.kingArea;
        rec.m_pStrongThreatBefore = threat;
        return rec;
    };
    const auto drop = [&](int i) {
        SetRanking(moves[i], kNotSearched);
        dropped[(size_t)i] = 1;
        ++droppedCount;
    };

    for (int i = 0; i < count; ++i) {
        TMove& move = moves[i];
        // Passive moves.
        if (call.skipPassive && node.IsWhiteMovePassive(move)) {
            drop(i);
            continue;
        }
        // The key white figure keeps to its line unless the indications ask for the move.
        if (call.keyFigure < 64 &&
            !node.IsWhiteMoveCompliantWithKeyWhiteFigureHeuristics((signed char)call.keyFigure, move)) {
            bool admitted = false;
            if (call.useIndications) {
                TChessboard local;
                TChessboard* child = node.MakeChildCopy(local);
                TMove made = move;
                admitted = child->MakeWhiteMove<0, false, false>(made) &&
                           call.indications->IsIndicated(call.moveNumber, move, child) > 0;
            }
            if (!admitted) {
                if (root) SetRanking(move, kOffKeyLineAtRoot);
                else drop(i);
                continue;
            }
        }
        // The count.
        TChessboard::THowManyAnswersInfo rec = freshRecord(move, &strongThreat);
        const int n = CountAnswers(node, rec, f, false, f.quick);
        const std::unique_ptr<std::vector<TChessboardRegisterItem__<true>>> boards(rec.m_pForcingBoards);
        if (n == -1) {
            drop(i);
            continue;
        }
        // Indications and the preferred moves.
        if (call.base) {
            signed char r = 0;
            if (call.useIndications) r = call.indications->IsIndicated(call.moveNumber, move, rec.m_pAfterMove);
            bool isIndicated = false;
            if (r < 0) {
                SetRanking(move, kIndicatedAgainst);
                indicated = true;
                continue;
            }
            if (r > 0) {
                SetRanking(move, r == 1 ? 0 : (unsigned char)(call.indications->m_cMaxPositionPieces - r + 1));
                isIndicated = true;
            } else if (call.preferredTable && IsPreferredMove(node, move)) {
                SetRanking(move, 0);
                isIndicated = true;
            }
            if (isIndicated) {
                indicated = true;
                if (n <= 1) {
                    if (!rec.m_bMateInTempReg) move.promotion |= kFewRepliesMark;
                    ++fewReplies;
                }
                continue;
            }
        }
        // The value and the final write.
        int v = 0, figures = -1;
        TMove plain = move;
        plain.promotion &= 0x1F;
        TCountVerdict verdict;
        if (ValueOfMove(node, plain, n, rec, f, facts, call, move, fewReplies, mating, mated, v, figures, verdict) ==
            EValue::Verdict) {
            SetRanking(move, v);
            continue;
        }
        // The value's tests may have used the next stack slot: the move is made there again, as
        // the count made it (the few-replies mark the value may have set since is not made).
        TChessboard local;
        TChessboard* after = node.MakeChildCopy(local);
        TMove made = rec.m_move;
        after->MakeWhiteMove<0, false, false>(made);
        rec.m_pAfterMove = after;
        bool final = false;
        if (figures >= 0 || n > 0) {
            v = AdjustValue(node, plain, rec, v, std::max(figures, 0), f, facts, call, (move.promotion & kFewRepliesMark) != 0,
                            verdict);
            final = ApplyLineRules(node, plain, rec, v, std::max(figures, 0), verdict.pawns, f, facts);
        }
        if (!final && !ApplyThreatRules(node, plain, rec, v, f, facts, call, verdict)) {
            // A new two-rook status: every move is valued again with it.
            std::fill(dropped.begin(), dropped.end(), 0);
            droppedCount = 0;
            i = -1;
            continue;
        }
        SetRanking(move, FinalRanking(node, plain, rec, v, call));
    }

    // Without any indicated move the base comes off again. A 0 stays 0: it is the value of a
    // move that came out below the base, and taking 1 off would wrap it to 255, the code of a
    // dropped move, so that it sorted behind the dropped moves while still counted among the
    // moves to search, and a dropped move took its place.
    if (call.base && !indicated && !call.tablebase)
        for (int i = 0; i < count; ++i)
            if (!dropped[(size_t)i] && Ranking(moves[i]) != 0)
                SetRanking(moves[i], Ranking(moves[i]) - 1);

    // The sort, unsigned. Equal rankings have no order of their own; a stable sort keeps them
    // in the list's order, where the C library's quick sort would leave them in an order of
    // its own that differs between libraries, and the search, its counts and its first
    // solution with it.
    std::stable_sort(moves, moves + count,
                     [](const TMove& a, const TMove& b) { return TMove::answerComparer(&a, &b) < 0; });
    const int kept = (unsigned char)(count - droppedCount);
    const auto finish = [&] {
        result = WhiteOrderingResult(kept, (node.m_nSpecialHeuristics & B::SH_SKIPWORSTWHITEMOVES) != 0,
                                     call.skipPassive);
        return true;
    };
    if (kept < 2) return finish();

    // The mating move first among the moves ranked 0.
    if (mated && Ranking(moves[1]) == 0) {
        for (int j = 1; j < kept && Ranking(moves[j]) == 0; ++j)
            if (moves[j] == mating) {
                std::swap(moves[0], moves[j]);
                break;
            }
    } else if (QueenRaysApply(node, moves)) {
        // Two equal queen moves next to the black king: the one whose ray from its target away
        // from the king holds fewer squares Black leaves free goes first.
        if (kept == 2 && count > 2 && Ranking(moves[2]) <= Ranking(moves[0])) return finish();
        const unsigned char* c = node.m_arPieceCount;
        const int bk = node.BlackKingSquare();
        const int near = g_arDistFromEdge64[bk] ? 1 : 2;
        const auto reach = [&](int t) {
            return std::abs(File(t) - File(bk)) + std::abs(Rank(t) - Rank(bk));
        };
        if ((node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE) && !c[B::PC_WP] && c[B::PC_WB] == 1 &&
            c[B::PC_WQ] == 1 && !c[B::PC_WR] && !c[B::PC_WN] && reach(moves[0].to) == near &&
            reach(moves[1].to) == near &&
            QueenRayLength(node, moves[1].to) < QueenRayLength(node, moves[0].to))
            std::swap(moves[0], moves[1]);
    }

    // A long tie at the front is counted again, by Black's active answers.
    {
        const int tied = TiedForSecondCount(moves, kept);
        if (tied) {
            const bool quick = node.m_nPliesLeft < 42 && f.promotablePawn < 0;
            bool differ = false;
            for (int j = 0; j < tied; ++j) {
                TChessboard::THowManyAnswersInfo rec = freshRecord(moves[j], nullptr);
                CountAnswers(node, rec, f, true, quick);
                const std::unique_ptr<std::vector<TChessboardRegisterItem__<true>>> boards(rec.m_pForcingBoards);
                SetRanking(moves[j], rec.m_cActiveAnswers);
                differ = differ || Ranking(moves[j]) != Ranking(moves[0]);
            }
            if (differ)  // stable for the same reason as the sort above
                std::stable_sort(moves, moves + tied,
                                 [](const TMove& a, const TMove& b) { return TMove::answerComparer(&a, &b) < 0; });
        }
    }

    // A long flat list at the root of a thin position goes to the criteria unless its first
    // move checks.
    const int figures = facts.WhiteFigures() + facts.BlackFigures();
    if (kept >= 16 && root && figures <= 3) {
        int longest = 1, run = 1;
        for (int j = 1; j < kept; ++j) {
            run = Ranking(moves[j]) == Ranking(moves[j - 1]) ? run + 1 : 1;
            longest = std::max(longest, run);
        }
        if (longest > 7 * kept / 10) {
            TChessboard local;
            TChessboard* child = node.MakeChildCopy(local);
            TMove made = moves[0];
            if (!child->MakeWhiteMove<0, false, false>(made) || child->m_chBlackKingChecker == NO_SQUARE) return false;
        }
    }
    return finish();
}
