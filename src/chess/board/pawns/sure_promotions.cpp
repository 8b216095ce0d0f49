// Sure white promotions: a white pawn reaches the eighth rank and the new queen survives
// whatever Black does. White to move, an immediate promotion or a safe step to the seventh rank
// decides; Black to move, every reply must leave such a promotion, possibly after White takes
// the piece that moved.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

namespace {

// Squares are numbered file + 8 * rank from zero, so first = 40 accepts a pawn on the sixth rank
// or beyond and first = 48 only one on the seventh or beyond.
bool WhitePawnFrom(const TChessboard& b, int first)
{
    for (int s = first; s < 64; ++s)
        if (b.m_arBoard[s] == WP) return true;
    return false;
}

// Whether some white capture on the square, legal on a stack copy, leaves a sure promotion.
bool SomeCaptureLeavesSurePromotion(const TChessboard& b, int square)
{
    TMove captures[kSideMoves];
    const int n = b.FindCaptureMoves4WhiteOn<TB::INCL_KING>((char)square, captures);
    // Black is to move in each child, so one capture suffices only if it stands up to the whole
    // reply sweep. The <false> form is fixed here: black checks count after a capture even when
    // the caller ignores them.
    return AnyWhiteMovePicked(b, captures, n, [](TChessboard& child, int) {
        return child.IsWhitePromotionSure_Internal<false>();
    });
}

}  // namespace

