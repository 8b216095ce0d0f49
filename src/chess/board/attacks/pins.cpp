// Pins: the pin walks, pin tests for a move, the pinning piece, absolute pins and the pin
// patterns that the mate finders and heuristics look for.
#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"

namespace {

// Whether the piece code p is an enemy line piece able to pin along a line (rook or queen)
// or a diagonal (bishop or queen), for a pinned piece of colour White (true) or Black.
template <bool White>
bool IsPinner(unsigned char p, bool diagonal)
{
    if constexpr (White)
        return diagonal ? IsBlackBishopLike(p) : IsBlackRookLike(p);
    else
        return diagonal ? IsWhiteBishopLike(p) : IsWhiteRookLike(p);
}

template <bool White>
const TPos& KingOf(const TChessboard& b)
{
    return White ? b.m_posWhiteKing : b.m_posBlackKing;
}

// The pin walk for a piece of colour White (true) or Black on (f, r), aligned with its king:
// nothing between the square and the king, and beyond the square, away from the king, an
// enemy line piece of the line's kind as the first piece. The square itself is not read, so
// the walk also answers for a piece about to be placed there. The square emptied, when not
// -1, is read as empty: the answer is the one for the board without the piece standing there.
template <bool White>
bool PinWalk(const TChessboard& b, int f, int r, int emptied = -1)
{
    const TPos& k = KingOf<White>(b);
    if (!AreAligned(f, r, k.x, k.y) || (f == k.x && r == k.y)) return false;
    const unsigned char* board = b.m_arBoard;
    auto at = [&](int x, int y) -> unsigned char {
        const int s = Sq(x, y);
        return s == emptied ? 0 : board[s];
    };

    const int df = Sgn(k.x - f), dr = Sgn(k.y - r);
    for (int x = f + df, y = r + dr; x != k.x || y != k.y; x += df, y += dr)
        if (at(x, y)) return false;

    // No pinner of the line's kind on the board: no walk beyond the square. (A piece taken
    // off by the emptied square cannot be the pinner, so the full counts gate alike.)
    constexpr int enemy = White ? 1 : 0;
    const unsigned char* counts = b.m_arPieceCount;
    const bool diagonal = df != 0 && dr != 0;
    const int pinners = counts[TChessboard::PC_WQ + enemy] +
                        counts[(diagonal ? TChessboard::PC_WB : TChessboard::PC_WR) + enemy];
    if (!pinners) return false;

    for (int x = f - df, y = r - dr; OnBoard(x, y); x -= df, y -= dr)
        if (const unsigned char p = at(x, y)) return IsPinner<White>(p, diagonal);
    return false;
}

// The pin test for a move of the piece of colour White (true) or Black on (f, r) to
// (tf, tr): the geometry first, the walk last.
template <bool White>
bool PinnedForMove(const TChessboard& b, int f, int r, int tf, int tr, int emptied = -1)
{
    const TPos& k = KingOf<White>(b);
    return MoveCanUncoverKing(f, r, tf, tr, k.x, k.y) && PinWalk<White>(b, f, r, emptied);
}

// Whether a black pawn on (f, r) has a white piece on one of its capture squares.
bool BlackPawnCanCapture(const unsigned char* board, int f, int r)
{
    if (r == 0) return false;
    return (f > 0 && (board[Sq(f - 1, r - 1)] & WHITE)) ||
           (f < 7 && (board[Sq(f + 1, r - 1)] & WHITE));
}

// Absolutely pinned: the piece of colour White (true) or Black on (f, r) cannot leave the
// line to its king and cannot move along it either. For Black, a pawn that can push along a
// file pin is free.
template <bool White>
bool AbsolutelyPinned(const TChessboard& b, int f, int r)
{
    const TPos& k = KingOf<White>(b);
    const unsigned char* board = b.m_arBoard;
    const unsigned char p = board[Sq(f, r)];
    if (f == k.x && r == k.y) return false;
    bool diagonal;
    if (f == k.x) {
        if (p & PT_ROOK) return false;
        // Only a plain pawn pushes along the file: a pawn held by the no-advance mark has no
        // push, so it is as pinned as any piece that cannot move along the file.
        if (!White && p == BP && r > 0 && !board[Sq(f, r - 1)]) return false;
        diagonal = false;
    } else if (r == k.y) {
        if (p & PT_ROOK) return false;
        diagonal = false;
    } else if (IsDiagonal(f, r, k.x, k.y)) {
        if (p & PT_BISHOP) return false;
        diagonal = true;
    } else {
        return false;
    }
    if (!IsPathClear(board, f, r, k.x, k.y)) return false;
    const int s = FirstOccupied(board, f, r, Sgn(f - k.x), Sgn(r - k.y));
    return s >= 0 && IsPinner<White>(board[s], diagonal);
}

}  // namespace

