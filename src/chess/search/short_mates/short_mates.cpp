// Mates in two, three and four moves: exhaustive short searches over every White move and
// every Black reply, each built on the next shorter one (four on three, three on two, two on
// the mate in one). They consult the temporary register first and store their verdicts in it.
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace mate_search;
using namespace short_mates;

bool short_mates::SafeQueenPromotion(const TChessboard& before, const TChessboard& after)
{
    const TMove& move = after.m_lastMove;
    if ((move.promotion & PT_MASK) != PT_QUEEN || (before.m_arBoard[move.from] & PT_MASK) != PT_PAWN) return false;
    const char f = (char)(move.to & 7), r = (char)(move.to >> 3);
    unsigned char attackers[16];
    if (after.IsSquareAttackedByBlack3<TChessboard::EInclKing(0), TChessboard::EInclPinned(0),
                                       TChessboard::EOneIsEnough(1), TChessboard::EInclBatteries(0)>(f, r, attackers))
        return false;
    if (KingDistance(move.to, after.BlackKingSquare()) != 1) return true;
    TChessboard lifted = after;
    lifted.m_arBoard[after.BlackKingSquare()] = 0;
    return lifted.IsSquareAttackedByWhite_DontUsePositions<true>(f, r);
}

namespace {

// The register look-up of the three- and four-move searches at `depth`: 1 mate, 0 no mate,
// -1 search. With WithHeuristics the register answers with the node's heuristics, and a
// position it marks doubtful is searched only in the plain pass.
template <bool WithHeuristics>
int ShortMateRegisterAnswer(const TChessboard& node, uint16_t depth)
{
    const signed char r = WithHeuristics
                              ? (signed char)node.IsMateByTempReg<true, 0, false, false>(depth)
                              : (signed char)node.IsMateByTempReg<false, 0, true, false>(depth);
    if (r == 1) return 1;
    if (r == 0) return 0;
    if (WithHeuristics && r == -1) return node.m_byMode >= 2 ? -1 : 0;
    return -1;
}

// The common loop of the three- and four-move searches: every White move against the replies
// that the black-move ordering keeps, each reply answered by `answered`. 1 mate, 0 none after
// an exhaustive search, -1 none without an exhaustive search.
template <bool WithHeuristics, class Answered>
int MateAgainstOrderedReplies(const TChessboard& node, Answered answered)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(node, moves);
    bool exhaustive = true;
    const bool mates = AnyWhiteMovePicked(node, moves, n, [&](TChessboard& child, int) {
        TMove replies[MOVE_LIST_CAPACITY + 1];
        bool dropped = false;
        const int kept = child.SortBlackMoves<false, 2, WithHeuristics>(
            GenerateReplies(child, replies), replies, dropped);
        if (kept < 0) {
            exhaustive = false;
            return false;
        }
        bool anyLegal;
        if (!EveryReplyAnswered(child, replies, kept, anyLegal, answered)) return false;
        return anyLegal || dropped || child.m_chBlackKingChecker != NO_SQUARE;
    });
    if (mates) return 1;
    return exhaustive ? 0 : -1;
}

}  // namespace

