// White's rooks and queens against the black king: the files and ranks next to the king they
// hold or can take with one move, the moves that cut the king off from a file, and the queen
// checks at close range that take several flight squares at once.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/tactics_impl.h"

using namespace board_lines;

namespace {

// Whether a black piece other than the king, not pinned, attacks the square.
bool BlackFigureAttacks(const TChessboard& b, int s)
{
    unsigned char list[32];
    return b.IsSquareAttackedByBlack3<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED,
                                      TChessboard::ONE_IS_ENOUGH, TChessboard::EXCL_BATTERIES>(
               (char)(s & 7), (char)(s >> 3), list) != 0;
}

// The same with the black king counted.
bool BlackAttacks(const TChessboard& b, int s)
{
    unsigned char list[32];
    return b.IsSquareAttackedByBlack3<TChessboard::INCL_KING, TChessboard::EXCL_PINNED,
                                      TChessboard::ONE_IS_ENOUGH, TChessboard::EXCL_BATTERIES>(
               (char)(s & 7), (char)(s >> 3), list) != 0;
}

// Coordinates with the roles of file and rank exchanged for the Row forms: `along` is the
// coordinate of the controlled line, `across` the other one.
struct TAxis {
    bool row;
    int Square(int along, int across) const { return row ? Sq(across, along) : Sq(along, across); }
    int Along(int s) const { return row ? s >> 3 : s & 7; }
    int Across(int s) const { return row ? s & 7 : s >> 3; }
};

// The rook test of both orientations; the line is the file (rank) `line`, the target square
// lies on it at `target`.
bool RookCanControl(const TChessboard& b, const TAxis& ax, int target, int rook)
{
    const unsigned char* board = b.m_arBoard;
    const int line = ax.Along(target);
    if (ax.Along(rook) != line) {
        // Onto the line, then along it to the target.
        const int arrival = ax.Square(line, ax.Across(rook));
        if (!EmptyBetween(board, rook, arrival) || !EmptyBetween(board, arrival, target))
            return false;
        if (board[arrival] & WHITE) return false;
        if (WhitePinnedFor(b, rook, arrival)) return false;
        return !BlackFigureAttacks(b, arrival);
    }
    // Already on the line: one piece between it and the target, to move away or take.
    if (KingDistance(rook, target) <= 1) return false;
    const int between = OnlyPieceBetween(board, target, rook);
    if (between < 0) return false;
    if (board[between] & WHITE) return true;
    if (WhitePinnedFor(b, rook, between)) return false;
    return !BlackFigureAttacks(b, between);
}

// The queen test: as a rook, or diagonally onto the line (the far side first: rank + d, or
// file + d for a rank).
bool QueenCanControl(const TChessboard& b, const TAxis& ax, int target, int queen)
{
    if (RookCanControl(b, ax, target, queen)) return true;
    const unsigned char* board = b.m_arBoard;
    const int line = ax.Along(target);
    const int d = std::abs(ax.Along(queen) - line);
    if (d == 0) return false;
    for (int sign : {1, -1}) {
        const int across = ax.Across(queen) + sign * d;
        if (across < 0 || across > 7) continue;
        const int arrival = ax.Square(line, across);
        if (!EmptyBetween(board, queen, arrival)) continue;
        if (!EmptyBetween(board, arrival, target)) {
            if (sign < 0) return false;
            continue;
        }
        if (!(board[arrival] & WHITE) && !BlackAttacks(b, arrival)) return true;
    }
    return false;
}

// The first white queen or rook that can take the line: with the figure list the queen
// first, without it the rooks first, as each list is kept.
char MajorCanControl(const TChessboard& b, const TAxis& ax, int target)
{
    unsigned char queens[10], rooks[10];
    const int nq = WhiteSquaresOf(b, WQ, queens), nr = WhiteSquaresOf(b, WR, rooks);
    auto tryQueens = [&]() -> int {
        for (int i = 0; i < nq; ++i)
            if (QueenCanControl(b, ax, target, queens[i])) return queens[i];
        return -1;
    };
    auto tryRooks = [&]() -> int {
        for (int i = 0; i < nr; ++i)
            if (RookCanControl(b, ax, target, rooks[i])) return rooks[i];
        return -1;
    };
    int found = b.m_bWhiteFigureSquaresValid ? tryQueens() : tryRooks();
    if (found < 0) found = b.m_bWhiteFigureSquaresValid ? tryRooks() : tryQueens();
    return (char)found;
}

// Whether the queen could check from s: s is aligned with the black king and nothing stands
// between them.
bool ChecksFrom(const TChessboard& b, int s, int king)
{
    return Aligned(s, king) && EmptyBetween(b.m_arBoard, s, king);
}

}  // namespace

