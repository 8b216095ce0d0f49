// Checks that drive the black king away from a square or win a black piece: a pawn, bishop or
// rook check from the far side of the king, a check after which every black reply leaves White
// ahead, a second check that completes it, and a pin Black cannot meet.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/captured_piece.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

using board_lines::Aligned;
using board_lines::EmptyBetween;
using board_lines::StepTowards;

// The child of the node after White's move, or null when the move is refused or does not
// check.
TChessboard* CheckingChild(const TChessboard& b, TChessboard& local, TMove move)
{
    TChessboard* child = b.MakeChildCopy(local);
    if (!child->MakeWhiteMove<0, false, false>(move)) return nullptr;
    return child->m_chBlackKingChecker == NO_SQUARE ? nullptr : child;
}

inline bool BlackCouldTake(const TChessboard& b, int s)
{
    return b.CouldBlackCapture<false, 0, false>((char)(s & 7), (char)(s >> 3));
}

// Whether Black's reply r to the check m leaves White ahead against the black piece that
// stood on s (worth v); vc is what m took. -1: the check fails at once.
int ReplyRefuted(const TChessboard& child, const TMove& m, const TMove& reply, int s, int v, int vc)
{
    TChessboard local;
    TChessboard* grand = child.MakeChildCopy(local);
    TMove r = reply;
    const signed char made = grand->MakeBlackMove<0, false, false>(r, false);
    if (made == 0) return 1;
    if (made < 0) return -1;
    if (grand->IsPureEnPriseBlockByBlack()) return 1;
    const int gain = ValueOf(CapturedPiece(child, reply)) - vc;
    const int x = reply.from == s ? reply.to : s;
    const char xf = (char)(x & 7), xr = (char)(x >> 3);
    if (gain >= 1 && gain >= v / 2) return -1;
    if (gain >= 2) return grand->CanWhiteCaptureSafely<false>(xf, xr) ? 1 : -1;
    if (grand->__CanWhiteAdvantageouslyCapture<false>(xf, xr, NO_SQUARE) >= 0) return 1;
    // A skewer: the king had to step next to the target, which the checking rook or queen
    // still attacks, and a second check drives the king off. A black guard of the target
    // pinned against the king counts: once the king is driven off, the pin is gone.
    const unsigned char checker = grand->m_arBoard[m.to];
    unsigned char list[32];
    const bool skewer =
        grand->m_chWhiteKingChecker == NO_SQUARE && child.m_arBoard[reply.from] == BK &&
        reply.from != s && reply.to != m.to &&
        ((checker & PT_MASK) == PT_ROOK || (checker & PT_MASK) == PT_QUEEN) &&
        KingDistance(grand->m_posBlackKing, s) <= 1 &&
        ((m.to & 7) == (s & 7) || (m.to >> 3) == (s >> 3)) &&
        grand->IsSquareAttackedBy<TChessboard::INCL_PINNED, false, TChessboard::INCL_KING, TChessboard::EXCL_PINNED,
                                  TChessboard::EXCL_BATTERIES>((unsigned char)s, m.to) &&
        !grand->IsSquareAttackedByBlack3<TChessboard::EXCL_KING, TChessboard::INCL_PINNED, TChessboard::ONE_IS_ENOUGH,
                                         TChessboard::EXCL_BATTERIES>((char)(s & 7), (char)(s >> 3), list) &&
        grand->CanWhiteCompleteCheckOut((char)s, (char)m.to);
    return skewer ? 1 : -1;
}

// Whether White attacks s on the board with the black king's square bk emptied, by any piece
// and whatever pins, or s lies on the fifth rank (a pawn there may be taken en passant, a
// capture that does not attack its square): every capture on s needs one of the two.
bool MightBeWithinWhiteReach(const TChessboard& b, int s, int bk)
{
    if ((s >> 3) == 4) return true;
    const board_lines::TClearedSquare lifted(b.m_arBoard, bk);
    return b.IsSquareAttackedByWhite_DontUsePositions<true>((char)(s & 7), (char)(s >> 3));
}

