// Black's hold on the promotion squares of White's seventh-rank pawns: the one undefended
// guard, moves that give a guard up, a knight that left, captures of the pawns, guards that
// can still come, and whether Black can stop a pawn from promoting safely.
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether every square strictly between a and b (on one line) is empty.
bool ClearBetween(const TChessboard& b, int a, int c)
{
    // Steps one square at a time from a towards c, so a and c must share a rank, file or diagonal;
    // otherwise the walk never meets c and reads off the board. The end squares are not tested,
    // and neighbours give true. From 9 to 27 the step is one file and one rank, and only 18 is
    // looked at.
    const int dx = Sgn((c & 7) - (a & 7)), dy = Sgn((c >> 3) - (a >> 3));
    for (int x = (a & 7) + dx, y = (a >> 3) + dy; Sq(x, y) != c; x += dx, y += dy)
        if (b.m_arBoard[Sq(x, y)]) return false;
    return true;
}

bool Diagonal(int a, int c)
{
    return a != c && std::abs((a & 7) - (c & 7)) == std::abs((a >> 3) - (c >> 3));
}

bool Straight(int a, int c)
{
    return a != c && ((a & 7) == (c & 7) || (a >> 3) == (c >> 3));
}

bool KnightJump(int a, int c)
{
    // Works on file and rank distances and not on the index difference, so a jump cannot wrap
    // round the board's edge: 47 and 57 differ by 10 like a real jump, but lie seven files apart.
    const int dx = std::abs((a & 7) - (c & 7)), dy = std::abs((a >> 3) - (c >> 3));
    return (dx == 1 && dy == 2) || (dx == 2 && dy == 1);
}

// Lifts a white pawn and lowers White's pawn count for the span of one test.
class TLiftedWhitePawn {
public:
    TLiftedWhitePawn(const TChessboard& b, int square) : m_lifted(b, square), m_board(const_cast<TChessboard&>(b))
    {
        // The count must follow the board byte, or a test that reads the material would still see
        // the lifted pawn. The const_cast allows this on a const board, which therefore changes
        // for the span and must not be read elsewhere meanwhile.
        --m_board.m_arPieceCount[TB::PC_WP];
    }
    ~TLiftedWhitePawn() { ++m_board.m_arPieceCount[TB::PC_WP]; }
    // A copy would raise the pawn count a second time when it is destroyed.
    TLiftedWhitePawn(const TLiftedWhitePawn&) = delete;
    TLiftedWhitePawn& operator=(const TLiftedWhitePawn&) = delete;

private:
    TLiftedByte m_lifted;
    TChessboard& m_board;
};

// Whether one of Black's checks ends the matter: the check reaches a position White cannot
// mate in, or keeps the answer after every white reply.
template <class TAfter>
bool SomeBlackCheckHolds(const TChessboard& b, TAfter holdsAfter)
{
    // With two plies or fewer left, no check is tried and the answer is no.
    if (b.m_nPliesLeft <= 2) return false;
    TMove checks[kSideMoves];
    const unsigned char n = b.FindMovesThatCheck4Black<true>(checks);
    // The sweep plays the checks and hands each resulting position to holdsAfter. Any outcome but
    // Exhausted means that some check worked.
    return SweepBlackReplies(b, checks, n, [&](TChessboard& child, int) {
               return holdsAfter(child);
           }) != TReplySweep::Exhausted;
}

bool BishopOrQueenAttacks(const TChessboard& b, int square)
{
    unsigned char list[32];
    // The king and pinned pieces are left out, so a pinned bishop does not count as able to take
    // on the square.
    const int n = b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                             TB::EXCL_BATTERIES>((char)(square & 7), (char)(square >> 3), list);
    for (int i = 0; i < n; ++i)
        if ((b.m_arBoard[list[i] & TB::ATTACKER_SQUARE] & 0x84) == 0x84) return true;
    return false;
}

}  // namespace

