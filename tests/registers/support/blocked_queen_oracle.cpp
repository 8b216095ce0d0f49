/*
 * Builds the whole mate table in the constructor; the lookups afterwards only read it. Boards are
 * 64 chars from a1 = 0 to h8 = 63, with 0 for an empty square. Legal placements start at 0, and
 * round n writes n where some queen move leaves Black lost within n - 1 further white moves.
 * Black's replies come from a pseudo-legal generator and are filtered by an attack test on the
 * resulting board. The rounds end at the first one that solves nothing new.
 */
#include "registers/support/blocked_queen_oracle.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "chess/board/core/square_geometry.h"

namespace {

using TBoard = std::array<char, 64>;

bool IsWhite(char c) { return c && std::isupper((unsigned char)c); }
bool IsBlack(char c) { return c && std::islower((unsigned char)c); }

// The order matters: entries 0 to 3 are the straight directions and 4 to 7 the diagonal ones, and
// the sliding code selects rays by index.
constexpr int kKing[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// Whether a piece of the side (white: upper case) attacks the square.
bool Attacked(const TBoard& b, int sq, bool byWhite)
{
    auto mine = [byWhite](char c) { return byWhite ? IsWhite(c) : IsBlack(c); };
    auto kind = [](char c) { return (char)std::tolower((unsigned char)c); };
    const int f = FileOf(sq), r = RankOf(sq);
    for (const auto& d : kKing)
        if (OnBoard(f + d[0], r + d[1])) {
            const char c = b[(r + d[1]) * 8 + f + d[0]];
            if (mine(c) && kind(c) == 'k') return true;
        }
    for (const auto& d : kKnight)
        if (OnBoard(f + d[0], r + d[1])) {
            const char c = b[(r + d[1]) * 8 + f + d[0]];
            if (mine(c) && kind(c) == 'n') return true;
        }
    // A white pawn attacks upwards, a black one downwards.
    const int pr = byWhite ? r - 1 : r + 1;
    for (int df : {-1, 1})
        if (OnBoard(f + df, pr)) {
            const char c = b[pr * 8 + f + df];
            if (mine(c) && kind(c) == 'p') return true;
        }
    // Each ray runs to the first piece it meets, which either attacks along that line or shields
    // the square from whatever stands behind it.
    for (int i = 0; i < 8; ++i) {
        const bool straight = i < 4;
        for (int nf = f + kKing[i][0], nr = r + kKing[i][1]; OnBoard(nf, nr); nf += kKing[i][0], nr += kKing[i][1]) {
            const char c = b[nr * 8 + nf];
            if (!c) continue;
            if (mine(c) && (kind(c) == 'q' || kind(c) == (straight ? 'r' : 'b'))) return true;
            break;
        }
    }
    return false;
}

// Returns the lowest matching square, or -1 if there is none, so it suits pieces that stand on the
// board once.
int Find(const TBoard& b, char piece)
{
    for (int sq = 0; sq < 64; ++sq)
        if (b[sq] == piece) return sq;
    return -1;
}

// Black's pseudo-legal moves (from, to); no castling, no en passant (never possible here).
std::vector<std::pair<int, int>> BlackMoves(const TBoard& b)
{
    std::vector<std::pair<int, int>> out;
    auto add = [&](int from, int to) {
        if (!IsBlack(b[to])) out.emplace_back(from, to);
    };
    for (int sq = 0; sq < 64; ++sq) {
        const char c = b[sq];
        if (!IsBlack(c)) continue;
        const int f = FileOf(sq), r = RankOf(sq);
        switch (c) {
            case 'k':
                for (const auto& d : kKing)
                    if (OnBoard(f + d[0], r + d[1])) add(sq, (r + d[1]) * 8 + f + d[0]);
                break;
            case 'n':
                for (const auto& d : kKnight)
                    if (OnBoard(f + d[0], r + d[1])) add(sq, (r + d[1]) * 8 + f + d[0]);
                break;
            case 'p':
                if (r > 0 && !b[sq - 8]) {
                    // A pawn reaching the last rank stays a 'p'. That cannot change a result,
                    // because blackLost stops at any legal move by a piece other than the king.
                    out.emplace_back(sq, sq - 8);
                    // Nested in the single step, so both squares must be empty: from 52 the pawn
                    // needs 44 free to reach 36.
                    if (r == 6 && !b[sq - 16]) out.emplace_back(sq, sq - 16);
                }
                for (int df : {-1, 1})
                    if (r > 0 && OnBoard(f + df, r - 1) && IsWhite(b[(r - 1) * 8 + f + df]))
                        out.emplace_back(sq, (r - 1) * 8 + f + df);
                break;
            default: {
                // Rook takes directions 0 to 3, bishop 4 to 7, queen all eight.
                const int from = c == 'r' ? 0 : c == 'b' ? 4 : 0, to = c == 'r' ? 4 : 8;
                for (int i = from; i < to; ++i)
                    for (int nf = f + kKing[i][0], nr = r + kKing[i][1]; OnBoard(nf, nr);
                         nf += kKing[i][0], nr += kKing[i][1]) {
                        const char t = b[nr * 8 + nf];
                        if (!IsBlack(t)) out.emplace_back(sq, nr * 8 + nf);
                        if (t) break;
                    }
            }
        }
    }
    return out;
}

}  // namespace

TBlockedQueenOracle::TBlockedQueenOracle(const std::string& placement) : m_dtm(64 * 64, -1)
{
    // FEN begins at a8 = 56. A full rank ends 8 squares further on, so '/' goes back 16: from 64
    // to 48, which is a7... the start of the next rank down.
    int sq = 56;
    for (char c : placement) {
        if (c == '/') sq -= 16;
        else if (std::isdigit((unsigned char)c)) sq += c - '0';
        else m_fixed[sq++] = c;
    }
    auto board = [this](int q, int k) {
        TBoard b = m_fixed;
        b[q] = 'Q';
        b[k] = 'k';
        return b;
    };
    // The king tests below measure from this square, so the placement must contain a 'K'.
    const int whiteKing = Find(m_fixed, 'K');
    for (int q = 0; q < 64; ++q)
        for (int k = 0; k < 64; ++k) {
            if (q == k || m_fixed[q] || m_fixed[k]) continue;
            if (std::max(std::abs(FileOf(k) - FileOf(whiteKing)), std::abs(RankOf(k) - RankOf(whiteKing))) <= 1) continue;
            if (Attacked(board(q, k), k, true)) continue;
            m_dtm[q * 64 + k] = 0;
        }
    // Black to move: lost within `within` white moves when mated, or when every legal black
    // move is a king step into a position mated within that many moves.
    auto blackLost = [this](const TBoard& b, int within) {
        const int king = Find(b, 'k'), queen = Find(b, 'Q');
        // Only a board of the fixed pieces, the queen and the king is held by the table.
        TBoard rest = b;
        if (queen >= 0) rest[queen] = 0;
        rest[king] = 0;
        // False once the queen has captured a fixed black piece; such a move then counts only if
        // it leaves Black mated at once.
        const bool held = queen >= 0 && rest == m_fixed;
        bool any = false;
        for (const auto& [from, to] : BlackMoves(b)) {
            TBoard after = b;
            after[to] = after[from];
            after[from] = 0;
            // Tested on the board after the move, so a king stepping back along the queen's line
            // is still seen as attacked, and a pinned piece's move is no defence.
            if (Attacked(after, Find(after, 'k'), true)) continue;
            any = true;
            if (from != king || b[to] || !held) return false;
            const int d = m_dtm[queen * 64 + to];
            if (d <= 0 || d > within) return false;
        }
        // With no legal move, check separates mate from stalemate. In round 1 `within` is 0, so
        // any legal reply refutes and only immediate mates pass.
        return any || Attacked(b, king, true);
    };
    for (int n = 1;; ++n) {
        std::vector<int> found;
        for (int q = 0; q < 64; ++q)
            for (int k = 0; k < 64; ++k) {
                // Skips illegal placements (-1) and those already solved, so each keeps the
                // smallest n.
                if (m_dtm[q * 64 + k] != 0) continue;
                const TBoard b = board(q, k);
                bool mate = false;
                for (int i = 0; i < 8 && !mate; ++i)
                    for (int nf = FileOf(q) + kKing[i][0], nr = RankOf(q) + kKing[i][1]; OnBoard(nf, nr) && !mate;
                         nf += kKing[i][0], nr += kKing[i][1]) {
                        const int to = nr * 8 + nf;
                        const char t = b[to];
                        if (IsWhite(t) || t == 'k') break;
                        TBoard after = b;
                        after[to] = 'Q';
                        after[q] = 0;
                        // The queen may not leave her king in check.
                        if (!Attacked(after, whiteKing, false)) mate = blackLost(after, n - 1);
                        if (t) break;
                    }
                if (mate) found.push_back(q * 64 + k);
            }
        // An empty round n stores no n, so round n + 1 would accept exactly the same replies and
        // find nothing either.
        if (found.empty()) break;
        for (int i : found) m_dtm[i] = n;
    }
}

int TBlockedQueenOracle::Dtm(int queen, int blackKing) const { return m_dtm[queen * 64 + blackKing]; }

// Gives 0 when no placement is a mate, and -1 when none is legal.
int TBlockedQueenOracle::Longest() const { return *std::max_element(m_dtm.begin(), m_dtm.end()); }
