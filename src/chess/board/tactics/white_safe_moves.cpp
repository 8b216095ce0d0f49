// Whether a white figure still has somewhere to go: a move after which Black cannot take it,
// any legal move at all, the white queen's escape, and squares the white queen can reach.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether Black can take on `to` after the white move from -> to.
template <bool bNoMateCapture>
bool BlackTakesAfter(const TChessboard& b, int from, int to)
{
    const TMove move{(unsigned char)from, (unsigned char)to, 0, 0};
    return b.CanBlackCaptureIfMove<0, false, bNoMateCapture>((char)to, move);
}

// Whether the white piece on `from` may go to `to` as far as a pin is concerned.
bool WhiteMayLeave(const TChessboard& b, int from, int to)
{
    return !WhitePinnedFor(b, from, to);
}

// Visits the squares of the directions from s in order: a white piece ends a direction, a
// black piece is visited and then ends it. visit(t) returns true to stop everything.
template <class Visit>
bool WalkLines(const TChessboard& b, int s, const int (*dirs)[2], int count, Visit visit)
{
    for (int d = 0; d < count; ++d) {
        for (int f = (s & 7) + dirs[d][0], r = (s >> 3) + dirs[d][1]; OnBoard(f, r);
             f += dirs[d][0], r += dirs[d][1]) {
            const int t = Sq(f, r);
            if (b.m_arBoard[t] & WHITE) break;
            if (visit(t)) return true;
            if (b.m_arBoard[t]) break;
        }
    }
    return false;
}

constexpr int kRookDirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kBishopDirs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

}  // namespace

template <bool Reserved>
bool TChessboard::CanWhiteFigureMoveSafely(char square) const
{
    const int s = (unsigned char)square;
    const char f = (char)(s & 7), r = (char)(s >> 3);
    switch (m_arBoard[s]) {
        case WB:
            return CanWhiteBishopMoveSafely<true>(f, r);
        case WR:
            return CanWhiteRookMoveSafely<true>(f, r);
        case WQ:
            return CanWhiteRookMoveSafely<true>(f, r) || CanWhiteBishopMoveSafely<true>(f, r);
        case WN: {
            const signed char* diffs = KnightDiffs(s);
            for (int i = 0; i < KnightJumpCount(s); ++i) {
                const int t = s + diffs[i];
                if ((m_arBoard[t] & WHITE) || !WhiteMayLeave(*this, s, t)) continue;
                if (!BlackTakesAfter<true>(*this, s, t)) return true;
            }
            return false;
        }
        default:
            return false;
    }
}

template <bool bNoMateCapture>
bool TChessboard::CanWhiteRookMoveSafely(char file, char rank) const
{
    const int s = Sq(file, rank);
    const unsigned char checker = m_chWhiteKingChecker;
    if (checker == NO_SQUARE) {
        bool discoveryAsked = false;
        return WalkLines(*this, s, kRookDirs, 4, [&](int t) {
            // The pin rule.
            if (!WhiteMayLeave(*this, s, t)) return false;
            // A discovered check makes any square good, asked once: not where the black
            //    king could simply take the undefended rook.
            if (!discoveryAsked) {
                bool kingTakes = false;
                if (KingDistance(m_posBlackKing, t) <= 1) {
                    TLiftedByte rook(*this, s);
                    kingTakes = !IsSquareAttackedByWhite_DontUsePositions<true>((char)(t & 7),
                                                                                (char)(t >> 3));
                }
                if (!kingTakes) {
                    discoveryAsked = true;
                    if (WouldWhiteMoveBeDiscoveredCheck((signed char)s, (signed char)t))
                        return true;
                }
            }
            // A square Black cannot take on.
            return !BlackTakesAfter<bNoMateCapture>(*this, s, t);
        });
    }
    // In check. 1. A double check leaves the rook nothing.
    if (checker == 64) return false;
    const int c = checker;
    // Taking the checker along a clear file or rank.
    if (SeesStraight(m_arBoard, s, c) && !BlackTakesAfter<bNoMateCapture>(*this, s, c)) return true;
    // A knight, pawn or king cannot be blocked.
    if (!(m_arBoard[c] & (PT_ROOK | PT_BISHOP))) return false;
    // A block is worth it only with a counter-threat: the checker pinned once the rook has
    //    gone, or a check uncovered by a bishop or queen behind the rook.
    const int k = WhiteKingSquare();
    bool counter = IsBlackPinnedIfTakeOff((char)(c & 7), (char)(c >> 3), (char)(k & 7),
                                          (char)(k >> 3), (unsigned char)s);
    if (!counter && SeesDiagonal(m_arBoard, s, BlackKingSquare())) {
        const int bk = BlackKingSquare();
        const int df = Sgn((s & 7) - (bk & 7)), dr = Sgn((s >> 3) - (bk >> 3));
        const int x = FirstOccupied(m_arBoard, s & 7, s >> 3, df, dr);
        counter = x >= 0 && (m_arBoard[x] == WB || m_arBoard[x] == WQ);
    }
    if (!counter) return false;
    // The squares between the checker and the white king, from the checker on.
    if (KingDistance(c, k) <= 1) return false;
    const int step = Sgn((k & 7) - (c & 7)) + 8 * Sgn((k >> 3) - (c >> 3));
    for (int b = c + step; b != k; b += step)
        if (SeesStraight(m_arBoard, s, b) && WhiteMayLeave(*this, s, b) &&
            !BlackTakesAfter<bNoMateCapture>(*this, s, b))
            return true;
    return false;
}

