// Reach of single pieces into the black king's surroundings, judged by the piece's movement
// and the emptiness of the squares on its way (no attacker lists, no pin tests), and the
// squares next to the black king that one white piece holds alone.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"

using namespace board_lines;

namespace {

struct TReach {
    int f, r;    // the piece
    int kf, kr;  // the black king
    int df, dr;  // absolute distances
};

TReach ReachOf(const TChessboard& b, int square)
{
    TReach t;
    t.f = square & 7;
    t.r = square >> 3;
    t.kf = b.m_posBlackKing.x;
    t.kr = b.m_posBlackKing.y;
    t.df = std::abs(t.f - t.kf);
    t.dr = std::abs(t.r - t.kr);
    return t;
}

// Whether a square blocks a walk: occupied, and with transparent set, not a white piece
// matching it (a battery partner).
inline bool Blocks(unsigned char piece, unsigned char transparent)
{
    return piece && !(transparent && (piece & transparent) == transparent);
}

// Walks from (f, r) by (sf, sr) until a square within `radius` of the king on the walked axis
// (the file walk watches the rank, the rank walk the file); true when it is reached before an
// occupied square. Returns the square reached through `reached` (-1 when blocked).
bool WalkLine(const unsigned char* board, int f, int r, int sf, int sr, int kf, int kr, int radius,
              unsigned char transparent, int* reached = nullptr)
{
    for (;;) {
        f += sf;
        r += sr;
        if (!OnBoard(f, r)) break;
        const bool inside = sf ? std::abs(kf - f) <= radius : std::abs(kr - r) <= radius;
        if (inside) {
            if (reached) *reached = Sq(f, r);
            return true;
        }
        if (Blocks(board[Sq(f, r)], transparent)) break;
    }
    if (reached) *reached = -1;
    return false;
}

// Walks a diagonal from (f, r) towards the king; true when a square at Chebyshev distance
// `radius` or less from the king is reached over empty squares; its square in `reached`.
bool WalkDiagonal(const unsigned char* board, int f, int r, int kf, int kr, int radius,
                  unsigned char transparent, int* reached = nullptr)
{
    const int sf = Sgn(kf - f), sr = Sgn(kr - r);
    if (!sf || !sr) return false;
    for (;;) {
        f += sf;
        r += sr;
        if (!OnBoard(f, r)) break;
        if (std::abs(kf - f) <= radius && std::abs(kr - r) <= radius) {
            if (reached) *reached = Sq(f, r);
            return true;
        }
        if (Blocks(board[Sq(f, r)], transparent)) break;
    }
    if (reached) *reached = -1;
    return false;
}

// A neighbour of the king that holds no black piece.
inline bool FlightCandidate(const TChessboard& b, int f, int r, int kf, int kr)
{
    return OnBoard(f, r) && KingDistance(f, r, kf, kr) == 1 &&
           !(b.m_arBoard[Sq(f, r)] & BLACK);
}

// The base diagonal test of a bishop-like piece against the box of radius 1.
bool BishopReachesBox(const unsigned char* board, const TReach& t, unsigned char transparent)
{
    if (t.dr == 0) return t.df <= 2;
    if (t.df == 0) return t.dr <= 2;
    if (std::abs(t.df - t.dr) > 2) return false;
    if (std::max(t.df, t.dr) <= 2) return true;
    return WalkDiagonal(board, t.f, t.r, t.kf, t.kr, 1, transparent);
}

// The base file or rank test of a rook-like piece against the box of radius 1.
bool RookReachesBox(const unsigned char* board, const TReach& t, unsigned char transparent)
{
    if (t.df <= 1) {
        if (t.dr <= 1) return true;
        return WalkLine(board, t.f, t.r, 0, Sgn(t.kr - t.r), t.kf, t.kr, 1, transparent);
    }
    if (t.dr <= 1) return WalkLine(board, t.f, t.r, Sgn(t.kf - t.f), 0, t.kf, t.kr, 1, transparent);
    return false;
}

// The squares not holding a black piece that end a bishop's test on the king's rank or file
// with the flight-only rule: one file (rank) nearer the king, one rank (file) lower first.
bool FlightBesideLine(const TChessboard& b, const TReach& t, bool onRank)
{
    if (onRank) {
        const int x = t.f + Sgn(t.kf - t.f);
        if (t.r > 0 && !(b.m_arBoard[Sq(x, t.r - 1)] & BLACK)) return true;
        return t.r < 7 && !(b.m_arBoard[Sq(x, t.r + 1)] & BLACK);
    }
    const int y = t.r + Sgn(t.kr - t.r);
    if (t.f > 0 && !(b.m_arBoard[Sq(t.f - 1, y)] & BLACK)) return true;
    return t.f < 7 && !(b.m_arBoard[Sq(t.f + 1, y)] & BLACK);
}

// The bishop's test on the king's rank (or file) with the box of radius 2: four squares
// away it needs an empty square one step nearer and aside.
bool BishopOnLineRadius2(const unsigned char* board, const TReach& t, bool onRank)
{
    const int d = onRank ? t.df : t.dr;
    if (d <= 3) return true;
    if (d > 4) return false;
    if (onRank) {
        const int x = t.f + Sgn(t.kf - t.f);
        if (t.r >= 2 && !board[Sq(x, t.r - 1)]) return true;
        return t.r <= 5 && !board[Sq(x, t.r + 1)];
    }
    const int y = t.r + Sgn(t.kr - t.r);
    if (t.f >= 2 && !board[Sq(t.f - 1, y)]) return true;
    return t.f <= 5 && !board[Sq(t.f + 1, y)];
}

}  // namespace

