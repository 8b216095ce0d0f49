// Flight squares of the black king: the 3x3 grid of how strongly each square around the king
// is covered, and the narrower counts and tests the search asks far more often than the grid.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/attacks/ray_reach_impl.h"
#include "chess/board/attacks/step_attacks_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/king/neighbours_impl.h"

using namespace board_lines;

namespace {

constexpr unsigned char kOffBoard = 128;

inline int Cell(int dx, int dy)
{
    return (dy + 1) * 3 + (dx + 1);
}

// The black king lifted off its square for the span of one query.
class TLiftedBlackKing : public TClearedSquare {
public:
    explicit TLiftedBlackKing(const TChessboard& b) : TClearedSquare(b.m_arBoard, b.BlackKingSquare())
    {
    }
};

// Adds the attacks of a white line piece on `from` to the cells of the box around the king
// (kf, kr); the king's square is empty meanwhile. Rook-like pieces cover neighbours along
// files and ranks; bishop-like pieces cover neighbours and the king's own square along
// diagonals.
void AddLinePiece(const unsigned char* board, int from, int kf, int kr, bool straight,
                  unsigned char* grid)
{
    const int pf = from & 7, pr = from >> 3;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = kf + dx, y = kr + dy;
            if (!OnBoard(x, y)) continue;
            const int cell = Sq(x, y);
            if (cell == from) continue;
            if (straight) {
                if (!dx && !dy) continue;
                if (x != pf && y != pr) continue;
            } else if (!IsDiagonal(x, y, pf, pr)) {
                continue;
            }
            if (IsPathClear(board, pf, pr, x, y)) ++grid[Cell(dx, dy)];
        }
}

// Whether a rook-like (straight) or bishop-like piece on `from` can reach the 3x3 box around
// (kf, kr) at all by its geometry.
bool MayReachBox(int from, int kf, int kr, bool straight)
{
    const int df = (from & 7) - kf, dr = (from >> 3) - kr;
    if (straight) return std::abs(df) <= 1 || std::abs(dr) <= 1;
    return std::abs(df - dr) <= 2 || std::abs(df + dr) <= 2;
}

// The grid's free cells below, on masks, for the callers that want no grid: the neighbours
// of the black king on `king` (taken as lifted) that hold no black piece and that no white
// piece attacks, with the grid's rules: the white king only from distance 2, the line pieces
// and the knights from the figure list while it is valid, the pawns also from the first rank.
// The count without a grid is the search's most frequent question about the king; taking
// every white attack at once on masks gives the grid's count without walking its cells (the
// flight-square tests compare the two on random placements and the perft trees).
uint64_t FreeAroundBlackKingOnMasks(const TChessboard& b, int king)
{
    const unsigned char* board = b.m_arBoard;
    const unsigned char* counts = b.m_arPieceCount;
    uint64_t open = kKingStepMasks.squares[king] & ~SquaresWithAnyBit(board, BLACK);
    const TPos& wk = b.m_posWhiteKing;
    if (KingDistance(wk.x, wk.y, king & 7, king >> 3) == 2)
        open &= ~(OnBoard(wk.x, wk.y) ? kKingStepMasks.squares[wk.ToSquare()] : OnBoardKingBox(wk));
    open &= ~WhitePawnAttacks<true>(board);
    if (!open) return open;

    const bool listed = b.m_bWhiteFigureSquaresValid;
    const unsigned char* slots = b.m_arWhiteFigureSquares;
    if (listed) {
        for (int i = 0; i < counts[TChessboard::PC_WN] && i < 2; ++i)
            open &= ~kKnightJumps.squares[slots[TChessboard::WFS_KNIGHT + i]];
    } else if (counts[TChessboard::PC_WN]) {
        for (uint64_t knights = SquaresWithCode(board, 0xFF, WN); knights;)
            open &= ~kKnightJumps.squares[PopLowestSquare(knights)];
    }
    if (!open) return open;

    // The line pieces along their rays (diagonal 0-3, straight 4-7) that meet an open square.
    const uint64_t occupied = SquaresWithAnyBit(board, 0xFF) & ~(1ull << king);
    const auto reach = [&](int from, int first, int last) {
        if (!(kLinesThrough.lines[from] & open)) return;
        for (int d = first; d <= last; ++d)
            if (kRays.ray[from][d] & open) open &= ~RayReach(occupied, from, d);
    };
    if (listed) {
        if (counts[TChessboard::PC_WQ]) reach(slots[TChessboard::WFS_QUEEN], 0, 7);
        for (int i = 0; i < counts[TChessboard::PC_WR] && i < 2; ++i)
            reach(slots[TChessboard::WFS_ROOK + i], 4, 7);
        for (int i = 0; i < counts[TChessboard::PC_WB] && i < 2; ++i)
            reach(slots[TChessboard::WFS_BISHOP + i], 0, 3);
    } else {
        for (uint64_t rooks = SquaresWithCode(board, 0x48, 0x48); rooks && open;)
            reach(PopLowestSquare(rooks), 4, 7);
        for (uint64_t bishops = SquaresWithCode(board, 0x44, 0x44); bishops && open;)
            reach(PopLowestSquare(bishops), 0, 3);
    }
    return open;
}

