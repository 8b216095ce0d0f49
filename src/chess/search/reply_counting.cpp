// Reply counting: a white move judged by the answers it leaves Black. Each answer is made on
// the next slot of the thread's node stack and refuted, or not, by a quick depth-limited mate
// search; the answers that survive are counted and described in the caller's record.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chess/board/chessboard.h"
#include "chess/board/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search_impl.h"
#include "chess/search/thread_info.h"

using namespace mate_search;

namespace {

// Squares run from 0 to 63 with the file in the low three bits and the rank above them. The larger
// of the two differences is the number of king steps on an empty board: from 0 to 26 the files
// differ by 2 and the ranks by 3, so the answer is 3.
int KingDistance(unsigned char a, unsigned char b)
{
    return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3)));
}

bool OnEdge(unsigned char square)
{
    const int f = square & 7, r = square >> 3;
    return f == 0 || f == 7 || r == 0 || r == 7;
}

// Both coordinates must be extreme, which leaves 0, 7, 56 and 63; OnEdge is content with one of
// them.
bool InCorner(unsigned char square)
{
    const int f = square & 7, r = square >> 3;
    return (f == 0 || f == 7) && (r == 0 || r == 7);
}

// Pawns and the king are left out; the repetition test in HowManyAnswers asks whether fewer than
// two of these pieces remain.
int WhiteFigures(const TChessboard& node)
{
    return node.m_arPieceCount[TChessboard::PC_WQ] + node.m_arPieceCount[TChessboard::PC_WR] +
           node.m_arPieceCount[TChessboard::PC_WB] + node.m_arPieceCount[TChessboard::PC_WN];
}

bool IsFigure(unsigned char piece)
{
    const unsigned char type = piece & PT_MASK;
    return type == PT_BISHOP || type == PT_ROOK || type == PT_QUEEN || type == PT_KNIGHT;
}

// A copy of `node` in the next slot with a shorter horizon of `plies` plies.
TChessboard* LimitedCopy(const TChessboard& node, TChessboard& local, uint16_t plies)
{
    TChessboard* copy = node.MakeChildCopy(local);
    // The copy takes the place of `node` rather than standing below it: the same side is to move,
    // and a walk up the parents must not meet this position twice.
    copy->m_pParent = node.m_pParent;
    copy->m_nPliesLeft = plies;
    TThreadInfo& info = node.GetThreadInfo();
    // The thread's counters are indexed by plies left, so the value of the old level is carried to
    // the new one, overwriting what stood there.
    info.m_arPlyCounters[plies] = info.m_arPlyCounters[node.m_nPliesLeft];
    return copy;
}

}  // namespace

// Every byte is cleared first, so the fields with another starting value have to be set after the
// memset. The type must stay plain enough to be wiped this way.
TChessboard::THowManyAnswersInfo::THowManyAnswersInfo(TMove move)
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    m_move = move;
    // Zero is a real square, so -1 stands for no pawn.
    m_cPromotingPawnSquare = -1;
    // The largest 16-bit value, so that any smaller area can replace it as the minimum.
    m_shMinKingArea = 32767;
    m_shMinKingAreaAfterCapture = 32767;
}

