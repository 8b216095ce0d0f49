// Reach of one piece into the box around a square, judged by its movement and the emptiness of
// the squares on its way (no attacker lists, no pins): which box squares it attacks, one of
// them, whether it bears on the black king's neighbourhood, how Black's own figures cover
// their king or reach the white king, and White's attacks through its own movable pieces.
#include "chess/board/core/chessboard.h"

#include <bit>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/attacks/ray_reach_impl.h"
#include "chess/board/attacks/step_attacks_impl.h"
#include "chess/board/core/board_masks.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/mobility/blocking_impl.h"

namespace {

// Walks from (f, r) by (sf, sr) towards a king on (kf, kr), collecting nothing: true at the
// first square within distance 1 of the king (whatever it holds), false at an occupied square
// before it or at the edge.
bool ReachesBox(const unsigned char* board, int f, int r, int sf, int sr, int kf, int kr)
{
    for (;;) {
        f += sf;
        r += sr;
        if (!OnBoard(f, r)) return false;
        if (KingDistance(f, r, kf, kr) <= 1) return true;
        if (board[Sq(f, r)]) return false;
    }
}

// The same walk, the first box square found must also be free of black pieces; used for the
// free neighbours of the black king.
bool ReachesFreeNeighbour(const unsigned char* board, int f, int r, int sf, int sr, int kf, int kr)
{
    for (;;) {
        f += sf;
        r += sr;
        if (!OnBoard(f, r)) return false;
        if (KingDistance(f, r, kf, kr) <= 1) return !(board[Sq(f, r)] & BLACK);
        if (board[Sq(f, r)]) return false;
    }
}

// The whole-box reach of a black line piece on (f, r) towards a king on (kf, kr): the rook
// walks along a file or rank through the box, the bishop walks on the diagonal.
bool LinePieceReachesBox(const unsigned char* board, unsigned char p, int f, int r, int kf, int kr)
{
    const int df = std::abs(f - kf), dr = std::abs(r - kr);
    if (p & PT_ROOK) {
        if (df <= 1) {
            if (dr <= 1) return true;
            if (ReachesBox(board, f, r, 0, Sgn(kr - r), kf, kr)) return true;
        }
        if (dr <= 1 && ReachesBox(board, f, r, Sgn(kf - f), 0, kf, kr)) return true;
    }
    if (p & PT_BISHOP) {
        if (f == kf) return dr <= 2;
        if (r == kr) return df <= 2;
        return ReachesBox(board, f, r, Sgn(kf - f), Sgn(kr - r), kf, kr);
    }
    return false;
}

// A white pawn on one of the two squares that attack (f, r).
bool WhitePawnBelow(const unsigned char* board, int f, int r)
{
    if (r < 1) return false;
    return (f > 0 && board[Sq(f - 1, r - 1)] == WP) || (f < 7 && board[Sq(f + 1, r - 1)] == WP);
}

// Looks outward from (f, r) along (sf, sr) for a white piece of the mask, passing over other
// white pieces but pawns; a black piece or a white pawn ends the look.
bool SeesThroughOwn(const unsigned char* board, int f, int r, int sf, int sr, unsigned char mask)
{
    for (f += sf, r += sr; OnBoard(f, r); f += sf, r += sr) {
        const unsigned char p = board[Sq(f, r)];
        if (!p) continue;
        if ((p & BLACK) || p == WP) return false;
        if ((p & mask) == mask) return true;
    }
    return false;
}

// At most one piece between the two aligned squares, and that one white and not a pawn.
bool AtMostOneOwnBetween(const unsigned char* board, int a, int b)
{
    const int step = board_lines::StepTowards(a, b);
    int count = 0;
    for (int s = a + step; s != b; s += step) {
        if (!board[s]) continue;
        if (++count > 1 || !(board[s] & WHITE) || board[s] == WP) return false;
    }
    return true;
}

// The squares a white line piece on `from` reaches in direction d when one white piece other
// than a pawn may stand in its way: up to the first piece, or past a first such piece up to
// the second.
uint64_t RayThroughOneOwn(const unsigned char* board, uint64_t occupied, int from, int d)
{
    uint64_t on = kRays.ray[from][d] & occupied;
    int stop = NearestOnRay(on, d);
    if (stop < 0) return kRays.ray[from][d];
    const unsigned char p = board[stop];
    if ((p & WHITE) && p != WP) {
        on &= ~(1ull << stop);
        stop = NearestOnRay(on, d);
        if (stop < 0) return kRays.ray[from][d];
    }
    return RayUpTo(from, d, stop);
}

// The same when any number of white pieces other than pawns may stand in the way: up to the
// first black piece or white pawn.
uint64_t RayThroughOwn(uint64_t stoppers, int from, int d)
{
    return RayReach(stoppers, from, d);
}

// The ray direction of a (file, rank) step of -1, 0 or +1 each; -1 for no step.
inline int RayOfStep(int sf, int sr)
{
    static constexpr signed char kDirection[9] = {3, 6, 1, 5, -1, 4, 2, 7, 0};
    return kDirection[(sf + 1) * 3 + sr + 1];
}

// The walks a line piece of the type on s makes into the box around c, as ray directions in
// their order: first along its file and rank (a piece on the centre's rank (file) has no step
// towards it along its file (rank): it walks both ways along that line), then along its
// diagonals. Returns their number.
[[gnu::always_inline]] inline int BoxWalks(int c, int s, unsigned char type, int (&rays)[8])
{
    const int cf = c & 7, cr = c >> 3, af = s & 7, ar = s >> 3;
    int n = 0;
    const auto walk = [&](int sf, int sr) { rays[n++] = RayOfStep(sf, sr); };
    if (type & PT_ROOK) {
        if (std::abs(af - cf) <= 1) {
            if (const int step = Sgn(cr - ar)) {
                walk(0, step);
            } else {
                walk(0, 1);
                walk(0, -1);
            }
        }
        if (std::abs(ar - cr) <= 1) {
            if (const int step = Sgn(cf - af)) {
                walk(step, 0);
            } else {
                walk(1, 0);
                walk(-1, 0);
            }
        }
    }
    if (type & PT_BISHOP) {
        const int sf = Sgn(cf - af), sr = Sgn(cr - ar);
        if (!sf && !sr) {
            walk(1, 1);
            walk(-1, -1);
            walk(1, -1);
            walk(-1, 1);
        } else {
            if (std::abs((cr - ar) - (cf - af)) <= 2) walk(sf ? sf : sr, sr ? sr : sf);
            if (std::abs((cr - ar) + (cf - af)) <= 2) walk(sf ? sf : -sr, sr ? sr : -sf);
        }
    }
    return n;
}

}  // namespace

