// Black's captures judged one ply deep: the best white figure Black can take, captures by the
// black king, and captures after a move or that leave White without a mate in one.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

using TCapture = std::pair<unsigned char, char>;

// The value 0 is what makes this work as a starting best: the searches replace it only by a
// strictly higher value, and callers see 0 when nothing can be taken.
constexpr TCapture kNoCapture{0, (char)-1};

inline bool IsWhiteFigure(unsigned char p)
{
    // The king and the pawns are left out, so searches that use this test report neither.
    return p == WN || p == WB || p == WR || p == WQ;
}

// The neighbours of the black king on the board in the order file -1, 0, +1 and, within each
// file, rank -1, 0, +1; stops when the visitor returns true.
template <class TVisit>
bool ForEachBlackKingNeighbour(const TChessboard& b, TVisit visit)
{
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = kf + dx, y = kr + dy;
            if ((dx || dy) && OnBoard(x, y) && visit(Sq(x, y))) return true;
        }
    return false;
}

}  // namespace

TCapture TChessboard::GetMaxValueCapturableByBlackKing() const
{
    // The king must be off its square during the attack tests, or it would shield the squares
    // behind it: with the king on e5, a white rook on e1 and a knight on e6, the knight would look
    // free although the rook covers e6 once the king has moved.
    TLiftedByte lifted(*this, BlackKingSquare());
    TCapture best = kNoCapture;
    ForEachBlackKingNeighbour(*this, [&](int s) {
        const unsigned char p = m_arBoard[s];
        // The value test comes first to spare the attack test, and being strict it keeps the first
        // visited of equals. The visitor returns false even after a hit, because a dearer piece
        // may still follow.
        if (!(p & WHITE) || ValueOf(p) <= best.first) return false;
        if (!IsSquareAttackedByWhite<true>((char)(s & 7), (char)(s >> 3)))
            best = TCapture{ValueOf(p), (char)s};
        return false;
    });
    return best;
}

// Returns the value and square of the capture, or kNoCapture. Mode is handed on to
// CouldBlackCapture; NearKing restricts the figures, apart from the king's own captures when in
// check, to those bearing on the black king's surroundings.
template <bool Reserved, char Mode, bool NearKing>
TCapture TChessboard::CanBlackCapture() const
{
    static_assert(Reserved, "the check state is always honoured");
    auto nearKing = [&](int s) {
        return !NearKing ||
               WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(
                   (char)(s & 7), (char)(s >> 3));
    };
    // Black in check: the king's captures, or the checker.
    if (!IsWhiteToMove() && m_chBlackKingChecker != NO_SQUARE) {
        const TCapture king = GetMaxValueCapturableByBlackKing();
        const int checker = m_chBlackKingChecker;
        // A double check, stored as 64, cannot be answered by taking one checker with another
        // piece, so only the king's captures count.
        if (checker >= 64) return king;
        const unsigned char value = ValueOf(m_arBoard[checker]);
        // On equal value the king's capture stands, which also covers the king taking the checker
        // itself; the attack test then never runs.
        if (king.first < value && nearKing(checker) &&
            CouldBlackCapture<false, Mode, false>((char)(checker & 7), (char)(checker >> 3)))
            return TCapture{value, (char)checker};
        return king;
    }
    // The most valuable white figure, the lower square among equals.
    TCapture best = kNoCapture;
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = m_arBoard[s];
        // The tests that need no search come first: once a rook is the best, later rooks are
        // passed over without asking who attacks them.
        if (!IsWhiteFigure(p) || ValueOf(p) <= best.first || !nearKing(s)) continue;
        if (CouldBlackCapture<false, Mode, false>((char)(s & 7), (char)(s >> 3)))
            best = TCapture{ValueOf(p), (char)s};
    }
    return best;
}

