// Graded blocking: a black knight blocked after White's next move, black rooks and queens that
// can only shuttle between two squares, a black bishop that can only creep like a pawn, white
// figures walled in by their own pieces, and black pawns that keep a black figure's line shut
// only weakly.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether a black piece on (f, r) may go to (x, y): on the board, no black piece there, and
// not forbidden by a pin.
bool BlackMayGo(const TChessboard& b, int f, int r, int x, int y)
{
    return OnBoard(x, y) && !IsBlackPiece(b.m_arBoard[Sq(x, y)]) &&
           !IsBlackMoveStoppedByPin(b, f, r, x, y);
}

enum ELineKind { LK_STRAIGHT = 1, LK_DIAGONAL = 2, LK_BOTH = 3 };

// The second square of a rook, bishop or queen that can step from (f, r) to the neighbour
// (tf, tr): another neighbour of its own square along its lines, or such a neighbour of the
// target other than its own square; neighbours by file, then by rank.
bool HasSecondSquare(const TChessboard& b, int f, int r, int tf, int tr, ELineKind kind)
{
    static constexpr signed char kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                                      {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    const auto along = [kind](const signed char* d) { return (kind & ((d[0] && d[1]) ? LK_DIAGONAL : LK_STRAIGHT)) != 0; };
    for (const auto& d : kNeighbours) {
        if (!along(d)) continue;
        const int x = f + d[0], y = r + d[1];
        if (x == tf && y == tr) continue;
        if (BlackMayGo(b, f, r, x, y)) return true;
    }
    for (const auto& d : kNeighbours) {
        if (!along(d)) continue;
        const int x = tf + d[0], y = tr + d[1];
        if (x == f && y == r) continue;
        if (BlackMayGo(b, f, r, x, y)) return true;
    }
    return false;
}

// Whether a white piece closes the square for a white figure: any white piece, the white king
// only when it counts as a blocker.
bool WhiteCloses(unsigned char p, bool kingBlocks)
{
    return (p & WHITE) && (kingBlocks || p != WK);
}

}  // namespace

template <unsigned char Level>
bool TChessboard::IsBlackKnightBlockedAfterFirstMove(char file, char rank, bool kingBlocks,
                                                     TMove* out) const
{
    TMove moves[kSideMoves];
    const int n = WhiteMovesForReplies(*this, moves);
    const int knight = Sq(file, rank);
    // A move that takes the knight does not block it.
    const auto blocks = [&](TChessboard& child, int i) {
        if (!child.IsBlackKnightBlocked<Level>(file, rank, kingBlocks)) return false;
        if (out) *out = moves[i];
        return true;
    };
    return AnyWhiteMovePicked(*this, moves, n, blocks,
                              [&](int i) { return moves[i].to != knight; });
}

template <bool Reserved>
bool TChessboard::CanBlackRookMoveMore(char file, char rank, char toFile, char toRank) const
{
    static_assert(Reserved, "only the form with the switch on exists");
    return HasSecondSquare(*this, file, rank, toFile, toRank, LK_STRAIGHT);
}

template <bool Reserved>
bool TChessboard::CanBlackQueenMoveMore(char file, char rank, char toFile, char toRank) const
{
    static_assert(Reserved, "only the form with the switch on exists");
    return HasSecondSquare(*this, file, rank, toFile, toRank, LK_BOTH);
}

template <bool Reserved>
bool TChessboard::CanBlackBishopMoveMore(char file, char rank, char toFile, char toRank) const
{
    static_assert(Reserved, "only the form with the switch on exists");
    return HasSecondSquare(*this, file, rank, toFile, toRank, LK_DIAGONAL);
}

bool TChessboard::IsBlackBishopWithPawnLikeCapabilities(char square,
                                                        TCustomSetOfSquares<64>* examined) const
{
    TCustomSetOfSquares<64> local;
    local.Clear();
    TCustomSetOfSquares<64>& seen = examined ? *examined : local;
    seen.Insert((unsigned char)square);
    const int x = (unsigned char)square & 7, y = (unsigned char)square >> 3;
    for (int dx = -1; dx <= 1; dx += 2) {
        for (int dy = -1; dy <= 1; dy += 2) {
            const int nx = x + dx, ny = y + dy;
            if (!OnBoard(nx, ny)) continue;
            const int n = Sq(nx, ny);
            const unsigned char p = m_arBoard[n];
            if (IsBlackPiece(p) || seen.Contains((unsigned char)n)) continue;
            seen.Insert((unsigned char)n);
            if (IsWhiteFigureCode(p)) return false;
            const bool guarded = WhitePawnAttacks((char)nx, (char)ny);
            // A guarded white king or pawn next to the bishop closes this direction.
            if (p && guarded) continue;
            // Beyond the neighbour: any square the bishop could really go to frees it.
            for (int wx = nx + dx, wy = ny + dy; OnBoard(wx, wy); wx += dx, wy += dy) {
                const unsigned char q = m_arBoard[Sq(wx, wy)];
                if (IsBlackPiece(q)) break;
                seen.Insert((unsigned char)Sq(wx, wy));
                if (IsWhiteFigureCode(q)) return false;
                const bool g = WhitePawnAttacks((char)wx, (char)wy);
                if (!g) return false;
                if (q) break;
            }
            if (guarded) continue;
            // The bishop creeps to the unguarded neighbour: from there it must be as held.
            for (int ex = -1; ex <= 1; ex += 2) {
                for (int ey = -1; ey <= 1; ey += 2) {
                    const int cx = nx + ex, cy = ny + ey;
                    if (!OnBoard(cx, cy)) continue;
                    const int c = Sq(cx, cy);
                    if (IsBlackPiece(m_arBoard[c]) || seen.Contains((unsigned char)c)) continue;
                    if (!IsBlackBishopWithPawnLikeCapabilities((char)c, &seen)) return false;
                }
            }
        }
    }
    return true;
}

