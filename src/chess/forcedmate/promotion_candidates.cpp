// Promotion candidates of the forced-mate search: promotions, near promotions that keep a
// threat, pawn moves that prepare a safe promotion with check, and answers to a check.
#include "chess/forcedmate/forcedmate_impl.h"

using namespace forced_mate;
using namespace board_lines;

namespace {

// Whether the pawn move breaks a pin: the pawn stands pinned against its king and the move
// leaves the pin line (a push along the king's file or a capture along the pin diagonal
// keeps it).
bool BreaksPin(const TChessboard& b, int from, int to)
{
    const int king = b.WhiteKingSquare();
    if (!Aligned(from, king)) return false;
    if (StaysOnLine(from, to, king)) return false;
    return b.InternalIsWhitePinned((char)(from & 7), (char)(from >> 3), (char)(to & 7), (char)(to >> 3));
}

bool IsBlackNonKing(unsigned char p) { return (p & BLACK) && (p & PT_MASK) != PT_KING; }

// A square White can use: no black piece but the king attacks it, and when the black king
// stands next to it a white piece defends it.
bool IsSafeSquare(const TChessboard& b, int sq)
{
    unsigned char list[16];
    if (b.IsSquareAttackedByBlack3<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED, TChessboard::ONE_IS_ENOUGH,
                                   TChessboard::EXCL_BATTERIES>((char)(sq & 7), (char)(sq >> 3), list))
        return false;
    if (KingDistance(sq, b.BlackKingSquare()) != 1) return true;
    return b.IsSquareAttackedByWhite3<TChessboard::INCL_KING, TChessboard::INCL_PINNED, TChessboard::ONE_IS_ENOUGH,
                                      TChessboard::EXCL_BATTERIES>((char)(sq & 7), (char)(sq >> 3), list) != 0;
}

// Whether a queen on the square would check the black king over empty squares, and the
// square is safe (judged on the board as it stands).
bool QueenChecksSafelyOn(const TChessboard& b, int sq)
{
    const int king = b.BlackKingSquare();
    return Aligned(sq, king) && EmptyBetween(b.m_arBoard, sq, king) && IsSafeSquare(b, sq);
}

// The promotion squares of a pawn on `from` (seventh rank): push when empty, captures of
// black pieces other than the king. Returns their number.
int PromotionTargets(const TChessboard& b, int from, int* targets)
{
    int k = 0;
    if (!b.m_arBoard[from + 8]) targets[k++] = from + 8;
    if ((from & 7) > 0 && IsBlackNonKing(b.m_arBoard[from + 7])) targets[k++] = from + 7;
    if ((from & 7) < 7 && IsBlackNonKing(b.m_arBoard[from + 9])) targets[k++] = from + 9;
    return k;
}

// Squares a black queen on sq can go to, pins and checks ignored.
int QueenMobility(const TChessboard& b, int sq)
{
    static constexpr int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    int count = 0;
    for (const auto& d : dirs) {
        for (int f = (sq & 7) + d[0], r = (sq >> 3) + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
            const unsigned char p = b.m_arBoard[r * 8 + f];
            if (!p) {
                ++count;
                continue;
            }
            if (p & WHITE) ++count;
            break;
        }
    }
    return count;
}

}  // namespace

template <signed char chReserved1>
unsigned char TChessboard::AppendPromotionsToQueen(unsigned char n, TMove* moves, unsigned char capacity) const
{
    if (m_chWhiteKingChecker == 64) return n;
    const int checker = m_chWhiteKingChecker, king = WhiteKingSquare();
    for (int sq = 48; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        int targets[3];
        const int k = PromotionTargets(*this, sq, targets);
        for (int i = 0; i < k; ++i) {
            const int t = targets[i];
            if (BreaksPin(*this, sq, t)) continue;
            if (checker != NO_SQUARE) {
                const bool takes = t == checker;
                const int lo = std::min(king & 7, checker & 7), hi = std::max(king & 7, checker & 7);
                const bool blocks = checker >= 56 && king >= 56 && (t & 7) > lo && (t & 7) < hi;
                if (!takes && !blocks) continue;
            }
            unsigned char attackers[16];
            const int a = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                (char)(t & 7), (char)(t >> 3), attackers);
            bool cornered = false;
            for (int j = 0; j < a && !cornered; ++j) {
                const int from = attackers[j] & ATTACKER_SQUARE;
                cornered = m_arBoard[from] == BQ && QueenMobility(*this, from) < 3;
            }
            if (cornered) continue;
            const TMove m{(unsigned char)sq, (unsigned char)t, PT_QUEEN, 0};
            if (!InList(moves, n, m) && !Push(moves, n, capacity, m)) return n;
        }
    }
    return n;
}

