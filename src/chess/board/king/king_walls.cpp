// The black king's walls: the black pieces standing around it, and the white rooks and queens
// that fence it in along files and ranks or attack the one line its own pieces leave open.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether every neighbour of the black king that `skip` does not exclude holds a black piece.
template <class TSkip>
bool WalledExcept(const TChessboard& b, TSkip skip)
{
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            // Squares beyond the edge are passed over just like skipped ones, so the board's edge
            // serves as wall. With a king on file 4, rank 7, only five neighbours can be tested at
            // all.
            if ((!df && !dr) || !OnBoard(f, r) || skip(f, r)) continue;
            // A white piece breaks the wall as surely as an empty square does, since the king
            // might capture there.
            if (!(b.m_arBoard[Sq(f, r)] & BLACK)) return false;
        }
    return true;
}

// White's rooks and queens as the callers list them: from the figure list when valid, else
// by board scans in square order. QueenFirst puts the queens before the rooks.
int MajorSquares(const TChessboard& b, bool queenFirst, unsigned char* out)
{
    // Ten places per kind cover two rooks plus eight promotions, and the arrays of 20 that the
    // callers pass hold both lists together.
    unsigned char rooks[10], queens[10];
    const int nr = WhiteSquaresOf(b, WR, rooks), nq = WhiteSquaresOf(b, WQ, queens);
    int n = 0;
    if (queenFirst)
        for (int i = 0; i < nq; ++i) out[n++] = queens[i];
    for (int i = 0; i < nr; ++i) out[n++] = rooks[i];
    if (!queenFirst)
        for (int i = 0; i < nq; ++i) out[n++] = queens[i];
    return n;
}

// Walks from `from` towards `goal` (on a common line); true when every square from the one
// after `from` up to, not including, `goal` is empty.
inline bool ClearUpTo(const unsigned char* board, int from, int goal)
{
    return board_lines::EmptyBetween(board, from, goal);
}

}  // namespace

// Empties the set, then fills it from the rank above the given square downwards, left to right
// within a rank. The centre square is left out, but a black king beside it enters the general
// form, being neither white nor a pawn. The majors form admits a black code only if it contains
// every bit of PT_ROOK.
template <unsigned char Reserved1, bool Reserved2, bool MajorsOnly>
unsigned char TChessboard::GetBlackFiguresInNeighborhood(char file, char rank,
                                                         TCustomSetOfSquares<23>& set) const
{
    static_assert(Reserved1 == 0 && !Reserved2, "only the plain forms exist");
    set.Clear();
    for (int r = std::min(rank + 1, 7); r >= std::max(rank - 1, 0); --r)
        for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f) {
            if (f == file && r == rank) continue;
            const unsigned char p = m_arBoard[Sq(f, r)];
            // Any black piece but a pawn, a pawn held by the no-advance mark being a pawn: by
            // its code alone it would enter the set as a figure.
            const bool enters = MajorsOnly ? (p & (BLACK | PT_ROOK)) == (BLACK | PT_ROOK)
                                           : (p & BLACK) && !IsBlackPawnCode(p);
            if (enters) set.Insert((unsigned char)Sq(f, r));
        }
    return (unsigned char)set.Size();
}

// Adds to whatever the set already holds and never clears it, so a caller can gather the
// surroundings of several squares; one that wants a single neighbourhood must pass an empty set.
// The piece on the square itself is not added, and NoKing also leaves out the black king.
template <bool NoKing>
void TChessboard::AddBlackPiecesAdjacentTo(char square, TCustomSetOfSquares<64>& set) const
{
    const int s = (unsigned char)square, sf = s & 7, sr = s >> 3;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = sf + df, r = sr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const unsigned char p = m_arBoard[Sq(f, r)];
            if ((p & BLACK) && !(NoKing && p == BK)) set.Insert((unsigned char)Sq(f, r));
        }
}

// The whole given file is exempt, not just one square of it. A file that does not touch the king's
// surroundings exempts nothing, so then every neighbour on the board must be black.
bool TChessboard::BlackPiecesAroundBlackKingExclVerticalLine(char file) const
{
    return WalledExcept(*this, [&](int f, int) { return f == file; });
}

bool TChessboard::BlackPiecesAroundBlackKingExclHorizLine(char rank) const
{
    return WalledExcept(*this, [&](int, int r) { return r == rank; });
}

template <bool Reserved>
bool TChessboard::BlackPiecesAroundBlackKingOnEdge() const
{
    static_assert(Reserved, "only the plain form exists");
    if (g_arDistFromEdge64[BlackKingSquare()] != 0) return false;
    // Neighbours on the edge are exempt, so only the inward ones must be black: for a king on file
    // 4, rank 7 these are files 3 to 5 of rank 6, and for a king in the corner just one square.
    return WalledExcept(*this, [](int f, int r) { return g_arDistFromEdge64[Sq(f, r)] == 0; });
}