// The walks of __SquaresAroundAttackedBy's plain form on masks: each walk covers its ray up to
// the first piece on it, that piece's square included, and any walk counts the piece's own
// square when it lies in the box. The walks are chosen first; the board is read only when
// there is one.
unsigned char TChessboard::CountSquaresAroundAttackedBy(char centre, char square) const
{
    const unsigned char* board = m_arBoard;
    const int c = (unsigned char)centre, s = (unsigned char)square;
    const unsigned char type = board[s] & PT_MASK;
    const uint64_t around = kKingStepMasks.squares[c];
    const auto count = [](uint64_t squares) {
        unsigned char n = 0;
        for (; squares; squares &= squares - 1) ++n;
        return n;
    };
    if (type == PT_KNIGHT) return count(kKnightJumps.squares[s] & around);
    int rays[8];
    const int n = BoxWalks(c, s, type, rays);
    if (!n) return 0;
    const uint64_t occupied = SquaresWithAnyBit(board, 0xFF);
    uint64_t found = 1ull << s;
    for (int i = 0; i < n; ++i) {
        found |= RayReach(occupied, s, rays[i]);
    }
    return count(found & (around | 1ull << c));
}

template <bool bBlackPiece, bool Reserved, unsigned char nMode>
unsigned char TChessboard::__SquaresAroundAttackedBy(char centre, char square, unsigned char*,
                                                     TCustomSetOfSquares<23>* pSet) const
{
    static_assert((nMode == 0 || nMode == 2) && !Reserved, "the plain and the exclusive forms");
    const int c = (unsigned char)centre, s = (unsigned char)square;
    const int cf = c & 7, cr = c >> 3, af = s & 7, ar = s >> 3;
    const unsigned char p = m_arBoard[s];
    TCustomSetOfSquares<23> found{};
    auto inBox = [&](int f, int r) { return KingDistance(f, r, cf, cr) <= 1; };
    // A walk from the piece's own square on, collecting the box squares it visits and stopping
    // at an occupied square or the edge.
    auto walk = [&](int sf, int sr) {
        if (inBox(af, ar)) found.Insert((unsigned char)s);
        for (int f = af + sf, r = ar + sr; OnBoard(f, r); f += sf, r += sr) {
            if (inBox(f, r)) found.Insert((unsigned char)Sq(f, r));
            if (m_arBoard[Sq(f, r)]) break;
        }
    };
    const unsigned char type = p & PT_MASK;
    // The line walks.
    int rays[8];
    for (int i = 0, n = BoxWalks(c, s, type, rays); i < n; ++i) walk(kRayFile[rays[i]], kRayRank[rays[i]]);
    // Jumps next to the centre.
    if (type == PT_KNIGHT) {
        const signed char* diffs = KnightDiffs(s);
        for (int i = 0, n = KnightJumpCount(s); i < n; ++i) {
            const int t = s + diffs[i];
            if (KingDistance(t & 7, t >> 3, cf, cr) == 1) found.Insert((unsigned char)t);
        }
    }
    // The exclusive form keeps the squares no other piece of the side (its king included)
    // attacks, the piece lifted meanwhile.
    if constexpr (nMode == 2) {
        TCustomSetOfSquares<23> alone{};
        unsigned char* board = const_cast<unsigned char*>(m_arBoard);
        board[s] = 0;
        for (int i = 0; i < found.Size(); ++i) {
            const char tf = (char)(found[i] & 7), tr = (char)(found[i] >> 3);
            const bool other = bBlackPiece ? IsSquareAttackedByBlack<true>(tf, tr)
                                           : IsSquareAttackedByWhite_DontUsePositions<true>(tf, tr);
            if (!other) alone.Insert(found[i]);
        }
        board[s] = p;
        found = alone;
    }
    if (pSet) *pSet = found;
    return (unsigned char)found.Size();
}

