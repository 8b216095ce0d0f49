// Attacks by one kind of piece: pawns, bishops, rooks, queens and White's major figures,
// as legal captures (a pinned attacker counts only along its pin line) or by position alone;
// White's rooks, bishops and queens attacking a square by kind; the real attackers of a list.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

// The two pawn squares from which a pawn of the side captures on (f, r): left first.
template <bool White>
bool PawnCaptures(const TChessboard& b, int f, int r, int fromFile)
{
    const int fromRank = White ? r - 1 : r + 1;
    if (!OnBoard(fromFile, fromRank)) return false;
    const int from = Sq(fromFile, fromRank), to = Sq(f, r);
    const unsigned char p = b.m_arBoard[from];
    if (White ? p != WP : !IsBlackPawnCode(p)) return false;
    return White ? !WhitePinnedFor(b, from, to) : !BlackPinnedFor(b, from, to);
}

// Whether a piece of exactly `code` is the first piece on one of the rays from (f, r) and
// can capture there without leaving its pin line.
template <bool White>
bool RayCapture(const TChessboard& b, int f, int r, unsigned char code, const int (*dirs)[2],
                int dirCount)
{
    const int to = Sq(f, r);
    for (int i = 0; i < dirCount; ++i) {
        const int s = FirstOccupied(b.m_arBoard, f, r, dirs[i][0], dirs[i][1]);
        if (s < 0 || b.m_arBoard[s] != code) continue;
        if (!(White ? WhitePinnedFor(b, s, to) : BlackPinnedFor(b, s, to))) return true;
    }
    return false;
}

constexpr int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kStraights[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int kAllDirections[8][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1},
                                      {1, 0},   {-1, 0}, {0, 1},  {0, -1}};

// White pieces of `code` that see the target over empty squares along a kind of line
// (Straight, Diagonal or both), optionally only those free to capture there.
enum ELine { STRAIGHT, DIAGONAL, ANY_LINE };

template <ELine Line>
bool Sees(const unsigned char* board, int from, int to)
{
    if constexpr (Line == STRAIGHT) return SeesStraight(board, from, to);
    else if constexpr (Line == DIAGONAL) return SeesDiagonal(board, from, to);
    else return SeesAlong(board, from, to);
}

template <ELine Line, bool WithPins>
int ListWhiteOnLines(const TChessboard& b, unsigned char code, int target, unsigned char* out,
                     int n)
{
    unsigned char squares[10];
    const int count = WhiteSquaresOf(b, code, squares);
    for (int i = 0; i < count; ++i) {
        const int s = squares[i];
        if (!Sees<Line>(b.m_arBoard, s, target)) continue;
        if (WithPins && WhitePinnedFor(b, s, target)) continue;
        out[n++] = (unsigned char)s;
    }
    return n;
}

}  // namespace

bool TChessboard::WhitePawnAttacks(char file, char rank) const
{
    if (rank < 2 || !m_arPieceCount[PC_WP]) return false;
    return PawnCaptures<true>(*this, file, rank, file - 1) ||
           PawnCaptures<true>(*this, file, rank, file + 1);
}

// Black's pawn count is not asked: it leaves out a pawn held by the no-advance mark, which
// captures as a pawn does, and the two squares cost less to read than a search of the board
// for such a pawn.
bool TChessboard::BlackPawnAttacks(char file, char rank) const
{
    if (rank > 5) return false;
    return PawnCaptures<false>(*this, file, rank, file - 1) ||
           PawnCaptures<false>(*this, file, rank, file + 1);
}

template <bool Reserved>
bool TChessboard::TwoWhitePawnsAttack(char file, char rank) const
{
    if (rank < 1 || g_arDistanceFromEdge[(int)file] == 0) return false;
    return PawnCaptures<true>(*this, file, rank, file - 1) &&
           PawnCaptures<true>(*this, file, rank, file + 1);
}

unsigned char TChessboard::GetWhitePawnThatAttacks(char file, char rank) const
{
    if (rank < 2 || !m_arPieceCount[PC_WP]) return NO_SQUARE;
    const bool left = PawnCaptures<true>(*this, file, rank, file - 1);
    const bool right = PawnCaptures<true>(*this, file, rank, file + 1);
    if (left && right) return 64;
    if (left) return (unsigned char)Sq(file - 1, rank - 1);
    if (right) return (unsigned char)Sq(file + 1, rank - 1);
    return NO_SQUARE;
}

bool TChessboard::WhiteBishopAttacksExt(char file, char rank) const
{
    return m_arPieceCount[PC_WB] && RayCapture<true>(*this, file, rank, WB, kDiagonals, 4);
}