template <bool Reserved>
bool TChessboard::CanWhiteRookControlLine(char file, char rank, char rook) const
{
    return RookCanControl(*this, TAxis{false}, Sq(file, rank), (unsigned char)rook);
}

template <bool Reserved>
bool TChessboard::CanWhiteRookControlRow(char file, char rank, char rook) const
{
    return RookCanControl(*this, TAxis{true}, Sq(file, rank), (unsigned char)rook);
}

template <bool Reserved>
bool TChessboard::CanWhiteQueenControlLine(char file, char rank, char queen) const
{
    return QueenCanControl(*this, TAxis{false}, Sq(file, rank), (unsigned char)queen);
}

template <bool Reserved>
bool TChessboard::CanWhiteQueenControlRow(char file, char rank, char queen) const
{
    return QueenCanControl(*this, TAxis{true}, Sq(file, rank), (unsigned char)queen);
}

template <bool Reserved>
char TChessboard::CanWhiteMajorControlLine(char file, char rank) const
{
    return MajorCanControl(*this, TAxis{false}, Sq(file, rank));
}

template <bool Reserved>
char TChessboard::CanWhiteMajorControlRow(char file, char rank) const
{
    return MajorCanControl(*this, TAxis{true}, Sq(file, rank));
}

template <bool Reserved, bool Safe>
bool TChessboard::WhiteRookControlsLineNearBlackKing() const
{
    static_assert(Reserved, "only the form over all rooks and queens exists");
    unsigned char rooks[10], queens[10];
    const int nr = WhiteSquaresOf(*this, WR, rooks), nq = WhiteSquaresOf(*this, WQ, queens);
    for (int i = 0; i < nr; ++i)
        if (WhiteRookLikeControlsLineNearBlackKing<Safe, false>((char)rooks[i])) return true;
    for (int i = 0; i < nq; ++i)
        if (WhiteRookLikeControlsLineNearBlackKing<Safe, false>((char)queens[i])) return true;
    return false;
}

template <bool LiftMinors>
unsigned char TChessboard::WhiteRooksControllingLineInBlackKingNeighborhood() const
{
    static_assert(LiftMinors, "only the form that lifts one minor piece of each side exists");
    // The minor pieces treated as gone: White's first bishop (else knight) from the
    // figure list, Black's first bishop (else knight) on the board.
    int whiteMinor = -1, blackMinor = -1;
    unsigned char found[10];
    if (WhiteSquaresOf(*this, WB, found)) {
        whiteMinor = found[0];
    } else if (m_arPieceCount[TB::PC_WN]) {
        const unsigned char* n = memchr64<false>(m_arBoard, WN);
        if (m_bWhiteFigureSquaresValid)
            whiteMinor = m_arWhiteFigureSquares[TB::WFS_KNIGHT];
        else if (n)
            whiteMinor = (int)(n - m_arBoard);
    }
    if (const unsigned char* p = memchr64<false>(m_arBoard, BB))
        blackMinor = (int)(p - m_arBoard);
    else if (const unsigned char* n = memchr64<false>(m_arBoard, BN))
        blackMinor = (int)(n - m_arBoard);
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    // The walks run with both minor pieces lifted.
    auto clear = [&](int from, int to) {
        unsigned char* board = const_cast<unsigned char*>(m_arBoard);
        const unsigned char w = whiteMinor >= 0 ? board[whiteMinor] : 0;
        const unsigned char bl = blackMinor >= 0 ? board[blackMinor] : 0;
        if (whiteMinor >= 0) board[whiteMinor] = 0;
        if (blackMinor >= 0) board[blackMinor] = 0;
        const bool empty = EmptyBetween(board, from, to);
        if (whiteMinor >= 0) board[whiteMinor] = w;
        if (blackMinor >= 0) board[blackMinor] = bl;
        return empty;
    };
    auto safe = [&](int rook) {
        const char f = (char)(rook & 7), r = (char)(rook >> 3);
        if (IsSquareAttackedByBlack<false>(f, r)) return false;
        return KingDistance(rook, king) > 1 || IsSquareAttackedByWhite<true>(f, r);
    };
    unsigned char count = 0;
    for (int s = 0; s < 64; ++s) {
        if (m_arBoard[s] != WR) continue;
        const int f = s & 7, r = s >> 3;
        // The file band.
        if (std::abs(f - kf) <= 1) {
            const bool arrives = f == kf ? clear(s, king) : (r == kr || clear(s, Sq(f, kr)));
            if (arrives && safe(s)) {
                ++count;
                continue;
            }
        }
        // The rank band.
        if (std::abs(r - kr) <= 1) {
            const bool arrives = r == kr ? clear(s, king) : (f == kf || clear(s, Sq(kf, r)));
            if (arrives && safe(s)) ++count;
        }
    }
    return count;
}