char TChessboard::SquareAttackedByRookInNeighborhoodOf(char square, char centre) const
{
    const int s = (unsigned char)square, c = (unsigned char)centre;
    const int af = s & 7, ar = s >> 3, cf = c & 7, cr = c >> 3;
    const int dF = std::abs(af - cf), dR = std::abs(ar - cr);
    if (dF >= 2 && dR >= 2) return -1;
    // The file walk.
    if (af == cf || (ar != cr && dF == 1)) {
        const int step = Sgn(cr - ar), goal = cr - step;
        for (int x = ar;;) {
            if (x == goal) return (char)Sq(af, cr);
            x += step;
            if (m_arBoard[Sq(af, x)]) return std::abs(x - cr) == 1 ? (char)Sq(af, x) : (char)-1;
        }
    }
    // The rank walk.
    const int step = Sgn(cf - af);
    for (int x = af + step;; x += step) {
        if (x == cf) return (char)Sq(cf, ar);
        if (m_arBoard[Sq(x, ar)]) return std::abs(x - cf) == 1 ? (char)Sq(x, ar) : (char)-1;
    }
}

char TChessboard::SquareAttackedByBishopInNeighborhoodOf(char square, char centre) const
{
    const int s = (unsigned char)square, c = (unsigned char)centre;
    const int af = s & 7, ar = s >> 3, cf = c & 7, cr = c >> 3;
    const int df = cf - af, dr = cr - ar;
    if (std::abs(df) - std::abs(dr) >= 3) return -1;
    // On the centre's file or rank: the square diagonally next to the bishop.
    if (df == 0) return (char)Sq(af == 0 ? 1 : af - 1, ar + Sgn(dr));
    if (dr == 0) return (char)Sq(af + Sgn(df), ar == 0 ? 1 : ar - 1);
    const int sf = Sgn(df), sr = Sgn(dr);
    for (int f = af + sf, r = ar + sr;; f += sf, r += sr) {
        if (!OnBoard(f, r)) return -1;
        if (KingDistance(f, r, cf, cr) <= 1) return (char)Sq(f, r);
        if (m_arBoard[Sq(f, r)]) return -1;
    }
}