namespace {

// Appends White's checking moves of every piece from a1 upwards; returns the new count.
unsigned char AppendChecks(const TChessboard& node, TMove* moves, unsigned char n)
{
    TMove* end = moves + n;
    for (unsigned char sq = 0; sq < 64; ++sq)
        if (node.m_arBoard[sq] & WHITE) end = node.FindMovesThatCheck<true>(end, sq);
    return (unsigned char)(end - moves);
}

// Appends White's captures of every piece from a1 upwards; returns the new count.
unsigned char AppendCaptures(const TChessboard& node, TMove* moves, unsigned char n)
{
    for (unsigned char sq = 0; sq < 64 && n < 200; ++sq)
        if (node.m_arBoard[sq] & WHITE) n = (unsigned char)(n + node.FindMoves4WhiteByIndex<true, false>(sq, moves + n));
    return n;
}

// White's first moves of the mate in two by CandidateSet: 0 all (the evasions in
// check); 1 and 2 the checks of every piece from a1 upwards; -1 and -2 the checks, the king's
// steps to two squares from a near black king, and the captures of black figures that reach
// the black king's neighbourhood (a capture already listed as a check or king step dropped).
template <signed char CandidateSet>
unsigned char FirstMoves(const TChessboard& node, TMove* moves)
{
    if constexpr (CandidateSet == 0) {
        return GenerateWhiteMoves(node, moves);
    } else {
        unsigned char n = AppendChecks(node, moves, 0);
        if constexpr (CandidateSet < 0) {
            if (KingDistance(node.WhiteKingSquare(), node.BlackKingSquare()) <= 3)
                n = node.AppendMovesByWhiteKingIntoBlackKingsNeighborhood(moves, n);
            TMove captures[MOVE_LIST_CAPACITY + 1];
            const unsigned char c = AppendCaptures(node, captures, 0);
            const unsigned char listed = n;
            for (unsigned char i = 0; i < c && n < MOVE_LIST_CAPACITY; ++i) {
                const unsigned char victim = node.m_arBoard[captures[i].to];
                const unsigned char kind = victim & PT_MASK;
                if (!(victim & BLACK) || kind == PT_PAWN || kind == PT_KING) continue;
                if (!node.FigureAttacksBlackKingsNeighborhood((char)captures[i].to)) continue;
                bool seen = false;
                for (unsigned char j = 0; j < listed && !seen; ++j)
                    seen = moves[j].from == captures[i].from && moves[j].to == captures[i].to &&
                           (moves[j].promotion & 0x1F) == (captures[i].promotion & 0x1F);
                if (!seen) moves[n++] = captures[i];
            }
        }
        return n;
    }
}

// Black's legal replies: the legal moves of the pieces (or the evasions), and the pass of
// one-colour play, which is always legal out of check.
unsigned char LegalReplies(const TChessboard& node, TMove* replies)
{
    unsigned char n = GenerateBlackMoves(node, replies);
    n = node.FilterOutIllegalBlackMoves<false>(replies, n);
    if (node.m_chBlackKingChecker == NO_SQUARE && (node.m_byFlags & 3))
        replies[n++] = TMove{node.BlackKingSquare(), node.BlackKingSquare(), 0, 0};
    return n;
}

// The single-reply rule: whether a check (or other first move) that leaves Black exactly the
// reply `reply` is followed up. A king step into an empty corner and a move onto an empty
// square by another piece are; a capture or another king step only when the king is not in
// check and has at most one free square.
bool FollowSingleReply(const TChessboard& after, const TMove& reply)
{
    const int k = after.BlackKingSquare();
    const bool empty = after.m_arBoard[reply.to] == 0;
    if (reply.from == k) {
        if (InCorner(reply.to) && empty) return true;
    } else if (empty) {
        return true;
    }
    if (after.m_chBlackKingChecker != NO_SQUARE) return false;
    return after.GetFreeAroundBlackKing(nullptr) <= 1;
}

// A non-checking capture counts as forcing when the capturer now stands in front of a white
// line piece aimed at the black king, or is a line piece pinning an undefended black piece.
bool ForcingCapture(const TChessboard& after, int to)
{
    const unsigned char kind = after.m_arBoard[to] & PT_MASK;
    return after.DoesItBlockWhiteAttacker((char)to) ||
           ((kind == PT_BISHOP || kind == PT_ROOK || kind == PT_QUEEN) &&
            after.DoesItPinUndefendedBlackPiece_Internal<true, false>((char)to));
}

// White to move after a reply that allows no mate in one: a forcing second move after which
// every black answer allows a mate in one (DepthForm 1: checks and safe captures of the piece
// that just moved; 2: checks, then captures that block a line onto the black king, pin, or
// promote to a queen on a safe square).
template <unsigned char DepthForm>
bool ForcingSecondMoveMates(const TChessboard& node, bool kingOrPassReply)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char checks = AppendChecks(node, moves, 0);
    unsigned char n = checks;
    if constexpr (DepthForm == 1) {
        if (!kingOrPassReply) n = (unsigned char)(n + node.AppendSafeCapturesOfLastMovingPiece<true>(moves + n));
    } else {
        n = AppendCaptures(node, moves, n);
    }
    // The moves are made with plain promotion bytes.
    const auto mates = [&](TChessboard& after, int i) {
        const bool check = after.m_chBlackKingChecker != NO_SQUARE;
        bool allowed = check;
        if (!check) {
            if constexpr (DepthForm == 1)
                allowed = i >= checks;
            else
                allowed = ForcingCapture(after, moves[i].to) || SafeQueenPromotion(node, after);
        }
        if (!allowed) return false;
        TMove replies[MOVE_LIST_CAPACITY + 1];
        const unsigned char r = LegalReplies(after, replies);
        if (r == 0) return check;
        if (r >= 3) {
            if constexpr (DepthForm == 1) {
                return !check && after.GetFreeAroundBlackKing(nullptr) <= 1 &&
                       after.IsImmediateMateAfterAnyDefence();
            } else {
                if (check) return false;
            }
        }
        bool anyLegal = false;
        return EveryReplyAnswered(after, replies, r, anyLegal, [](const TChessboard& next) {
            return next.FindMoveThatMates<0, 0, true>() != 0;
        });
    };
    return AnyWhiteMovePicked<0, false, false, true>(node, moves, n, mates);
}

}  // namespace