// With Count off the first hit returns 1. With Count on, the line test and the queen's near or
// diagonal test add separately, so one queen can contribute two; the result is a number of hits,
// not of pieces.
template <bool Count>
unsigned char TChessboard::WhiteMajorFigureAttacksBlackKingsNeighborhood() const
{
    if (!m_arPieceCount[TB::PC_WR] && !m_arPieceCount[TB::PC_WQ]) return 0;
    unsigned char figures[20];
    const int n = MajorSquares(*this, false, figures);
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    unsigned char count = 0;
    for (int i = 0; i < n; ++i) {
        const int s = figures[i], f = s & 7, r = s >> 3;
        // Line attacks.
        bool line = false;
        if (std::abs(f - kf) <= 1) {
            // Within two ranks the major already stands in or next to the king's box, so nothing
            // can come between. From further off, the path must be empty up to the box's nearest
            // square on that file, whose own occupant does not matter. With the king on file 4,
            // rank 7 and a rook on file 3, rank 0, ranks 1 to 5 of file 3 must be empty.
            line = std::abs(r - kr) <= 2 ||
                   ClearUpTo(m_arBoard, s, Sq(f, kr - Sgn(kr - r)));
        }
        if (!line && std::abs(r - kr) <= 1) {
            line = std::abs(f - kf) <= 2 ||
                   ClearUpTo(m_arBoard, s, Sq(kf - Sgn(kf - f), r));
        }
        if (line) {
            if (!Count) return 1;
            ++count;
        }
        // A queen's diagonal and near attacks.
        if (m_arBoard[s] != WQ) continue;
        const int df = std::abs(f - kf), dr = std::abs(r - kr);
        bool near = std::max(df, dr) <= 2;
        // Being more than two away with the two distances at most two apart means neither distance
        // is zero, so both steps below are nonzero and the walk is truly diagonal. For a king on
        // (4,7) and a queen on (0,1) the distances are 4 and 6, and the walk reaches the box at
        // (5,6).
        if (!near && std::abs(df - dr) <= 2) {
            const int sf = Sgn(kf - f), sr = Sgn(kr - r);
            for (int x = f + sf, y = r + sr; OnBoard(x, y); x += sf, y += sr) {
                // This test comes before the occupancy test, so a box square counts as attacked
                // even when a piece stands on it; only a piece met earlier stops the queen.
                if (KingDistance(x, y, kf, kr) <= 1) {
                    near = true;
                    break;
                }
                if (m_arBoard[Sq(x, y)]) break;
            }
        }
        if (near) {
            if (!Count) return 1;
            ++count;
        }
    }
    return count;
}

// Without `open`, standing exactly two files or ranks away is enough. With it, the major must also
// have a clear path to the square level with the king, though that square itself may be occupied.
bool TChessboard::WhiteMajorTwoSquaresFromBlackKing(bool open) const
{
    unsigned char figures[20];
    const int n = MajorSquares(*this, true, figures);
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    for (int i = 0; i < n; ++i) {
        const int s = figures[i], f = s & 7, r = s >> 3;
        if (std::abs(f - kf) == 2) {
            if (!open || r == kr || ClearUpTo(m_arBoard, s, Sq(f, kr))) return true;
        }
        if (std::abs(r - kr) == 2) {
            if (!open || f == kf || ClearUpTo(m_arBoard, s, Sq(kf, r))) return true;
        }
    }
    return false;
}

template <unsigned char EdgeDistance, unsigned char MajorDistance, unsigned char MinFigures>
bool TChessboard::BlackKingOnEdgeLimitedByWhiteMajor() const
{
    static_assert(EdgeDistance == 1 && MajorDistance == 2 && MinFigures == 2,
                  "only the king one square from the edge is asked");
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    if (g_arDistFromEdge64[king] != EdgeDistance) return false;
    const int majors = m_arPieceCount[TB::PC_WR] + m_arPieceCount[TB::PC_WQ];
    if (!majors) return false;
    if (majors + m_arPieceCount[TB::PC_WB] + m_arPieceCount[TB::PC_WN] < MinFigures) return false;
    unsigned char figures[20];
    const int n = MajorSquares(*this, true, figures);
    auto majorOn = [&](bool onFile, int line) {
        // Both ways only ask whether a rook or queen stands somewhere on the line; pieces between
        // it and the king's side are not considered.
        if (m_bWhiteFigureSquaresValid) {
            for (int i = 0; i < n; ++i)
                if ((onFile ? figures[i] & 7 : figures[i] >> 3) == line) return true;
            return false;
        }
        for (int k = 0; k < 8; ++k) {
            const unsigned char p = m_arBoard[onFile ? Sq(line, k) : Sq(k, line)];
            if (p == WR || p == WQ) return true;
        }
        return false;
    };
    // A white major MajorDistance lines further in than the king's file (rank) from the edge.
    constexpr int low = EdgeDistance, high = 7 - EdgeDistance;
    // The bounds are 1 and 6, so a king on file 6 looks for a major on file 4, and a king on file
    // 1 for one on file 3. A king near a corner, as on (6,6), has both its file and its rank
    // tried.
    if (kf == high && majorOn(true, high - MajorDistance)) return true;
    if (kf == low && majorOn(true, low + MajorDistance)) return true;
    if (kr == high && majorOn(false, high - MajorDistance)) return true;
    if (kr == low && majorOn(false, low + MajorDistance)) return true;
    return false;
}

