// Captures that pay: safe captures of either side, the white capturer that wins material by a
// short static exchange, and whether the piece that has just moved hangs.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Removes entry i of a list of n, shifting the rest down.
void RemoveAt(unsigned char* list, int& n, int i)
{
    for (int j = i + 1; j < n; ++j) list[j - 1] = list[j];
    --n;
}

// Whether a black piece other than the king attacks the square (pinned ones left out).
bool BlackPieceAttacks(const TChessboard& b, int square)
{
    unsigned char list[32];
    return b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                      TB::EXCL_BATTERIES>((char)(square & 7),
                                                          (char)(square >> 3), list) != 0;
}

// Whether the white king, lifted off its square, could take on the square without Black
// attacking it there.
bool KingTakesSafely(const TChessboard& b, const TPos& king, int square, bool white)
{
    TLiftedByte lifted(b, king.ToSquare());
    return white ? !b.IsSquareAttackedByBlack<true>((char)(square & 7), (char)(square >> 3))
                 : !b.IsSquareAttackedByWhite_DontUsePositions<true>((char)(square & 7),
                                                                     (char)(square >> 3));
}

int CountUnmarked(const unsigned char* list, int n)
{
    int c = 0;
    for (int i = 0; i < n; ++i) c += list[i] < TB::ATTACKER_PINNED;
    return c;
}

// Index of the unmarked entry of least value (the earliest among equals), skipping `skip`;
// -1 when there is none.
int CheapestUnmarked(const TChessboard& b, const unsigned char* list, int n, int skip = -1)
{
    int best = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i] >= TB::ATTACKER_PINNED || i == skip) continue;
        if (best < 0 || ValueOf(b.m_arBoard[list[i]]) < ValueOf(b.m_arBoard[list[best]])) best = i;
    }
    return best;
}

// The king-net condition of a lone capturer: against a strong black army, a cheap capture by
// the only white piece that holds some squares next to the black king is made only when White
// still holds them all after it. Returns the capturer's square or -1.
template <bool KeepNet>
signed char KeepsBlackKingNet(const TChessboard& b, int capturer, int target, int value)
{
    if constexpr (!KeepNet) {
        return (signed char)capturer;
    } else {
        const unsigned char* c = b.m_arPieceCount;
        const int blackFigures = c[TB::PC_BQ] + c[TB::PC_BR] + c[TB::PC_BB] + c[TB::PC_BN];
        // The material from the node's piece counts, which leave a pawn held by the no-advance
        // mark out by rule.
        const int blackMaterial = 9 * c[TB::PC_BQ] + 5 * c[TB::PC_BR] +
                                  3 * (c[TB::PC_BB] + c[TB::PC_BN]) + c[TB::PC_BP];
        const int whiteMaterial = 9 * c[TB::PC_WQ] + 5 * c[TB::PC_WR] +
                                  3 * (c[TB::PC_WB] + c[TB::PC_WN]) + c[TB::PC_WP];
        if (value > 3 || !c[TB::PC_BQ] || blackFigures < 4 || blackMaterial <= 4 * whiteMaterial / 3)
            return (signed char)capturer;
        TCustomSetOfSquares<23> held;
        if (!b.GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<false, false>((char)capturer,
                                                                                  held))
            return (signed char)capturer;
        const bool promotes = b.m_arBoard[capturer] == WP && (target >> 3) == 7;
        const TMove capture{(unsigned char)capturer, (unsigned char)target,
                            (unsigned char)(promotes ? PT_QUEEN : 0), 0};
        return b.AreAllSquaresAttackedByWhiteIfMove(held, capture) ? (signed char)capturer
                                                                   : (signed char)-1;
    }
}

}  // namespace

