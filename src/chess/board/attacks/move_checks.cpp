// Whether a move not yet made gives check, directly, by promotion, by castling, en passant
// or by uncovering a line, and related questions about checks one move ahead.

#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"

using namespace board_lines;

namespace {

// Whether a piece of type `type` on s attacks the king square k on the board as it is.
bool PieceChecksFrom(const unsigned char* board, unsigned char type, int s, int k)
{
    // The type comes from the caller and is not read from s, so the question can be put for a
    // piece that has not arrived there yet. Pawns and kings fall to the default and give false.
    switch (type) {
        case PT_KNIGHT:
            return KnightDistance(s, k);
        case PT_BISHOP:
            return OnDiagonal(s, k) && EmptyBetween(board, s, k);
        case PT_ROOK:
            return s != k && ((s & 7) == (k & 7) || (s >> 3) == (k >> 3)) &&
                   EmptyBetween(board, s, k);
        case PT_QUEEN:
            return Aligned(s, k) && EmptyBetween(board, s, k);
        default:
            return false;
    }
}

// The promotion piece of a move; a type of 0 makes a queen, as the move makers read it.
unsigned char PromotionType(const TMove& move)
{
    const unsigned char type = move.promotion & PT_MASK;
    return type ? type : (unsigned char)PT_QUEEN;
}

// Holds what differs between the colours, so that each test below is written once for both. Ranks
// are square >> 3, counted from 0, and EnemyKing is the king that the moving side would check.
template <bool White>
struct TCheckSide {
    static constexpr unsigned char colour = White ? WHITE : BLACK;
    static constexpr int lastRank = White ? 7 : 0;
    static constexpr int pawnDy = White ? 1 : -1;  // a pawn on t checks a king on t + dy rank
    static int EnemyKing(const TChessboard& b)
    {
        return White ? b.BlackKingSquare() : b.WhiteKingSquare();
    }
};

// Whether a pawn on t checks the king square k.
template <bool White>
bool PawnChecks(int t, int k)
{
    // A white pawn on 28 checks 35 and 37: their rank is 3 + 1 = 4, and their files 3 and 5 are
    // each one away from file 4.
    return (k >> 3) == (t >> 3) + TCheckSide<White>::pawnDy && std::abs((k & 7) - (t & 7)) == 1;
}

template <bool White>
bool DiscoveredCheck(const TChessboard& b, const TMove& move)
{
    return White ? b.WillWhiteMoveBeDiscoveredCheck<false>(move) != 0
                 : b.WillBlackMoveBeDiscoveredCheck<false>(move) != 0;
}

// A promotion checks directly with its new piece, the pawn lifted off its square, or by
// uncovering a line.
template <bool White>
bool PromotionChecks(const TChessboard& b, const TMove& move)
{
    {
        TSavedNode saved(b);
        TChessboard& n = saved.Board();
        // The pawn must go first because the new piece may look back through its square. With a
        // pawn going from 52 to 60 and the king on 36, a new queen checks through 52 and 44, and a
        // pawn left on 52 would hide that.
        n.TakePieceOff((signed char)move.from, n.m_arBoard[move.from]);
        if (PieceChecksFrom(n.m_arBoard, PromotionType(move), move.to,
                            TCheckSide<White>::EnemyKing(n)))
            return true;
    }
    // The braces above end the life of saved before this call, because the uncovering test starts
    // from the position with the pawn still on its from-square.
    return DiscoveredCheck<White>(b, move);
}

// An en-passant capture checks with the pawn, through its from-square, or through the
// captured pawn's square along a rank or diagonal.
template <bool White>
bool EnPassantChecks(const TChessboard& b, const TMove& move)
{
    const int k = TCheckSide<White>::EnemyKing(b);
    if (PawnChecks<White>(move.to, k)) return true;
    // The captured pawn shares the rank of the from-square and the file of the to-square: a
    // capture from 36 to 43 gives 32 | 3 = 35.
    const int c = (move.from & ~7) | (move.to & 7);
    TSavedNode saved(b);
    TChessboard& n = saved.Board();
    n.TakePieceOff((signed char)move.from, n.m_arBoard[move.from]);
    n.TakePieceOff((signed char)c, n.m_arBoard[c]);
    // With the from-square already empty, DiscoveredChecker no longer sees a pawn there and takes
    // its plain path through UncoveredChecker instead of its en-passant branch.
    if (DiscoveredCheck<White>(n, move)) return true;
    // The file through c is left out because the capturing pawn lands on that same file, right
    // next to c, and keeps it closed.
    if (((c >> 3) == (k >> 3) || OnDiagonal(c, k)) && EmptyBetween(n.m_arBoard, c, k))
        return LinePieceBeyond(n.m_arBoard, k, c, TCheckSide<White>::colour) >= 0;
    return false;
}

// InclDiscovered governs only the last return. Promotions and en-passant captures count uncovered
// lines whatever its value, because their helpers test them as well.
template <bool White, bool InclDiscovered>
bool MoveChecks(const TChessboard& b, const TMove& move)
{
    using S = TCheckSide<White>;
    const int f = move.from, t = move.to, k = S::EnemyKing(b);
    const unsigned char type = b.m_arBoard[f] & PT_MASK;
    switch (type) {
        case PT_KING:
            if (std::abs((t & 7) - (f & 7)) >= 2) {
                // The castled rook lands midway between the king's squares.
                const int rook = (f + t) / 2;
                // Along the rank the rook looks out over the square the king has left, so the test
                // starts at f and not at the rook. For a king going from 4 to 6 the rook lands on
                // 5, and an enemy king on 0 is checked when 1, 2 and 3 are empty.
                if ((k >> 3) == (f >> 3)) return EmptyBetween(b.m_arBoard, f, k);
                return (k & 7) == (rook & 7) && EmptyBetween(b.m_arBoard, rook, k);
            }
            break;
        case PT_PAWN:
            if ((t >> 3) == S::lastRank) return PromotionChecks<White>(b, move);
            if (PawnChecks<White>(t, k)) return true;
            // A pawn that changes file onto an empty square can only be capturing en passant. This
            // relies on the board still being the one before the move.
            if ((t & 7) != (f & 7) && !b.m_arBoard[t]) return EnPassantChecks<White>(b, move);
            break;
        case PT_QUEEN:
            // A queen between the king and another line piece of its side would already check.
            return PieceChecksFrom(b.m_arBoard, type, t, k);
        default:
            if (PieceChecksFrom(b.m_arBoard, type, t, k)) return true;
    }
    return InclDiscovered && DiscoveredCheck<White>(b, move);
}

// The uncovered line piece when the piece on f leaves for t, seen from the king k; -1 when
// the piece stays on the line or nothing of the mover's kind stands behind it.
int UncoveredChecker(const unsigned char* board, int f, int t, int k, unsigned char colour)
{
    // A line opens only if the piece on f is the sole blocker on the king's side and really leaves
    // it. With the king on 60 and a rook on 4, a piece going from 28 to 38 uncovers the rook,
    // while a pawn going from 28 to 36 stays in the way.
    if (!Aligned(f, k) || !EmptyBetween(board, f, k) || StaysOnLine(f, t, k)) return -1;
    return LinePieceBeyond(board, k, f, colour);
}

template <bool White>
int DiscoveredChecker(const TChessboard& b, const TMove& move)
{
    const unsigned char* board = b.m_arBoard;
    const int k = TCheckSide<White>::EnemyKing(b);
    // En passant empties two squares at once, which UncoveredChecker cannot express, so it goes to
    // its own test. The result passes through signed char because the callers take a value below
    // zero as no checker.
    if (IsPawn(board[move.from]) && (move.from & 7) != (move.to & 7) && !board[move.to]) {
        return White
                   ? (signed char)b.DoesWhiteEnPassantMakeDiscoveredAttackOn(move, (signed char)k)
                   : (signed char)b.DoesBlackEnPassantMakeDiscoveredAttackOn(move, (signed char)k);
    }
    // Without a black queen, rook or bishop there is nothing to uncover, so the geometry is
    // skipped. Only Black has this shortcut.
    if (!White) {
        const unsigned char* cnt = b.m_arPieceCount;
        if (!(cnt[TChessboard::PC_BQ] + cnt[TChessboard::PC_BR] + cnt[TChessboard::PC_BB]))
            return -1;
    }
    return UncoveredChecker(board, move.from, move.to, k, TCheckSide<White>::colour);
}

}  // namespace