char TChessboard::SquareAttackedByKnightInNeighborhoodOf(char square, char centre) const
{
    const int s = (unsigned char)square, c = (unsigned char)centre;
    const int af = s & 7, ar = s >> 3, cf = c & 7, cr = c >> 3;
    const int a = std::abs(cf - af), b = std::abs(cr - ar), sf = Sgn(cf - af), sr = Sgn(cr - ar);
    if (a + b == 6 || a >= 4 || b >= 4) return -1;
    if (a == 3 || (a == 2 && b != 3)) {
        const int t = b ? sr : (ar == 0 ? 1 : -1);
        return (char)Sq(af + 2 * sf, ar + t);
    }
    if (b == 3 || b == 2) {
        const int t = a ? sf : (af == 0 ? 1 : -1);
        return (char)Sq(af + t, ar + 2 * sr);
    }
    if (a == 1 && b == 1) {
        if (OnBoard(af + sf, ar + 2 * sr)) return (char)Sq(af + sf, ar + 2 * sr);
        if (OnBoard(af + 2 * sf, ar + sr)) return (char)Sq(af + 2 * sf, ar + sr);
        return -1;
    }
    if (a == 0 && b == 1) {
        const int r = ar + 2 * sr;
        return r >= 0 && r <= 7 ? (char)Sq(af == 0 ? 1 : af - 1, r) : (char)-1;
    }
    if (a == 1 && b == 0) {
        const int f = af + 2 * sf;
        return f >= 0 && f <= 7 ? (char)Sq(f, ar == 0 ? 1 : ar - 1) : (char)-1;
    }
    return -1;
}

char TChessboard::SquareAttackedByInNeighborhoodOf(char square, char centre) const
{
    const int s = (unsigned char)square, c = (unsigned char)centre;
    const int af = s & 7, ar = s >> 3, cf = c & 7, cr = c >> 3;
    const unsigned char p = m_arBoard[s];
    switch (p & PT_MASK) {
    case PT_KING: return (char)Sq(af + Sgn(cf - af), ar + Sgn(cr - ar));
    case PT_PAWN: {
        const bool white = p & WHITE;
        const int rise = white ? cr - ar : ar - cr;
        if (rise < 0 || rise > 2 || std::abs(cf - af) > 1) return -1;
        const int r = white ? ar + 1 : ar - 1;
        const int f = cf != af ? cf : (af == 0 ? 1 : af - 1);
        return (char)Sq(f, r);
    }
    case PT_BISHOP: return SquareAttackedByBishopInNeighborhoodOf(square, centre);
    case PT_ROOK:
    case PT_ROOK | PT_BISHOP: return SquareAttackedByRookInNeighborhoodOf(square, centre);
    case PT_KNIGHT: return SquareAttackedByKnightInNeighborhoodOf(square, centre);
    default: return -1;
    }
}

bool TChessboard::IsBlackKingNeighborhoodAttackedBy(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int df = std::abs(f - kf), dr = std::abs(r - kr);
    const unsigned char p = m_arBoard[s];
    switch (p & PT_MASK) {
    case PT_KING:
        return KingDistance(m_posWhiteKing.x, m_posWhiteKing.y, kf, kr) == 2;
    case PT_PAWN: {
        const int attackRank = (p & WHITE) ? r + 1 : r - 1;
        return df <= 2 && std::abs(attackRank - kr) <= 1;
    }
    case PT_KNIGHT: return df + dr <= 5 && std::max(df, dr) <= 3;
    case PT_BISHOP:
        if (std::max(df, dr) <= 2) return true;
        return std::abs(df - dr) <= 2 && ReachesBox(m_arBoard, f, r, Sgn(kf - f), Sgn(kr - r), kf, kr);
    case PT_ROOK:
        if (std::max(df, dr) <= 1) return true;
        if (df <= 1) return ReachesBox(m_arBoard, f, r, 0, Sgn(kr - r), kf, kr);
        if (dr <= 1) return ReachesBox(m_arBoard, f, r, Sgn(kf - f), 0, kf, kr);
        return false;
    case PT_ROOK | PT_BISHOP: return QueenAttacksBlackKingsNeighborhood(square);
    default: return false;
    }
}