bool TChessboard::InternalIsWhitePinned(char file, char rank, char, char) const
{
    return PinWalk<true>(*this, file, rank);
}

bool TChessboard::InternalIsBlackPinned(char file, char rank, char, char) const
{
    return PinWalk<false>(*this, file, rank);
}

bool TChessboard::IsBlackPinned(char file, char rank, char toFile, char toRank) const
{
    return PinnedForMove<false>(*this, file, rank, toFile, toRank);
}

bool TChessboard::IsPinned(char file, char rank, char toFile, char toRank) const
{
    return IsPinned(file, rank, toFile, toRank, m_arBoard[Sq(file, rank)]);
}

bool TChessboard::IsPinned(char file, char rank, char toFile, char toRank,
                           unsigned char piece) const
{
    return (piece & WHITE) ? PinnedForMove<true>(*this, file, rank, toFile, toRank)
                           : PinnedForMove<false>(*this, file, rank, toFile, toRank);
}

// The square is read as empty instead of being taken off and put back: the answer is the
// same, and the node is not written, not even for the duration of the call.
bool TChessboard::IsBlackPinnedIfTakeOff(char file, char rank, char toFile, char toRank,
                                         unsigned char emptySquare) const
{
    return PinnedForMove<false>(*this, file, rank, toFile, toRank, emptySquare);
}

bool TChessboard::IsWhitePinnedIfTakeOff(char file, char rank, char toFile, char toRank,
                                         unsigned char emptySquare) const
{
    return PinnedForMove<true>(*this, file, rank, toFile, toRank, emptySquare);
}

template <unsigned char KnightCode>
bool TChessboard::IsKnightPinned(unsigned char square) const
{
    static_assert(KnightCode == WN || KnightCode == BN);
    constexpr bool white = KnightCode == WN;
    const int f = square & 7, r = square >> 3;
    const TPos& k = KingOf<white>(*this);
    if (!AreAligned(f, r, k.x, k.y)) return false;
    if (!IsPathClear(m_arBoard, f, r, k.x, k.y)) return false;
    const int s = FirstOccupied(m_arBoard, f, r, Sgn(f - k.x), Sgn(r - k.y));
    return s >= 0 && IsPinner<white>(m_arBoard[s], f != k.x && r != k.y);
}

template bool TChessboard::IsKnightPinned<BN>(unsigned char) const;

bool TChessboard::IsPinnedBy(unsigned char square, unsigned char pinner) const
{
    const int f = square & 7, r = square >> 3, pf = pinner & 7, pr = pinner >> 3;
    if (!AreAligned(f, r, pf, pr)) return false;
    const TPos& k = (m_arBoard[square] & WHITE) ? m_posWhiteKing : m_posBlackKing;
    if (!AreAligned(f, r, k.x, k.y) || !IsPathClear(m_arBoard, k.x, k.y, f, r)) return false;
    return IsPathClear(m_arBoard, f, r, pf, pr);
}

unsigned char TChessboard::GetPinningPieceOf(unsigned char square) const
{
    const int f = square & 7, r = square >> 3;
    const unsigned char p = m_arBoard[square];
    const bool black = (p & BLACK) != 0;
    const TPos& k = black ? m_posBlackKing : m_posWhiteKing;
    if (!AreAligned(f, r, k.x, k.y) || (f == k.x && r == k.y)) return NO_SQUARE;
    const int s = FirstOccupied(m_arBoard, f, r, Sgn(f - k.x), Sgn(r - k.y));
    if (s < 0) return NO_SQUARE;
    const bool diagonal = f != k.x && r != k.y;
    const bool pins =
        black ? IsPinner<false>(m_arBoard[s], diagonal) : IsPinner<true>(m_arBoard[s], diagonal);
    return pins ? (unsigned char)s : NO_SQUARE;
}

