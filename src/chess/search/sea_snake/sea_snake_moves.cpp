// White's moves under the sea-snake heuristic: the phase of the manoeuvre is recognised from
// the line and the cached king record, and the generator answers a short list of moves that
// keep the manoeuvre going (the king's steps towards its target, the moves of the pawns that
// only block, captures of a black figure that broke loose, the controlling pieces' moves), a
// mate it proved on the way, or, once the position has left the pattern, all legal moves with
// the heuristic switched off for the node's subtree.

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_moves_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_squares.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;
using mate_search::GenerateWhiteMoves;

namespace {

// Goes into the promotion field of the move built below for a white pawn that steps onto a
// pendulum square of the eighth rank.
constexpr unsigned char PROMOTE_QUEEN = 12;

}  // namespace

// Switching the heuristic off: it stays off for the node and its subtree.
static void SwitchSeaSnakeOff(TChessboard& node)
{
    // The flag has to go before the parameters are recalculated in the next line, so that both
    // describe the node without the heuristic.
    node.m_nSpecialHeuristics &= ~static_cast<uint32_t>(TChessboard::SH_SEASNAKE);
    node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
}

// All legal moves with the heuristic switched off.
static uint16_t GiveUpSeaSnake(TChessboard& node, TMove* out)
{
    // The flag is cleared before the generator runs on the node, so the moves are produced with
    // the heuristic already off.
    SwitchSeaSnakeOff(node);
    return GenerateWhiteMoves(node, out);
}

// Tells whether a recorded white pawn on the capture square's file or a neighbouring one has a
// clear run to the eighth rank. Recorded squares belong to an earlier position, so each is
// followed through the line first, and a pawn that can no longer be placed is skipped.
bool TChessboard::AnyFreeWhitePawnsInSeaSnakeAfterCaptureOn(signed char square) const
{
    if (!m_pStack || !IsSquare(square)) return false;
    const TCustomSetOfSquares<23>& pawns = GetThreadInfo().m_seaSnakeRecordedWhitePawns;
    for (int i = 0; i < pawns.m_nCount; ++i) {
        const signed char now = FollowSquareThroughLine(static_cast<signed char>(pawns[i]), false);
        if (!IsSquare(now) || std::abs((now & 7) - (square & 7)) > 1) continue;
        const int file = now & 7, rank = now >> 3;
        if (rank == 7) return true;
        // Its way up the file.
        bool free = true;
        for (int r = rank + 1; r <= 7 && free; ++r) {
            // The white king does not count as an obstacle, since he can step aside; any other
            // figure on the file ends the run.
            const unsigned char code = m_arBoard[r * 8 + file];
            free = code == 0 || code == WK;
            // A black pawn beside rank r attacks the square on rank r - 1 that the white pawn has
            // to cross. For a pawn on e4 the test at e6 looks at d6 and f6, which cover e5. The
            // first step is left out because it would test attacks on the square the pawn stands
            // on now.
            if (free && r > rank + 1) {
                // The square the pawn stood on after the previous step.
                const int ahead = r;  // a black pawn diagonally in front of rank r - 1
                for (int df : {-1, 1})
                    if (OnBoard(file + df, ahead) && IsBlackPawnCode(m_arBoard[ahead * 8 + file + df])) free = false;
            }
        }
        if (free) return true;
    }
    return false;
}

// Looks at every square from rank + 1 up to the eighth rank, not just the next one, and returns
// true at the first that a black figure occupies or a relevant black figure attacks. A white
// figure on the way is no obstacle here. SkipFirst waives the occupation test on the first square,
// for a blocker that is about to leave, but the attack test still covers it. A pawn already on the
// eighth rank gives false.
template <bool Reserved, bool SkipFirst>
bool TChessboard::SquareInFrontOfWhitePawnOccupiedOrAttacked(signed char file, signed char rank, signed char ignored) const
{
    if (rank + 1 > 7) return false;
    const TCustomSetOfSquares<64>& doomed = GetThreadInfo().m_seaSnakeDoomedFigures;
    for (int r = rank + 1; r <= 7; ++r) {
        const int s = r * 8 + file;
        if ((m_arBoard[s] & BLACK) && !(SkipFirst && r == rank + 1)) return true;
        unsigned char attackers[16];
        // The black king counts as an attacker just where White does not cover the square, because
        // he could not take a defended pawn.
        const unsigned char n =
            IsSquareAttackedByWhite<true>(file, static_cast<char>(r))
                ? IsSquareAttackedByBlack3<EInclKing(0), EInclPinned(0), EOneIsEnough(0), EInclBatteries(0)>(
                      file, static_cast<char>(r), attackers)
                : IsSquareAttackedByBlack3<EInclKing(1), EInclPinned(0), EOneIsEnough(0), EInclBatteries(0)>(
                      file, static_cast<char>(r), attackers);
        for (int i = 0; i < n; ++i) {
            // The entry is masked down to its square before the comparison. The ignored square and
            // the doomed figures do not count as attackers.
            const int a = attackers[i] & ATTACKER_SQUARE;
            if (a != ignored && !doomed.Contains(static_cast<unsigned char>(a))) return true;
        }
    }
    return false;
}
template bool TChessboard::SquareInFrontOfWhitePawnOccupiedOrAttacked<true, false>(signed char, signed char,
                                                                                   signed char) const;
template bool TChessboard::SquareInFrontOfWhitePawnOccupiedOrAttacked<true, true>(signed char, signed char,
                                                                                  signed char) const;