// Returns 255 when no guard qualifies, 0 as soon as one pawn with a free, unpinned push meets no
// guard, and otherwise the guard's square. If several pawns yield a guard, the last one found is
// returned.
unsigned char TChessboard::GetSingleUndefendedBlackPieceThatPreventsWhitePromo() const
{
    TCustomSetOfSquares<23> pawns{};
    GetWhitePawnsNearPromo(pawns);
    if (!pawns.Size()) return 255;
    unsigned char result = 255;
    for (int i = 0; i < pawns.Size(); ++i) {
        const int p = pawns.m_arSquares[i], f = p & 7, q = p + 8;
        if (m_arBoard[q] || IsWhiteMoveStoppedByPin(*this, f, 6, f, 7)) continue;
        unsigned char guards[32];
        const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
            (char)f, 7, guards);
        if (n == 0) return 0;
        // With two guards, losing one still leaves the square held, so this pawn gives no single
        // target.
        if (n > 1) continue;
        const int s = guards[0] & ATTACKER_SQUARE;
        // The king must be unable to replace the guard in either role: covering the promotion
        // square or protecting the guard. With a pawn on 52, a rook on 56 and the king on 62, the
        // king is two files from 60 and six from 56, so 56 is returned if no other black piece
        // protects it.
        const bool kingCannotGuard = KingDistance(m_posBlackKing, q) > 1 || IsSquareAttackedByWhite<true>((char)f, 7);
        const bool kingCannotDefend = KingDistance(m_posBlackKing, s) > 1 ||
                                      IsSquareAttackedByWhite<true>((char)(s & 7), (char)(s >> 3));
        if (kingCannotGuard && kingCannotDefend &&
            !IsSquareAttackedByBlack<false>((char)(s & 7), (char)(s >> 3)))
            result = (unsigned char)s;
    }
    return result;
}

template <bool Reserved>
bool TChessboard::IsItMoveByPieceThatPreventsWhitePromotion(TMove move, char pawn) const
{
    // The pawn must stand on the seventh rank, so that p + 8 is its promotion square. Moves onto
    // or off that square and king moves are turned down here.
    const int p = (unsigned char)pawn, q = p + 8, qf = q & 7;
    if (move.to == q || move.from == q || move.from == BlackKingSquare() || m_arBoard[q]) return false;
    {
        // With the pawn off the board, a rook or queen behind it on the file is seen as a guard
        // too: from 4 through 52 to 60.
        TLiftedByte lifted(*this, p);
        // The moving piece guards the promotion square now.
        if (!IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                (unsigned char)q, move.from))
            return false;
        // It is the only guard.
        unsigned char guards[32];
        const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
            (char)qf, 7, guards);
        for (int i = 0; i < n; ++i)
            if ((guards[i] & ATTACKER_SQUARE) != move.from) return false;
        // A king next to the square is a second guard, unless White covers the square and so keeps
        // it from taking there.
        if (KingDistance(m_posBlackKing, q) == 1 && !IsSquareAttackedByWhite_DontUsePositions<true>((char)qf, 7))
            return false;
    }
    // Whether it still guards the square from where it goes.
    const unsigned char piece = m_arBoard[move.from];
    // A knight changes square colour with every move, so it can never attack the same square
    // before and after one.
    if (piece == BN) return true;
    if (piece != BB && piece != BR && piece != BQ) return false;
    const bool diagonal = (piece == BB || piece == BQ) && Diagonal(move.to, q);
    const bool straight = (piece == BR || piece == BQ) && Straight(move.to, q);
    if (!diagonal && !straight) return true;
    // The mover's old square must not count as a blocker. A rook going from 58 to 57 still guards
    // 60 through 58, so the result is false.
    TLiftedByte lifted(*this, move.from);
    return !ClearBetween(*this, move.to, q);
}

template <bool Reserved>
bool TChessboard::AreAllMovesByPieceThatPreventsWhitePromotion(const TMove* moves,
                                                               unsigned char n) const
{
    // An empty list passes even when White has no pawn near promotion, so this test must come
    // before the pawn test.
    if (n == 0) return true;
    TCustomSetOfSquares<23> pawns{};
    GetWhitePawnsNearPromo(pawns);
    if (!pawns.Size()) return false;
    for (int i = 0; i < n; ++i) {
        bool accepted = false;
        // One matching pawn is enough for a move, and different moves may match different pawns.
        for (int j = 0; j < pawns.Size() && !accepted; ++j)
            accepted = IsItMoveByPieceThatPreventsWhitePromotion<Reserved>(
                moves[i], (char)pawns.m_arSquares[j]);
        if (!accepted) return false;
    }
    return true;
}