template <bool Reserved>
unsigned char TChessboard::FindMoves4WhiteThatCutOffBlackKingFromVLine(unsigned char file,
                                                                       TMove* moves) const
{
    static_assert(Reserved, "only the form that asks about Black's capture exists");
    const int kf = m_posBlackKing.x;
    if (std::abs(kf - (int)file) < 2) return 0;
    const int lo = std::min(kf, (int)file), hi = std::max(kf, (int)file);
    char pieces[16];
    const int n = GetWhiteQueensAndRooks(pieces);
    unsigned char written = 0;
    for (int i = 0; i < n; ++i) {
        const int from = (unsigned char)pieces[i];
        TMove generated[32];
        unsigned char k = FindMoves4WhiteByIndex<false, false>((unsigned char)from, generated);
        k = FilterOutIllegalWhiteMoves(generated, k);
        for (int j = 0; j < k; ++j) {
            const int to = generated[j].to, tf = to & 7;
            if (tf <= lo || tf >= hi) continue;
            bool capturable;
            {
                TTakenOffWithChecks lifted(*this, from);
                capturable = CouldBlackCapture<false, 0, false>((char)tf, (char)(to >> 3));
            }
            if (!capturable) moves[written++] = generated[j];
        }
    }
    return written;
}

template <bool Reserved, bool bOneAlreadyCovered, bool WithQuietMoves>
bool TChessboard::CanWhiteQueenCheckTakingFourSquares() const
{
    static_assert(Reserved, "only the forms that test the check square's safety exist");
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    // The checks need a king off the edge.
    const bool onEdge = g_arDistFromEdge64[king] == 0;
    if (onEdge && !WithQuietMoves) return false;
    unsigned char queens[10];
    const int nq = WhiteSquaresOf(*this, WQ, queens);
    // West, East, South, North: the step from the king towards the check square.
    static constexpr int kDirections[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // Each queen in turn: her checks, then her quiet moves.
    for (int i = 0; i < nq; ++i) {
        const int q = queens[i];
        for (const auto& d : kDirections) {
            if (onEdge) break;
            const int cf = kf + 2 * d[0], cr = kr + 2 * d[1];
            if (!OnBoard(cf, cr)) continue;
            const int c = Sq(cf, cr);
            const int middle = Sq(kf + d[0], kr + d[1]);
            const int side = d[0] ? 8 : 1;  // along the gate
            const int outer1 = middle - side, outer2 = middle + side;
            const int beyond = Sq(kf - d[0], kr - d[1]);
            if (m_arBoard[middle]) continue;
            if (!Aligned(q, c)) continue;
            if (m_arBoard[c] & WHITE) continue;
            if (m_arBoard[outer1] || m_arBoard[outer2]) continue;
            if (!EmptyBetween(m_arBoard, q, c)) continue;
            if (WhitePinnedFor(*this, q, c)) continue;
            if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != c) continue;
            int attacked = 0;
            for (int t : {middle, beyond, outer1, outer2})
                attacked += IsSquareAttackedByWhite<true>((char)(t & 7), (char)(t >> 3));
            if (attacked > (bOneAlreadyCovered ? 1 : 0)) continue;
            bool capturable;
            {
                TTakenOffWithChecks lifted(*this, q);
                capturable = CouldBlackCapture<false, 0, false>((char)cf, (char)cr);
            }
            if (!capturable) return true;
        }
        if constexpr (WithQuietMoves) {
            // Quiet moves a knight's jump from the king (or above a black pawn in front of it)
            // that take four of its squares at once, for a queen that reaches none of them yet.
            if (WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false, true>((char)(q & 7),
                                                                                          (char)(q >> 3)))
                continue;
            auto takesFour = [&](int t) {
                if ((m_arBoard[t] & WHITE) || !Aligned(q, t) || !EmptyBetween(m_arBoard, q, t)) return false;
                if (WhitePinnedFor(*this, q, t)) return false;
                if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != t) return false;
                {
                    TTakenOffWithChecks lifted(*this, q);
                    if (CouldBlackCapture<false, 0, false>((char)(t & 7), (char)(t >> 3))) return false;
                }
                const TMove move{(unsigned char)q, (unsigned char)t, 0, 0};
                return SquaresAroundAttackedByIfMove<false, 2>((char)king, (char)t, move, nullptr) >= 4;
            };
            const signed char* diffs = KnightDiffs(king);
            for (int j = 0, n = KnightJumpCount(king); j < n; ++j)
                if (takesFour(king + diffs[j])) return true;
            // A black pawn standing above the king, one held by the no-advance mark as well.
            if (kr <= 4 && kf > 0 && kf < 7 && IsBlackPawnCode(m_arBoard[king + 8]))
                for (int t : {Sq(kf - 1, kr + 3), Sq(kf + 1, kr + 3)})
                    if (t != q && takesFour(t)) return true;
        }
    }
    return false;
}