// Decides whether the figure on the white square may take the pendulum. It does not test whether
// that figure reaches the pendulum, so the caller must know that already. The tests run from the
// strictest: a pendulum beside its own king is refused outright, before the rook exception can
// apply.
bool TChessboard::CanPendulumBeCapturedBy(signed char pendulum, signed char white) const
{
    if (!IsSquare(pendulum) || !IsSquare(white)) return false;
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    const int pf = pendulum & 7, pr = pendulum >> 3, wf = white & 7, wr = white >> 3;
    // A pinning white rook may still take when rook, pendulum and black king share one file or one
    // rank, since the capture keeps it on the line to the king.
    const auto rookException = [&] {
        if (m_arBoard[white] != WR || !IsWhiteRookPinning(static_cast<char>(wf), static_cast<char>(wr))) return false;
        return ((pendulum & 7) == wf && (bk & 7) == wf) || ((pendulum >> 3) == wr && (bk >> 3) == wr);
    };
    if (KingDistance(pendulum, bk) == 1) return false;
    if (m_pStack && GetThreadInfo().m_seaSnakeMatingPieces.Contains(static_cast<unsigned char>(white)))
        return rookException();
    // For the king the exception cannot hold, as his square does not carry a rook, so an attacked
    // pendulum is simply refused to him.
    if (white == wk)
        return IsSquareAttackedByBlack<true>(static_cast<char>(pf), static_cast<char>(pr)) ? rookException() : true;
    // A piece that is pinned only along its line to the king.
    return IsWhitePinnedForMove(*this, white, pendulum) ? rookException() : true;
}

// Appends captures of black pawns by pieces, king and pawns excluded, that give check and can be
// taken back without loss. After each legal evasion the piece returns to its old square; if that
// checks again, Black's one legal answer must be to undo the evasion. The new moves go in from
// index count on, and the new total is returned.
unsigned char TChessboard::FindSeaSnakeCaptureMoves(unsigned char count, TMove* out) const
{
    TMove all[kSideMoves];
    const int n = GenerateWhiteMoves(*this, all);
    for (int i = 0; i < n; ++i) {
        TMove move = all[i];
        if (move.from == WhiteKingSquare() || m_arBoard[move.from] == WP || !IsBlackPawnCode(m_arBoard[move.to])) continue;
        TChessboard childLocal;
        TChessboard* child = MakeChildCopy(childLocal);
        if (!child->MakeWhiteMove<0, false, false>(move) || child->m_chBlackKingChecker == NO_SQUARE) continue;
        TMove evasions[kSideMoves];
        const int e = child->FindMoves4BlackWhenChecked(evasions);
        bool accepted = true;
        for (int j = 0; j < e && accepted; ++j) {
            TChessboard replyLocal;
            TChessboard* reply = child->MakeChildCopy(replyLocal);
            TMove evasion = evasions[j];
            const signed char made = reply->MakeBlackMove<0, false, false>(evasion, false);
            if (made == 0) continue;
            // An evasion that captures something, or for which the move routine reports a negative
            // result, rejects the capture at once. A result of 0 just drops that evasion from the
            // test.
            if (made < 0 || child->m_arBoard[evasions[j].to] != 0) {
                accepted = false;
                continue;
            }
            TChessboard backLocal;
            TChessboard* back = reply->MakeChildCopy(backLocal);
            TMove retreat{move.to, move.from, 0, 0};
            // A return that is not playable or gives no check proves nothing against the capture,
            // so accepted stays true. It also stays true when Black has no evasion at all.
            if (!back->MakeWhiteMove<0, false, false>(retreat) || back->m_chBlackKingChecker == NO_SQUARE) continue;
            TMove answers[kSideMoves];
            int a = back->FindMoves4BlackWhenChecked(answers);
            a = back->FilterOutIllegalBlackMoves<false>(answers, static_cast<unsigned char>(a));
            // For an evasion Kd8-e8 the list must hold Ke8-d8 and nothing else. Illegal answers
            // are filtered out first, or they would spoil the count of one.
            accepted = a == 1 && answers[0].from == evasions[j].to && answers[0].to == evasions[j].from;
        }
        if (accepted) out[count++] = TMove{move.from, move.to, move.promotion, 0};
    }
    return count;
}

// Appends moves of the pieces in the turn-back maps that keep their control. Each map entry ties a
// white piece to black figures and the squares they must not reach unpunished. A move is kept if,
// after it, White attacks every such square that the black figure can go to.
unsigned char TChessboard::FindSeaSnakeMovesByControllingPieces(unsigned char count, TMove* out) const
{
    if (!m_pProblem) return count;
    const bool leaveOutFirst = !m_pProblem->m_seaSnakeOnlyAfter.empty();
    for (const auto& [white, entries] : m_pProblem->m_seaSnakeTurnBackMaps) {
        // The map is keyed by squares of the analysed position, so the piece is followed to where
        // it stands now. leaveOutFirst is set when the problem lists moves in m_seaSnakeOnlyAfter,
        // and it must be the same for the white and the black squares.
        const signed char now = FollowSquareThroughLine(static_cast<signed char>(white), leaveOutFirst);
        if (!IsSquare(now) || !(m_arBoard[static_cast<unsigned char>(now)] & WHITE)) continue;
        TMove moves[kSideMoves];
        const int n = FindMoves4WhiteByIndex<false, false>(static_cast<unsigned char>(now), moves);
        for (int i = 0; i < n; ++i) {
            TChessboard childLocal;
            TChessboard* child = MakeChildCopy(childLocal);
            TMove move = moves[i];
            if (!child->MakeWhiteMove<0, false, false>(move)) continue;
            bool keeps = true;
            for (const auto& [black, squares] : entries) {
                if (!keeps) break;
                // The recorded squares hold for a black figure that has not moved. Once it stands
                // elsewhere, its entry is passed over and sets no condition.
                if (FollowSquareThroughLine(static_cast<signed char>(black), leaveOutFirst) != black) continue;
                TMove blackMoves[kSideMoves];
                const int b = child->FindMoves4BlackByIndex<false>(static_cast<unsigned char>(black), blackMoves);
                TCustomSetOfSquares<64> reached{};
                for (int j = 0; j < b; ++j) reached.Insert(blackMoves[j].to);
                for (int k = 0; k < squares.m_nCount && keeps; ++k) {
                    const int s = squares[k];
                    // A recorded square out of reach needs no guard. If a figure has d4 and f4
                    // recorded and can now go to d4 alone, then d4 alone must be attacked.
                    if (!reached.Contains(static_cast<unsigned char>(s))) continue;
                    unsigned char attackers[16];
                    keeps = child->IsSquareAttackedByWhite3<EInclKing(1), EInclPinned(1), EOneIsEnough(1),
                                                            EInclBatteries(0)>(static_cast<char>(s & 7),
                                                                               static_cast<char>(s >> 3), attackers) != 0;
                }
            }
            if (keeps) out[count++] = TMove{moves[i].from, moves[i].to, moves[i].promotion, 0};
        }
    }
    return count;
}