// The number of squares of a mask of at most a few.
inline unsigned char SquareCount(uint64_t squares)
{
    unsigned char n = 0;
    for (; squares; squares &= squares - 1) ++n;
    return n;
}

}  // namespace

// --- The grid ------------------------------------------------------------------------------

void TChessboard::IncKnightAttacks(char relative, unsigned char* grid)
{
    const int shifted = relative + 27;
    if (shifted < 0 || shifted > 54 || shifted % 8 == 7) return;
    const int df = shifted % 8 - 3, dr = shifted / 8 - 3;
    if (std::abs(df) == 3 && std::abs(dr) == 3) return;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            const int ax = std::abs(df - x), ay = std::abs(dr - y);
            if (ax * ay == 2) ++grid[Cell(x, y)];
        }
}

void TChessboard::MarkOccupiedSquaresWhenKingOnEdge(unsigned char* grid) const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (!OnBoard(kf + dx, kr + dy)) grid[Cell(dx, dy)] = kOffBoard;
}

template <TChessboard::EInclBatteries InclBatteries>
unsigned char TChessboard::GetFreeAroundBlackKing(unsigned char* grid) const
{
    static_assert(InclBatteries == EXCL_BATTERIES, "the grid is built without batteries only");
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int king = Sq(kf, kr);
    // Lift the king.
    TLiftedBlackKing lifted(*this);

    // Corner shortcut: a cornered king hemmed in by its own pieces has few squares to test.
    if (!grid && InCorner(king)) {
        bool hemmed = false;
        ForEachNeighbour(kf, kr, [&](int x, int y) {
            hemmed = hemmed || (m_arBoard[Sq(x, y)] & BLACK);
            return false;
        });
        if (hemmed) {
            unsigned char n = 0;
            ForEachNeighbour(kf, kr, [&](int x, int y) {
                n += OpenAndUnattacked(*this, x, y);
                return false;
            });
            return n;
        }
    }

    if (!grid) return SquareCount(FreeAroundBlackKingOnMasks(*this, king));

    // General path.
    unsigned char cells[9] = {};
    // The white king at distance 2 (nearer it cannot be; farther it reaches nothing).
    const int wf = m_posWhiteKing.x, wr = m_posWhiteKing.y;
    if (std::abs(wf - kf) <= 2 && std::abs(wr - kr) <= 2 &&
        (std::abs(wf - kf) == 2 || std::abs(wr - kr) == 2)) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && std::abs(kf + dx - wf) <= 1 && std::abs(kr + dy - wr) <= 1)
                    ++cells[Cell(dx, dy)];
    }

    // Line pieces, from the figure list when it is complete.
    unsigned char straight[16], diagonal[16];
    int nStraight = 0, nDiagonal = 0;
    if (m_bWhiteFigureSquaresValid) {
        if (m_arPieceCount[PC_WQ]) {
            straight[nStraight++] = m_arWhiteFigureSquares[WFS_QUEEN];
            diagonal[nDiagonal++] = m_arWhiteFigureSquares[WFS_QUEEN];
        }
        for (int i = 0; i < m_arPieceCount[PC_WR] && i < 2; ++i)
            straight[nStraight++] = m_arWhiteFigureSquares[WFS_ROOK + i];
        for (int i = 0; i < m_arPieceCount[PC_WB] && i < 2; ++i)
            diagonal[nDiagonal++] = m_arWhiteFigureSquares[WFS_BISHOP + i];
    } else {
        for (int s = 0; s < 64; ++s) {
            const unsigned char p = m_arBoard[s];
            if (IsWhiteRookLike(p)) straight[nStraight++] = (unsigned char)s;
            if (IsWhiteBishopLike(p)) diagonal[nDiagonal++] = (unsigned char)s;
        }
    }
    for (int i = 0; i < nStraight; ++i)
        if (MayReachBox(straight[i], kf, kr, true))
            AddLinePiece(m_arBoard, straight[i], kf, kr, true, cells);
    for (int i = 0; i < nDiagonal; ++i)
        if (MayReachBox(diagonal[i], kf, kr, false))
            AddLinePiece(m_arBoard, diagonal[i], kf, kr, false, cells);

    // Knights near enough to reach the box.
    auto addKnight = [&](int s) {
        const int df = (s & 7) - kf, dr = (s >> 3) - kr;
        const int adf = std::abs(df), adr = std::abs(dr);
        if (adf + adr <= 5 && adf <= 3 && adr <= 3) IncKnightAttacks((char)(dr * 8 + df), cells);
    };
    if (m_bWhiteFigureSquaresValid) {
        for (int i = 0; i < m_arPieceCount[PC_WN] && i < 2; ++i)
            addKnight(m_arWhiteFigureSquares[WFS_KNIGHT + i]);
    } else if (m_arPieceCount[PC_WN]) {
        if (const unsigned char* first = memchr64<false>(m_arBoard, WN))
            for (int s = (int)(first - m_arBoard); s < 64; ++s)
                if (m_arBoard[s] == WN) addKnight(s);
    }

    // Pawns: two files either side and from two ranks below the king to its rank.
    for (int r = kr - 2; r <= kr; ++r)
        for (int f = kf - 2; f <= kf + 2; ++f) {
            if (!OnBoard(f, r) || m_arBoard[Sq(f, r)] != WP) continue;
            for (int side = -1; side <= 1; side += 2) {
                const int dx = f + side - kf, dy = r + 1 - kr;
                if (std::abs(dx) <= 1 && std::abs(dy) <= 1) ++cells[Cell(dx, dy)];
            }
        }

    // Black pieces on the neighbours.
    ForEachNeighbour(kf, kr, [&](int x, int y) {
        if (m_arBoard[Sq(x, y)] & BLACK) ++cells[Cell(x - kf, y - kr)];
        return false;
    });

    // Cells off the board (the king is put back when `lifted` goes).
    if (g_arDistFromEdge64[king] == 0) MarkOccupiedSquaresWhenKingOnEdge(cells);
    if (grid)
        for (int i = 0; i < 9; ++i) grid[i] = cells[i];
    unsigned char n = 0;
    for (int i = 0; i < 9; ++i) n += i != 4 && cells[i] == 0;
    return n;
}