bool TChessboard::CanWhitePawnCaptureSafelyAt(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != s) return false;
    if (r == 0 || !WhitePawnAttacks((char)f, (char)r)) return false;
    // Each capturing pawn, promoting to a queen on the last rank.
    const unsigned char promotion = r == 7 ? 12 : 0;
    for (int from : {f > 0 ? s - 9 : -1, f < 7 ? s - 7 : -1}) {
        if (from < 0 || m_arBoard[from] != WP) continue;
        const TMove capture{(unsigned char)from, (unsigned char)s, promotion, 0};
        if (!CouldBlackCaptureIfMove<false, 0, false>((char)s, capture)) return true;
    }
    return false;
}

template <bool bRadius2, unsigned char Reserved>
bool TChessboard::CanWhiteQueenCheckSafelyInBKNeighborhood() const
{
    static_assert(Reserved == 0, "only the plain form exists");
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    // Promotions next to a king on the seventh or eighth rank.
    if (kr >= 6) {
        for (int x : {kf - 1, kf + 1})
            if (x >= 0 && x <= 7 && (m_arBoard[Sq(x, 7)] & BLACK) && CanWhitePawnCaptureSafelyAt((char)Sq(x, 7)))
                return true;
        if (kr == 6) {
            if ((m_arBoard[Sq(kf, 7)] & BLACK) && CanWhitePawnCaptureSafelyAt((char)Sq(kf, 7))) return true;
            const int wk = WhiteKingSquare();
            const unsigned char checker = m_chWhiteKingChecker;
            for (int x : {kf - 1, kf + 1}) {
                if (x < 0 || x > 7) continue;
                const int from = Sq(x, 6), to = Sq(x, 7);
                if (m_arBoard[from] != WP || m_arBoard[to]) continue;
                const bool mayPush = checker == NO_SQUARE ||
                                     (checker < 64 && (checker >> 3) == 7 && (wk >> 3) == 7 &&
                                      IsSquareBetween((unsigned char)to, checker, (unsigned char)wk));
                if (!mayPush || WhitePinnedFor(*this, from, to)) continue;
                const TMove push{(unsigned char)from, (unsigned char)to, 12, 0};
                if (!CouldBlackCaptureIfMove<false, 0, false>((char)to, push)) return true;
            }
        }
    }
    if (!m_arPieceCount[PC_WQ]) return false;
    if (m_bWhiteFigureSquaresValid)
        return CanWhiteQueenCheckSafelyInBKNeighborhood<bRadius2, 0>((char)m_arWhiteFigureSquares[WFS_QUEEN]);
    for (int s = 0; s < 64; ++s)
        if (m_arBoard[s] == WQ && CanWhiteQueenCheckSafelyInBKNeighborhood<bRadius2, 0>((char)s)) return true;
    return false;
}

