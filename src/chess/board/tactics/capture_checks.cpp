// White's captures that give check: on a given square (listed or answered), the move onto a
// square that checks, a pawn's capture with a direct check, and a queen's capture with check
// that Black cannot answer by taking the queen.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

namespace {

using board_lines::Aligned;
using board_lines::EmptyBetween;
using board_lines::KnightDistance;
using board_lines::OnDiagonal;

// Records the checking forms of one capture from `from` onto t: a pawn reaching the last rank
// as promotions (answer: queen then knight; list: queen, with rook and bishop only when the
// queen checks, then knight), any other piece as it is. Returns true when the answer is found.
template <bool Fill>
bool CheckingCaptures(const TChessboard& b, int from, int t, THits<Fill>& hits)
{
    auto checks = [&](unsigned char promotion) {
        const TMove m{(unsigned char)from, (unsigned char)t, promotion, 0};
        return b.WillWhiteMoveCheck<true>(m);
    };
    if (b.m_arBoard[from] != WP || t < 56) return checks(0) && hits.Hit(from, t);
    if (checks(PT_QUEEN)) {
        if (hits.Hit(from, t, PT_QUEEN)) return true;
        if constexpr (Fill) {
            if (checks(PT_ROOK)) hits.Hit(from, t, PT_ROOK);
            if (checks(PT_BISHOP)) hits.Hit(from, t, PT_BISHOP);
        }
    }
    return checks(PT_KNIGHT) && hits.Hit(from, t, PT_KNIGHT);
}

}  // namespace

template <bool Fill>
unsigned char TChessboard::CanWhiteCaptureWithCheck(signed char square, TMove* out) const
{
    THits<Fill> hits{out};
    const int t = (unsigned char)square, wk = WhiteKingSquare();
    const char f = (char)(t & 7), r = (char)(t >> 3);
    const unsigned char checker = m_chWhiteKingChecker;
    if (checker == NO_SQUARE || checker == t) {
        // The capturers, the king only onto a square Black does not cover.
        unsigned char list[32];
        const int n = IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            f, r, list);
        for (int i = 0; i < n; ++i) {
            const int from = list[i] & ATTACKER_SQUARE;
            if (from == wk && IsSquareAttackedByBlack<true>(f, r)) continue;
            if (CheckingCaptures<Fill>(*this, from, t, hits)) break;
        }
    } else if (checker == 64) {
        // In double check only the king takes, uncovering a check.
        if (KingDistance(wk, t) == 1) {
            TLiftedByte lifted(*this, wk);
            if (!IsSquareAttackedByBlack<true>(f, r) &&
                WouldWhiteMoveBeDiscoveredCheck((signed char)wk, (signed char)t))
                hits.Hit(wk, t);
        }
    }
    return hits.Result();
}

namespace {

// Whether the capturing piece of a safe capture with check keeps its place: Black (the king
// not counted) does not attack the target once the piece has left, and a target next to the
// black king has a second white guard.
bool CapturerStays(const TChessboard& b, const TMove& m)
{
    const char tf = (char)(m.to & 7), tr = (char)(m.to >> 3);
    {
        TLiftedByte lifted(b, m.from);
        if (b.IsSquareAttackedByBlack<false>(tf, tr)) return false;
    }
    if (KingDistance(b.BlackKingSquare(), m.to) != 1) return true;
    unsigned char list[32];
    return b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS,
                                      TB::INCL_BATTERIES>(tf, tr, list) >= 2;
}

}  // namespace

template <bool FiguresOnly, bool Strength, bool Prepared, bool Safe>
unsigned char TChessboard::CanWhiteCaptureWithCheck(signed char square, bool minorsAsTwo) const
{
    // The candidates: the prepared list as the caller left it, or White's legal checks.
    TMove generated[kSideMoves];
    const TMove* moves = generated;
    int n = 0;
    if constexpr (Prepared) {
        moves = PreparedMoves(*this, n);
    } else {
        n = AllWhiteCheckingMoves(*this, generated);
        if (n) n = FilterOutIllegalWhiteMoves(generated, (unsigned char)n);
    }
    const bool noMajors = !(m_arPieceCount[PC_WQ] | m_arPieceCount[PC_WR] | m_arPieceCount[PC_BQ] |
                            m_arPieceCount[PC_BR]);
    const int wk = WhiteKingSquare();
    unsigned char best = 0;
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        // A black piece (a figure) on the target that the capturer may take.
        const unsigned char victim = m_arBoard[m.to];
        if (!(victim & BLACK) || (victim & PT_MASK) == PT_KING) continue;
        if (FiguresOnly && (victim & PT_MASK) < PT_BISHOP) continue;
        if (m.from == wk) {
            TLiftedByte lifted(*this, wk);
            if (IsSquareAttackedByBlack<true>((char)(m.to & 7), (char)(m.to >> 3))) continue;
        } else {
            if (WhitePinnedFor(*this, m.from, m.to)) continue;
            if (Safe && !CapturerStays(*this, m)) continue;
        }
        // The capture itself, or one that keeps the piece on the square under attack.
        if (square != -1 && m.to != (unsigned char)square &&
            !WillPieceStayAttackedAfterCheckingWhiteMove<true>(square, m))
            continue;
        if constexpr (!Strength) return 1;
        unsigned char strength = s_arFigureStrength[victim & PT_MASK];
        if (strength == 2 && !minorsAsTwo && noMajors) strength = 3;
        if (strength > best) best = strength;
    }
    return best;
}