template <bool bWithCheck>
bool TChessboard::CanWhiteCaptureSafely(char file, char rank) const
{
    const int t = Sq(file, rank);
    // The king takes a piece Black does not cover, whatever the check state; with check
    //    only when its step uncovers a check along the line between the two kings.
    if (KingDistance(m_posWhiteKing, t) <= 1 && KingTakesSafely(*this, m_posWhiteKing, t, true)) {
        if constexpr (!bWithCheck) return true;
        const int wk = WhiteKingSquare(), bk = BlackKingSquare();
        const TMove step{(unsigned char)wk, (unsigned char)t, 0, 0};
        if (AreAligned(wk & 7, wk >> 3, bk & 7, bk >> 3) &&
            IsPathClear(m_arBoard, wk & 7, wk >> 3, bk & 7, bk >> 3) &&
            WillWhiteMoveBeDiscoveredCheck<false>(step))
            return true;
    }
    // In check only the checker may be taken.
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != t) return false;
    unsigned char list[64];
    int n = 0;
    if constexpr (bWithCheck) {
        // The origins of the captures that give check, each once.
        TMove checks[64];
        const int m = CanWhiteCaptureWithCheck<true>((signed char)t, checks);
        for (int i = 0; i < m; ++i) {
            bool seen = false;
            for (int j = 0; j < n; ++j) seen = seen || list[j] == checks[i].from;
            if (!seen) list[n++] = checks[i].from;
        }
    } else {
        n = CanWhiteCapture<false>(file, rank, list);
    }
    // En-passant capturers first: a white pawn on the target's rank.
    for (int i = 0; i < n;) {
        const int p = list[i];
        if (m_arBoard[p] != WP || (p >> 3) != rank) {
            ++i;
            continue;
        }
        const int dest = Sq(file, rank + 1);
        const TMove move{(unsigned char)p, (unsigned char)dest, 0, 1};
        if (IsWhiteEnPassantSelfDiscover<true>(move)) {
            RemoveAt(list, n, i);
            continue;
        }
        const bool checks = DoesWhiteEnPassantMakeCheck<true>(move);
        TLiftedByte capturer(*this, p);
        if (!checks) {
            TLiftedByte captured(*this, t);
            if (BlackPieceAttacks(*this, dest)) {
                RemoveAt(list, n, i);
                continue;
            }
        }
        if (KingDistance(m_posBlackKing, dest) != 1) return true;
        bool covered;
        {
            TLiftedByte king(*this, BlackKingSquare());
            TLiftedByte captured(*this, t);
            covered = IsSquareAttackedByWhite_DontUsePositions<true>((char)(dest & 7),
                                                                    (char)(dest >> 3));
        }
        if (covered) return true;
        RemoveAt(list, n, i);
    }
    if (n == 0) return false;
    // A single capturer must not be taken back (a discovered check keeps it safe from
    //    everything but an adjacent king).
    if (n == 1) {
        const int c = list[0];
        if (!WouldWhiteMoveBeDiscoveredCheck((signed char)c, (signed char)t)) {
            TLiftedByte lifted(*this, c);
            if (BlackPieceAttacks(*this, t)) return false;
        }
        if (KingDistance(m_posBlackKing, t) != 1) return true;
        unsigned char white[32];
        return IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                   file, rank, white) >= 2;
    }
    // Several capturers: one that checks by discovery or is not taken back.
    for (int i = 0; i < n; ++i) {
        const int c = list[i];
        if (WouldWhiteMoveBeDiscoveredCheck((signed char)c, (signed char)t)) return true;
        TLiftedByte lifted(*this, c);
        if (!BlackPieceAttacks(*this, t)) return true;
    }
    return false;
}

bool TChessboard::CanBlackCaptureSafely(char file, char rank) const
{
    const int t = Sq(file, rank);
    const int kingDistance = KingDistance(m_posBlackKing, t);
    // In double check, or in check from elsewhere, only the king can take.
    if (m_chBlackKingChecker != NO_SQUARE && m_chBlackKingChecker != t)
        return kingDistance == 1 && KingTakesSafely(*this, m_posBlackKing, t, false);
    if (kingDistance == 1) {
        const bool covered = m_chBlackKingChecker == NO_SQUARE
                                 ? IsSquareAttackedByWhite<true>(file, rank)
                                 : !KingTakesSafely(*this, m_posBlackKing, t, false);
        if (!covered) return true;
    }
    unsigned char list[32];
    const int n = IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        file, rank, list);
    if (n == 0) return false;
    if (n == 1 && KingDistance(m_posWhiteKing, t) == 1 && kingDistance > 1) return false;
    for (int i = 0; i < n; ++i) {
        if (list[i] >= ATTACKER_PINNED) continue;
        TTakenOffWithChecks lifted(*this, list[i]);
        if (!CouldWhiteCapture(file, rank)) return true;
    }
    return false;
}