template <bool bRadius2, unsigned char Reserved>
bool TChessboard::CanWhiteQueenCheckSafelyInBKNeighborhood(char queen) const
{
    static_assert(Reserved == 0, "only the plain form exists");
    const int q = (unsigned char)queen;
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    // The check square t is safe.
    auto safeFrom = [&](int t) {
        const char tf = (char)(t & 7), tr = (char)(t >> 3);
        {
            TLiftedByte lifted(*this, q);
            if (BlackFigureAttacks(*this, t)) return false;
        }
        // In the wider form a square two or more steps from the king, a checker taken there
        // included, needs no white guard: the king cannot take back on it. The narrow form
        // asks a guard for every square, also for a checker taken farther from the king.
        if (bRadius2 && KingDistance(t, king) > 1) return true;
        TTakenOff taken(*this, q);
        unsigned char list[32];
        return IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                   tf, tr, list) != 0;
    };
    // The queen reaches t over empty squares, her move not forbidden by a pin.
    auto reaches = [&](int t) {
        return Aligned(q, t) && !WhitePinnedFor(*this, q, t) && EmptyBetween(m_arBoard, t, q);
    };
    const unsigned char checker = m_chWhiteKingChecker;
    if (checker == NO_SQUARE) {
        // The eight neighbours and the eight squares two steps along the king's lines.
        for (int df = -2; df <= 2; ++df)
            for (int dr = -2; dr <= 2; ++dr) {
                if ((!df && !dr) || std::abs(df) + std::abs(dr) == 3) continue;
                if (!bRadius2 && (std::abs(df) > 1 || std::abs(dr) > 1)) continue;
                const int tf = kf + df, tr = kr + dr;
                if (!OnBoard(tf, tr)) continue;
                const int t = Sq(tf, tr);
                if (m_arBoard[t] & WHITE) continue;
                if (!ChecksFrom(*this, t, king)) continue;
                if (reaches(t) && safeFrom(t)) return true;
            }
        return false;
    }
    if (checker == 64) return false;
    // Taking the checker with check.
    const int c = checker;
    if ((!bRadius2 || ChecksFrom(*this, c, king)) && reaches(c) && safeFrom(c)) return true;
    // Interposing with check on the line of a checker pinned to the black king.
    const int wk = m_posWhiteKing.ToSquare();
    if (KingDistance(c, wk) < 2 || !Aligned(c, wk) || !Aligned(c, king)) return false;
    if (StaysOnLine(c, wk, king)) return false;
    if (!InternalIsBlackPinned((char)(c & 7), (char)(c >> 3), (char)(wk & 7), (char)(wk >> 3)))
        return false;
    const int step = StepTowards(c, wk);
    for (int s = c + step; s != wk; s += step) {
        if (KingDistance(s, king) > (bRadius2 ? 2 : 1) || !ChecksFrom(*this, s, king)) continue;
        if (reaches(s) && safeFrom(s)) return true;
    }
    return false;
}

bool TChessboard::WhiteQueenInBlackKingsNeighborhood() const
{
    const int king = BlackKingSquare();
    if (m_bWhiteFigureSquaresValid)
        return m_arPieceCount[TB::PC_WQ] &&
               KingDistance(m_arWhiteFigureSquares[TB::WFS_QUEEN], king) <= 2;
    const int kf = king & 7, kr = king >> 3;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && OnBoard(kf + df, kr + dr) && m_arBoard[Sq(kf + df, kr + dr)] == WQ)
                return true;
    return false;
}

template bool TChessboard::CanWhiteRookControlLine<false>(char, char, char) const;
template bool TChessboard::CanWhiteRookControlRow<false>(char, char, char) const;
template bool TChessboard::CanWhiteQueenControlLine<false>(char, char, char) const;
template bool TChessboard::CanWhiteQueenControlRow<false>(char, char, char) const;
template char TChessboard::CanWhiteMajorControlLine<false>(char, char) const;
template char TChessboard::CanWhiteMajorControlRow<false>(char, char) const;
template bool TChessboard::WhiteRookControlsLineNearBlackKing<true, false>() const;
template bool TChessboard::WhiteRookControlsLineNearBlackKing<true, true>() const;
template unsigned char TChessboard::WhiteRooksControllingLineInBlackKingNeighborhood<true>() const;
template unsigned char TChessboard::FindMoves4WhiteThatCutOffBlackKingFromVLine<true>(
    unsigned char, TMove*) const;
template bool TChessboard::CanWhiteQueenCheckTakingFourSquares<true, true, false>() const;
template bool TChessboard::CanWhiteQueenCheckTakingFourSquares<true, false, false>() const;
template bool TChessboard::CanWhiteQueenCheckSafelyInBKNeighborhood<true, 0>(char) const;
template bool TChessboard::CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>(char) const;
template bool TChessboard::CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>() const;
template bool TChessboard::CanWhiteQueenCheckSafelyInBKNeighborhood<true, 0>() const;
template bool TChessboard::CanWhiteQueenCheckTakingFourSquares<true, true, true>() const;
template bool TChessboard::CanWhiteQueenCheckTakingFourSquares<true, false, true>() const;