bool TChessboard::IsBlackKingNeighborhoodAttackedByIfMove(char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().IsBlackKingNeighborhoodAttackedBy(square);
}

template <bool Pawns, bool bWholeBox>
bool TChessboard::BlackFigureAttacksBlackKingsNeighborhoodIfMove(char file, char rank,
                                                                 TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().BlackFigureAttacksBlackKingsNeighborhood<Pawns, bWholeBox>(file, rank);
}

bool TChessboard::BlackRookControlsBlackKingsNeighborhood(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    if (KingDistance(f, r, kf, kr) <= 1) return true;
    if (f == kf || r == kr) return false;
    // Only from the file (rank) next to the king's, so that the square reached lies
    // in the neighbourhood.
    if (std::abs(f - kf) == 1 && board_lines::EmptyBetween(m_arBoard, s, Sq(f, kr))) return true;
    return std::abs(r - kr) == 1 && board_lines::EmptyBetween(m_arBoard, s, Sq(kf, r));
}

bool TChessboard::IsSquareAttackedByWhiteExt(char file, char rank) const
{
    const int s = Sq(file, rank);
    if (KingDistance(file, rank, m_posWhiteKing.x, m_posWhiteKing.y) <= 1) return true;
    if (WhitePawnBelow(m_arBoard, file, rank)) return true;
    if (m_arPieceCount[TChessboard::PC_WN]) {
        const signed char* diffs = KnightDiffs(s);
        for (int i = 0, n = KnightJumpCount(s); i < n; ++i)
            if (m_arBoard[s + diffs[i]] == WN) return true;
    }
    const bool queen = m_arPieceCount[TChessboard::PC_WQ] != 0;
    // With the figure list: one white piece, not a pawn, may stand between. A listed rook or
    // bishop standing on the square itself does not attack it, as the queen does not: the
    // black king may take an unguarded figure there, so counting the figure as its own guard
    // would shut a flight square the king has, and the board-scan form below, which looks
    // outward from the square, does not count it either.
    if (m_bWhiteFigureSquaresValid) {
        const unsigned char* slots = m_arWhiteFigureSquares;
        if (queen) {
            const int q = slots[TChessboard::WFS_QUEEN];
            if (q != s && board_lines::Aligned(q, s) && AtMostOneOwnBetween(m_arBoard, q, s))
                return true;
        }
        for (int i = 0; i < std::min<int>(m_arPieceCount[TChessboard::PC_WR], 2); ++i) {
            const int x = slots[TChessboard::WFS_ROOK + i];
            if (board_lines::Aligned(x, s) && !board_lines::OnDiagonal(x, s) &&
                AtMostOneOwnBetween(m_arBoard, x, s))
                return true;
        }
        for (int i = 0; i < std::min<int>(m_arPieceCount[TChessboard::PC_WB], 2); ++i) {
            const int x = slots[TChessboard::WFS_BISHOP + i];
            if (board_lines::Aligned(x, s) && board_lines::OnDiagonal(x, s) &&
                AtMostOneOwnBetween(m_arBoard, x, s))
                return true;
        }
        return false;
    }
    // Without it: any number of white pieces but pawns may stand between.
    if (queen || m_arPieceCount[TChessboard::PC_WB])
        for (int sf : {-1, 1})
            for (int sr : {-1, 1})
                if (SeesThroughOwn(m_arBoard, file, rank, sf, sr, WHITE | PT_BISHOP)) return true;
    if (queen || m_arPieceCount[TChessboard::PC_WR]) {
        static constexpr int kLines[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& d : kLines)
            if (SeesThroughOwn(m_arBoard, file, rank, d[0], d[1], WHITE | PT_ROOK)) return true;
    }
    return false;
}