// Picks the search depth for HowManyAnswers. The rules are tried from top to bottom and the first
// that fits decides, so their order is part of the result. It is called on the node before the
// move, with the node after it as argument. The value 255 is no depth but a mark for the deep
// count, which the caller turns into 9 plies.
template <bool bTopLevel>
unsigned short TChessboard::GetHowManyAnswersDepth(TChessboard* pAfterMove, bool& bQuick,
                                                   bool& bBlackJustCaptured,
                                                   unsigned char& nAnswers, char cBlackChecker,
                                                   bool& bPawnPromotes) const
{
    // Read from this node's board, where the move has not been made; on the board after it the
    // square already holds the piece that moved.
    const unsigned char captured = pAfterMove->m_lastMove.IsNull()
                                       ? 0
                                       : m_arBoard[pAfterMove->m_lastMove.to];
    const uint16_t afterPlies = pAfterMove->m_nPliesLeft;
    // One ply less than the node has left, at most 7: 5 plies give 4, 20 give 7. With 0 plies the
    // subtraction wraps to 65535 and the answer is again 7.
    const auto deep = [afterPlies]() -> unsigned short {
        const uint16_t r = (uint16_t)(afterPlies - 1);
        return r < 7 ? r : 7;
    };
    // 1-3. A pawn about to promote with check, a capture of a heavy piece among many queens,
    // a figure taken on a blocked figure's square: no such rule is recognised yet but the
    // queens.
    const unsigned char capturedType = captured & PT_MASK;
    if (pAfterMove->m_arPieceCount[PC_WQ] >= 4 &&
        (capturedType == PT_ROOK || capturedType == PT_QUEEN))
        return deep();
    // 4-7.
    if (bQuick) return bPawnPromotes ? 3 : 1;
    if (pAfterMove->m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK) return 3;
    if (m_nPliesLeft > 61) return bBlackJustCaptured ? 7 : 5;
    if constexpr (bTopLevel) {
        int figures = 0;
        // The loop relies on the piece indices from PC_WQ to PC_BN being consecutive.
        for (int i = PC_WQ; i <= PC_BN; ++i) figures += m_arPieceCount[i];
        if (m_nPliesLeft >= 13 && figures > 10) return bBlackJustCaptured ? 7 : 5;
    }
    // 8. The deep count at the root of a long task with few answers.
    if (nAnswers <= 10 && cBlackChecker == -1 && IsRoot() && m_nTaskPlies > 20) return 255;
    // 9. Two heavy white figures near the kings (the attack on the king's field is not
    // measured yet, so the shallow depth stands).
    return 3;
}

// The template's body is in this source file, so other sources can link only to the variants
// instantiated here.
template unsigned short TChessboard::GetHowManyAnswersDepth<false>(TChessboard*, bool&, bool&,
                                                                   unsigned char&, char,
                                                                   bool&) const;
template unsigned short TChessboard::GetHowManyAnswersDepth<true>(TChessboard*, bool&, bool&,
                                                                  unsigned char&, char,
                                                                  bool&) const;

