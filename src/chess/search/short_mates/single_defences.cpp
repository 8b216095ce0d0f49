// Single defences: after a White move, whether Black has exactly one reply that is not refuted
// at once, and the search for a mate by a series of checks that each leave Black such a single
// defence. Every move is tried on a copy in the thread's node stack; the node asked about is
// never changed.
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace short_mates;

namespace {

// Whether the reply just played on `next` (Black moved from `node`) is refuted at the level.
// Level -1 refutes a reply after which White mates in one; level 0 refutes only an
// interposition against a check by a mate in one; levels 1 to 3 refute any reply after which
// White mates in one, or by the two-move test that allows a forcing second move, looking no
// deeper than five plies; level 3 also a mate in four; levels 2 and 3 also a reply after which
// a series of safe checks with single defences mates within seven plies. With CaptureTest 1 a
// reply whose piece White can win counts as refuted too (the sea snake's form). With
// CaptureTest 131 at level -1 a reply whose moved piece hangs is refuted too when White,
// taking it, mates after any defence. At every level a black bishop's block in the zugzwang
// triangles is refuted when a safe check or mate threat then mates at once.
template <unsigned char CaptureTest, signed char RefutationLevel>
bool IsReplyRefuted(const TChessboard& node, const TChessboard& next, const TMove& reply)
{
    if constexpr (RefutationLevel == -1) {
        if (next.FindMoveThatMates<0, 0, true>()) return true;
        // The capture test: the piece hangs and taking it mates at once after any defence.
        if constexpr (CaptureTest == 131)
            if (next.IsPureEnPrise() && next.m_nPliesLeft > 1 &&
                next.IsShortMateAfterCaptureOn<true, true>((signed char)reply.to))
                return true;
        return next.IsBlockByBishopInZugzwangTrianglesWithShortMate();
    } else if constexpr (RefutationLevel == 0) {
        const unsigned char checker = node.m_chBlackKingChecker;
        if (checker != NO_SQUARE && reply.to != checker && next.m_arBoard[reply.to] != BK &&
            next.FindMoveThatMates<0, 0, true>())
            return true;
        return next.IsBlockByBishopInZugzwangTrianglesWithShortMate();
    } else {
        if (next.FindMoveThatMates<0, 0, true>()) return true;
        // The short mate never looks deeper than five plies, whatever the depth left.
        if (next.m_nPliesLeft > 1 && CappedTwoMoveProbe<0, 0, 1>(next, 5)) return true;
        if constexpr (RefutationLevel == 3)
            if (next.m_nPliesLeft > 1 && next.FindMoveThatMatesInFourMoves<false, false>()) return true;
        // A reply whose piece White wins is no real defence here.
        if constexpr (CaptureTest == 1)
            if (next.IsEnPrise<1>()) return true;
        if (next.IsBlockByBishopInZugzwangTrianglesWithShortMate()) return true;
        if constexpr (RefutationLevel >= 2)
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

// Black to move after a White check: whether no reply is a real defence at RefutationLevel,
// which is not 0 (every legal reply refuted, or none at all): the answer 2 of the
// single-defence test without an excluded square, given without looking past the first real
// defence.
template <signed char RefutationLevel>
bool NoRealDefence(const TChessboard& child)
{
    static_assert(RefutationLevel != 0, "level 0 looks at the king's room first");
    TMove replies[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateReplies(child, replies);
    const bool checked = child.m_chBlackKingChecker != NO_SQUARE;
    if (n == 0) return checked;
    bool anyLegal = false;
    const auto real = [&](TChessboard& next, int i) {
        anyLegal = true;
        return !IsReplyRefuted<0, RefutationLevel>(child, next, replies[i]);
    };
    return SweepBlackReplies(child, replies, n, real) == TReplySweep::Exhausted && (anyLegal || checked);
}

}  // namespace

template <unsigned char CaptureTest, signed char RefutationLevel, bool ThreeWayResult>
unsigned char TChessboard::IsSingleDefence(TMove& defence, signed char excluded) const
{
    static_assert(RefutationLevel >= -1 && RefutationLevel <= 3, "refutation levels -1 to 3");
    // Level 0 gives up at once when the black king has room.
    if constexpr (RefutationLevel == 0) {
        if (GetFreeAroundBlackKing<EXCL_BATTERIES>(nullptr) > (excluded < 0 ? 1 : 2)) return 0;
    }
    // Black's replies.
    TMove replies[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateReplies(*this, replies);
    const bool checked = m_chBlackKingChecker != NO_SQUARE;
    // No reply at all: mated or stalemated.
    if (n == 0) return ThreeWayResult && checked ? 2 : 0;
    // Each reply, unless it goes to the excluded square, is made and tested.
    bool anyLegal = false;
    int real = 0;
    const auto asked = [&](int i) {
        return excluded < 0 || replies[i].to != (unsigned char)excluded;
    };
    // A sure defence, or a second real defence, ends the sweep.
    const auto ends = [&](TChessboard& next, int i) {
        anyLegal = true;
        if (IsReplyRefuted<CaptureTest, RefutationLevel>(*this, next, replies[i])) return false;
        defence = replies[i];
        return ++real == 2;
    };
    if (SweepBlackReplies(*this, replies, n, ends, asked) != TReplySweep::Exhausted) return 0;
    if (real == 1) return 1;
    return ThreeWayResult && (anyLegal || checked) ? 2 : 0;
}

template <unsigned char CheckSafety, bool SkipOwnMateInOne, signed char RefutationLevel,
          signed char Fallback>
unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence(uint16_t depth) const
{
    // The outer instance with Fallback -1 hands its series to the inner instance with the
    // fallback.
    constexpr signed char Inner = Fallback == -1 ? 1 : Fallback;
    // Inside the series a mate in one ends it.
    if constexpr (!SkipOwnMateInOne)
        if (FindMoveThatMates<0, 0, true>()) return 1;
    const uint16_t d = std::min<uint16_t>(depth, m_nPliesLeft);
    if (d <= 1) return 0;
    // White's legal checks, piece by piece from a1 upwards.
    TMove checks[mate_search::MOVE_LIST_CAPACITY + 1];
    TMove* const end = FindWhiteMovesThatCheck(checks);
    const unsigned char n = FilterOutIllegalWhiteMoves(checks, (unsigned char)(end - checks));
    bool followed = false;
    for (unsigned char i = 0; i < n; ++i) {
        // The safety rule: every check (CheckSafety 0), safe ones only (1), or also a
        // capturing sacrifice against a king with at most one flight square while White keeps
        // a queen (2).
        bool sacrifice = false;
        if constexpr (CheckSafety != 0) {
            if (!IsSafeCheck(*this, checks[i])) {
                if constexpr (CheckSafety == 1) continue;
                const unsigned char queens = m_arPieceCount[PC_WQ];
                sacrifice = queens >= 1 && m_arBoard[checks[i].to] != 0 &&
                            (queens > 1 || m_arBoard[checks[i].from] != WQ) &&
                            GetFreeAroundBlackKing<EXCL_BATTERIES>(nullptr) <= 1;
                if (!sacrifice) continue;
            }
        }
        // The check on a copy, Black's single defence, and the series goes on after it.
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove check = checks[i];
        if (!child->MakeWhiteMove<0, false, false>(check)) continue;
        // Within three plies the series cannot go on past a defence: the mate in one it would
        // ask there is one the level has already ruled out. Only a check that leaves no real
        // defence counts (unless the fallback needs to know whether a defence was followed).
        if constexpr (RefutationLevel != 0 && Fallback != 1) {
            if (d <= 3) {
                if (NoRealDefence<RefutationLevel>(*child)) return 1;
                continue;
            }
        }
        TMove defence{};
        const unsigned char r = child->IsSingleDefence<0, RefutationLevel, true>(defence, -1);
        if (r == 2) return 1;
        if (r == 0) continue;
        if constexpr (CheckSafety != 0)
            if (defence.to == checks[i].to && !sacrifice) continue;
        TChessboard nextLocal;
        TChessboard* next = child->MakeChildCopy(nextLocal);
        TMove reply = defence;
        if (next->MakeBlackMove<0, false, false>(reply, false) <= 0) continue;
        if (next->CheckPositionRepetition()) continue;
        followed = true;
        // Every level but 0 has refuted each reply that allows a mate in one, so the series
        // goes on from the defence without asking that mate again.
        if (next->FindMateAfterCheckingMovesWithSingleDefence<CheckSafety, RefutationLevel != 0,
                                                              RefutationLevel, Inner>(
                (uint16_t)(d - 2)))
            return 1;
    }
    // The fallback: no check led anywhere, the black king on the edge two squares from the
    // white king, White with a queen: quiet threats or checks with single defences.
    if constexpr (Fallback == 1) {
        const unsigned char bk = BlackKingSquare();
        if (!followed && g_arDistFromEdge64[bk] == 0 && m_arPieceCount[PC_WQ] &&
            KingDistance(bk, WhiteKingSquare()) == 2)
            return FindMateAfterMateThreatWithSingleDefence<true, true, true, false, 131>(d) ? 1 : 0;
    }
    return 0;
}

template <bool WithChecks, bool Reserved1, bool Reserved2, bool ThreatsOnly,
          unsigned char CaptureTest>
bool TChessboard::FindMateAfterMateThreatWithSingleDefence(uint16_t depth) const
{
    static_assert(WithChecks != ThreatsOnly, "the threat search is the form without checks");
    if (depth <= 1 || m_nPliesLeft <= 1) return FindMoveThatMates<0, 0, true>() != 0;
    // White's moves.
    TMove moves[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned char n = mate_search::GenerateWhiteMoves(*this, moves);
    const unsigned char* c = m_arPieceCount;
    // The move on a copy; the black king must stay without a flight square.
    return AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int) {
        const unsigned char bk = child.BlackKingSquare();
        if (child.AnyFreeAround<true, true>((unsigned char)(bk & 7), (unsigned char)(bk >> 3)))
            return false;
        const bool check = child.m_chBlackKingChecker != NO_SQUARE;
        if constexpr (!WithChecks) {
            // The threat search: quiet moves only, and only while Black's heavy pieces are still.
            if (c[PC_BQ] + c[PC_BR]) {
                bool heavyMoves = false;
                for (unsigned char s = 0; s < 64 && !heavyMoves; ++s) {
                    const unsigned char p = child.m_arBoard[s];
                    if ((p & BLACK) && (p & PT_ROOK) == PT_ROOK && (p & PT_MASK) != PT_KNIGHT)
                        heavyMoves = child.CanBlackFigureMove<true, false, false>((char)(s & 7),
                                                                                  (char)(s >> 3));
                }
                if (heavyMoves) return false;
            }
            if (check) return false;
        }
        if (!check) {
            // A quiet move must threaten mate: after Black passes White mates at once.
            TChessboard passLocal;
            TChessboard* pass = child.MakeChildCopy(passLocal);
            TMove none{bk, bk, 0, 0};
            if (pass->MakeBlackMove<0, false, false>(none, true) <= 0) return false;
            if (!pass->FindMoveThatMates<0, 0, true>()) return false;
        }
        // The single defence, followed further.
        TMove defence{};
        const unsigned char r = child.IsSingleDefence<CaptureTest, -1, true>(defence, -1);
        if (r == 0) return false;
        if (r == 2) return true;
        if (!check && m_arBoard[defence.to]) return false;
        TChessboard nextLocal;
        TChessboard* next = child.MakeChildCopy(nextLocal);
        TMove reply = defence;
        if (next->MakeBlackMove<0, false, false>(reply, false) <= 0) return false;
        if (next->CheckPositionRepetition()) return false;
        return next->FindMateAfterMateThreatWithSingleDefence<WithChecks, Reserved1, Reserved2,
                                                              ThreatsOnly, CaptureTest>(
            (uint16_t)(depth - 2));
    });
}

template unsigned char TChessboard::IsSingleDefence<0, 0, true>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<0, 1, true>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<0, 2, true>(TMove&, signed char) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, 0>(
    uint16_t) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<1, false, 0, 0>(
    uint16_t) const;
template unsigned char TChessboard::IsSingleDefence<0, -1, true>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<0, 0, false>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<0, 1, false>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<0, 2, false>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<0, 3, true>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<131, -1, true>(TMove&, signed char) const;
template unsigned char TChessboard::IsSingleDefence<1, 1, false>(TMove&, signed char) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<2, true, 0, 0>(uint16_t) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<2, false, 0, 0>(uint16_t) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, -1>(uint16_t) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<1, false, 0, 1>(uint16_t) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<1, true, -1, 0>(uint16_t) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<0, true, 0, 0>(uint16_t) const;
template unsigned char TChessboard::FindMateAfterCheckingMovesWithSingleDefence<0, false, 0, 0>(uint16_t) const;
template bool TChessboard::FindMateAfterMateThreatWithSingleDefence<false, true, true, true, 0>(uint16_t) const;
template bool TChessboard::FindMateAfterMateThreatWithSingleDefence<true, true, true, false, 131>(uint16_t) const;