template <bool bKeepBlackKingNet>
signed char TChessboard::__CanWhiteAdvantageouslyCapture(char file, char rank,
                                                         unsigned char capturer) const
{
    const int t = Sq(file, rank);
    const int v = ValueOf(m_arBoard[t]);
    const int blackKingDistance = KingDistance(m_posBlackKing, t);
    // In check from elsewhere only the king may take, and then no exchange is counted.
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != t) {
        if (KingDistance(m_posWhiteKing, t) <= 1 &&
            KingTakesSafely(*this, m_posWhiteKing, t, true))
            return (signed char)WhiteKingSquare();
        return -1;
    }
    // The candidates.
    const bool sweeping = (m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0;
    unsigned char l[32];
    int n;
    if (capturer != NO_SQUARE) {
        if (sweeping && m_arBoard[capturer] != WR) return -1;
        l[0] = capturer;
        n = 1;
    } else {
        n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
            file, rank, l);
        if (sweeping) {
            for (int i = 0; i < n;) {
                if (m_arBoard[l[i] & ATTACKER_SQUARE] != WR) RemoveAt(l, n, i);
                else ++i;
            }
        }
        if (n == 0) return -1;
    }
    // The cheapest free capturer wins outright against a more valuable piece.
    const int ia = CheapestUnmarked(*this, l, n);
    if (ia < 0) return -1;
    const int a = l[ia];
    const int valueA = ValueOf(m_arBoard[a]);
    if (v > valueA) return (signed char)a;
    // Black's defenders of the target.
    int m = 0, d = 0;
    if (m_arBoard[a] == WK) {
        if (blackKingDistance <= 1) return -1;
        TLiftedByte lifted(*this, a);
        unsigned char list[32];
        if (IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                file, rank, list))
            return -1;
    } else {
        unsigned char list[32];
        if (n == 1) {
            TLiftedByte lifted(*this, a);
            m = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                file, rank, list);
        } else {
            m = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                file, rank, list);
        }
        if (m) d = ValueOf(m_arBoard[list[CheapestUnmarked(*this, list, m)]]);
    }
    // Undefended.
    if (m == 0) {
        if (n >= 2) return (signed char)a;
        return blackKingDistance > 1 ? KeepsBlackKingNet<bKeepBlackKingNet>(*this, a, t, v)
                                     : (signed char)-1;
    }
    // Defended.
    const int c = CountUnmarked(l, n);
    if (n >= 2 && c >= 2) {
        const int is = CheapestUnmarked(*this, l, n, ia);
        if (d > ValueOf(m_arBoard[l[is]])) return (signed char)a;
    }
    if (m >= 2) return -1;
    if (c < 2 || valueA > d) return -1;
    if (blackKingDistance > 1) return (signed char)a;
    return c >= 3 ? (signed char)a : (signed char)-1;
}

bool TChessboard::CanWhiteAdvantageouslyCaptureIfMove(char file, char rank, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().__CanWhiteAdvantageouslyCapture<false>(file, rank, NO_SQUARE) >= 0;
}

bool TChessboard::CanWhiteAdvantageouslyCaptureIfMove2(char file, char rank, TMove first,
                                                       TMove second) const
{
    THypotheticalMove played(*this, first);
    return played.Board().CanWhiteAdvantageouslyCaptureIfMove(file, rank, second);
}

// --- En prise after the last move -------------------------------------------------------