template <bool Reserved>
bool TChessboard::BlackBishopAttacks(char file, char rank) const
{
    return m_arPieceCount[PC_BB] && RayCapture<false>(*this, file, rank, BB, kDiagonals, 4);
}

template <bool Reserved>
bool TChessboard::BlackRookAttacks(char file, char rank) const
{
    return m_arPieceCount[PC_BR] && RayCapture<false>(*this, file, rank, BR, kStraights, 4);
}

template <bool Reserved>
bool TChessboard::BlackQueenAttacks(char file, char rank) const
{
    return m_arPieceCount[PC_BQ] && RayCapture<false>(*this, file, rank, BQ, kAllDirections, 8);
}

template <bool Reserved>
unsigned char TChessboard::GetWhiteBishopsAttacking(unsigned char square, unsigned char* out) const
{
    return (unsigned char)ListWhiteOnLines<DIAGONAL, true>(*this, WB, square, out, 0);
}

template <bool IgnorePins>
unsigned char TChessboard::WhiteRookAttacks(char file, char rank, unsigned char* out) const
{
    return (unsigned char)ListWhiteOnLines<STRAIGHT, !IgnorePins>(*this, WR, Sq(file, rank), out,
                                                                  0);
}

template <bool Reserved>
unsigned char TChessboard::WhiteMajorFigureAttacks(unsigned char square) const
{
    if (!m_arPieceCount[PC_WQ] && !m_arPieceCount[PC_WR]) return 0;
    unsigned char found[10];
    if (ListWhiteOnLines<ANY_LINE, true>(*this, WQ, square, found, 0)) return 2;
    if (ListWhiteOnLines<STRAIGHT, true>(*this, WR, square, found, 0)) return 1;
    return 0;
}

unsigned char TChessboard::GetWhiteMajorFiguresThatAttack(unsigned char square,
                                                          unsigned char* out) const
{
    const int n = ListWhiteOnLines<STRAIGHT, false>(*this, WR, square, out, 0);
    return (unsigned char)ListWhiteOnLines<STRAIGHT, false>(*this, WQ, square, out, n);
}

namespace {

// White rooks, then queens, whose file (Rank false) or rank equals the coordinate.
template <bool Rank>
unsigned char RooksAndQueensOn(const TChessboard& b, int coordinate, unsigned char* out)
{
    int n = 0;
    for (const unsigned char code : {(unsigned char)WR, (unsigned char)WQ}) {
        unsigned char squares[10];
        const int count = WhiteSquaresOf(b, code, squares);
        for (int i = 0; i < count; ++i)
            if ((Rank ? squares[i] >> 3 : squares[i] & 7) == coordinate) out[n++] = squares[i];
    }
    return (unsigned char)n;
}

}  // namespace

unsigned char TChessboard::GetWhiteRooksAndQueensWithXCoord(char file, unsigned char* out) const
{
    return RooksAndQueensOn<false>(*this, file, out);
}

unsigned char TChessboard::GetWhiteRooksAndQueensWithYCoord(char rank, unsigned char* out) const
{
    return RooksAndQueensOn<true>(*this, rank, out);
}

template <bool Reserved>
unsigned char TChessboard::GetWhiteQueensAndBishopsOnDiagWith(unsigned char square,
                                                              unsigned char* out) const
{
    int n = 0;
    for (const unsigned char code : {(unsigned char)WB, (unsigned char)WQ}) {
        unsigned char squares[10];
        const int count = WhiteSquaresOf(*this, code, squares);
        for (int i = 0; i < count; ++i)
            if (squares[i] != square && SeesDiagonal(m_arBoard, squares[i], square))
                out[n++] = squares[i];
    }
    return (unsigned char)n;
}

// --- Per-figure attacker lists -----------------------------------------------------------

