// Short-mate probes on altered positions: would White mate quickly if a piece were taken off,
// shifted or moved, if Black passed, or after a capture on a given square? Each probe alters
// a private copy of the node (never the node itself, which other tests of the caller may be
// reading) and asks one of the short-mate finders.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace mate_search;

namespace {

// Whether emptying `square` would open a line from a line piece of `colour` onto the king on
// `king`: the square in line with the king, nothing between, and the first piece beyond it a
// piece of that colour moving along that line.
bool EmptyingOpensLine(const TChessboard& node, int square, int king, unsigned char colour)
{
    return board_lines::Aligned(square, king) && board_lines::EmptyBetween(node.m_arBoard, square, king) &&
           board_lines::LinePieceBeyond(node.m_arBoard, king, square, colour) >= 0;
}

// White to move: a mate within at most three plies (mate in one, or mate in two on the node or
// on a copy cut to three plies).
bool ShortMate(const TChessboard& node)
{
    return short_mates::MateInTwoWithinThreePlies(node);
}

// Black to move: whether White, after a black pass, mates within three plies.
bool ShortMateAfterBlackPass(const TChessboard& node)
{
    if (node.m_nPliesLeft < 2) return false;
    TChessboard local;
    return ShortMate(*BlackPassOn(node, local));
}

}  // namespace

template <unsigned char Reserved1, unsigned char Reserved2, unsigned char Reserved3>
signed char TChessboard::FindMoveThatMatesInTwoMoves_IfTakeOff(signed char square) const
{
    static_assert(Reserved1 == 0 && Reserved2 == 0 && Reserved3 == 0, "the only form");
    if (m_chBlackKingChecker != NO_SQUARE) return -1;
    const unsigned char piece = m_arBoard[(unsigned char)square];
    if ((piece & PT_MASK) == PT_KING) return -1;
    // Taking the piece off would give check.
    if (EmptyingOpensLine(*this, square, BlackKingSquare(), WHITE)) return -1;
    // Taking it off would expose the white king.
    if (EmptyingOpensLine(*this, square, WhiteKingSquare(), BLACK)) return 0;
    // The short mate without the piece, with no heuristic restricting White. The derived
    // fields are rebuilt: the piece may have been the checker of the white king.
    TChessboard altered = *this;
    if (piece) altered.TakePieceOff(square, piece);
    altered.m_nSpecialHeuristics = 0;
    altered.m_nHeuristicsParams = 0;
    if (!altered.FillKingInfo<false, false>(false)) return 0;
    return ShortMate(altered) ? 1 : 0;
}

template <unsigned char Reserved1, unsigned char Reserved2, unsigned char Reserved3>
bool TChessboard::FindMoveThatMatesInTwoMovesAfterFakeBlackMove() const
{
    static_assert(Reserved1 == 0 && Reserved2 == 0 && Reserved3 == 0, "the only form");
    if (m_chBlackKingChecker != NO_SQUARE) return false;
    return ShortMateAfterBlackPass(*this);
}

signed char TChessboard::FindMoveThatMatesIfShift(signed char from, signed char to) const
{
    const unsigned char piece = m_arBoard[(unsigned char)from], target = m_arBoard[(unsigned char)to];
    // A king taken off the board is no position to ask about.
    if ((target & PT_MASK) == PT_KING && from != to) return -1;
    TChessboard shifted = *this;
    if (from != to && piece) {
        if (target) shifted.TakePieceOff(to, target);
        shifted.TakePieceOff(from, piece);
        shifted.RestorePiece(to, piece);
    }
    const TPos wk = shifted.m_posWhiteKing, bk = shifted.m_posBlackKing;
    if (shifted.IsSquareAttackedByBlack<false>((char)wk.x, (char)wk.y) ||
        shifted.IsSquareAttackedByWhite<true>((char)bk.x, (char)bk.y))
        return -1;
    // Neither king is attacked now, whatever the check states said before the shift.
    shifted.m_chWhiteKingChecker = NO_SQUARE;
    shifted.m_chBlackKingChecker = NO_SQUARE;
    return (signed char)shifted.FindMoveThatMates<0, 0, true>();
}