template <bool Reserved>
bool TChessboard::CanWhiteRookAttackBlackKing(char rook) const
{
    static_assert(Reserved, "only the form that asks about Black's capture exists");
    const int s = (unsigned char)rook;
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    const int wk = m_posWhiteKing.ToSquare();
    // The five conditions for a destination d; -1 when one of the first four fails.
    auto attempt = [&](int d) -> int {
        if (d == s || (m_arBoard[d] & WHITE)) return -1;
        if (!board_lines::EmptyBetween(m_arBoard, d, king)) return -1;
        if (!board_lines::EmptyBetween(m_arBoard, s, d)) return -1;
        const unsigned char checker = m_chWhiteKingChecker;
        if (checker == 64) return -1;
        // While the white king is in check, the rook move must capture the checker or land between
        // it and the king; any other destination would leave the check standing.
        if (checker != NO_SQUARE && checker != d &&
            !IsSquareBetween((unsigned char)d, checker, (unsigned char)wk))
            return -1;
        if (WhitePinnedFor(*this, s, d)) return -1;
        TMove move{};
        move.from = (unsigned char)s;
        move.to = (unsigned char)d;
        // The reply is judged on the position after the move. Both 0 and -1 count as failure for
        // the callers below, which accept only 1.
        return CouldBlackCaptureIfMove<false, 0, false>((char)d, move) ? 0 : 1;
    };
    // Onto the king's rank, then 2. onto the king's file.
    if (attempt(Sq(s & 7, kr)) == 1) return true;
    // A rook on (0,0) against a king on (4,7) tries (0,7) first and then (4,0).
    return attempt(Sq(kf, s >> 3)) == 1;
}

template <bool Reserved>
bool TChessboard::WhiteRookAttacksBlackKingsNeighborhood() const
{
    static_assert(Reserved, "only the plain form exists");
    unsigned char rooks[10];
    const int n = WhiteSquaresOf(*this, WR, rooks);
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    for (int i = 0; i < n; ++i) {
        const int s = rooks[i], f = s & 7, r = s >> 3;
        // The path must be clear as far as the king's own rank, one square further than in the
        // major-figure test above, so the box's nearest square must be empty too. With the king on
        // (4,7) and a rook on (3,0), that includes (3,6), while (3,7) may be occupied.
        if (std::abs(f - kf) <= 1 && BlackPiecesAroundBlackKingExclVerticalLine((char)f) &&
            ClearUpTo(m_arBoard, s, Sq(f, kr)))
            return true;
        if (std::abs(r - kr) <= 1 && BlackPiecesAroundBlackKingExclHorizLine((char)r) &&
            ClearUpTo(m_arBoard, s, Sq(kf, r)))
            return true;
    }
    return false;
}

// The template bodies live in this source file, so other source files can link only to the forms
// instantiated here; a new combination of arguments needs its own line.
template unsigned char TChessboard::GetBlackFiguresInNeighborhood<0, false, false>(
    char, char, TCustomSetOfSquares<23>&) const;
template unsigned char TChessboard::GetBlackFiguresInNeighborhood<0, false, true>(
    char, char, TCustomSetOfSquares<23>&) const;
template void TChessboard::AddBlackPiecesAdjacentTo<false>(char, TCustomSetOfSquares<64>&) const;
template void TChessboard::AddBlackPiecesAdjacentTo<true>(char, TCustomSetOfSquares<64>&) const;
template bool TChessboard::BlackPiecesAroundBlackKingOnEdge<true>() const;
template unsigned char TChessboard::WhiteMajorFigureAttacksBlackKingsNeighborhood<true>() const;
template unsigned char TChessboard::WhiteMajorFigureAttacksBlackKingsNeighborhood<false>() const;
template bool TChessboard::BlackKingOnEdgeLimitedByWhiteMajor<1, 2, 2>() const;
template bool TChessboard::CanWhiteRookAttackBlackKing<true>(char) const;
template bool TChessboard::WhiteRookAttacksBlackKingsNeighborhood<true>() const;
