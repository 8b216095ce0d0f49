// The stalemate position type: the black king shuttles between two squares, Black's figures
// have no useful move and its pawn moves will run out, and White has a single movable piece, a
// bishop or a knight, with which to take the king's last square away at the right moment.
// With a bishop, White's ordering is offered the move that does it: a bishop move towards the
// refuge's square of the bishop's colour (or towards a black pawn that gives Black spare
// moves), or a pawn step that spends a tempo.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// The bishop's four directions in the order every walk here uses: south-west, north-west,
// south-east, north-east.
constexpr int kRays[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};


// The first free flight square of the black king in the grid's order, -1 none.
int FirstFlightSquare(const TChessboard& node, const unsigned char* grid)
{
    for (int d : {0, 1, 2, 3, 5, 6, 7, 8})
        if (grid[d] == 0) {
            const int f = node.m_posBlackKing.x + d % 3 - 1, r = node.m_posBlackKing.y + d / 3 - 1;
            return OnBoard(f, r) ? r * 8 + f : -1;
        }
    return -1;
}

}  // namespace

template <bool Reserved>
bool TChessboard::IsUltimatelyBlockedBlackPawn(signed char pawn, signed char mover) const
{
    const int file = pawn & 7;
    for (int rank = (pawn >> 3) - 1; rank >= 0; --rank) {
        // A white piece on a square the pawn captures on lets it out (the movable piece too).
        for (int side : {-1, 1}) {
            const int f = file + side;
            if (f >= 0 && f < 8 && (m_arBoard[rank * 8 + f] & WHITE)) return false;
        }
        // A pawn held by the no-advance mark never walks down its file: with nothing to take
        // on the rank below it stays blocked, whatever stands in front.
        if (IsHeldBlackPawnCode(m_arBoard[(unsigned char)pawn])) return true;
        const int square = rank * 8 + file;
        if (m_arBoard[square] && square != mover) return true;
    }
    return false;
}

template <bool Reserved>
signed char TChessboard::IsPutBlackKingInStalematePosType() const
{
    // The king, not in check, has one flight square, and from there one way back.
    if (m_chBlackKingChecker != NO_SQUARE) return -1;
    unsigned char grid[9];
    if (GetFreeAroundBlackKing(grid) != 1) return -1;
    const int flight = FirstFlightSquare(*this, grid);
    if (flight < 0 || HowManyFreeAround<false>((unsigned char)(flight & 7), (unsigned char)(flight >> 3)) != 1)
        return -1;
    // No black figure has a move that neither allows a mate in one nor leaves it en prise,
    // but a black pawn still moves.
    if (HowManyBlackFiguresCanMove<false, 127, 1, false, 2, false, false, 0>() != 0) return -1;
    if (HowManyBlackPawnsCanMove<false>(-1) == 0) return -1;
    // White's only movable piece, pawns not counted (the king would count): a bishop or a
    // knight.
    TCustomSetOfSquares<64> movers{};
    if (HowManyWhitePiecesCanMove<false, false, false, false, false, false>(false, &movers) != 1 ||
        movers.m_nCount < 1)
        return -1;
    const signed char mover = (signed char)movers.m_arSquares[0];
    const unsigned char type = m_arBoard[mover] & PT_MASK;
    if (!(m_arBoard[mover] & WHITE) || (type != PT_KNIGHT && type != PT_BISHOP)) return -1;
    // Every black pawn ends blocked, a pawn held by the no-advance mark among them: one that
    // can capture gives Black a move, and the pawn count, which leaves held pawns out, is made
    // up by the board's.
    const int pawns = m_arPieceCount[PC_BP] + HeldBlackPawnCount();
    if (pawns) {
        int blocked = 0;
        for (int sq = 0; sq < 64; ++sq)
            if (IsBlackPawnCode(m_arBoard[sq]) && IsUltimatelyBlockedBlackPawn<true>((signed char)sq, mover)) ++blocked;
        if (blocked != pawns) return -1;
    }
    return mover;
}

