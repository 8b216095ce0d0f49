// White figures that can still catch a black pawn on its way down: one move along a line that
// at most one movable piece shuts, or two moves by a corner, a diagonal square or a jump
// square Black does not attack; and where a white knight stands well against Black's pawns.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

using board_lines::Aligned;
using board_lines::EmptyBetween;
using board_lines::OnDiagonal;

inline bool BlackHolds(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByBlack<true>((char)(sq & 7), (char)(sq >> 3));
}

// Whether the white pawn on s may step to t as far as a pin against its king goes.
inline bool PawnPinAllows(const TChessboard& b, int s, int t)
{
    return !IsWhiteMoveStoppedByPin(b, s & 7, s >> 3, t & 7, t >> 3);
}

// The white pawn on s standing between two squares of a line with direction (dx, dy): whether
// it can get out of the line's way by a legal move.
bool WhitePawnClearsLine(const TChessboard& b, int s, int dx, int dy)
{
    const int f = s & 7, r = s >> 3;
    const int wk = b.WhiteKingSquare();
    // Absolute pins, with the exceptions where a pinned pawn can still move along its pin.
    const bool kingFile = (wk & 7) == f && s + 8 < 64 && !b.m_arBoard[s + 8];
    const bool diagLeft = (wk & 7) > 0 && s == wk + 7 &&
                          (f == 0 || (s + 7 < 64 && (b.m_arBoard[s + 7] & BLACK)));
    const bool diagRight = (wk & 7) < 7 && s == wk + 9 &&
                           (f == 7 || (s + 9 < 64 && (b.m_arBoard[s + 9] & BLACK)));
    if (!kingFile && !diagLeft && !diagRight && b.IsWhiteFigureAbsolutelyPinned<true>((char)f, (char)r))
        return false;
    if (r >= 7) return false;
    const bool push = !b.m_arBoard[s + 8] && PawnPinAllows(b, s, s + 8);
    const bool left = f > 0 && (b.m_arBoard[s + 7] & BLACK) && PawnPinAllows(b, s, s + 7);
    const bool right = f < 7 && (b.m_arBoard[s + 9] & BLACK) && PawnPinAllows(b, s, s + 9);
    if (!push && !left && !right) return false;
    // By the line's direction.
    if (dx == 0) return left || right;        // a file: only a capture leaves it
    if (dy == 0) return true;                 // a rank: any move leaves it
    if (push) return true;                    // a diagonal: the push leaves it
    // ... or the capture onto the forward square off the diagonal.
    return dx * dy > 0 ? left : right;
}

}  // namespace

template <bool Reserved>
bool TChessboard::AllBetweenEmptyOrSingleWhiteMovable(char fromFile, char fromRank, char toFile,
                                                      char toRank) const
{
    static_assert(Reserved, "only the movable-piece form exists");
    const int a = Sq(fromFile, fromRank), t = Sq(toFile, toRank);
    if (a == t) return true;
    const int dx = Sgn(toFile - fromFile), dy = Sgn(toRank - fromRank);
    const int step = dx + 8 * dy;
    if (a + step == t) return true;
    int single = -1;
    for (int s = a + step; s != t; s += step) {
        if (!m_arBoard[s]) continue;
        if (single >= 0) return false;
        single = s;
    }
    if (single < 0) return true;
    const int s = single;
    const unsigned char p = m_arBoard[s];
    const char sf = (char)(s & 7), sr = (char)(s >> 3);
    if (p & BLACK) {
        if (IsSquareAttackedByBlack<false>(sf, sr)) return false;
        unsigned char list[32];
        if (KingDistance(s, BlackKingSquare()) == 1 &&
            IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(sf, sr, list) == 0)
            return false;
        return true;
    }
    if (p == WK) return true;
    if (p == WP) return WhitePawnClearsLine(*this, s, dx, dy);
    return !IsWhiteFigureAbsolutelyPinned<false>(sf, sr);
}

bool TChessboard::CanWhiteRookAccessSquare(char rook, char file, char rank, char moves) const
{
    const int R = (unsigned char)rook, T = Sq(file, rank);
    const int rf = R & 7, rr = R >> 3;
    if (R == T) return true;
    if ((rf == file || rr == rank) &&
        AllBetweenEmptyOrSingleWhiteMovable<true>((char)rf, (char)rr, file, rank))
        return true;
    if (moves <= 1) return false;
    // By one of the two corners, Black not attacking it.
    auto viaCorner = [&](int c) {
        return EmptyBetween(m_arBoard, R, c) && EmptyBetween(m_arBoard, c, T) && !BlackHolds(*this, c);
    };
    if (rr != rank && viaCorner(Sq(rf, rank))) return true;
    if (rf != file && viaCorner(Sq(file, rr))) return true;
    return false;
}

