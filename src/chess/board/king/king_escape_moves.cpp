// The black king's room after a move: a flight square or an approach after a move tried in
// place, its lines of freedom, whether it keeps a move after every white move, whether it
// must step towards the edge, and whether White's checks can drive it onto a square.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"

// The king's square is read from the board after the move, so a move by the king itself is judged
// from its new square.
bool TChessboard::AnyFreeAroundBlackKingIfMove(TMove move) const
{
    THypotheticalMove played(*this, move);
    const TChessboard& b = played.Board();
    return b.AnyFreeAround<true, true>((unsigned char)b.m_posBlackKing.x,
                                       (unsigned char)b.m_posBlackKing.y) != 0;
}

// Works on the position after the move. A king already on or beside the square passes with no
// attack test, and one three or more steps away fails. At distance exactly 2, as from 60 to 44,
// one usable square in between is enough; whether the target itself is attacked is not asked.
template <bool RoomNeeded>
bool TChessboard::CanBlackKingApproachIfMove(char square, TMove move) const
{
    static_assert(!RoomNeeded, "only the plain form exists");
    THypotheticalMove played(*this, move);
    const TChessboard& b = played.Board();
    const int x = (unsigned char)square, king = b.BlackKingSquare();
    const int d = KingDistance(x, king);
    if (d <= 1) return true;
    if (d > 2) return false;
    TCustomSetOfSquares<23> between{};
    GetSquaresInBetween((unsigned char)x, (unsigned char)king, between);
    for (int i = 0; i < between.Size(); ++i) {
        const int q = between[i];
        if (b.m_arBoard[q] & BLACK) continue;
        // The king comes off the board for the attack test, since it would otherwise shield the
        // squares behind it from a white line piece.
        TLiftedByte lifted(b, king);
        if (!b.IsSquareAttackedByWhite_DontUsePositions<true>((char)(q & 7), (char)(q >> 3))) return true;
    }
    return false;
}

// Counts the distinct files and ranks among the squares the king can reach and returns the smaller
// count. Squares 52, 53 and 61 cover files 4 and 5 and ranks 6 and 7, giving 2; squares 4, 12 and
// 20 lie on one file and give 1 however long the corridor. An empty set gives 0.
unsigned char TChessboard::GetLinesOfFreedomOfBlackKingIfMove(char from, char to) const
{
    // A pawn reaching the first or last rank becomes a queen, and the move made says so.
    const int f = (unsigned char)from, t = (unsigned char)to;
    const bool promotes = (m_arBoard[f] & PT_MASK) == PT_PAWN && ((t >> 3) == 0 || (t >> 3) == 7);
    THypotheticalMove played(
        *this, TMove{(unsigned char)f, (unsigned char)t, (unsigned char)(promotes ? PT_QUEEN : 0), 0});
    TCustomSetOfSquares<64> reach{};
    played.Board().GetFreeSquaresForBlackKing(reach);
    bool files[8] = {}, ranks[8] = {};
    int nf = 0, nr = 0;
    for (int i = 0; i < reach.Size(); ++i) {
        const int s = reach[i];
        if (!files[s & 7]) files[s & 7] = true, ++nf;
        if (!ranks[s >> 3]) ranks[s >> 3] = true, ++nr;
    }
    return (unsigned char)(nf < nr ? nf : nr);
}

// Searches for a counterexample: one picked white move is enough to turn the answer to false.
template <bool SkipEnPriseMoves>
bool TChessboard::CanBlackKingMoveAfterAnyWhiteMove() const
{
    static_assert(SkipEnPriseMoves, "only the plain form exists");
    TMove moves[kSideMoves];
    const int n = WhiteMovesForReplies(*this, moves);
    // A white move after which the black king is stuck and no white piece hangs answers no.
    return !AnyWhiteMovePicked(*this, moves, n, [](TChessboard& child, int) {
        // A free square alone is not enough; the king must also have a move that passes the
        // immediate mate test, which runs only when the first test succeeds.
        const bool kingMoves = child.GetFreeAroundBlackKing(nullptr) &&
                               child.CanBlackPieceMoveWithoutImmediateMate<false, true, 0, false, 0>(
                                   (char)child.BlackKingSquare(), false);
        return !kingMoves && !child.IsWhiteEnPrise(true);
    });
}

