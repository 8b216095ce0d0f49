// Whether a move not yet made attacks a square, by the moved piece or by a line piece it
// uncovers, and what the move just made uncovered.

#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"

using namespace board_lines;

namespace {

// Whether the pawn move from f to t is an en-passant capture on the board before the move.
bool IsEnPassant(const unsigned char* board, int f, int t)
{
    return IsPawn(board[f]) && (f & 7) != (t & 7) && !board[t];
}

// Whether a piece of type `type` standing on t attacks a along its own lines (a == t counts),
// with the squares between walked on the board as it is.
bool LineAttack(const unsigned char* board, unsigned char type, int t, int a)
{
    if (t == a) return true;
    const int adf = std::abs((t & 7) - (a & 7)), adr = std::abs((t >> 3) - (a >> 3));
    const bool diagonal = adf == adr, straight = adf == 0 || adr == 0;
    if (!((type & PT_BISHOP) && diagonal) && !((type & PT_ROOK) && straight)) return false;
    return EmptyBetween(board, t, a);
}

// The uncovered line piece of `colour` when a piece leaves f, seen from a: f aligned with a,
// empty between, and the first piece beyond f of the right kind; -1 otherwise.
int UncoveredFrom(const unsigned char* board, int a, int f, unsigned char colour)
{
    if (!Aligned(a, f) || !EmptyBetween(board, a, f)) return -1;
    return LinePieceBeyond(board, a, f, colour);
}

// Discovered attack of an en-passant capture on a, for the mover of `colour`; the four
// lines are those of the en-passant check test with a in place of the enemy king.
int EnPassantDiscoveredAttackOn(const unsigned char* board, const TMove& move, int a,
                                unsigned char colour)
{
    const int f = move.from, t = move.to, c = (f & ~7) | (t & 7);
    // Through the captured pawn's square along a diagonal.
    if (a != c && OnDiagonal(a, c) && EmptyBetween(board, a, c)) {
        int x = LinePieceBeyond(board, a, c, colour);
        if (x >= 0) return x;
    }
    // Along the capture rank, both pawns gone.
    if ((a >> 3) == (f >> 3)) {
        TClearedSquare fromGone(board, f);
        if (a == c || EmptyBetween(board, a, c)) {
            const int dx = a == c ? Sgn((f & 7) - (c & 7)) : Sgn((c & 7) - (a & 7));
            int x = FirstOccupied(board, c & 7, c >> 3, dx, 0);
            if (x >= 0 && HasMask(board[x], colour | PT_ROOK)) return x;
        }
    }
    // Through the from-square along its file or rank, the captured pawn gone. A target on the
    // from-square itself shares no line with it: the walk beyond the from-square, away from
    // the target, would have no direction to take.
    if (a != f && ((a & 7) == (f & 7) || (a >> 3) == (f >> 3))) {
        TClearedSquare capturedGone(board, c);
        if (EmptyBetween(board, a, f)) {
            int x = FirstPieceBeyond(board, a, f);
            if (x >= 0 && HasMask(board[x], colour | PT_ROOK)) return x;
        }
    }
    // Through the from-square along a diagonal the pawn leaves.
    if (OnDiagonal(a, f) && !OnDiagonal(a, t) && EmptyBetween(board, a, f)) {
        int x = LinePieceBeyond(board, a, f, colour);
        if (x >= 0) return x;
    }
    return -1;
}

template <bool White>
int DiscoveredAttackOn(const unsigned char* board, const TMove& move, int a)
{
    constexpr unsigned char colour = White ? WHITE : BLACK;
    if (IsEnPassant(board, move.from, move.to))
        return EnPassantDiscoveredAttackOn(board, move, a, colour);
    if (a == move.from) return -1;
    return UncoveredFrom(board, a, move.from, colour);
}

// Whether the move attacks a afterwards, directly from its to-square or by discovery.
template <bool White>
bool MoveAttacksSquare(const unsigned char* board, const TMove& move, int a)
{
    const int f = move.from, t = move.to;
    unsigned char piece = board[f];
    if (IsPawn(piece) && (White ? f >= 48 : f <= 15)) {
        // A promotion type of 0 makes a queen, as the move makers play it; read otherwise the
        // promoting move would be judged as attacking nothing from its square.
        const unsigned char type = move.promotion & PT_MASK;
        piece = type ? type : (unsigned char)PT_QUEEN;
    }
    const unsigned char type = piece & PT_MASK;
    switch (type) {
        case PT_KING:
            if (t - f == 2 || f - t == 2) {
                const int rook = (t & 7) == 6 ? (f & ~7) + 5 : (f & ~7) + 3;
                if ((a & 7) == (rook & 7)) return EmptyBetween(board, rook, a);
                if ((a >> 3) == (rook >> 3)) return a == rook || EmptyBetween(board, a, rook);
                return false;
            }
            if (KingDistance(t, a) == 1) return true;
            break;
        case PT_PAWN:
            if ((a >> 3) == (t >> 3) + (White ? 1 : -1) && std::abs((a & 7) - (t & 7)) == 1)
                return true;
            break;
        case PT_KNIGHT:
            if (KnightDistance(t, a)) return true;
            break;
        case PT_BISHOP:
        case PT_ROOK:
            if (LineAttack(board, type, t, a)) return true;
            break;
        case PT_QUEEN:
            return LineAttack(board, type, t, a);
        default:
            break;
    }
    return DiscoveredAttackOn<White>(board, move, a) >= 0;
}

}  // namespace