namespace {

// The answer to a reply that allows no mate in one, by the extended form (DepthForm 3): a
// second move (any move after an interjection; else a check, or a capture that blocks a line
// onto the black king or pins, or a safe queen promotion) after which every answer is mated,
// at once for one or two answers, else by a mate in one, the capture extension, or (after an
// interjection) a mate within three plies.
bool InterjectionSecondMoveMates(const TChessboard& node, bool interjection)
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned char n;
    if (interjection) {
        n = GenerateWhiteMoves(node, moves);
    } else {
        n = AppendCaptures(node, moves, AppendChecks(node, moves, 0));
    }
    // The moves are made with plain promotion bytes.
    const auto mates = [&](TChessboard& after, int i) {
        const bool check = after.m_chBlackKingChecker != NO_SQUARE;
        if (!check && !interjection && !ForcingCapture(after, moves[i].to) && !SafeQueenPromotion(node, after))
            return false;
        TMove replies[MOVE_LIST_CAPACITY + 1];
        const unsigned char r = LegalReplies(after, replies);
        if (r == 0) return check;
        if (r >= 3 && check) return false;
        bool anyLegal = false;
        return EveryReplyAnswered(after, replies, r, anyLegal, [&](const TChessboard& next) {
            if (next.FindMoveThatMates<0, 0, true>()) return true;
            if (r <= 2 || next.m_nPliesLeft <= 1) return false;
            if (next.FindMoveThatMates<0, 3, true>()) return true;
            return (interjection || next.IsInterjection()) && MateInTwoWithinThreePlies(next);
        });
    };
    return AnyWhiteMovePicked<0, false, false, true>(node, moves, n, mates);
}

}  // namespace

template <signed char RegisterMode, signed char CandidateSet, unsigned char DepthForm,
          bool Reserved>
