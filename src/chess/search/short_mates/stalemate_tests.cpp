// Stalemate tests: whether some White move stalemates Black, and whether a given White move
// does. The first makes its candidates on copies, the second plays its move on the node and
// copies the node back; the node is left as it was.
#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"

using namespace mate_search;

namespace {

// Whether Black has no move in the position after White's move: not in check, no legal move,
// and no pass of one-colour play.
bool BlackStalemated(const TChessboard& after)
{
    if (after.m_chBlackKingChecker != NO_SQUARE || (after.m_byFlags & 3)) return false;
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateBlackMoves(after, moves);
    return after.FilterOutIllegalBlackMoves<false>(moves, n) == 0;
}

// Whether one of the listed White moves, made on a copy, stalemates Black without check.
bool AnyMoveStalemates(const TChessboard& node, const TMove* moves, unsigned count)
{
    return AnyWhiteMovePicked<1, false, true>(
        node, moves, (int)count, [](TChessboard& child, int) { return BlackStalemated(child); });
}

}  // namespace

unsigned char TChessboard::GetAllBlackFiguresThatAreNotPinnedOrBlocked(TCustomSetOfSquares<23>& set) const
{
    for (unsigned char s = 0; s < 64; ++s)
        if ((m_arBoard[s] & BLACK) && m_arBoard[s] != BK && set.Size() < 23) set.Insert(s);
    int kept = 0;
    for (int i = 0; i < set.Size(); ++i) {
        const unsigned char s = set[i];
        const char f = (char)(s & 7), r = (char)(s >> 3);
        if (IsBlackFigureAbsolutelyPinned(f, r) || IsBlackFigureAbsolutelyBlocked<false>(f, r)) continue;
        set.m_arSquares[kept++] = s;
    }
    set.m_nCount = (unsigned char)kept;
    return set.m_nCount;
}

bool TChessboard::IsStaleMateAfterOneOfWhiteMoves() const
{
    // Black's figures, and its pieces that can move at all.
    const unsigned figures = m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] +
                             m_arPieceCount[PC_BB] + m_arPieceCount[PC_BN];
    TCustomSetOfSquares<23> mobile;
    mobile.Clear();
    if (figures) GetAllBlackFiguresThatAreNotPinnedOrBlocked(mobile);
    // The candidates: every move when nothing of Black's can move but the king, the
    // captures of a lone mobile figure, or every capture.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned count = 0;
    if (!figures || !mobile.Size()) {
        count = GenerateWhiteMoves(*this, moves);
        return AnyMoveStalemates(*this, moves, count);
    }
    if (figures == 1) {
        count = m_bWhiteFigureSquaresValid ? FindCaptureMoves4White<false, true>(moves, (char)mobile[0])
                                           : FindCaptureMoves4White<false, false>(moves, (char)mobile[0]);
    } else {
        for (unsigned char s = 0; s < 64 && count < 200; ++s)
            if (m_arBoard[s] & WHITE) count += FindMoves4WhiteByIndex<true, false>(s, moves + count);
    }
    if (AnyMoveStalemates(*this, moves, count)) return true;
    // The moves that pin a mobile piece against the black king, along a line it cannot
    // move on.
    const int bk = BlackKingSquare();
    const bool rookLines = m_arPieceCount[PC_WQ] || m_arPieceCount[PC_WR];
    const bool bishopLines = m_arPieceCount[PC_WQ] || m_arPieceCount[PC_WB];
    count = 0;
    for (int i = 0; i < mobile.Size() && count < 200; ++i) {
        const int s = mobile[i];
        const unsigned char kind = m_arBoard[s] & PT_MASK;
        const int df = std::abs((s & 7) - (bk & 7)), dr = std::abs((s >> 3) - (bk >> 3));
        const bool straight = df == 0 || dr == 0, diagonal = df == dr;
        const bool pinnable = (straight && kind != PT_ROOK && kind != PT_QUEEN && rookLines) ||
                              (diagonal && kind != PT_BISHOP && kind != PT_QUEEN && bishopLines);
        if (!pinnable) continue;
        const signed char f = (signed char)(s & 7), r = (signed char)(s >> 3);
        count += m_bWhiteFigureSquaresValid ? FindMovesThatPinBlackFigure<true>(moves + count, f, r)
                                            : FindMovesThatPinBlackFigure<false>(moves + count, f, r);
    }
    return AnyMoveStalemates(*this, moves, count);
}

bool TChessboard::IsStaleMateIfMove(TMove move) const
{
    // The move is played on the node itself, piece by piece (a promotion without a piece makes
    // a queen), and the node is copied back when the question is answered. No move maker makes
    // it: the question is what the move leaves Black, and the move maker's search rules (which
    // moves the search tries, and the flags and heuristics it updates on the way) do not bear
    // on that.
    // A node of one-colour play stalemates nothing: there Black may pass, and the pass is a
    // move like any other for the search that asks.
    if (m_byFlags & 3) return false;
    const THypotheticalMove played(*this, move);
    const TChessboard& after = played.Board();
    // A move that leaves the white king attacked cannot be played: it stalemates nothing.
    if (after.IsSquareAttackedByBlack<true>(after.m_posWhiteKing.x, after.m_posWhiteKing.y))
        return false;
    if (after.m_chBlackKingChecker != NO_SQUARE) return false;
    if (after.AnyFreeAround<true, true>((unsigned char)after.m_posBlackKing.x,
                                        (unsigned char)after.m_posBlackKing.y))
        return false;
    for (int s = 0; s < 64; ++s) {
        const unsigned char piece = after.m_arBoard[s];
        if (!(piece & BLACK)) continue;
        const unsigned char kind = piece & PT_MASK;
        if (kind == PT_KING) continue;
        if (kind == PT_PAWN
                ? after.CanBlackPawnMove((char)s)
                : after.CanBlackFigureMove<true, false, false>((char)(s & 7), (char)(s >> 3)))
            return false;
    }
    return true;
}