bool TChessboard::IsPureEnPrise() const
{
    const int t = m_lastMove.to;
    const unsigned char p = m_arBoard[t];
    const char file = (char)(t & 7), rank = (char)(t >> 3);
    const bool captured = m_pParent && m_pParent->m_arBoard[t] != 0;
    if (!IsWhiteToMove()) {
        // White moved last: it hangs when Black attacks it and White does not cover it.
        if (p == WK || captured) return false;
        if (IsSquareAttackedByWhite<true>(file, rank)) return false;
        return IsSquareAttackedByBlack<true>(file, rank);
    }
    if (p == BK || captured) return false;
    unsigned char l[32], d[32];
    if (m_chWhiteKingChecker == 64)
        return KingDistance(m_posWhiteKing, t) == 1 && !IsSquareAttackedByBlack<true>(file, rank);
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != t) {
        // A discovered check: the question is about the checking piece.
        const int k = m_chWhiteKingChecker;
        const char kf = (char)(k & 7), kr = (char)(k >> 3);
        const int n = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                               EXCL_BATTERIES>(kf, kr, l);
        if (n == 0) return false;
        if (n == 1)
            return !IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH,
                                             EXCL_BATTERIES>(kf, kr, d);
        return !IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
            kf, kr, d);
    }
    // A black figure a white pawn takes, asked by its type: a pawn held by the no-advance mark
    // (0xA2) lies above the figures' codes, yet it is a pawn, which a pawn takes at a pawn's
    // cost; taken for a figure it would count as lost for nothing however well it is covered.
    // It reaches this test after an en-passant capture, the one capture that leaves its square
    // empty in the parent.
    if ((p & (PT_BISHOP | PT_ROOK | PT_KNIGHT)) && WhitePawnAttacks(file, rank)) return true;
    const int n = IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        file, rank, l);
    const int c = CountUnmarked(l, n);
    if (n == 0 || c == 0) return false;
    if (c == 1) {
        const int only = l[CheapestUnmarked(*this, l, n)];
        if (m_arBoard[only] == WK)
            return !IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH,
                                             EXCL_BATTERIES>(file, rank, d);
    }
    const int nd = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        file, rank, d);
    if (nd == 0) return true;
    for (int i = 0; i < n; ++i) {
        if (l[i] >= ATTACKER_PINNED) continue;
        if (!WouldWhiteMoveBeDiscoveredCheck((signed char)l[i], (signed char)t)) continue;
        if (n == 1 && KingDistance(m_posBlackKing, t) <= 1) continue;
        return true;
    }
    const int free = CountUnmarked(d, nd);
    if (free == 0) return true;
    if (free >= 2 || n < 2) return false;
    const unsigned char defender = m_arBoard[d[CheapestUnmarked(*this, d, nd)]];
    if (defender == BK) return true;
    if (defender != BQ) return false;
    if (c < 2) return false;
    for (int i = 0; i < n; ++i) {
        if (l[i] >= ATTACKER_PINNED) continue;
        const unsigned char a = m_arBoard[l[i]];
        if (a == WP || a == WB || a == WN) return true;
    }
    return false;
}

bool TChessboard::IsPureEnPriseBlockByBlack() const
{
    const int t = m_lastMove.to;
    if (m_arBoard[t] == BK || !m_pParent) return false;
    const int c = m_pParent->m_chBlackKingChecker;
    if (c >= 64) return false;
    if (!(m_pParent->m_arBoard[c] & (PT_BISHOP | PT_ROOK))) return false;
    if (!IsSquareBetween((unsigned char)t, (unsigned char)c, BlackKingSquare())) return false;
    if (WhitePinnedFor(*this, c, t)) return false;
    const char file = (char)(t & 7), rank = (char)(t >> 3);
    if (BlackPieceAttacks(*this, t)) return false;
    if (KingDistance(m_posBlackKing, t) > 1) return true;
    unsigned char l[32];
    return IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
               file, rank, l) >= 2;
}

template bool TChessboard::CanWhiteCaptureSafely<false>(char, char) const;
template bool TChessboard::CanWhiteCaptureSafely<true>(char, char) const;
template signed char TChessboard::__CanWhiteAdvantageouslyCapture<false>(char, char,
                                                                        unsigned char) const;
template signed char TChessboard::__CanWhiteAdvantageouslyCapture<true>(char, char,
                                                                       unsigned char) const;
