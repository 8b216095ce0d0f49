// Where the sea-snake pendulum stands when it is on neither of its two squares, and whether a
// bishop pendulum zigzags over a larger area.

#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"

using namespace sea_snake;

template <bool Reserved>
signed char TChessboard::TryGetTriangularPendulumPos(const TSeaSnakeInfo& info) const
{
    const unsigned char piece = static_cast<unsigned char>(info.m_cPendulumPiece);
    // A zigzagging bishop: the first square of its area that holds it.
    if (info.m_bSnakeLikePendulum) {
        for (int i = 0; i < info.m_pendulumArea.m_nCount; ++i)
            if (m_arBoard[info.m_pendulumArea[i]] == piece) return static_cast<signed char>(info.m_pendulumArea[i]);
        return -1;
    }
    const int one = info.m_cPendulumSquare1, two = info.m_cPendulumSquare2;
    if (one < 0 || one > 63 || two < 0 || two > 63) return -1;
    const bool diagonal = (piece & PT_BISHOP) != 0, straight = (piece & PT_ROOK) != 0;
    // A neighbour q of e from which the piece reaches e and which lies on a line with h.
    for (const auto& [e, h] : {std::pair{one, two}, std::pair{two, one}}) {
        const int ef = e & 7, er = e >> 3, hf = h & 7, hr = h >> 3;
        for (const auto& [df, dr] : kNeighbourOrder) {
            if (!OnBoard(ef + df, er + dr)) continue;
            const int q = (er + dr) * 8 + ef + df;
            if (m_arBoard[q] != piece) continue;
            bool fits;
            if (df != 0 && dr != 0)
                fits = diagonal && (hf == ef + df || er + dr == hr);
            else if (df != 0)
                fits = hf != ef + df && er != hr && straight;
            else
                fits = er + dr != hr && ef != hf && straight;
            if (fits) return static_cast<signed char>(q);
        }
    }
    return -1;
}
template signed char TChessboard::TryGetTriangularPendulumPos<true>(const TSeaSnakeInfo&) const;

bool TChessboard::IsSnakeLikePendulum(TSeaSnakeInfo& info) const
{
    if (static_cast<unsigned char>(info.m_cPendulumPiece) != BB || info.m_bMateInTwoWithoutPendulum) return false;
    const int two = info.m_cPendulumSquare2, one = info.m_cPendulumSquare1;
    if (one < 0 || one > 63 || two < 0 || two > 63) return false;
    TCustomSetOfSquares<23> area, queue, done;
    TCustomSetOfSquares<8> files, ranks;
    area.Clear(), queue.Clear(), done.Clear(), files.Clear(), ranks.Clear();
    for (int sq : {two, one}) {
        area.Insert(static_cast<unsigned char>(sq));
        queue.Insert(static_cast<unsigned char>(sq));
        files.Insert(static_cast<unsigned char>(sq & 7));
        ranks.Insert(static_cast<unsigned char>(sq >> 3));
    }
    const int bishop = m_arBoard[two] == BB ? two : one;
    const int turnBack = info.m_cTurnBackSquare;
    // The squares the bishop reaches one diagonal step at a time.
    for (int i = 0; i < queue.m_nCount; ++i) {
        const int b = queue[i];
        for (int df : {-1, 1})
            for (int dr : {-1, 1}) {
                const int f = (b & 7) + df, r = (b >> 3) + dr;
                if (!OnBoard(f, r)) continue;
                const int sq = r * 8 + f;
                if (done.Contains(static_cast<unsigned char>(sq))) continue;
                if ((m_arBoard[sq] & BLACK) || WhitePawnAttacks(static_cast<char>(f), static_cast<char>(r))) continue;
                if (turnBack >= 0 && turnBack < 64 && KingDistance(sq, turnBack) <= 1) {
                    // Next to the turn-back square only what Black guards without the bishop.
                    TChessboard lifted = *this;
                    lifted.m_arBoard[bishop] = 0;
                    if (!lifted.IsSquareAttackedByBlack<true>(static_cast<char>(f), static_cast<char>(r))) continue;
                }
                if (area.m_nCount >= 23) return false;
                area.Insert(static_cast<unsigned char>(sq));
                queue.Insert(static_cast<unsigned char>(sq));
                files.Insert(static_cast<unsigned char>(f));
                ranks.Insert(static_cast<unsigned char>(r));
                if (files.m_nCount >= 3 && ranks.m_nCount >= 3) return false;
            }
        done.Insert(static_cast<unsigned char>(b));
    }
    info.m_pendulumArea = area;
    return area.m_nCount > 3;
}