// NoKing is handed on to CouldBlackCapture, and Safe additionally demands a capture that does not
// allow White a mate in one.
template <char Reserved, bool NoKing, bool Safe>
bool TChessboard::CanBlackCaptureIfMove(char square, const TMove& move) const
{
    static_assert(Reserved == 0, "only the plain form exists");
    THypotheticalMove played(*this, move);
    TChessboard& b = played.Board();
    // The black king's check state afresh from White's attackers, pinned ones included.
    unsigned char list[32];
    const TPos k = b.m_posBlackKing;
    const int n = b.IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        k.x, k.y, list);
    // A pinned white piece still gives check, so it counts here. The mask strips the flag bits
    // from the list entry and leaves the square; two or more attackers become 64, the double
    // check. The field is set before the capture tests that follow on this board.
    b.m_chBlackKingChecker = n == 0 ? NO_SQUARE : (n == 1 ? (unsigned char)(list[0] & 63) : 64);
    const char f = (char)((unsigned char)square & 7), r = (char)((unsigned char)square >> 3);
    if (!b.CouldBlackCapture<false, 0, NoKing>(f, r)) return false;
    if constexpr (Safe) return b.CanBlackCaptureWithoutImmediateMate<true>(f, r);
    return true;
}

template <bool Reserved, char Mode, bool NearKing>
TCapture TChessboard::CanBlackCaptureIfMove(TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CanBlackCapture<Reserved, Mode, NearKing>();
}

template <bool Reserved>
bool TChessboard::CanBlackCaptureWithoutImmediateMate(char file, char rank) const
{
    static_assert(Reserved, "only the form that asks for a mate in one exists");
    // White to move: in check only a black attacker is asked for, else White passes.
    TChessboard local;
    // The local board is declared outside the branch because node may refer to it until the last
    // move has been tried.
    const TChessboard* node = this;
    if (IsWhiteToMove()) {
        // A side in check cannot pass, so no null move is made here and the mate question is not
        // asked.
        if (m_chWhiteKingChecker != NO_SQUARE) {
            unsigned char list[1];
            return IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                       file, rank, list) != 0;
        }
        node = PushWhiteNullMove(*this, local);
    }
    // Black's legal moves to the square, each made on the next slot.
    TMove moves[64];
    const int n = node->FindMoves4BlackOnSquare(moves, (signed char)Sq(file, rank));
    for (int i = 0; i < n; ++i) {
        TChessboard childLocal;
        TChessboard* child;
        // A negative result accepts the capture without a mate search, and zero skips the move;
        // the child is read only after a positive one. With no move to the square at all the
        // answer is false.
        const signed char made = TryBlackMove(*node, moves[i], childLocal, child);
        if (made < 0) return true;
        if (made > 0 && !child->FindMoveThatMates<0, 0, true>()) return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::CanBlackKingCapture() const
{
    static_assert(Reserved, "only the plain form exists");
    TLiftedByte lifted(*this, BlackKingSquare());
    // Stops at the first figure that can be taken. Unlike GetMaxValueCapturableByBlackKing, a
    // white pawn next to the king does not count.
    return ForEachBlackKingNeighbour(*this, [&](int s) {
        return IsWhiteFigure(m_arBoard[s]) &&
               !IsSquareAttackedByWhite_DontUsePositions<true>((char)(s & 7), (char)(s >> 3));
    });
}

template <bool Reserved>
bool TChessboard::CanBlackKingCaptureIfMove(TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CanBlackKingCapture<Reserved>();
}

// The template bodies are in this source file, so other sources can link only against the
// combinations instantiated here; a new combination needs its own line.
template TCapture TChessboard::CanBlackCapture<true, 0, false>() const;
template TCapture TChessboard::CanBlackCapture<true, 2, false>() const;
template TCapture TChessboard::CanBlackCapture<true, 2, true>() const;
template bool TChessboard::CanBlackCaptureIfMove<0, false, false>(char, const TMove&) const;
template bool TChessboard::CanBlackCaptureIfMove<0, true, false>(char, const TMove&) const;
template bool TChessboard::CanBlackCaptureIfMove<0, false, true>(char, const TMove&) const;
template TCapture TChessboard::CanBlackCaptureIfMove<true, 2, false>(TMove) const;
template TCapture TChessboard::CanBlackCaptureIfMove<true, 2, true>(TMove) const;
template bool TChessboard::CanBlackCaptureWithoutImmediateMate<true>(char, char) const;
template bool TChessboard::CanBlackKingCapture<true>() const;
template bool TChessboard::CanBlackKingCaptureIfMove<true>(TMove) const;
