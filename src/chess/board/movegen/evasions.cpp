// Answers to a check: the candidate evasions of a side in check (pseudo-legal, made on a child
// node like any other move) and the single-reply tests that decide legality themselves and
// stop at the first answer: a checking move mates exactly when they find none.
#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/board_masks.h"

namespace {

inline unsigned char AddMove(TMove* moves, int from, int to, bool promotes)
{
    static constexpr unsigned char kTypes[4] = {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT};
    const int count = promotes ? 4 : 1;
    for (int i = 0; i < count; ++i) {
        moves[i].from = (unsigned char)from;
        moves[i].to = (unsigned char)to;
        moves[i].promotion = promotes ? kTypes[i] : 0;
    }
    return (unsigned char)count;
}

// Whether the checker c can be blocked: c and the king share a diagonal, or a file or rank
// with at least one square between them.
inline bool CheckCanBeBlocked(int cf, int cr, int kf, int kr)
{
    if (IsDiagonal(cf, cr, kf, kr)) return true;
    return (cf == kf && std::abs(cr - kr) > 1) || (cr == kr && std::abs(cf - kf) > 1);
}

// Evasions of the side White (true) or Black.
template <bool White>
unsigned char Evasions(const TChessboard& b, TMove* moves)
{
    const TPos& king = White ? b.m_posWhiteKing : b.m_posBlackKing;
    const int c = White ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker;
    const unsigned char pawn = White ? WP : BP;
    const int lastRank = White ? 7 : 0;

    // King steps (no castling while in check), 2. only they answer a double check.
    unsigned char n = White ? b.FindMovesWhiteKing<false, false>(king.x, king.y, moves)
                            : b.FindMovesBlackKing<false>(king.x, king.y, moves);
    if (c == 64) return n;
    const int cf = c & 7, cr = c >> 3;

    // Captures of the checking piece, in the order of the attacker list.
    TPos list[16];
    uint64_t count = 0;
    if (White)
        b.IsSquareAttackedByWhite2((char)cf, (char)cr, list, &count);
    else
        b.IsSquareAttackedByBlack2((char)cf, (char)cr, list, &count);
    for (uint64_t i = 0; i < count; ++i) {
        const int from = list[i].ToSquare();
        n += AddMove(moves + n, from, c, cr == lastRank && (b.m_arBoard[from] & 0xDF) == pawn);
    }

    // Interpositions, nearest the king first.
    if (CheckCanBeBlocked(cf, cr, king.x, king.y)) {
        const int df = Sgn(cf - king.x), dr = Sgn(cr - king.y);
        for (int f = king.x + df, r = king.y + dr; f != cf || r != cr; f += df, r += dr) {
            const unsigned char k =
                White
                    ? b.WhoIsSquareApproachableBy_White<false, false, true>((char)f, (char)r, list)
                    : b.WhoIsSquareApproachableBy_Black<false, false, true>((char)f, (char)r, list);
            for (int i = 0; i < k; ++i) {
                const int from = list[i].ToSquare();
                n += AddMove(moves + n, from, Sq(f, r),
                             r == lastRank && (b.m_arBoard[from] & 0xDF) == pawn);
            }
        }
    }

    // En passant of a checking pawn that has just made its double step.
    const bool justStepped = White ? cr == 4 && b.HasBlackPawnJustDoubleStepped((unsigned char)c)
                                   : cr == 3 && b.HasWhitePawnJustDoubleStepped((unsigned char)c);
    if (justStepped) {
        const int target = White ? c + 8 : c - 8;
        if (cf > 0 && (b.m_arBoard[c - 1] & 0xDF) == pawn)
            n += AddMove(moves + n, c - 1, target, false);
        if (cf < 7 && (b.m_arBoard[c + 1] & 0xDF) == pawn)
            n += AddMove(moves + n, c + 1, target, false);
    }
    return n;
}

// Whether the king of the side White (true) or Black has a safe step; with Lift the king is
// taken off its square for the test, so that a line through it is seen beyond it.
template <bool White, bool Lift>
bool KingHasSafeStep(const TChessboard& b)
{
    const TPos& king = White ? b.m_posWhiteKing : b.m_posBlackKing;
    const unsigned char own = White ? WHITE : BLACK;
    unsigned char* board = const_cast<unsigned char*>(b.m_arBoard);
    const int ks = king.ToSquare();
    const unsigned char code = board[ks];
    if (Lift) board[ks] = 0;
    bool found = false;
    if constexpr (White) {
        static constexpr int kFile[8] = {0, -1, 1, 0, -1, 1, -1, 1};
        static constexpr int kRank[8] = {-1, -1, -1, 1, 1, 1, 0, 0};
        for (int i = 0; i < 8 && !found; ++i) {
            const int f = king.x + kFile[i], r = king.y + kRank[i];
            if (!OnBoard(f, r) || (board[Sq(f, r)] & own)) continue;
            found = !b.IsSquareAttackedByBlack<true>((char)f, (char)r);
        }
    } else {
        // White's attacks on all the king's steps at once.
        found = b.IsAnySquareUnattackedByWhite(kKingStepMasks.squares[ks] & ~SquaresWithAnyBit(board, own));
    }
    if (Lift) board[ks] = code;
    return found;
}

// Whether the side White (true) or Black, in single check from c, has a legal answer other
// than a king move: a capture, an interposition or en passant.
template <bool White>
bool HasNonKingAnswer(const TChessboard& b, int c)
{
    const TPos& king = White ? b.m_posWhiteKing : b.m_posBlackKing;
    const int cf = c & 7, cr = c >> 3;
    // Captures by pieces that are not pinned for them.
    if (White ? b.IsSquareAttackedByUnpinnedWhitePiece((char)cf, (char)cr)
              : b.IsSquareAttackedByUnpinnedBlackPiece((char)cf, (char)cr))
        return true;
    // Interpositions by a piece free to go there.
    TPos list[16];
    if (CheckCanBeBlocked(cf, cr, king.x, king.y)) {
        const int df = Sgn(cf - king.x), dr = Sgn(cr - king.y);
        for (int f = king.x + df, r = king.y + dr; f != cf || r != cr; f += df, r += dr) {
            const unsigned char k =
                White ? b.WhoIsSquareApproachableBy_White<true, true, true>((char)f, (char)r, list)
                      : b.WhoIsSquareApproachableBy_Black<true, true, true>((char)f, (char)r, list);
            if (k) return true;
        }
    }
    // En passant of the checking pawn. The capture is judged with both pawns' lines, not
    // only the capturing pawn's pin: taking the checker may open a line through its square.
    const bool justStepped = White ? cr == 4 && b.HasBlackPawnJustDoubleStepped((unsigned char)c)
                                   : cr == 3 && b.HasWhitePawnJustDoubleStepped((unsigned char)c);
    if (justStepped) {
        const unsigned char pawn = White ? WP : BP;
        const int target = White ? c + 8 : c - 8;
        for (int side : {-1, 1}) {
            if ((side < 0 && cf == 0) || (side > 0 && cf == 7)) continue;
            if ((b.m_arBoard[c + side] & 0xDF) != pawn) continue;
            const TMove capture{(unsigned char)(c + side), (unsigned char)target, 0, 0};
            if (White ? !b.IsWhiteEnPassantSelfDiscover<true>(capture)
                      : !b.IsBlackEnPassantSelfDiscover<true>(capture))
                return true;
        }
    }
    return false;
}

}  // namespace

