// Captures on one square: the quick white list that feeds the collection of candidate moves
// (each candidate is later made by the move maker, which refuses an illegal one) and the
// careful lists, one legal capture per attacker, used to play out exchanges on a square.
#include "chess/board/core/chessboard.h"

#include "chess/board/movegen/square_moves_impl.h"

namespace {

using namespace square_moves;
using board_lines::KnightDistance;

// Rays scanned from the target for white line pieces: diagonals up-right, down-right,
// down-left, up-left, then lines right, left, up, down.
constexpr int kDiagonalFile[4] = {1, 1, -1, -1};
constexpr int kDiagonalRank[4] = {1, -1, -1, 1};
constexpr int kLineFile[4] = {1, -1, 0, 0};
constexpr int kLineRank[4] = {0, 0, 1, -1};

// The white figure of the list on sq, when it reaches t along one of its lines.
unsigned char ListedCapture(const unsigned char* board, int sq, int t, bool diagonal, bool straight,
                            TMove* out)
{
    if (!ReachesAlong(board, sq, t, diagonal, straight)) return 0;
    Write(*out, sq, t);
    return 1;
}

// The capture lists by the attackers of the side: the check gate, then one capture per
// attacker in the attacker list's order.
template <bool White, TChessboard::EInclKing InclKing>
unsigned char CapturesByAttackers(const TChessboard& b, int t, TMove* out)
{
    using B = TChessboard;
    // In check only the checker may be taken, or a piece next to the king by the king.
    if (CheckerOf<White>(b) != NO_SQUARE && CheckerOf<White>(b) != t)
        return InclKing ? KingStep<White, true>(b, t, out) : 0;

    // The attackers, pieces pinned for the capture left out.
    const char f = (char)(t & 7), r = (char)(t >> 3);
    unsigned char from[32];
    const unsigned char count =
        White ? b.IsSquareAttackedByWhite3<InclKing, B::EXCL_PINNED, B::ALL_ATTACKERS,
                                           B::EXCL_BATTERIES>(f, r, from)
              : b.IsSquareAttackedByBlack3<InclKing, B::EXCL_PINNED, B::ALL_ATTACKERS,
                                           B::EXCL_BATTERIES>(f, r, from);

    // Every listed attacker (the list has already left out the pieces pinned for this
    // capture; the move maker refuses a king's capture of a defended piece); a pawn onto the
    // last rank as a knight.
    const bool lastRank = White ? t >= 56 : t <= 7;
    unsigned char n = 0;
    for (int i = 0; i < count; ++i) {
        const int s = from[i] & B::ATTACKER_SQUARE;
        const bool pawn = (b.m_arBoard[s] & PT_MASK) == PT_PAWN;
        Write(out[n++], s, t, lastRank && pawn ? PT_KNIGHT : 0);
    }
    return n;
}

}  // namespace

template <bool Reserved, bool UseList>
unsigned char TChessboard::FindCaptureMoves4White(TMove* out, char square) const
{
    const int t = square;
    const unsigned char* board = m_arBoard;
    const int file = t & 7;
    unsigned char n = 0;
    // Pawns: captures from t - 9, then t - 7; en passant of a pawn that has just made its
    // double step onto t, written to the square behind it. At the search's root no move leads
    // to the node, so the problem's en-passant square tells that the pawn has just stepped, as
    // it does for the move generator: asking for a parent node there would leave a legal
    // capture of that pawn out of the root's candidate lists.
    if (t >= 16 && m_arPieceCount[PC_WP]) {
        if (file > 0 && board[t - 9] == WP)
            n += WritePawnMove(out + n, t - 9, t, t >= 56, kPromotionsQNRB);
        if (file < 7 && board[t - 7] == WP)
            n += WritePawnMove(out + n, t - 7, t, t >= 56, kPromotionsQNRB);
        if ((t >> 3) == 4 && HasBlackPawnJustDoubleStepped((unsigned char)t)) {
            if (file > 0 && board[t - 1] == WP) Write(out[n++], t - 1, t + 8);
            if (file < 7 && board[t + 1] == WP) Write(out[n++], t + 1, t + 8);
        }
    }
    // Knights.
    if (const int knights = m_arPieceCount[PC_WN]) {
        if (UseList) {
            for (int i = 0; i < knights && i < 2; ++i) {
                const int s = m_arWhiteFigureSquares[WFS_KNIGHT + i];
                if (s != NO_SQUARE && KnightDistance(s, t)) Write(out[n++], s, t);
            }
        } else {
            const signed char* diffs = KnightDiffs(t);
            for (int i = 0, len = KnightJumpCount(t); i < len; ++i)
                if (board[t + diffs[i]] == WN) Write(out[n++], t + diffs[i], t);
        }
    }
    // Line pieces: the queen, the rooks, the bishops of the list, or the rays from t.
    const int queens = m_arPieceCount[PC_WQ];
    if (UseList) {
        if (queens)
            n += ListedCapture(board, m_arWhiteFigureSquares[WFS_QUEEN], t, true, true, out + n);
        for (int i = 0; i < m_arPieceCount[PC_WR] && i < 2; ++i)
            n +=
                ListedCapture(board, m_arWhiteFigureSquares[WFS_ROOK + i], t, false, true, out + n);
        for (int i = 0; i < m_arPieceCount[PC_WB] && i < 2; ++i)
            n += ListedCapture(board, m_arWhiteFigureSquares[WFS_BISHOP + i], t, true, false,
                               out + n);
    } else {
        if (queens + m_arPieceCount[PC_WB])
            n += ScanRays<true, false>(*this, t, kDiagonalFile, kDiagonalRank, WB, out + n);
        if (queens + m_arPieceCount[PC_WR])
            n += ScanRays<true, false>(*this, t, kLineFile, kLineRank, WR, out + n);
    }
    // The king, last.
    n += KingStep<true, false>(*this, t, out + n);
    return n;
}

unsigned char TChessboard::FindMovesThatCaptureInBKNeighborhood(TMove* out) const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    unsigned char n = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r) || !(m_arBoard[Sq(f, r)] & BLACK)) continue;
            n += m_bWhiteFigureSquaresValid
                     ? FindCaptureMoves4White<false, true>(out + n, Sq(f, r))
                     : FindCaptureMoves4White<false, false>(out + n, Sq(f, r));
        }
    }
    return n;
}

template <TChessboard::EInclKing InclKing>
unsigned char TChessboard::FindCaptureMoves4WhiteOn(char t, TMove* out) const
{
    return CapturesByAttackers<true, InclKing>(*this, t, out);
}

template <TChessboard::EInclKing InclKing>
unsigned char TChessboard::FindCaptureMoves4BlackOn(char t, TMove* out) const
{
    return CapturesByAttackers<false, InclKing>(*this, t, out);
}

template unsigned char TChessboard::FindCaptureMoves4White<false, false>(TMove*, char) const;
template unsigned char TChessboard::FindCaptureMoves4White<false, true>(TMove*, char) const;
template unsigned char TChessboard::FindCaptureMoves4White<true, false>(TMove*, char) const;
template unsigned char TChessboard::FindCaptureMoves4White<true, true>(TMove*, char) const;
template unsigned char TChessboard::FindCaptureMoves4WhiteOn<TChessboard::INCL_KING>(char,
                                                                                     TMove*) const;
template unsigned char TChessboard::FindCaptureMoves4WhiteOn<TChessboard::EXCL_KING>(char,
                                                                                     TMove*) const;
template unsigned char TChessboard::FindCaptureMoves4BlackOn<TChessboard::EXCL_KING>(char,
                                                                                     TMove*) const;