signed char TChessboard::GetPosOfBlackKingTwoSquareIsland(signed char colour, signed char lifted) const
{
    std::optional<TTakenOff> off;
    if (lifted >= 0) off.emplace(*this, lifted);
    unsigned char grid[9];
    if (GetFreeAroundBlackKing(grid) != 1 || grid[4] != 0) return -1;
    const int king = BlackKingSquare();
    if (SquareColor(king) == colour) return (signed char)king;
    const int flight = FirstFlightSquare(*this, grid);
    return flight >= 0 && SquareColor(flight) == colour ? (signed char)flight : -1;
}

signed char TChessboard::AnyBlackPawnWorthCapturingInPutBKInStalematePosType(signed char bishop, signed char* length,
                                                                             signed char* first) const
{
    if (length) *length = -1;
    if (first) *first = -1;
    signed char best = -1, bestLength = -1, bestFirst = -1;
    for (int sq = 8; sq < 56; ++sq) {
        if (!IsBlackPawnCode(m_arBoard[sq]) || SquareColor(sq) != SquareColor(bishop)) continue;
        // The pawn gives Black spare moves: nothing stands below it, or a white pawn that is
        // free once the black pawn is gone. A pawn held by the no-advance mark is a candidate as
        // any black pawn is: it stands on the bishop's colour and is taken as a plain one.
        const int below = sq - 8;
        bool candidate = m_arBoard[below] == 0;
        if (!candidate && m_arBoard[below] == WP) {
            TLiftedByte lifted(*this, sq);
            candidate = IsWhitePawnFree((unsigned char)(below & 7), (unsigned char)(below >> 3));
        }
        if (!candidate) continue;
        unsigned char path[64];
        const signed char l = FindShortestPathForWhiteBishop(bishop, (signed char)sq, path, -1);
        if (l > 0 && (best < 0 || l < bestLength)) {
            best = (signed char)sq;
            bestLength = l;
            bestFirst = (signed char)path[0];
        }
    }
    if (best >= 0) {
        if (length) *length = bestLength;
        if (first) *first = bestFirst;
    }
    return best;
}

namespace {

// The longest path the bishop's searches build (the tempo-losing loops lengthen it).
constexpr int MAX_PATH = 64;

}  // namespace

signed char TChessboard::FindShortestPathForWhiteBishop(signed char from, signed char to, unsigned char* path,
                                                        signed char parity) const
{
    signed char distance[64], safety[64];
    std::memset(distance, -1, sizeof distance);
    std::memset(safety, -1, sizeof safety);
    distance[from] = 0;
    const auto safe = [&](int q) {
        if (safety[q] < 0) safety[q] = CouldBlackCapture<false, 0, false>((char)(q & 7), (char)(q >> 3)) ? 0 : 1;
        return safety[q] == 1;
    };
    // The work list: squares whose rays are still to be walked, each listed once.
    unsigned char work[64];
    int listed = 0;
    work[listed++] = (unsigned char)from;
    while (listed > 0) {
        const int v = work[listed - 1];
        for (const auto& ray : kRays) {
            for (int f = (v & 7) + ray[0], r = (v >> 3) + ray[1]; OnBoard(f, r); f += ray[0], r += ray[1]) {
                const int q = r * 8 + f;
                if (m_arBoard[q] & WHITE) break;
                const bool isSafe = safe(q);
                if ((isSafe || q == to) && (distance[q] < 0 || distance[v] + 1 < distance[q])) {
                    distance[q] = (signed char)(distance[v] + 1);
                    if (isSafe && std::find(work, work + listed, (unsigned char)q) == work + listed)
                        work[listed++] = (unsigned char)q;
                }
                if (m_arBoard[q] & BLACK) break;
            }
        }
        // The walk may have appended squares after v: v itself leaves the list.
        std::remove(work, work + listed, (unsigned char)v);
        --listed;
    }

    const signed char l = distance[to];
    // The path back from the target: each square is the first one, looking along the rays
    // from the next, that is one move nearer the start.
    const auto build = [&](unsigned char* out) {
        out[l - 1] = (unsigned char)to;
        for (int k = l - 1; k >= 1; --k) {
            const int at = out[k];
            int before = -1;
            for (const auto& ray : kRays) {
                for (int f = (at & 7) + ray[0], r = (at >> 3) + ray[1]; OnBoard(f, r) && before < 0;
                     f += ray[0], r += ray[1]) {
                    const int q = r * 8 + f;
                    if (distance[q] == k) before = q;
                    if (m_arBoard[q]) break;
                }
                if (before >= 0) break;
            }
            if (before < 0) return false;
            out[k - 1] = (unsigned char)before;
        }
        return true;
    };
    if (l < 0 || parity < 0 || l % 2 == parity) {
        if (path && l >= 1 && !build(path)) return -1;
        return l;
    }
    // The wrong parity: a tempo is lost on a long diagonal of the path, or by a detour.
    unsigned char whole[3 * MAX_PATH];
    if (!build(whole)) return -1;
    if (CanBishopLoseTempoOnPath((unsigned char)from, (unsigned char)l, whole, safety)) {
        if (path) std::memcpy(path, whole, (size_t)l + 1);
        return (signed char)(l + 1);
    }
    for (int q = 0; q < 64; ++q)
        if (SquareColor(q) == SquareColor(from)) safe(q);
    const signed char longer = ExtendBishopsPathToLoseTempo((unsigned char)from, (unsigned char)l, whole, safety);
    // A detour longer than a path can hold counts as none.
    if (longer < 1 || longer > MAX_PATH) return -1;
    if (path) std::memcpy(path, whole, (size_t)longer);
    return longer;
}