unsigned char TChessboard::__FindMoveThatMatesInTwoMoves() const
{
    static_assert(RegisterMode >= -1 && RegisterMode <= 1);
    static_assert(CandidateSet >= -2 && CandidateSet <= 2);
    constexpr bool tolerant = (DepthForm & 0x80) != 0;
    constexpr unsigned char DEPTH = DepthForm & 0x7F;
    static_assert(DEPTH <= 3 && (!tolerant || DEPTH <= 1));
    constexpr bool single = CandidateSet == 2 || CandidateSet == -2;
    constexpr uint16_t LOOK = DEPTH == 0 ? 3 : DEPTH == 3 ? 9 : 5;
    constexpr uint16_t DEEP = DEPTH == 3 ? 9 : 5;
    // The register: the tolerant forms take only a mate from it.
    if constexpr (RegisterMode == 0) {
        const signed char known = (signed char)IsMateByTempReg<false, 0, true, false>(std::min<uint16_t>(m_nPliesLeft, LOOK));
        if (known == 1) return 1;
        if (!tolerant && known == 0) return 0;
    }
    // White's first moves.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = FirstMoves<CandidateSet>(*this, moves);
    bool partial = false;
    for (unsigned char i = 0; i < n; ++i) {
        // The move on a copy, and Black's replies.
        TChessboard local;
        TChessboard* child = MakeChildCopyInline(*this, local);
        TMove move = moves[i];
        move.promotion &= 0x1F;
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        TMove replies[MOVE_LIST_CAPACITY + 1];
        unsigned char count = 0;
        if constexpr (single) {
            count = LegalReplies(*child, replies);
            if (count == 0) {
                if (CandidateSet == 2 || child->m_chBlackKingChecker != NO_SQUARE) return 1;
                continue;
            }
            if (count >= 2 || !FollowSingleReply(*child, replies[0])) continue;
        } else if (child->m_chBlackKingChecker != NO_SQUARE) {
            count = GenerateReplies(*child, replies);
        }
        // Every legal reply must allow a mate in one, or by the form: a forcing second
        // move (DepthForm 1, 2), a second move or a deferral after an interjection (3), or a
        // quiet reply that keeps the watched figure blocked (tolerated, 128 and 129). Returns
        // whether the reply refutes the move.
        bool anyLegal = false, second = false, tolerated = false;
        unsigned char deferredCount = 0;
        TMove deferred{};
        const auto refutes = [&](const TMove& listed) {
            TChessboard nextLocal;
            TChessboard* next = MakeChildCopyInline(*child, nextLocal);
            TMove reply = listed;
            const signed char made = next->MakeBlackMove<0, false, false>(reply, false);
            if (made == 0) return false;
            anyLegal = true;
            if (made < 0) return true;
            if (next->FindMoveThatMates<RegisterMode == -1 ? -1 : 0, 0, true>()) return false;
            if constexpr (DEPTH == 1 || DEPTH == 2) {
                if (next->m_nPliesLeft >= 2) {
                    const bool kingOrPass = reply.from == reply.to || reply.to == next->BlackKingSquare();
                    if (ForcingSecondMoveMates<DEPTH>(*next, kingOrPass)) {
                        second = true;
                        return false;
                    }
                }
            } else if constexpr (DEPTH == 3) {
                if (next->m_nPliesLeft >= 2) {
                    const bool interjection = next->IsInterjection();
                    if (InterjectionSecondMoveMates(*next, interjection)) {
                        second = true;
                        return false;
                    }
                    if (interjection) {
                        deferred = listed;
                        ++deferredCount;
                        second = true;
                        return false;
                    }
                }
            }
            if constexpr (tolerant) {
                const bool quiet = reply.from == reply.to || child->m_arBoard[reply.to] == 0;
                const signed char watched = next->m_pStack ? next->GetThreadInfo().m_chDLFUIndexUnderTest : -1;
                // With no entry under test there is nothing to watch: the freedom test of an
                // unused slot answers "not free", so asked anyway it would tolerate every quiet
                // reply and make the form no more than a mate in two that ignores quiet defences.
                if (quiet && watched >= 0 && !next->IsNowDLFUFree<2>((unsigned char)watched)) {
                    tolerated = true;
                    return false;
                }
            }
            return true;
        };
        bool fails = false;
        if (single || child->m_chBlackKingChecker != NO_SQUARE) {
            for (unsigned char j = 0; j < count && !fails; ++j) fails = refutes(replies[j]);
        } else {
            // Out of check the replies are made piece by piece from a1 upwards, then the pass
            // of one-colour play, in the order of the full list: the pieces after a refuting
            // reply need no moves.
            for (unsigned char sq = 0; sq < 64 && !fails; ++sq) {
                if (!(child->m_arBoard[sq] & BLACK)) continue;
                const unsigned char k = child->FindMoves4BlackByIndex<false>(sq, replies);
                for (unsigned char j = 0; j < k && !fails; ++j) fails = refutes(replies[j]);
            }
            if (!fails && (child->m_byFlags & 3))
                fails = refutes(TMove{child->BlackKingSquare(), child->BlackKingSquare(), 0, 0});
        }
        // No legal reply: mate when in check, stalemate otherwise.
        if (fails || (!anyLegal && child->m_chBlackKingChecker == NO_SQUARE)) continue;
        // The one deferred interjection: White takes the piece that made it, and every
        // defence then allows a mate within three plies.
        if constexpr (DEPTH == 3) {
            if (deferredCount >= 2) continue;
            if (deferredCount == 1) {
                TChessboard againLocal;
                TChessboard* again = child->MakeChildCopy(againLocal);
                TMove reply = deferred;
                if (again->MakeBlackMove<0, false, false>(reply, false) != 1) continue;
                TMove captures[32];
                const unsigned char c =
                    again->m_bWhiteFigureSquaresValid ? again->FindCaptureMoves4White<false, true>(captures, (char)deferred.to)
                                                      : again->FindCaptureMoves4White<false, false>(captures, (char)deferred.to);
                const bool answered = AnyWhiteMovePicked<0, false, false, true>(
                    *again, captures, c, [](TChessboard& take, int) {
                        return take.FindMoveThatMatesInTwoMovesAfterAnyDefence();
                    });
                if (!answered) continue;
            }
        }
        if (tolerated) {
            partial = true;
            continue;
        }
        // The first mating move ends the test.
        if constexpr (RegisterMode != -1 && !tolerant) InsertMate<4, false>(second ? DEEP : 3);
        if constexpr (RegisterMode == 1)
            if (m_pStack) GetThreadInfo().m_quickMateMove = moves[i];
        return 1;
    }
    if (partial) return 2;
    // No move mates; only the search over every White move proves it.
    if constexpr (RegisterMode != -1 && CandidateSet == 0) InsertNoMate<4>(3);
    return 0;
}

