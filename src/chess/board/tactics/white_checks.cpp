// White's checking moves, found from the geometry of each piece and the black king without
// generating moves: whether White can check at all (in or out of check), a queen's checks,
// the pawn checks (answered or listed), a piece stepping off a line, and a white piece that
// can stop a black attack on a square.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/check_geometry_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

using board_lines::Aligned;
using board_lines::EmptyBetween;
using board_lines::KnightDistance;
using board_lines::LinePieceBeyond;
using board_lines::StaysOnLine;
using board_lines::StepTowards;
using board_lines::TClearedSquare;

constexpr int kQueenSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                   {0, 1},   {1, -1}, {1, 0},  {1, 1}};


inline bool MayGo(const TChessboard& b, int from, int to)
{
    return !WhitePinnedFor(b, from, to);
}

// Whether the white piece on s can move onto the empty square x by its movement, pins not
// judged. A pawn gets onto an empty square only by pushing (one step, or two from its
// starting rank over an empty square); its diagonal, which the attack test counts, needs a
// piece to take there.
bool ReachesEmptySquare(const TChessboard& b, int s, int x)
{
    if (b.m_arBoard[s] == WP)
        return x == s + 8 || (s < 16 && x == s + 16 && !b.m_arBoard[s + 8]);
    return b.IsSquareAttackedBy<TChessboard::INCL_PINNED, false, TChessboard::INCL_KING,
                                TChessboard::EXCL_PINNED, TChessboard::EXCL_BATTERIES>(
        (unsigned char)x, (unsigned char)s);
}


// A white pawn promoting on x (from s) checks the black king k: as a line piece with the
// pawn's square empty, or, with the king on rank 5 or 6, as a knight.
bool PromotionChecks(const TChessboard& b, int s, int k)
{
    const unsigned char* board = b.m_arBoard;
    const int f = s & 7;
    int targets[3], n = 0;
    if (!board[s + 8]) targets[n++] = s + 8;
    if (f > 0 && (board[s + 7] & BLACK)) targets[n++] = s + 7;
    if (f < 7 && (board[s + 9] & BLACK)) targets[n++] = s + 9;
    for (int i = 0; i < n; ++i) {
        const int x = targets[i];
        if (!Aligned(x, k)) continue;
        bool clear;
        {
            TClearedSquare lifted(board, s);
            clear = EmptyBetween(board, x, k);
        }
        if (clear && MayGo(b, s, x)) return true;
    }
    const int kr = k >> 3;
    if (kr == 5 || kr == 6)
        for (int i = 0; i < n; ++i)
            if (KnightDistance(targets[i], k) && MayGo(b, s, targets[i])) return true;
    return false;
}

auto WhitePass(const TChessboard& b, int s)
{
    return [&b, s](int x) { return MayGo(b, s, x); };
}

// Whether the black pawn on `t` has just made a double step (the node's last move).
inline bool BlackPawnJustDoubleStepped(const TChessboard& b, int t)
{
    return b.m_pParent && b.m_lastMove.to == t && b.m_lastMove.from == t + 16 &&
           b.m_arBoard[t] == BP;
}

// The pawn checks of White not in check, in the order of the list: for the square diagonally
// in front of the black king on its lower file, then on its higher file: the capture from the
// king's file, the capture from two files away, the push, the double step.
template <bool Fill>
void PawnChecksNotInCheck(const TChessboard& b, THits<Fill>& hits)
{
    const unsigned char* board = b.m_arBoard;
    const int f = b.m_posBlackKing.x, r = b.m_posBlackKing.y;
    for (int side = -1; side <= 1; side += 2) {
        const int tf = f + side;
        if (tf < 0 || tf > 7) continue;
        const int t = Sq(tf, r - 1);
        if (board[t] & BLACK) {
            const int froms[2] = {Sq(f, r - 2), OnBoard(f + 2 * side, r - 2) ? Sq(f + 2 * side, r - 2) : -1};
            for (int from : froms)
                if (from >= 0 && board[from] == WP && MayGo(b, from, t) && hits.Hit(from, t)) return;
        } else if (!board[t]) {
            const int from = t - 8;
            if (board[from] == WP && MayGo(b, from, t) && hits.Hit(from, t)) return;
            if (r == 4 && !board[from] && board[t - 16] == WP && MayGo(b, t - 16, t) &&
                hits.Hit(t - 16, t))
                return;
        }
    }
}

