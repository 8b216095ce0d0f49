// Quicker capture and quicker safe promotion: short searches over every defence that ask
// whether White wins material (or reaches a safe promotion) within a few plies, keeping a
// running balance in piece values (pawn 1, bishop and knight 3, rook 5, queen 9, king 10).
// The white-move ordering ranks candidates by them and the doubtful-mate verification tests
// refutation patterns with them.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/captured_piece.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace mate_search;

namespace {

short ValueOf(unsigned char piece) { return s_arFigureValues[piece & PT_MASK]; }

bool IsFigure(unsigned char piece)
{
    const unsigned char kind = piece & PT_MASK;
    return kind == PT_QUEEN || kind == PT_ROOK || kind == PT_BISHOP || kind == PT_KNIGHT;
}

unsigned BlackFigures(const TChessboard& n)
{
    return n.m_arPieceCount[TChessboard::PC_BQ] + n.m_arPieceCount[TChessboard::PC_BR] +
           n.m_arPieceCount[TChessboard::PC_BB] + n.m_arPieceCount[TChessboard::PC_BN];
}

// The value a promotion adds beyond the pawn it was: the new piece less `pawn` (nothing when
// the move promotes to nothing).
short PromotionGain(const TMove& move, short pawn)
{
    const short v = s_arFigureValues[move.promotion & PT_MASK];
    return (move.promotion & PT_MASK) && move.from != move.to && v ? (short)(v - pawn) : 0;
}

// What a black move takes from White: the captured piece (a pawn on the seventh rank counts
// `seventh`) and what a promotion adds.
short BlackLoss(const TChessboard& before, const TMove& move, short seventh)
{
    const unsigned char taken = CapturedPiece(before, move);
    short loss = 0;
    if (taken & WHITE) loss = taken == WP && (move.to >> 3) == 6 ? seventh : ValueOf(taken);
    return (short)(loss + PromotionGain(move, 1));
}

// Whether White's move from `before` took a black pawn on the fourth rank or higher with at
// least two more black pawns on its file between the second rank and the rank below it (a
// tripled group far up the board), counted in `after`, where the pawn is gone. A pawn held by
// the no-advance mark is a black pawn here, the one taken and those below it alike.
bool TookFarTripledPawn(const TChessboard& before, const TChessboard& after, const TMove& move)
{
    const int square = CapturedSquare(before, move);
    if (square < 0 || !IsBlackPawnCode(before.m_arBoard[square]) || (square >> 3) < 3) return false;
    int more = 0;
    for (int r = 1; r < (square >> 3); ++r)
        if (IsBlackPawnCode(after.m_arBoard[r * 8 + (square & 7)])) ++more;
    return more >= 2;
}

// Black's moves: the evasions in check, else every piece's moves and the pass of one-colour play.
unsigned char BlackMoves(const TChessboard& n, TMove* moves) { return short_mates::GenerateReplies(n, moves); }

}  // namespace

template <bool Reserved>
unsigned char TChessboard::SortBlackMovesInLFQC(unsigned char count, TMove* moves) const
{
    static_assert(!Reserved, "only the plain ordering exists");
    count = FilterOutIllegalBlackMoves<false>(moves, count);
    for (unsigned char i = 0; i < count; ++i) {
        TMove move = moves[i];
        signed char ranking = (signed char)-ValueOf(m_arBoard[moves[i].to]);
        if (WillBlackMoveCheck(move)) ranking = (signed char)(ranking - 2);
        moves[i].ranking = ranking;
    }
    std::sort(moves, moves + count, TMove::rankingComparerNew);
    return count;
}