template <bool InclDiscovered>
bool TChessboard::WillWhiteMoveCheck(const TMove& move) const
{
    return MoveChecks<true, InclDiscovered>(*this, move);
}

// The template bodies live in this source file, so other translation units can link only the forms
// instantiated here. A new template argument needs a line of its own.
template bool TChessboard::WillWhiteMoveCheck<true>(const TMove&) const;
template bool TChessboard::WillWhiteMoveCheck<false>(const TMove&) const;

// Uncovered lines are always included for Black. The move is taken by non-const reference but is
// not changed here.
bool TChessboard::WillBlackMoveCheck(TMove& move) const
{
    return MoveChecks<false, true>(*this, move);
}

// Reserved does not affect the result. The caller must know that the move is a promotion, since
// neither the rank nor the piece is tested.
template <bool Reserved>
bool TChessboard::WillWhitePromotionCheck(const TMove& move) const
{
    return PromotionChecks<true>(*this, move);
}

template <bool Reserved>
bool TChessboard::WillBlackPromotionCheck(const TMove& move) const
{
    return PromotionChecks<false>(*this, move);
}

template bool TChessboard::WillWhitePromotionCheck<true>(const TMove&) const;
template bool TChessboard::WillBlackPromotionCheck<true>(const TMove&) const;