// Whether the check m wins the black piece on s (worth v) whatever Black replies.
bool CheckWins(const TChessboard& b, const TMove& m, int s, int v)
{
    TChessboard local;
    TChessboard* child = CheckingChild(b, local, m);
    if (!child) return false;
    // The check takes the piece: it wins when Black cannot take back.
    if (m.to == s) return !BlackCouldTake(*child, s);
    // The king runs away and White cannot reach the piece: nothing is won. A piece off the
    // fifth rank that no white piece attacks with the king lifted is out of reach without the
    // capture test.
    const int bk = child->BlackKingSquare();
    bool reachable = false;
    if (MightBeWithinWhiteReach(*child, s, bk)) {
        TTakenOffWithChecks lifted(*child, bk);
        reachable = child->CouldWhiteCapture((char)(s & 7), (char)(s >> 3));
    }
    if (!reachable && child->AnyFreeAround<true, true>((unsigned char)(bk & 7), (unsigned char)(bk >> 3)))
        return false;
    const int vc = ValueOf(CapturedPiece(b, m));
    TMove replies[kSideMoves];
    const int n = child->FindMoves4BlackWhenChecked(replies);
    for (int i = 0; i < n; ++i)
        if (ReplyRefuted(*child, m, replies[i], s, v, vc) < 0) return false;
    return true;
}

}  // namespace

bool TChessboard::CanWhiteBishopOrRookCheckAdjacentPullingAwayFrom(char square) const
{
    const int s = (unsigned char)square, bk = BlackKingSquare();
    // A pawn check Black cannot take, after which no flight square lies next to s.
    TMove pawnChecks[8];
    const int n = CanWhitePawnCheck<true>(pawnChecks);
    for (int i = 0; i < n; ++i)
        if (!CouldBlackCaptureIfMove<false, 0, true>((char)pawnChecks[i].to, pawnChecks[i]) &&
            !AnyFreeAroundBlackKingAdjacentToIfMove(square, pawnChecks[i]))
            return true;
    // The square on the other side of the king.
    const int xf = 2 * (bk & 7) - (s & 7), xr = 2 * (bk >> 3) - (s >> 3);
    if (!OnBoard(xf, xr)) return false;
    const int x = Sq(xf, xr);
    if (m_arBoard[x] & WHITE) return false;
    // The bishops (s diagonal to the king) or rooks that can go there.
    unsigned char attackers[8];
    const bool diagonal = (s & 7) != (bk & 7) && (s >> 3) != (bk >> 3);
    const int m = diagonal ? GetWhiteBishopsAttacking<false>((unsigned char)x, attackers)
                           : WhiteRookAttacks<false>((char)xf, (char)xr, attackers);
    // One of them checks from there with a double check, or where Black cannot take it.
    for (int i = 0; i < m; ++i) {
        const int a = attackers[i] & ATTACKER_SQUARE;
        const TMove move{(unsigned char)a, (unsigned char)x, 0, 0};
        if (WillWhiteMoveBeDiscoveredCheck<false>(move)) return true;
        TTakenOffWithChecks off(*this, a);
        if (!CouldBlackCapture<false, 0, true>((char)xf, (char)xr)) return true;
    }
    return false;
}

template <bool Reserved, bool Fill>
unsigned char TChessboard::CanWhiteCheckOutAdvantageously(char square, TMove* out) const
{
    const int s = (unsigned char)square, bk = BlackKingSquare();
    int count = 0;
    // A pin that wins the piece comes first. In the list it stands as a null move on the
    //       target's square.
    if (Aligned(s, bk) && EmptyBetween(m_arBoard, s, bk) &&
        CanWhitePinAdvantageously<false, true>(square, out)) {
        if constexpr (!Fill) return 1;
        out[count++] = TMove{(unsigned char)s, (unsigned char)s, 0, 0};
    }
    // The check, Black's reply and White's capture or second check need three plies below
    // the node; with White to move (an odd count) this leaves out the last ply only. There the
    // piece could fall only past the search's horizon, and the trial would make Black's reply
    // on a position with no ply left, whose own tests would build their children at slot
    // 65535 of the node stack, far past its end. With Black to move no white check is
    // tried: it would be a move out of turn, and Black's replies would then be made on a
    // child that has White to move.
    if (!IsWhiteToMove() || m_nPliesLeft < 3) return (unsigned char)count;
    // Each check against every reply.
    TMove moves[kSideMoves];
    const int n = AllWhiteCheckingMoves(*this, moves);
    const int v = ValueOf(m_arBoard[s]);
    for (int i = 0; i < n; ++i) {
        if (!CheckWins(*this, moves[i], s, v)) continue;
        if constexpr (!Fill) return 1;
        out[count++] = moves[i];
    }
    return (unsigned char)count;
}