template <bool bPawns, bool bRadius2, bool Reserved, bool bBatteries, bool bFlightOnly>
bool TChessboard::WhiteFigureAttacksBlackKingsNeighborhood(char file, char rank) const
{
    static_assert(!Reserved, "only the forms without a pin test exist");
    static_assert(!(bRadius2 && (bBatteries || bFlightOnly)) && !(bPawns && (bBatteries || bFlightOnly)),
                  "batteries and the flight-only rule go with the plain box of radius 1");
    const TReach t = ReachOf(*this, Sq(file, rank));
    const unsigned char piece = m_arBoard[Sq(file, rank)];
    const unsigned char* board = m_arBoard;

    // Knight.
    if (piece == WN) {
        if constexpr (bRadius2) return t.df + t.dr <= 7 && std::max(t.df, t.dr) <= 4;
        if (t.df + t.dr > 5 || std::max(t.df, t.dr) > 3) return false;
        if constexpr (!bFlightOnly) return true;
        for (int i = 0; i < 8; ++i)
            if (FlightCandidate(*this, t.f + g_arKnightDiffsX[i], t.r + g_arKnightDiffsY[i], t.kf,
                                t.kr))
                return true;
        return false;
    }
    // Pawn.
    if (piece == WP) {
        if constexpr (!bPawns) return false;
        const int up = t.kr - t.r;
        if constexpr (bRadius2) return up >= -1 && up <= 3 && t.df <= 3;
        return up >= 0 && up <= 2 && t.df <= 2;
    }
    if (!IsWhiteRookLike(piece) && !IsWhiteBishopLike(piece)) return false;

    // Along files and ranks.
    if (IsWhiteRookLike(piece)) {
        const unsigned char transparent = bBatteries ? (unsigned char)(WHITE | PT_ROOK) : 0;
        if constexpr (bRadius2) {
            if (t.df <= 2 && t.dr <= 2) return true;
            if (t.df <= 2 && WalkLine(board, t.f, t.r, 0, Sgn(t.kr - t.r), t.kf, t.kr, 2, 0))
                return true;
            if (t.dr <= 2 && WalkLine(board, t.f, t.r, Sgn(t.kf - t.f), 0, t.kf, t.kr, 2, 0))
                return true;
        } else if constexpr (bFlightOnly) {
            if (t.df <= 1 && t.dr <= 1) {
                const int nx[4] = {t.f - 1, t.f + 1, t.f, t.f};
                const int ny[4] = {t.r, t.r, t.r - 1, t.r + 1};
                for (int i = 0; i < 4; ++i)
                    if (FlightCandidate(*this, nx[i], ny[i], t.kf, t.kr)) return true;
                return false;
            }
            int reached = -1;
            if (t.df <= 1) WalkLine(board, t.f, t.r, 0, Sgn(t.kr - t.r), t.kf, t.kr, 1, 0, &reached);
            else if (t.dr <= 1)
                WalkLine(board, t.f, t.r, Sgn(t.kf - t.f), 0, t.kf, t.kr, 1, 0, &reached);
            if (reached >= 0 && !(board[reached] & BLACK)) return true;
        } else {
            if (RookReachesBox(board, t, transparent)) return true;
        }
        if (!IsWhiteBishopLike(piece)) return false;
    }

    // Along diagonals.
    if constexpr (bRadius2) {
        if (t.dr == 0) return BishopOnLineRadius2(board, t, true);
        if (t.df == 0) return BishopOnLineRadius2(board, t, false);
        if (std::abs(t.df - t.dr) > 4) return false;
        if (std::max(t.df, t.dr) <= 3) return true;
        return WalkDiagonal(board, t.f, t.r, t.kf, t.kr, 2, 0);
    } else if constexpr (bFlightOnly) {
        if (t.dr == 0) return t.df <= 2 && FlightBesideLine(*this, t, true);
        if (t.df == 0) return t.dr <= 2 && FlightBesideLine(*this, t, false);
        if (std::abs(t.df - t.dr) > 2) return false;
        if (std::max(t.df, t.dr) <= 2) {
            const int x = t.f + Sgn(t.kf - t.f), y = t.r + Sgn(t.kr - t.r);
            return !(board[Sq(x, y)] & BLACK);
        }
        int reached = -1;
        WalkDiagonal(board, t.f, t.r, t.kf, t.kr, 1, 0, &reached);
        return reached >= 0 && !(board[reached] & BLACK);
    } else {
        return BishopReachesBox(board, t, bBatteries ? (unsigned char)(WHITE | PT_BISHOP) : 0);
    }
}