template <unsigned char rule, unsigned char seventh, bool figureCapture, bool accept>
unsigned char TChessboard::LookForQuickerCapture(unsigned char plies, short target, short balance, TMove* list,
                                                 signed char k) const
{
    // The look-ahead ends with the task: a node near the end (an ordering called a few plies
    // before it) has fewer plies left than asked, and its children below the last ply would
    // have no slot in the node stack.
    if (plies > m_nPliesLeft) plies = (unsigned char)m_nPliesLeft;
    if (plies == 0) return 0;
    TMove moves[MOVE_LIST_CAPACITY + 1];
    if (!(plies & 1)) {
        // Black to move: every defence must still let White win the target.
        unsigned char n = BlackMoves(*this, moves);
        n = SortBlackMovesInLFQC<false>(n, moves);
        if (n == 0) return m_chBlackKingChecker != NO_SQUARE ? 1 : 0;
        bool made = false;
        const auto asked = [&](int i) {
            return !(k >= 2 && moves[i].from == BlackKingSquare() && moves[i].to != moves[i].from &&
                     g_arDistFromEdge64[moves[i].to] <= k - 2);
        };
        const auto escapes = [&](TChessboard& next, int i) {
            const short loss = BlackLoss(*this, moves[i], seventh);
            made = true;
            return next.CheckPositionRepetition() != 0 ||
                   !next.LookForQuickerCapture<rule, seventh, figureCapture, accept>(
                       (unsigned char)(plies - 1), target, (short)(balance - loss), nullptr, k);
        };
        if (SweepBlackReplies(*this, moves, n, escapes, asked) != TReplySweep::Exhausted) return 0;
        return made || m_chBlackKingChecker != NO_SQUARE ? 1 : 0;
    }
    // White to move.
    const unsigned char n = GenerateWhiteMoves(*this, moves);
    if (n == 0) return 0;
    unsigned char found = 0;
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* next = MakeChildCopy(local);
        TMove move = moves[i];
        // The gain counts what the move takes off the board: a pawn taken en passant is a
        // pawn gained, though the square the capture lands on was empty.
        const unsigned char taken = CapturedPiece(*this, moves[i]);
        if (!next->MakeWhiteMove<0, false, false>(move)) continue;
        const short gain = (short)((taken & BLACK ? ValueOf(taken) : 0) + PromotionGain(moves[i], seventh));
        const short after = (short)(balance + gain);
        // Whether this gain completes the task.
        bool counts = after >= target;
        if (counts) {
            // Black's best answer: an immediate capture, or a promotion valued with the
            // exchange on its square (a new queen White takes and Black takes back still
            // wins Black the capturer less the pawn).
            const short answer = std::max<short>(next->CanBlackCapture<true, 0, false>().first,
                                                 next->CanBlackPromoteSafely<true>());
            counts = after - answer >= target;
            if (counts && rule == 1) counts = BlackFigures(*next) == 0;
            if (counts && rule == 2) counts = after - answer > 10 || BlackFigures(*next) == 0;
        }
        if (counts && accept) counts = GetThreadInfo().m_pfnQuickerCaptureTest(next);
        if (counts && after <= 1) {
            counts = !TookFarTripledPawn(*this, *next, moves[i]);
            if (counts && m_pParent && m_pParent->m_pParent)  // White's move into the parent
                counts =
                    !TookFarTripledPawn(*m_pParent->m_pParent, *m_pParent, m_pParent->m_lastMove);
        }
        if (counts && figureCapture && !list) counts = gain >= 2;
        if (!counts) {
            if (plies >= 2) {
                counts = gain >= 2 ? next->LookForQuickerCapture<rule, seventh, false, accept>(
                                         (unsigned char)(plies - 1), target, after, nullptr, k) != 0
                                   : next->LookForQuickerCapture<rule, seventh, figureCapture, accept>(
                                         (unsigned char)(plies - 1), target, after, nullptr, k) != 0;
            } else {
                // The last ply: a mate, a king driven nearer the edge, or a cornered king
                // mated soon.
                if (next->m_chBlackKingChecker != NO_SQUARE && !next->FindOneValidMove4BlackWhenChecked()) {
                    counts = true;
                } else if (k >= 2 && after >= 0 && DistanceFromCorner(m_posBlackKing.x, m_posBlackKing.y) < k && m_nPliesLeft >= 2 &&
                           next->BlackKingMustStepToEdge<true>()) {
                    counts = true;
                } else if (InCorner(m_posBlackKing.x, m_posBlackKing.y) && next->m_nPliesLeft >= 4 && BlackFigures(*next) == 0 &&
                           (m_arPieceCount[PC_WQ] || m_arPieceCount[PC_WR]) &&
                           !next->AnyFreeAround<true, true>((unsigned char)next->m_posBlackKing.x,
                                                            (unsigned char)next->m_posBlackKing.y) &&
                           next->LookForQuickerMateAfterAnyBlackResponse<0, 3, true, false>()) {
                    counts = true;
                }
            }
        }
        if (!counts) continue;
        if (!list) return 1;
        list[found++] = TMove{moves[i].from, moves[i].to, moves[i].promotion, 0};
    }
    return found;
}

