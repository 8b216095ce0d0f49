// Line geometry: squares between squares, the squares a king passes through, and tests of
// line pieces along clear or nearly clear lines.
#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"

namespace {

constexpr bool StrictlyBetween(int x, int a, int b)
{
    return a < b ? a < x && x < b : b < x && x < a;
}

}  // namespace

bool TChessboard::IsSquareBetween(unsigned char s, unsigned char a, unsigned char b)
{
    const int sf = s & 7, sr = s >> 3, af = a & 7, ar = a >> 3, bf = b & 7, br = b >> 3;
    if (ar == br) return sr == ar && StrictlyBetween(sf, af, bf);
    if (af == bf) return sf == af && StrictlyBetween(sr, ar, br);
    return std::abs(af - bf) == std::abs(ar - br) && IsDiagonal(sf, sr, af, ar) &&
           IsDiagonal(sf, sr, bf, br) && StrictlyBetween(sf, af, bf);
}

void TChessboard::GetSquaresInBetween(unsigned char a, unsigned char b,
                                      TCustomSetOfSquares<23>& set)
{
    set.Clear();
    const int af = a & 7, ar = a >> 3, bf = b & 7, br = b >> 3;
    const int df = std::abs(bf - af), dr = std::abs(br - ar);
    const int midFile = (af + bf) / 2, midRank = (ar + br) / 2;
    auto add = [&](int file, int rank) { set.Insert((unsigned char)Sq(file, rank)); };
    if (df == 1) {
        add(af, midRank);
        add(bf, midRank);
    } else if (df == 2 && dr == 1) {
        add(midFile, ar);
        add(midFile, br);
    } else if (df == 2 && dr == 2) {
        add(midFile, midRank);
    } else if (df == 2 && dr == 0) {
        if (ar < 7) add(midFile, ar + 1);
        add(midFile, ar);
        if (ar > 0) add(midFile, ar - 1);
    } else if (df == 0) {
        if (af > 0) add(af - 1, midRank);
        add(af, midRank);
        if (af < 7) add(af + 1, midRank);
    }
}

bool TChessboard::WouldPieceAttackPos(unsigned char piece, unsigned char from,
                                      unsigned char to) const
{
    const int ff = from & 7, fr = from >> 3, tf = to & 7, tr = to >> 3;
    bool lineOk;
    switch (piece) {
        case WP:
            return tr == fr + 1 && std::abs(tf - ff) == 1;
        // A pawn held by the no-advance mark attacks as the plain pawn does (the mark takes
        // only its pushes away). Read as an unknown code it would attack nothing, and the
        // tests of Black's checks by a capture or an interposition would miss its check.
        case BP:
        case BP | BLACK_PAWN_NO_ADVANCE:
            return tr == fr - 1 && std::abs(tf - ff) == 1;
        case WN:
        case BN:
            return std::abs(tf - ff) * std::abs(tr - fr) == 2;
        case WB:
        case BB:
            lineOk = std::abs(tf - ff) == std::abs(tr - fr);
            break;
        case WR:
        case BR:
            lineOk = tf == ff || tr == fr;
            break;
        case WQ:
        case BQ:
            lineOk = AreAligned(tf, tr, ff, fr);
            break;
        default:
            return false;
    }
    return lineOk && IsPathClear(m_arBoard, tf, tr, ff, fr);
}

bool TChessboard::AreRookLikePiecesCooperating(char file1, char rank1, char file2, char rank2) const
{
    if (file1 != file2 && rank1 != rank2) return false;
    const unsigned char colour = m_arBoard[Sq(file1, rank1)] & (WHITE | BLACK);
    const int df = Sgn(file2 - file1), dr = Sgn(rank2 - rank1);
    int others = 0;
    for (int f = file1 + df, r = rank1 + dr; f != file2 || r != rank2; f += df, r += dr) {
        const unsigned char p = m_arBoard[Sq(f, r)];
        if (!p) continue;
        if (!(p & PT_ROOK)) return false;
        if ((p & (WHITE | BLACK)) != colour && ++others > 1) return false;
    }
    return true;
}

bool TChessboard::WhiteRookLikeOnLineOrOnePieceBetween(char file, char rank) const
{
    // The white rooks and queens, from the figure list or by a scan in square order.
    unsigned char candidates[16];
    int n = 0;
    if (m_bWhiteFigureSquaresValid) {
        for (int i = 0; i < m_arPieceCount[PC_WR] && i < 2; ++i)
            candidates[n++] = m_arWhiteFigureSquares[WFS_ROOK + i];
        if (m_arPieceCount[PC_WQ] == 1) candidates[n++] = m_arWhiteFigureSquares[WFS_QUEEN];
    } else {
        for (unsigned char code : {WR, WQ}) {
            if (!m_arPieceCount[code == WR ? PC_WR : PC_WQ]) continue;
            const unsigned char* first = memchr64<false>(m_arBoard, code);
            if (!first) continue;
            for (int sq = (int)(first - m_arBoard); sq < 64 && n < 16; ++sq)
                if (m_arBoard[sq] == code) candidates[n++] = (unsigned char)sq;
        }
    }

    for (int i = 0; i < n; ++i) {
        const int pf = candidates[i] & 7, pr = candidates[i] >> 3;
        if ((pf == file) == (pr == rank)) continue;  // off both lines, or on the target
        const int df = Sgn(pf - file), dr = Sgn(pr - rank);
        int occupied = 0;
        int f = file + df, r = rank + dr;
        for (; f != pf || r != pr; f += df, r += dr)
            if (m_arBoard[Sq(f, r)] && ++occupied > 1) break;
        if (occupied <= 1) return true;
    }
    return false;
}
