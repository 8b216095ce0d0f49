// Whether Black can force the win of a white piece within a few plies: by a check after which
// every white reply leaves the piece to be taken, or by pinning it against the white king with
// a line piece that White can neither take with profit, nor block, nor drive off with checks.
// The moves are played on the thread's node stack below the node asked about.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

using board_lines::Aligned;
using board_lines::EmptyBetween;

constexpr int kCandidateRoom = 512;  // the attacking moves of every black piece

// Whether the three squares lie on one rank, file or diagonal.
bool OnOneLine(int a, int b, int c)
{
    if (!Aligned(a, b) || !Aligned(b, c)) return false;
    const int dx = (b & 7) - (a & 7), dy = (b >> 3) - (a >> 3);
    return ((c & 7) - (a & 7)) * dy == ((c >> 3) - (a >> 3)) * dx;
}

// The pin pre-test of a black piece on q: false when it cannot move at all for a pin. A pawn
// that may still push along its king's file, or take towards the king's corner files, is
// kept without the test.
bool MayTakePart(const TChessboard& b, int q)
{
    const unsigned char p = b.m_arBoard[q];
    if (p == BK) return true;
    const int bk = b.BlackKingSquare(), bf = bk & 7;
    if ((p & (BLACK | PT_MASK)) == BP) {
        if ((q & 7) == bf && q >= 8 && !b.m_arBoard[q - 8]) return true;
        if (bf != 0 && q == bk - 9 && (bf == 1 || (q >= 9 && (b.m_arBoard[q - 9] & WHITE))))
            return true;
        if (bf != 7 && q == bk - 7 && (bf == 6 || (q >= 7 && (b.m_arBoard[q - 7] & WHITE))))
            return true;
    }
    return !b.IsBlackFigureAbsolutelyPinned((char)(q & 7), (char)(q >> 3));
}

// The black line piece that pins after the candidate move m against the piece on s: the moved
// piece when it attacks s afterwards, else the first piece behind the from-square, seen from
// s, when it is a black line piece of that line's kind. -1 when there is none; `code` gets
// the pinner's code as it stood before the move.
int PinnerAfter(const TChessboard& n, const TMove& m, int s, unsigned char& code)
{
    if (n.IsSquareAttackedByIfMove<TChessboard::INCL_PINNED>((unsigned char)s, m.to, m)) {
        code = n.m_arBoard[m.from];
        return m.to;
    }
    const int dx = Sgn((m.from & 7) - (s & 7)), dy = Sgn((m.from >> 3) - (s >> 3));
    const unsigned char mask = (unsigned char)(BLACK | (dx && dy ? PT_BISHOP : PT_ROOK));
    for (int f = (m.from & 7) + dx, r = (m.from >> 3) + dy; OnBoard(f, r); f += dx, r += dy) {
        const unsigned char p = n.m_arBoard[Sq(f, r)];
        if (!p) continue;
        code = p;
        return (p & mask) == mask ? Sq(f, r) : -1;
    }
    return -1;
}

// One candidate pin m from the working node n: true when Black wins the piece on s, false
// when the candidate fails.
bool PinWins(const TChessboard& n, const TMove& m, int s)
{
    unsigned char code = 0;
    const int a = PinnerAfter(n, m, s, code);
    // A bishop, rook or queen on the line through s and the white king.
    if (a < 0 || !(code & (PT_BISHOP | PT_ROOK)) || (code & PT_MASK) == PT_KNIGHT) return false;
    if (!OnOneLine(a, s, n.WhiteKingSquare())) return false;
    // Checks were tried before.
    TMove move = m;
    if (n.WillBlackMoveCheck(move)) return false;
    // White must not take the pinner with profit: with anything when it is undefended,
    //    with anything but the pinned piece when it is defended.
    const char af = (char)(a & 7), ar = (char)(a >> 3);
    if (n.IsSquareAttackedByBlackIfMove<true>(af, ar, m)) {
        if (n.CouldWhiteCaptureExclIfMove(af, ar, (char)s, m)) return false;
    } else if (n.CouldWhiteCaptureIfMove((char)a, m)) {
        return false;
    }
    // The pin on the board.
    TChessboard local;
    TChessboard* child = n.MakeChildCopy(local);
    move = m;
    const signed char made = child->MakeBlackMove<0, false, false>(move, false);
    if (made < 0) return true;
    if (made == 0) return false;
    // The pinned piece takes the pinner for nothing.
    if (n.IsSquareAttackedBy<TChessboard::INCL_PINNED, false, TChessboard::INCL_KING, TChessboard::EXCL_PINNED,
                             TChessboard::EXCL_BATTERIES>((unsigned char)a, (unsigned char)s)) {
        TTakenOffWithChecks off(*child, s);
        if (!child->CouldBlackCapture<false, 0, false>(af, ar)) return false;
    }
    // White interposes between the pinner and the pinned piece.
    if (KingDistance(a, s) != 1) {
        TTakenOff pinned(*child, s);
        TTakenOff pinner(*child, a);
        if (child->CanWhiteMoveInBetween<true, false, (char)1, false>((char)a, (char)s, nullptr))
            return false;
    }
    // The black king far from the pinner, or White without a check that drives it off.
    if (KingDistance(child->m_posBlackKing, a) > 1) return true;
    if (child->CanWhiteSafelyCheck<true, true, false, (char)1, false, false, false>(NO_SQUARE,
                                                                                 nullptr))
        return false;
    if (!child->IsSquareAttackedBy<TChessboard::INCL_PINNED, false, TChessboard::INCL_KING, TChessboard::EXCL_PINNED,
                                   TChessboard::EXCL_BATTERIES>((unsigned char)a, (unsigned char)s))
        return true;
    unsigned char list[32];
    if (child->IsSquareAttackedByBlack3<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED, TChessboard::ONE_IS_ENOUGH,
                                        TChessboard::EXCL_BATTERIES>(af, ar, list))
        return true;
    return !child->CanWhiteBishopOrRookCheckAdjacentPullingAwayFrom((char)a);
}

}  // namespace