template <signed char RegisterMode, signed char CandidateSet, unsigned char DepthForm>
bool TChessboard::FindMoveThatMatesInTwoMovesWrapper(bool& partial, signed char dlfuIndex) const
{
    static_assert(DepthForm == 128 || DepthForm == 129);
    constexpr uint16_t L = DepthForm == 128 ? 3 : 5;
    // The tolerant form only while no other kept-blocked figure has moved away from the square
    // it was listed on, the thread record's listed squares: a figure is kept from the moment it
    // is listed, and its square at the root would count a figure that moved before it was
    // listed as moved away.
    bool mayTolerate = true;
    if (dlfuIndex >= 0 && m_pStack) {
        const TThreadInfo& info = GetThreadInfo();
        if (info.m_nDLFUCount >= 2)
            for (int j = 0; j < 8 && mayTolerate; ++j) {
                const unsigned char square = m_arDLFUSquares[j];
                if (j == dlfuIndex || square == 0xFF || info.m_arDLFUSquares[j] == 0xFF) continue;
                mayTolerate = KingDistance(square, info.m_arDLFUSquares[j]) <= 1;
            }
    }
    // Few plies: the plain finders on the node.
    unsigned char result;
    if (m_nPliesLeft <= 1) {
        result = FindMoveThatMates<0, 0, true>();
    } else if (m_nPliesLeft <= 3) {
        result = __FindMoveThatMatesInTwoMoves<RegisterMode, CandidateSet, 0, false>();
    } else if (DepthForm == 129 && m_nPliesLeft <= 5) {
        result = __FindMoveThatMatesInTwoMoves<0, 0, 1, false>();
    } else {
        // A copy cut to L plies that otherwise looks like the node.
        TChessboard local;
        TChessboard* cut = m_pStack ? &m_pStack->m_pBoards[m_nPliesLeft] : &local;
        *cut = *this;
        cut->m_nPliesLeft = L;
        if (mayTolerate && m_nPliesLeft >= 8) {
            // The tolerant search watches the entry the blocked-figure test has named in the
            // thread record; the argument only decides, above, whether the other kept figures
            // allow the tolerant form.
            result =
                cut->__FindMoveThatMatesInTwoMoves<RegisterMode, CandidateSet, DepthForm, false>();
        } else {
            result = cut->__FindMoveThatMatesInTwoMoves<RegisterMode, CandidateSet,
                                                        DepthForm & 0x7F, false>();
        }
    }
    if (result == 2) partial = true;
    return result != 0;
}

bool TChessboard::IsInterjection() const
{
    // A single check by the piece that just moved.
    const unsigned char checker = m_chWhiteKingChecker;
    if (checker == NO_SQUARE || checker == 64 || checker != m_lastMove.to) return false;
    const char f = (char)(checker & 7), r = (char)(checker >> 3);
    // Next to the king: the king takes it when Black does not defend it.
    if (KingDistance(checker, WhiteKingSquare()) == 1) {
        TChessboard lifted = *this;
        lifted.m_arBoard[WhiteKingSquare()] = 0;
        if (!lifted.IsSquareAttackedByBlack<true>(f, r)) return true;
    }
    // Another unpinned white piece takes it.
    unsigned char attackers[16];
    return IsSquareAttackedByWhite3<EInclKing(0), EInclPinned(0), EOneIsEnough(1), EInclBatteries(0)>(f, r, attackers) != 0;
}