bool TChessboard::CanBishopLoseTempoOnPath(unsigned char from, unsigned char length, unsigned char* path,
                                           const signed char* safety) const
{
    // The segments from the last one back to the first, the one from the start square last.
    for (int k = length - 1; k >= 0; --k) {
        const int start = k == 0 ? from : path[k - 1], end = path[k];
        const int sf = Sign((end & 7) - (start & 7)), sr = Sign((end >> 3) - (start >> 3));
        for (int f = (start & 7) + sf, r = (start >> 3) + sr; r * 8 + f != end; f += sf, r += sr) {
            if (safety[r * 8 + f] != 1) continue;
            std::memmove(path + k + 1, path + k, (size_t)(length - k));
            path[k] = (unsigned char)(r * 8 + f);
            return true;
        }
    }
    return false;
}

signed char TChessboard::ExtendBishopsPathToLoseTempo(unsigned char from, unsigned char length, unsigned char* path,
                                                      const signed char* safety) const
{
    // The first qualifying square along a ray: the ray stops before a white piece and after a
    // black one; -1 none.
    const auto firstAlong = [&](int at, int df, int dr) {
        for (int f = (at & 7) + df, r = (at >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
            const int q = r * 8 + f;
            if (m_arBoard[q] & WHITE) break;
            if (safety[q] == 1) return q;
            if (m_arBoard[q] & BLACK) break;
        }
        return -1;
    };
    const auto insertAt = [&](int k, int square) {
        std::memmove(path + k + 1, path + k, (size_t)(length - k));
        path[k] = (unsigned char)square;
        return (signed char)(length + 1);
    };
    // Back and forth on a segment: a square behind its start or beyond its end.
    for (int k = 0; k < length; ++k) {
        const int e = k == 0 ? from : path[k - 1], t = path[k];
        const int sx = Sign((t & 7) - (e & 7)), sy = Sign((t >> 3) - (e >> 3));
        if (const int s = firstAlong(e, -sx, -sy); s >= 0) return insertAt(k, s);
        if (const int s = firstAlong(t, sx, sy); s >= 0) return insertAt(k, s);
    }
    // A side loop off a chain of squares that leads away from the start square across the
    // path's first line.
    bool visited[64] = {};
    for (int k = 0; k < length; ++k) visited[path[k]] = true;
    int chain[64];
    int d = 0, reference = path[0];
    chain[0] = from;
    for (;;) {
        const int w = chain[d];
        visited[w] = true;
        const int ux = Sign((w & 7) - (reference & 7)), uy = Sign((w >> 3) - (reference >> 3));
        int candidates[16];
        int found = 0;
        for (const auto& dir : {std::pair<int, int>{ux, -uy}, std::pair<int, int>{-ux, uy}}) {
            for (int f = (w & 7) + dir.first, r = (w >> 3) + dir.second; OnBoard(f, r) && found < 16;
                 f += dir.first, r += dir.second) {
                const int q = r * 8 + f;
                if (m_arBoard[q] & WHITE) break;
                if (safety[q] == 1) candidates[found++] = q;
                if (m_arBoard[q] & BLACK) break;
            }
        }
        if (found >= 2) {
            const int added = 2 * d + 3;
            if (length + added > MAX_PATH) return -1;
            std::memmove(path + added, path, length);
            int at = 0;
            for (int i = 1; i <= d; ++i) path[at++] = (unsigned char)chain[i];
            path[at++] = (unsigned char)candidates[0];
            path[at++] = (unsigned char)candidates[1];
            for (int i = d; i >= 0; --i) path[at++] = (unsigned char)chain[i];
            return (signed char)(length + added);
        }
        if (found != 1 || visited[candidates[0]] || d + 1 >= 64) return -1;
        reference = w;
        chain[++d] = candidates[0];
    }
}

void TChessboard::FillMoveInPutBlackKingInStalematePosTypeWithBishop(TMove& move) const
{
    move = TMove{0, 0, 0, 0};
    const TThreadInfo& info = GetThreadInfo();
    // The blocked-figure list changed since the type was recognised.
    if (info.m_nStalemateDLFUCount != info.m_nDLFUCount) return;
    // The bishop.
    int a = -1;
    if (m_bWhiteFigureSquaresValid) {
        for (int slot : {2, 3})
            if (a < 0 && m_arWhiteFigureSquares[slot] < 64) a = m_arWhiteFigureSquares[slot];
    } else {
        const void* found = std::memchr(m_arBoard, WB, 64);
        if (found) a = (int)(static_cast<const unsigned char*>(found) - m_arBoard);
    }
    if (a < 0) return;
    // The refuge's square of the bishop's colour.
    const signed char pos = GetPosOfBlackKingTwoSquareIsland((signed char)SquareColor(a), (signed char)a);
    if (pos < 0) return;
    const signed char kingOnPos = BlackKingSquare() == pos ? 1 : 0;
    // A black pawn worth taking; Black's pawn moves with the bishop gone.
    signed char g = -1, first = -1;
    const signed char pawn = AnyBlackPawnWorthCapturingInPutBKInStalematePosType((signed char)a, &g, &first);
    unsigned char n;
    {
        TTakenOff off(*this, a);
        n = HowManyBlackPawnsCanMove<false>(-1);
    }
    if (pawn < 0 && n == 0) return;
    // A figure the blocked-figure rule holds that White can take: no preferred move.
    if (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)
        for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i) {
            const unsigned char sq = m_arDLFUSquares[i];
            if (sq < 64 && (m_arBoard[sq] & BLACK) && CouldWhiteCapture((char)(sq & 7), (char)(sq >> 3))) return;
        }
    // A pawn tempo when a black pawn stands on the bishop's head.
    if (a >= 24 && a <= 47 && IsBlackPawnCode(m_arBoard[a + 8]) && m_arBoard[a - 8] == 0) {
        for (int s = a - 8; s >= 8; s -= 8) {
            if (!m_arBoard[s]) continue;
            if (m_arBoard[s] == WP) {
                move = TMove{(unsigned char)s, (unsigned char)(a > 31 && s < 16 ? s + 16 : s + 8), 0, 0};
                return;
            }
            break;
        }
    }
    // The nearer aim: the refuge's square (with the parity that leaves the king its last
    // square taken at the right time) or the pawn; the refuge on equal lengths.
    signed char e = -1;
    unsigned char path[MAX_PATH];
    if (n > 0) e = FindShortestPathForWhiteBishop((signed char)a, pos, path, kingOnPos);
    const signed char h = g <= 0 ? e : e == -1 ? g : std::min(e, g);
    if (e > 0 && e == h)
        move = TMove{(unsigned char)a, path[0], 0, 0};
    else if (g > 0 && g == h)
        move = TMove{(unsigned char)a, (unsigned char)first, 0, 0};
}

template signed char TChessboard::IsPutBlackKingInStalematePosType<true>() const;
template bool TChessboard::IsUltimatelyBlockedBlackPawn<true>(signed char, signed char) const;
