// White's double checks that leave the black king little room: a piece standing between the
// black king and a white line piece steps off the line and checks by itself, and the king,
// which can answer only by moving, keeps at most two flight squares.
#include <algorithm>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"

namespace {

using B = TChessboard;
using namespace board_lines;

constexpr unsigned char DOUBLE_CHECK = 64;

// Whether the white piece on x can leave a line of the black king k and check by itself.
bool CanCheckBySelf(const TChessboard& b, int x, int k)
{
    const unsigned char p = b.m_arBoard[x];
    switch (p) {
        case WR:
        case WQ:
        case WN: return true;
        case WP: return (x >> 3) == 6 || b.CanWhitePawnCaptureWithDirectCheck((signed char)(x & 7), (signed char)(x >> 3));
        case WB: return SquareColor(x) == SquareColor(k);
        default: return false;
    }
}

// The candidates, in the order of the figure list: for each listed line piece aligned with the
// king along its own kind of line, the single piece between them when it qualifies.
int CandidatesFromFigureList(const TChessboard& b, int k, unsigned char* out)
{
    static constexpr unsigned char slots[] = {B::WFS_ROOK, B::WFS_ROOK + 1, B::WFS_BISHOP,
                                              B::WFS_BISHOP + 1, B::WFS_QUEEN};
    int n = 0;
    for (const unsigned char slot : slots) {
        const int l = b.m_arWhiteFigureSquares[slot];
        if (l >= 64 || !Aligned(l, k) || !HasMask(b.m_arBoard[l], LineMask(WHITE, l, k))) continue;
        int between = -1, count = 0;
        for (int s = l + StepTowards(l, k); s != k; s += StepTowards(l, k))
            if (b.m_arBoard[s]) between = s, ++count;
        if (count == 1 && (b.m_arBoard[between] & WHITE) && CanCheckBySelf(b, between, k) &&
            std::find(out, out + n, (unsigned char)between) == out + n)
            out[n++] = (unsigned char)between;
    }
    return n;
}

// The candidates found from the king outwards along its eight rays.
int CandidatesFromRays(const TChessboard& b, int k, unsigned char* out)
{
    static constexpr signed char rays[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                               {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    int n = 0;
    for (const auto& ray : rays) {
        const int x = FirstOccupied(b.m_arBoard, k & 7, k >> 3, ray[0], ray[1]);
        if (x < 0 || !(b.m_arBoard[x] & WHITE) || !CanCheckBySelf(b, x, k)) continue;
        if (LinePieceBeyond(b.m_arBoard, k, x, WHITE) >= 0) out[n++] = (unsigned char)x;
    }
    return n;
}

// Whether the move of the piece on from may be pinned against the white king: it stands on a
// line of the king and leaves it. A piece on the edge can be pinned only along that edge.
bool PinMatters(const TChessboard& b, int from, int to)
{
    const int wk = b.WhiteKingSquare();
    if (!Aligned(from, wk) || StaysOnLine(from, to, wk)) return false;
    const int f = from & 7, r = from >> 3, kf = wk & 7, kr = wk >> 3;
    if (f != 0 && f != 7 && r != 0 && r != 7) return true;
    return ((f == 0 || f == 7) && kf == f) || ((r == 0 || r == 7) && kr == r);
}

}  // namespace

template <unsigned FlightBound, unsigned FollowUp>
unsigned char TChessboard::CanWhiteDoubleCheckExt(TMove* out) const
{
    static_assert(FollowUp == 0 || FollowUp == FlightBound, "the follow-up test uses the same bound");
    if (m_chWhiteKingChecker == DOUBLE_CHECK ||
        m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] + m_arPieceCount[PC_WB] == 0)
        return 0;
    const int k = BlackKingSquare();
    unsigned char candidates[8];
    const int nc = m_bWhiteFigureSquaresValid ? CandidatesFromFigureList(*this, k, candidates)
                                              : CandidatesFromRays(*this, k, candidates);
    if (nc == 0) return 0;
    TMove moves[kSideMoves];
    TMove* end = moves;
    // Exact checks only: the wider candidate list adds promotions and en-passant captures that
    // give no check, which the WillWhiteMoveCheck test below would drop, so the double checks
    // found are the same with fewer moves to test.
    for (int i = 0; i < nc; ++i) end = FindMovesThatCheck<true>(end, candidates[i]);
    const int n = (int)(end - moves);
    // The squares the king could flee to before the double check (follow-up test).
    unsigned char escapes[8];
    int ne = 0;
    if constexpr (FollowUp != 0) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = (k & 7) + df, r = (k >> 3) + dr;
                if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
                if (!m_arBoard[Sq(f, r)] && !IsSquareAttackedByWhite<true>((char)f, (char)r))
                    escapes[ne++] = (unsigned char)Sq(f, r);
            }
    }
    unsigned char found = 0;
    for (int i = 0; i < n; ++i) {
        TMove move = moves[i];
        if (move.from == WhiteKingSquare()) continue;
        if (PinMatters(*this, move.from, move.to) &&
            InternalIsWhitePinned((char)(move.from & 7), (char)(move.from >> 3), 0, 0))
            continue;
        if (!WillWhiteMoveCheck<true>(move)) continue;
        TChessboard local;
        TChessboard* trial = MakeChildCopy(local);
        if (!trial->MakeWhiteMove<0, false, false>(move) || trial->m_chBlackKingChecker != DOUBLE_CHECK)
            continue;
        if (trial->GetFreeAroundBlackKing(nullptr) >= FlightBound) continue;
        bool roomy = false;
        for (int e = 0; e < ne && !roomy; ++e) {
            TChessboard escapeLocal;
            TChessboard* escape = trial->MakeChildCopy(escapeLocal);
            TMove step{(unsigned char)k, escapes[e], 0, 0};
            if (escape->MakeBlackMove<0, false, false>(step, false) != 0 &&
                escape->GetFreeAroundBlackKing(nullptr) >= FlightBound)
                roomy = true;
        }
        if (roomy) continue;
        if (!out) return 1;
        out[found++] = moves[i];
    }
    return found;
}

template unsigned char TChessboard::CanWhiteDoubleCheckExt<3, 0>(TMove*) const;
template unsigned char TChessboard::CanWhiteDoubleCheckExt<3, 3>(TMove*) const;