// --- Narrower counts and tests ----------------------------------------------------------------

template <bool LiftKing, bool BlackKing>
unsigned char TChessboard::AnyFreeAround(unsigned char file, unsigned char rank) const
{
    static_assert(LiftKing, "only the form that lifts the king exists");
    TClearedSquare lifted(m_arBoard, Sq(file, rank));
    const unsigned char own = BlackKing ? BLACK : WHITE;
    return ForEachNeighbour(file, rank, [&](int x, int y) {
        if (m_arBoard[Sq(x, y)] & own) return false;
        return BlackKing ? !IsSquareAttackedByWhite<true>((char)x, (char)y)
                         : !IsSquareAttackedByBlack<true>((char)x, (char)y);
    }) ? 1 : 0;
}

template <unsigned char Limit>
unsigned char TChessboard::__HowManyFreeAroundBlackKing() const
{
    unsigned char n = 0;
    ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        n += OpenAndUnattacked(*this, x, y);
        return n >= Limit;
    });
    return n;
}

template <bool EdgeOnce>
bool TChessboard::FreeAroundBlackKingMoreThan(unsigned char n) const
{
    TLiftedBlackKing lifted(*this);
    int count = 0;
    bool edgeCounted = false;
    return ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        if (!OpenAndUnattacked(*this, x, y)) return false;
        if (EdgeOnce && g_arDistFromEdge64[Sq(x, y)] == 0) {
            if (edgeCounted) return false;
            edgeCounted = true;
        }
        return ++count > n;
    });
}

unsigned char TChessboard::HowManyFreeAroundBlackKing_NotEdge() const
{
    TLiftedBlackKing lifted(*this);
    unsigned char n = 0;
    ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        n += g_arDistFromEdge64[Sq(x, y)] != 0 && OpenAndUnattacked(*this, x, y);
        return false;
    });
    return n;
}

template <bool StopAtFirst>
unsigned char TChessboard::HowManyNonEdgeFreeAroundBlackKing() const
{
    static_assert(StopAtFirst, "only the first free square is looked for");
    return ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        return g_arDistFromEdge64[Sq(x, y)] != 0 && OpenAndUnattacked(*this, x, y);
    }) ? 1 : 0;
}