template <unsigned char rule, unsigned char seventh, bool figureCapture>
unsigned char TChessboard::LookForQuickerCaptureAfterAnyBlackResponse(unsigned char plies, short target,
                                                                      signed char k) const
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = BlackMoves(*this, moves);
    bool made = false;
    const auto escapes = [&](TChessboard& next, int i) {
        const short loss = BlackLoss(*this, moves[i], 3);
        made = true;
        if (next.LookForQuickerCapture<rule, seventh, figureCapture, false>(
                plies, (short)(target + loss), 0, nullptr, k))
            return false;
        // A second try, two plies longer, when the piece that moved stands en prise while it
        // checks or attacks a white figure.
        const bool enPrise =
            m_nPliesLeft > plies + 4 && next.IsEnPrise<1>() &&
            (next.m_chWhiteKingChecker != NO_SQUARE || next.AttacksWhiteFigure(moves[i].to));
        return !enPrise || !next.LookForQuickerCapture<rule, seventh, figureCapture, false>(
                               (unsigned char)(plies + 2), (short)(target + loss), 0, nullptr, -1);
    };
    if (SweepBlackReplies(*this, moves, n, escapes) != TReplySweep::Exhausted) return 0;
    return made || m_chBlackKingChecker != NO_SQUARE ? 1 : 0;
}

bool TChessboard::FunctionForLookForQuickerCaptureSkipFarBlackPawns(TChessboard* node)
{
    const uint16_t root = node->GetThreadInfo().m_shQuickerCaptureDepth;
    for (const TChessboard* n = node; n && n->m_pParent && n->m_nPliesLeft < root; n = n->m_pParent) {
        if (n->m_nPliesLeft & 1) continue;  // White to move: reached by a black move
        const TChessboard* before = n->m_pParent;
        // The square the taken piece stood on: a pawn taken en passant stood beside the square
        // its taker lands on, on the fifth rank it reached by its double step, so it counts
        // like a pawn taken there by a piece, as the search's balance counts it taken.
        const int square = CapturedSquare(*before, n->m_lastMove);
        if (square < 0 || !(before->m_arBoard[square] & BLACK)) continue;
        // Trace the captured piece back over the black moves of the line below the root; a
        // pawn held by the no-advance mark is a black pawn too.
        int traced = square;
        bool pawn = IsBlackPawnCode(before->m_arBoard[traced]);
        for (const TChessboard* b = before; !pawn && b->m_pParent && b->m_nPliesLeft < root; b = b->m_pParent) {
            if (b->IsWhiteToMove() && b->m_lastMove.to == traced && b->m_lastMove.from != b->m_lastMove.to) {
                traced = b->m_lastMove.from;
                pawn = IsBlackPawnCode(b->m_pParent->m_arBoard[traced]);
            }
        }
        if (pawn && square < 40) return true;
    }
    return false;
}

namespace {

// Replays the incoming moves of the line's nodes below the root, oldest first, on the tracked
// square: a move from it carries the tracking to its target, a move that takes the piece on it
// ends the tracking (0xFF). Walked by recursion from the newest node, so the line needs no
// store of its own and no bound beyond its own length.
void ReplayTracking(const TChessboard* n, uint16_t root, unsigned char& tracked)
{
    if (!n || !n->m_pParent || n->m_nPliesLeft >= root) return;
    ReplayTracking(n->m_pParent, root, tracked);
    const TMove move = n->m_lastMove;
    if (tracked == 0xFF || move.from == move.to) return;
    // A move that takes the piece on the tracked square ends the tracking: a move onto it, or a
    // pawn's capture en passant of a tracked pawn beside its landing square. Told only by the
    // landing square, a tracked pawn taken en passant would stay on the board here while the
    // search's balance counts it taken, and the capture asked for would be refused.
    if (CapturedSquare(*n->m_pParent, move) == tracked)
        tracked = 0xFF;
    else if (move.from == tracked)
        tracked = move.to;
}

}  // namespace

bool TChessboard::FunctionForLookForQuickerCaptureOfWithoutLettingAdvance(TChessboard* node)
{
    TThreadInfo& info = node->GetThreadInfo();
    const uint16_t root = info.m_shQuickerCaptureDepth;
    unsigned char tracked = info.m_cQuickerCaptureSquare;
    ReplayTracking(node, root, tracked);
    if (tracked != 0xFF) return false;
    return !node->BlackPawnNearKingAdvancedSince<true>(root);
}

template unsigned char TChessboard::SortBlackMovesInLFQC<false>(unsigned char, TMove*) const;
template unsigned char TChessboard::LookForQuickerCapture<2, 1, false, false>(unsigned char, short, short, TMove*,
                                                                             signed char) const;
template unsigned char TChessboard::LookForQuickerCapture<0, 3, false, false>(unsigned char, short, short, TMove*,
                                                                             signed char) const;
template unsigned char TChessboard::LookForQuickerCapture<1, 1, false, false>(unsigned char, short, short, TMove*,
                                                                             signed char) const;