template <bool Reserved>
bool TChessboard::WillWhiteMoveBeAttackOn(const TMove& move, signed char a) const
{
    return MoveAttacksSquare<true>(m_arBoard, move, a);
}

template <bool Reserved>
bool TChessboard::WillBlackMoveBeAttackOn(const TMove& move, signed char a) const
{
    return MoveAttacksSquare<false>(m_arBoard, move, a);
}

template bool TChessboard::WillWhiteMoveBeAttackOn<true>(const TMove&, signed char) const;
template bool TChessboard::WillBlackMoveBeAttackOn<true>(const TMove&, signed char) const;

template <bool ReturnSquare>
char TChessboard::WillWhiteMoveBeDiscoveredAttackOn(const TMove& move, signed char a) const
{
    const int x = DiscoveredAttackOn<true>(m_arBoard, move, a);
    if (ReturnSquare) return (char)(x >= 0 ? x : NO_SQUARE);
    return x >= 0;
}

template char TChessboard::WillWhiteMoveBeDiscoveredAttackOn<true>(const TMove&, signed char) const;
template char TChessboard::WillWhiteMoveBeDiscoveredAttackOn<false>(const TMove&,
                                                                    signed char) const;

char TChessboard::WillBlackMoveBeDiscoveredAttackOn(const TMove& move, signed char a) const
{
    return DiscoveredAttackOn<false>(m_arBoard, move, a) >= 0;
}

unsigned char TChessboard::DoesWhiteEnPassantMakeDiscoveredAttackOn(const TMove& move,
                                                                    signed char a) const
{
    const int x = EnPassantDiscoveredAttackOn(m_arBoard, move, a, WHITE);
    return (unsigned char)(x >= 0 ? x : NO_SQUARE);
}

unsigned char TChessboard::DoesBlackEnPassantMakeDiscoveredAttackOn(const TMove& move,
                                                                    signed char a) const
{
    const int x = EnPassantDiscoveredAttackOn(m_arBoard, move, a, BLACK);
    return (unsigned char)(x >= 0 ? x : NO_SQUARE);
}

// A black piece that already attacked a along a line does not count again for that line.
bool TChessboard::WouldBlackAttackIfMove(signed char a, const TMove& move) const
{
    const int f = move.from, t = move.to;
    const unsigned char piece = m_arBoard[f];
    if (!(piece & BLACK)) return false;
    const unsigned char type = piece & PT_MASK;
    if (type != PT_PAWN && a == t) return false;
    switch (type) {
        case PT_KING:
            if (KingDistance(t, a) == 1) return true;
            break;
        case PT_PAWN:
            if ((t >> 3) == (a >> 3) + 1 && std::abs((t & 7) - (a & 7)) == 1) return true;
            break;
        case PT_BISHOP:
        case PT_ROOK:
            if (LineAttack(m_arBoard, type, t, a)) return true;
            break;
        case PT_KNIGHT:
            if (KnightDistance(t, a)) return true;
            break;
        case PT_QUEEN:
            return LineAttack(m_arBoard, type, t, a);
        default:
            return false;
    }
    return WouldBlackMoveBeDiscoveredAttackOn(move, a);
}

bool TChessboard::WouldBlackMoveBeDiscoveredAttackOn(const TMove& move, signed char a) const
{
    const int f = move.from;
    switch (m_arBoard[f] & PT_MASK) {
        case PT_BISHOP:  // only a file or rank it stood on can open
            return !OnDiagonal(a, f) && UncoveredFrom(m_arBoard, a, f, BLACK) >= 0;
        case PT_ROOK:  // only a diagonal
            return OnDiagonal(a, f) && UncoveredFrom(m_arBoard, a, f, BLACK) >= 0;
        case PT_KING:
        case PT_PAWN:
        case PT_KNIGHT:
            return UncoveredFrom(m_arBoard, a, f, BLACK) >= 0 && !StaysOnLine(f, move.to, a);
        default:
            return false;
    }
}