uint64_t TChessboard::SquaresAttackedByWhiteExt(uint64_t squares) const
{
    const unsigned char* board = m_arBoard;
    // The king (its own square included), the pawns from below (also from the first rank) and
    // the knights.
    uint64_t hit = KingPawnKnightAttacks<true, true>(*this);
    hit &= squares;
    squares &= ~hit;
    if (!squares) return hit;
    // The line pieces whose lines meet one of the squares left, along those of their own
    // kind's rays that do (the straight rays 4 to 7, the diagonal ones 0 to 3).
    const bool queen = m_arPieceCount[PC_WQ] != 0;
    const auto rays = [&](int from, int first, int last, auto reach) {
        if (!(kLinesThrough.lines[from] & squares)) return;
        for (int d = first; d <= last; ++d)
            if (kRays.ray[from][d] & squares) hit |= reach(from, d) & squares;
    };
    if (m_bWhiteFigureSquaresValid) {
        // With the figure list: one white piece, not a pawn, may stand between.
        const uint64_t occupied = SquaresWithAnyBit(board, 0xFF);
        const auto reach = [&](int from, int d) { return RayThroughOneOwn(board, occupied, from, d); };
        const unsigned char* slots = m_arWhiteFigureSquares;
        if (queen) rays(slots[WFS_QUEEN], 0, 7, reach);
        for (int i = 0; i < std::min<int>(m_arPieceCount[PC_WR], 2); ++i) rays(slots[WFS_ROOK + i], 4, 7, reach);
        for (int i = 0; i < std::min<int>(m_arPieceCount[PC_WB], 2); ++i) rays(slots[WFS_BISHOP + i], 0, 3, reach);
        return hit;
    }
    // Without it: any number of white pieces but pawns may stand between.
    const uint64_t stoppers = SquaresWithAnyBit(board, BLACK) | SquaresWithCode(board, 0xFF, WP);
    const auto reach = [&](int from, int d) { return RayThroughOwn(stoppers, from, d); };
    if (queen || m_arPieceCount[PC_WB])
        for (uint64_t b = SquaresWithCode(board, WHITE | PT_BISHOP, WHITE | PT_BISHOP); b;)
            rays(PopLowestSquare(b), 0, 3, reach);
    if (queen || m_arPieceCount[PC_WR])
        for (uint64_t r = SquaresWithCode(board, WHITE | PT_ROOK, WHITE | PT_ROOK); r;)
            rays(PopLowestSquare(r), 4, 7, reach);
    return hit;
}

template <bool Pawns, bool bWholeBox>
bool TChessboard::BlackFigureAttacksBlackKingsNeighborhood(char file, char rank) const
{
    static_assert(!Pawns, "only the plain forms exist");
    const int f = file, r = rank;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int df = std::abs(f - kf), dr = std::abs(r - kr);
    const unsigned char p = m_arBoard[Sq(f, r)];
    if (!(p & BLACK) || p <= BP) return false;
    if constexpr (bWholeBox) {
        if (p == BN) return std::max(df, dr) <= 3 && std::min(df, dr) <= 2;
        return LinePieceReachesBox(m_arBoard, p, f, r, kf, kr);
    } else {
        auto freeAt = [&](int x, int y) { return !(m_arBoard[Sq(x, y)] & BLACK); };
        // A knight: one of its jumps lands on a free neighbour.
        if (p == BN) {
            if (std::max(df, dr) > 3 || (df > 2 && dr > 2)) return false;
            const int s = Sq(f, r);
            const signed char* diffs = KnightDiffs(s);
            for (int i = 0, n = KnightJumpCount(s); i < n; ++i) {
                const int t = s + diffs[i];
                if (KingDistance(t & 7, t >> 3, kf, kr) == 1 && freeAt(t & 7, t >> 3)) return true;
            }
            return false;
        }
        // Files and ranks.
        if (p & PT_ROOK) {
            const bool next = std::max(df, dr) == 1;
            if (next && (df == 0 || dr == 0)) return true;
            if (next && (freeAt(f, kr) || freeAt(kf, r))) return true;
            if (df <= 1 && dr >= 2 &&
                ReachesFreeNeighbour(m_arBoard, f, r, 0, Sgn(kr - r), kf, kr))
                return true;
            if (dr <= 1 && ReachesFreeNeighbour(m_arBoard, f, r, Sgn(kf - f), 0, kf, kr))
                return true;
        }
        // Diagonals.
        if (p & PT_BISHOP) {
            if (f == kf) {
                if (dr > 2) return false;
                const int y = r + Sgn(kr - r);
                return (f > 0 && freeAt(f - 1, y)) || (f < 7 && freeAt(f + 1, y));
            }
            if (r == kr) {
                if (df > 2) return false;
                const int x = f + Sgn(kf - f);
                return (r > 0 && freeAt(x, r - 1)) || (r < 7 && freeAt(x, r + 1));
            }
            return ReachesFreeNeighbour(m_arBoard, f, r, Sgn(kf - f), Sgn(kr - r), kf, kr);
        }
        return false;
    }
}

