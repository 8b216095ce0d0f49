// The castling and en-passant tests that need no move list.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/attacks_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

template <bool White>
unsigned char CastlingPossible(const TChessboard& b)
{
    constexpr int base = White ? 0 : 56;
    constexpr unsigned char king = White ? WK : BK, rook = White ? WR : BR;
    const unsigned char* board = b.m_arBoard;
    // The king on its start square with its right, and a rook in a corner.
    if (board[base + 4] != king || (board[base] != rook && board[base + 7] != rook)) return 0;
    if (!b.HasKeptCastlingRight(base + 4)) return 0;
    // The rooks' rights; none, or a check, allows nothing.
    const bool queenside = board[base] == rook && b.HasKeptCastlingRight(base);
    const bool kingside = board[base + 7] == rook && b.HasKeptCastlingRight(base + 7);
    if (!queenside && !kingside) return 0;
    if ((White ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker) != NO_SQUARE) return 0;
    auto attacked = [&b](int sq) {
        return White ? b.IsSquareAttackedByBlack<true>((char)(sq & 7), (char)(sq >> 3))
                     : b.IsSquareAttackedByWhite<true>((char)(sq & 7), (char)(sq >> 3));
    };
    unsigned char result = 0;
    // Kingside: f and g empty and not attacked, f first.
    if (kingside && board[base + 5] == 0 && board[base + 6] == 0 && !attacked(base + 5) &&
        !attacked(base + 6))
        result |= 1;
    // Queenside: b, c and d empty, c and d not attacked, c first; b may be attacked.
    if (queenside && board[base + 1] == 0 && board[base + 2] == 0 && board[base + 3] == 0 &&
        !attacked(base + 2) && !attacked(base + 3))
        result |= 2;
    return result;
}

}  // namespace

unsigned char TChessboard::IsWhiteCastlingPossible() const
{
    return CastlingPossible<true>(*this);
}

unsigned char TChessboard::IsBlackCastlingPossible() const
{
    return CastlingPossible<false>(*this);
}

bool TChessboard::IsEnPassantPossible() const
{
    // At the root the problem's own en-passant square is the generators' business.
    if (!m_pParent) return false;
    const int t = m_lastMove.to;
    TMove capture{0, 0, 0, 0};
    if (IsWhiteToMove()) {
        // The pawn that made the double step is a plain one: a held pawn never steps straight.
        if ((t >> 3) != 4 || m_lastMove.from != t + 16 || m_arBoard[t] != BP) return false;
        if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != t) return false;
        capture.to = (unsigned char)(t + 8);
        for (int side : {-1, 1}) {
            if ((side < 0 && (t & 7) == 0) || (side > 0 && (t & 7) == 7)) continue;
            if (m_arBoard[t + side] != WP) continue;
            capture.from = (unsigned char)(t + side);
            if (!IsWhiteEnPassantSelfDiscover<true>(capture)) return true;
        }
        return false;
    }
    if ((t >> 3) != 3 || m_lastMove.from + 16 != t || m_arBoard[t] != WP) return false;
    if (m_chBlackKingChecker != NO_SQUARE && m_chBlackKingChecker != t) return false;
    capture.to = (unsigned char)(t - 8);
    for (int side : {-1, 1}) {
        if ((side < 0 && (t & 7) == 0) || (side > 0 && (t & 7) == 7)) continue;
        if ((m_arBoard[t + side] & 0xDF) != BP) continue;
        capture.from = (unsigned char)(t + side);
        if (!IsBlackEnPassantSelfDiscover<true>(capture)) return true;
    }
    return false;
}

unsigned char TChessboard::GetCandidatesForEnPassantAfter(const TMove& move,
                                                          unsigned char* squares) const
{
    const int s = move.from, t = move.to, sf = s & 7, sr = s >> 3;
    const bool white = IsWhiteToMove();
    const TPos& king = white ? m_posBlackKing : m_posWhiteKing;
    const int kf = king.x, kr = king.y;
    // A double step that uncovers a check on the opposing king along the start
    // rank or a diagonal gives no en-passant answer.
    const bool rank = kr == sr, diagonal = IsDiagonal(kf, kr, sf, sr);
    if ((rank || diagonal) && IsPathClear(m_arBoard, kf, kr, sf, sr)) {
        const int beyond = FirstOccupied(m_arBoard, sf, sr, Sgn(sf - kf), Sgn(sr - kr));
        if (beyond >= 0) {
            const unsigned char p = m_arBoard[beyond];
            const bool checks = rank ? (white ? IsWhiteRookLike(p) : IsBlackRookLike(p))
                                     : (white ? IsWhiteBishopLike(p) : IsBlackBishopLike(p));
            if (checks) return 0;
        }
    }
    // Opposing pawns beside the target, a-file side first.
    unsigned char n = 0;
    auto isEnemyPawn = [&](int sq) {
        return white ? (m_arBoard[sq] & 0xDF) == BP : m_arBoard[sq] == WP;
    };
    if ((t & 7) > 0 && isEnemyPawn(t - 1)) squares[n++] = (unsigned char)(t - 1);
    if ((t & 7) < 7 && isEnemyPawn(t + 1)) squares[n++] = (unsigned char)(t + 1);
    return n;
}

bool TChessboard::IsEnPassantPossibleAfter(TMove& move) const
{
    unsigned char candidates[2];
    const unsigned char count = GetCandidatesForEnPassantAfter(move, candidates);
    if (!count) return false;
    // The double step is made once on the child.
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    const bool white = IsWhiteToMove();
    if (white ? !child->MakeWhiteMove<0, false, false>(move)
              : child->MakeBlackMove<0, false, false>(move, false) <= 0)
        return false;
    const int passed = white ? move.from + 8 : move.to + 8;
    for (int i = 0; i < count; ++i) {
        const TMove capture{candidates[i], (unsigned char)passed, 0, 0};
        if (white ? !child->IsBlackEnPassantSelfDiscover<false>(capture)
                  : !child->IsWhiteEnPassantSelfDiscover<false>(capture))
            return true;
    }
    return false;
}