namespace {

// Whether the line piece u of the side that moved last, uncovered onto (file, rank), counts:
// it is not pinned to its king along another line (unless pins are included), and it is
// protected by another piece of its side once the square is emptied, or next to its king and
// attacked at most once then.
template <TChessboard::EInclPinned InclPinned, TChessboard::EExclUndefended ExclUndefended>
bool UncoveredPieceCounts(const TChessboard& b, signed char file, signed char rank, int u,
                          bool white)
{
    using B = TChessboard;
    const int s = rank * 8 + file, uf = u & 7, ur = u >> 3;
    const TPos king = white ? b.m_posWhiteKing : b.m_posBlackKing;
    if (!InclPinned && Aligned(u, king.ToSquare()) &&
        (ur - king.y) * (uf - file) != (uf - king.x) * (ur - rank) &&
        (white ? b.InternalIsWhitePinned((char)uf, (char)ur, file, rank)
               : b.InternalIsBlackPinned((char)uf, (char)ur, file, rank)))
        return false;
    if (!ExclUndefended) return true;
    // White's piece on s is taken off with its bookkeeping, so the node is saved whole; Black's
    // only leaves its board byte, which is all there is to put back.
    auto counts = [&](const TChessboard& n) {
        unsigned char list[32];
        bool accepted =
            white ? n.IsSquareAttackedByWhite3<B::EInclKing(0), B::EInclPinned(0), B::EOneIsEnough(1),
                                               B::EInclBatteries(0)>((char)uf, (char)ur, list) != 0
                  : n.IsSquareAttackedByBlack3<B::EInclKing(0), B::EInclPinned(0), B::EOneIsEnough(1),
                                               B::EInclBatteries(0)>((char)uf, (char)ur, list) != 0;
        if (!accepted && KingDistance(u, king.ToSquare()) == 1) {
            unsigned char count =
                white ? n.IsSquareAttackedByBlack3<B::EInclKing(1), B::EInclPinned(1), B::EOneIsEnough(0),
                                                   B::EInclBatteries(1)>((char)uf, (char)ur, list)
                      : n.IsSquareAttackedByWhite3<B::EInclKing(1), B::EInclPinned(1), B::EOneIsEnough(0),
                                                   B::EInclBatteries(1)>((char)uf, (char)ur, list);
            accepted = count <= 1;
        }
        return accepted;
    };
    if (white) {
        TSavedNode saved(b);
        TChessboard& n = saved.Board();
        if (n.m_arBoard[s]) n.TakePieceOff((signed char)s, n.m_arBoard[s]);
        return counts(n);
    }
    TClearedSquare cleared(b.m_arBoard, s);
    return counts(b);
}

}  // namespace

template <TChessboard::EInclPinned InclPinned, TChessboard::EExclUndefended ExclUndefended>
char TChessboard::IsDiscoveredAttack_Internal(signed char file, signed char rank) const
{
    const int s = rank * 8 + file, f = m_lastMove.from;
    const bool white = (m_arBoard[m_lastMove.to] & WHITE) != 0;
    // The line piece behind the vacated square.
    const int u = LinePieceBeyond(m_arBoard, s, f, white ? WHITE : BLACK);
    if (u < 0) return (char)NO_SQUARE;
    return UncoveredPieceCounts<InclPinned, ExclUndefended>(*this, file, rank, u, white)
               ? (char)u
               : (char)NO_SQUARE;
}

template char TChessboard::IsDiscoveredAttack_Internal<
    TChessboard::EInclPinned(0), TChessboard::EExclUndefended(1)>(signed char, signed char) const;

template <bool Reserved>
bool TChessboard::IsAttackOnBlackQueen() const
{
    const int f = m_lastMove.from, t = m_lastMove.to;
    const unsigned char* first = memchr64<false>(m_arBoard, BQ);
    if (!first) return false;
    for (int q = (int)(first - m_arBoard); q < 64; ++q) {
        if (m_arBoard[q] != BQ) continue;
        if (IsSquareAttackedBy<EInclPinned(0), false, EInclKing(1), EInclPinned(0),
                               EInclBatteries(0)>((unsigned char)q, (unsigned char)t))
            return true;
        if (UncoveredFrom(m_arBoard, q, f, WHITE) >= 0) return true;
    }
    return false;
}

template bool TChessboard::IsAttackOnBlackQueen<false>() const;