template <bool Batteries>
bool TChessboard::WhiteBishopAttacksBlackKingsNeighborhood() const
{
    static_assert(Batteries, "only the battery-aware form exists");
    const int count = m_arPieceCount[PC_WB];
    if (!count) return false;
    if (m_bWhiteFigureSquaresValid) {
        for (int i = 0; i < count && i < 2; ++i) {
            const int s = m_arWhiteFigureSquares[WFS_BISHOP + i];
            if (WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, true, false>(
                    (char)(s & 7), (char)(s >> 3)))
                return true;
        }
        return false;
    }
    for (int s = 0; s < 64; ++s)
        if (m_arBoard[s] == WB &&
            WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, true, false>(
                (char)(s & 7), (char)(s >> 3)))
            return true;
    return false;
}

bool TChessboard::QueenAttacksBlackKingsNeighborhood(char square) const
{
    const TReach t = ReachOf(*this, (unsigned char)square);
    if (std::max(t.df, t.dr) <= 2) return true;
    if (t.df <= 1 && WalkLine(m_arBoard, t.f, t.r, 0, Sgn(t.kr - t.r), t.kf, t.kr, 1, 0))
        return true;
    if (t.dr <= 1 && WalkLine(m_arBoard, t.f, t.r, Sgn(t.kf - t.f), 0, t.kf, t.kr, 1, 0))
        return true;
    return std::abs(t.df - t.dr) <= 2 && WalkDiagonal(m_arBoard, t.f, t.r, t.kf, t.kr, 1, 0);
}