// The pawn checks of White in single check from c: taking the checker when it stands
// diagonally in front of the black king, or interposing against a line piece on such a square.
template <bool Fill>
void PawnChecksInCheck(const TChessboard& b, int c, THits<Fill>& hits)
{
    const unsigned char* board = b.m_arBoard;
    const int f = b.m_posBlackKing.x, r = b.m_posBlackKing.y, cf = c & 7, cr = c >> 3;
    if (cr == r - 1 && std::abs(cf - f) == 1 && b.WhitePawnAttacks((char)cf, (char)cr)) {
        for (int pf = cf - 1; pf <= cf + 1; pf += 2) {
            if (pf < 0 || pf > 7) continue;
            const int from = Sq(pf, cr - 1);
            if (board[from] == WP && MayGo(b, from, c) && hits.Hit(from, c)) return;
        }
    }
    const unsigned char checker = board[c];
    const int wk = b.WhiteKingSquare();
    if (!(checker & (PT_BISHOP | PT_ROOK)) || (checker & PT_MASK) == PT_KNIGHT ||
        KingDistance(wk, c) < 2)
        return;
    for (int side = -1; side <= 1; side += 2) {
        const int tf = f + side;
        if (tf < 0 || tf > 7) continue;
        const int t = Sq(tf, r - 1);
        if (board[t] || !TChessboard::IsSquareBetween((unsigned char)t, (unsigned char)c,
                                                      (unsigned char)wk))
            continue;
        const int from = t - 8;
        if (board[from] == WP) {
            if (MayGo(b, from, t) && hits.Hit(from, t)) return;
        } else if (r == 4 && !board[from] && board[t - 16] == WP && MayGo(b, t - 16, t) &&
                   hits.Hit(t - 16, t)) {
            return;
        }
    }
}

}  // namespace

template <bool Fill>
unsigned char TChessboard::CanWhitePawnCheck(TMove* out) const
{
    THits<Fill> hits{out};
    if (m_posBlackKing.y < 3) return 0;
    const unsigned char c = m_chWhiteKingChecker;
    if (c == NO_SQUARE)
        PawnChecksNotInCheck<Fill>(*this, hits);
    else if (c < 64)
        PawnChecksInCheck<Fill>(*this, c, hits);
    return hits.Result();
}

bool TChessboard::CanWhiteQueenCheck(char square) const
{
    const int s = (unsigned char)square;
    return QueenChecksKing<WHITE>(*this, s, BlackKingSquare(), WhitePass(*this, s));
}

bool TChessboard::CanWhiteCheck() const
{
    if (m_chWhiteKingChecker != NO_SQUARE) return CanWhiteCheckWhenChecked();
    const int k = BlackKingSquare(), kf = k & 7, kr = k >> 3;
    const unsigned char* board = m_arBoard;
    // Pawn moves onto the squares diagonally in front of the black king.
    if (CanWhitePawnCheck<false>(nullptr)) return true;
    // En passant whose capturing pawn lands next to the black king and checks it.
    if (kr == 6 && m_pParent) {
        const int t = m_lastMove.to, tf = t & 7;
        if (BlackPawnJustDoubleStepped(*this, t) && std::abs(tf - kf) == 1)
            for (int pf = tf - 1; pf <= tf + 1; pf += 2)
                if (pf >= 0 && pf <= 7 && board[Sq(pf, 4)] == WP &&
                    !IsWhitePinnedIfTakeOff((char)pf, 4, (char)tf, 5, (unsigned char)t))
                    return true;
    }
    // Every white piece.
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = board[s];
        if (!(p & WHITE)) continue;
        switch (p) {
        case WP:
            if ((s >> 3) == 6 && PromotionChecks(*this, s, k)) return true;
            break;
        case WN:
            if (KnightChecksKing<WHITE>(*this, s, k, WhitePass(*this, s))) return true;
            break;
        case WB:
            if (BishopChecksKing<WHITE>(*this, s, k, WhitePass(*this, s))) return true;
            break;
        case WR:
            if (RookChecksKing<WHITE>(*this, s, k, WhitePass(*this, s))) return true;
            break;
        case WQ:
            if (CanWhiteQueenCheck((char)s)) return true;
            continue;
        default:
            break;
        }
        // A check uncovered by the piece stepping off the line to the black king.
        if (UncoversCheckOn(board, s, k, WHITE) &&
            CanWhitePieceLeaveLineOrDiag((char)(s & 7), (char)(s >> 3), (char)Sgn((s & 7) - kf),
                                         (char)Sgn((s >> 3) - kr)))
            return true;
        // En passant that uncovers a check.
        if (p == WP && (s >> 3) == 4) {
            const int t = m_lastMove.to;
            if ((t >> 3) == 4 && std::abs((t & 7) - (s & 7)) == 1 &&
                BlackPawnJustDoubleStepped(*this, t) &&
                DoWhiteMakeDiscoveredCheckWithEnPassant((char)(s & 7), 4, (char)t) &&
                !IsWhitePinnedIfTakeOff((char)(s & 7), 4, (char)(t & 7), 5, (unsigned char)t))
                return true;
        }
        // Castling whose rook checks.
        if (p == WK && s == 4) {
            if (kr == 0) {
                if (EmptyBetween(board, 4, k) && IsWhiteCastlingPossible()) return true;
            } else if (kf == 3) {
                if (EmptyBetween(board, k, 3) && (IsWhiteCastlingPossible() & 2)) return true;
            } else if (kf == 5) {
                if (EmptyBetween(board, k, 5) && (IsWhiteCastlingPossible() & 1)) return true;
            }
        }
    }
    return false;
}

