// Black's captures that win material: a black figure's captures judged by kind or by whether
// White can take back, any black capture on a square, and a short search for a forced capture
// of a white piece.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether the black piece on `from`, taking on `to`, cannot be taken back there. The black
// king's capture is safe only onto a square White does not attack once the king has left its
// own: nothing can take a king back, and a covered square is no capture at all.
bool SafeBlackCapture(const TChessboard& b, int from, int to)
{
    if (b.m_arBoard[from] == BK) {
        TLiftedByte king(b, from);
        return !b.IsSquareAttackedByWhite_DontUsePositions<true>((char)(to & 7), (char)(to >> 3));
    }
    TTakenOffWithChecks lifted(b, from);
    return !b.CouldWhiteCapture((char)(to & 7), (char)(to >> 3));
}

// Whether taking the white figure on `to` with the black figure on `from` gains by kind alone:
// a bishop or knight taking a rook, queen or knight, a rook taking a queen.
bool GainsByKind(unsigned char capturer, unsigned char captured)
{
    switch (capturer) {
    case BB:
    case BN: return captured > 0x47;
    case BR: return captured == WQ;
    default: return false;
    }
}

}  // namespace

template <bool Reserved>
bool TChessboard::CanBlackFigureCaptureAdvantageously(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const unsigned char p = m_arBoard[s];
    // Only a black figure.
    if (p != BB && p != BR && p != BQ && p != BN) return false;
    auto judge = [&](int t) {
        const unsigned char q = m_arBoard[t];
        if (!(q & WHITE) || q < WB || BlackPinnedFor(*this, s, t)) return false;
        return GainsByKind(p, q) || SafeBlackCapture(*this, s, t);
    };
    // The first piece on each of its lines, or each knight jump.
    if (p == BN) {
        const signed char* diffs = KnightDiffs(s);
        for (int i = 0; i < KnightJumpCount(s); ++i)
            if (judge(s + diffs[i])) return true;
        return false;
    }
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const bool diagonal = df && dr;
            if ((diagonal && p == BR) || (!diagonal && p == BB)) continue;
            const int t = FirstOccupied(m_arBoard, f, r, df, dr);
            if (t >= 0 && judge(t)) return true;
        }
    return false;
}

template <bool Reserved>
bool TChessboard::CanBlackFigureCaptureAdvantageouslyIfMove(char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CanBlackFigureCaptureAdvantageously<Reserved>(square);
}

template <bool Reserved>
bool TChessboard::CouldBlackCaptureAdvantageously(char square) const
{
    const int t = (unsigned char)square;
    const int v = ValueOf(m_arBoard[t]);
    unsigned char list[32];
    const int n = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        (char)(t & 7), (char)(t >> 3), list);
    for (int i = 0; i < n; ++i) {
        if (list[i] >= ATTACKER_PINNED) continue;
        if (ValueOf(m_arBoard[list[i]]) < v || SafeBlackCapture(*this, list[i], t)) return true;
    }
    return false;
}

bool TChessboard::CanCaptureWhitePiece(char square, short plies) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    // The count stops the recursion only at 1: an even or non-positive count would go on
    // without end, so it answers false.
    if (plies < 1) return false;
    // At once: the king onto an undefended square, else any other black attacker.
    if (plies == 1) {
        if (KingDistance(m_posBlackKing, s) == 1 && !IsSquareAttackedByWhite<true>((char)f, (char)r))
            return true;
        if (m_chBlackKingChecker != NO_SQUARE) return false;
        unsigned char list[32];
        return IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                   (char)f, (char)r, list) != 0;
    }
    // Black's moves (the null move too when it is allowed).
    TMove moves[kSideMoves];
    const int n = BlackMovesForReplies(*this, moves);
    if (n == 0) return false;
    // A legal capture of the piece now.
    if (SweepBlackReplies(
            *this, moves, n, [](TChessboard&, int) { return true; },
            [&](int i) { return moves[i].to == s; }) != TReplySweep::Exhausted)
        return true;
    // A move after which every white reply still loses the piece.
    return SweepBlackReplies(*this, moves, n, [square, plies](TChessboard& child, int) {
               return child.CanCaptureWhitePiece_WhiteMoves(square, (short)(plies - 1));
           }) != TReplySweep::Exhausted;
}

bool TChessboard::CanCaptureWhitePiece_WhiteMoves(char square, short plies) const
{
    const int s = (unsigned char)square;
    // As in CanCaptureWhitePiece: a count that missed 1 ends here instead of recursing on.
    if (plies < 1) return false;
    // White's moves; none leaves the piece where it is.
    TMove moves[kSideMoves];
    const int n = WhiteMovesForReplies(*this, moves);
    // After every legal reply Black must still win the piece, followed when it moves.
    return !AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int i) {
        const int followed = moves[i].from == s ? moves[i].to : s;
        return !child.CanCaptureWhitePiece((char)followed, (short)(plies - 1));
    });
}

template bool TChessboard::CanBlackFigureCaptureAdvantageously<true>(char) const;
template bool TChessboard::CanBlackFigureCaptureAdvantageouslyIfMove<true>(char, TMove) const;
template bool TChessboard::CouldBlackCaptureAdvantageously<true>(char) const;