bool TChessboard::CanWhiteCompleteCheckOut(char keep, char checker) const
{
    TMove moves[kSideMoves];
    const int n = AllWhiteCheckingMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        if (moves[i].from == (unsigned char)checker) continue;
        TChessboard local;
        const TChessboard* child = CheckingChild(*this, local, moves[i]);
        if (!child || BlackCouldTake(*child, moves[i].to) ||
            BlackCouldTake(*child, (unsigned char)checker) ||
            child->AnyFreeAroundBlackKingAdjacentTo(keep))
            continue;
        return true;
    }
    return false;
}

namespace {

// Whether White has a bishop on a square of the colour of `square`.
bool WhiteBishopOnColourOf(const TChessboard& b, int square)
{
    unsigned char bishops[16];
    const int n = WhiteSquaresOf(b, WB, bishops);
    for (int i = 0; i < n; ++i)
        if (SquareColor(bishops[i]) == SquareColor(square)) return true;
    return false;
}

// The pin by a white piece w standing on t between the pinned piece on s and a white line
// piece behind it: one of w's legal moves off the line wins the piece.
bool UnmaskingWins(const TChessboard& b, int s, int t, bool straight)
{
    const int q = FirstOccupied(b.m_arBoard, t & 7, t >> 3, Sgn((t & 7) - (s & 7)),
                                Sgn((t >> 3) - (s >> 3)));
    if (q < 0) return false;
    const unsigned char mask = (unsigned char)(WHITE | (straight ? PT_ROOK : PT_BISHOP));
    if ((b.m_arBoard[q] & mask) != mask) return false;
    TMove moves[32];
    int n = b.FindMoves4WhiteByIndex<false, false>((unsigned char)t, moves);
    n = b.FilterOutIllegalWhiteMoves(moves, (unsigned char)n);
    const bool cheap = ValueOf(b.m_arBoard[s]) <= 3;
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        if (m.to == s || TChessboard::IsSquareBetween(m.to, (unsigned char)q, (unsigned char)s))
            continue;
        if (b.CanBlackBlockAttackOnAfter<(char)0>((unsigned char)s, m)) continue;
        if (cheap) {
            const char d = b.WillWhiteMoveBeDiscoveredAttackOn<true>(m, (signed char)s);
            if (b.CouldBlackCaptureIfMoveAndTakeOff<false, 0, false>((char)(s & 7), (char)(s >> 3),
                                                                     m, d))
                continue;
        }
        return true;
    }
    return false;
}

}  // namespace

