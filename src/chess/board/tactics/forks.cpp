// Forks: a safe black move that attacks two white targets none of which has counterplay, and
// a white king's step next to two black figures (or a promotion square it supports) that
// Black cannot both hold.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

bool SameMove(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to &&
           (a.promotion & PT_MASK) == (b.promotion & PT_MASK);
}

}  // namespace

template <bool Reserved>
signed char TChessboard::IsSafeForkByBlackPiecePossible(signed char square) const
{
    const int s = (unsigned char)square;
    const unsigned char* c = m_arPieceCount;
    // Nothing to fork but the king.
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] <= 0) return -1;
    // Pawns further up the board have their own test.
    if (s >= 16 && IsBlackPawnCode(m_arBoard[s]))
        return IsSafeForkByBlackPawnPossible((char)s);
    // The targets: undefended white figures Black cannot take yet, then the white king.
    char figures[16];
    const int nf = GetWhiteFigures<-1>(figures);
    unsigned char targets[17];
    int nt = 0;
    for (int i = 0; i < nf; ++i) {
        const int t = (unsigned char)figures[i];
        const char tf = (char)(t & 7), tr = (char)(t >> 3);
        if (CouldWhiteCapture(tf, tr) || CouldBlackCapture<false, 0, false>(tf, tr)) continue;
        bool seen = false;
        for (int j = 0; j < nt; ++j) seen = seen || targets[j] == t;
        if (!seen) targets[nt++] = (unsigned char)t;
    }
    targets[nt++] = WhiteKingSquare();
    if (nt < 2) return -1;
    // The moves that come to attack each target; one that attacks two of them.
    TMove moves[250];
    int n = 0;
    for (int k = 0; k < nt; ++k) {
        const int t = targets[k];
        // One piece has at most 64 attacking moves; with less room left in the list of 250
        // the later targets are not listed, so the list never overflows.
        if (n + 64 > 250) break;
        if (IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                (unsigned char)t, (unsigned char)s))
            continue;
        // The new moves, kept when Black may consider them safe.
        const int start = n;
        const int added = CanBlackPieceAttack<true, false, false>((unsigned char)s,
                                                                  (unsigned char)t, moves + n);
        for (int i = start; i < start + added; ++i)
            if (CanBlackMoveBeConsideredSafe(moves[i])) moves[n++] = moves[i];
        // A new move among the earlier ones attacks two targets.
        if (k == 0 || start == 0 || n == start) continue;
        for (int i = start; i < n; ++i) {
            bool earlier = false;
            for (int j = 0; j < start && !earlier; ++j) earlier = SameMove(moves[j], moves[i]);
            if (!earlier) continue;
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove move = moves[i];
            if (child->MakeBlackMove<0, false, false>(move, false) == 0) continue;
            // Counterplay of any target: a safe check, a trade for its own kind, a gain. A
            // target square that no longer holds its white piece is skipped, as the tests ask
            // about the white piece on it; no legal candidate empties one, since the targets are
            // figures Black cannot capture and the white king.
            bool counterplay = false;
            for (int j = 0; j < nt && !counterplay; ++j) {
                const int q = targets[j];
                if (!(child->m_arBoard[q] & WHITE)) continue;
                counterplay =
                    child->CanWhiteSafelyCheck<false, false, false, 1, false, true, false>(
                        (unsigned char)q, nullptr) != 0 ||
                    child->CanWhitePieceCaptureEqual((char)q) ||
                    child->CanWhitePieceCaptureAdvantageously<false>((char)q);
            }
            if (!counterplay) return (signed char)moves[i].to;
        }
    }
    return -1;
}

bool TChessboard::IsForkByWhiteKingPossible() const
{
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r) || (m_arBoard[Sq(f, r)] & WHITE)) continue;
            bool attacked;
            {
                TLiftedByte king(*this, WhiteKingSquare());
                attacked = IsSquareAttackedByBlack<true>((char)f, (char)r);
            }
            if (!attacked && WouldBeForkByWhiteKing<true>((signed char)f, (signed char)r))
                return true;
        }
    return false;
}

template <bool Reserved>
bool TChessboard::WouldBeForkByWhiteKing(signed char file, signed char rank) const
{
    const int k = Sq(file, rank), home = WhiteKingSquare();
    unsigned char recorded[8];
    int n = 0;
    // Undefended black figures out of the king's present reach, and promotion squares covered
    // by one black piece only. The king is imagined on k while it still stands on its own
    // square: it is lifted for each attack test alone, so that its square, a neighbour of k,
    // never reads as an empty promotion square. The figures are asked by their type: a pawn
    // held by the no-advance mark (0xA2) lies above the figures' codes, yet an undefended pawn
    // is no figure worth a fork, and taking it for one would call a king's step a fork of a
    // figure and a pawn.
    for (int f = file - 1; f <= file + 1; ++f)
        for (int r = rank - 1; r <= rank + 1; ++r) {
            if ((f == file && r == rank) || !OnBoard(f, r)) continue;
            const int s = Sq(f, r);
            const unsigned char p = m_arBoard[s];
            if (p >= BB && (p & BLACK) && (p & PT_MASK) != PT_PAWN) {
                if (KingDistance(home, s) < 2) continue;
                TLiftedByte king(*this, home);
                if (!IsSquareAttackedByBlack<true>((char)f, (char)r)) recorded[n++] = (unsigned char)s;
            } else if (r == 7 && !p && m_arBoard[s - 8] == WP) {
                unsigned char list[32];
                TLiftedByte king(*this, home);
                if (IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                        (char)f, (char)r, list) == 1)
                    recorded[n++] = (unsigned char)s;
            }
        }
    // Two or more, unless Black holds both of exactly two.
    if (n < 2) return false;
    if (n >= 3) return true;
    const TMove step{(unsigned char)home, (unsigned char)k, 0, 0};
    return !CanBlackRegainControlOnSquaresIfMove(2, recorded, step);
}

template signed char TChessboard::IsSafeForkByBlackPiecePossible<true>(signed char) const;
template bool TChessboard::WouldBeForkByWhiteKing<true>(signed char, signed char) const;