bool TChessboard::CanWhiteBishopAccessSquare(char bishop, char file, char rank, char moves) const
{
    const int Bq = (unsigned char)bishop, T = Sq(file, rank);
    if (Bq == T) return true;
    if (OnDiagonal(Bq, T) &&
        AllBetweenEmptyOrSingleWhiteMovable<true>((char)(Bq & 7), (char)(Bq >> 3), file, rank))
        return true;
    if (moves <= 1) return false;
    // A square of the bishop's diagonals from which T lies on a clear diagonal.
    static constexpr int dirs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : dirs)
        for (int x = (Bq & 7) + d[0], y = (Bq >> 3) + d[1]; OnBoard(x, y); x += d[0], y += d[1]) {
            const int X = Sq(x, y);
            if (m_arBoard[X] & WHITE) break;
            if (X != T && OnDiagonal(X, T) && EmptyBetween(m_arBoard, X, T) && !BlackHolds(*this, X))
                return true;
            if (m_arBoard[X]) break;
        }
    return false;
}

bool TChessboard::CanWhiteKnightAccessSquare(char knight, char file, char rank, char moves) const
{
    const int N = (unsigned char)knight, T = Sq(file, rank);
    if (N == T || IsKnightJump(N, T)) return true;
    if (moves <= 1) return false;
    const signed char* diffs = KnightDiffs(N);
    for (int i = 0, n = KnightJumpCount(N); i < n; ++i) {
        const int K = N + diffs[i];
        if (IsKnightJump(K, T) && !(m_arBoard[K] & WHITE) && !BlackHolds(*this, K)) return true;
    }
    return false;
}

bool TChessboard::CanWhiteQueenStopBlackPawn(char queen, char pawn) const
{
    if (pawn < 0) return false;
    const int q = (unsigned char)queen, p = (unsigned char)pawn;
    const int f = p & 7, r = p >> 3;
    for (int k = 0; k <= r; ++k) {
        const int s = Sq(f, r - k);
        if (BlackHolds(*this, s)) continue;
        if (s == q) return true;
        // A square in front of the pawn that Black does not hold.
        if (k >= 1) return true;
        // The undefended pawn itself, on a line the queen sees.
        if (Aligned(q, p) &&
            AllBetweenEmptyOrSingleWhiteMovable<true>((char)(q & 7), (char)(q >> 3), (char)f, (char)r))
            return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::CanWhiteFiguresStopBlackPawn(char pawn) const
{
    static_assert(!Reserved, "only the plain form exists");
    const unsigned char* c = m_arPieceCount;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] == 0) return false;
    const int p = (unsigned char)pawn, f = p & 7, r = p >> 3;
    for (int s = 0; s < 64; ++s) {
        const unsigned char piece = m_arBoard[s];
        if (!IsWhiteFigureCode(piece)) continue;
        if (piece == WQ) {
            if (CanWhiteQueenStopBlackPawn((char)s, pawn)) return true;
            continue;
        }
        for (int j = 1; j <= r + 1; ++j) {
            const char tr = (char)(r - j + 1);
            const bool reaches = piece == WB   ? CanWhiteBishopAccessSquare((char)s, (char)f, tr, (char)j)
                                 : piece == WR ? CanWhiteRookAccessSquare((char)s, (char)f, tr, (char)j)
                                               : CanWhiteKnightAccessSquare((char)s, (char)f, tr, (char)j);
            if (reaches) return true;
        }
    }
    return false;
}

bool TChessboard::IsWhiteKnightLocatedProperlyToDealWithBlackPawns(
    char knight, char pawn, const TCustomSetOfSquares<23>& set1, const TCustomSetOfSquares<23>& set2) const
{
    const int K = (unsigned char)knight, kf = K & 7, kr = K >> 3;
    // The knight's own safety.
    if (BlackPawnAttacks((char)kf, (char)kr)) return false;
    if (KingDistance(K, BlackKingSquare()) == 1 && !IsSquareAttackedByWhite<true>((char)kf, (char)kr))
        return false;
    if (IsSquareAttackedByBlack<false>((char)kf, (char)kr)) return false;
    // The placement rule against one black pawn.
    auto sameFile = [&](int pr, int Q) {
        return kr < pr || (kr == pr + 1 && Q >= 16) || kr == pr + 2;
    };
    auto passes = [&](int Q) {
        const int pf = Q & 7, pr = Q >> 3, E = std::abs(kf - pf);
        switch (E) {
        case 0: return sameFile(pr, Q);
        case 1: return pr > kr + 2 || (K >= 16 && pr > kr - 2);
        case 2:
            return pr > kr + 1 || (K >= 8 && pr >= kr) ||
                   (kr > pr && (kr == pr + 1 || kr == pr + 2) && sameFile(pr, Q));
        default: return false;
        }
    };
    // The squares holding a black pawn of either kind are examined: one held by the no-advance
    // mark is a black pawn the knight must deal with as well.
    if (pawn >= 0 && IsBlackPawnCode(m_arBoard[(unsigned char)pawn]) && !passes((unsigned char)pawn)) return false;
    for (const TCustomSetOfSquares<23>* set : {&set1, &set2})
        for (int i = 0; i < set->Size(); ++i)
            if (IsBlackPawnCode(m_arBoard[(*set)[i]]) && !passes((*set)[i])) return false;
    return true;
}

template bool TChessboard::AllBetweenEmptyOrSingleWhiteMovable<true>(char, char, char, char) const;
template bool TChessboard::CanWhiteFiguresStopBlackPawn<false>(char) const;