bool TChessboard::BlackKnightHasLeftPromoSquareUndefended() const
{
    // Only the start square of the last move is read; that a knight made it is for the caller to
    // know. A knight reaches the last rank only from 40 to 55, the sixth and seventh ranks.
    const int k = m_lastMove.from, kf = k & 7;
    if (k < 40 || k > 55) return false;
    int targets[2];
    int n = 0;
    // From the sixth rank the jump is two ranks up and one file aside, from the seventh one rank
    // up and two files aside. So 42 gives 57 and 59, and 50 gives 56 and 60. The file tests drop
    // jumps that would wrap round the edge.
    if (k < 48) {
        if (kf != 0) targets[n++] = k + 15;
        if (kf != 7) targets[n++] = k + 17;
    } else {
        if (kf >= 2) targets[n++] = k + 6;
        if (kf <= 5) targets[n++] = k + 10;
    }
    for (int i = 0; i < n; ++i) {
        const int a = targets[i], af = a & 7;
        // An empty promotion square in front of a white pawn.
        if (!m_arBoard[a]) {
            if (m_arBoard[a - 8] == WP && CanWhitePromoteAdvantageously((char)(a - 8), (char)a)) return true;
            continue;
        }
        // A black piece there that a white pawn can take while promoting.
        if (IsBlackPiece(m_arBoard[a]) && a != m_lastMove.to && WhitePawnAttacks((char)af, 7)) {
            // The edge tests keep a - 9 and a - 7 on the neighbouring files: for 56, a - 9 would
            // be 47 on the far side of the board.
            if (af != 0 && m_arBoard[a - 9] == WP && CanWhitePromoteAdvantageously((char)(a - 9), (char)a))
                return true;
            if (af != 7 && m_arBoard[a - 7] == WP && CanWhitePromoteAdvantageously((char)(a - 7), (char)a))
                return true;
        }
    }
    return false;
}

// Asks whether the black piece on the square can take a white pawn near promotion. An empty square
// or a white piece gives false through the default case.
bool TChessboard::CanBlackCapturePawnNearPromo(char square) const
{
    const int g = (unsigned char)square;
    const unsigned char piece = m_arBoard[g];
    // No black pawn is asked, one held by the no-advance mark neither.
    if (IsBlackPawnCode(piece)) return false;
    TCustomSetOfSquares<23> pawns{};
    GetWhitePawnsNearPromo(pawns);
    for (int i = 0; i < pawns.Size(); ++i) {
        const int p = pawns.m_arSquares[i];
        switch (piece) {
            case BK:
                if (KingDistance(g, p) == 1) {
                    // The king is lifted so that a white line running through its present square
                    // still covers the pawn behind it.
                    TLiftedByte lifted(*this, g);
                    if (!IsSquareAttackedByWhite_DontUsePositions<true>((char)(p & 7), (char)(p >> 3))) return true;
                }
                break;
            case BB:
            case BR:
            case BQ: {
                const bool line = ((piece == BB || piece == BQ) && Diagonal(g, p)) ||
                                  ((piece == BR || piece == BQ) && Straight(g, p));
                // A pinned line piece may still move along the pin, so the pin is tested for this
                // very capture. A pinned knight has no legal move, so below the plain pin test is
                // enough.
                if (line && ClearBetween(*this, g, p) && !IsBlackMoveStoppedByPin(*this, g & 7, g >> 3, p & 7, p >> 3))
                    return true;
                break;
            }
            case BN:
                if (KnightJump(g, p) && !IsBlackFigureAbsolutelyPinned((char)(g & 7), (char)(g >> 3)))
                    return true;
                break;
            default: return false;
        }
    }
    return false;
}

// Looks for a promotion square that is empty and not yet held by Black, and asks whether the piece
// on the given square can come to attack it. Squares already guarded are skipped.
bool TChessboard::CanBlackAttackUndefendedPromoPos(char square) const
{
    const int g = (unsigned char)square;
    if (IsBlackPawnCode(m_arBoard[g])) return false;  // a pawn of either kind
    TCustomSetOfSquares<23> pawns{};
    GetWhitePawnsNearPromo(pawns);
    for (int i = 0; i < pawns.Size(); ++i) {
        const int p = pawns.m_arSquares[i], q = p + 8, qf = q & 7;
        if (m_arBoard[q]) continue;
        TLiftedByte lifted(*this, p);
        if (IsSquareAttackedByBlack<false>((char)qf, 7)) continue;
        // A king beside the square holds it unless White covers it. The king's lift ends with this
        // block, while the pawn stays lifted for the question about the piece.
        if (KingDistance(m_posBlackKing, q) == 1) {
            TLiftedByte king(*this, BlackKingSquare());
            if (!IsSquareAttackedByWhite_DontUsePositions<true>((char)qf, 7)) continue;
        }
        if (CanBlackPieceAttack<false, false, false>((unsigned char)g, (unsigned char)q, nullptr)) return true;
    }
    return false;
}