template <unsigned char Reserved1, bool Reserved2>
bool TChessboard::IsQuickMateAfterBlackCaptureOn(signed char square) const
{
    static_assert(Reserved1 == 3 && Reserved2, "the only form");
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = FindMoves4BlackOn<true, false>(square, moves);
    return SweepBlackReplies(*this, moves, n, [](TChessboard& next, int) {
               // White answers by a mate in one, else a mate in two, else a mate in three.
               if (next.FindMoveThatMates<0, 0, true>()) return false;
               if (next.m_nPliesLeft > 1 && ShortMate(next)) return false;
               return !next.FindMoveThatMatesInThreeMoves<true>();
           }) == TReplySweep::Exhausted;
}

template <bool Reserved1, bool Reserved2>
bool TChessboard::IsShortMateAfterCaptureOn(signed char square) const
{
    static_assert(Reserved1 && Reserved2, "the only form");
    if (m_nPliesLeft < 2) return false;
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = FindMoves4WhiteOn<true, false>(square, moves);
    const char file = (char)(square & 7), rank = (char)(square >> 3);
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* after = WhiteMoveOnCopy(*this, moves[i], local);
        if (!after) continue;
        if (after->m_chBlackKingChecker == NO_SQUARE) {
            TChessboard passLocal;
            if (!BlackPassOn(*after, passLocal)->FindMoveThatMates<0, 0, true>()) continue;
        }
        if (after->CouldBlackCapture<false, 0, false>(file, rank)) continue;
        if (after->IsImmediateMateAfterAnyDefence()) return true;
    }
    return false;
}

bool TChessboard::IsFastMateAfterPieceMoved(signed char fromFile, signed char fromRank, signed char toFile,
                                            signed char toRank) const
{
    // The probe runs on a copy; the node stays as it is.
    TChessboard moved = *this;
    const char from = (char)(fromRank * 8 + fromFile), to = (char)(toRank * 8 + toFile);
    if (from != to) {
        const unsigned char piece = moved.m_arBoard[(unsigned char)from];
        const unsigned char target = moved.m_arBoard[(unsigned char)to];
        if (piece) moved.TakePieceOff(from, piece);
        if (target) moved.TakePieceOff(to, target);
        if (piece) moved.RestorePiece(to, piece);
        // A new position: it starts without the node's heuristics and state marks.
        if (!moved.FillKingInfo<false, false>(true) || moved.m_chBlackKingChecker != NO_SQUARE) return false;
        moved.m_nHeuristicsParams = moved.CalcHeuristicsParams<false>();
    }
    // The moved piece checks the white king and White can take it safely.
    if (moved.m_chWhiteKingChecker == (unsigned char)to && moved.CanWhiteCaptureSafely<false>((char)toFile, (char)toRank)) {
        if (moved.IsWhiteToMove()) return moved.FindMoveThatMatesInThreeMoves<false>();
        if (moved.m_nPliesLeft < 2) return false;
        TChessboard local;
        return BlackPassOn(moved, local)->FindMoveThatMatesInThreeMoves<false>();
    }
    if (!moved.IsWhiteToMove()) return moved.FindMoveThatMatesInTwoMovesAfterFakeBlackMove<0, 0, 0>();
    return ShortMate(moved);
}

template <bool Reserved1, bool Reserved2>
bool TChessboard::FindMoveThatMatesInFourMovesAfterSafeCapture() const
{
    static_assert(!Reserved1 && Reserved2, "the only form");
    // White's captures, piece by piece from a1 upwards.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteCaptures(*this, moves);
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* after = WhiteMoveOnCopy(*this, moves[i], local);
        if (!after) continue;
        if (after->CouldBlackCapture<false, 0, false>((char)(moves[i].to & 7), (char)(moves[i].to >> 3))) continue;
        if (!after->FindMoveThatMatesInFourMovesAfterAnyDefence<false>()) continue;
        if (m_pStack) {
            TMove capture = moves[i];
            capture.promotion &= 0x1F;
            GetThreadInfo().m_quickMateMove = capture;
        }
        return true;
    }
    return false;
}

template signed char TChessboard::FindMoveThatMatesInTwoMoves_IfTakeOff<0, 0, 0>(signed char) const;
template bool TChessboard::FindMoveThatMatesInTwoMovesAfterFakeBlackMove<0, 0, 0>() const;
template bool TChessboard::IsQuickMateAfterBlackCaptureOn<3, true>(signed char) const;
template bool TChessboard::IsShortMateAfterCaptureOn<true, true>(signed char) const;
template bool TChessboard::FindMoveThatMatesInFourMovesAfterSafeCapture<false, true>() const;
