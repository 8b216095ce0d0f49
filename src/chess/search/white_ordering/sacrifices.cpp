// Whether a white move gives material away, and whether the loss looks like a sacrifice: a
// piece given up next to the black king, a decoy that opens a file, a defender lured away, or a
// check whose capture runs into a mate.
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/white_ordering/reply_counting_impl.h"

using mate_search::MOVE_LIST_CAPACITY;
#include "chess/search/threads/thread_info.h"

namespace {

int Manhattan(int a, int b) { return std::abs((a & 7) - (b & 7)) + std::abs((a >> 3) - (b >> 3)); }

// A side's material from the node's piece counts, which leave out a pawn held by the no-advance
// mark.
int Material(const TChessboard& node, int colour)
{
    const unsigned char* c = node.m_arPieceCount;
    return 9 * c[TB::PC_WQ + colour] + 5 * c[TB::PC_WR + colour] + 3 * c[TB::PC_WB + colour] +
           3 * c[TB::PC_WN + colour] + c[TB::PC_WP + colour];
}

int Figures(const TChessboard& node, int colour)
{
    const unsigned char* c = node.m_arPieceCount;
    return c[TB::PC_WQ + colour] + c[TB::PC_WR + colour] + c[TB::PC_WB + colour] + c[TB::PC_WN + colour];
}

bool IsFigure(unsigned char piece)
{
    const unsigned char type = piece & PT_MASK;
    return type == PT_KNIGHT || type == PT_BISHOP || type == PT_ROOK || type == PT_QUEEN;
}

// Whether every black move onto x still leaves White a safe check (true also when there is
// none); a move that ends all mates, or one after which White has no safe check, answers false.
bool EveryCaptureLeavesASafeCheck(const TChessboard& after, unsigned char x)
{
    TMove captures[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = after.FindMoves4BlackOn<false, false>((signed char)x, captures);
    return SweepBlackReplies(after, captures, n, [](TChessboard& node, int) {
               return !node.CanWhiteSafelyCheck<false, true, false, 1, false, false, false>(
                   255, nullptr);
           }) == TReplySweep::Exhausted;
}

// Whether one of White's checks and mate threats in the node mates at once or threatens with
// a piece Black cannot take.
bool HasStrongThreat(const TChessboard& node)
{
    TMove threats[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = node.AppendMovesThatThreatMateOrCheck<3, false, false, 0, false, 0>(
        0, threats, MOVE_LIST_CAPACITY);
    return AnyWhiteMovePicked(node, threats, n, [&](TChessboard& child, int i) {
        const int to = threats[i].to;
        if (child.m_chBlackKingChecker != NO_SQUARE)
            return !child.FindOneValidMove4BlackWhenChecked();
        return !child.CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3));
    });
}

}  // namespace

