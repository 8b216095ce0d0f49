// Blocked white figures: bishops, knights, rooks and queens shut in by their own stuck pawns
// and by squares black pawns guard, and whether a blocked black figure attacks a square.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

// A white pawn that cannot move: a black piece right in front of it and none to take.
bool IsStuckWhitePawn(const TChessboard& b, int x, int y)
{
    if (b.m_arBoard[Sq(x, y)] != WP || y >= 7 || !IsBlackPiece(b.m_arBoard[Sq(x, y + 1)]))
        return false;
    for (int dx : {-1, 1})
        if (OnBoard(x + dx, y + 1) && IsBlackPiece(b.m_arBoard[Sq(x + dx, y + 1)])) return false;
    return true;
}

// A square a black pawn guards (one that may take there).
bool IsGuarded(const TChessboard& b, int x, int y)
{
    return b.BlackPawnAttacks((char)x, (char)y);
}

// Anything but a black figure: an empty square, a white piece, the black king or a pawn. A
// pawn held by the no-advance mark has a code above the figures' lowest, yet it is a pawn.
bool HoldsNoBlackFigure(unsigned char p)
{
    return p < BB || IsHeldBlackPawnCode(p);
}

// The square beyond an edge square n reached by the step (dx, dy), as a line bouncing off the
// edge would go on.
void Reflect(int nx, int ny, int dx, int dy, int& rx, int& ry)
{
    rx = nx + ((nx == 0 || nx == 7) ? -dx : dx);
    ry = ny + ((ny == 0 || ny == 7) ? -dy : dy);
}

enum EWalk { WALK_CLOSED, WALK_OPEN };

// Beyond the empty guarded square (x, y) the figure may pass over it: walks on along
// (dx, dy) and tells whether the figure reaches a square it can use.
EWalk WalkOn(const TChessboard& b, int x, int y, int dx, int dy)
{
    for (x += dx, y += dy; OnBoard(x, y); x += dx, y += dy) {
        const unsigned char p = b.m_arBoard[Sq(x, y)];
        if (IsStuckWhitePawn(b, x, y)) return WALK_CLOSED;
        // A guarded square the figure cannot take anything on.
        if (IsGuarded(b, x, y) && HoldsNoBlackFigure(p)) {
            if (p) return WALK_CLOSED;
            continue;
        }
        // An empty unguarded square or a black piece.
        if (!IsWhitePiece(p)) return WALK_OPEN;
        // A white piece in the way: it may step aside. The black pawn above it is one of
        // either kind: a held pawn stands there as a plain one does.
        if (y < 6 && IsBlackPawnCode(b.m_arBoard[Sq(x, y + 1)]) &&
            b.IsSquareAttackedByBlackBlockedFigure<true>((char)Sq(x, y + 1)))
            return WALK_CLOSED;
        if (p == WK) return b.HowManyFreeAroundWhiteKing<true, true>() ? WALK_OPEN : WALK_CLOSED;
        return b.CanWhitePieceMoveWithoutEnPrise((unsigned char)Sq(x, y)) ? WALK_OPEN : WALK_CLOSED;
    }
    return WALK_CLOSED;
}

// A square the figure cannot use directly because it is guarded: closed when occupied, else the
// walk beyond decides. Only for squares holding no black figure.
bool GuardedSquareOpens(const TChessboard& b, int x, int y, int dx, int dy)
{
    return !b.m_arBoard[Sq(x, y)] && WalkOn(b, x, y, dx, dy) == WALK_OPEN;
}