bool TChessboard::CanWhiteRookMoveSafely() const
{
    unsigned char rooks[10];
    const int n = WhiteSquaresOf(*this, WR, rooks);
    for (int i = 0; i < n; ++i)
        if (CanWhiteRookMoveSafely<false>((char)(rooks[i] & 7), (char)(rooks[i] >> 3))) return true;
    return false;
}

template <bool bNoMateCapture>
bool TChessboard::CanWhiteBishopMoveSafely(char file, char rank) const
{
    const int s = Sq(file, rank);
    return WalkLines(*this, s, kBishopDirs, 4, [&](int t) {
        return WhiteMayLeave(*this, s, t) && !BlackTakesAfter<bNoMateCapture>(*this, s, t);
    });
}

bool TChessboard::CanWhitePieceMove(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const unsigned char p = m_arBoard[s];
    auto free = [&](int tf, int tr) {
        if (!OnBoard(tf, tr)) return false;
        const int t = Sq(tf, tr);
        return !(m_arBoard[t] & WHITE) && WhiteMayLeave(*this, s, t);
    };
    auto anyOf = [&](const int(*dirs)[2]) {
        for (int i = 0; i < 4; ++i)
            if (free(f + dirs[i][0], r + dirs[i][1])) return true;
        return false;
    };
    switch (p) {
        case WK:
            return AnyFreeAround<true, false>((unsigned char)f, (unsigned char)r) != 0;
        case WP:
            if (r == 7) return false;
            if (!m_arBoard[s + 8] && !WhitePinnedFor(*this, s, s + 8)) return true;
            for (int tf = f - 1; tf <= f + 1; tf += 2)
                if (OnBoard(tf, r + 1) && (m_arBoard[Sq(tf, r + 1)] & BLACK) &&
                    !WhitePinnedFor(*this, s, Sq(tf, r + 1)))
                    return true;
            return false;
        case WB:
            return anyOf(kBishopDirs);
        case WR:
            return anyOf(kRookDirs);
        case WQ:
            return anyOf(kRookDirs) || anyOf(kBishopDirs);
        case WN: {
            if (IsWhiteFigureAbsolutelyPinned<false>((char)f, (char)r)) return false;
            const signed char* diffs = KnightDiffs(s);
            for (int i = 0; i < KnightJumpCount(s); ++i)
                if (!(m_arBoard[s + diffs[i]] & WHITE)) return true;
            return false;
        }
        default:
            return false;
    }
}

template <bool Reserved>
bool TChessboard::CanWhiteQueenEscape(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || !OnBoard(f + df, r + dr)) continue;
            // A pin that forbids the direction forbids all of it.
            if (!WhiteMayLeave(*this, s, Sq(f + df, r + dr))) continue;
            // The first square the black queen stands on, or Black cannot take on.
            for (int tf = f + df, tr = r + dr; OnBoard(tf, tr); tf += df, tr += dr) {
                const int t = Sq(tf, tr);
                if (m_arBoard[t] == BQ) return true;
                if (m_arBoard[t] & WHITE) break;
                bool attacked;
                unsigned char list[32];
                {
                    TLiftedByte queen(*this, s);
                    attacked =
                        IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH,
                                                 EXCL_BATTERIES>((char)tf, (char)tr, list) != 0;
                }
                if (!attacked) {
                    if (KingDistance(m_posBlackKing, t) > 1) return true;
                    if (IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                 INCL_BATTERIES>((char)tf, (char)tr, list) > 1)
                        return true;
                }
                if (m_arBoard[t]) break;
            }
        }
    return false;
}

bool TChessboard::IsSquareAvailableForWhiteQueen(char square) const
{
    const int s = (unsigned char)square;
    unsigned char queens[2];
    if (!m_arPieceCount[PC_WQ] || !WhiteSquaresOf(*this, WQ, queens)) return false;
    if (BlackPawnAttacks((char)(s & 7), (char)(s >> 3))) return false;
    if (KingDistance(m_posBlackKing, s) == 1 && KingDistance(m_posWhiteKing, s) != 1) return false;
    return queens[0] == s || SeesAlong(m_arBoard, queens[0], s);
}

bool TChessboard::IsAnySquareBeforeOnLineSafelyAvailableForWhiteQueen(char queen, char target) const
{
    const int q = (unsigned char)queen, t = (unsigned char)target;
    const int qf = q & 7, qr = q >> 3, tf = t & 7, tr = t >> 3;
    // Already on the file: below the target is enough.
    if (qf == tf) return qr < tr;
    // A square below the target on its file, reached along a rank or diagonal.
    for (int i = tr - 1; i >= 0; --i) {
        const int s = Sq(tf, i);
        const bool reached =
            (i == qr && SeesStraight(m_arBoard, q, s)) ||
            (std::abs(tf - qf) == std::abs(i - qr) && SeesDiagonal(m_arBoard, q, s));
        if (!reached || (m_arBoard[s] & WHITE) || IsSquareAttackedByBlack<false>((char)tf, (char)i))
            continue;
        if (KingDistance(m_posBlackKing, s) > 1) return true;
        TLiftedByte lifted(*this, q);
        if (IsSquareAttackedByWhite_DontUsePositions<true>((char)tf, (char)i)) return true;
    }
    return false;
}

template bool TChessboard::CanWhiteFigureMoveSafely<true>(char) const;
template bool TChessboard::CanWhiteRookMoveSafely<true>(char, char) const;
template bool TChessboard::CanWhiteRookMoveSafely<false>(char, char) const;
template bool TChessboard::CanWhiteBishopMoveSafely<true>(char, char) const;
template bool TChessboard::CanWhiteQueenEscape<true>(char) const;