template unsigned char TChessboard::LookForQuickerCapture<2, 1, false, true>(unsigned char, short, short, TMove*,
                                                                            signed char) const;
template unsigned char TChessboard::LookForQuickerCapture<0, 3, true, false>(unsigned char, short, short, TMove*,
                                                                            signed char) const;
template unsigned char TChessboard::LookForQuickerCapture<0, 2, false, true>(unsigned char, short, short, TMove*,
                                                                            signed char) const;
template unsigned char TChessboard::LookForQuickerCaptureAfterAnyBlackResponse<0, 3, true>(unsigned char, short,
                                                                                          signed char) const;

namespace {

// The recapture test of the quicker safe promotion: whether White, to move in `n`, gets `need`
// material back within three plies while Black keeps no figure; asked only where it can
// succeed. A pawn held by the no-advance mark, which the piece counts leave out, is a pawn
// White can win back.
bool Recaptures(const TChessboard& n, short need)
{
    const unsigned figures = BlackFigures(n);
    bool ask = false;
    if (need <= 0) {
        ask = true;
    } else if (need == 1) {
        ask = figures == 1 || (figures == 0 && n.HasAnyBlackPawn());
    } else if (need <= 9 && figures == 1) {
        const bool heavy = n.m_arPieceCount[TChessboard::PC_BQ] || n.m_arPieceCount[TChessboard::PC_BR];
        ask = need <= 3 || (need <= 5 ? heavy : n.m_arPieceCount[TChessboard::PC_BQ] != 0);
    }
    return ask && n.LookForQuickerCapture<1, 1, false, false>(3, need, 0, nullptr, -1) != 0;
}

}  // namespace