bool TChessboard::CanBlackPreventWhitePawnFromSafePromotion(char square) const
{
    // The pawn must be on the seventh rank: the tests below use rank 6, counted from 0, for it and
    // 7 for its goal. Any piece on the promotion square, of either colour, already stops the push.
    const int p = (unsigned char)square, f = p & 7, q = p + 8;
    if (m_arBoard[q]) return true;
    // Taking the pawn.
    const unsigned char checker = m_chBlackKingChecker;
    // In check, taking the pawn helps only if the pawn itself gives the check.
    if ((checker == NO_SQUARE || checker == p) && CouldBlackCapture<false, 0, false>((char)f, 6)) return true;
    // Two pawns beside it guard each other's way.
    if (f != 0 && f != 7 && m_arBoard[p - 1] == WP && m_arBoard[p + 1] == WP) return false;
    // Black's guards of the promotion square.
    const bool pawnGuardsQ = WhitePawnAttacks((char)f, 7);
    unsigned char list[32];
    const int n = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)f, 7, list);
    if (n > 0) {
        // One guard is enough if no white pawn can recapture, and two are enough even then. A lone
        // guard facing such a pawn counts only if Black can also capture the neighbouring pawn.
        if (n != 1 || !pawnGuardsQ) return true;
        for (int x : {f - 1, f + 1})
            if (x >= 0 && x <= 7 && m_arBoard[Sq(x, 6)] == WP && CouldBlackCapture<false, 0, false>((char)x, 6))
                return true;
    }
    // The remaining ways need a free move, which Black does not have while in check.
    if (checker != NO_SQUARE) return false;
    if (!pawnGuardsQ) {
        // Can a black piece come to guard the square, at once or after a check?
        TLiftedWhitePawn lifted(*this, p);
        // The pawn stays lifted here and during the sweep of checks, so lines up the file reach
        // the promotion square.
        if (CanBlackAttack<ANSWER_ONLY, 0, false, false, false>((char)f, 7, nullptr, -1)) return true;
        return SomeBlackCheckHolds(*this, [&](const TChessboard& after) {
            return after.CanBlackAttackAfterAnyWhiteMove((signed char)q);
        });
    }
    // A white pawn guards the promotion square: Black must get at that pawn.
    const int d = (f != 0 && m_arBoard[p - 1] == WP) ? p - 1 : p + 1;
    bool stillGuarded;
    {
        TLiftedByte lifted(*this, d);
        stillGuarded = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                           (char)f, 7, list) != 0;
    }
    if (stillGuarded) {
        // The guarding pawn stands diagonally next to the promotion square, as 51 does to 60. A
        // bishop or queen that takes it therefore attacks that square at once, which a rook would
        // not.
        if (BishopOrQueenAttacks(*this, d)) return true;
    } else {
        // Without other white cover of the promotion square, the king may also do the job: taking
        // the pawn puts it next to that square.
        if (KingDistance(m_posBlackKing, d) == 1) {
            TLiftedByte king(*this, BlackKingSquare());
            if (!IsSquareAttackedByWhite_DontUsePositions<true>((char)(d & 7), (char)(d >> 3))) return true;
        }
        if (BishopOrQueenAttacks(*this, d)) return true;
    }
    return SomeBlackCheckHolds(*this, [&](const TChessboard& after) {
        return after.CanBlackCaptureAfterAnyWhiteMove<true>((unsigned char)d);
    });
}

bool TChessboard::CanBlackPreventWhitePawnFromSafePromotionAfter(char square) const
{
    // The pawn must be one step short of the seventh rank, because each move's target is passed to
    // the test above. The result is true when every move tried can be answered, and also when the
    // pawn has no move.
    const int p = (unsigned char)square, f = p & 7, r = p >> 3;
    const unsigned char checker = m_chWhiteKingChecker;
    // Whether the pawn's move leaves Black no way to stop it.
    auto escapes = [&](int to) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move{(unsigned char)p, (unsigned char)to, 0, 0};
        // A move that cannot be made is no escape; the child position is questioned only after the
        // move succeeded.
        return child->MakeWhiteMove<0, false, false>(move) &&
               !child->CanBlackPreventWhitePawnFromSafePromotion((char)to);
    };
    // The push.
    if (checker == NO_SQUARE && !m_arBoard[p + 8] && !IsWhiteMoveStoppedByPin(*this, f, r, f, r + 1) && escapes(p + 8))
        return false;
    // The captures.
    for (int g : {f - 1, f + 1}) {
        if (g < 0 || g > 7) continue;
        const int to = Sq(g, r + 1);
        // While White is in check, only a capture of the checker is tried. A pawn on 44 looks at
        // 51 and 53.
        if (!IsBlackPiece(m_arBoard[to]) || (checker != NO_SQUARE && checker != to)) continue;
        if (!IsWhiteMoveStoppedByPin(*this, f, r, g, r + 1) && escapes(to)) return false;
    }
    return true;
}

// The template bodies live in this source file, so callers elsewhere can link only to the forms
// instantiated here.
template bool TChessboard::IsItMoveByPieceThatPreventsWhitePromotion<true>(TMove, char) const;
template bool TChessboard::AreAllMovesByPieceThatPreventsWhitePromotion<true>(const TMove*,
                                                                             unsigned char) const;