bool TChessboard::FigureAttacksBlackKingsNeighborhood(char square) const
{
    const int s = (unsigned char)square;
    const TReach t = ReachOf(*this, s);
    switch (m_arBoard[s] & PT_MASK) {
    case PT_BISHOP:
        if (std::max(t.df, t.dr) <= 2) return true;
        if (std::abs(t.df - t.dr) > 2) return false;
        return WalkDiagonal(m_arBoard, t.f, t.r, t.kf, t.kr, 1, 0);
    case PT_ROOK:
        if (std::max(t.df, t.dr) <= 1) return true;
        return RookReachesBox(m_arBoard, t, 0);
    case PT_QUEEN: return QueenAttacksBlackKingsNeighborhood(square);
    case PT_KNIGHT: return t.df + t.dr <= 5 && std::max(t.df, t.dr) <= 3;
    default: return false;
    }
}

template <unsigned char Radius>
bool TChessboard::BishopAttacksNeighborhood(char bishopSquare, char centre) const
{
    const int F = (unsigned char)centre & 7, Rk = (unsigned char)centre >> 3;
    const int x = (unsigned char)bishopSquare & 7, y = (unsigned char)bishopSquare >> 3;
    const int L = std::max(F - Radius, 0), Rc = std::min(F + Radius, 7);
    const int B = std::max(Rk - Radius, 0), T = std::min(Rk + Radius, 7);
    if (x >= L && x <= Rc && y >= B && y <= T) return true;
    const int colDist = x < L ? L - x : (x > Rc ? x - Rc : 0);
    const int rowDist = y < B ? B - y : (y > T ? y - T : 0);
    const int n = std::max(colDist, rowDist);
    if (n <= 1) return true;
    const int wL = std::abs(x - L), wR = std::abs(x - Rc), dB = std::abs(y - B),
              dT = std::abs(y - T);
    // A direction succeeds when its first n - 1 squares are on the board and empty.
    auto tryDirection = [&](int sx, int sy, int difference) {
        if (difference > 3) return false;
        for (int i = 1; i <= n - 1; ++i) {
            const int fx = x + sx * i, fy = y + sy * i;
            if (!OnBoard(fx, fy) || m_arBoard[Sq(fx, fy)]) return false;
        }
        return true;
    };
    if (x <= L + 1 && y > B + 1) {
        if (y < T - 1)
            return tryDirection(1, 1, std::abs(wL - dT)) || tryDirection(1, -1, std::abs(wL - dB));
        return tryDirection(1, -1, std::abs(wL - dT));
    }
    if (x <= L + 1) return tryDirection(1, 1, std::abs(wL - dB));
    if (x <= Rc - 2) {
        if (y < T - 1)
            return tryDirection(1, 1, std::abs(wR - dB)) || tryDirection(-1, 1, std::abs(wL - dB));
        return tryDirection(1, -1, std::abs(wR - dT)) || tryDirection(-1, -1, std::abs(wL - dT));
    }
    if (y > B + 1) {
        if (y < T - 1)
            return tryDirection(-1, 1, std::abs(wR - dT)) ||
                   tryDirection(-1, -1, std::abs(wR - dB));
        return tryDirection(-1, -1, std::abs(wR - dT));
    }
    return tryDirection(-1, 1, std::abs(wR - dB));
}

bool TChessboard::WhiteBishopBlocksAttackOnBlackKingsNeighborhood(char file, char rank) const
{
    const TReach t = ReachOf(*this, Sq(file, rank));
    auto majorBeyond = [&](int sf, int sr) {
        for (int f = t.f + sf, r = t.r + sr; OnBoard(f, r); f += sf, r += sr)
            if (IsWhiteRookLike(m_arBoard[Sq(f, r)])) return true;
        return false;
    };
    // On a file through the box.
    if (t.df <= 1 && t.r != t.kr) {
        const int toward = Sgn(t.kr - t.r), nearRank = t.kr - toward;
        bool empty = true;
        for (int r = t.r + toward; r * toward < nearRank * toward; r += toward)
            if (m_arBoard[Sq(t.f, r)]) empty = false;
        if (empty && majorBeyond(0, -toward)) return true;
    }
    // On a rank through the box.
    if (t.dr <= 1 && t.f != t.kf) {
        const int toward = Sgn(t.kf - t.f), nearFile = t.kf - toward;
        for (int f = t.f + toward; f * toward < nearFile * toward; f += toward)
            if (m_arBoard[Sq(f, t.r)]) return false;
        return majorBeyond(-toward, 0);
    }
    return false;
}