namespace {

// White pieces of `code` attacking (f, r) along `Line`; with EXCL_PINNED only those not
// pinned for a capture there, with ONE_IS_ENOUGH the first one alone. With the figure list
// valid its slots are read; otherwise the rays from the target are scanned in the order
// given, only their first piece looked at. The out-list holds plain squares.
template <ELine Line, TB::EInclPinned InclPinned, TB::EOneIsEnough OneIsEnough>
unsigned char WhiteKindAttackers(const TChessboard& b, unsigned char code, int countIndex,
                                 int f, int r, const int (*rays)[2], int rayCount,
                                 unsigned char* out)
{
    if (!b.m_arPieceCount[countIndex]) return 0;
    const int target = Sq(f, r);
    int n = 0;
    // Whether the list is complete after s.
    auto take = [&](int s) {
        if constexpr (InclPinned == TB::EXCL_PINNED) {
            if (WhitePinnedFor(b, s, target)) return false;
        }
        if (out) out[n] = (unsigned char)s;
        ++n;
        return OneIsEnough == TB::ONE_IS_ENOUGH;
    };
    if (b.m_bWhiteFigureSquaresValid || rays == nullptr) {
        unsigned char squares[10];
        const int count = WhiteSquaresOf(b, code, squares);
        for (int i = 0; i < count; ++i)
            if (Sees<Line>(b.m_arBoard, squares[i], target) && take(squares[i])) break;
        return (unsigned char)n;
    }
    for (int i = 0; i < rayCount; ++i) {
        const int s = FirstOccupied(b.m_arBoard, f, r, rays[i][0], rays[i][1]);
        if (s >= 0 && b.m_arBoard[s] == code && take(s)) break;
    }
    return (unsigned char)n;
}

constexpr int kRookScanRays[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
constexpr int kBishopScanRays[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

}  // namespace

template <TChessboard::EInclPinned InclPinned, TChessboard::EOneIsEnough OneIsEnough>
unsigned char TChessboard::IsSquareAttackedByWhiteRook(char file, char rank,
                                                       unsigned char* out) const
{
    return WhiteKindAttackers<STRAIGHT, InclPinned, OneIsEnough>(*this, WR, PC_WR, file, rank, kRookScanRays, 4, out);
}

template <TChessboard::EInclPinned InclPinned, TChessboard::EOneIsEnough OneIsEnough>
unsigned char TChessboard::IsSquareAttackedByWhiteBishop(char file, char rank,
                                                         unsigned char* out) const
{
    return WhiteKindAttackers<DIAGONAL, InclPinned, OneIsEnough>(*this, WB, PC_WB, file, rank, kBishopScanRays, 4, out);
}

template <TChessboard::EInclPinned InclPinned, TChessboard::EOneIsEnough OneIsEnough>
unsigned char TChessboard::IsSquareAttackedByWhiteQueen(char file, char rank,
                                                        unsigned char* out) const
{
    return WhiteKindAttackers<ANY_LINE, InclPinned, OneIsEnough>(*this, WQ, PC_WQ, file, rank, nullptr, 0, out);
}

unsigned char TChessboard::GetRealAttackersInclBtrs(const unsigned char& count,
                                                    const unsigned char* list, char target) const
{
    int real = 0;
    const int t = (unsigned char)target;
    for (int i = 0; i < count; ++i) {
        const unsigned char entry = list[i];
        if (entry < ATTACKER_PINNED) {
            ++real;
            continue;
        }
        if (entry & ATTACKER_PINNED) continue;
        // A battery piece counts when every piece in front of it can capture on the target.
        const int s = entry & ATTACKER_SQUARE;
        const bool white = (m_arBoard[s] & WHITE) != 0;
        const int step = Sgn((t & 7) - (s & 7)) + 8 * Sgn((t >> 3) - (s >> 3));
        bool blocked = false;
        for (int x = s + step; x != t && !blocked; x += step)
            if (m_arBoard[x])
                blocked = white ? WhitePinnedFor(*this, x, t) : BlackPinnedFor(*this, x, t);
        if (!blocked) ++real;
    }
    return (unsigned char)real;
}

template bool TChessboard::TwoWhitePawnsAttack<true>(char, char) const;
template bool TChessboard::BlackBishopAttacks<true>(char, char) const;
template bool TChessboard::BlackRookAttacks<true>(char, char) const;
template bool TChessboard::BlackQueenAttacks<true>(char, char) const;
template unsigned char TChessboard::GetWhiteBishopsAttacking<false>(unsigned char,
                                                                   unsigned char*) const;
template unsigned char TChessboard::WhiteRookAttacks<false>(char, char, unsigned char*) const;
template unsigned char TChessboard::WhiteRookAttacks<true>(char, char, unsigned char*) const;
template unsigned char TChessboard::WhiteMajorFigureAttacks<false>(unsigned char) const;
template unsigned char TChessboard::GetWhiteQueensAndBishopsOnDiagWith<true>(unsigned char,
                                                                            unsigned char*) const;
template unsigned char TChessboard::IsSquareAttackedByWhiteRook<TChessboard::EInclPinned(0),
                                                                TChessboard::EOneIsEnough(0)>(
    char, char, unsigned char*) const;
template unsigned char TChessboard::IsSquareAttackedByWhiteBishop<TChessboard::EInclPinned(0),
                                                                  TChessboard::EOneIsEnough(0)>(
    char, char, unsigned char*) const;
template unsigned char TChessboard::IsSquareAttackedByWhiteQueen<TChessboard::EInclPinned(0),
                                                                 TChessboard::EOneIsEnough(0)>(
    char, char, unsigned char*) const;
