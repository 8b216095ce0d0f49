// Attack tests about one given piece: whether it attacks (or can legally capture on) a
// square, which black bishop, queen or knight can reach a square, and whether a black
// figure defends a square.

#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"

using namespace board_lines;

template <TChessboard::EInclPinned Movement, bool Sole, TChessboard::EInclKing InclKing,
          TChessboard::EInclPinned InclPinned, TChessboard::EInclBatteries InclBatteries>
bool TChessboard::IsSquareAttackedBy(unsigned char target, unsigned char from) const
{
    const unsigned char piece = m_arBoard[from];
    const int df = (target & 7) - (from & 7), dr = (target >> 3) - (from >> 3);
    const int adf = std::abs(df), adr = std::abs(dr);
    // By the rules of movement.
    bool attacks;
    switch (piece & 0x1F) {
        case PT_KING:
            attacks = adf <= 1 && adr <= 1;
            break;
        case PT_PAWN:
            attacks = adf == 1 && dr == ((piece & WHITE) ? 1 : -1);
            break;
        case PT_KNIGHT:
            attacks = adf * adr == 2;
            break;
        case PT_BISHOP:
            attacks = adf == adr && (adf == 0 || EmptyBetween(m_arBoard, target, from));
            break;
        case PT_ROOK:
            attacks =
                (adf == 0 || adr == 0) && (target == from || EmptyBetween(m_arBoard, target, from));
            break;
        case PT_QUEEN:
            attacks = (adf == 0 || adr == 0 || adf == adr) &&
                      (target == from || EmptyBetween(m_arBoard, target, from));
            break;
        default:
            attacks = false;
    }
    if (!attacks) return false;
    const char tf = (char)(target & 7), tr = (char)(target >> 3);
    // As a legal capture: the king only onto a square the other side does not attack with
    // the king lifted, any other piece only when not pinned off the capture line.
    if (!Movement) {
        if ((piece & 0x1F) == PT_KING) {
            unsigned char* board = const_cast<unsigned char*>(m_arBoard);
            const bool white = piece == WK;
            const unsigned char kingSq = white ? WhiteKingSquare() : BlackKingSquare();
            const unsigned char saved = board[kingSq];
            board[kingSq] = 0;
            bool attacked = white ? IsSquareAttackedByBlack<true>(tf, tr)
                                  : IsSquareAttackedByWhite_DontUsePositions<true>(tf, tr);
            board[kingSq] = saved;
            if (attacked) return false;
        } else if (IsPinned((char)(from & 7), (char)(from >> 3), tf, tr)) {
            return false;
        }
    }
    // The only attacker of its side.
    if (Sole) {
        unsigned char list[32];
        unsigned char n =
            (piece & WHITE)
                ? IsSquareAttackedByWhite3<InclKing, InclPinned, EOneIsEnough(0), InclBatteries>(
                      tf, tr, list)
                : IsSquareAttackedByBlack3<InclKing, InclPinned, EOneIsEnough(0), InclBatteries>(
                      tf, tr, list);
        return n == 0 || (n == 1 && (list[0] & ATTACKER_SQUARE) == from);
    }
    return true;
}

template bool TChessboard::IsSquareAttackedBy<
    TChessboard::EInclPinned(1), false, TChessboard::EInclKing(1), TChessboard::EInclPinned(0),
    TChessboard::EInclBatteries(0)>(unsigned char, unsigned char) const;
template bool TChessboard::IsSquareAttackedBy<
    TChessboard::EInclPinned(0), false, TChessboard::EInclKing(1), TChessboard::EInclPinned(0),
    TChessboard::EInclBatteries(0)>(unsigned char, unsigned char) const;
template bool TChessboard::IsSquareAttackedBy<
    TChessboard::EInclPinned(0), true, TChessboard::EInclKing(1), TChessboard::EInclPinned(0),
    TChessboard::EInclBatteries(0)>(unsigned char, unsigned char) const;
template bool TChessboard::IsSquareAttackedBy<
    TChessboard::EInclPinned(0), true, TChessboard::EInclKing(0), TChessboard::EInclPinned(0),
    TChessboard::EInclBatteries(0)>(unsigned char, unsigned char) const;

// Walks from the square in the direction (DX, DY) to the first piece; a black bishop or
// queen there counts unless a pin against the black king keeps it off the square.
template <int DX, int DY, unsigned char Mask, bool Reserved1, bool Reserved2, bool Reserved3>
unsigned char TChessboard::PieceFoundInDirection(unsigned char square) const
{
    int f = (square & 7) + DX, r = (square >> 3) + DY;
    for (; OnBoard(f, r); f += DX, r += DY)
        if (m_arBoard[r * 8 + f]) break;
    if (!OnBoard(f, r)) return NO_SQUARE;
    const unsigned char found = (unsigned char)(r * 8 + f);
    if (!HasMask(m_arBoard[found], Mask)) return NO_SQUARE;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int dfk = f - kf, drk = r - kr;
    if (dfk != 0 && drk != 0 && std::abs(dfk) != std::abs(drk)) return found;
    if (OnEdge(f, r)) {
        bool sharedEdge = ShareEdgeLine(f, r, kf, kr);
        if (!sharedEdge) return found;
    }
    const int sf = square & 7, sr = square >> 3;
    if (drk * (f - sf) == dfk * (r - sr)) return found;
    return InternalIsBlackPinned((char)f, (char)r, (char)sf, (char)sr) ? NO_SQUARE : found;
}

template unsigned char TChessboard::PieceFoundInDirection<1, 1, 132, true, true, true>(
    unsigned char) const;
template unsigned char TChessboard::PieceFoundInDirection<1, -1, 132, true, true, true>(
    unsigned char) const;
template unsigned char TChessboard::PieceFoundInDirection<-1, 1, 132, true, true, true>(
    unsigned char) const;
template unsigned char TChessboard::PieceFoundInDirection<-1, -1, 132, true, true, true>(
    unsigned char) const;

template <unsigned char Knight, bool Reserved>
unsigned char TChessboard::GetFirstKnightAttackingSquare(unsigned char square) const
{
    const signed char* diffs = KnightDiffs(square);
    const int n = KnightJumpCount(square);
    for (int i = 0; i < n; ++i) {
        const unsigned char sq = (unsigned char)(square + diffs[i]);
        if (m_arBoard[sq] == Knight && !IsKnightPinned<Knight>(sq)) return sq;
    }
    return NO_SQUARE;
}

template unsigned char TChessboard::GetFirstKnightAttackingSquare<144, true>(unsigned char) const;

// A black pawn defends only when a black figure defends the pawn in turn; the recursion
// climbs one rank per step and so ends. A pawn held by the no-advance mark is such a pawn
// too: it defends by its captures, and read by its code as a figure it would make a square
// defended by a pawn that no figure defends.
template <bool Reserved>
bool TChessboard::IsSquareDefendedByBlackFigure(char file, char rank) const
{
    unsigned char list[40];
    unsigned char n =
        IsSquareAttackedByBlack3<EInclKing(1), EInclPinned(0), EOneIsEnough(0), EInclBatteries(0)>(
            file, rank, list);
    for (int i = 0; i < n; ++i) {
        const unsigned char sq = list[i] & ATTACKER_SQUARE;
        const unsigned char p = m_arBoard[sq];
        if (p == BK) continue;
        if (IsBlackPawnCode(p) &&
            !IsSquareDefendedByBlackFigure<Reserved>((char)(sq & 7), (char)(sq >> 3)))
            continue;
        return true;
    }
    return false;
}

template bool TChessboard::IsSquareDefendedByBlackFigure<true>(char, char) const;