void TChessboard::DoesItLookLikeSacrifice(THowManyAnswersInfo& info, TMove& move,
                                          const TChessboard* pAfter) const
{
    const TChessboard& after = *pAfter;
    const unsigned char t = move.to;
    const char tf = (char)(t & 7), tr = (char)(t >> 3);
    const unsigned char king = BlackKingSquare();
    const auto verdict = [&info]() {
        info.m_bSacrifice = true;
        info.m_bLosesMaterial = false;
    };

    // The loss. A promotion that loses less than the new piece is worth is no loss, unless
    // the promotion had better wait.
    const uint8_t w = after.IsWhiteEnPrise(false);
    info.m_bLosesMaterial = w > 1;
    unsigned char x = t;
    if (w >= 2) {
        const unsigned char recorded = GetThreadInfo().m_cLastEnPriseSquare;
        if (recorded < 64) x = recorded;
        if (w < s_arFigureValues[after.m_arBoard[t] & PT_MASK] && move.PromotionType() &&
            !after.ShouldWhitePromoBePostponed<true>())
            info.m_bLosesMaterial = false;
    }
    const int d = KingDistance(t, king);
    unsigned char scratch[32];

    if (d >= 5) {
        // Far from the king: a defender lured off, or an attacker White now covers.
        unsigned char attackers[32];
        const unsigned char n =
            after.IsSquareAttackedByBlack3<EInclKing(1), EInclPinned(1), EOneIsEnough(0),
                                           EInclBatteries(1)>(tf, tr, attackers);
        if (n >= 2) {
            if (move.PromotionType() == PT_QUEEN) {
                int plain = 0;
                unsigned char only = 255;
                for (unsigned char i = 0; i < n; ++i)
                    if (attackers[i] < 64) {
                        ++plain;
                        only = attackers[i];
                    }
                if (plain == 1 && only != after.BlackKingSquare() &&
                    Manhattan(only, king) < Manhattan(t, king))
                    info.m_bSacrifice = true;
            }
        } else if (n == 1) {
            const unsigned char y = attackers[0] & 63;
            const char yf = (char)(y & 7), yr = (char)(y >> 3);
            if (!IsSquareAttackedByWhite<true>(yf, yr) && after.IsSquareAttackedByWhite<true>(yf, yr)) {
                int guards = 0;
                for (unsigned char s = 0; s < 64; ++s)
                    if ((m_arBoard[s] & BLACK) && IsFigure(m_arBoard[s]) && KingDistance(s, king) <= 3)
                        ++guards;
                if (KingDistance(y, king) <= 3 && Material(*this, 0) >= 20 &&
                    Material(*this, 1) >= 20 && Figures(*this, 1) > 0 && guards == 1) {
                    info.m_bSacrifice = true;
                } else {
                    TChessboard local;
                    TChessboard* node = after.MakeChildCopy(local);
                    const bool promotes = (after.m_arBoard[y] & PT_MASK) == PT_PAWN && tr == 0;
                    TMove capture{y, t, (unsigned char)(promotes ? PT_QUEEN : 0), 0};
                    const signed char made = node->MakeBlackMove<0, false, false>(capture, false);
                    if (made == 0 || (made > 0 && node->FindMoveThatMates<0, 0, true>())) {
                        info.m_bLosesMaterial = false;
                    } else if (made > 0 && node->m_chWhiteKingChecker != NO_SQUARE) {
                        node->m_chWhiteKingChecker = NO_SQUARE;
                        if (node->CanWhiteKingUnpinSomePiece()) info.m_bSacrifice = true;
                    }
                }
            }
        }
    } else {
        // Near the king, only a real loss is examined.
        if (!info.m_bLosesMaterial) return;
        const unsigned char* count = m_arPieceCount;
        if (d >= 3) {
            // A decoy that opens the seventh rank to a heavy piece.
            const int kf = king & 7;
            bool decoy = tr != 6 && (king >> 3) == 7 && count[PC_WR] && Figures(*this, 0) >= 3 &&
                         after.BlackPawnAttacks(tf, tr);
            if (decoy) {
                const int pawn = tf > 0 && IsBlackPawnCode(m_arBoard[t + 7]) ? t + 7 : t + 9;
                int below = pawn - 8;
                while (below >= 0 && !m_arBoard[below]) below -= 8;
                const unsigned char heavy = below >= 0 ? m_arBoard[below] : 0;
                const int f = pawn & 7;
                decoy = (heavy == WR || heavy == WQ) && f != kf;
                for (int g = std::min(f, kf) + 1; decoy && g < std::max(f, kf); ++g)
                    if (after.m_arBoard[48 + g]) decoy = false;
                decoy = decoy && !after.IsSquareAttackedByBlack<true>((char)f, 6) &&
                        after.IsSquareAttackedByBlack3<EInclKing(1), EInclPinned(0), EOneIsEnough(1),
                                                       EInclBatteries(0)>(tf, tr, scratch) == 1;
            }
            if (decoy) verdict();
        } else if (m_arBoard[t] & BLACK) {
            // A capture next to the king.
            const unsigned char moving = m_arBoard[move.from];
            const bool fewAttackers = !count[PC_WQ] || (count[PC_WQ] == 1 && moving == WQ) ||
                                      Figures(*this, 0) < 4;
            bool capturesTested = false, freePawnBeside = false;
            if (!fewAttackers) {
                if (AllFreeOrOccupiedByBlackAroundBlackKing()) {
                    // A capture on the second rank where no black pawn runs free: a free black
                    // pawn beside it on the third rank makes the capture a sacrifice.
                    if (tr == 1 && !IsBlackPawnFree<true>((unsigned char)tf, 1)) {
                        const int beside = tf > 0 && IsBlackPawnCode(m_arBoard[16 + tf - 1])   ? tf - 1
                                           : tf < 7 && IsBlackPawnCode(m_arBoard[16 + tf + 1]) ? tf + 1
                                                                                    : -1;
                        freePawnBeside = beside >= 0 && IsBlackPawnFree<true>((unsigned char)beside, 2);
                    }
                    capturesTested = !freePawnBeside && !info.m_bSafeCheckBefore;
                } else {
                    capturesTested =
                        !info.m_bSafeCheckBefore && KingDistance(t, king) == 1 &&
                        after.WhiteFiguresAttackingBlackKingNeighbourhood<true, true, EXCL_PINNED>(nullptr) >= 5;
                }
            }
            if (freePawnBeside || (capturesTested && EveryCaptureLeavesASafeCheck(after, x))) {
                verdict();
            } else if (info.m_bLosesMaterial &&
                       after.CanWhiteSafelyRecaptureAfterCaptureOnAndHaveGoodPos((char)x)) {
                // White takes back with a good position.
                verdict();
            }
        }
    }

    // A check that loses material may still pay when Black's capture of the checker runs
    // into a mate.
    const unsigned char type = m_arBoard[move.from] & PT_MASK;
    if (!info.m_bLosesMaterial || !info.m_bCheck || m_nPliesLeft < 14 || type == PT_ROOK ||
        type == PT_QUEEN || m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] < 2 ||
        Figures(*this, 0) < 6 ||
        CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(255, nullptr))
        return;
    // A strong threat before the move makes the check no sacrifice (known once per call).
    signed char strong = info.m_pStrongThreatBefore ? *info.m_pStrongThreatBefore : -1;
    if (strong < 0) {
        strong = HasStrongThreat(*this) ? 1 : 0;
        if (info.m_pStrongThreatBefore) *info.m_pStrongThreatBefore = strong;
        // The trials used the after-node's slot: the move is made there again.
        TChessboard* slot = const_cast<TChessboard*>(pAfter);
        *slot = *this;
        slot->m_pParent = const_cast<TChessboard*>(this);
        // Made as the count made it, marks included, so that the after-node is the count's.
        TMove made = move;
        slot->MakeWhiteMove<0, false, false>(made);
        info.m_pAfterMove = slot;
    }
    if (strong == 1) return;
    // Black's only capture of the checker.
    TMove captures[MOVE_LIST_CAPACITY + 1];
    if (after.FindMoves4BlackOnSquare(captures, (signed char)t) != 1) return;
    TChessboard local;
    TChessboard* node = after.MakeChildCopy(local);
    const signed char made = node->MakeBlackMove<0, false, false>(captures[0], false);
    if (made == 0) {
        verdict();
        return;
    }
    if (made < 0) return;
    if (reply_counting::WhiteMatesInTwo(*node) || HasStrongThreat(*node)) verdict();
}
