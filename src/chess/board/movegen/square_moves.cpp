// The moves of one side onto one square: who can take the piece that just moved, block a
// line or reach a promotion square, asked without generating every move of the side.
#include "chess/board/core/chessboard.h"

#include "chess/board/movegen/square_moves_impl.h"

namespace {

using namespace square_moves;

// Rays scanned from the target for line pieces: diagonals down-left, up-left, down-right,
// up-right, then lines left, right, down, up.
constexpr int kDiagonalFile[4] = {-1, -1, 1, 1};
constexpr int kDiagonalRank[4] = {-1, 1, -1, 1};
constexpr int kLineFile[4] = {-1, 1, 0, 0};
constexpr int kLineRank[4] = {0, 0, -1, 1};

template <bool White>
int CountOf(const TChessboard& b, int whiteIndex)
{
    return b.m_arPieceCount[whiteIndex + (White ? 0 : 1)];
}

// A white line piece of the figure list on sq that reaches t along a line it moves on.
template <bool Legal>
unsigned char ListedLinePiece(const TChessboard& b, int sq, int t, bool diagonal, bool straight,
                              TMove* out)
{
    if (!ReachesAlong(b.m_arBoard, sq, t, diagonal, straight)) return 0;
    if (Legal && PinnedFor<true>(b, sq, t)) return 0;
    Write(*out, sq, t);
    return 1;
}

// White's line pieces from the figure list: the queen, the bishops, the rooks.
template <bool Legal>
unsigned char ListedLinePieces(const TChessboard& b, int t, TMove* out)
{
    using B = TChessboard;
    const unsigned char* slots = b.m_arWhiteFigureSquares;
    unsigned char n = 0;
    if (b.m_arPieceCount[B::PC_WQ])
        n += ListedLinePiece<Legal>(b, slots[B::WFS_QUEEN], t, true, true, out + n);
    for (int i = 0; i < b.m_arPieceCount[B::PC_WB] && i < 2; ++i)
        n += ListedLinePiece<Legal>(b, slots[B::WFS_BISHOP + i], t, true, false, out + n);
    for (int i = 0; i < b.m_arPieceCount[B::PC_WR] && i < 2; ++i)
        n += ListedLinePiece<Legal>(b, slots[B::WFS_ROOK + i], t, false, true, out + n);
    return n;
}

// The pawn moves of the side onto t: a push or double step onto an empty t, en passant onto
// the square behind a pawn that has just made its double step, captures of an enemy piece.
template <bool White, bool Legal>
unsigned char PawnMoves(const TChessboard& b, int t, TMove* out)
{
    const unsigned char* board = b.m_arBoard;
    const int up = White ? 8 : -8;                   // one step forward for the side
    const bool lastRank = White ? t >= 56 : t <= 7;  // t is on the promotion rank
    const int file = t & 7, rank = t >> 3;
    auto ownPawnCaptures = [&](int sq) {
        return White ? board[sq] == WP : IsBlackPawnCode(board[sq]);
    };
    auto pinned = [&](int from) { return Legal && PinnedFor<White>(b, from, t); };
    // The capturing squares, towards the a file first: t - 9 and t - 7 for White, t + 7 and
    // t + 9 for Black.
    const int fromA = t - up - 1, fromH = t - up + 1;
    unsigned char n = 0;

    const unsigned char target = board[t];
    if (target == 0) {
        const unsigned char pawn = White ? WP : BP;
        if (board[t - up] == pawn) {
            if (!pinned(t - up)) n += WritePawnMove(out + n, t - up, t, lastRank, kPromotionsQRBN);
        } else if (rank == (White ? 3 : 4) && board[t - up] == 0 && board[t - 2 * up] == pawn) {
            if (!pinned(t - 2 * up)) Write(out[n++], t - 2 * up, t);
        }
        // En passant: the enemy pawn that has just stepped from t + up to t - up.
        const int victim = t - up;
        // At the root the problem's en-passant square tells it.
        if (rank == (White ? 5 : 2) &&
            (White ? b.HasBlackPawnJustDoubleStepped((unsigned char)victim)
                   : b.HasWhitePawnJustDoubleStepped((unsigned char)victim))) {
            const char tf = (char)file, tr = (char)rank;
            for (const int from : {fromA, fromH}) {
                if ((from == fromA ? file == 0 : file == 7) || !ownPawnCaptures(from)) continue;
                const char f = (char)(from & 7), r = (char)(from >> 3);
                if (Legal &&
                    (White ? b.IsWhitePinnedIfTakeOff(f, r, tf, tr, (unsigned char)victim)
                           : b.IsBlackPinnedIfTakeOff(f, r, tf, tr, (unsigned char)victim)))
                    continue;
                Write(out[n++], from, t);
            }
        }
    } else if (target & (White ? BLACK : WHITE)) {
        for (const int from : {fromA, fromH}) {
            if ((from == fromA ? file == 0 : file == 7) || !ownPawnCaptures(from)) continue;
            if (!pinned(from)) n += WritePawnMove(out + n, from, t, lastRank, kPromotionsQRBN);
        }
    }
    return n;
}

// The moves of the side onto t, in the order knights, line pieces, pawns, king.
template <bool White, bool Legal>
unsigned char MovesOnto(const TChessboard& b, int t, TMove* out)
{
    using B = TChessboard;
    // The check gate: in double check, or when t neither takes nor blocks the checker,
    // only the king may go.
    if (OnlyKingMayGoTo<White>(b, t)) return KingStep<White, Legal>(b, t, out);

    const unsigned char* board = b.m_arBoard;
    unsigned char n = 0;
    // Knights, source squares ascending; with Legal a pinned knight stays.
    if (CountOf<White>(b, B::PC_WN)) {
        const unsigned char knight = White ? WN : BN;
        const signed char* diffs = KnightDiffs(t);
        for (int i = 0, len = KnightJumpCount(t); i < len; ++i) {
            const int s = t + diffs[i];
            if (board[s] == knight && !(Legal && KnightPinned<White>(b, s))) Write(out[n++], s, t);
        }
    }
    // Line pieces: White reads its figure list when it is valid, otherwise the rays from
    // t are scanned.
    const unsigned char colour = White ? WHITE : BLACK;
    const int queens = CountOf<White>(b, B::PC_WQ);
    if (White && b.m_bWhiteFigureSquaresValid) {
        n += ListedLinePieces<Legal>(b, t, out + n);
    } else {
        if (queens + CountOf<White>(b, B::PC_WB))
            n += ScanRays<White, Legal>(b, t, kDiagonalFile, kDiagonalRank, colour | PT_BISHOP,
                                        out + n);
        if (queens + CountOf<White>(b, B::PC_WR))
            n += ScanRays<White, Legal>(b, t, kLineFile, kLineRank, colour | PT_ROOK, out + n);
    }
    // Pawns: none reaches the two ranks behind the side's pawns. Black's pawn count leaves out
    // a pawn held by the no-advance mark, which still takes onto t, so Black asks the board.
    if ((White ? t > 15 : t <= 47) &&
        (White ? CountOf<White>(b, B::PC_WP) != 0 : b.HasAnyBlackPawn()))
        n += PawnMoves<White, Legal>(b, t, out + n);
    // The king, last.
    n += KingStep<White, Legal>(b, t, out + n);
    return n;
}

}  // namespace