bool TChessboard::IsBlackPinnedBy(char file, char rank, char pinnerFile, char pinnerRank) const
{
    const unsigned char* board = m_arBoard;
    const int f = file, r = rank, qf = pinnerFile, qr = pinnerRank;
    const unsigned char p = board[Sq(f, r)];
    const unsigned char q = board[Sq(qf, qr)];
    const bool onDiagonal = std::abs(f - qf) == std::abs(r - qr);
    // A pawn held by the no-advance mark is a black pawn whose push is always barred, as if
    // the square below it were taken: a pin takes a move from it only where it has a capture.
    // Judged as a figure it would be reported pinned when it has no move a pin could take.
    const bool pawn = IsBlackPawnCode(p);
    const bool belowOccupied = IsHeldBlackPawnCode(p) || (r > 0 && board[Sq(f, r - 1)] != 0);

    // The first piece beyond P, seen from Q, is the black king.
    auto kingBeyond = [&] {
        const int s = FirstOccupied(board, f, r, Sgn(f - qf), Sgn(r - qr));
        return s >= 0 && board[s] == BK;
    };

    if (q == WB || (q == WQ && onDiagonal)) {
        if (IsBlackBishopLike(p) || !onDiagonal) return false;
        if (pawn) {
            if (r - qr == 1) return false;  // the pawn captures the pinner
            if (belowOccupied && !BlackPawnCanCapture(board, f, r)) return false;
        }
        return IsPathClear(board, qf, qr, f, r) && kingBeyond();
    }
    if (q == WR || q == WQ) {
        if (IsBlackRookLike(p)) return false;
        if (f == qf) {
            // A pawn pinned on its own file can still push: only a capture is taken away.
            if (pawn && !BlackPawnCanCapture(board, f, r)) return false;
        } else if (r == qr) {
            // A pawn that can neither push nor capture loses nothing to the pin.
            if (pawn && !BlackPawnCanCapture(board, f, r) && belowOccupied) return false;
        } else {
            return false;
        }
        return IsPathClear(board, qf, qr, f, r) && kingBeyond();
    }
    return false;
}

bool TChessboard::IsBlackFigureAbsolutelyPinned(char file, char rank) const
{
    return AbsolutelyPinned<false>(*this, file, rank);
}

template <bool Reserved>
bool TChessboard::IsWhiteFigureAbsolutelyPinned(char file, char rank) const
{
    return AbsolutelyPinned<true>(*this, file, rank);
}

template bool TChessboard::IsWhiteFigureAbsolutelyPinned<false>(char, char) const;
template bool TChessboard::IsWhiteFigureAbsolutelyPinned<true>(char, char) const;

void TChessboard::GetWhiteFiguresAbsolutelyPinned(TCustomSetOfSquares<23>& set) const
{
    auto consider = [&](int sq) {
        if (AbsolutelyPinned<true>(*this, sq & 7, sq >> 3)) set.Insert((unsigned char)sq);
    };
    if (m_bWhiteFigureSquaresValid) {
        static constexpr int kKinds[3][2] = {
            {WFS_ROOK, PC_WR}, {WFS_BISHOP, PC_WB}, {WFS_KNIGHT, PC_WN}};
        for (const auto& kind : kKinds) {
            const int n = m_arPieceCount[kind[1]] < 2 ? m_arPieceCount[kind[1]] : 2;
            for (int i = 0; i < n; ++i) consider(m_arWhiteFigureSquares[kind[0] + i]);
        }
        return;
    }
    for (int sq = 0; sq < 64; ++sq)
        if (m_arBoard[sq] == WB || m_arBoard[sq] == WR || m_arBoard[sq] == WN) consider(sq);
}

bool TChessboard::IsWhiteRookPinning(char file, char rank) const
{
    const int f = file, r = rank, kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    if (f != kf && r != kr) return false;
    const bool alongFile = f == kf;
    const int df = Sgn(kf - f), dr = Sgn(kr - r);
    int pinned = 0;
    for (int x = f + df, y = r + dr; x != kf || y != kr; x += df, y += dr) {
        const unsigned char p = m_arBoard[Sq(x, y)];
        if (!p) continue;
        if ((p & 0x88) != 0x80 || ++pinned > 1) return false;
        if (IsBlackPawnCode(p)) {
            // The pin must take a move from the pawn. A pawn held by the no-advance mark has
            // no push, so only a capture of its can be taken.
            const bool canCapture = BlackPawnCanCapture(m_arBoard, x, y);
            const bool canPush = p == BP && y > 0 && !m_arBoard[Sq(x, y - 1)];
            if (alongFile ? !canCapture : !(canCapture || canPush)) return false;
        }
    }
    return pinned == 1;
}

bool TChessboard::CanWhiteKingUnpinSomePiece() const
{
    static constexpr int kFile[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr int kRank[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    for (int i = 0; i < 8; ++i) {
        const bool diagonal = kFile[i] != 0 && kRank[i] != 0;
        bool whiteMet = false;
        for (int x = m_posWhiteKing.x + kFile[i], y = m_posWhiteKing.y + kRank[i]; OnBoard(x, y);
             x += kFile[i], y += kRank[i]) {
            const unsigned char p = m_arBoard[Sq(x, y)];
            if (!whiteMet) {
                whiteMet = (p & WHITE) != 0;
            } else if (IsPinner<true>(p, diagonal)) {
                return true;
            }
        }
    }
    return false;
}