constexpr signed char kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// The bishop test. Only a step onto an edge square next to a corner leads into the
// recursion (b3 to a2, say: the rebound from a2 ends on the edge at b1); on a2 the bishop's
// old square is an inner one and the rebound off b1 leads inside, so the recursion goes one
// level deep. The depth bound only keeps it finite should that ever change.
template <bool Guarded>
bool BishopBlocked(const TChessboard& b, int sq, int depth)
{
    const int f = sq & 7, r = sq >> 3;
    for (const auto& d : kDiagonals) {
        const int x = f + d[0], y = r + d[1];
        if (!OnBoard(x, y) || IsStuckWhitePawn(b, x, y)) continue;
        const unsigned char p = b.m_arBoard[Sq(x, y)];
        if constexpr (Guarded) {
            if (HoldsNoBlackFigure(p) && IsGuarded(b, x, y)) {
                if (GuardedSquareOpens(b, x, y, d[0], d[1])) return false;
                continue;
            }
        }
        if (InCorner(x, y)) continue;
        if (!OnEdge(x, y)) return false;
        // An edge square: where the bishop would bounce on to.
        int rx, ry;
        Reflect(x, y, d[0], d[1], rx, ry);
        if (IsStuckWhitePawn(b, rx, ry)) continue;
        if (Guarded && HoldsNoBlackFigure(b.m_arBoard[Sq(rx, ry)]) && IsGuarded(b, rx, ry)) continue;
        if (!OnEdge(rx, ry)) return false;
        if (depth >= 4) return false;
        // The bishop on the edge square: is it shut in there too? Tried on a copy.
        TChessboard there = b;
        if (p) there.TakePieceOff((char)Sq(x, y), p);
        there.TakePieceOff((char)sq, WB);
        there.RestorePiece((char)Sq(x, y), WB);
        if (!BishopBlocked<Guarded>(there, Sq(x, y), depth + 1)) return false;
    }
    return true;
}

}  // namespace

template <bool Guarded>
bool TChessboard::IsWhiteBishopBlocked(char square) const
{
    return BishopBlocked<Guarded>(*this, (unsigned char)square, 0);
}

template <bool Guarded>
bool TChessboard::IsWhiteKnightBlocked(char square) const
{
    const int f = (unsigned char)square & 7, r = (unsigned char)square >> 3;
    for (int i = 0; i < 8; ++i) {
        const int x = f + g_arKnightDiffsX[i], y = r + g_arKnightDiffsY[i];
        if (!OnBoard(x, y) || IsStuckWhitePawn(*this, x, y)) continue;
        if (Guarded && HoldsNoBlackFigure(m_arBoard[Sq(x, y)]) && IsGuarded(*this, x, y)) continue;
        return false;
    }
    return true;
}

template <bool Guarded>
bool TChessboard::IsWhiteRookBlocked(char square) const
{
    static constexpr signed char kLines[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const int f = (unsigned char)square & 7, r = (unsigned char)square >> 3;
    for (const auto& d : kLines) {
        bool closed = true;
        for (int x = f + d[0], y = r + d[1]; OnBoard(x, y); x += d[0], y += d[1]) {
            const unsigned char p = m_arBoard[Sq(x, y)];
            const bool guarded = IsGuarded(*this, x, y);
            if (IsStuckWhitePawn(*this, x, y)) break;
            if constexpr (Guarded) {
                if (guarded && HoldsNoBlackFigure(p)) {
                    closed = !GuardedSquareOpens(*this, x, y, d[0], d[1]);
                    break;
                }
            }
            // Black pieces the rook cannot usefully take; the black pawns here and below are
            // pawns of either kind, a pawn held by the no-advance mark standing, guarding and
            // taken as a plain pawn is.
            const bool pawn = IsBlackPawnCode(p);
            if (guarded && (p == BN || p == BB || pawn)) break;
            unsigned char list[32];
            if (pawn && CouldBlackCapture<false, 0, false>((char)x, (char)y) &&
                IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    (char)x, (char)y, list) < 2)
                break;
            // A guarded square the rook may still cross: black pawns on both squares above
            //    it, or a safe one on either.
            bool crosses = false;
            if (guarded) {
                crosses = y < 6 && x > 0 && x < 7 && IsBlackPawnCode(m_arBoard[Sq(x - 1, y + 1)]) &&
                          IsBlackPawnCode(m_arBoard[Sq(x + 1, y + 1)]);
                for (int dx : {-1, 1}) {
                    const int px = x + dx, py = y + 1;
                    if (!crosses && OnBoard(px, py) && IsBlackPawnCode(m_arBoard[Sq(px, py)]) &&
                        IsBlackPawnSafe((char)px, (char)py))
                        crosses = true;
                }
            }
            if (crosses) continue;
            // Otherwise the rook gets out here, unless the white king on the first rank
            //    stands below a defended black pawn it cannot take. "White does not cover the
            //    pawn" leaves the king out: it always stands next to the pawn's square.
            if (y == 0 && p == WK && IsBlackPawnCode(m_arBoard[Sq(x, 1)]) &&
                IsSquareAttackedByBlack<false>((char)x, 1) && !IsSquareAttackedByWhite<false>((char)x, 1))
                break;
            closed = false;
            break;
        }
        if (!closed) return false;
    }
    return true;
}