template <bool Reserved1, bool Reserved2>
unsigned char TChessboard::CanWhitePinAdvantageously(char square, TMove*) const
{
    const int s = (unsigned char)square, bk = BlackKingSquare();
    const unsigned char target = m_arBoard[s];
    const bool straight = (s & 7) == (bk & 7) || (s >> 3) == (bk >> 3);
    // Quick answers.
    if (straight) {
        if (target == BR || (!m_arPieceCount[PC_WR] && !m_arPieceCount[PC_WQ])) return 0;
    } else {
        if (target == BB || (!m_arPieceCount[PC_WB] && !m_arPieceCount[PC_WQ])) return 0;
        if (!m_arPieceCount[PC_WQ] && !WhiteBishopOnColourOf(*this, bk)) return 0;
    }
    const int dx = Sgn((s & 7) - (bk & 7)), dy = Sgn((s >> 3) - (bk >> 3));
    const bool cheap = ValueOf(target) <= 3;
    // The squares behind the piece, away from its king.
    for (int tf = (s & 7) + dx, tr = (s >> 3) + dy; OnBoard(tf, tr); tf += dx, tr += dy) {
        const int t = Sq(tf, tr);
        const unsigned char occupant = m_arBoard[t];
        // A white piece stands there: it steps off and unmasks a line piece behind it.
        if (occupant & WHITE) return UnmaskingWins(*this, s, t, straight) ? 1 : 0;
        // A white line piece comes onto the line.
        unsigned char pinners[16];
        int n = straight ? IsSquareAttackedByWhiteRook<EXCL_PINNED, ALL_ATTACKERS>((char)tf, (char)tr, pinners)
                         : IsSquareAttackedByWhiteBishop<EXCL_PINNED, ALL_ATTACKERS>((char)tf, (char)tr, pinners);
        n += IsSquareAttackedByWhiteQueen<EXCL_PINNED, ALL_ATTACKERS>((char)tf, (char)tr, pinners + n);
        const unsigned char fail = occupant ? 2 : 0;  // 2: answer 0, 0: try the next square
        if (!n) {
            if (occupant) return 0;
            continue;
        }
        const int a = pinners[0] & ATTACKER_SQUARE;
        const TMove m{(unsigned char)a, (unsigned char)t, 0, 0};
        auto judged = [&]() -> unsigned char {
            unsigned char list[32];
            // Black's guard of the square.
            bool counted = false;
            if (n == 1 && target == BQ) {
                const int w = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                       INCL_BATTERIES>((char)tf, (char)tr, list);
                if (w < 2) return fail;
                if (w == 2 && (list[0] & ATTACKER_SQUARE) == WhiteKingSquare()) {
                    if (IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                 INCL_BATTERIES>((char)tf, (char)tr, list) != 1)
                        return fail;
                    counted = true;
                }
            }
            if (!counted) {
                const int guards = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                            INCL_BATTERIES>((char)tf, (char)tr, list);
                if (guards > (target == BQ ? 1 : 0)) return fail;
            }
            // The pinning move is legal.
            if (m_chWhiteKingChecker != NO_SQUARE ? IsWhiteKingCheckedIfMove((signed char)a, (signed char)t)
                                                   : WhitePinnedFor(*this, a, t))
                return fail;
            // The block test: Black cannot put a defended piece between.
            auto blockTest = [&]() -> unsigned char {
                return CanBlackBlockAttackOnAfter<(char)1>((unsigned char)s, m) ? fail : 1;
            };
            if (!cheap) return blockTest();
            // A cheap piece: nothing of Black's may guard it once the pinner has left.
            {
                TTakenOffWithChecks lifted(*this, a);
                if (CouldBlackCapture<false, 0, false>((char)(s & 7), (char)(s >> 3))) return fail;
            }
            TMove defences[kSideMoves];
            if (CanWhitePawnAttackNotBetween<true>((unsigned char)s, (unsigned char)t, (unsigned char)bk)) {
                const int l = CanBlackAttackIfMove<FILL_MOVES, 0, true, true, true, false>(
                    (unsigned char)s, (signed char)a, (signed char)t, defences);
                if (!l) return blockTest();
                TChessboard local;
                TChessboard* child = MakeChildCopy(local);
                TMove made = m;
                if (!child->MakeWhiteMove<0, false, false>(made)) return blockTest();
                for (int i = 0; i < l; ++i) {
                    const TMove& d = defences[i];
                    if (!child->CanWhitePawnAttackNotBetweenIfMove<true>(
                            (unsigned char)s, (unsigned char)t, (unsigned char)bk, d))
                        return fail;
                    if (!IsSquareBetween(d.to, (unsigned char)t, (unsigned char)bk)) continue;
                    if ((bk >> 3) <= tr || KingDistance(d.to, t) <= 1) return fail;
                    if (straight) continue;
                    const int y = (d.to >> 3) > tr ? d.to + StepTowards(d.to, t) : t + StepTowards(t, d.to);
                    if (!child->CanWhitePawnMoveTo<true>((char)y) ||
                        child->CanBlackPieceCheckIfMove<false, true>(square,
                                                                     child->GetMoveByWhitePawnTo((char)y)))
                        return fail;
                }
                return blockTest();
            }
            const int l = CanBlackAttackIfMove<FILL_MOVES, 1, true, false, false, false>(
                (unsigned char)s, (signed char)a, (signed char)t, defences);
            if (l > 1) return fail;
            if (l == 1) {
                TMove d = defences[0];
                if (m_arBoard[d.from] != BK) return fail;
                if (Aligned(d.to, t) &&
                    !CanWhiteSafelyAttackIfTakeOffAndMove<true>((char)(s & 7), (char)(s >> 3),
                                                                (unsigned char)a, d))
                    return fail;
            }
            return blockTest();
        };
        const unsigned char verdict = judged();
        if (verdict == 1) return 1;
        if (verdict == 2) return 0;
    }
    return 0;
}

