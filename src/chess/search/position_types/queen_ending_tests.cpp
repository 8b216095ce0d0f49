// The finer tests of a queen ending that the white-move ordering weighs White's moves with:
// the black pawn to watch, the queen's holding square, the advanced pawns, stalemate traps
// and the queen's lines that cut the black king off.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/square_geometry.h"

namespace {

using B = TChessboard;

// Files a, c, f and h: rook and bishop pawns that can hold the draw against a queen.
constexpr unsigned char g_arIsDrawingPawnCoordInWhiteQueenPosType[8] = {1, 0, 1, 0, 0, 1, 0, 1};

bool BlackPawnAttacksSquare(const TChessboard& b, int sq)
{
    return sq >= 0 && sq < 64 && b.BlackPawnAttacks((char)FileOf(sq), (char)RankOf(sq));
}

// The black pawns of these tests are those on the board, one held by the no-advance mark too.
int LowestBlackPawn(const TChessboard& b)
{
    for (int sq = 8; sq < 56; ++sq)
        if (IsBlackPawnCode(b.m_arBoard[sq])) return sq;
    return -1;
}

bool BlackPawnOnRank(const TChessboard& b, int rank)
{
    for (int f = 0; f < 8; ++f)
        if (IsBlackPawnCode(b.m_arBoard[Sq(f, rank)])) return true;
    return false;
}

bool BlackPawnAround(const TChessboard& b, int centre)
{
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(centre) + df, r = RankOf(centre) + dr;
            if (OnBoard(f, r) && IsBlackPawnCode(b.m_arBoard[Sq(f, r)])) return true;
        }
    return false;
}

int BlackFigureCount(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    return c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN];
}

// Stage C of the holding-square test: the queen on rank 1 or 2 stops the pawns right above it.
// 1 true, 0 false, -1 on to stage D.
int HoldsPawnsAbove(const TChessboard& b, int q, int a)
{
    const int bk = b.BlackKingSquare(), wk = b.WhiteKingSquare();
    if (RankOf(q) == 1 && BlackPawnOnRank(b, 1)) return 0;
    bool any = false;
    const int rank = RankOf(q) + 1;
    for (int f = 0; f < 8; ++f) {
        const int s = Sq(f, rank);
        if (!IsBlackPawnCode(b.m_arBoard[s]) || s == a) continue;
        any = true;
        if (KingDistance(s, bk) < 3 || BlackPawnAttacksSquare(b, s - 8) || BlackPawnAttacksSquare(b, s) ||
            BlackPawnAttacksSquare(b, s + 8))
            return 0;
    }
    if (any) return 1;
    if (RankOf(wk) == 0) return 1;
    const int d = KingDistance(wk, a);
    if (d >= 5 || (d == 4 && !BlackPawnAround(b, wk))) return 1;
    return -1;
}

// Stage D: the queen against the pawn next to the black king on its second rank, or against
// the pawn beside a king that stepped up between its pawns.
bool HoldsPawnBesideKing(const TChessboard& b, int q)
{
    const int bk = b.BlackKingSquare(), wk = b.WhiteKingSquare();
    const int qf = FileOf(q), qr = RankOf(q), kf = FileOf(bk), kr = RankOf(bk);
    if (qr == 1 && kr == 1 && std::abs(kf - qf) == 2) {
        const int mid = Sq((kf + qf) / 2, 1);
        int onSecond = 0;
        for (int f = 0; f < 8; ++f) onSecond += IsBlackPawnCode(b.m_arBoard[Sq(f, 1)]);
        if (IsBlackPawnCode(b.m_arBoard[mid]) && onSecond == 1 && KingDistance(mid, wk) > 1) return true;
    }
    const int above2 = q + 16;
    if (qr <= 2 && above2 < 64 && b.m_arBoard[above2] && RankOf(above2) == kr &&
        std::abs(FileOf(above2) - kf) == 1 && kr >= 1) {
        const int f = 2 * kf - qf;
        const int lowest = LowestBlackPawn(b);
        if (f >= 0 && f < 8 && IsBlackPawnCode(b.m_arBoard[Sq(f, kr - 1)]) && !b.m_arBoard[bk - 8] && lowest >= 0 &&
            RankOf(lowest) == kr - 1)
            return true;
    }
    return false;
}

}  // namespace

