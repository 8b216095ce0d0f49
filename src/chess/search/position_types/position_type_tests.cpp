// Position types the white-move orderings ask about: kinds of endings that call for a quiet
// ordering rather than the forcing one, and the bishop's step off the edge they weigh.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/position_types/position_type_impl.h"

namespace {

bool IsBlackPiece(unsigned char p) { return (p & BLACK) != 0; }

int FirstSquareOf(const TChessboard& node, unsigned char piece)
{
    for (int sq = 0; sq < 64; ++sq)
        if (node.m_arBoard[sq] == piece) return sq;
    return -1;
}

// Walking up the file from above `square`, over empty squares and the white king: whether the
// first other piece met is a black pawn.
bool BlackPawnAbove(const TChessboard& node, int square)
{
    for (int sq = square + 8; sq < 64; sq += 8) {
        const unsigned char p = node.m_arBoard[sq];
        if (!p || p == WK) continue;
        return IsBlackPawnCode(p);
    }
    return false;
}

}  // namespace

bool TChessboard::IsBlackKingLocatedForWhiteKingVsBlackPawnsPosType() const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    int flight = -1;
    for (int i = 0; i < 8; ++i) {
        const int f = kf + g_arNeighbourhoodDiffsX[i], r = kr + g_arNeighbourhoodDiffsY[i];
        if (!OnBoard(f, r) || IsBlackPiece(m_arBoard[r * 8 + f])) continue;
        if (IsSquareAttackedByWhite<true>((char)f, (char)r)) continue;
        if (flight >= 0) return false;
        flight = r * 8 + f;
    }
    if (flight < 0) return false;
    for (int i = 0; i < 8; ++i) {
        const int f = (flight & 7) + g_arNeighbourhoodDiffsX[i], r = (flight >> 3) + g_arNeighbourhoodDiffsY[i];
        if (!OnBoard(f, r) || r * 8 + f == BlackKingSquare() || IsBlackPiece(m_arBoard[r * 8 + f])) continue;
        if (!IsSquareAttackedByWhite<true>((char)f, (char)r)) return false;
    }
    return true;
}

template <bool NearBlackKing, bool DeepInside>
bool TChessboard::CanBishopMoveOutsideEdge(char square) const
{
    static constexpr int kSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const unsigned char own = m_arBoard[(int)square] & (WHITE | BLACK);
    const int sf = square & 7, sr = square >> 3;
    const int king = own == WHITE ? WhiteKingSquare() : BlackKingSquare(), kf = king & 7, kr = king >> 3;
    const bool sharesLine = sf == kf || sr == kr || std::abs(sf - kf) == std::abs(sr - kr);
    const bool squareOnEdge = g_arDistFromEdge64[(int)square] == 0, kingOnEdge = g_arDistFromEdge64[king] == 0;
    const bool commonEdge = ShareEdgeLine(sf, sr, kf, kr);
    for (const auto& d : kSteps) {
        const int f = sf + d[0], r = sr + d[1];
        if (!OnBoard(f, r)) continue;
        const int to = r * 8 + f;
        if constexpr (NearBlackKing)
            if (KingDistance(to, BlackKingSquare()) == 1) return true;
        if (g_arDistFromEdge64[to] < (DeepInside ? 2 : 1) || (m_arBoard[to] & own)) continue;
        if (!sharesLine || (squareOnEdge && !kingOnEdge) || (squareOnEdge && kingOnEdge && !commonEdge))
            return true;
        // A step along the line through the own king keeps the bishop shielding it.
        if ((f - kf) * (sr - kr) == (r - kr) * (sf - kf)) return true;
        const bool pinned = own == WHITE ? InternalIsWhitePinned((char)sf, (char)sr, (char)f, (char)r)
                                         : InternalIsBlackPinned((char)sf, (char)sr, (char)f, (char)r);
        if (!pinned) return true;
    }
    return false;
}

template bool TChessboard::CanBishopMoveOutsideEdge<false, false>(char) const;
template bool TChessboard::CanBishopMoveOutsideEdge<true, true>(char) const;