template <bool NoDefenders>
bool TChessboard::CanWhiteQueenCheckOut(unsigned char file, unsigned char rank) const
{
    // White's only queen.
    if (m_arPieceCount[PC_WQ] != 1) return false;
    unsigned char queens[2];
    const int found = WhiteSquaresOf(*this, WQ, queens);
    // Off a valid list the scan's answer is kept in the queen's slot, the one write this
    // query makes to the node; the valid flag stays as it is.
    if (!m_bWhiteFigureSquaresValid)
        const_cast<TChessboard*>(this)->m_arWhiteFigureSquares[WFS_QUEEN] = found ? queens[0] : NO_SQUARE;
    if (!found) return false;
    const int queen = queens[0], t = Sq(file, rank), bk = BlackKingSquare();
    // Her legal checks.
    TMove moves[kSideMoves];
    const int n = FilterOutIllegalWhiteMoves(moves, (unsigned char)(FindMovesThatCheck<true>(moves, (unsigned char)queen) - moves));
    unsigned char list[32];
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const int e = m.to;
        TChessboard local;
        // A check on the target itself decides.
        if (e == t) {
            TChessboard* child = MakeChildCopy(local);
            TMove made = m;
            if (!child->MakeWhiteMove<0, false, false>(made)) return false;
            if (child->IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                    (char)file, (char)rank, list))
                return false;
            if (KingDistance(t, bk) != 1) return true;
            return child->IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH,
                                                   EXCL_BATTERIES>((char)file, (char)rank, list) != 0;
        }
        // A check from a square that also sees the target.
        if (!Aligned(e, t) || !EmptyBetween(m_arBoard, e, t) || !Aligned(e, bk) ||
            !EmptyBetween(m_arBoard, e, bk) || WhitePinnedFor(*this, queen, e))
            continue;
        TChessboard* child = MakeChildCopy(local);
        TMove made = m;
        if (!child->MakeWhiteMove<0, false, false>(made)) continue;
        const char ef = (char)(e & 7), er = (char)(e >> 3);
        if (child->IsSquareAttackedByBlack<false>(ef, er)) continue;
        if (KingDistance(e, bk) == 1 && !child->IsSquareAttackedByWhite<true>(ef, er)) continue;
        // The target must be free of every black defender.
        if (NoDefenders && child->IsSquareAttackedByBlack<true>((char)file, (char)rank)) continue;
        // The king cannot come to defend it.
        const int k = KingDistance(t, bk);
        if (k > 2) return true;
        if (k == 2) {
            TCustomSetOfSquares<23> between;
            GetSquaresInBetween((unsigned char)t, (unsigned char)bk, between);
            bool covered = true;
            for (int j = 0; j < between.m_nCount && covered; ++j)
                covered = child->IsSquareAttackedByWhite<true>((char)(between.m_arSquares[j] & 7),
                                                               (char)(between.m_arSquares[j] >> 3));
            if (covered) return true;
        }
    }
    return false;
}

bool TChessboard::CanWhiteQueenSafelyCheckAdjacent(char square) const
{
    const unsigned char s = (unsigned char)square;
    if (s > 63 || !(m_arBoard[s] & WHITE)) return false;
    TMove moves[kSideMoves];
    const int n = FilterOutIllegalWhiteMoves(moves, (unsigned char)(FindMovesThatCheck<true>(moves, s) - moves));
    unsigned char list[32];
    for (int i = 0; i < n; ++i) {
        const int d = moves[i].to;
        if (KingDistance(m_posBlackKing, d) != 1) continue;
        TLiftedByte lifted(*this, s);
        const char df = (char)(d & 7), dr = (char)(d >> 3);
        if (IsSquareAttackedByWhite_DontUsePositions<true>(df, dr) &&
            !IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(df, dr, list))
            return true;
    }
    return false;
}

template unsigned char TChessboard::CanWhiteCheckOutAdvantageously<true, false>(char, TMove*) const;
template unsigned char TChessboard::CanWhiteCheckOutAdvantageously<true, true>(char, TMove*) const;
template unsigned char TChessboard::CanWhitePinAdvantageously<false, true>(char, TMove*) const;
template bool TChessboard::CanWhiteQueenCheckOut<false>(unsigned char, unsigned char) const;
template bool TChessboard::CanWhiteQueenCheckOut<true>(unsigned char, unsigned char) const;
