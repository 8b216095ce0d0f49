// Whether a black move leaves its piece safe enough, and whether a white bishop, knight or
// queen attacks a square after a move.
#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

bool TChessboard::CanBlackMoveBeConsideredSafe(TMove move) const
{
    const int to = move.to;
    const char tf = (char)(to & 7), tr = (char)(to >> 3);
    // White cannot take on the target.
    if (!CouldWhiteCaptureIfMove((char)to, move)) return true;
    // The capture is worth at least the piece.
    const unsigned char mover = m_arBoard[move.from], captured = m_arBoard[to];
    if (ValueOf(captured) >= ValueOf(mover)) return true;
    // A white pawn takes it, or a heavy piece that takes little meets a white minor figure.
    if (WhitePawnAttacks(tf, tr)) return false;
    const bool heavy = (mover & PT_MASK) == PT_ROOK || (mover & PT_MASK) == PT_QUEEN;
    const bool little = !captured || (captured & PT_MASK) == PT_PAWN;
    if (heavy && little && CanWhiteMinorFigureCaptureIfMove((signed char)to, move)) return false;
    // Otherwise it must be defended there.
    return CouldBlackCaptureIfMove<false, 0, false>((char)to, move);
}

bool TChessboard::CanWhiteMinorFigureCaptureIfMove(signed char square, TMove move) const
{
    THypotheticalMove played(*this, move);
    const TChessboard& b = played.Board();
    const int s = (unsigned char)square;
    unsigned char list[32];
    const int n = b.IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        (char)(s & 7), (char)(s >> 3), list);
    for (int i = 0; i < n; ++i)
        if ((b.m_arBoard[list[i] & ATTACKER_SQUARE] & 0x54) >= 0x44) return true;
    return false;
}

namespace {

// Plays each reply on a copy in the node stack and hands the copy and the reply to `judge`
// (illegal replies skipped); a reply reaching a position White cannot win, or one `judge`
// accepts, answers true.
template <class Judge>
bool AnyReply(const TChessboard& b, Judge judge)
{
    TMove moves[kSideMoves + 1];
    const int n = BlackMovesForReplies(b, moves);
    return SweepBlackReplies(b, moves, n, [&](TChessboard& child, int i) {
               return judge(child, moves[i]);
           }) != TReplySweep::Exhausted;
}

int WhiteAttackersOf(const TChessboard& b, int s)
{
    unsigned char list[32];
    return b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                      TB::EXCL_BATTERIES>((char)(s & 7), (char)(s >> 3), list);
}

}  // namespace

template <bool Reserved>
bool TChessboard::CanBlackDefend(char square) const
{
    const int s = (unsigned char)square;
    return AnyReply(*this, [&](const TChessboard& c, const TMove& m) {
        unsigned char list[32];
        // Another piece's reply must cover the square.
        if (m.from != s)
            return c.IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH,
                                              EXCL_BATTERIES>((char)(s & 7), (char)(s >> 3),
                                                              list) != 0;
        const int d = m.to;
        const char df = (char)(d & 7), dr = (char)(d >> 3);
        const unsigned char check = c.m_chWhiteKingChecker;
        // A discovered check: only a square next to the white king that Black holds.
        if (check != NO_SQUARE && check != d) {
            if (KingDistance(c.m_posWhiteKing, d) != 1) return false;
            TLiftedByte king(c, c.WhiteKingSquare());
            return c.IsSquareAttackedByBlack<true>(df, dr);
        }
        // The piece itself moved: defended on an attacked square, or next to its king against
        // a single attacker.
        const int e = WhiteAttackersOf(c, d), k = KingDistance(c.m_posWhiteKing, d) == 1;
        if (!e && !k) return false;
        if (c.IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                df, dr, list))
            return true;
        return KingDistance(c.m_posBlackKing, d) == 1 && e + k <= 1;
    });
}

bool TChessboard::CanBlackSave(char file, char rank) const
{
    const int s = Sq(file, rank);
    return AnyReply(*this, [&](const TChessboard& c, const TMove& m) {
        if (m.from == s) {
            // Taking a white figure is saving enough.
            const unsigned char taken = m_arBoard[m.to];
            if ((taken & WHITE) && (taken & (PT_BISHOP | PT_ROOK | PT_KNIGHT))) return true;
            const char tf = (char)(m.to & 7), tr = (char)(m.to >> 3);
            return !c.WhitePawnAttacks(tf, tr) && !c.CanWhiteCaptureSafely<false>(tf, tr);
        }
        return !c.WhitePawnAttacks(file, rank) && !c.CanWhiteCaptureSafely<false>(file, rank);
    });
}

