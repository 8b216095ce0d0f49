// Lists about White's moves as a whole: the queen promotions the quicker-mate search tries,
// the moves after which White attacks a square, and preferred moves put in front of a list.
#include "chess/board/core/chessboard.h"

#include <cstring>
#include <set>

#include "chess/board/movegen/square_moves_impl.h"

namespace {

using namespace square_moves;

// White's moves as the search generates them: each piece's pseudo-legal moves, a1 to h8,
// or the check evasions while White is in check. The ranking bytes are zero.
unsigned char WhiteMoves(const TChessboard& b, TMove (&moves)[250])
{
    std::memset(static_cast<void*>(moves), 0, sizeof moves);
    if (b.m_chWhiteKingChecker != NO_SQUARE) return b.FindMoves4WhiteWhenChecked(moves);
    unsigned char n = 0;
    for (unsigned char sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] & WHITE) n += b.FindMoves4WhiteByIndex<false, false>(sq, moves + n);
    return n;
}

bool Contains(const TMove* moves, unsigned char n, const TMove& move)
{
    for (int i = 0; i < n; ++i)
        if (moves[i] == move) return true;
    return false;
}

}  // namespace

template <bool QueenOnly>
unsigned char TChessboard::FindMoves4WhiteThatPromote(TMove* out, unsigned char p) const
{
    static_assert(QueenOnly, "only queen promotions are listed");
    const unsigned char c = m_chWhiteKingChecker;
    const unsigned char king = WhiteKingSquare();
    unsigned char n = 0;
    // The push, which can answer a check only by blocking it.
    if (m_arBoard[p + 8] == 0 &&
        (c == NO_SQUARE || (c != 64 && IsSquareBetween((unsigned char)(p + 8), king, c))) &&
        !PinnedFor<true>(*this, p, p + 8))
        Write(out[n++], p, p + 8, PT_QUEEN);
    // Captures towards the a file, then the h file, which can answer a check only
    // by taking the checker.
    for (const int to : {p + 7, p + 9}) {
        if ((to == p + 7 ? (p & 7) == 0 : (p & 7) == 7) || !(m_arBoard[to] & BLACK)) continue;
        if ((c == NO_SQUARE || c == to) && !PinnedFor<true>(*this, p, to))
            Write(out[n++], p, to, PT_QUEEN);
    }
    return n;
}

template <bool QueenOnly>
unsigned char TChessboard::FindMoves4WhiteThatPromote(TMove* out) const
{
    unsigned char n = 0;
    for (unsigned char p = 48; p < 56; ++p)
        if (m_arBoard[p] == WP) n += FindMoves4WhiteThatPromote<QueenOnly>(out + n, p);
    return n;
}

template <TChessboard::EInclKing InclKing, TChessboard::EInclPinned InclPinned>
unsigned char TChessboard::FindMoves4WhiteThatAttack(TMove* out, unsigned char t) const
{
    TMove moves[250];
    const unsigned char count = FilterOutIllegalWhiteMoves(moves, WhiteMoves(*this, moves));
    const char f = (char)(t & 7), r = (char)(t >> 3);
    unsigned char scratch[32];
    unsigned char n = 0;
    for (int i = 0; i < count; ++i)
        if (IsSquareAttackedByWhite3_IfMove<InclKing, InclPinned, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                f, r, scratch, moves[i]))
            out[n++] = moves[i];
    return n;
}

template <class TSet>
unsigned char TChessboard::AppendMovesFirstIfValid(TMove* list, unsigned char n,
                                                   const TSet& set) const
{
    if (set.empty()) return n;
    // A preferred move is valid when it is among the generated moves; legality is left to
    // the move maker.
    TMove moves[250];
    const unsigned char count = WhiteMoves(*this, moves);
    if (count == 0) return n;
    for (const TMove& m : set) {
        if (Contains(list, n, m) || !Contains(moves, count, m)) continue;
        std::memmove(static_cast<void*>(list + 1), list, n * sizeof(TMove));
        list[0] = m;
        ++n;
    }
    return n;
}

template unsigned char TChessboard::FindMoves4WhiteThatPromote<true>(TMove*, unsigned char) const;
template unsigned char TChessboard::FindMoves4WhiteThatPromote<true>(TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteThatAttack<
    TChessboard::INCL_KING, TChessboard::EXCL_PINNED>(TMove*, unsigned char) const;
template unsigned char TChessboard::AppendMovesFirstIfValid<std::set<TMove>>(
    TMove*, unsigned char, const std::set<TMove>&) const;
