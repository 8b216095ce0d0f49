// The black king's room a step further on: the open squares of the rings around it, the best
// neighbour to step to, the side facing the white king, the nearest square a white pawn
// covers, and the least room a white promotion leaves.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/king/neighbours_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether the square holds no black piece and White does not attack it, the answer kept in
// the cache (negative untested, 0 open, 1 attacked).
bool OpenCached(const TChessboard& b, int sq, signed char* cache)
{
    if (b.m_arBoard[sq] & BLACK) return false;
    if (cache[sq] < 0)
        cache[sq] = b.IsSquareAttackedByWhite<true>((char)(sq & 7), (char)(sq >> 3)) ? 1 : 0;
    return cache[sq] == 0;
}

// Visits the squares at Chebyshev distance d from (file, rank), on the board or not: for file
// offsets -d..d the square d ranks up and then d ranks down, then for rank offsets -d+1..d-1
// the square d files right and then d files left. For d = 1 the ring is the rank above and
// the rank below only, the two squares beside the centre left out: the counts ask for the
// second ring, and the first is the flight squares' business, counted whole there.
template <class TVisit>
void ForEachRingSquare(int file, int rank, int d, TVisit visit)
{
    for (int dx = -d; dx <= d; ++dx) {
        visit(file + dx, rank + d);
        visit(file + dx, rank - d);
    }
    if (d == 1) return;
    for (int dy = -d + 1; dy <= d - 1; ++dy) {
        visit(file + d, rank + dy);
        visit(file - d, rank + dy);
    }
}

// Whether the white pawn on `from` may go to `to` without exposing its king.
bool PromotionKeepsKingSafe(const TChessboard& b, int from, int to)
{
    return !WhitePinnedFor(b, from, to);
}

}  // namespace

template <bool Reachable>
unsigned char TChessboard::HowManyFreeAroundBlackKingFurther(char d) const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y, ring = d;
    TLiftedByte lifted(*this, BlackKingSquare());
    bool inner[64] = {};
    if constexpr (Reachable) {
        for (int x = std::max(0, kf - ring + 1); x <= std::min(7, kf + ring - 1); ++x)
            for (int y = std::max(0, kr - ring + 1); y <= std::min(7, kr + ring - 1); ++y)
                if ((x != kf || y != kr) && OpenAndUnattacked(*this, x, y)) inner[Sq(x, y)] = true;
    }
    int n = 0;
    ForEachRingSquare(kf, kr, ring, [&](int x, int y) {
        if (!OnBoard(x, y) || !OpenAndUnattacked(*this, x, y)) return;
        if constexpr (Reachable) {
            // A common neighbour of the ring square and the king among the open inner squares.
            bool reached = false;
            ForEachNeighbour(x, y, [&](int cx, int cy) {
                reached = KingDistance(cx, cy, kf, kr) == 1 && inner[Sq(cx, cy)];
                return reached;
            });
            if (!reached) return;
        }
        ++n;
    });
    return (unsigned char)n;
}

unsigned char TChessboard::HowManyFreeAroundForBlackCached(char file, char rank,
                                                            signed char* cache) const
{
    int n = 0;
    ForEachNeighbour(file, rank, [&](int x, int y) {
        n += OpenCached(*this, Sq(x, y), cache);
        return false;
    });
    return (unsigned char)n;
}

template <bool Reserved1, bool Reserved2>
unsigned char TChessboard::MaxAdjacentFreeAroundForBlack(char square) const
{
    static_assert(Reserved1 && Reserved2, "only the form with both switches on exists");
    signed char cache[64];
    std::fill(cache, cache + 64, (signed char)-1);
    TLiftedByte lifted(*this, BlackKingSquare());
    const int s = (unsigned char)square;
    unsigned char best = 0;
    ForEachNeighbour(s & 7, s >> 3, [&](int x, int y) {
        if (OpenCached(*this, Sq(x, y), cache))
            best = std::max(best, HowManyFreeAroundForBlackCached((char)x, (char)y, cache));
        return false;
    });
    return best;
}

template <bool Reserved1, bool Reserved2>
unsigned char TChessboard::MaxAdjacentFreeAroundForBlackIfMove(char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().MaxAdjacentFreeAroundForBlack<Reserved1, Reserved2>(square);
}

unsigned char TChessboard::FreeAroundBlackKingInWhiteKingsDir() const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int df = m_posWhiteKing.x - kf, dr = m_posWhiteKing.y - kr;
    TLiftedByte lifted(*this, BlackKingSquare());
    int n = 0;
    for (int i = -1; i <= 1; ++i) {
        const int x = std::abs(df) < std::abs(dr) ? kf + i : kf + Sgn(df);
        const int y = std::abs(df) < std::abs(dr) ? kr + Sgn(dr) : kr + i;
        n += OnBoard(x, y) && !IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y);
    }
    return (unsigned char)n;
}

unsigned char TChessboard::DistanceToNearestSquareAttackedByWhitePawn(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    int best = g_arDistFromEdge64[s];
    for (int p = 0; p < 64; ++p) {
        if (m_arBoard[p] != WP) continue;
        const int pf = p & 7, pr = p >> 3;
        const int side = f > pf ? 1 : f < pf ? -1 : 0;
        best = std::min(best, KingDistance(f, r, pf + side, pr + 1));
    }
    return (unsigned char)best;
}

unsigned char TChessboard::HowManyFreeAroundBlackKingAfterWhitePromo() const
{
    int least = 127;
    bool any = false;
    auto weigh = [&](int from, int to) {
        if (!PromotionKeepsKingSafe(*this, from, to)) return;
        any = true;
        least = std::min<int>(least, HowManyFreeAroundBlackKingIfMove(
                                         TMove{(unsigned char)from, (unsigned char)to, PT_QUEEN, 0}));
    };
    const int checker = (unsigned char)m_chWhiteKingChecker;
    if (checker == NO_SQUARE) {
        for (int from = 48; from < 56; ++from) {
            if (m_arBoard[from] != WP) continue;
            const int f = from & 7;
            if (!m_arBoard[from + 8]) weigh(from, from + 8);
            if (f > 0 && (m_arBoard[from + 7] & BLACK)) weigh(from, from + 7);
            if (f < 7 && (m_arBoard[from + 9] & BLACK)) weigh(from, from + 9);
        }
    } else if (checker < 64 && checker >= 56) {
        // A single checker on the eighth rank: take it, or block it on that rank.
        const int cf = checker & 7;
        if (cf > 0 && m_arBoard[checker - 9] == WP) weigh(checker - 9, checker);
        if (cf < 7 && m_arBoard[checker - 7] == WP) weigh(checker - 7, checker);
        if (m_posWhiteKing.y == 7) {
            const int kf = m_posWhiteKing.x, step = Sgn(cf - kf);
            for (int x = kf + step; x != cf; x += step) {
                const int to = Sq(x, 7);
                if (!m_arBoard[to] && m_arBoard[to - 8] == WP) weigh(to - 8, to);
            }
        }
    }
    return any ? (unsigned char)least : GetFreeAroundBlackKing(nullptr);
}

template unsigned char TChessboard::HowManyFreeAroundBlackKingFurther<false>(char) const;
template unsigned char TChessboard::HowManyFreeAroundBlackKingFurther<true>(char) const;
template unsigned char TChessboard::MaxAdjacentFreeAroundForBlack<true, true>(char) const;
template unsigned char TChessboard::MaxAdjacentFreeAroundForBlackIfMove<true, true>(char, TMove) const;