template <bool Safe, bool ReachBoxOnly>
bool TChessboard::WhiteRookLikeControlsLineNearBlackKing(char square) const
{
    
    const int s = (unsigned char)square;
    const TReach t = ReachOf(*this, s);
    auto capturable = [&] { return CouldBlackCapture<false, 0, false>((char)t.f, (char)t.r); };
    // Next to the king.
    if (t.df <= 1 && t.dr <= 1) {
        if (!IsWhiteToMove() && capturable()) return false;
        if (t.df == 0 || t.dr == 0) return true;
    }
    // Along its file (rank) to the rank (file) next to the king's.
    auto walk = [&](int sf, int sr) {
        int f = t.f, r = t.r;
        while (OnBoard(f, r)) {
            if (sr ? std::abs(r - t.kr) <= 1 : std::abs(f - t.kf) <= 1) return true;
            f += sf;
            r += sr;
            if (OnBoard(f, r) && m_arBoard[Sq(f, r)] &&
                !(sr ? std::abs(r - t.kr) <= 1 : std::abs(f - t.kf) <= 1))
                return false;
        }
        return false;
    };
    // Without ReachBoxOnly the walk must cover the whole neighbourhood: it goes on to the
    // rank (file) beyond the king's, or the king's own at the board's edge.
    auto walkThrough = [&](bool alongFile) {
        const int dir = alongFile ? Sgn(t.kr - t.r) : Sgn(t.kf - t.f);
        int goal = (alongFile ? t.kr : t.kf) + dir;
        if (goal < 0 || goal > 7) goal -= dir;
        return EmptyBetween(m_arBoard, s, alongFile ? Sq(t.f, goal) : Sq(goal, t.r));
    };
    auto reached = [&] { return !Safe || !capturable(); };
    if constexpr (ReachBoxOnly) {
        if (t.df == 1 && walk(0, Sgn(t.kr - t.r))) return reached();
        if (t.dr == 1 && walk(Sgn(t.kf - t.f), 0)) return reached();
    } else {
        if (t.df == 1 && walkThrough(true)) return reached();
        if (t.dr == 1 && walkThrough(false)) return reached();
    }
    return false;
}

bool TChessboard::QueenAttacksNeighborhoodOf(char queenSquare, char centre) const
{
    const int q = (unsigned char)queenSquare, c = (unsigned char)centre;
    const int qf = q & 7, qr = q >> 3, cf = c & 7, cr = c >> 3;
    const int df = std::abs(qf - cf), dr = std::abs(qr - cr);
    if (std::max(df, dr) <= 2) return true;
    if (df <= 1 && WalkLine(m_arBoard, qf, qr, 0, Sgn(cr - qr), cf, cr, 1, 0)) return true;
    if (dr <= 1 && WalkLine(m_arBoard, qf, qr, Sgn(cf - qf), 0, cf, cr, 1, 0)) return true;
    return std::abs(df - dr) <= 2 && WalkDiagonal(m_arBoard, qf, qr, cf, cr, 1, 0);
}