bool TChessboard::IsItWhiteBishopAndWhiteEdgePawnPosType() const
{
    const unsigned char* c = m_arPieceCount;
    if (c[PC_BQ] || c[PC_BR] || c[PC_BB] || c[PC_BN] || c[PC_WQ] || c[PC_WR] || c[PC_WN]) return false;
    // Black's pawns are asked of the board, as the test below looks for them there: one held by
    // the no-advance mark has no piece count.
    if (!c[PC_WP] || !c[PC_WB] || !HasAnyBlackPawn()) return false;
    // The bishops: the slots when the figure list is kept, else the board in square order.
    int bishop = -1;
    if (m_bWhiteFigureSquaresValid) {
        bishop = m_arWhiteFigureSquares[WFS_BISHOP];
        if (c[PC_WB] >= 2 && SquareColor(bishop) != SquareColor(m_arWhiteFigureSquares[WFS_BISHOP + 1]))
            return false;
    } else {
        for (int sq = 0; sq < 64; ++sq) {
            if (m_arBoard[sq] != WB) continue;
            if (bishop < 0) bishop = sq;
            else if (SquareColor(sq) != SquareColor(bishop)) return false;
        }
    }
    if (bishop < 0 || bishop > 63) return false;
    // Every white pawn on the edge file of the lowest one.
    const int p0 = FirstSquareOf(*this, WP);
    const int file = p0 & 7;
    if (file != 0 && file != 7) return false;
    for (int sq = p0 + 1; sq < 64; ++sq)
        if (m_arBoard[sq] == WP && (sq & 7) != file) return false;
    // A bishop of the promotion square's colour can help the pawn through.
    if (SquareColor(bishop) == SquareColor(56 + file)) return false;
    // Black pawns above the lowest white pawn on its file and on the next file.
    const auto blackPawnAbove = [&](int f) {
        for (int r = (p0 >> 3) + 1; r <= 6; ++r)
            if (IsBlackPawnCode(m_arBoard[r * 8 + f])) return true;
        return false;
    };
    return blackPawnAbove(file) && blackPawnAbove(file == 0 ? 1 : 6);
}

bool TChessboard::IsWhiteKingVsBlackPawnsPosType() const
{
    const unsigned char* c = m_arPieceCount;
    // Black's pawns from the board, a pawn held by the no-advance mark (no piece count) too.
    if (!HasAnyBlackPawn() || c[PC_WQ] || c[PC_WR] || c[PC_BQ] || c[PC_BR]) return false;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char p = m_arBoard[sq];
        const int f = sq & 7, r = sq >> 3;
        if (p == WP) {
            // Stuck: a piece other than the white king in front, nothing black to take.
            if (r == 7 || !m_arBoard[sq + 8] || m_arBoard[sq + 8] == WK) return false;
            if (f > 0 && IsBlackPiece(m_arBoard[sq + 7])) return false;
            if (f < 7 && IsBlackPiece(m_arBoard[sq + 9])) return false;
        } else if (p == WN) {
            if (BlackPawnAbove(*this, sq)) continue;
            for (int i = 0; i < 8; ++i) {
                static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
                const int x = f + kJumps[i][0], y = r + kJumps[i][1];
                if (OnBoard(x, y) && m_arBoard[y * 8 + x] != WP) return false;
            }
        } else if (p == WB) {
            if (BlackPawnAbove(*this, sq)) continue;
            for (int df : {-1, 1})
                for (int dr : {-1, 1})
                    if (OnBoard(f + df, r + dr) && m_arBoard[(r + dr) * 8 + f + df] != WP) return false;
        } else if (p == BN) {
            // The black king does not close a jump square, as it does not close the bishop's
            // diagonals below: in this type the king steps to and fro on its one free square,
            // so a square it stands on now is open to the knight once it steps off.
            if (!IsBlackKnightBlocked<0>((char)f, (char)r, false)) return false;
        } else if (p == BB) {
            unsigned char exits = 0;
            TCustomSetOfSquares<23> guards{};
            if (!IsBlackBishopBlocked((char)f, (char)r, exits, guards, false, true, false, true)) return false;
        }
    }
    // Kings two apart on a line: White must cover the free square between them with a piece.
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    const int df = std::abs((wk & 7) - (bk & 7)), dr = std::abs((wk >> 3) - (bk >> 3));
    if (KingDistance(wk, bk) == 2 && (df == 0 || dr == 0 || df == dr)) {
        const int mid = (wk + bk) / 2;
        unsigned char list[32];
        if (!IsBlackPiece(m_arBoard[mid]) &&
            !IsSquareAttackedByWhite3<EInclKing(0), EInclPinned(1), EOneIsEnough(1), EInclBatteries(0)>(
                (char)(mid & 7), (char)(mid >> 3), list))
            return false;
    }
    if (!IsBlackKingLocatedForWhiteKingVsBlackPawnsPosType()) return false;
    return HowManyFreeAroundWhiteKing<true, false>() > 0;
}

