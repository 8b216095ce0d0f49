// Attacks that survive a move or come back: Black's attack on a square after any white move,
// black moves that come to attack two squares, the white queen's second attack that keeps the
// first, White's safe attack with a piece taken away, a block of the queen's line, and whether
// Black can hold both squares of a white king's fork.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether White could take on the square once the black piece on `from` has left it for
// there: the piece is lifted with the check states following it.
bool WhiteTakesOnArrival(const TChessboard& b, int from, int to)
{
    TTakenOffWithChecks lifted(b, from);
    return b.CouldWhiteCapture((char)(to & 7), (char)(to >> 3));
}

bool IsPromotionSquare(const TChessboard& b, int s)
{
    return (s >> 3) == 7 && !(b.m_arBoard[s] & BLACK) && b.m_arBoard[s - 8] == WP;
}

}  // namespace

bool TChessboard::CanBlackAttackAfterAnyWhiteMove(signed char square) const
{
    const int s = (unsigned char)square;
    const char f = (char)(s & 7), r = (char)(s >> 3);
    // Black must still have a move.
    if (m_nPliesLeft < 2) return false;
    // White's moves.
    TMove moves[kSideMoves];
    const int n = WhiteMovesForReplies(*this, moves);
    // After each legal one Black attacks the square or can come to attack it.
    return !AnyWhiteMovePicked(*this, moves, n, [f, r](TChessboard& child, int) {
        unsigned char list[1];
        return !child.IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                   f, r, list) &&
               !child.CanBlackAttack<ANSWER_ONLY, 0, false, false, false>(f, r, nullptr, -1);
    });
}

template <bool Reserved>
unsigned char TChessboard::CanBlackAttackBoth(signed char a, signed char b, TMove* out) const
{
    int n = 0;
    TMove moves[250];
    // The safe moves of pieces that come to attack one square and then see the other.
    for (int pass = 0; pass < 2; ++pass) {
        const int first = (unsigned char)(pass ? b : a), second = (unsigned char)(pass ? a : b);
        const int count = CanBlackAttack<FILL_MOVES, 2, true, true, true>(
            (char)(first & 7), (char)(first >> 3), moves, (signed char)second);
        for (int i = 0; i < count; ++i)
            if (WouldBlackAttackIfMove((signed char)second, moves[i])) out[n++] = moves[i];
    }
    return (unsigned char)n;
}

bool TChessboard::CanWhiteQueenSafelyAttackKeepingAttackOn(signed char queen, signed char target,
                                                           signed char keep) const
{
    const int q = (unsigned char)queen, t = (unsigned char)target, k = (unsigned char)keep;
    const int qf = q & 7, qr = q >> 3, tf = t & 7, tr = t >> 3;
    // A queen that does not see the kept square has no attack on it to keep. Callers that try
    // every white queen can name one off the kept square's lines, and the walk towards the kept
    // square below would then never meet it and run off the board.
    if (q != k && (!AreAligned(qf, qr, k & 7, k >> 3) || !IsPathClear(m_arBoard, qf, qr, k & 7, k >> 3)))
        return false;
    // The target itself is no destination: standing on it, the queen no longer attacks it.
    auto accepted = [&](int d) {
        if (d == t || !AreAligned(d & 7, d >> 3, tf, tr) ||
            !IsPathClear(m_arBoard, d & 7, d >> 3, tf, tr))
            return false;
        const TMove move{(unsigned char)q, (unsigned char)d, 0, 0};
        return !IsSquareAttackedByBlackIfMove<true>((char)(d & 7), (char)(d >> 3), move);
    };
    const int kdx = Sgn((k & 7) - qf), kdy = Sgn((k >> 3) - qr);
    // Towards the kept square.
    for (int d = q + kdx + 8 * kdy; d != k; d += kdx + 8 * kdy)
        if (accepted(d)) return true;
    // Away from it, then the other directions, staying on a line with the kept square.
    auto walk = [&](int dx, int dy, bool keepLine) {
        for (int f = qf + dx, r = qr + dy; OnBoard(f, r); f += dx, r += dy) {
            const int d = Sq(f, r);
            if (m_arBoard[d] & WHITE) break;
            const bool keeps = !keepLine || (AreAligned(f, r, k & 7, k >> 3) &&
                                             IsPathClear(m_arBoard, f, r, k & 7, k >> 3));
            if (keeps && accepted(d)) return true;
            if (m_arBoard[d]) break;
        }
        return false;
    };
    if (walk(-kdx, -kdy, false)) return true;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if ((!dx && !dy) || (dx == kdx && dy == kdy) || (dx == -kdx && dy == -kdy)) continue;
            if (walk(dx, dy, true)) return true;
        }
    return false;
}