template <bool Reserved1, bool Reserved2>
unsigned char TChessboard::LookForQuickerSafePromotion(uint16_t plies, TMove* list,
                                                       short balance) const
{
    static_assert(Reserved1 && Reserved2, "only the form with both switches on exists");
    TMove moves[MOVE_LIST_CAPACITY + 1];
    if (!(plies & 1)) {
        // Black to move.
        const unsigned char n = BlackMoves(*this, moves);
        if (n == 0) return 1;
        const auto escapes = [&](TChessboard& next, int i) {
            const unsigned char taken = CapturedPiece(*this, moves[i]);
            const short after = (short)(balance - ((taken & WHITE) ? ValueOf(taken) : 0) -
                                        PromotionGain(moves[i], 1));
            if ((taken & WHITE) && IsFigure(taken)) {
                const bool goesOn = (after >= 4 && BlackFigures(next) == 0) ||
                                    (plies >= 3 && Recaptures(next, (short)(4 - after))) ||
                                    next.FindMoveThatMates<0, 0, true>() != 0;
                if (!goesOn) return true;
            }
            // A quiet check by light material against a roomy white king is not followed. The
            // king's room is counted with the king lifted: the square behind it on the checking
            // line is no flight, and counted in place it would make a king with three flights
            // look roomy enough to leave the check unexamined.
            // Quiet means onto an empty square (or Black's pass): a pawn taking en passant with
            // check is one too, as the pawn it takes has just left its starting rank, far from
            // the promotions this search is about.
            // Black's material is read after the reply: a promotion to a queen or a rook that
            // checks brings the heavy piece the rule is about.
            const bool quiet = moves[i].from == moves[i].to || !m_arBoard[moves[i].to];
            if (next.m_chWhiteKingChecker != NO_SQUARE && quiet && !next.m_arPieceCount[PC_BQ] &&
                !next.m_arPieceCount[PC_BR] && next.HowManyFreeAroundWhiteKing<false, true>() >= 4 &&
                !next.CanBlackCapturePawnNearPromo((char)moves[i].to) &&
                !next.CanBlackAttackUndefendedPromoPos((char)moves[i].to))
                return false;
            return !next.LookForQuickerSafePromotion<Reserved1, Reserved2>((uint16_t)(plies - 1),
                                                                           nullptr, after);
        };
        return SweepBlackReplies(*this, moves, n, escapes) == TReplySweep::Exhausted ? 1 : 0;
    }
    // White to move.
    if (!list && m_nPliesLeft >= 2 && ((balance >= 4 && BlackFigures(*this) == 0) || Recaptures(*this, (short)(4 - balance))))
        return 1;
    unsigned char n = 0;
    if (m_chWhiteKingChecker == NO_SQUARE) {
        if (CanWhitePromoteSafely((TMove*)nullptr)) return list ? 0 : 1;
        if (!list && balance >= 4 && BlackFigures(*this) == 0) return 1;
        if (plies == 1) return 0;
        // The candidates: clearing the way of a pawn on the seventh rank, then safe captures.
        // Each pawn's candidates are generated apart and listed as far as the list has room, as
        // the captures below are: six pawns before one black rook that covers their squares, with
        // White's figures all about, give some 260 of them, and written straight into the list
        // they would run past its end and wrap its byte count. Whether a pawn's guard can be
        // taken is asked of all its captures, also of those the list has no room for.
        const auto append = [&](auto generate) {
            TMove generated[MOVE_LIST_CAPACITY + 1];
            const unsigned char c = generate(generated);
            const unsigned char kept = (unsigned char)std::min<int>(c, MOVE_LIST_CAPACITY - n);
            std::copy(generated, generated + kept, moves + n);
            n = (unsigned char)(n + kept);
            return c;
        };
        const auto takeOrAttack = [&](int sq) {
            if (!append([&](TMove* out) { return FindMoves4WhiteOn<true, false>((signed char)sq, out); }))
                append([&](TMove* out) {
                    return CanWhiteAttack<true, INCL_KING, false, false>((char)(sq & 7), (char)(sq >> 3), out);
                });
        };
        TCustomSetOfSquares<23> pawns{};
        GetWhitePawnsNearPromo(pawns);
        for (int p = 0; p < pawns.Size(); ++p) {
            const int q = pawns[p] + 8;
            unsigned char attackers[32];
            const unsigned char a =
                IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)(q & 7),
                                                                                             (char)(q >> 3), attackers);
            if (a >= 2) continue;
            if (a == 1) takeOrAttack(attackers[0] & ATTACKER_SQUARE);
            if (m_arBoard[q] & WHITE)
                append([&](TMove* out) { return FindMoves4WhiteByIndex<false, false>((unsigned char)q, out); });
            else if (m_arBoard[q] & BLACK)
                takeOrAttack(q);
        }
        for (int s = 0; s < 64; ++s) {
            if (!(m_arBoard[s] & BLACK) || !IsFigure(m_arBoard[s])) continue;
            unsigned char capturers[16];
            const unsigned char c = CanWhiteCaptureSafely<false>((char)(s & 7), (char)(s >> 3), capturers);
            // The list holds MOVE_LIST_CAPACITY + 1 moves and its count is a byte. The captures
            // alone add at most 128 entries (a white piece takes at most eight figures, a pawn
            // on the seventh rank two, each four times), so the limit binds only where the
            // pawns' candidates above have filled about half the list (some 124 of them). One
            // pawn capture adds four entries at once: past 255 the count would wrap to 0, the
            // candidates already listed would be overwritten, and a winning line of White's
            // would be lost unseen.
            for (unsigned char j = 0; j < c && n + 4 < MOVE_LIST_CAPACITY; ++j) {
                const unsigned char from = capturers[j] & ATTACKER_SQUARE;
                if (m_arBoard[from] == WP && (from >> 3) == 6) {
                    for (const unsigned char kind : {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT})
                        moves[n++] = TMove{from, (unsigned char)s, kind, 0};
                } else {
                    moves[n++] = TMove{from, (unsigned char)s, 0, 0};
                }
            }
        }
    } else {
        TCustomSetOfSquares<23> pawns{};
        GetWhitePawnsNearPromo(pawns);
        if (plies == 1 || !pawns.Size()) return 0;
        n = FindMoves4WhiteWhenChecked(moves);
    }
    unsigned char found = 0;
    // Every listed candidate is tried and, when it reaches the promotion, appended: a move
    // listed twice (it clears the pawn's way and also takes a figure) stands twice in the list.
    // Its readers only ask whether the list is empty and whether it holds a move, and the list
    // has room for every candidate.
    const auto promotes = [&](TChessboard& next, int i) {
        const unsigned char taken = CapturedPiece(*this, moves[i]);
        const short after = (short)(balance + ((taken & BLACK) ? ValueOf(taken) : 0) + PromotionGain(moves[i], 1));
        if (!next.LookForQuickerSafePromotion<Reserved1, Reserved2>((uint16_t)(plies - 1), nullptr,
                                                                    after))
            return false;
        if (!list) return true;
        list[found++] = TMove{moves[i].from, moves[i].to, moves[i].promotion, 0};
        return false;
    };
    if (AnyWhiteMovePicked(*this, moves, n, promotes)) return 1;
    return found;
}

template unsigned char TChessboard::LookForQuickerSafePromotion<true, true>(uint16_t, TMove*, short) const;
