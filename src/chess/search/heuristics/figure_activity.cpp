// How active the figures of a side are: every square a figure reaches scores a point unless
// a piece of its own side stands there, and a second point when it lies next to the black
// king. The sums compare White's pressure with Black's counterplay.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"

namespace {

// The score of the squares reached from (file, rank) by steps of the given kind: single jumps
// (slide false) or rays up to and including the first occupied square.
unsigned int Reach(const TChessboard& b, int file, int rank, unsigned char own, const int (*steps)[2], int n,
                   bool slide)
{
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    unsigned int score = 0;
    for (int i = 0; i < n; ++i) {
        int f = file + steps[i][0], r = rank + steps[i][1];
        while (OnBoard(f, r)) {
            const unsigned char piece = b.m_arBoard[r * 8 + f];
            if (!(piece & own)) score += 1;
            if (KingDistance(f, r, kf, kr) == 1) score += 1;
            if (!slide || piece) break;
            f += steps[i][0];
            r += steps[i][1];
        }
    }
    return score;
}

constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
constexpr int kStraight[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

}  // namespace

unsigned int TChessboard::GetActivityIndicator4WhiteKnight(char file, char rank) const
{
    return Reach(*this, file, rank, WHITE, kKnight, 8, false);
}
unsigned int TChessboard::GetActivityIndicator4WhiteBishop(char file, char rank) const
{
    return Reach(*this, file, rank, WHITE, kDiagonal, 4, true);
}
unsigned int TChessboard::GetActivityIndicator4WhiteRook(char file, char rank) const
{
    return Reach(*this, file, rank, WHITE, kStraight, 4, true);
}
unsigned int TChessboard::GetActivityIndicator4BlackKnight(char file, char rank) const
{
    return Reach(*this, file, rank, BLACK, kKnight, 8, false);
}
unsigned int TChessboard::GetActivityIndicator4BlackBishop(char file, char rank) const
{
    return Reach(*this, file, rank, BLACK, kDiagonal, 4, true);
}
unsigned int TChessboard::GetActivityIndicator4BlackRook(char file, char rank) const
{
    return Reach(*this, file, rank, BLACK, kStraight, 4, true);
}

unsigned int TChessboard::GetWhiteFiguresActivityIndicator() const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    unsigned int sum = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const char f = (char)(sq & 7), r = (char)(sq >> 3);
        switch (m_arBoard[sq]) {
        case WK: sum += 7 - KingDistance(f, r, kf, kr); break;
        case WN: sum += GetActivityIndicator4WhiteKnight(f, r); break;
        case WB: sum += GetActivityIndicator4WhiteBishop(f, r); break;
        case WR: sum += GetActivityIndicator4WhiteRook(f, r); break;
        case WQ: sum += GetActivityIndicator4WhiteBishop(f, r) + GetActivityIndicator4WhiteRook(f, r); break;
        default: break;
        }
    }
    // White pawns close in front of and beside the black king.
    for (int f = std::max(0, kf - 2); f <= std::min(7, kf + 2); ++f)
        for (int r = std::max(kr - 2, 1); r <= std::min(kr + 1, 6); ++r) sum += m_arBoard[r * 8 + f] == WP;
    return sum;
}

unsigned int TChessboard::GetBlackFiguresActivityIndicator() const
{
    unsigned int sum = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const char f = (char)(sq & 7), r = (char)(sq >> 3);
        switch (m_arBoard[sq]) {
        case BK:
            // A king on the last rank held by a white pawn below it counts no flights.
            if (!(r == 7 && m_arBoard[sq - 8] == WP)) sum += GetFreeAroundBlackKing(nullptr);
            break;
        case BN: sum += GetActivityIndicator4BlackKnight(f, r); break;
        case BB: sum += GetActivityIndicator4BlackBishop(f, r); break;
        case BR: sum += GetActivityIndicator4BlackRook(f, r); break;
        case BQ: sum += GetActivityIndicator4BlackBishop(f, r) + GetActivityIndicator4BlackRook(f, r); break;
        default: break;
        }
    }
    return sum;
}

bool TChessboard::ShouldRelaxDLPQMFirst() const
{
    const unsigned char* c = m_arPieceCount;
    const int whiteMajors = c[PC_WR] + c[PC_WQ], blackMajors = c[PC_BR] + c[PC_BQ];
    if (whiteMajors >= 3 && blackMajors == 0) return true;
    const int16_t a = (int16_t)GetWhiteFiguresActivityIndicator();
    const int16_t bx = (int16_t)GetBlackFiguresActivityIndicator();
    if (a < 21 || whiteMajors + c[PC_WB] + c[PC_WN] <= 2) return false;
    if (5 * bx <= a) return true;
    return 4 * bx <= a && whiteMajors >= 2 && blackMajors == 0 && g_arDistFromEdge64[BlackKingSquare()] == 0;
}