template <bool ByMaterialLoss>
bool TChessboard::BlackKingMustStepToEdge() const
{
    static_assert(ByMaterialLoss, "only the plain form exists");
    TMove moves[kSideMoves];
    const int n = BlackMovesForReplies(*this, moves);
    const int king = BlackKingSquare();
    // Every other legal move (a king step towards the edge is not asked about) must be a quiet
    // one that leaves Black a figure White can take safely.
    const auto towardsEdge = [&](int i) {
        // An entry whose from and to are equal is no step. The comparison is strict, so a king
        // move that keeps its distance from the edge is still swept with the other replies.
        const TMove& move = moves[i];
        return move.from == king && move.from != move.to &&
               g_arDistFromEdge64[move.to] < g_arDistFromEdge64[move.from];
    };
    const auto fails = [&](TChessboard& child, int i) {
        const TMove& move = moves[i];
        // The target is looked up on this board, because on the child the moved piece already
        // stands there.
        return (move.to != move.from && m_arBoard[move.to]) ||
               (!child.m_arPieceCount[PC_BQ] && !child.m_arPieceCount[PC_BR] &&
                !child.m_arPieceCount[PC_BB] && !child.m_arPieceCount[PC_BN]) ||
               !child.CanWhiteCaptureSafely<true, true, 2>();
    };
    return SweepBlackReplies(*this, moves, n, fails, [&](int i) { return !towardsEdge(i); }) ==
           TReplySweep::Exhausted;
}

template <bool InclQuietMoves>
bool TChessboard::CanBlackKingBeForcedToGoTo(char square) const
{
    static_assert(!InclQuietMoves, "only the plain form exists");
    if (m_nPliesLeft <= 1) return false;
    // White's checks, piece by piece from a1.
    TMove checks[kSideMoves];
    // The finder returns the end of what it wrote, so the difference is the number of checks.
    const int n = (int)(FindWhiteMovesThatCheck(checks) - checks);
    return AnyWhiteMovePicked(*this, checks, n, [&](TChessboard& child, int) {
        const unsigned char checker = child.m_chBlackKingChecker;
        // Only a value below 64 names a square, so the capture question is guarded. A check whose
        // giver Black could take forces nothing.
        if (checker < 64 &&
            child.CouldBlackCapture<false, 0, false>((char)(checker & 7), (char)(checker >> 3)))
            return false;
        TMove defence{};
        // Two or more settles this check as a success and 0 as a failure. With 1, the single
        // defence is played and the question is asked again from the resulting position.
        const unsigned char r = child.IsSingleDefence<0, 0, true>(defence, (signed char)square);
        if (r >= 2) return true;
        if (r == 0) return false;
        TChessboard nextLocal;
        TChessboard* next = child.MakeChildCopy(nextLocal);
        // The order matters: the defence has to succeed before the new position is examined, and a
        // repetition ends the line before the recursion goes deeper.
        return next->MakeBlackMove<0, false, false>(defence, false) > 0 &&
               !next->CheckPositionRepetition() &&
               next->CanBlackKingBeForcedToGoTo<InclQuietMoves>(square);
    });
}

// Compares each new free square with those found so far and stops at the first pair two or more
// king steps apart. With the king on 4, squares 3 and 5 qualify, while 3 and 11 touch and do not.
bool TChessboard::TwoNonAdjacentSquaresFreeAroundBlackKing() const
{
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    TLiftedByte lifted(*this, king);
    int found[8], n = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = kf + dx, y = kr + dy;
            if ((!dx && !dy) || !OnBoard(x, y) || (m_arBoard[Sq(x, y)] & BLACK)) continue;
            if (IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y)) continue;
            const int s = Sq(x, y);
            for (int i = 0; i < n; ++i)
                if (KingDistance(found[i], s) >= 2) return true;
            found[n++] = s;
        }
    }
    return false;
}

bool TChessboard::TwoNonAdjacentSquaresFreeAroundBlackKingIfMove(TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().TwoNonAdjacentSquaresFreeAroundBlackKing();
}

// Tries each square the piece can approach, looking for one where the black king has a free square
// and the moved piece can be taken by the enemy but not retaken by its own side. The start square
// must be occupied, as an empty one would be handled as white.
bool TChessboard::AnyFreeAroundBlackKingAfterPureEnPriseBy(char square) const
{
    if (m_chWhiteKingChecker != NO_SQUARE || m_chBlackKingChecker != NO_SQUARE) return false;
    const int x = (unsigned char)square;
    const bool black = (m_arBoard[x] & BLACK) != 0;
    TCustomSetOfSquares<23> targets;
    GetSquaresApproachableBy<true>(square, targets);
    for (int i = 0; i < targets.Size(); ++i) {
        const int t = targets[i];
        const TMove move{(unsigned char)x, (unsigned char)t, 0, 0};
        if (!AnyFreeAroundBlackKingIfMove(move)) continue;
        const bool white = CouldWhiteCaptureIfMove((char)t, move);
        const bool blackTakes = CouldBlackCaptureIfMove<false, 0, false>((char)t, move);
        // The two capture results swap roles with the colour. For a black piece, white true and
        // blackTakes false succeeds; if both are true the piece is covered and the search goes on.
        if (black ? white && !blackTakes : blackTakes && !white) return true;
    }
    return false;
}

// The template bodies live in this source file, so a form used from another one has to be
// instantiated here.
template bool TChessboard::CanBlackKingApproachIfMove<false>(char, TMove) const;
template bool TChessboard::CanBlackKingMoveAfterAnyWhiteMove<true>() const;
template bool TChessboard::BlackKingMustStepToEdge<true>() const;
template bool TChessboard::CanBlackKingBeForcedToGoTo<false>(char) const;