unsigned char TChessboard::IsWhiteQueenWithSingleAdvBlackPawn() const
{
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    int r = NO_SQUARE;
    // Only plain pawns are weighed: the test times a pawn's steps to promotion and what covers
    // them, and a pawn held by the no-advance mark never steps forward.
    for (int c = 8; c <= 31; ++c) {
        if (m_arBoard[c] != BP) continue;
        const int n = RankOf(c), f = FileOf(c);
        // A white piece stands in the pawn's way.
        if (m_arBoard[c - 8] & WHITE) {
            if (m_arBoard[c - 8] == WQ) return NO_SQUARE;
            continue;
        }
        // A pawn higher up than the one already chosen.
        if (r != NO_SQUARE && RankOf(c) > RankOf(r)) return (unsigned char)r;
        // White pawns below it on its own or the neighbouring files.
        if (m_arPieceCount[PC_WP]) {
            bool below = false;
            for (int df = -1; df <= 1 && !below; ++df)
                for (int rr = 0; rr < RankOf(c) && !below; ++rr)
                    below = OnBoard(f + df, rr) && m_arBoard[Sq(f + df, rr)] == WP;
            if (below) {
                if ((f > 0 && m_arBoard[c - 9] == WP) || (f < 7 && m_arBoard[c - 7] == WP)) return NO_SQUARE;
                continue;
            }
        }
        // The white king's race to the pawn.
        const int d = KingDistance(wk, c);
        if (RankOf(wk) <= RankOf(c) + 1 && d <= n + 1) {
            if (d <= 1) continue;
            if (d == 2 && (FileOf(wk) == f || RankOf(wk) == RankOf(c) ||
                           std::abs(FileOf(wk) - f) == std::abs(RankOf(wk) - RankOf(c)))) {
                const int between = (wk + c) / 2;
                TChessboard& self = const_cast<TChessboard&>(*this);
                const unsigned char king = self.m_arBoard[wk];
                self.m_arBoard[wk] = 0;
                const bool free = !IsSquareAttackedByBlack<true>((char)FileOf(between), (char)RankOf(between));
                self.m_arBoard[wk] = king;
                if (free) continue;
            }
        }
        // The square in front of the pawn is covered by Black.
        const int front = c - 8;
        if (IsSquareAttackedByBlack<false>((char)FileOf(front), (char)RankOf(front)) || KingDistance(front, bk) == 1)
            return NO_SQUARE;
        if (r == NO_SQUARE) r = c;
    }
    return (unsigned char)r;
}

bool TChessboard::IsWhiteQueenPosOptimalInWQPosType() const
{
    const unsigned char* c = m_arPieceCount;
    if (BlackFigureCount(*this) || !HasAnyBlackPawn() || c[PC_WQ] != 1 || c[PC_WP] || !m_bWhiteFigureSquaresValid)
        return false;
    const int q = m_arWhiteFigureSquares[WFS_QUEEN];
    if (q >= 64 || RankOf(q) > 1 || BlackPawnAttacksSquare(*this, q)) return false;
    const int a = q + 8, b = q + 16, bk = BlackKingSquare();
    const bool aFree = !BlackPawnAttacksSquare(*this, a) && !BlackPawnAttacksSquare(*this, b);
    const int lowest = LowestBlackPawn(*this);
    const bool stageC = (IsBlackPawnCode(m_arBoard[a]) && KingDistance(a, bk) <= (IsWhiteToMove() ? 1 : 2) && aFree) ||
                        (RankOf(q) == 0 && IsBlackPawnCode(m_arBoard[b]) && KingDistance(b, bk) == 1 && !m_arBoard[a] &&
                         aFree && lowest >= 0 && RankOf(lowest) == 1);
    if (stageC) {
        const int held = HoldsPawnsAbove(*this, q, a);
        if (held >= 0) return held == 1;
    }
    return HoldsPawnBesideKing(*this, q);
}

bool TChessboard::ManyAdvancedBlackPawnsInWhQPosType(char n) const
{
    const int p = LowestBlackPawn(*this);
    if (p < 0) return false;
    const int bk = BlackKingSquare();
    if (RankOf(p) > 1 && !(RankOf(p) == 2 && RankOf(bk) <= 2 && KingDistance(p, bk) == 1)) return false;
    if (n < 2) return true;
    int met = 0;
    for (int sq = p; sq < 56; ++sq) {
        if (!IsBlackPawnCode(m_arBoard[sq])) continue;
        if (sq > 31) return false;
        if (++met == n) return true;
    }
    return false;
}

