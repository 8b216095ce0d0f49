// Mates in two, three and four moves: exhaustive short searches over every White move and
// every Black reply, each built on the next shorter one (four on three, three on two, two on
// the mate in one). They consult the temporary register first and store their verdicts in it.
#include "chess/board/chessboard.h"

#include <algorithm>

#include "chess/search/mate_search_impl.h"
#include "chess/search/short_mates_impl.h"

using namespace mate_search;
using namespace short_mates;

namespace {

// The register look-up of the three- and four-move searches at `depth`: 1 mate, 0 no mate,
// -1 search. With R the register answers with the node's heuristics, and a position it marks
// doubtful is searched only in the plain pass.
template <bool R>
int ShortMateRegisterAnswer(const TChessboard& node, uint16_t depth)
{
    const signed char r = R ? (signed char)node.IsMateByTempReg<true, 0, false, false>(depth)
                            : (signed char)node.IsMateByTempReg<false, 0, true, false>(depth);
    if (r == 1) return 1;
    if (r == 0) return 0;
    if (R && r == -1) return node.m_byMode >= 2 ? -1 : 0;
    return -1;
}

// The common loop of the three- and four-move searches: every White move against the replies
// that the black-move ordering keeps, each reply answered by `answered`. 1 mate, 0 none after
// an exhaustive search, -1 none without an exhaustive search.
template <bool R, class Answered>
int MateAgainstOrderedReplies(const TChessboard& node, Answered answered)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(node, moves);
    bool exhaustive = true;
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = node.MakeChildCopy(local);
        TMove move = moves[i];
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        TMove replies[MOVE_LIST_CAPACITY + 1];
        bool dropped = false;
        const int kept = child->SortBlackMoves<false, 2, R>(GenerateReplies(*child, replies),
                                                           replies, dropped);
        if (kept < 0) {
            exhaustive = false;
            continue;
        }
        bool anyLegal;
        if (!EveryReplyAnswered(*child, replies, kept, anyLegal, answered)) continue;
        if (anyLegal || dropped || child->m_chBlackKingChecker != NO_SQUARE) return 1;
    }
    return exhaustive ? 0 : -1;
}

}  // namespace

template <signed char A, signed char B, unsigned char C, bool D>
unsigned char TChessboard::__FindMoveThatMatesInTwoMoves() const
{
    static_assert(B == 0 && C == 0 && !D, "only the plain mate in two is built");
    static_assert(A >= -1 && A <= 1);
    // 1. The register.
    if constexpr (A == 0) {
        const signed char known = (signed char)IsMateByTempReg<false, 0, true, false>(
            std::min<uint16_t>(m_nPliesLeft, 3));
        if (known >= 0) return known ? 1 : 0;
    }
    // 2. White's moves.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(*this, moves);
    for (unsigned char i = 0; i < n; ++i) {
        // 3. The move on a copy, and Black's replies.
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        TMove replies[MOVE_LIST_CAPACITY + 1];
        const unsigned char count = GenerateReplies(*child, replies);
        // 4-5. Every legal reply must allow a mate in one; a reply that reaches a position
        // without a mate refutes at once.
        bool anyLegal;
        const bool answered =
            EveryReplyAnswered(*child, replies, count, anyLegal, [](const TChessboard& next) {
                return next.FindMoveThatMates<A == -1 ? -1 : 0, 0, true>() != 0;
            });
        // 6. No legal reply: mate when in check, stalemate otherwise.
        if (!answered || (!anyLegal && child->m_chBlackKingChecker == NO_SQUARE)) continue;
        // 7. The first mating move ends the test.
        if constexpr (A != -1) InsertMate<4, false>(3);
        if constexpr (A == 1)
            if (m_pStack) GetThreadInfo().m_quickMateMove = moves[i];
        return 1;
    }
    // 8. No move mates.
    if constexpr (A != -1) InsertNoMate<4>(3);
    return 0;
}

template <bool R>
bool TChessboard::FindMoveThatMatesInThreeMoves() const
{
    // 1. Too few plies for a search of its own.
    if (m_nPliesLeft <= 4) return MateInTwoWithinThreePlies(*this);
    // 2. The register.
    if (const int known = ShortMateRegisterAnswer<R>(*this, 5); known >= 0) return known != 0;
    // 3-6. Every White move against the kept replies, each answered by a mate in two.
    const int r = MateAgainstOrderedReplies<R>(*this, MateInTwoWithinThreePlies);
    if (r == 1) {
        InsertMate<5, false>(5);
        return true;
    }
    if (r == 0) InsertNoMate<5>(5);
    return false;
}

template <bool R, bool S>
bool TChessboard::FindMoveThatMatesInFourMoves() const
{
    // 1. Too few plies for a search of its own.
    if (m_nPliesLeft <= 6) return FindMoveThatMatesInThreeMoves<R>();
    // 2. The register, unless skipped.
    if constexpr (!S)
        if (const int known = ShortMateRegisterAnswer<R>(*this, 7); known >= 0) return known != 0;
    // 3. Every White move against the kept replies, each answered by a mate in three.
    const int r = MateAgainstOrderedReplies<R>(
        *this, [](const TChessboard& next) { return next.FindMoveThatMatesInThreeMoves<R>(); });
    if (r == 1) {
        InsertMate<6, false>(7);
        return true;
    }
    if (r == 0) InsertNoMate<6>(7);
    return false;
}

template <int mode, int maxPlies, bool deepen, bool keepBook>
bool TChessboard::LookForQuickerMate()
{
    return false;
}

template <int mode, bool keepBook>
bool TChessboard::LookForQuickerMateDispatcher(uint16_t)
{
    return false;
}

uint16_t TChessboard::GetLFQMDepthForPassTwo() const { return 0; }

template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<1, 0, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>() const;
template bool TChessboard::FindMoveThatMatesInThreeMoves<false>() const;
template bool TChessboard::FindMoveThatMatesInThreeMoves<true>() const;
template bool TChessboard::FindMoveThatMatesInFourMoves<false, false>() const;
template bool TChessboard::FindMoveThatMatesInFourMoves<true, false>() const;
template bool TChessboard::FindMoveThatMatesInFourMoves<false, true>() const;
template bool TChessboard::LookForQuickerMate<0, -1, true, true>();
template bool TChessboard::LookForQuickerMate<1, -1, true, true>();
template bool TChessboard::LookForQuickerMate<2, -1, true, true>();
template bool TChessboard::LookForQuickerMateDispatcher<0, true>(uint16_t);
template bool TChessboard::LookForQuickerMateDispatcher<2, true>(uint16_t);