// Picks the depth of the mate search from the number of steps the black pawns have left. The pawns
// are moved on the node's own board, so the saved copy must be put back before the search starts.
bool TChessboard::LookForQuickerMateAfterSeaSnake()
{
    // Every black pawn runs down its file as far as it can; the node is put back after.
    const TChessboard saved = *this;
    int steps = 0;
    // Going up from the second rank lets the lower pawn of a file run first and the upper one
    // close up behind it. A moved pawn lands on an index already passed, so it is not counted
    // twice. A lone pawn on e4 goes 28, 20, 12, 4 and adds three steps.
    for (int s = 8; s < 56; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        int at = s;
        while (at >= 8 && m_arBoard[at - 8] == 0) {
            m_arBoard[at - 8] = m_arBoard[at];
            m_arBoard[at] = 0;
            at -= 8;
            ++steps;
        }
    }
    *this = saved;
    // The deeper searches are for positions where the count of movable black figures is 0 and the
    // pawns have at least six steps. Six steps give 15, seven give 17, eight or more give 19.
    if (steps < 6 || HowManyBlackFiguresCanMove<true, 1, 1, false, 0, false, false, 0>() != 0)
        return LookForQuickerMate<0, 13, true, true>();
    if (steps == 6) return LookForQuickerMate<0, 15, true, true>();
    if (steps == 7) return LookForQuickerMate<0, 17, true, true>();
    return LookForQuickerMate<0, 19, true, true>();
}