template <bool Reserved>
bool TChessboard::CanBlackCaptureAfterAnyWhiteMove(unsigned char square) const
{
    // The white move and Black's capture need two plies.
    if (m_nPliesLeft < 2) return false;
    // White's moves.
    TMove moves[kSideMoves];
    int n = 0;
    if (m_chWhiteKingChecker == NO_SQUARE) {
        for (int s = 0; s < 64; ++s)
            if (m_arBoard[s] & WHITE) n += FindMoves4WhiteByIndex<false, false>((unsigned char)s, moves + n);
    } else {
        n = FindMoves4WhiteWhenChecked(moves);
    }
    if (n == 0) return true;
    // Every legal reply must leave the piece to be taken.
    return !AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int i) {
        const int t = moves[i].from == square ? moves[i].to : square;
        const unsigned char piece = child.m_arBoard[t];
        if (!piece) return true;
        if (child.CouldBlackCapture<false, 0, false>((char)(t & 7), (char)(t >> 3))) return false;
        if (!(piece & 0x1E) || moves[i].to == t) return true;
        const int to = moves[i].to;
        if (!m_arBoard[to] && child.CanBlackCaptureSafely((char)(to & 7), (char)(to >> 3)))
            return false;
        return !child.BlackHaveDoubleAttackOnThrough((unsigned char)t, (unsigned char)to);
    });
}

bool TChessboard::CouldBlackForceCapture(unsigned char square) const
{
    // The working node has Black to move; White passes first, never out of check.
    TChessboard local;
    const TChessboard* n = this;
    if (IsWhiteToMove()) {
        if (m_chWhiteKingChecker != NO_SQUARE) return false;
        TChessboard* copy = MakeChildCopy(local);
        PassTurn(*copy);
        n = copy;
    }
    // Black's move is made in the slot below the working node: with no ply left there is no
    // such slot (the plies left would wrap round to 65535 and the child's own tests would
    // index the node stack out of range), so nothing can be forced.
    if (n->m_nPliesLeft == 0) return false;
    const int s = square;
    // Checks after which every white reply leaves the piece to be taken.
    TMove moves[kCandidateRoom];
    if (n->m_nPliesLeft >= 3) {
        const int checks = n->FindMovesThatCheck4Black<true>(moves);
        if (SweepBlackReplies(*n, moves, checks, [square](TChessboard& child, int) {
                return child.CanBlackCaptureAfterAnyWhiteMove<true>(square);
            }) != TReplySweep::Exhausted)
            return true;
    }
    // A pin needs an open line from the piece to the white king.
    const int wk = n->WhiteKingSquare();
    if (!Aligned(s, wk) || !EmptyBetween(n->m_arBoard, s, wk)) return false;
    // The moves of every black piece that come to attack the piece.
    int count = 0;
    for (int q = 0; q < 64 && count < kCandidateRoom - 64; ++q) {
        if (q == s || !(n->m_arBoard[q] & BLACK) || !MayTakePart(*n, q)) continue;
        count += n->CanBlackPieceAttack<true, false, false>((unsigned char)q, square, moves + count);
    }
    // A candidate that pins the piece for good.
    for (int i = 0; i < count; ++i)
        if (PinWins(*n, moves[i], s)) return true;
    return false;
}

bool TChessboard::CouldBlackForceCaptureAfter(unsigned char square, TMove move) const
{
    if (m_chBlackKingChecker != NO_SQUARE) return false;
    // Black's pass and White's move take two slots below this node; Black to move with no
    // ply left has none (the copies would run below slot 0).
    if (!IsWhiteToMove() && m_nPliesLeft < 2) return false;
    TChessboard local, local2;
    TChessboard* node = MakeChildCopy(local);
    if (!IsWhiteToMove()) {
        PassTurn(*node);
        node = node->MakeChildCopy(local2);
    }
    if (!node->MakeWhiteMove<0, false, false>(move)) return false;
    return node->CouldBlackForceCapture(square);
}

template bool TChessboard::CanBlackCaptureAfterAnyWhiteMove<true>(unsigned char) const;