bool TChessboard::CanBlackMoveSafelyOrWithRecapture(char from, char to) const
{
    const int f = (unsigned char)from, t = (unsigned char)to;
    const char tf = (char)(t & 7), tr = (char)(t >> 3);
    // A pin that forbids the move.
    if (BlackPinnedFor(*this, f, t)) return false;
    // White's attackers, the king next to the square counted.
    const int a = WhiteAttackersOf(*this, t) + (KingDistance(m_posWhiteKing, t) == 1);
    if (!a) return true;
    // Black's defenders other than the moving piece, then its king.
    unsigned char list[32];
    const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        tf, tr, list);
    int d = 0;
    for (int i = 0; i < n; ++i) d += (list[i] & ATTACKER_SQUARE) != f;
    if (d) return true;
    return KingDistance(m_posBlackKing, t) == 1 && a == 1;
}

bool TChessboard::CanBlackAttackerBeAdvantageouslyCapturedOrBlocked(char a, char b) const
{
    const int s = (unsigned char)a, t = (unsigned char)b;
    const char sf = (char)(s & 7), sr = (char)(s >> 3);
    // The attacker taken.
    if (WhitePawnAttacks(sf, sr) || CanWhiteCaptureSafely<false>(sf, sr)) return true;
    // Nothing to block without an attacked square on one of the attacker's lines: the caller
    // passes -1 when the attacker reaches the king's neighbourhood only in a way the square
    // finder does not name (a queen along a diagonal from afar), and the walk below would
    // otherwise never meet its end.
    if (t > 63 || !board_lines::Aligned(s, t)) return false;
    // Only a line piece can be blocked, and only with a square between.
    if (!(m_arBoard[s] & (PT_BISHOP | PT_ROOK)) || (m_arBoard[s] & PT_MASK) == PT_KNIGHT ||
        KingDistance(s, t) <= 1)
        return false;
    // A white pawn stepping onto a square of the line that another white pawn guards. A pawn
    // steps only onto an empty square, so an occupied one is passed over; the square finder
    // names a line attacker's square only across empty squares, so for the present caller
    // every square between is empty anyway.
    const int step = Sgn((t & 7) - (s & 7)) + 8 * Sgn((t >> 3) - (s >> 3));
    for (int x = s + step; x != t; x += step) {
        if (x < 8 || m_arBoard[x - 8] != WP || m_arBoard[x]) continue;
        if (WhitePawnAttacks((char)(x & 7), (char)(x >> 3)) && !WhitePinnedFor(*this, x - 8, x))
            return true;
    }
    return false;
}

bool TChessboard::IsBlackRookSafe() const
{
    int r = -1;
    for (int q = 0; q < 64 && r < 0; ++q)
        if (m_arBoard[q] == BR) r = q;
    // No black rook, nothing to keep safe: the tests below would read the board at square -1.
    // The one caller asks only while Black has a rook.
    if (r < 0) return false;
    const int k = BlackKingSquare();
    const int df = std::abs((r & 7) - (k & 7)), dr = std::abs((r >> 3) - (k >> 3));
    // Next to the king, attacked, or on a diagonal with it.
    if (KingDistance(r, k) == 1 || IsSquareAttackedByWhite<true>((char)(r & 7), (char)(r >> 3)) ||
        df == dr)
        return false;
    // Two squares from the king while the kings face each other on a free diagonal: a
    //    black bishop or queen behind the black king ends it.
    const int w = WhiteKingSquare();
    if (KingDistance(r, k) == 2 && SeesDiagonal(m_arBoard, w, k)) {
        const int sf = Sgn((k & 7) - (w & 7)), sr = Sgn((k >> 3) - (w >> 3));
        const int x = FirstOccupied(m_arBoard, k & 7, k >> 3, sf, sr);
        if (x >= 0 && (m_arBoard[x] == BB || m_arBoard[x] == BQ)) return false;
    }
    // Without white knights no fork; else the squares a knight forks king and rook from.
    if (!m_arPieceCount[PC_WN]) return true;
    if (df == 0 && (dr == 2 || dr == 4)) return false;
    if (dr == 0 && (df == 2 || df == 4)) return false;
    return !(df == 1 && dr == 3);
}

template bool TChessboard::CanBlackDefend<true>(char) const;