// The move must be an en-passant capture, which is not tested: the helper takes off whatever
// stands on the square it derives for the captured pawn.
bool TChessboard::WillWhiteEnPassantCheck(const TMove& move) const
{
    return EnPassantChecks<true>(*this, move);
}

bool TChessboard::WillBlackEnPassantCheck(const TMove& move) const
{
    return EnPassantChecks<false>(*this, move);
}

// The pawn's own check is not part of these.
template <bool Reserved>
bool TChessboard::DoesWhiteEnPassantMakeCheck(const TMove& move) const
{
    return DoesWhiteEnPassantMakeDiscoveredAttackOn(move, (signed char)BlackKingSquare()) !=
           NO_SQUARE;
}

template <bool Reserved>
bool TChessboard::DoesBlackEnPassantMakeCheck(const TMove& move) const
{
    return DoesBlackEnPassantMakeDiscoveredAttackOn(move, (signed char)WhiteKingSquare()) !=
           NO_SQUARE;
}

template bool TChessboard::DoesWhiteEnPassantMakeCheck<true>(const TMove&) const;
template bool TChessboard::DoesBlackEnPassantMakeCheck<true>(const TMove&) const;

unsigned char TChessboard::DoesWhiteEnPassantMakeDiscoveredCheck(const TMove& move) const
{
    return DoesWhiteEnPassantMakeDiscoveredAttackOn(move, (signed char)BlackKingSquare());
}

// With ReturnSquare the result is the checker's square or NO_SQUARE, and square 0 is a valid
// answer, so it must not be read as a truth value. Without it the result is 0 or 1.
template <bool ReturnSquare>
char TChessboard::WillWhiteMoveBeDiscoveredCheck(const TMove& move) const
{
    const int x = DiscoveredChecker<true>(*this, move);
    if (ReturnSquare) return (char)(x >= 0 ? x : NO_SQUARE);
    return x >= 0;
}

template <bool ReturnSquare>
char TChessboard::WillBlackMoveBeDiscoveredCheck(const TMove& move) const
{
    const int x = DiscoveredChecker<false>(*this, move);
    if (ReturnSquare) return (char)(x >= 0 ? x : NO_SQUARE);
    return x >= 0;
}

template char TChessboard::WillWhiteMoveBeDiscoveredCheck<true>(const TMove&) const;
template char TChessboard::WillWhiteMoveBeDiscoveredCheck<false>(const TMove&) const;
template char TChessboard::WillBlackMoveBeDiscoveredCheck<false>(const TMove&) const;

bool TChessboard::WouldWhiteMoveBeDiscoveredCheck(signed char from, signed char to) const
{
    return WillWhiteMoveBeDiscoveredCheck<false>(
               TMove{(unsigned char)from, (unsigned char)to, 0, 0}) != 0;
}

// The pawn that just double-stepped stands on the last move's to-square; the capture lands
// behind it.
bool TChessboard::DoWhiteMakeDiscoveredCheckWithEnPassant(signed char file, signed char rank,
                                                          signed char) const
{
    // The last move must have been the double step, which is not tested here. After a black pawn
    // lands on 35, a white pawn on file 4, rank 4 captures from 36 to 43. The third parameter is
    // not used.
    const unsigned char c = m_lastMove.to;
    return DoesWhiteEnPassantMakeCheck<true>(
        TMove{(unsigned char)(rank * 8 + file), (unsigned char)(c + 8), 0, 0});
}