template <unsigned char ExtraRadius, bool Pawns>
unsigned char TChessboard::BlackFiguresInBlackKingNeighborhood(char square) const
{
    static_assert(ExtraRadius == 1 && !Pawns, "only the plain form exists");
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int s = square < 0 ? -1 : (unsigned char)square;
    unsigned char count = 0;
    for (int r = std::max(kr - 2, 0); r <= std::min(kr + 2, 7); ++r)
        for (int f = std::max(kf - 2, 0); f <= std::min(kf + 2, 7); ++f) {
            const unsigned char p = m_arBoard[Sq(f, r)];
            // The figures by their kind: a pawn held by the no-advance mark has a code above the
            // plain pawn's, yet it is a pawn, and the count leaves pawns out.
            if (!IsBlackFigureCode(p)) continue;
            if (Sq(f, r) == s && IsSquareAttackedByWhite<true>((char)f, (char)r)) continue;
            ++count;
        }
    return count;
}

bool TChessboard::BlackPieceAttacksWhiteKingsNeighborhood(char file, char rank) const
{
    const int f = file, r = rank;
    const int wf = m_posWhiteKing.x, wr = m_posWhiteKing.y;
    const int df = std::abs(f - wf), dr = std::abs(r - wr);
    const unsigned char p = m_arBoard[Sq(f, r)];
    // A square without a black piece reaches nothing. The tests below go by the piece's kind:
    // a pawn's row that took every code up to the black pawn's would count an empty square or
    // a white piece as a black pawn, and the line walks would walk for a white line piece.
    if (!(p & BLACK)) return false;
    if (p == BK) return KingDistance(m_posBlackKing.x, m_posBlackKing.y, wf, wr) == 2;
    // A pawn's reach is that of its captures, and a pawn held by the no-advance mark still
    // captures: it reaches the box as a pawn does, where its code alone (above the plain pawn's)
    // would send it to the line walks, which it has none of.
    if (IsBlackPawnCode(p)) return r - wr >= 0 && r - wr <= 2 && df <= 2;
    if (p == BN) return std::max(df, dr) <= 3 && std::min(df, dr) <= 2;
    return LinePieceReachesBox(m_arBoard, p, f, r, wf, wr);
}

template unsigned char TChessboard::__SquaresAroundAttackedBy<true, false, 2>(
    char, char, unsigned char*, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::__SquaresAroundAttackedBy<false, false, 2>(
    char, char, unsigned char*, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::__SquaresAroundAttackedBy<true, false, 0>(
    char, char, unsigned char*, TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::__SquaresAroundAttackedBy<false, false, 0>(
    char, char, unsigned char*, TCustomSetOfSquares<23>*) const;
template bool TChessboard::BlackFigureAttacksBlackKingsNeighborhoodIfMove<false, false>(
    char, char, TMove) const;
template bool TChessboard::BlackFigureAttacksBlackKingsNeighborhood<false, false>(char, char)
    const;
template bool TChessboard::BlackFigureAttacksBlackKingsNeighborhood<false, true>(char, char)
    const;
template unsigned char TChessboard::BlackFiguresInBlackKingNeighborhood<1, false>(char) const;
