#include "registers/support/dtm_oracle.h"

#include <algorithm>
#include <cstdlib>

namespace {

int File(int sq) { return sq & 7; }
int Rank(int sq) { return sq >> 3; }
bool Touch(int a, int b) { return std::max(std::abs(File(a) - File(b)), std::abs(Rank(a) - Rank(b))) <= 1; }
int Index(int wk, int bk, int p) { return (wk * 64 + bk) * 64 + p; }

// Squares the piece reaches from `from`, rays stopped by the occupied squares (taken, not
// passed).
template <class F>
void Slides(char piece, int from, int occupiedA, int occupiedB, F&& visit)
{
    static const int kDirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const int dirs = piece == 'Q' ? 8 : 4;
    for (int d = 0; d < dirs; ++d) {
        int f = File(from) + kDirs[d][0], r = Rank(from) + kDirs[d][1];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            const int sq = r * 8 + f;
            visit(sq);
            if (sq == occupiedA || sq == occupiedB) break;
            f += kDirs[d][0];
            r += kDirs[d][1];
        }
    }
}

}  // namespace

TDtmOracle::TDtmOracle(char piece) : m_dtm(64 * 64 * 64, -1)
{
    // Squares the piece on p attacks with the white king on wk blocking (the black king never
    // blocks: it is the one attacked or it has just left).
    std::vector<uint64_t> attacks(64 * 64, 0);
    for (int wk = 0; wk < 64; ++wk)
        for (int p = 0; p < 64; ++p)
            if (p != wk) Slides(piece, p, wk, -1, [&](int s) { attacks[wk * 64 + p] |= 1ull << s; });
    auto PieceAttacks = [&attacks](char, int p, int wk, int sq) { return (attacks[wk * 64 + p] >> sq) & 1; };
    // Legal white-to-move placements start as "no mate known" (0).
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int p = 0; p < 64; ++p)
                if (wk != bk && wk != p && bk != p && !Touch(wk, bk) && !PieceAttacks(piece, p, wk, bk))
                    m_dtm[Index(wk, bk, p)] = 0;
    // Black to move after White's move: lost within n - 1 white moves when Black is mated, or
    // every black move reaches a white-to-move placement with a mate in at most n - 1.
    auto blackLost = [&](int wk, int bk, int p, int within) {
        const bool check = PieceAttacks(piece, p, wk, bk);
        bool anyMove = false;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const int f = File(bk) + df, r = Rank(bk) + dr;
                if (f < 0 || f > 7 || r < 0 || r > 7) continue;
                const int to = r * 8 + f;
                if (Touch(to, wk)) continue;
                if (to == p) return false;  // the piece is taken: no mate any more
                if (PieceAttacks(piece, p, wk, to)) continue;
                anyMove = true;
                const int d = m_dtm[Index(wk, to, p)];
                if (d <= 0 || d > within) return false;
            }
        return anyMove || check;
    };
    for (int n = 1;; ++n) {
        std::vector<int> found;
        for (int wk = 0; wk < 64; ++wk)
            for (int bk = 0; bk < 64; ++bk)
                for (int p = 0; p < 64; ++p) {
                    if (m_dtm[Index(wk, bk, p)] != 0) continue;
                    bool mate = false;
                    // King moves.
                    for (int df = -1; df <= 1 && !mate; ++df)
                        for (int dr = -1; dr <= 1 && !mate; ++dr) {
                            if (!df && !dr) continue;
                            const int f = File(wk) + df, r = Rank(wk) + dr;
                            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
                            const int to = r * 8 + f;
                            if (to == p || Touch(to, bk)) continue;
                            mate = blackLost(to, bk, p, n - 1);
                        }
                    // Piece moves.
                    Slides(piece, p, wk, bk, [&](int to) {
                        if (!mate && to != wk && to != bk) mate = blackLost(wk, bk, to, n - 1);
                    });
                    if (mate) found.push_back(Index(wk, bk, p));
                }
        if (found.empty()) break;
        for (int i : found) m_dtm[i] = (int8_t)n;
    }
}

int TDtmOracle::Dtm(int whiteKing, int blackKing, int piece) const
{
    return m_dtm[Index(whiteKing, blackKing, piece)];
}

int TDtmOracle::Longest() const
{
    int best = 0;
    for (int8_t d : m_dtm) best = std::max(best, (int)d);
    return best;
}