// The white-to-move half decides without recursion. The black-to-move half tries every reply and
// goes deeper only when White takes the piece that has just moved, so each further round costs a
// black reply and a white capture.
template <bool bIgnoreBlackChecks>
bool TChessboard::IsWhitePromotionSure_Internal() const
{
    if (!WhitePawnFrom(*this, 40)) return false;
    if (IsWhiteToMove()) {
        for (int s = 48; s < 64; ++s)
            if (m_arBoard[s] == WP && CanWhitePromoteImmediately<true, false, false>((char)s))
                return true;
        // In check a quiet step to the seventh rank is no answer, so only pawns already there are
        // judged and the search for steps below is not reached.
        if (m_chWhiteKingChecker != NO_SQUARE) {
            for (int s = 48; s < 64; ++s)
                if (m_arBoard[s] == WP && IsWhitePromotionSureWhenChecked((char)s)) return true;
            return false;
        }
        // A step to the seventh rank would use up the last ply and leave none for the promotion
        // itself.
        if (m_nPliesLeft == 1) return false;
        for (int s = 40; s < 64; ++s) {
            if (m_arBoard[s] != WP) continue;
            // Squares are visited in rising order, so at 48 every sixth-rank pawn has failed, and
            // the seventh-rank pawns were already tried above.
            if (s >= 48) return false;
            const int f = s & 7;
            // The black king beside the promotion square, with White holding both squares of
            // the pawn's way and nothing black reaching them.
            if (m_posBlackKing.y == 7 && std::abs(m_posBlackKing.x - f) == 1) {
                bool sure;
                {
                    // With the pawn lifted, a rook behind it counts as covering the way: for a
                    // pawn on e6 a rook on e1 then reaches e7 and e8. The inner block puts the
                    // pawn back before the steps below copy the board.
                    TLiftedByte lifted(*this, s);
                    unsigned char list[32];
                    sure = IsSquareAttackedByWhite<true>((char)f, 6) &&
                           IsSquareAttackedByWhite<true>((char)f, 7) &&
                           !IsWhiteMoveStoppedByPin(*this, f, 5, f, 6) &&
                           !IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH,
                                                     EXCL_BATTERIES>((char)f, 6, list) &&
                           !IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH,
                                                     EXCL_BATTERIES>((char)f, 7, list);
                }
                if (sure) return true;
            }
            // A step to the seventh rank after which Black can neither cover the promotion
            // square, nor come to attack it, nor (unless ignored) check.
            int promotions[3], n = 0;
            // Each entry holds the promotion square, and the landing square is 8 less. A pawn on
            // e6 (44) that can take on d7 (51) stores d8 (59). A capture needs a black piece on
            // the landing square, a push needs it empty, and both need the square beyond it empty.
            if (f && (m_arBoard[Sq(f - 1, 6)] & BLACK) && !m_arBoard[Sq(f - 1, 7)])
                promotions[n++] = Sq(f - 1, 7);
            if (f != 7 && (m_arBoard[Sq(f + 1, 6)] & BLACK) && !m_arBoard[Sq(f + 1, 7)])
                promotions[n++] = Sq(f + 1, 7);
            if (!m_arBoard[Sq(f, 6)] && !m_arBoard[Sq(f, 7)]) promotions[n++] = Sq(f, 7);
            for (int i = 0; i < n; ++i) {
                const int p = promotions[i], landing = p - 8;
                // Tested on the present board, before the copy is made, to drop hopeless steps
                // cheaply. The promotion square is tested on the child instead, since the step
                // itself can open or close lines to it.
                if (IsSquareAttackedByBlack<true>((char)(landing & 7), 6)) continue;
                TChessboard local;
                TChessboard* child = MakeChildCopy(local);
                TMove move{(unsigned char)s, (unsigned char)landing, 0, 0};
                if (!child->MakeWhiteMove<0, false, false>(move)) continue;
                if (child->IsSquareAttackedByBlack<true>((char)(p & 7), 7)) continue;
                if (child->CanBlackAttack<ANSWER_ONLY, 0, true, false, false>((char)(p & 7), 7,
                                                                             nullptr, -1))
                    continue;
                if (!bIgnoreBlackChecks && child->CanBlackCheck()) continue;
                return true;
            }
        }
        return false;
    }
    if (!m_arPieceCount[PC_WP]) return false;
    TMove replies[kSideMoves];
    const int n = short_mates::GenerateReplies(*this, replies);
    // With no legal reply the sweep is exhausted without having tested anything. This flag turns
    // that case, mate or stalemate, into false, because no promotion follows.
    bool anyMade = false;
    // A reply that leaves no sure promotion, not even after White takes the piece that moved,
    // ends the sweep.
    const TReplySweep sweep = SweepBlackReplies(*this, replies, n, [&](TChessboard& child, int i) {
        // Returning true from here means that the reply refutes the promotion and stops the sweep;
        // returning false means that White has an answer and the next reply is tried.
        anyMade = true;
        if (child.IsWhitePromotionSure_Internal<bIgnoreBlackChecks>()) return false;
        // Too few plies remain to take the piece that moved and still promote, so the reply stands
        // as a refutation.
        if (child.m_nPliesLeft < 4) return true;
        const int t = replies[i].to;
        const char tf = (char)(t & 7), tr = (char)(t >> 3);
        if (child.CanWhiteCaptureSafely<false>(tf, tr)) {
            // Taking the piece that moved must bring the sure promotion back.
            if constexpr (bIgnoreBlackChecks)
                return !child.IsWhitePromotionSureAfterCapture<true>((char)t);
            else
                return !WhitePawnFrom(child, 40) || !SomeCaptureLeavesSurePromotion(child, t);
        }
        // Without a safe capture the reply is answered only if all four tests pass: neither side
        // could capture on the square, White has the advantageous check, and the promotion is sure
        // with the piece gone. The last test is the costliest and therefore runs last.
        return child.CouldBlackCapture<false, 0, false>(tf, tr) ||
               child.CouldWhiteCapture(tf, tr) ||
               !child.CanWhiteCheckOutAdvantageously<true, false>((char)t, nullptr) ||
               !child.IsWhitePromotionSureIfTakeOff((char)t);
    });
    return sweep == TReplySweep::Exhausted && anyMade;
}

// The pawn test comes before the capture. With a lone pawn on e6 the <true> form goes on to try
// captures, while <false> refuses at once, even if that pawn could capture its way to the seventh
// rank.
template <bool bSixthRankPawnsCount>
bool TChessboard::IsWhitePromotionSureAfterCapture(char square) const
{
    if (!WhitePawnFrom(*this, bSixthRankPawnsCount ? 40 : 48)) return false;
    return SomeCaptureLeavesSurePromotion(*this, (unsigned char)square);
}