template <bool Guarded>
bool TChessboard::IsWhiteQueenBlocked(char square) const
{
    static constexpr signed char kSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                                 {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    const int f = (unsigned char)square & 7, r = (unsigned char)square >> 3;
    for (const auto& d : kSteps) {
        const int x = f + d[0], y = r + d[1];
        if (!OnBoard(x, y) || IsStuckWhitePawn(*this, x, y)) continue;
        const unsigned char p = m_arBoard[Sq(x, y)];
        if (HoldsNoBlackFigure(p) && IsGuarded(*this, x, y)) {
            if (GuardedSquareOpens(*this, x, y, d[0], d[1])) return false;
            continue;
        }
        if (InCorner(x, y)) continue;
        if (!OnEdge(x, y)) return false;
        int rx, ry;
        Reflect(x, y, d[0], d[1], rx, ry);
        if (!OnBoard(rx, ry) || IsStuckWhitePawn(*this, rx, ry)) continue;
        const unsigned char q = m_arBoard[Sq(rx, ry)];
        if (!HoldsNoBlackFigure(q)) return false;
        if (!IsGuarded(*this, rx, ry)) return false;
    }
    return true;
}

template <bool WithDLFUFigures>
bool TChessboard::IsSquareAttackedByBlackBlockedFigure(char square) const
{
    const unsigned char s = (unsigned char)square;
    // The figures the search keeps blocked.
    if ((m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) && m_pStack &&
        GetThreadInfo().m_nDLFUCount) {
        for (int i = 0; i < 8; ++i) {
            const unsigned char t = m_arDLFUSquares[i];
            if (t > 63 || t == s || !IsBlackPiece(m_arBoard[t])) continue;
            if (IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(s, t) &&
                !IsPinned((char)(t & 7), (char)(t >> 3), (char)(s & 7), (char)(s >> 3)))
                return true;
        }
    }
    // Blocked black figures among the attackers.
    unsigned char list[32];
    const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        (char)(s & 7), (char)(s >> 3), list);
    for (int i = 0; i < n; ++i) {
        const unsigned char a = list[i] & 63;
        if (!HoldsNoBlackFigure(m_arBoard[a]) && IsBlackFigureBlocked((char)a, true, true)) return true;
    }
    return false;
}

template <bool Guarded>
bool TChessboard::IsWhiteFigureBlocked(char square) const
{
    switch (m_arBoard[(unsigned char)square]) {
        case WB: return IsWhiteBishopBlocked<Guarded>(square);
        case WR: return IsWhiteRookBlocked<Guarded>(square);
        case WQ: return IsWhiteQueenBlocked<Guarded>(square);
        case WN: return IsWhiteKnightBlocked<Guarded>(square);
        default: return false;
    }
}

template bool TChessboard::IsWhiteBishopBlocked<false>(char) const;
template bool TChessboard::IsWhiteBishopBlocked<true>(char) const;
template bool TChessboard::IsWhiteKnightBlocked<false>(char) const;
template bool TChessboard::IsWhiteKnightBlocked<true>(char) const;
template bool TChessboard::IsWhiteRookBlocked<false>(char) const;
template bool TChessboard::IsWhiteRookBlocked<true>(char) const;
template bool TChessboard::IsWhiteQueenBlocked<true>(char) const;
template bool TChessboard::IsSquareAttackedByBlackBlockedFigure<true>(char) const;
template bool TChessboard::IsWhiteFigureBlocked<true>(char) const;