unsigned char TChessboard::FindMoves4WhiteWhenChecked(TMove* moves) const
{
    return Evasions<true>(*this, moves);
}

unsigned char TChessboard::FindMoves4BlackWhenChecked(TMove* moves) const
{
    return Evasions<false>(*this, moves);
}

bool TChessboard::FindOneValidMoveWhiteKingWhenChecked()
{
    return KingHasSafeStep<true, true>(*this);
}

template <bool KingFirst>
bool TChessboard::FindOneValidMove4WhiteWhenChecked()
{
    if (KingFirst && FindOneValidMoveWhiteKingWhenChecked()) return true;
    if (m_chWhiteKingChecker == 64) return false;
    return HasNonKingAnswer<true>(*this, m_chWhiteKingChecker);
}

template bool TChessboard::FindOneValidMove4WhiteWhenChecked<true>();
template bool TChessboard::FindOneValidMove4WhiteWhenChecked<false>();

template <char LiftKing>
bool TChessboard::FindOneValidMove4BlackKingWhenChecked() const
{
    return KingHasSafeStep<false, LiftKing != 0>(*this);
}

template bool TChessboard::FindOneValidMove4BlackKingWhenChecked<(char)0>() const;
template bool TChessboard::FindOneValidMove4BlackKingWhenChecked<(char)1>() const;

bool TChessboard::FindOneValidMove4BlackWhenChecked() const
{
    const int c = m_chBlackKingChecker;
    // A double check: only the king can answer.
    if (c == 64) return FindOneValidMove4BlackKingWhenChecked<(char)1>();
    // A line piece's check reaches through the king's square; a knight's or pawn's not.
    const bool linePiece = (m_arBoard[c] & (PT_BISHOP | PT_ROOK)) != 0;
    if (linePiece ? FindOneValidMove4BlackKingWhenChecked<(char)1>()
                  : FindOneValidMove4BlackKingWhenChecked<(char)0>())
        return true;
    return HasNonKingAnswer<false>(*this, c);
}

bool TChessboard::FindOneValidNonKingMove4BlackWhenChecked() const
{
    const int c = m_chBlackKingChecker;
    return c != 64 && HasNonKingAnswer<false>(*this, c);
}