// Works as a chain of stages in which the first that fits returns, so their order matters: special
// events of the last move come first, then the refresh of the king record, then the general move
// list. The result carries the number of moves in out, with MATE_PROVEN added when a mate was
// found. MATE_PROVEN without a count means that out holds nothing to rely on, and 0 means no move
// was kept.
uint16_t TChessboard::FindSeaSnakeMoves(TMove* out)
{
    if (!m_pStack || !m_pProblem) return GiveUpSeaSnake(*this, out);
    TThreadInfo& thread = GetThreadInfo();
    TSeaSnakeInfo& info = thread.m_seaSnakeInfo;
    const int two = info.m_cPendulumSquare2, one = info.m_cPendulumSquare1, approach = info.m_cApproachSquare;
    // The heuristic runs only on a complete configuration.
    if (!IsSquare(two) || !IsSquare(one)) return GiveUpSeaSnake(*this, out);
    const unsigned char piece = static_cast<unsigned char>(info.m_cPendulumPiece);
    const bool checked = m_chWhiteKingChecker != NO_SQUARE;
    const TMove last = m_lastMove;
    const TChessboard* parent = m_pParent;
    // True at the node where the task starts; the stages that look back along the line use it or
    // test parent.
    const bool first = m_nPliesLeft == m_nTaskPlies;

    // Depth gate.
    const int gate = 2 * (info.m_bRunningBlackPawns ? 1 : 0) + 2 * thread.m_cSeaSnakeTurnBackMode + 5;
    if (m_nPliesLeft <= gate) {
        THeuristicsWordScope suspend(*this);
        // The flag is masked through the scope object for this call, unlike GiveUpSeaSnake, which
        // changes the node itself.
        suspend.Set(m_nSpecialHeuristics & ~static_cast<uint32_t>(SH_SEASNAKE));
        return GenerateWhiteMoves(*this, out);
    }
    // Release bookkeeping of Black's last move.
    if ((m_wState & SEASNAKE_STATE_RELEASED) && parent && IsBlackPawnCode(m_arBoard[last.to]) &&
        (last.from & 7) != (last.to & 7) && last.from >= 8 && m_arBoard[last.from - 8] == WP)
        thread.m_seaSnakeReleasedPawns.Insert(static_cast<unsigned char>(last.from - 8));
    // The node starts without the return mark. A stage below sets it again when it sends a piece
    // back or releases one, and the node two plies deeper reads it through grand to decide on a
    // new analysis.
    m_wState &= static_cast<uint16_t>(~SEASNAKE_STATE_RETURN);

    // The pendulum.
    int pendulum = SeaSnakePendulumSquare(info);
    // Normalised to -1, because the code below tests pendulum with >= 0 and < 0 as well as with
    // IsSquare.
    if (!IsSquare(pendulum)) pendulum = -1;
    if (pendulum < 0 && parent && last.from != last.to) {
        // The pendulum piece has left its two squares, or has jumped across one of them. With
        // square one on e4 and square two on e5, a move d5-f5 counts: both ends touch e4, and (35
        // + 37) / 2 = 36 is e5.
        const bool swung = m_arBoard[last.to] == piece &&
                           (last.from == two || last.from == one ||
                            (KingDistance(last.from, one) == 1 && KingDistance(last.to, one) == 1 &&
                             ((last.from + last.to) / 2 == two || (last.from + last.to) / 2 == one)));
        if (swung && HowManyBlackFiguresCanMove<true, 1, 2, false, 0, false, false, 0>() >= 1) {
            // The answers are tried from the strongest down: a mating move, a deeper mate search,
            // moves that force the piece back, and last the captures of it.
            if (FindMoveThatMates<1, 1, true>()) {
                out[0] = thread.m_quickMateMove;
                return MATE_PROVEN | 1;
            }
            if (info.m_bMateInTwoWithoutPendulum) {
                THeuristicsWordScope probe(*this);
                // The probe runs with the heuristic masked, so that the search does not come back
                // into this generator, and with the surrounded-king assertion added.
                probe.Set((m_nSpecialHeuristics & ~static_cast<uint32_t>(SH_SEASNAKE | SH_KEEPKINGONTHEEDGE)) |
                          SH_ASSERTBLACKKINGSURROUNDED);
                if (LookForQuickerMate<0, -1, true, true>()) return MATE_PROVEN | 1;
            }
            // Forcing the piece back keeps the manoeuvre alive, so the heuristic stays on. It is
            // switched off just when no such move exists.
            if (const unsigned char n = FindMoves4WhiteThatForceMoveBack<1, 0, false, true>(out)) return n;
            SwitchSeaSnakeOff(*this);
            return CapturesOn<true>(*this, out, last.to);
        }
    }
    // A pendulum square on the eighth rank that a white pawn can take over.
    if (!checked && ((two >> 3) == 7 || (one >> 3) == 7) && pendulum != two && pendulum != one) {
        unsigned char n = 0;
        for (int s : {two, one})
            if ((s >> 3) == 7 && m_arBoard[s] == 0 &&
                !IsSquareAttackedByBlack<true>(static_cast<char>(s & 7), static_cast<char>(s >> 3)) &&
                m_arBoard[s - 8] == WP) {
                // With a pendulum square on e8 (60) and a white pawn on e7 (52) this writes 52 to
                // 60. The square must be empty and not attacked by Black.
                out[n++] = TMove{static_cast<unsigned char>(s - 8), static_cast<unsigned char>(s), PROMOTE_QUEEN, 0};
                SwitchSeaSnakeOff(*this);
            }
        // If Black has just promoted, this block does not return; the promotion branch further
        // down answers instead and writes out from the start.
        if (n > 0 && (!parent || !IsPromotion(last))) {
            if (pendulum >= 0) n = static_cast<unsigned char>(n + FindMoves4WhiteOn<false, false>(static_cast<signed char>(pendulum), out + n));
            SwitchSeaSnakeOff(*this);
            if (LookForQuickerMate<0, 13, true, true>()) return MATE_PROVEN;
            return n;
        }
    }
    // Black king against two white pawns.
    if (parent && m_arBoard[last.to] == BK && info.m_bBlackKingVsTwoWhitePawns && IsBlackKingVsTwoWhitePawnsPosType()) {
        // The pattern gives way to a plain ending, so the whole move list is generated without the
        // heuristic and sorted. A positive mate value from the sorting turns into MATE_PROVEN
        // beside the count.
        SwitchSeaSnakeOff(*this);
        const int n = GenerateWhiteMoves(*this, out);
        int mate = 0;
        unsigned char best = 0;
        const unsigned char sorted = SortWhiteMoves(n, out, mate, best, false, nullptr);
        return static_cast<uint16_t>(sorted | (mate > 0 ? MATE_PROVEN : 0));
    }
    // Black promoted.
    if (parent && IsPromotion(last)) {
        // The new piece breaks the pattern unless it is dealt with at once: a mate first, then the
        // king's capture if the square is next to him and not attacked by Black. Otherwise running
        // black pawns allow any capture of it, and without them the node ends with 0 moves.
        if (FindMoveThatMatesInFourMoves<false, true>()) {
            out[0] = thread.m_quickMateMove;
            return MATE_PROVEN | 1;
        }
        const int king = WhiteKingSquare();
        if (KingDistance(king, last.to) == 1 &&
            !IsSquareAttackedByBlack<true>(static_cast<char>(last.to & 7), static_cast<char>(last.to >> 3))) {
            out[0] = TMove{static_cast<unsigned char>(king), last.to, 0, 0};
            return 1;
        }
        return info.m_bRunningBlackPawns ? CapturesOn<false>(*this, out, last.to) : 0;
    }
    // The quick-mate captures of a black figure that has just moved, and the tempo moves and
    // captures the pawn stage keeps, appended at the end.
    TMove quickCaptures[kSideMoves];
    // These captures are collected now and appended near the end, so a stage that returns before
    // that leaves them out.
    unsigned char quickCount = 0;
    TSeaSnakePawnStage stage;
    if (parent) {
        // A free black piece moved, or the white pawns' stage.
        if (thread.m_seaSnakeFreeBlackPieces.Contains(last.from)) {
            const unsigned char c = CapturesOn<true>(*this, out, last.to);
            // A free black piece that cannot be taken has broken the pattern for good, so the node
            // goes back to all legal moves.
            if (c == 0) return GiveUpSeaSnake(*this, out);
            // Looks for the first capture that counts as a release and records its square. This
            // has no effect on the answer: all c captures are returned, whether one qualifies or
            // not.
            for (unsigned char i = 0; i < c; ++i) {
                const unsigned char mover = m_arBoard[out[i].from];
                bool qualifies = false;
                if (mover == WK)
                    continue;
                // A piece, or a pawn that promotes with the capture, counts without further tests;
                // a plain pawn capture must first show that the pawn can go on. The king's
                // captures were passed over above.
                if (mover != WP || IsPromotion(out[i])) {
                    qualifies = true;
                } else {
                    const int tf = last.to & 7, tr = last.to >> 3;
                    // The walk starts above the capture square, and the figure on last.to is
                    // ignored as an attacker because the capture removes it.
                    if (!SquareInFrontOfWhitePawnOccupiedOrAttacked<true, false>(
                            static_cast<signed char>(tf), static_cast<signed char>(tr), static_cast<signed char>(last.to)) ||
                        WhitePawnAttacksUndefendedUnmovable<true>(last.to)) {
                        unsigned char attackers[16];
                        const unsigned char a =
                            IsSquareAttackedByBlack3<EInclKing(1), EInclPinned(0), EOneIsEnough(0), EInclBatteries(0)>(
                                static_cast<char>(tf), static_cast<char>(tr), attackers);
                        qualifies = true;
                        // Every black figure that could retake must be doomed or must free another
                        // white pawn by retaking. The first that does neither ends the loop with
                        // qualifies at false.
                        for (unsigned char k = 0; k < a && qualifies; ++k) {
                            const int at = attackers[k] & ATTACKER_SQUARE;
                            if (thread.m_seaSnakeDoomedFigures.Contains(static_cast<unsigned char>(at))) continue;
                            // A black pawn held by a white pawn below it.
                            const int af = at & 7, ar = at >> 3;
                            int holder = -1;
                            // With black on e5 and a white pawn on e4 the holder's rank index is
                            // 3. If the black pawn retakes, it leaves e5, and the white pawn's way
                            // up the e-file is then tested with that first square not counted as
                            // occupied.
                            if (IsBlackPawnCode(m_arBoard[at]) && ar >= 1 && m_arBoard[at - 8] == WP) holder = ar - 1;
                            else if (IsBlackPawnCode(m_arBoard[at]) && ar >= 3 && m_arBoard[at - 8] == 0 &&
                                     m_arBoard[at - 16] == WP)
                                holder = ar - 2;
                            qualifies = holder >= 0 && !SquareInFrontOfWhitePawnOccupiedOrAttacked<true, true>(
                                                           static_cast<signed char>(af), static_cast<signed char>(holder),
                                                           static_cast<signed char>(last.to));
                        }
                    }
                }
                if (!qualifies) continue;
                if (m_wState & SEASNAKE_STATE_RELEASED) {
                    thread.m_seaSnakeReleasedPawns.Insert(last.to);
                } else {
                    // The set belongs to the thread and may still hold squares from another line,
                    // while the flag belongs to the node. On the first release of a line it must
                    // therefore be cleared before the new square goes in.
                    m_wState |= SEASNAKE_STATE_RELEASED;
                    thread.m_seaSnakeReleasedPawns.Clear();
                    thread.m_seaSnakeReleasedPawns.Insert(last.to);
                }
                break;
            }
            return c;
        }
        if (thread.m_seaSnakeRecordedWhitePawns.m_nCount) {
            uint16_t result = 0;
            // A result of 0 means that the pawn stage did not decide. The tempo and saved moves it
            // left in stage are used further down.
            if (RunSeaSnakePawnStage(*this, pendulum, out, stage, result)) return result;
        }

        // The pendulum taken by its attackers; the king only where it stays safe.
        if (pendulum >= 0) {
            TMove captures[kSideMoves];
            const unsigned char c = FindMovesToCapturePendulum(captures);
            unsigned char kept = 0;
            for (unsigned char i = 0; i < c; ++i) {
                TCustomSetOfSquares<23> scratch{};
                if (captures[i].from == WhiteKingSquare() &&
                    !IsSquareSafeForWhiteKingInSeaSnake<4>(static_cast<signed char>(pendulum & 7),
                                                           static_cast<signed char>(pendulum >> 3), info, scratch, nullptr))
                    continue;
                out[kept++] = captures[i];
            }
            // Taking the pendulum excludes all other moves. If just an unsafe king capture was
            // found, nothing is kept and the later stages go on.
            if (kept) return kept;
        }
        // The checking piece that took goes back.
        const TChessboard* grand = parent->m_pParent;
        const TMove whiteLast = parent->m_lastMove;
        // The pattern is a white figure that captured with check while the heuristic was on, and a
        // king who stepped away without taking it. Going back is then the one move returned.
        if (grand && IsWhiteFigure(m_arBoard[whiteLast.to]) && parent->m_chBlackKingChecker != NO_SQUARE &&
            WasCapture(grand, whiteLast) && (grand->m_nSpecialHeuristics & SH_SEASNAKE) &&
            parent->m_arBoard[last.from] == BK && last.to != whiteLast.to) {
            // With this mark the White node two plies on does not treat the line as continuing and
            // repeats the turn-back analysis.
            m_wState |= SEASNAKE_STATE_RETURN;
            if ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && thread.m_bKeepKingOnEdgeStrict) {
                // The bit is set before the parameters are recalculated. The new analysis two
                // plies later clears it and calculates them once more.
                m_wState2 |= 0x8000;
                m_nHeuristicsParams = CalcHeuristicsParams<false>();
            }
            out[0] = TMove{whiteLast.to, whiteLast.from, 0, 1};
            return 1;
        }
        // Quick-mate captures of a black figure that has just moved.
        if (IsBlackFigure(m_arBoard[last.to])) {
            TMove onto[kSideMoves];
            const unsigned char n = FindMoves4WhiteOn<false, false>(static_cast<signed char>(last.to), onto);
            for (unsigned char i = 0; i < n; ++i) {
                TChessboard childLocal;
                TChessboard* child = MakeChildCopy(childLocal);
                TMove move = onto[i];
                if (child->MakeWhiteMove<0, false, false>(move) &&
                    (child->IsQuickMateAfterMoveByAnyFigureButPendulum<true, true>(&info) ||
                     (info.m_bBlackKingVsTwoWhitePawns && child->IsQuickMateOrPromoAfterAnyDefence<3>())))
                    quickCaptures[quickCount++] = onto[i];
            }
        }
    }
    // The pinned-rook walk.
    if (info.m_cPinnedBlackRook >= 0 && m_arBoard[static_cast<unsigned char>(info.m_cPinnedBlackRook)] == BR && !checked) {
        // The path pairs each king square with a set of squares. The king's place on it gives
        // index j; if he is not on the path, the whole walk is skipped.
        const auto& path = thread.m_seaSnakeKingPath;
        std::size_t j = 0;
        while (j < path.size() && path[j].first != WhiteKingSquare()) ++j;
        if (j < path.size() && j < 128) {
            TMove candidate{};
            bool have = false;
            // If the next path entry names exactly one square and no white figure stands there, a
            // bishop has to go to it before the king steps on.
            if (j + 1 < path.size() && path[j + 1].second.m_nCount == 1 && !(m_arBoard[path[j + 1].second[0]] & WHITE)) {
                TMove onto[kSideMoves];
                const unsigned char n = FindMoves4WhiteOn<false, false>(static_cast<signed char>(path[j + 1].second[0]), onto);
                // The first bishop move there that no pin forbids: a pinned bishop may still
                // step along its pin line.
                for (unsigned char i = 0; i < n && !have; ++i) {
                    const int f = onto[i].from;
                    if (m_arBoard[f] != WB) continue;
                    have = !IsWhitePinnedForMove(*this, f, onto[i].to);
                    if (have) candidate = onto[i];
                }
            }
            // Close to the end of the path a mate search is worth its cost. With six entries it
            // runs for j = 3, 4 and 5, so with at most two steps left, and never from the start of
            // the path.
            if (j > 0 && j + 3 >= path.size()) {
                THeuristicsWordScope probe(*this);
                probe.Set(m_nSpecialHeuristics & ~static_cast<uint32_t>(SH_SEASNAKE));
                const bool mate = m_nPliesLeft < 13 ? LookForQuickerMate<0, -1, true, true>()
                                                    : LookForQuickerMate<0, 13, true, true>();
                if (mate) return MATE_PROVEN;
            }
            if (have) {
                out[0] = candidate;
                return 1;
            }
        }
    }
    // The rook-return and sweeping-rook rules of running black pawns.
    if (info.m_bRunningBlackPawns && !checked) {
        uint16_t result = 0;
        // A zero result lets the general stages go on.
        if (RunSeaSnakeRookRules(*this, pendulum, out, result)) return result;
    }

    // The turn-back analysis is recomputed when the line changed what it rests on.
    if (parent && m_nPliesLeft < m_nTaskPlies) {
        const TChessboard* grand = parent->m_pParent;
        const TMove whiteLast = parent->m_lastMove;
        const bool captured = (m_wState & SEASNAKE_STATE_RELEASED) && WasCapture(grand, whiteLast);
        // The line continues if White's previous node had the heuristic on, bore no return mark
        // and was not followed by a capture in the release phase. Failing one of these, the old
        // analysis no longer fits.
        const bool continuing = grand && (grand->m_nSpecialHeuristics & SH_SEASNAKE) &&
                                !(grand->m_wState & SEASNAKE_STATE_RETURN) && !captured;
        bool recompute = !continuing;
        // A black pawn's move changes which squares are covered, so it asks for a new analysis. A
        // pawn arriving on a pendulum square is the exception here and is looked after further
        // down with the record of the earlier node.
        if (!recompute) recompute = IsBlackPawnCode(m_arBoard[last.to]) && last.to != two && last.to != one;
        // White's last move was a pawn's: read before the move, so a promotion and a pawn
        // Black has just taken count too.
        if (!recompute) recompute = whiteLast.from != whiteLast.to && grand && grand->m_arBoard[whiteLast.from] == WP;
        if (!recompute) recompute = whiteLast.from != whiteLast.to && grand && IsBlackPawnCode(grand->m_arBoard[whiteLast.to]);
        if (!recompute && !m_pProblem->m_seaSnakeTurnBackMaps.empty()) {
            // The piece on White's last destination, followed back to the analysed position.
            int followed = whiteLast.to;
            const bool leaveOutFirst = !m_pProblem->m_seaSnakeOnlyAfter.empty();
            for (const TChessboard* at = this; at && at->m_pParent && at->m_nPliesLeft < at->m_nTaskPlies; at = at->m_pParent) {
                if (leaveOutFirst && at->m_nPliesLeft + 1 == at->m_nTaskPlies) break;
                if (at->m_lastMove.to == followed) followed = at->m_lastMove.from;
            }
            recompute = m_pProblem->m_seaSnakeTurnBackMaps.count(static_cast<char>(followed)) != 0;
        }
        if (recompute) {
            // Ends the state that sending a piece back began two plies earlier; the bit goes
            // before the parameters are calculated again.
            if (grand && (grand->m_wState & SEASNAKE_STATE_RETURN) && (m_wState2 & 0x8000)) {
                m_wState2 &= static_cast<uint16_t>(~0x8000);
                m_nHeuristicsParams = CalcHeuristicsParams<false>();
            }
            TMapForcedDirections directions;
            TCustomSetOfSquares<64> unused{};
            const signed char mode = thread.m_cSeaSnakeTurnBackMode;
            const TSeaSnakeInfoEx ex = mode == 0   ? LookForTurnBackSquare<false, 0>(info, unused, directions)
                                       : mode >= 2 ? LookForTurnBackSquare<false, 2>(info, unused, directions)
                                                   : LookForTurnBackSquare<false, 1>(info, unused, directions);
            // Without a turn-back square nothing is stored, and the lookup below has to manage
            // with what the cache already has. The pendulum squares and the approach are read from
            // info after the analysis.
            if (info.m_cTurnBackSquare != -1)
                m_pProblem->m_seaSnakeAvailableSquares.Insert<false>(this, ex.m_availability, info.m_cPendulumSquare2,
                                                                     info.m_cPendulumSquare1, info.m_cApproachSquare,
                                                                     directions);
        }
    }
    // The king record.
    TMapOfSeaSnakeAvailableSquares& cache = m_pProblem->m_seaSnakeAvailableSquares;
    const TSeaSnakeAvailableSquares* table = nullptr;
    {
        // Two events use the retrieving lookup in place of the plain one: Black took a white
        // figure, or, with running pawns, both sides just undid their previous moves.
        const bool blackTookFigure = parent && WasCapture(parent, last) && IsWhiteFigure(parent->m_arBoard[last.to]);
        bool reversed = false;
        if (info.m_bRunningBlackPawns && parent && parent->m_pParent && parent->m_pParent->m_pParent) {
            const TMove blackPrev = parent->m_pParent->m_lastMove, whiteLast = parent->m_lastMove,
                        whitePrev = parent->m_pParent->m_pParent->m_lastMove;
            // An example is Ke8-d8 and Kd8-e8 by Black around Ra1-a2 and Ra2-a1 by White.
            // Promotions are excluded, since going back to the old squares does not bring the old
            // piece back.
            reversed = last.from == blackPrev.to && last.to == blackPrev.from && whiteLast.from == whitePrev.to &&
                       whiteLast.to == whitePrev.from && !IsPromotion(blackPrev) && !IsPromotion(whitePrev);
        }
        table = blackTookFigure || reversed ? cache.FindOrRetrieve(this, info.m_cPendulumSquare2, info.m_cPendulumSquare1)
                                            : cache.Find(this, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
    }
    // No record below the first White node.
    if (!table && !first && parent) {
        const TChessboard* grand = parent->m_pParent;
        // goOn lets the manoeuvre continue although table stays null, so everything below must
        // cope with a missing record.
        bool goOn = false;
        const bool blackPawnMove = IsBlackPawnCode(m_arBoard[last.to]);
        if (blackPawnMove && (last.to == two || last.to == one)) {
            // A pawn arriving on a pendulum square does not change the king's region enough to
            // drop the walk, so the record of White's previous node serves again.
            if (grand) table = cache.Find(grand, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
            else goOn = true;
        }
        if (!table && !goOn && WhiteKingSquare() == one && blackPawnMove && parent->m_lastMove.to == one) {
            if (grand) table = cache.Find(grand, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
            else goOn = true;
        }
        if (!table && !goOn && checked) {
            // A figure's check after White took a piece Black had just promoted (or after the
            // rook of running black pawns came back so): while no black figure can break
            // loose, the walk goes on without a record.
            const auto tookPromoted = [](const TChessboard* node) {
                // True if the node's last move captured on the square where the move before it had
                // promoted.
                const TChessboard* before = node ? node->m_pParent : nullptr;
                return before && IsPromotion(before->m_lastMove) && node->m_lastMove.from != node->m_lastMove.to &&
                       node->m_lastMove.to == before->m_lastMove.to;
            };
            const TMove whiteLast = parent->m_lastMove;
            bool promotedTaken = tookPromoted(parent);
            // Second form of the same event: White took the promoted piece one move earlier, and
            // his last move brought the piece to the forcing return square. That is why the
            // lineage is tested two plies further up.
            if (!promotedTaken && info.m_bRunningBlackPawns && grand && IsSquare(info.m_cForcingReturnPiece))
                promotedTaken = whiteLast.to == static_cast<unsigned char>(info.m_cForcingReturnPiece) &&
                                parent->m_arBoard[whiteLast.to] == static_cast<unsigned char>(info.m_cForcingReturnPieceCode) &&
                                tookPromoted(grand->m_pParent);
            // A null move counts as quiet; otherwise Black's reply must have gone to an empty
            // square.
            const bool quietReply = last.from == last.to || parent->m_arBoard[last.to] == 0;
            if (promotedTaken && quietReply && AreBlackStillHelplessAfterFigureCheckInSeaSnake()) goOn = true;
        }
        if (!table && !goOn && checked) {
            const TSeaSnakeAvailableSquares* parentTable =
                cache.Find(parent, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
            // The parent's record still vouches for the king's square, so the check is answered
            // with moves that force Black back. If Black captured with the check, the mark set
            // next brings a new analysis two plies later.
            if (parentTable && parentTable->m_arAvailable[WhiteKingSquare()] != 0) {
                if (WasCapture(parent, last)) m_wState |= SEASNAKE_STATE_RETURN;
                unsigned char n = FindMoves4WhiteThatForceMoveBack<2, 0, false, true>(out);
                if (m_nPliesLeft >= 14) {
                    // Targets are stored under plies / 2, so the entry one higher is the target of
                    // White's previous move: at 16 plies this reads slot 9, written at 18. A slot
                    // outside the array, or a target the king already stands on, falls back to the
                    // approach square.
                    const std::size_t at = m_nPliesLeft / 2 + 1;
                    int t = at < sizeof thread.m_arSeaSnakeTargets ? thread.m_arSeaSnakeTargets[at] : approach;
                    if (t == WhiteKingSquare()) t = approach;
                    n = SortMovesForSeaSnake(n, out, static_cast<signed char>(t), static_cast<signed char>(approach), -1,
                                             parentTable->m_arAvailable, static_cast<signed char>(pendulum), false);
                }
                return n;
            }
        }
        if (!table && !goOn) {
            SwitchSeaSnakeOff(*this);
            // With more than 13 plies left a full move list would be too wide, so the node
            // survives just through a proven quicker mate. At 13 or fewer all moves are searched.
            if (m_nPliesLeft > 13) return LookForQuickerMateAfterSeaSnake() ? MATE_PROVEN : 0;
            return GenerateWhiteMoves(*this, out);
        }
    }
    // The base moves: the king's, and those of the pawns that only block.
    unsigned char count = FindMoves4WhiteByIndex<false, false>(WhiteKingSquare(), out);
    const auto& blocking = thread.m_seaSnakeInfoEx.m_blockingWhitePawns;
    for (int i = 0; i < blocking.m_nCount && i < 8; ++i) {
        // The recorded pawn may have advanced, so the search goes up its file: a pawn noted on e3
        // (20) is found on e4 (28). If none is left on the file above, s passes 63 and nothing is
        // added.
        int s = blocking.m_arSquares[i];
        while (s < 64 && m_arBoard[s] != WP) s += 8;
        if (s < 64) count = static_cast<unsigned char>(count + FindMoves4WhiteByIndex<false, false>(static_cast<unsigned char>(s), out + count));
    }
    signed char second = -1;
    bool turnBack = false, whitePawnOnRoute = false;
    if ((m_wState & SEASNAKE_STATE_RELEASED) && table) {
        // In the release phase the king's next step comes straight from the record and the
        // turn-back test is skipped, so turnBack stays false.
        second = table->m_arNextSquare[WhiteKingSquare()];
    } else {
        turnBack = IsSeaSnakePhaseForTurnBack(table, static_cast<signed char>(pendulum), whitePawnOnRoute, &second);
    }
    // The phase test may have been stopped midway, and its answer must not be used then.
    if (IsStopThreadOrNextMove()) return 0;
    const auto appendSaved = [&](unsigned char n) {
        for (unsigned char i = 0; i < stage.m_nSaved; ++i) out[n++] = stage.m_arSaved[i];
        return n;
    };
    // Tempo moves alone while the king waits safely and the pendulum cannot check.
    if (stage.m_nTempo > 0 && !checked && table && table->m_arAvailable[WhiteKingSquare()] != 0 &&
        (turnBack || (WhiteKingSquare() == approach && pendulum == two && KingDistance(WhiteKingSquare(), two) >= 2)) &&
        !(IsSquare(pendulum) && CanBlackFigureCheck(static_cast<char>(pendulum)))) {
        // Returning without the king's moves makes White spend a tempo with a pawn. The saved
        // captures are still added, as they must not be lost.
        unsigned char n = 0;
        for (; n < stage.m_nTempo; ++n) out[n] = stage.m_arTempo[n];
        return appendSaved(n);
    }
    // The release phase: the released pieces' moves replace the king's.
    if ((m_wState & SEASNAKE_STATE_RELEASED) && !checked && table && IsSquare(approach)) {
        const int king = WhiteKingSquare();
        // The king has arrived, has no known way to the approach square, or stands next to it
        // while Black attacks it. In all three cases walking on gains nothing, so the released
        // pieces take over.
        if (king == approach || table->m_arDistance[king] == -1 ||
            (KingDistance(king, approach) == 1 &&
             IsSquareAttackedByBlack<true>(static_cast<char>(approach & 7), static_cast<char>(approach >> 3)))) {
            // An unseen pendulum is assumed on square two. The king must be at least two squares
            // from it before the released pieces may move.
            const int now = IsSquare(pendulum) ? pendulum : two;
            if (KingDistance(now, king) >= 2) {
                TMove released[kSideMoves];
                const unsigned char n = FindReleasedSeaSnakeMoves(released, false);
                // With no released move the code falls through to the king's list below, and the
                // return mark is left unset.
                if (n) {
                    std::copy(released, released + n, out);
                    m_wState |= SEASNAKE_STATE_RETURN;
                    return appendSaved(n);
                }
            }
        }
    }
    // The target.
    int target = approach;
    if (turnBack) {
        target = info.m_cTurnBackSquare >= 0 ? info.m_cTurnBackSquare : approach;
        const int king = WhiteKingSquare();
        if (IsSquare(target) && IsSquare(approach) && KingDistance(target, approach) >= 2 && table &&
            KingDistance(king, approach) == 1) {
            // Spans the lines between king and approach square. If both share a line, it widens by
            // one on each side, or by one inward at the edge: index 4 gives 3 to 5, 7 gives 6 to
            // 7.
            const auto range = [](int a, int b, int at) {
                if (a != b) return std::pair<int, int>{std::min(a, b), std::max(a, b)};
                if (at == 0) return std::pair<int, int>{0, 1};
                if (at == 7) return std::pair<int, int>{6, 7};
                return std::pair<int, int>{at - 1, at + 1};
            };
            const auto [f0, f1] = range(king & 7, approach & 7, king & 7);
            const auto [r0, r1] = range(king >> 3, approach >> 3, king >> 3);
            bool found = false;
            for (int f = f0; f <= f1 && !found; ++f)
                for (int r = r0; r <= r1 && !found; ++r) {
                    const int s = r * 8 + f;
                    // Each candidate touches both the king and the approach square, so going round
                    // by it takes two steps in place of one and loses a tempo. For Ke4 and
                    // approach e5 the order is d4, d5, f4, f5, and the first available one becomes
                    // the target.
                    if (s != king && s != approach && table->m_arAvailable[s] > 0) {
                        target = s;
                        found = true;
                    }
                }
        }
    }
    // Stored for White's next node, which reads it when it has to answer a check without a record
    // of its own.
    if (m_nPliesLeft / 2 < static_cast<int>(sizeof thread.m_arSeaSnakeTargets))
        thread.m_arSeaSnakeTargets[m_nPliesLeft / 2] = static_cast<unsigned char>(target);
    // On these squares the next step is fixed by the manoeuvre, so it overrides what the record or
    // the phase test gave.
    if (WhiteKingSquare() == one)
        second = static_cast<signed char>(approach);
    else if (WhiteKingSquare() == approach && m_arBoard[two] == 0)
        second = static_cast<signed char>(one);
    // Appended moves.
    if (!first && parent && IsBlackPawnCode(m_arBoard[last.to])) count = FindSeaSnakeCaptureMoves(count, out);
    // Trying every move of the controlling pieces on a child board is costly, so it is done from
    // 14 plies up.
    if (!m_pProblem->m_seaSnakeTurnBackMaps.empty() && m_nPliesLeft >= 14)
        count = FindSeaSnakeMovesByControllingPieces(count, out);
    count = appendSaved(count);
    for (unsigned char i = 0; i < quickCount; ++i) out[count++] = quickCaptures[i];
    // The kept tempo moves of pawns that matter: on the king's route, facing a black
    // pawn up their file, or about to promote.
    for (unsigned char i = 0; i < stage.m_nTempo; ++i) {
        const TMove& tempo = stage.m_arTempo[i];
        bool wanted = whitePawnOnRoute;
        if (!wanted) {
            // Looks from the pawn's new square up to the seventh rank for the first figure: after
            // e3-e4 it starts at e5. The pawn's move matters if that figure is a black pawn.
            int s = tempo.to + 8;
            while (s < 56 && m_arBoard[s] == 0) s += 8;
            wanted = (s < 56 && IsBlackPawnCode(m_arBoard[s])) || IsWhitePawnLikelyToPromoteDirectly(static_cast<char>(tempo.from));
        }
        if (wanted) out[count++] = tempo;
    }
    // The rook's forcing moves and its way back to the return square.
    if (info.m_bRunningBlackPawns && !checked) {
        // The first white rook, scanning file by file from a1.
        int i = 0;
        while (i < 64 && m_arBoard[FileMajorSquare(i)] != WR) ++i;
        const int rook = i < 64 ? FileMajorSquare(i) : 64;
        if (rook < 64) {
            // The forcing moves are added for a rook on the first rank, h1 excepted.
            if ((rook >> 3) == 0 && rook != 7)
                count = AddForcingMovesBy<2, true>(static_cast<signed char>(rook), count, out);
            const int ret = info.m_cForcingReturnPiece;
            // The way back is offered if the recorded piece was a rook, the return square is not
            // held by White, it shares a line with the rook and nothing stands between, and no pin
            // forbids the move.
            if (IsSquare(ret) && ret != rook && static_cast<unsigned char>(info.m_cForcingReturnPieceCode) == WR &&
                !(m_arBoard[ret] & WHITE) && ((ret & 7) == (rook & 7) || (ret >> 3) == (rook >> 3)) &&
                LineBetweenEmpty(*this, rook, ret) && !IsWhitePinnedForMove(*this, rook, ret)) {
                const TMove back{static_cast<unsigned char>(rook), static_cast<unsigned char>(ret), 0, 0};
                bool listed = false;
                // The move may already be among the forcing moves, and a duplicate would be
                // searched twice.
                for (unsigned char i = 0; i < count && !listed; ++i) listed = out[i] == back;
                if (!listed) out[count++] = back;
            }
        }
    }
    // The manoeuvre's order; without a record, the squares Black does not attack serve.
    signed char substitute[64];
    // Both sorters read the table through this pointer, so the local array has to be filled in the
    // next line before either runs.
    const signed char* available = table ? table->m_arAvailable : substitute;
    if (!table) FillSquaresNotAttackedByBlack<0>(substitute, &info);
    return IsPendulumCapturableOnApproachableSquare()
               ? SortMovesForSeaSnake(count, out, static_cast<signed char>(target), static_cast<signed char>(approach),
                                      second, available, static_cast<signed char>(pendulum), turnBack)
               : SortMovesForSeaSnake_Legacy(count, out, static_cast<signed char>(target),
                                             static_cast<signed char>(approach), second, available,
                                             static_cast<signed char>(pendulum), turnBack);
}