template <bool Reserved>
bool TChessboard::CanWhiteSafelyAttackIfTakeOff(signed char file, signed char rank,
                                                signed char square) const
{
    const int t = Sq(file, rank), x = (unsigned char)square;
    auto attack = [&]() {
        // The attacking moves of every white piece but the king and a piece on the target.
        TMove moves[250];
        int n = 0;
        for (int q = 0; q < 64; ++q) {
            const unsigned char p = m_arBoard[q];
            if (!(p & WHITE) || p == WK || q == t || !WhitePieceMayMove(*this, q)) continue;
            n += CanWhitePieceAttack<true, false>((char)(q & 7), (char)(q >> 3), (char)file,
                                                  (char)rank, moves + n);
        }
        // One whose destination Black cannot take on.
        for (int i = 0; i < n; ++i) {
            TTakenOffWithChecks lifted(*this, moves[i].from);
            if (!CouldBlackCapture<false, 0, false>((char)(moves[i].to & 7),
                                                    (char)(moves[i].to >> 3)))
                return true;
        }
        return false;
    };
    // The piece is away for the whole question.
    if (!m_arBoard[x]) return attack();
    TTakenOff away(*this, x);
    return attack();
}

bool TChessboard::CanWhiteQueensAttackOnBeBlocked(signed char square) const
{
    const int s = (unsigned char)square;
    // The white queen, Black not in check.
    if (m_chBlackKingChecker != NO_SQUARE || !m_arPieceCount[PC_WQ]) return false;
    unsigned char queens[2];
    if (!WhiteSquaresOf(*this, WQ, queens) || queens[0] == s) return false;
    const int q = queens[0];
    // The queen must attack the square.
    if (!SeesAlong(m_arBoard, q, s)) return false;
    // A black piece put between them.
    return CanBlackMoveInBetween<true, false, true>((char)s, (char)q, nullptr) != 0;
}

bool TChessboard::CanBlackRegainControlOnSquares(unsigned char count,
                                                 const unsigned char* squares) const
{
    // Exactly two squares: figures first, promotion squares after.
    if (count != 2) return false;
    int figures[2], promotions[2], nf = 0, np = 0;
    for (int i = 0; i < 2; ++i) {
        if (IsPromotionSquare(*this, squares[i])) promotions[np++] = squares[i];
        else figures[nf++] = squares[i];
    }
    // Two promotion squares cannot both be held.
    if (nf == 0) return false;
    if (nf == 1) {
        // A figure and a promotion square.
        const int a = figures[0], p = promotions[0], w = p - 8;
        // The figure checks safely.
        if (CanBlackPieceCheck<false, true>((char)a)) return true;
        // Black wins the white pawn below the promotion square.
        unsigned char list[32];
        const char wf = (char)(w & 7), wr = (char)(w >> 3);
        if (!WhitePawnAttacks(wf, wr) &&
            !IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(wf, wr,
                                                                                          list) &&
            (KingDistance(m_posWhiteKing, w) >= 2 ||
             IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                 wf, wr, list) >= 2)) {
            TMove onto[64];
            const int n = FindMoves4BlackOn<true, true>((signed char)w, onto);
            for (int i = 0; i < n; ++i)
                if (onto[i].from == a ||
                    IsSquareAttackedByBlackIfMove<true>((char)(a & 7), (char)(a >> 3), onto[i]))
                    return true;
        }
        // A safe move that comes to attack both.
        TMove both[250];
        const int m = CanBlackAttackBoth<true>((signed char)a, (signed char)p, both);
        for (int i = 0; i < m; ++i)
            if (!WhiteTakesOnArrival(*this, both[i].from, both[i].to)) return true;
        // A safe check that would also cover the figure.
        TMove checks[kSideMoves];
        const int c = FindMovesThatCheck4Black<true>(checks);
        for (int i = 0; i < c; ++i) {
            if (WhiteTakesOnArrival(*this, checks[i].from, checks[i].to)) continue;
            TLiftedByte king(*this, WhiteKingSquare());
            if (WouldBlackAttackIfMove((signed char)a, checks[i])) return true;
        }
        return false;
    }
    // Two figures: one comes to cover the other, or a move covers both.
    const int a = figures[0], b = figures[1];
    TMove moves[250];
    for (int pass = 0; pass < 3; ++pass) {
        int n;
        if (pass == 0) n = CanBlackPieceAttack<true, true, false>((unsigned char)a, (unsigned char)b, moves);
        else if (pass == 1) n = CanBlackPieceAttack<true, true, false>((unsigned char)b, (unsigned char)a, moves);
        else n = CanBlackAttackBoth<true>((signed char)a, (signed char)b, moves);
        for (int i = 0; i < n; ++i)
            if (!WhiteTakesOnArrival(*this, moves[i].from, moves[i].to)) return true;
    }
    return false;
}