template <bool KingBlocks>
bool TChessboard::IsWhiteFigureBlockedEntirely(char square) const
{
    const int s = (unsigned char)square;
    const unsigned char piece = m_arBoard[s];
    const int x = s & 7, y = s >> 3;
    if (piece == WN) {
        for (int i = 0; i < 8; ++i) {
            const int jx = x + g_arKnightDiffsX[i], jy = y + g_arKnightDiffsY[i];
            if (OnBoard(jx, jy) && !WhiteCloses(m_arBoard[Sq(jx, jy)], KingBlocks)) return false;
        }
        return true;
    }
    if (piece & PT_ROOK) {
        static constexpr signed char kStraight[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
        for (const auto& d : kStraight) {
            const int nx = x + d[0], ny = y + d[1];
            if (OnBoard(nx, ny) && !WhiteCloses(m_arBoard[Sq(nx, ny)], KingBlocks)) return false;
        }
    }
    if ((piece & PT_BISHOP) && piece != WN) {
        for (int dx = -1; dx <= 1; dx += 2) {
            for (int dy = -1; dy <= 1; dy += 2) {
                const int nx = x + dx, ny = y + dy;
                if (!OnBoard(nx, ny) || WhiteCloses(m_arBoard[Sq(nx, ny)], KingBlocks)) continue;
                // A step onto an edge square next to the black king that White would not
                // cover only feeds the black king: it does not count as a way out.
                const int n = Sq(nx, ny);
                bool onlyFeedsKing = false;
                if (g_arDistFromEdge64[n] == 0 && KingDistance(m_posBlackKing, n) <= 1) {
                    TLiftedByte lifted(*this, s);
                    onlyFeedsKing = !IsSquareAttackedByWhite_DontUsePositions<true>((char)nx,
                                                                                   (char)ny);
                }
                if (!onlyFeedsKing) return false;
            }
        }
    }
    return true;
}

bool TChessboard::IsWhiteFigureBlocked(char square) const
{
    if (IsWhiteFigureBlockedEntirely<false>(square)) return true;
    const int s = (unsigned char)square;
    if (m_arBoard[s] != WN) return false;
    const int x = s & 7, y = s >> 3;
    for (int i = 0; i < 8; ++i) {
        const int jx = x + g_arKnightDiffsX[i], jy = y + g_arKnightDiffsY[i];
        if (!OnBoard(jx, jy)) continue;
        const int j = Sq(jx, jy);
        const unsigned char p = m_arBoard[j];
        if (p == WK) {
            if (HowManyFreeAroundWhiteKing<true, false>()) return false;
        } else if (p == WP) {
            if ((m_arBoard[j + 8] & PT_MASK) != PT_PAWN) return false;
            if (CanWhitePawnCapture<true, false>((unsigned char)j)) return false;
        } else if (p & WHITE) {
            if (!IsWhiteFigureBlockedEntirely<true>((char)j)) return false;
        } else if (IsBlackPiece(p) && p != BK && (p & PT_MASK) != PT_PAWN) {
            return false;
        } else {
            // Empty, or the black king or a black pawn there.
            if (!IsSquareAttackedByBlack<true>((char)jx, (char)jy)) return false;
            unsigned char list[32];
            if (!BlackPawnAttacks((char)jx, (char)jy) &&
                IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    (char)jx, (char)jy, list) > 1)
                return false;
        }
    }
    return true;
}

bool TChessboard::AnyBlackFigureBlockedByWeaklyBlockedBlackPawn() const
{
    for (int s = 8; s < 64; ++s) {
        const unsigned char pawn = m_arBoard[s];
        if (!IsBlackPawnCode(pawn)) continue;
        const int x = s & 7, y = s >> 3;
        unsigned char list[32];
        const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                               EXCL_BATTERIES>((char)x, (char)y, list);
        bool figure = false;
        for (int i = 0; i < n && !figure; ++i)
            figure = (m_arBoard[list[i] & ATTACKER_SQUARE] & PT_MASK) != PT_PAWN;
        if (!figure) continue;
        // The pawn may clear the figure's way: by a push, which a pawn held by the no-advance
        // mark never makes (its empty square ahead frees nothing), or by a capture.
        const unsigned char ahead = m_arBoard[s - 8];
        if (pawn == BP && (!ahead || ahead == BK)) return true;
        for (int dx = -1; dx <= 1; dx += 2)
            if (OnBoard(x + dx, y - 1) && (m_arBoard[Sq(x + dx, y - 1)] & WHITE)) return true;
    }
    return false;
}

template bool TChessboard::IsBlackKnightBlockedAfterFirstMove<2>(char, char, bool, TMove*) const;
template bool TChessboard::CanBlackRookMoveMore<true>(char, char, char, char) const;
template bool TChessboard::CanBlackQueenMoveMore<true>(char, char, char, char) const;
template bool TChessboard::CanBlackBishopMoveMore<true>(char, char, char, char) const;
template bool TChessboard::IsWhiteFigureBlockedEntirely<false>(char) const;
template bool TChessboard::IsWhiteFigureBlockedEntirely<true>(char) const;