template <bool Reserved>
unsigned char TChessboard::AppendSafeCapturesOfLastMovingPiece(TMove* out) const
{
    // The piece that just moved, when it is a black piece other than the king.
    const unsigned char target = m_lastMove.to;
    const unsigned char victim = m_arBoard[target];
    if (!(victim & BLACK) || victim == BK || m_lastMove.from == m_lastMove.to) return 0;
    // The capturers Black cannot take back at once, each with its capture (a pawn reaching the
    // eighth rank takes as a queen).
    unsigned char capturers[64];
    const unsigned char n =
        CanWhiteCaptureSafely<false>((char)(target & 7), (char)(target >> 3), capturers);
    TMove captures[64];
    for (unsigned char i = 0; i < n; ++i) captures[i] = WhiteCaptureMove(capturers[i], target);
    unsigned char appended = 0;
    // The capture on a copy: a legal one that gives no check.
    VisitWhiteMoves<0, false, false, true>(*this, captures, n, [&](TChessboard& after, int) {
        if (after.m_chBlackKingChecker != NO_SQUARE) return;
        const TMove capture = after.m_lastMove;
        // With Black passing, White would mate at once.
        TChessboard pass = after;
        pass.m_pParent = &after;
        pass.m_lastMove = TMove{after.BlackKingSquare(), after.BlackKingSquare(), 0, 0};
        pass.m_nPliesLeft = (uint16_t)(after.m_nPliesLeft > 1 ? after.m_nPliesLeft - 1 : 1);
        // White's legal capture and Black's pass leave White's king out of check (the node's
        // check came from the piece just captured).
        pass.m_chWhiteKingChecker = NO_SQUARE;
        if (pass.m_pStack && pass.m_nPliesLeft < TChessboardStack::SLOTS)
            GetThreadInfo().m_arRepetitionDepth[pass.m_nPliesLeft] = 0;
        if (pass.FindMoveThatMates<0, 0, true>()) out[appended++] = capture;
    });
    return appended;
}

template <bool WithHeuristics>
bool TChessboard::FindMoveThatMatesInThreeMoves() const
{
    // Too few plies for a search of its own.
    if (m_nPliesLeft <= 4) return MateInTwoWithinThreePlies(*this);
    // The register.
    if (const int known = ShortMateRegisterAnswer<WithHeuristics>(*this, 5); known >= 0)
        return known != 0;
    // Every White move against the kept replies, each answered by a mate in two.
    const int r = MateAgainstOrderedReplies<WithHeuristics>(*this, MateInTwoWithinThreePlies);
    if (r == 1) {
        InsertMate<5, false>(5);
        return true;
    }
    if (r == 0) InsertNoMate<5>(5);
    return false;
}

template <bool WithHeuristics, bool SkipRegisterLookUp>
bool TChessboard::FindMoveThatMatesInFourMoves() const
{
    // Too few plies for a search of its own.
    if (m_nPliesLeft <= 6) return FindMoveThatMatesInThreeMoves<WithHeuristics>();
    // The register, unless skipped.
    if constexpr (!SkipRegisterLookUp)
        if (const int known = ShortMateRegisterAnswer<WithHeuristics>(*this, 7); known >= 0)
            return known != 0;
    // Every White move against the kept replies, each answered by a mate in three.
    const int r = MateAgainstOrderedReplies<WithHeuristics>(*this, [](const TChessboard& next) {
        return next.FindMoveThatMatesInThreeMoves<WithHeuristics>();
    });
    if (r == 1) {
        InsertMate<6, false>(7);
        return true;
    }
    if (r == 0) InsertNoMate<6>(7);
    return false;
}

template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<1, 0, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, 0, 1, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, 0, 2, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, 1, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, 2, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, -1, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, -1, 1, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, -2, 0, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<1, 0, 1, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<1, 0, 2, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<0, 0, 3, false>() const;
template unsigned char TChessboard::__FindMoveThatMatesInTwoMoves<1, 0, 3, false>() const;
template bool TChessboard::FindMoveThatMatesInTwoMovesWrapper<0, 0, 128>(bool&, signed char) const;
template bool TChessboard::FindMoveThatMatesInTwoMovesWrapper<0, 2, 128>(bool&, signed char) const;
template bool TChessboard::FindMoveThatMatesInTwoMovesWrapper<0, 0, 129>(bool&, signed char) const;
template unsigned char TChessboard::AppendSafeCapturesOfLastMovingPiece<true>(TMove*) const;
template bool TChessboard::FindMoveThatMatesInThreeMoves<false>() const;
template bool TChessboard::FindMoveThatMatesInThreeMoves<true>() const;
template bool TChessboard::FindMoveThatMatesInFourMoves<false, false>() const;
template bool TChessboard::FindMoveThatMatesInFourMoves<true, false>() const;
template bool TChessboard::FindMoveThatMatesInFourMoves<false, true>() const;