bool TChessboard::CanBlackRegainControlOnSquaresIfMove(unsigned char count,
                                                       const unsigned char* squares,
                                                       TMove move) const
{
    THypotheticalMove played(*this, move);
    const TChessboard& b = played.Board();
    if (b.IsSquareAttackedByWhite<true>(b.m_posBlackKing.x, b.m_posBlackKing.y)) return false;
    return b.CanBlackRegainControlOnSquares(count, squares);
}

template bool TChessboard::CanWhiteSafelyAttackIfTakeOff<false>(signed char, signed char,
                                                                signed char) const;
template unsigned char TChessboard::CanBlackAttackBoth<true>(signed char, signed char,
                                                             TMove*) const;

template <bool Reserved>
bool TChessboard::WillPieceStayAttackedAfterCheckingWhiteMove(signed char square,
                                                              const TMove& move) const
{
    const int s = (unsigned char)square, d = move.to;
    const char sf = (char)(s & 7), sr = (char)(s >> 3), df = (char)(d & 7), dr = (char)(d >> 3);
    // The checking move on a copy.
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove checking = move;
    if (!child->MakeWhiteMove<0, false, false>(checking)) return false;
    const unsigned char checker = child->m_arBoard[d];
    // The square attacked, the checking piece not taken by a black piece other than the
    //       king, and next to the black king defended.
    if (!child->IsSquareAttackedByWhite<true>(sf, sr)) return false;
    if (child->IsSquareAttackedByBlack<false>(df, dr)) return false;
    if (KingDistance(child->m_posBlackKing, d) == 1 &&
        !child->IsSquareAttackedByWhite<true>(df, dr))
        return false;
    // Every legal reply must leave the square attacked and undefended.
    TMove replies[kSideMoves];
    const int n = child->FindMoves4BlackWhenChecked(replies);
    return SweepBlackReplies(*child, replies, n, [&](TChessboard& grand, int) {
               // The checking piece taken: White must attack the square without it.
               if (grand.m_arBoard[d] != checker && !grand.IsSquareAttackedByWhite<true>(sf, sr))
                   return true;
               if (move.from == s && grand.IsSquareAttackedByBlack<true>(df, dr)) return true;
               if (grand.IsSquareAttackedByBlack<false>(sf, sr)) return true;
               return KingDistance(grand.m_posBlackKing, s) == 1 &&
                      !grand.IsSquareAttackedByWhite<true>(sf, sr);
           }) == TReplySweep::Exhausted;
}

template bool TChessboard::WillPieceStayAttackedAfterCheckingWhiteMove<true>(signed char,
                                                                           const TMove&) const;