template <bool Legal, bool Reserved>
unsigned char TChessboard::FindMoves4WhiteOn(signed char t, TMove* out) const
{
    return MovesOnto<true, Legal>(*this, t, out);
}

template <bool Legal, bool Reserved>
unsigned char TChessboard::FindMoves4BlackOn(signed char t, TMove* out) const
{
    return MovesOnto<false, Legal>(*this, t, out);
}

unsigned char TChessboard::FindMoves4BlackOnSquare(TMove* out, signed char t) const
{
    // The check gate.
    if (OnlyKingMayGoTo<false>(*this, t)) return KingStep<false, true>(*this, t, out);

    // The candidates: the attackers of an occupied t (the king among them when it stands
    // next to t), the pieces that can step onto an empty one (no king, no en passant).
    const char f = (char)(t & 7), r = (char)(t >> 3);
    unsigned char from[32];
    unsigned char count = 0;
    if (m_arBoard[t]) {
        count = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            f, r, from);
        for (int i = 0; i < count; ++i) from[i] &= ATTACKER_SQUARE;
    } else {
        TPos approachers[32];
        count = WhoIsSquareApproachableBy_Black<false, false, true>(f, r, approachers);
        for (int i = 0; i < count; ++i) from[i] = approachers[i].ToSquare();
    }

    // The king by the lifted-king rule, other pieces by the pin rule.
    const unsigned char king = BlackKingSquare();
    unsigned char n = 0;
    for (int i = 0; i < count; ++i) {
        const int s = from[i];
        if (s == king) {
            n += KingStep<false, true>(*this, t, out + n);
        } else if (!PinnedFor<false>(*this, s, t)) {
            const bool promotes = t <= 7 && IsBlackPawnCode(m_arBoard[s]);
            n += WritePawnMove(out + n, s, t, promotes, kPromotionsQRBN);
        }
    }
    return n;
}

template unsigned char TChessboard::FindMoves4WhiteOn<false, false>(signed char, TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteOn<true, false>(signed char, TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteOn<true, true>(signed char, TMove*) const;
template unsigned char TChessboard::FindMoves4BlackOn<false, false>(signed char, TMove*) const;
template unsigned char TChessboard::FindMoves4BlackOn<true, false>(signed char, TMove*) const;
template unsigned char TChessboard::FindMoves4BlackOn<true, true>(signed char, TMove*) const;