bool TChessboard::IsItOtherNonForcingPositionType() const
{
    const unsigned char* c = m_arPieceCount;
    const int heavy = c[PC_WQ] + c[PC_WR], minor = c[PC_WB] + c[PC_WN];
    const int bk = BlackKingSquare();
    const int flights = GetFreeAroundBlackKing(nullptr);
    if (heavy == 0) return minor <= 1 && flights >= 3;
    if (heavy >= 2 || minor >= 2) return false;
    const int pawns = position_types::WhitePawnsNearBlackKing(*this), around = position_types::BlackPiecesNextTo(*this, bk);
    const int d = KingDistance(WhiteKingSquare(), bk);
    const bool onEdge = g_arDistFromEdge64[bk] == 0;
    const bool blackHeavy = c[PC_BQ] || c[PC_BR];
    const int blackMinor = c[PC_BB] + c[PC_BN];

    // The white bishop beside the queen: a bishop that can join the attack keeps the play
    // forcing; otherwise the black king's room decides.
    auto bishopTest = [&]() {
        if (blackHeavy) return false;
        const int b = FirstSquareOf(*this, WB);
        if (b < 0) return false;
        if (!IsWhiteBishopBlocked<true>((char)b) && BishopAttacksNeighborhood<3>((char)b, (char)bk) &&
            CanBishopMoveOutsideEdge<true, true>((char)b))
            return false;
        const int queen = FirstSquareOf(*this, WQ);
        const int need = (queen >= 0 && KingDistance(queen, bk) == 2 && around == 0) ? 1 : 2;
        return flights >= need;
    };

    if (c[PC_WR]) {
        if (pawns >= 2) return false;
        if (!onEdge) {
            if (flights >= 5) return true;
            if (flights <= 1) return false;
            if (around > std::max(flights, 2)) return false;
            return d >= 4;
        }
        if (d <= 4) {
            const unsigned char checker = m_chWhiteKingChecker;
            bool goOn = false;
            if (checker == 64) {
                goOn = true;
            } else if (checker != NO_SQUARE) {
                const unsigned char t = m_arBoard[checker] & PT_MASK;
                goOn = t == PT_ROOK || t == PT_QUEEN || GetUnblockedBlackMajorFigures() != 0;
            } else {
                for (int sq = 0; sq < 64 && !goOn; ++sq)
                    if (m_arBoard[sq] == BR || m_arBoard[sq] == BQ) goOn = CanBlackPieceCheck<false, true>((char)sq);
            }
            if (!goOn) return false;
        }
        return pawns == 0 && around < 2;
    }
    // One white queen.
    if (!onEdge) {
        if (d >= 4 && blackMinor <= 1 && !blackHeavy && pawns == 0 && around == 0) return true;
        if (!c[PC_WP] && !c[PC_WB] &&
            !(m_nSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED)))
            return true;
        return c[PC_WB] == 1 && bishopTest();
    }
    if (!c[PC_WB]) return blackMinor == 1 && !blackHeavy && d >= 5 && pawns == 0 && around == 0;
    return d >= 4 && bishopTest();
}