bool TChessboard::DoBlackMakeDiscoveredCheckWithEnPassant(signed char file, signed char rank,
                                                          signed char) const
{
    // For Black the capture lands one rank lower: a white pawn that has landed on 28 is taken on
    // 20.
    const unsigned char c = m_lastMove.to;
    return DoesBlackEnPassantMakeCheck<true>(
        TMove{(unsigned char)(rank * 8 + file), (unsigned char)(c - 8), 0, 0});
}

// Nothing is taken off. The square counts as a blocker when it has a clear line to a king and an
// enemy line piece stands behind it. A check that does not run through the square is not reported.
bool TChessboard::AnyKingUnderCheckIfTakeOff(signed char square) const
{
    const struct {
        int king;
        unsigned char enemy;
    } sides[2] = {{BlackKingSquare(), WHITE}, {WhiteKingSquare(), BLACK}};
    for (const auto& [king, enemy] : sides) {
        if (Aligned(king, square) && EmptyBetween(m_arBoard, king, square) &&
            LinePieceBeyond(m_arBoard, king, square, enemy) >= 0)
            return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::IsCheckAndCheckerLooksUnapproachable() const
{
    const unsigned char checker = m_chBlackKingChecker;
    // 64 is also what GetWhiteKingCheckerIfMove returns for two checkers. It has to be tested
    // before the next line, which turns every other value from 64 up into false.
    if (checker == 64) return true;
    if (checker >= 64) return false;
    const char qf = (char)(checker & 7), qr = (char)(checker >> 3);
    // A checker next to the king that White does not protect can be taken by the king itself.
    if (KingDistance(checker, BlackKingSquare()) == 1 && !IsSquareAttackedByWhite<true>(qf, qr))
        return false;
    // One entry is enough only together with EOneIsEnough(1). The search asks for a capture by an
    // unpinned black piece other than the king; blocking the line is not considered.
    unsigned char list[1];
    return IsSquareAttackedByBlack3<EInclKing(0), EInclPinned(0), EOneIsEnough(1),
                                    EInclBatteries(0)>(qf, qr, list) == 0;
}

template bool TChessboard::IsCheckAndCheckerLooksUnapproachable<true>() const;

// Counts the checks from the moved piece and from the lines it opens, and returns NO_SQUARE for
// none, the checker's square for one and 64 for more.
unsigned char TChessboard::GetWhiteKingCheckerIfMove(const TMove& move) const
{
    const int f = move.from, t = move.to, kw = WhiteKingSquare();
    const unsigned char piece = m_arBoard[f];
    // Castling: only the rook can check.
    if ((piece & PT_MASK) == PT_KING && std::abs((t & 7) - (f & 7)) == 2) {
        const unsigned char rook = (unsigned char)(t + (f > t ? 1 : -1));
        return IsSquareAttackedByIfMove<EInclPinned(1)>((unsigned char)kw, rook, move) ? rook
                                                                                       : NO_SQUARE;
    }
    // The moved piece.
    int checkers = 0, square = NO_SQUARE;
    if (IsSquareAttackedByIfMove<EInclPinned(1)>((unsigned char)kw, (unsigned char)t, move)) {
        ++checkers;
        square = t;
    }
    // Lines opened through the vacated squares.
    if (IsPawn(piece) && (f & 7) != (t & 7) && !m_arBoard[t]) {
        const int c = (f & ~7) | (t & 7);
        TSavedNode saved(*this);
        unsigned char* board = saved.Board().m_arBoard;
        // The squares are written directly, so the piece counts no longer match the board; the
        // walks below are handed only the board array. The pawn is put on t because it may block a
        // line that the two emptied squares open.
        board[t] = piece;
        board[f] = board[c] = 0;
        for (int opened : {f, c}) {
            // Both emptied squares lie on one rank, so with the king on that rank the pass for f
            // has already looked through c. With the king on 24, pawns on 27 and 28 and a rook on
            // 31, a second pass would count the rook twice and return 64.
            if (opened == c && (kw >> 3) == (f >> 3)) break;
            if (!Aligned(kw, opened) || !EmptyBetween(board, kw, opened)) continue;
            const int x = LinePieceBeyond(board, kw, opened, BLACK);
            if (x >= 0) {
                ++checkers;
                square = x;
            }
        }
    } else if (WillBlackMoveBeDiscoveredAttackOn(move, (signed char)kw) && !StaysOnLine(f, t, kw)) {
        ++checkers;
        square = FirstPieceBeyond(m_arBoard, kw, f);
    }
    return checkers >= 2 ? 64 : (unsigned char)square;
}

// A plain move: no promotion, castling or en passant; only the to-square's occupant goes.
bool TChessboard::IsWhiteKingCheckedIfMove(signed char from, signed char to) const
{
    TSavedNode saved(*this);
    TChessboard& n = saved.Board();
    const unsigned char piece = n.m_arBoard[(unsigned char)from];
    n.TakePieceOff(from, piece);
    if (n.m_arBoard[(unsigned char)to]) n.TakePieceOff(to, n.m_arBoard[(unsigned char)to]);
    n.RestorePiece(to, piece);
    // The king's square is read only after the piece has been put down, since the moved piece may
    // be the king itself.
    return n.IsSquareAttackedByBlack<true>(n.m_posWhiteKing.x, n.m_posWhiteKing.y);
}

// Answers for a white piece imagined on s, with x read as empty. The line to the king is tested
// first, and the type then decides whether the piece can use it.
bool TChessboard::WouldBeCheckWithWhitePieceOnIfTakeOff(signed char s, unsigned char piece,
                                                        signed char x) const
{
    const int k = BlackKingSquare();
    const unsigned char type = piece & PT_MASK;
    if (type == PT_KING) return false;
    if (type == PT_KNIGHT) return KnightDistance(s, k);
    if (!Aligned(s, k)) return false;
    if (KingDistance(s, k) > 1) {
        bool empty;
        // A square to empty that is off the board clears nothing: writing it would write
        // outside the 64 board bytes.
        if (x >= 0 && x < 64) {
            TClearedSquare cleared(m_arBoard, x);
            empty = EmptyBetween(m_arBoard, s, k);
        } else {
            empty = EmptyBetween(m_arBoard, s, k);
        }
        if (!empty) return false;
    }
    switch (type) {
        case PT_QUEEN:
            return true;
        case PT_PAWN:
            // Alignment and distance 1 leave the eight neighbours, of which a white pawn attacks
            // the two diagonal ones above it: from 35 these are 42 and 44.
            return KingDistance(s, k) == 1 && (s & 7) != (k & 7) && (s >> 3) < (k >> 3);
        case PT_BISHOP:
            return OnDiagonal(s, k);
        default:
            // Kings, knights, queens, pawns and bishops are settled by now, which leaves the
            // rook's lines.
            return (s & 7) == (k & 7) || (s >> 3) == (k >> 3);
    }
}

template <bool Diagonals, bool OneIsEnough>
unsigned char TChessboard::CanWhiteKingMakeDiscoveredCheck(unsigned char* out) const
{
    // The file-and-rank discovery has no form here: only the diagonal one exists.
    static_assert(Diagonals, "only the diagonal discovery is built");
    const int w = WhiteKingSquare(), bk = BlackKingSquare();
    if (!OnDiagonal(w, bk) || !EmptyBetween(m_arBoard, w, bk)) return 0;
    if (LinePieceBeyond(m_arBoard, bk, w, WHITE) < 0) return 0;
    // Steps along the diagonal keep the line closed, so both directions are skipped below. With
    // the white king on 27 and the black king on 54, along is 9, which rules out 36 and 18.
    const int along = StepTowards(w, bk);
    // The king must be off the board while its target squares are tested, or it would shield those
    // behind it. A black rook on 24 also attacks 28 once the king has left 27.
    TClearedSquare kingLifted(m_arBoard, w);
    unsigned char n = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int f = (w & 7) + dx, r = (w >> 3) + dy, d = dx + 8 * dy;
            if ((dx == 0 && dy == 0) || d == along || d == -along) continue;
            if (!OnBoard(f, r)) continue;
            if (m_arBoard[r * 8 + f] & WHITE) continue;
            if (IsSquareAttackedByBlack<true>((char)f, (char)r)) continue;
            // At most six squares are written, since two of the eight steps lie on the diagonal,
            // so out needs room for six. A square held by a black piece is listed too, if Black
            // does not attack it.
            out[n++] = (unsigned char)(r * 8 + f);
            if constexpr (OneIsEnough) return n;
        }
    }
    return n;
}

template unsigned char TChessboard::CanWhiteKingMakeDiscoveredCheck<true, false>(
    unsigned char*) const;
