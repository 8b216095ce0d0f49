// Whether White's rooks and Black's queen can really take part in the play around the black
// king: a rook cut off from the king's surroundings or facing a crowded king, a black queen
// hemmed in on every line, and black pawns holding the centre. The forced-mate choice and the
// closing choices of the automatic set-up read them.
#include <algorithm>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"

namespace {

// Occupied squares within `radius` of the king's square, the square itself not counted.
int OccupiedAround(const TChessboard& b, int king, int radius)
{
    int n = 0;
    for (int r = RankOf(king) - radius; r <= RankOf(king) + radius; ++r)
        for (int f = FileOf(king) - radius; f <= FileOf(king) + radius; ++f)
            if (OnBoard(f, r) && Sq(f, r) != king && b.m_arBoard[Sq(f, r)]) ++n;
    return n;
}

// The squares of White's first and second rook: the figure list's rook slots while it is
// valid, else the board in square order; 255 for a rook that is not there.
void WhiteRookSquares(const TChessboard& b, unsigned char (&rooks)[2])
{
    rooks[0] = rooks[1] = 255;
    if (b.m_bWhiteFigureSquaresValid) {
        rooks[0] = b.m_arWhiteFigureSquares[TChessboard::WFS_ROOK];
        rooks[1] = b.m_arWhiteFigureSquares[TChessboard::WFS_ROOK + 1];
        return;
    }
    int found = 0;
    for (int sq = 0; sq < 64 && found < 2; ++sq)
        if (b.m_arBoard[sq] == WR) rooks[found++] = (unsigned char)sq;
}

}  // namespace

bool TChessboard::IsWhiteRookCutOff(char square) const
{
    // Already at work around the black king.
    if (DoesRookAttackAroundBlackKing<true>((unsigned char)square)) return false;
    // The rook lifted, every square it reaches in one move: a safe one from which it
    // attacks around the king means it is not cut off. A black piece is a capture square.
    TChessboard lifted = *this;
    lifted.m_arBoard[(unsigned char)square] = 0;
    const int bk = BlackKingSquare();
    static constexpr int kSteps[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    unsigned char list[32];
    for (const auto& step : kSteps) {
        for (int f = FileOf(square) + step[0], r = RankOf(square) + step[1]; OnBoard(f, r);
             f += step[0], r += step[1]) {
            const unsigned char piece = lifted.m_arBoard[Sq(f, r)];
            if (piece & WHITE) break;
            const bool defended = lifted.IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH,
                                                                   EXCL_BATTERIES>((char)f, (char)r, list) != 0;
            const bool safe = !defended && (KingDistance(Sq(f, r), bk) > 1 ||
                                            lifted.IsSquareAttackedByWhite<true>((char)f, (char)r));
            if (safe && lifted.DoesRookAttackAroundBlackKing<true>((unsigned char)Sq(f, r))) return false;
            if (piece & BLACK) break;
        }
    }
    return true;
}

bool TChessboard::IsWhiteRookEffectLimited(char square) const
{
    if (IsWhiteRookCutOff(square)) return true;
    if (m_wState & 0x0002) return false;  // a miniature
    // The ten piece counts and the two kings: a pawn held by the no-advance mark, which has no
    // count, is not among them.
    int men = 2;
    for (unsigned char count : m_arPieceCount) men += count;
    if (men < 18) return false;
    const int bk = BlackKingSquare();
    const int near = OccupiedAround(*this, bk, 1), wide = OccupiedAround(*this, bk, 2);
    if (near < 3) return false;
    if (near == 3) return wide >= 13;
    return wide >= (g_arDistFromEdge64[bk] == 0 ? 6 : 7);
}

unsigned char TChessboard::WhiteRooksWithLimitedEffect() const
{
    if (!m_arPieceCount[PC_WR]) return 0;
    if (m_bWhiteFigureSquaresValid) {
        unsigned char n = IsWhiteRookEffectLimited((char)m_arWhiteFigureSquares[WFS_ROOK]) ? 1 : 0;
        if (m_arPieceCount[PC_WR] >= 2 && IsWhiteRookEffectLimited((char)m_arWhiteFigureSquares[WFS_ROOK + 1]))
            ++n;
        return n;
    }
    unsigned char n = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (m_arBoard[sq] == WR && IsWhiteRookEffectLimited((char)sq)) ++n;
    return n;
}

template <bool Reserved>
bool TChessboard::SingleWhiteRookWithLimitedEffect() const
{
    const int rooks = m_arPieceCount[PC_WR];
    if (m_arPieceCount[PC_WQ] >= 1 || (rooks != 1 && rooks != 2)) return false;
    unsigned char squares[2];
    WhiteRookSquares(*this, squares);
    if (squares[0] > 63 || !IsWhiteRookEffectLimited((char)squares[0])) return false;
    return rooks == 1 || (squares[1] <= 63 && IsWhiteRookEffectLimited((char)squares[1]));
}

bool TChessboard::IsBlackQueenEffectLimited(char square) const
{
    for (int i = 0; i < 8; ++i) {
        const int df = g_arNeighbourhoodDiffsX[i], dr = g_arNeighbourhoodDiffsY[i];
        int empty = 0;
        for (int f = FileOf(square) + df, r = RankOf(square) + dr; OnBoard(f, r) && !m_arBoard[Sq(f, r)];
             f += df, r += dr)
            if (++empty >= 3) return false;
    }
    return true;
}

template <bool Reserved>
bool TChessboard::IsCenterControlledByBlack() const
{
    // d5, e5, e4, d4; then c4, c5, f4, f5.
    static constexpr char kCentre[4][2] = {{3, 4}, {4, 4}, {4, 3}, {3, 3}};
    static constexpr char kWider[4][2] = {{2, 3}, {2, 4}, {5, 3}, {5, 4}};
    int centre = 0;
    for (const auto& s : kCentre) centre += BlackPawnAttacks(s[0], s[1]);
    if (centre < 3) return false;
    if (centre == 4) return true;
    int wider = 0;
    for (const auto& s : kWider) wider += BlackPawnAttacks(s[0], s[1]);
    return wider >= 2;
}

template bool TChessboard::SingleWhiteRookWithLimitedEffect<true>() const;
template bool TChessboard::IsCenterControlledByBlack<true>() const;