unsigned char TChessboard::CanWhiteCaptureWithCheckAfterAnyBlackResponse(signed char square,
                                                                         bool minorsAsTwo) const
{
    TMove replies[kSideMoves];
    const int n = short_mates::GenerateReplies(*this, replies);
    bool anyLegal = false;
    return short_mates::EveryReplyAnswered(*this, replies, n, anyLegal, [&](const TChessboard& next) {
               return next.CanWhiteCaptureWithCheck<false, false, false, true>(square, minorsAsTwo) != 0;
           })
               ? 1
               : 0;
}

template <bool Reserved>
TMove TChessboard::FindMove4WhiteThatCapturesWithCheck(signed char square) const
{
    TMove moves[64];
    const int n = FindMoves4WhiteOn<false, false>(square, moves);
    const int t = (unsigned char)square, k = BlackKingSquare();
    // The first move in list order that checks: by the moved piece from the square, on the
    // board as it stands, or else by the line it uncovers (a queen's uncovered checks left out).
    for (int i = 0; i < n; ++i) {
        const unsigned char p = m_arBoard[moves[i].from];
        bool checks = false;
        if (p == WP)
            checks = (k >> 3) == (t >> 3) + 1 && std::abs((k & 7) - (t & 7)) == 1;
        else if (p == WN)
            checks = KnightDistance(t, k);
        else if ((p & PT_MASK) == PT_BISHOP || (p & PT_MASK) == PT_ROOK || (p & PT_MASK) == PT_QUEEN)
            checks = Aligned(t, k) && (OnDiagonal(t, k) ? (p & PT_BISHOP) != 0 : (p & PT_ROOK) != 0) &&
                     EmptyBetween(m_arBoard, t, k);
        if (checks || (p != WQ && WillWhiteMoveBeDiscoveredCheck<false>(moves[i]))) return moves[i];
    }
    return TMove{0, 0, 0, 0};
}

bool TChessboard::CanWhitePawnCaptureWithDirectCheck(signed char file, signed char rank) const
{
    const int k = BlackKingSquare(), kf = k & 7;
    if ((k >> 3) != rank + 2) return false;
    const int s = Sq(file, rank);
    for (int side = -1; side <= 1; side += 2) {
        const int tf = file + side;
        if (tf < 0 || tf > 7 || (kf != file && kf != file + 2 * side)) continue;
        const int t = Sq(tf, rank + 1);
        if ((m_arBoard[t] & BLACK) && !WhitePinnedFor(*this, s, t)) return true;
        // En passant of the pawn that has just double-stepped beside it.
        const int beside = Sq(tf, rank);
        if (rank == 4 && m_pParent && m_lastMove.to == beside && m_lastMove.from == beside + 16 &&
            m_arBoard[beside] == BP && !m_arBoard[t] &&
            !IsWhitePinnedIfTakeOff((char)file, (char)rank, (char)tf, (char)(rank + 1),
                                    (unsigned char)beside))
            return true;
    }
    return false;
}

template <bool UseList>
signed char TChessboard::CanWhiteQueenSafelyCaptureWithCheck() const
{
    if (m_chWhiteKingChecker != NO_SQUARE) return -1;
    unsigned char queens[16];
    int n = 0;
    if (UseList && m_bWhiteFigureSquaresValid) {
        n = WhiteSquaresOf(*this, WQ, queens);
    } else {
        for (int s = 0; s < 64 && n < 16; ++s)
            if (m_arBoard[s] == WQ) queens[n++] = (unsigned char)s;
    }
    if (!n) return -1;
    const int k = BlackKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int x = FirstOccupied(m_arBoard, k & 7, k >> 3, df, dr);
            if (x < 0 || !(m_arBoard[x] & BLACK)) continue;
            for (int i = 0; i < n; ++i) {
                const int q = queens[i];
                if (!Aligned(q, x) || !EmptyBetween(m_arBoard, q, x) || WhitePinnedFor(*this, q, x))
                    continue;
                TTakenOffWithChecks lifted(*this, q);
                if (!CouldBlackCapture<false, 0, false>((char)(x & 7), (char)(x >> 3)))
                    return (signed char)x;
            }
        }
    return -1;
}

template unsigned char TChessboard::CanWhiteCaptureWithCheck<false>(signed char, TMove*) const;
template unsigned char TChessboard::CanWhiteCaptureWithCheck<true>(signed char, TMove*) const;
template unsigned char TChessboard::CanWhiteCaptureWithCheck<false, true, true, false>(signed char,
                                                                                   bool) const;
template unsigned char TChessboard::CanWhiteCaptureWithCheck<true, false, false, true>(signed char,
                                                                                   bool) const;
template unsigned char TChessboard::CanWhiteCaptureWithCheck<false, false, false, true>(signed char,
                                                                                    bool) const;
template TMove TChessboard::FindMove4WhiteThatCapturesWithCheck<true>(signed char) const;
template signed char TChessboard::CanWhiteQueenSafelyCaptureWithCheck<false>() const;
template signed char TChessboard::CanWhiteQueenSafelyCaptureWithCheck<true>() const;
