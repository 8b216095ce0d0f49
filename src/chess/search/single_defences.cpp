// Single defences: after a White move, whether Black has exactly one reply that is not refuted
// at once, and the search for a mate by a series of checks that each leave Black such a single
// defence. Every move is tried on a copy in the thread's node stack; the node asked about is
// never changed.
#include "chess/board/chessboard.h"

#include <algorithm>

#include "chess/board/tactics_impl.h"
#include "chess/search/short_mates_impl.h"

using namespace short_mates;

namespace {

// Whether the reply just played on `next` (Black moved from `node`) is refuted at the level.
// Level 0 refutes only an interposition against a check by a mate in one; levels 1 and 2 refute
// any reply after which White mates in one or mates in two within three plies; level 2 also
// refutes a reply after which a series of safe checks with single defences mates within seven
// plies.
template <signed char L>
bool IsReplyRefuted(const TChessboard& node, const TChessboard& next, const TMove& reply)
{
    if constexpr (L == 0) {
        const unsigned char checker = node.m_chBlackKingChecker;
        if (checker == NO_SQUARE || reply.to == checker || next.m_arBoard[reply.to] == BK)
            return false;
        return next.FindMoveThatMates<0, 0, true>() != 0;
    } else {
        if (next.FindMoveThatMates<0, 0, true>()) return true;
        if (next.m_nPliesLeft > 1 && MateInTwoWithinThreePlies(next)) return true;
        if constexpr (L == 2)
            return next.FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, 0>(7) != 0;
        return false;
    }
}

// Whether White's checking move is safe from a capture: a discovered check whose line piece
// Black cannot take after the move, or a direct check whose target square no black piece but the
// king attacks (the moving piece lifted from its square) and that, next to the black king, White
// still defends with the mover and the black king lifted.
bool IsSafeCheck(const TChessboard& node, const TMove& m)
{
    const unsigned char line = (unsigned char)node.WillWhiteMoveBeDiscoveredCheck<true>(m);
    if (line < 64)
        return !node.IsSquareAttackedByBlackIfMove<false>((char)(line & 7), (char)(line >> 3), m);
    TChessboard scratch = node;
    const unsigned char piece = scratch.m_arBoard[m.from];
    const char tf = (char)(m.to & 7), tr = (char)(m.to >> 3);
    unsigned char list[32];
    scratch.TakePieceOff((char)m.from, piece);
    bool safe = scratch.IsSquareAttackedByBlack3<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED,
                                                 TChessboard::ONE_IS_ENOUGH,
                                                 TChessboard::EXCL_BATTERIES>(tf, tr, list) == 0;
    const unsigned char king = node.BlackKingSquare();
    if (safe && KingDistance(m.to, king) <= 1) {
        scratch.TakePieceOff((char)king, BK);
        safe = scratch.IsSquareAttackedByWhite3<TChessboard::INCL_KING, TChessboard::INCL_PINNED,
                                                TChessboard::ONE_IS_ENOUGH,
                                                TChessboard::EXCL_BATTERIES>(tf, tr, list) != 0;
    }
    return safe;
}

}  // namespace

template <unsigned char P, signed char L, bool R>
unsigned char TChessboard::IsSingleDefence(TMove& defence, signed char excluded) const
{
    static_assert(P == 0, "the capture tests of the replying piece are not built yet");
    static_assert(L >= 0 && L <= 2, "the refutation levels -1 and 3 are not built yet");
    // 1. Level 0 gives up at once when the black king has room.
    if constexpr (L == 0) {
        if (GetFreeAroundBlackKing<EXCL_BATTERIES>(nullptr) > (excluded < 0 ? 1 : 2)) return 0;
    }
    // 2. Black's replies.
    TMove replies[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateReplies(*this, replies);
    const bool checked = m_chBlackKingChecker != NO_SQUARE;
    // 3. No reply at all: mated or stalemated.
    if (n == 0) return R && checked ? 2 : 0;
    // 4. Each reply, unless it goes to the excluded square, is made and tested.
    bool anyLegal = false;
    int real = 0;
    for (unsigned char i = 0; i < n; ++i) {
        if (excluded >= 0 && replies[i].to == (unsigned char)excluded) continue;
        TChessboard local;
        TChessboard* next = MakeChildCopy(local);
        TMove reply = replies[i];
        const signed char made = next->MakeBlackMove<0, false, false>(reply, false);
        if (made == 0) continue;
        if (made < 0) return 0;
        anyLegal = true;
        if (IsReplyRefuted<L>(*this, *next, replies[i])) continue;
        defence = replies[i];
        if (++real == 2) return 0;
    }
    // 5.
    if (real == 1) return 1;
    return R && (anyLegal || checked) ? 2 : 0;
}

template <unsigned char S, bool First, signed char L, signed char F>
unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence(uint16_t depth) const
{
    static_assert(S == 1 && L == 0 && F == 0,
                  "only the series of safe checks at refutation level 0 is built");
    // 1. Inside the series a mate in one ends it.
    if constexpr (!First)
        if (FindMoveThatMates<0, 0, true>()) return 1;
    // 2.
    const uint16_t d = std::min<uint16_t>(depth, m_nPliesLeft);
    if (d <= 1) return 0;
    // 3. White's legal checks, piece by piece from a1 upwards.
    TMove checks[mate_search::MOVE_LIST_CAPACITY + 1];
    TMove* end = checks;
    for (unsigned char s = 0; s < 64; ++s)
        if (m_arBoard[s] & WHITE) end = FindMovesThatCheck<true>(end, s);
    const unsigned char n = FilterOutIllegalWhiteMoves(checks, (unsigned char)(end - checks));
    for (unsigned char i = 0; i < n; ++i) {
        // 4. Unsafe checks are left out.
        if (!IsSafeCheck(*this, checks[i])) continue;
        // 5. The check on a copy, Black's single defence, and the series goes on after it.
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove check = checks[i];
        if (!child->MakeWhiteMove<0, false, false>(check)) continue;
        TMove defence{};
        const unsigned char r = child->IsSingleDefence<0, L, true>(defence, -1);
        if (r == 2) return 1;
        if (r == 0 || defence.to == checks[i].to) continue;
        TChessboard nextLocal;
        TChessboard* next = child->MakeChildCopy(nextLocal);
        TMove reply = defence;
        if (next->MakeBlackMove<0, false, false>(reply, false) <= 0) continue;
        if (next->CheckPositionRepetition()) continue;
        if (next->FindMateAfterCheckingMovesWithSingleDefence<S, false, L, F>(
                (uint16_t)(d - 2)))
            return 1;
    }
    // 6. No fallback in this form.
    return 0;
}

template unsigned char TChessboard::IsSingleDefence<0, 0, true>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<0, 1, true>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<0, 2, true>(TMove&, signed char) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, 0>(
    uint16_t) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<1, false, 0, 0>(
    uint16_t) const;