// Judges the position as if the piece on the square had vanished, with the side to move unchanged.
// The board and the checker field are altered in place, so every path must run down to the restore
// at the end; an early return would leave the wrong checker behind.
bool TChessboard::IsWhitePromotionSureIfTakeOff(char square) const
{
    const int x = (unsigned char)square;
    // Read before the removal, because the square is empty afterwards and the knight test below
    // needs the code.
    const unsigned char piece = m_arBoard[x];
    TChessboard& self = const_cast<TChessboard&>(*this);
    const unsigned char checker = m_chWhiteKingChecker;
    bool result = false;
    {
        TTakenOff off(*this, x);
        const int wk = WhiteKingSquare(), bk = BlackKingSquare();
        const bool onWhiteLine = AreAligned(x & 7, x >> 3, wk & 7, wk >> 3) &&
                                 IsPathClear(m_arBoard, x & 7, x >> 3, wk & 7, wk >> 3);
        // The checker can change only if the piece stood on an open line to the white king, giving
        // check or shielding him, or was a knight giving check. A knight on f3 against a king on
        // g1 shares no line with him, hence the separate test.
        if (onWhiteLine || (piece == BN && IsKnightJump(x, wk))) {
            unsigned char list[32];
            self.m_chWhiteKingChecker =
                IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                    (char)(wk & 7), (char)(wk >> 3), list)
                    ? (unsigned char)(list[0] & ATTACKER_SQUARE)
                    : NO_SQUARE;
        }
        // Black's king exposed with White to move: not a position to judge.
        const bool illegal = AreAligned(x & 7, x >> 3, bk & 7, bk >> 3) &&
                             IsPathClear(m_arBoard, x & 7, x >> 3, bk & 7, bk >> 3) &&
                             IsWhiteToMove() &&
                             IsSquareAttackedByWhite<true>((char)(bk & 7), (char)(bk >> 3));
        if (!illegal) result = IsWhitePromotionSure_Internal<false>();
    }
    self.m_chWhiteKingChecker = checker;
    return result;
}

bool TChessboard::IsWhitePromotionSureWhenChecked(char square) const
{
    const int s = (unsigned char)square, f = s & 7;
    // A black king on the sixth rank or higher and within two steps of the pawn is too close: with
    // the pawn on e7, a king on g6 is refused, while one on e5 or h7 passes.
    if (m_posBlackKing.y >= 5 && KingDistance(m_posBlackKing, s) < 3) return false;
    if (m_arPieceCount[PC_BQ] | m_arPieceCount[PC_BR] | m_arPieceCount[PC_BB] |
        m_arPieceCount[PC_BN])
        return !IsSquareAttackedByBlack<false>((char)f, 7) &&
               !IsSquareAttackedByBlack<false>((char)f, 6);
    return !(m_chWhiteKingChecker == Sq(f, 7) && KingDistance(m_posBlackKing, Sq(f, 7)) == 1);
}

// The <true> form weighs only the black king and looks at no other black piece, so it suits
// positions where no other piece can interfere. The <false> form asks for attacks by any black
// piece, now or after one move.
template <bool bByKingDistance>
bool TChessboard::IsWhitePromotionMoreThanSure() const
{
    for (int s = 48; s < 56; ++s) {
        if (m_arBoard[s] != WP) continue;
        const int f = s & 7, p = s + 8;
        if (m_arBoard[p]) continue;
        if constexpr (!bByKingDistance) {
            if (!IsSquareAttackedByBlack<true>((char)f, 6) &&
                !IsSquareAttackedByBlack<true>((char)f, 7) &&
                !CanBlackAttack<ANSWER_ONLY, 0, true, true, false>((char)f, 7, nullptr, -1))
                return true;
        } else {
            const int d = KingDistance(m_posBlackKing, p);
            if (d > 2) return true;
            const bool pawnDefended = IsSquareAttackedByWhite<true>((char)f, 6);
            if (d == 2) {
                // At distance two the king may still touch the pawn. With the pawn on e7, a king
                // on d6 can take it unless it is defended, while a king on c8 cannot reach it.
                if (KingDistance(m_posBlackKing, s) == 1 && !pawnDefended) continue;
                return true;
            }
            if (!pawnDefended) continue;
            unsigned char list[32];
            const int n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                   EXCL_BATTERIES>((char)f, 7, list);
            // The king stands next to the promotion square here. Two white pieces covering it are
            // enough; a single one counts only if it is itself protected, so that the king cannot
            // simply take it.
            if (n >= 2) return true;
            if (n == 1) {
                const int d1 = list[0] & ATTACKER_SQUARE;
                if (IsSquareAttackedByWhite<true>((char)(d1 & 7), (char)(d1 >> 3))) return true;
            }
        }
    }
    return false;
}

// The template bodies live in this source file, so other sources can link only to the forms
// instantiated here.
template bool TChessboard::IsWhitePromotionSure_Internal<false>() const;
template bool TChessboard::IsWhitePromotionSure_Internal<true>() const;
template bool TChessboard::IsWhitePromotionSureAfterCapture<false>(char) const;
template bool TChessboard::IsWhitePromotionSureAfterCapture<true>(char) const;
template bool TChessboard::IsWhitePromotionMoreThanSure<false>() const;
template bool TChessboard::IsWhitePromotionMoreThanSure<true>() const;