// Makes the move, generates Black's answers, tries to refute each one and returns how many
// survive. Some results are codes instead: -1 for a move that cannot be made, 127 for a repeated
// position, the count so far plus 96 when an answer rules out mate, and plus 48 when an answer
// repeats. The counters in `info` are added to, never reset here, so the caller must pass a fresh
// record.
template <bool bCountActiveAnswers, bool bTopLevel, bool bSweepingRook>
short TChessboard::HowManyAnswers(THowManyAnswersInfo& info, bool bQuick, bool bCountPinned,
                                  bool bCollectForcingBoards, bool bNoteSafeCheckingAnswers)
{
    TThreadInfo& thread = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    constexpr signed char s = bSweepingRook ? 1 : 0;
    const TMove move = info.m_move;

    // 1. Black's last capture.
    bool blackJustCaptured = m_pParent && !m_lastMove.IsNull() &&
                             m_pParent->m_arBoard[m_lastMove.to] != 0;

    // 3-4. The node after the move.
    TChessboard afterLocal;
    TChessboard* after = MakeChildCopy(afterLocal);
    info.m_pAfterMove = after;
    if (move.IsNull()) {
        // A null move is a pass, which is not allowed while White is in check.
        if (m_chWhiteKingChecker != NO_SQUARE) return -1;
        const unsigned char king = WhiteKingSquare();
        // The pass is written as the king moving to its own square. MakeWhiteMove is not run on
        // this branch, so the plies, the counter and the checker are set by hand.
        after->m_lastMove = TMove{king, king, 0, 0};
        after->m_nPliesLeft = (uint16_t)(m_nPliesLeft - 1);
        thread.m_arPlyCounters[after->m_nPliesLeft] = 0;
        after->m_chBlackKingChecker = m_chBlackKingChecker;
    } else {
        TMove made = move;
        // Only the low five bits go to the move maker; `info.m_move` keeps the full value.
        made.promotion &= 0x1F;
        if (!after->MakeWhiteMove<0, false, false>(made)) return -1;
    }

    // 5-6. Checks and pins.
    const unsigned char checker = after->m_chBlackKingChecker;
    info.m_bCheck = checker != NO_SQUARE;
    // A checker standing elsewhere than on the move's target was uncovered by it: a piece goes
    // from 12 to 21 and the check comes from 4. The value 64 lies off the board and is counted as
    // discovered too.
    info.m_bDiscoveredCheck = checker == 64 || (info.m_bCheck && checker != move.to);
    if (bCountPinned) {
        TCustomSetOfSquares<23> pinned;
        pinned.m_nCount = 0;
        after->GetWhiteFiguresAbsolutelyPinned(pinned);
        info.m_cPinnedAfter = pinned.m_nCount;
    }

    // 7. Repetition.
    const bool testRepetition =
        m_byMode >= 2 || problem.m_bDontAddRepPosToRegister ||
        (m_nSpecialHeuristics & SH_FINDFORCEDMATE) ||
        ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && thread.m_bDontLetKingMove &&
         thread.m_bDontLetKingMoveAllowExc && WhiteFigures(*this) < 2);
    // This returns before any answer is generated, so the answer counters stay as they came in.
    if (testRepetition && after->CheckPositionRepetition()) {
        info.m_bRepetition = true;
        return 127;
    }

    // 8-9. Material left en prise and tempo losses are not judged yet: nothing is lost.
    bool pawnPromotes = false;

    // 10. Black's answers.
    TMove answers[MOVE_LIST_CAPACITY + 1];
    int count = GenerateBlackMoves(*after, answers);
    // Black's pass is one more answer, offered only when he is not in check; the array has a spare
    // element for it.
    if (checker == NO_SQUARE && (after->m_byFlags & 3)) {
        const unsigned char king = after->BlackKingSquare();
        answers[count++] = TMove{king, king, 0, 0};
    }
    // Elsewhere than at the root, illegal answers stay in the list and are dropped in the loop,
    // when MakeBlackMove returns 0.
    if (IsRoot()) count = after->FilterOutIllegalBlackMoves<false>(answers, (unsigned char)count);

    // 11-13. The depth of the quick refutation.
    unsigned char generated = (unsigned char)count;
    unsigned short d = GetHowManyAnswersDepth<bTopLevel>(after, bQuick, blackJustCaptured,
                                                         generated, (char)(signed char)checker,
                                                         pawnPromotes);
    const bool moveCaptured = !move.IsNull() && m_arBoard[move.to] != 0;
    // A capture that Black cannot answer on the same square is searched deeper: depth 3 becomes 5,
    // and depth 1 becomes 3, or 5 when exactly two plies of the task have been played.
    if (moveCaptured && d <= 4 &&
        !after->IsSquareAttackedByBlack<true>((char)(move.to & 7), (char)(move.to >> 3)) &&
        m_nPliesLeft >= 13)
        d = d > 2 ? d + 2 : (m_nPliesLeft == m_nTaskPlies - 2 ? d + 4 : d + 2);
    // This must follow the deepening above, since it cuts the raised value back: 3 raised to 5
    // ends as 3 again. The mark 255 is exempt here.
    if (d >= 4 && d != 255 &&
        (((m_nSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) && (m_byFlags & 3)) || problem.m_bBruteForce))
        d = 3;
    if (d == 255 && problem.m_bBruteForce) d = 3;
    thread.m_shHowManyAnswersDepth = d == 255 ? 9 : d;

    // 14. The answers.
    info.m_bPromotionUnstoppable = true;
    int c = 0;
    bool captureFlag = false;
    unsigned char survivors[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        TMove answer = answers[i];
        TChessboard local;
        // Each answer starts from a new copy of `after`, so no move has to be taken back.
        TChessboard* node = after->MakeChildCopy(local);
        // 15. Illegal answers, and answers after which no mate is possible.
        const signed char made = node->MakeBlackMove<0, false, false>(answer, false);
        if (made == 0) continue;
        // A negative result ends the whole count, since one such answer is enough for Black. With
        // two survivors so far the caller gets 98.
        if (made < 0) {
            info.m_bAnswerHolds = true;
            info.m_bPromotionUnstoppable = false;
            ++info.m_cLegalAnswers;
            return (short)(c + 96);
        }
        // 16. The promotion White threatened is stopped by any answer (no safe promotion is
        // proven yet).
        ++info.m_cLegalAnswers;
        info.m_bPromotionUnstoppable = false;

        // 18. A repeated position.
        if (node->CheckPositionRepetition()) {
            // A repetition also ends the count at once: after one survivor the result is 49.
            info.m_bAnswerRepeatsOrDoubtful = true;
            info.m_bFigureCheckAnswer = info.m_bCheckAnswer = true;
            ++info.m_cActiveAnswers;
            ++info.m_shRepeatingAnswers;
            return (short)(c + 48);
        }

        // 20-22. The quick refutation.
        const unsigned short da = d;
        // The mate in one is tried first; at depth 1 it is the only test.
        bool refuted = node->m_nPliesLeft >= 1 && node->FindMoveThatMates<s, 0, true>() != 0;
        if (!refuted && da > 1) {
            const uint16_t p = node->m_nPliesLeft;
            TChessboard limitedLocal;
            // The two-move mate search needs three plies. With exactly 3 left it runs on the node
            // itself, with more on a copy cut to 3, and with fewer the answer stays unrefuted.
            if (p < 4 || (da == 3 && p < 15)) {
                if (p == 3)
                    refuted = node->__FindMoveThatMatesInTwoMoves<s, 0, 0, false>() != 0;
                else if (p > 3)
                    refuted = LimitedCopy(*node, limitedLocal, 3)
                                  ->__FindMoveThatMatesInTwoMoves<s, 0, 0, false>() != 0;
            } else if (da == 3) {
                // With at least 15 plies left, three or more white queens and rooks earn a search
                // of 5 plies instead of 3.
                if (after->m_arPieceCount[PC_WQ] + after->m_arPieceCount[PC_WR] < 3)
                    refuted = LimitedCopy(*node, limitedLocal, 3)
                                  ->__FindMoveThatMatesInTwoMoves<s, 0, 0, false>() != 0;
                else
                    refuted = LimitedCopy(*node, limitedLocal, 5)
                                  ->FindMate_WhiteMoves<false, 0, bSweepingRook>(true) == 1;
            } else {
                const uint16_t depth = da == 255 ? 9 : da;
                TChessboard* probe = p == depth ? node : LimitedCopy(*node, limitedLocal, depth);
                // Only the result 1 refutes the answer; any other lets it survive.
                refuted = probe->FindMate_WhiteMoves<false, 0, bSweepingRook>(true) == 1;
            }
        }
        const unsigned char piece = node->m_arBoard[answer.to];
        const bool onMovedPiece = !move.IsNull() && answer.to == move.to;
        // The king's square is taken from before the answer, so a capture by the king itself has
        // distance 1 and is not distant.
        const bool distant = onMovedPiece && KingDistance(answer.to, BlackKingSquare()) >= 2;
        if (refuted) {
            // 23.
            if (distant) ++info.m_cDistantCapturesOfMovedPiece;
            continue;
        }
        // 24. A surviving answer.
        if (onMovedPiece) {
            ++info.m_cCapturesOfMovedPiece;
            if (distant) ++info.m_cDistantCapturesOfMovedPiece;
            captureFlag = true;
        }
        if (answer.PromotionType()) {
            ++info.m_cPromotionAnswers;
            const int f = answer.to & 7, r = answer.to >> 3;
            // The new piece counts as secure when White does not attack its square or Black covers
            // it.
            if (!node->IsSquareAttackedByWhite<true>((char)f, (char)r) ||
                node->IsSquareAttackedByBlack<true>((char)f, (char)r))
                ++info.m_cSafePromotionAnswers;
        }
        if (c < 2) survivors[c] = (unsigned char)i;
        info.m_lastAnswer = answer;
        // The first survivor ends the deep count: answers before it were searched to 9 plies,
        // those after it get 3.
        if (d == 255) {
            d = 3;  // no blocked pawn of a zugzwang is recognised yet: the deep count ends
            thread.m_shHowManyAnswersDepth = 3;
        }
        // Read from `after`, where the answer has not been made, so the square still holds the
        // piece being taken.
        const unsigned char captured = after->m_arBoard[answer.to];
        if (piece == BK) {
            ++info.m_cKingAnswers;
            // A king that starts in a corner is not counted: 63 to 62 is left out, 54 to 62 is
            // counted.
            if (OnEdge(answer.to) && !InCorner(answer.from)) ++info.m_cKingToEdgeAnswers;
        } else if (piece == BP) {
            ++info.m_cPawnAnswers;
        }
        // Without bCountActiveAnswers the test stops once one active answer is noted, so the field
        // then tells whether there is any, not how many.
        if (bCountActiveAnswers || info.m_cActiveAnswers == 0) {
            const int f = answer.to & 7, r = answer.to >> 3;
            if ((captured && s_arFigureValues[captured & PT_MASK] > 1) ||
                !node->IsSquareAttackedByWhite<true>((char)f, (char)r) ||
                node->IsSquareAttackedByBlack<true>((char)f, (char)r))
                ++info.m_cActiveAnswers;
        }
        if (node->m_chWhiteKingChecker != NO_SQUARE) {
            info.m_bCheckAnswer = true;
            if (piece != BP) {
                info.m_bFigureCheckAnswer = true;
                if (bNoteSafeCheckingAnswers && !info.m_bSafeCheckingAnswer)
                    info.m_bSafeCheckingAnswer = true;
            }
        }
        if (captured && IsFigure(captured)) ++info.m_cFigureCaptureAnswers;
        ++c;
    }

    // The closing.
    short r = (short)c;
    if (c == 0) {
        // No survivors does not by itself mean mate: the answers may all have been refuted, or
        // Black may have no legal move without being in check.
        if (info.m_cLegalAnswers == 0 && checker != NO_SQUARE) info.m_bMate = true;
    } else if (c == 1) {
        const TMove a = answers[survivors[0]];
        const unsigned char taken = after->m_arBoard[a.to];
        if (!a.IsNull() && taken && IsFigure(taken)) {
            captureFlag = true;
            info.m_bLosesMaterial = true;
        }
    } else if (c == 2 && bQuick) {
        // Two survivors of the quick count: the full-depth count decides.
        THowManyAnswersInfo fresh(move);
        // The quick count has already filled the record, and counting again on top would double
        // its numbers. Only what was known before the move is carried over.
        fresh.m_bSafeCheckBefore = info.m_bSafeCheckBefore;
        fresh.m_cPromotingPawnSquare = info.m_cPromotingPawnSquare;
        fresh.m_shKingAreaBefore = info.m_shKingAreaBefore;
        fresh.m_pStrongThreatBefore = info.m_pStrongThreatBefore;
        info = fresh;
        // With bQuick false this branch cannot be taken again, so the recursion is one level deep.
        return HowManyAnswers<false, bTopLevel, bSweepingRook>(info, false, bCountPinned,
                                                               bCollectForcingBoards,
                                                               bNoteSafeCheckingAnswers);
    }
    // The loss of material stands only for a piece taken by the only answer.
    if (!captureFlag) info.m_bLosesMaterial = false;
    return r;
}

// Callers can use only the flag combinations listed here; another one compiles against the
// declaration but fails to link until it gets its own line.
template short TChessboard::HowManyAnswers<false, false, false>(THowManyAnswersInfo&, bool, bool, bool, bool);
template short TChessboard::HowManyAnswers<false, false, true>(THowManyAnswersInfo&, bool, bool, bool, bool);
template short TChessboard::HowManyAnswers<true, false, false>(THowManyAnswersInfo&, bool, bool, bool, bool);
template short TChessboard::HowManyAnswers<true, false, true>(THowManyAnswersInfo&, bool, bool, bool, bool);
template short TChessboard::HowManyAnswers<false, true, false>(THowManyAnswersInfo&, bool, bool, bool, bool);