template <unsigned char nThreatLevel>
unsigned char TChessboard::AppendPromosAndNearPromosIfThreatSureInNextMove(unsigned char n, TMove* moves,
                                                                           unsigned char capacity) const
{
    if (m_nPliesLeft < 4) return n;
    TMove collected[48];
    int c = 0;
    for (int sq = 40; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        int targets[3], k = 0;
        if (!m_arBoard[sq + 8]) targets[k++] = sq + 8;
        if ((sq & 7) > 0 && IsBlackNonKing(m_arBoard[sq + 7])) targets[k++] = sq + 7;
        if ((sq & 7) < 7 && IsBlackNonKing(m_arBoard[sq + 9])) targets[k++] = sq + 9;
        for (int i = 0; i < k; ++i) {
            const int t = targets[i];
            if (BreaksPin(*this, sq, t)) continue;
            if (sq >= 48) {
                collected[c++] = TMove{(unsigned char)sq, (unsigned char)t, PT_QUEEN, 0};
                continue;
            }
            const int next = t + 8;
            if (m_arBoard[next]) continue;
            TClearedSquare lifted(m_arBoard, sq);
            if (!IsSquareAttackedByBlack<false>((char)(next & 7), (char)(next >> 3)))
                collected[c++] = TMove{(unsigned char)sq, (unsigned char)t, 0, 0};
        }
    }
    const unsigned char present = n;
    for (int i = 0; i < c && n < capacity; ++i) {
        TMove m = collected[i];
        if (present && InList(moves, present, m)) continue;
        TChessboard* child = TryWhiteMove(*this, m);
        if (child && child->IsThereADirectThreatAfterEveryBlackMove<nThreatLevel>()) moves[n++] = m;
    }
    return n;
}

unsigned char TChessboard::AppendMovesThatThreatSafePromotionToQueenWithCheck(unsigned char n, TMove* moves,
                                                                             unsigned char capacity) const
{
    const int checker = m_chWhiteKingChecker;
    const unsigned char present = n;
    for (int sq = 40; sq < 48; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        int firsts[3], k = 0;
        if (!m_arBoard[sq + 8] && checker == NO_SQUARE) firsts[k++] = sq + 8;
        if ((sq & 7) > 0 && IsBlackNonKing(m_arBoard[sq + 7]) && (checker == NO_SQUARE || checker == sq + 7))
            firsts[k++] = sq + 7;
        if ((sq & 7) < 7 && IsBlackNonKing(m_arBoard[sq + 9]) && (checker == NO_SQUARE || checker == sq + 9))
            firsts[k++] = sq + 9;
        for (int i = 0; i < k; ++i) {
            const int t = firsts[i];
            if (BreaksPin(*this, sq, t)) continue;
            // The pawn (and below, the piece it takes) is lifted by clearing its board byte, not
            // by taking it off with the lists' bookkeeping: the attack and safety tests below read
            // the board bytes and the kings' squares only, and neither lifted piece is a king, so
            // they answer as on a board with the piece taken off.
            TClearedSquare lifted(m_arBoard, sq);
            if (!IsSafeSquare(*this, t)) continue;
            int promos[3], q = 0;
            if (!m_arBoard[t + 8]) promos[q++] = t + 8;
            if ((t & 7) > 0 && IsBlackNonKing(m_arBoard[t + 7])) promos[q++] = t + 7;
            if ((t & 7) < 7 && IsBlackNonKing(m_arBoard[t + 9])) promos[q++] = t + 9;
            bool qualifies = false;
            {
                const bool capture = t != sq + 8;
                const unsigned char saved = m_arBoard[t];
                if (capture) const_cast<unsigned char*>(m_arBoard)[t] = 0;
                for (int j = 0; j < q && !qualifies; ++j) qualifies = QueenChecksSafelyOn(*this, promos[j]);
                if (capture) const_cast<unsigned char*>(m_arBoard)[t] = saved;
            }
            if (!qualifies) continue;
            const TMove m{(unsigned char)sq, (unsigned char)t, 0, 0};
            if (present && InList(moves, present, m)) continue;
            if (!Push(moves, n, capacity, m)) return n;
        }
    }
    return n;
}

unsigned char TChessboard::AppendDefencesThatCheckOrThreatSafePromotionWithCheck(unsigned char n, TMove* moves,
                                                                                unsigned char capacity) const
{
    TMove replies[SIDE_MOVES];
    const int total = FindMoves4WhiteWhenChecked(replies);
    const unsigned char present = n;
    for (int i = 0; i < total && n < capacity; ++i) {
        TMove m = replies[i];
        if (present && InList(moves, present, m)) continue;
        TChessboard* child = TryWhiteMove(*this, m);
        if (!child) continue;
        // Black's pass needs a ply for White's promotion after it: with one ply left the pass
        // node's unsigned ply count would wrap, and a reply that does not check cannot mate.
        if (child->m_chBlackKingChecker != NO_SQUARE ||
            (child->m_nPliesLeft >= 2 && BlackPass(*child)->CanWhitePromoteSafelyWithCheck()))
            moves[n++] = m;
    }
    return n;
}

template unsigned char TChessboard::AppendPromotionsToQueen<-1>(unsigned char, TMove*, unsigned char) const;
#define FFM_PROMO_FORM(L)                                                                                     \
    template unsigned char TChessboard::AppendPromosAndNearPromosIfThreatSureInNextMove<L>(unsigned char, TMove*, \
                                                                                          unsigned char) const;
FFM_PROMO_FORM(0)
FFM_PROMO_FORM(1)
FFM_PROMO_FORM(2)
FFM_PROMO_FORM(3)
FFM_PROMO_FORM(4)
FFM_PROMO_FORM(5)
FFM_PROMO_FORM(6)
#undef FFM_PROMO_FORM
