// Services around moves made outside the move makers: check-state updates for pieces moved or
// lifted by hand, the full validation of a move given from outside the search, the light
// check of a stored variant move, and the classification of the last move as a capture.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/notation/letters.h"
#include "chess/search/threads/thread_info.h"

namespace {

// The first piece beyond `square` seen from the king (kf, kr), when the squares between them
// are empty and it is a line piece of the given colour for that line; else -1.
int LinePieceBehind(const TChessboard& b, int kf, int kr, int square, unsigned char colour)
{
    const int f = square & 7, r = square >> 3;
    if ((f == kf && r == kr) || !AreAligned(kf, kr, f, r)) return -1;
    if (!IsPathClear(b.m_arBoard, kf, kr, f, r)) return -1;
    const int s = FirstOccupied(b.m_arBoard, f, r, Sgn(f - kf), Sgn(r - kr));
    if (s < 0) return -1;
    const unsigned char p = b.m_arBoard[s];
    const bool diagonal = f != kf && r != kr;
    const unsigned char mask = colour | (diagonal ? PT_BISHOP : PT_ROOK);
    return (p & mask) == mask ? s : -1;
}

}  // namespace

void TChessboard::UpdateKingCheckedAfterMove(const TMove& move, const char& extraSquare)
{
    const int to = move.to, from = move.from;
    const bool whiteMoved = (m_arBoard[to] & WHITE) != 0;
    const unsigned char colour = whiteMoved ? WHITE : BLACK;
    const TPos& king = whiteMoved ? m_posBlackKing : m_posWhiteKing;
    unsigned char& state = whiteMoved ? m_chBlackKingChecker : m_chWhiteKingChecker;
    (whiteMoved ? m_chWhiteKingChecker : m_chBlackKingChecker) = NO_SQUARE;

    // The moved piece itself.
    state = IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(king.ToSquare(),
                                                                                         (unsigned char)to)
                ? (unsigned char)to
                : NO_SQUARE;
    // A line opened through the from-square (the moved piece found there is no second
    // checker).
    const int behind = LinePieceBehind(*this, king.x, king.y, from, colour);
    if (behind >= 0 && behind != to) state = state == NO_SQUARE ? (unsigned char)behind : 64;
    // A line opened through the second vacated square.
    if (extraSquare >= 0 && extraSquare < 64 && state == NO_SQUARE) {
        const int extra = LinePieceBehind(*this, king.x, king.y, extraSquare, colour);
        if (extra >= 0) state = (unsigned char)extra;
    }
}

void TChessboard::UpdateKingCheckedFlagsAfterTakeOff(char square)
{
    const int sq = (unsigned char)square;
    auto update = [&](const TPos& king, unsigned char& state, unsigned char enemy) {
        if (king.ToSquare() == sq) return;
        const int checker = LinePieceBehind(*this, king.x, king.y, sq, enemy);
        // A king checked by the piece taken off is out of check, unless the emptied square
        // uncovers a line piece behind it: the questions asked with a piece lifted are about
        // the position once the piece has gone, and a check by an empty square would send
        // them into their in-check branches.
        if (checker < 0) {
            if (state == sq) state = NO_SQUARE;
            return;
        }
        state = state == NO_SQUARE || state == sq ? (unsigned char)checker : 64;
    };
    update(m_posBlackKing, m_chBlackKingChecker, WHITE);
    update(m_posWhiteKing, m_chWhiteKingChecker, BLACK);
}

bool TChessboard::IsMoveValid(TMove move) const
{
    const bool white = IsWhiteToMove();
    // A piece of the side to move, one of its generated moves, and legal once made.
    if (move.from > 63 || move.to > 63) return false;
    if (!(m_arBoard[move.from] & (white ? WHITE : BLACK))) return false;
    TMove moves[32];
    const unsigned char count = white ? FindMoves4WhiteByIndex<false, false>(move.from, moves)
                                      : FindMoves4BlackByIndex<false>(move.from, moves);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = moves[i] == move;
    if (!found) return false;
    // Made on the child, which stays in the stack slot.
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    return white ? child->MakeWhiteMove<1, false, false>(move)
                 : child->MakeBlackMove<1, false, false>(move, false) != 0;
}

bool TChessboard::CheckStoredMoveValidity(TMoveWithDescription& move) const
{
    const int from = move.from, to = move.to;
    // Squares on the board.
    if (from > 63 || to > 63) return false;
    // The expected piece from the text: a piece letter ("0" for castling) or a pawn.
    unsigned char expected = PT_PAWN;
    const std::string& text = move.m_strDescription;
    if (text.size() >= 2 && (std::isalpha((unsigned char)text[1]) || text[1] == '-')) {
        if (text[0] == '0') {
            expected = PT_KING;
        } else {
            try {
                expected = FromFigureLetter(text[0]);
            } catch (...) {
                return false;
            }
        }
    }
    // The mover belongs to the side to move and does not land on an own piece.
    const unsigned char own = IsWhiteToMove() ? WHITE : BLACK;
    const unsigned char piece = m_arBoard[from];
    if (!(piece & own) || (m_arBoard[to] & own)) return false;
    const int ff = from & 7, fr = from >> 3, tf = to & 7, tr = to >> 3;
    // No pin forbids the move.
    if ((piece & PT_MASK) != PT_KING) {
        const bool pinned = own == WHITE ? IsPinned((char)ff, (char)fr, (char)tf, (char)tr)
                                         : IsBlackPinned((char)ff, (char)fr, (char)tf, (char)tr);
        if (pinned) return false;
    }
    // The piece has every type bit of the expected piece (a queen moves as rook and bishop).
    if ((piece & expected) != expected) return false;
    // An empty path, except for knights.
    if ((piece & PT_MASK) != PT_KNIGHT) {
        const int sf = Sgn(tf - ff), sr = Sgn(tr - fr);
        const int steps = KingDistance(ff, fr, tf, tr);
        for (int i = 1; i < steps; ++i) {
            const int f = ff + i * sf, r = fr + i * sr;
            if (!OnBoard(f, r) || (f == tf && r == tr)) break;
            if (m_arBoard[Sq(f, r)]) return false;
        }
    }
    return true;
}

bool TChessboard::_IsCapture(unsigned char mode) const
{
    if (!m_pParent) return false;
    const int to = m_lastMove.to;
    const unsigned char captured = m_pParent->m_arBoard[to];
    if (!captured) return false;
    const bool nullMove = m_lastMove.from == to;
    if (mode == 0) return (captured & (PT_BISHOP | PT_ROOK | PT_KNIGHT)) != 0;
    if (mode == 1) return !nullMove;
    if (nullMove) return false;
    if (captured & (PT_BISHOP | PT_ROOK | PT_KNIGHT)) return true;
    if ((captured & PT_MASK) != PT_PAWN) return false;
    // A pawn counts when taken near the capturing side's king and that king can still move.
    const int cf = to & 7, cr = to >> 3;
    if (IsWhiteToMove()) {
        const int dr = m_posBlackKing.y - cr;
        return std::abs(m_posBlackKing.x - cf) <= 2 && dr >= 0 && dr <= 2 &&
               AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y);
    }
    const int dr = cr - m_posWhiteKing.y;
    return std::abs(m_posWhiteKing.x - cf) <= 2 && dr >= 0 && dr <= 2 &&
           HowManyFreeAroundWhiteKing<true, false>() != 0;
}