bool TChessboard::IsSingleColoredBishopsVsEdgePawnPosType() const
{
    if (m_arPieceCount[PC_BQ] || m_arPieceCount[PC_BR] || m_arPieceCount[PC_BB] || m_arPieceCount[PC_BN])
        return false;
    if (m_arPieceCount[PC_WQ] || m_arPieceCount[PC_WR] || m_arPieceCount[PC_WN] || m_arPieceCount[PC_WP] ||
        !m_arPieceCount[PC_WB] || !HasAnyBlackPawn())
        return false;
    int colour = -1, file = -1;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_arBoard[sq] == WB) {
            const int c = SquareColor(sq);
            if (colour >= 0 && c != colour) return false;
            colour = c;
        } else if (IsBlackPawnCode(m_arBoard[sq])) {
            if (file >= 0 && (sq & 7) != file) return false;
            file = sq & 7;
        }
    }
    return file == 0 || file == 7;
}

bool TChessboard::ShouldUseSkipPassiveWhiteMoves() const
{
    const unsigned char* c = m_arPieceCount;
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    // A long problem, White's king at home, the black king at the far edge, White ahead
    // in material with its figures and pawns against Black's.
    if (m_nPliesLeft < 10 || (wk >> 3) > 1 || (bk >> 3) < 6 || c[PC_WQ] + c[PC_WR] < 1) return false;
    const auto material = [&](int o) {
        return (unsigned char)(9 * c[PC_WQ + o]) + (unsigned char)(5 * c[PC_WR + o]) + 3 * c[PC_WB + o] +
               3 * c[PC_WN + o] + c[PC_WP + o];
    };
    // Material and Black's pawns from the piece counts, which leave out a pawn held by the
    // no-advance mark: without a counted pawn the answer is no, and passive moves stay in.
    const int W = material(0), B = material(1);
    if (W <= B) return false;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] < 3 || !c[PC_BP] || !c[PC_WP] ||
        c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] < 1)
        return false;
    // At most one white figure has gone over to Black's half.
    if (WhiteFiguresOnTheOtherSideOfTheChessboard() > 1) return false;
    // Black bears on the white king's field with one piece at most, which White can take.
    if (HowManyAroundAttackedByBlack<true>((char)wk)) {
        TCustomSetOfSquares<64> attackers{};
        GetBlackAttackersOfNeighborhood<INCL_PINNED>(attackers, (char)wk);
        if (attackers.m_nCount > 1) return false;
        if (attackers.m_nCount == 1 &&
            !CouldWhiteCapture((char)(attackers.m_arSquares[0] & 7), (char)(attackers.m_arSquares[0] >> 3)))
            return false;
    }
    // The black king is walled in: its own pieces in its 5 x 5 box and White's hold on its
    // neighbours, the king lifted.
    TChessboard lifted = *this;
    lifted.m_arBoard[bk] = 0;
    int walls = 0;
    for (int r = (bk >> 3) - 2; r <= (bk >> 3) + 2; ++r)
        for (int f = (bk & 7) - 2; f <= (bk & 7) + 2; ++f)
            if (OnBoard(f, r) && IsBlackPiece(lifted.m_arBoard[r * 8 + f])) ++walls;
    walls += lifted.HowManyAroundAttackedByWhite((char)(bk & 7), (char)(bk >> 3));
    if (walls < 5) return false;
    if (walls == 5 && walls + CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(255, nullptr) <= 5 &&
        W <= 3 * B)
        return false;
    // No mate threat yet, Black can still move a figure, and White's attack on the king's
    // field is thin.
    if (CanWhiteThreatMate<2, false, false>() != 0) return false;
    if (HowManyBlackFiguresCanMove<true, 127, 0, false, 0, false, false, 0>() == 0) return false;
    return WhiteFiguresAttackingBlackKingNeighbourhood<true, true, EXCL_PINNED>(nullptr) < 3;
}