bool TChessboard::AnyFreeAroundBlackKingAdjacentTo(char square) const
{
    const int s = (unsigned char)square;
    TLiftedBlackKing lifted(*this);
    return ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        if (KingDistance(Sq(x, y), s) != 1 || (m_arBoard[Sq(x, y)] & BLACK)) return false;
        return !IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y);
    });
}

bool TChessboard::AnyFreeAroundBlackKingAdjacentToIfMove(char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().AnyFreeAroundBlackKingAdjacentTo(square);
}

unsigned char TChessboard::HowManyFreeAroundBlackKingIfMove(const TMove& move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().GetFreeAroundBlackKing(nullptr);
}

void TChessboard::GetFreeSquaresForBlackKing(TCustomSetOfSquares<64>& set) const
{
    set.Clear();
    TLiftedBlackKing lifted(*this);
    const unsigned char king = BlackKingSquare();
    if (m_chBlackKingChecker == NO_SQUARE) set.Insert(king);
    // Breadth first: the set itself holds the frontiers one after another.
    unsigned char frontier[64], next[64];
    int nFrontier = 1;
    frontier[0] = king;
    while (nFrontier) {
        int nNext = 0;
        for (int i = 0; i < nFrontier; ++i)
            ForEachNeighbour(frontier[i] & 7, frontier[i] >> 3, [&](int x, int y) {
                const unsigned char s = (unsigned char)Sq(x, y);
                if (s == king || set.Contains(s) || !OpenAndUnattacked(*this, x, y)) return false;
                set.Insert(s);
                next[nNext++] = s;
                return false;
            });
        for (int i = 0; i < nNext; ++i) frontier[i] = next[i];
        nFrontier = nNext;
    }
}

unsigned char TChessboard::_HowManyFreeAroundBlackKing(bool& bTwoOnDiagonal,
                                                       bool& bThreeInLine) const
{
    // The grid's free cells in its order (rank by rank, file by file) are the free squares in
    // ascending order.
    uint64_t free = FreeAroundBlackKingOnMasks(*this, BlackKingSquare());
    const unsigned char n = SquareCount(free);
    if (n != 2 && n != 3) return n;
    int xs[3], ys[3];
    for (int k = 0; k < n; ++k) {
        const int s = PopLowestSquare(free);
        xs[k] = s & 7;
        ys[k] = s >> 3;
    }
    if (n == 2) bTwoOnDiagonal = std::abs(xs[0] - xs[1]) == std::abs(ys[0] - ys[1]);
    if (n == 3)
        bThreeInLine = (xs[0] == xs[1] && xs[1] == xs[2]) || (ys[0] == ys[1] && ys[1] == ys[2]);
    return n;
}

bool TChessboard::IsHowManyFreeAroundBlackKingAfterBlackMoveOKForCheckOutVerification(
    const unsigned char& nFree, char& cQueenNearBlackKing, char& cQueenNearWhiteKing)
{
    if (nFree > 2) return true;
    if (nFree == 0 || (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    // The black queens' reach, worked out once per node.
    if (cQueenNearBlackKing < 0 || cQueenNearWhiteKing < 0) {
        bool nearBlack = false, nearWhite = false;
        for (int s = 0; s < 64; ++s) {
            if (m_arBoard[s] != BQ) continue;
            nearBlack = nearBlack || QueenAttacksBlackKingsNeighborhood((char)s);
            nearWhite = nearWhite || QueenAttacksNeighborhoodOf((char)s, (char)WhiteKingSquare());
        }
        if (cQueenNearBlackKing < 0) cQueenNearBlackKing = nearBlack;
        if (cQueenNearWhiteKing < 0) cQueenNearWhiteKing = nearWhite;
    }
    return nFree + (cQueenNearBlackKing != 0) + (cQueenNearWhiteKing != 0) > 2;
}

template unsigned char TChessboard::GetFreeAroundBlackKing<TChessboard::EXCL_BATTERIES>(
    unsigned char*) const;
template unsigned char TChessboard::AnyFreeAround<true, true>(unsigned char, unsigned char) const;
template unsigned char TChessboard::AnyFreeAround<true, false>(unsigned char, unsigned char) const;
template unsigned char TChessboard::__HowManyFreeAroundBlackKing<1>() const;
template unsigned char TChessboard::__HowManyFreeAroundBlackKing<2>() const;
template bool TChessboard::FreeAroundBlackKingMoreThan<false>(unsigned char) const;
template bool TChessboard::FreeAroundBlackKingMoreThan<true>(unsigned char) const;
template unsigned char TChessboard::HowManyNonEdgeFreeAroundBlackKing<true>() const;