template <bool FlightOnly, bool StopAtFirst>
unsigned char TChessboard::GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy(
    char square, TCustomSetOfSquares<23>& set) const
{
    static_assert(FlightOnly == StopAtFirst, "the two switches go together");
    set.Clear();
    const int s = (unsigned char)square;
    const unsigned char piece = m_arBoard[s];
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int king = Sq(kf, kr);
    auto enterIfAlone = [&](int target) {
        if (FlightOnly && (m_arBoard[target] & BLACK)) return;
        bool other;
        {
            // The king is found by its position, not its square byte: leave it out instead.
            TClearedSquare lifted(m_arBoard, s);
            const char tf = (char)(target & 7), tr = (char)(target >> 3);
            other = piece == WK ? IsSquareAttackedByWhite_DontUsePositions<false>(tf, tr)
                                : IsSquareAttackedByWhite_DontUsePositions<true>(tf, tr);
        }
        if (!other) set.Insert((unsigned char)target);
    };
    // With StopAtFirst the first square found is enough.
    auto done = [&] { return StopAtFirst && set.m_nCount > 0; };
    const int pf = s & 7, pr = s >> 3;
    if (piece == WN) {
        // Knight.
        if (std::abs(pf - kf) + std::abs(pr - kr) <= 5) {
            const signed char* diffs = g_arKnightGroupDiffs[g_arKnightGroup[s]];
            for (int i = 0, n = g_arKnightGroupLen[g_arKnightGroup[s]]; i < n; ++i)
                if (!done() && KingDistance(s + diffs[i], king) == 1) enterIfAlone(s + diffs[i]);
        }
    } else if (piece == WP) {
        // Pawn.
        const int up = kr - pr;
        if (up >= 0 && up <= 2 && std::abs(pf - kf) <= 2) {
            if (pf > 0 && std::abs(pf - 1 - kf) == 1) enterIfAlone(s + 7);
            if (!done() && pf < 7 && std::abs(pf + 1 - kf) == 1) enterIfAlone(s + 9);
        }
    } else if (!StopAtFirst && piece == WK) {
        // King, two squares away: in the full listing only. The form that looks for one
        // flight square is asked about White's other pieces, and a king gives it 0.
        if (KingDistance(s, king) == 2) {
            TCustomSetOfSquares<23> between;
            GetSquaresInBetween((unsigned char)s, (unsigned char)king, between);
            for (int i = 0; i < between.m_nCount; ++i) enterIfAlone(between[i]);
        }
    } else if (IsWhiteRookLike(piece) || IsWhiteBishopLike(piece)) {
        // Line pieces.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int x = kf + dx, y = kr + dy;
                if ((!dx && !dy) || !OnBoard(x, y) || Sq(x, y) == s) continue;
                const bool straight = x == pf || y == pr;
                const bool diagonal = IsDiagonal(x, y, pf, pr);
                if (!(straight && IsWhiteRookLike(piece)) && !(diagonal && IsWhiteBishopLike(piece)))
                    continue;
                if (!done() && IsPathClear(m_arBoard, x, y, pf, pr)) enterIfAlone(Sq(x, y));
            }
    }
    return set.m_nCount;
}

bool TChessboard::AreAllSquaresAttackedByWhiteIfMove(TCustomSetOfSquares<23>& set,
                                                     TMove move) const
{
    THypotheticalMove played(*this, move);
    const TChessboard& b = played.Board();
    for (int i = 0; i < set.m_nCount; ++i)
        if (!b.IsSquareAttackedByWhite<true>((char)(set[i] & 7), (char)(set[i] >> 3)))
            return false;
    return true;
}

template bool TChessboard::WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(
    char, char) const;
template bool TChessboard::WhiteFigureAttacksBlackKingsNeighborhood<true, true, false, false, false>(
    char, char) const;
template bool TChessboard::WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false, true>(
    char, char) const;
template bool TChessboard::WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, true, false>(
    char, char) const;
template bool TChessboard::WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false,
                                                                    false>(char, char) const;
template bool TChessboard::WhiteBishopAttacksBlackKingsNeighborhood<true>() const;
template bool TChessboard::BishopAttacksNeighborhood<3>(char, char) const;
template bool TChessboard::WhiteRookLikeControlsLineNearBlackKing<true, true>(char) const;
template bool TChessboard::WhiteRookLikeControlsLineNearBlackKing<true, false>(char) const;
template bool TChessboard::WhiteRookLikeControlsLineNearBlackKing<false, false>(char) const;
template unsigned char
TChessboard::GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<false, false>(
    char, TCustomSetOfSquares<23>&) const;
template unsigned char
TChessboard::GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<true, true>(
    char, TCustomSetOfSquares<23>&) const;