bool TChessboard::IsStalemateRiskInWhiteQueenPosType() const
{
    TCustomSetOfSquares<64> pawns{};
    for (int sq = 8; sq < 56; ++sq)
        if (IsBlackPawnCode(m_arBoard[sq])) pawns.Insert((unsigned char)sq);
    // The pawns stuck on the file above the white king take no part.
    for (int sq = WhiteKingSquare() + 8; sq < 64 && pawns.Contains((unsigned char)sq); sq += 8) {
        const auto end = pawns.m_arSquares + pawns.m_nCount;
        std::copy(std::find(pawns.m_arSquares, end, (unsigned char)sq) + 1, end,
                  std::find(pawns.m_arSquares, end, (unsigned char)sq));
        --pawns.m_nCount;
    }
    return AreDrawingBlackPawnsOnlyInWhiteQueenPosType<64>(pawns);
}

template <unsigned char Capacity>
bool TChessboard::AreDrawingBlackPawnsOnlyInWhiteQueenPosType(
    const TCustomSetOfSquares<Capacity>& pawns) const
{
    const int bk = BlackKingSquare();
    if (!HasAnyBlackPawn() || RankOf(bk) >= 3) return false;
    if (RankOf(bk) == 2 && !CanBlackKingGoSouth<true>()) return false;
    if (!pawns.Size()) return false;
    const int lowest = *std::min_element(pawns.m_arSquares, pawns.m_arSquares + pawns.m_nCount);
    if (RankOf(lowest) > 1) return false;
    if (!BlackPawnAround(*this, bk)) return false;
    int fmin = 7, fmax = 0;
    for (int i = 0; i < pawns.Size(); ++i) {
        fmin = std::min(fmin, FileOf(pawns[i]));
        fmax = std::max(fmax, FileOf(pawns[i]));
    }
    if (!g_arIsDrawingPawnCoordInWhiteQueenPosType[fmin] || !g_arIsDrawingPawnCoordInWhiteQueenPosType[fmax] ||
        fmax - fmin > 2)
        return false;
    const int kf = FileOf(bk);
    if (fmin == fmax) return std::abs(kf - fmin) <= 1;
    if (kf == fmin || kf == fmax || (fmax - fmin == 2 && kf == fmin + 1)) return true;
    return KingDistance(WhiteKingSquare(), bk) >= 3;
}

template <bool Reserved>
bool TChessboard::IsBlackKingCutOffFromInWhiteQueenPosType(char square) const
{
    static_assert(Reserved, "only the plain form exists");
    const int s = (unsigned char)square, bk = BlackKingSquare();
    if (KingDistance(s, bk) < 2 || !m_arPieceCount[PC_WQ] || !m_bWhiteFigureSquaresValid) return false;
    const int q = m_arWhiteFigureSquares[WFS_QUEEN];
    if (q >= 64) return false;
    const auto strictlyBetween = [](int x, int lo, int hi) { return std::min(lo, hi) < x && x < std::max(lo, hi); };
    // The queen's file between the king and the square, empty from rank 2 to rank 7.
    if (std::abs(FileOf(s) - FileOf(bk)) >= 2 && strictlyBetween(FileOf(q), FileOf(s), FileOf(bk))) {
        bool empty = true;
        for (int r = 1; r <= 6 && empty; ++r)
            if (r != RankOf(q)) empty = !m_arBoard[Sq(FileOf(q), r)];
        if (empty) return true;
    }
    // The queen's rank between them, empty from file b to file g.
    const int gap = IsWhiteToMove() ? 2 : 3;
    if (std::abs(RankOf(s) - RankOf(bk)) > gap && strictlyBetween(RankOf(q), RankOf(s), RankOf(bk))) {
        for (int f = 1; f <= 6; ++f)
            if (f != FileOf(q) && m_arBoard[Sq(f, RankOf(q))]) return false;
        return true;
    }
    return false;
}

template bool TChessboard::AreDrawingBlackPawnsOnlyInWhiteQueenPosType<64>(const TCustomSetOfSquares<64>&) const;
template bool TChessboard::IsBlackKingCutOffFromInWhiteQueenPosType<true>(char) const;