bool TChessboard::CanWhitePieceLeaveLineOrDiag(char file, char rank, char dx, char dy) const
{
    const int s = Sq(file, rank);
    const unsigned char p = m_arBoard[s];
    auto along = [dx, dy](int df, int dr) {
        return (df == dx && dr == dy) || (df == -dx && dr == -dy);
    };
    // A neighbour off the line, holding no white piece, for a piece moving in the steps
    // that `fits` allows.
    auto neighbourOff = [&](auto fits) {
        for (const auto& d : kQueenSteps) {
            if (!fits(d[0], d[1]) || along(d[0], d[1])) continue;
            const int tf = file + d[0], tr = rank + d[1];
            if (!OnBoard(tf, tr)) continue;
            const int t = Sq(tf, tr);
            if (!(m_arBoard[t] & WHITE) && MayGo(*this, s, t)) return true;
        }
        return false;
    };
    switch (p) {
    case WK:
        for (const auto& d : kQueenSteps) {
            if (along(d[0], d[1]) || !OnBoard(file + d[0], rank + d[1])) continue;
            const int t = Sq(file + d[0], rank + d[1]);
            if (m_arBoard[t] & WHITE) continue;
            TLiftedByte lifted(*this, s);
            if (!IsSquareAttackedByBlack<true>((char)(t & 7), (char)(t >> 3))) return true;
        }
        return false;
    case WP:
        if (dx != 0 && !m_arBoard[s + 8] && MayGo(*this, s, s + 8)) return true;
        if (file > 0 && (m_arBoard[s + 7] & BLACK) && !along(-1, 1) && MayGo(*this, s, s + 7))
            return true;
        return file < 7 && (m_arBoard[s + 9] & BLACK) && !along(1, 1) && MayGo(*this, s, s + 9);
    case WN: {
        const signed char* diffs = KnightDiffs(s);
        const int n = KnightJumpCount(s);
        for (int i = 0; i < n; ++i) {
            const int t = s + diffs[i];
            if (!(m_arBoard[t] & WHITE) && MayGo(*this, s, t)) return true;
        }
        return false;
    }
    case WB:
        return neighbourOff([](int df, int dr) { return df != 0 && dr != 0; });
    case WR:
        return neighbourOff([](int df, int dr) { return df == 0 || dr == 0; });
    case WQ:
        return neighbourOff([](int, int) { return true; });
    default:
        return false;
    }
}

template <bool Reserved>
bool TChessboard::CanWhitePieceBlockAttackOn(char piece, char target) const
{
    const int t = (unsigned char)target, s = (unsigned char)piece;
    const char tf = (char)(t & 7), tr = (char)(t >> 3);
    // One unpinned black attacker, the king not counted.
    unsigned char list[32];
    const int n = IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        tf, tr, list);
    int a = -1, free = 0;
    for (int i = 0; i < n; ++i)
        if (list[i] < 64 && free++ == 0) a = list[i];
    if (free != 1) return false;
    // Next to the black king and not covered by White: the king takes it anyway.
    if (KingDistance(m_posBlackKing, t) == 1 && !IsSquareAttackedByWhite<true>(tf, tr)) return false;
    // The white king takes the attacker when Black does not cover it.
    if (s == WhiteKingSquare()) {
        if (KingDistance(m_posWhiteKing, a) != 1) return false;
        TLiftedByte lifted(*this, s);
        return !IsSquareAttackedByBlack<true>((char)(a & 7), (char)(a >> 3));
    }
    // The piece takes the attacker.
    constexpr auto kMovement = INCL_PINNED;
    if (IsSquareAttackedBy<kMovement, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
            (unsigned char)a, (unsigned char)s) &&
        MayGo(*this, s, a))
        return true;
    // The piece steps between the attacker and the square.
    if (!board_lines::Aligned(a, t) || KingDistance(a, t) == 1) return false;
    const int step = StepTowards(t, a);
    for (int x = t + step; x != a; x += step)
        if (ReachesEmptySquare(*this, s, x) && MayGo(*this, s, x)) return true;
    return false;
}

template unsigned char TChessboard::CanWhitePawnCheck<false>(TMove*) const;
template unsigned char TChessboard::CanWhitePawnCheck<true>(TMove*) const;
template bool TChessboard::CanWhitePieceBlockAttackOn<true>(char, char) const;
