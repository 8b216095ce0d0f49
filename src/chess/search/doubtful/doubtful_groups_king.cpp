// The heuristic groups about the black king's region: the white king walks towards it, it
// stays near a corner, on the edge (plain, strict or almost strict), within the two outer
// rings, or surrounded. A broken assumption is doubtful unless a short mate refutes the reply.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/static_tables.h"
#include "chess/search/doubtful/doubtful_groups_impl.h"
#include "chess/search/threads/thread_info.h"

namespace doubtful {

namespace {

bool OnSubedgeCorner(int s)
{
    const int f = s & 7, r = s >> 3;
    return (f == 1 || f == 6) && (r == 1 || r == 6);
}

bool WhitePawnPromotesAtOnce(const TChessboard& b)
{
    for (int s = 48; s < 56; ++s)
        if (b.m_arBoard[s] == WP && b.CanWhitePromoteImmediately<true, false, false>((char)s)) return true;
    return false;
}

// Whether Black's move was a promotion (a pawn reached the first rank). A pawn held by the
// no-advance mark promotes too, by a capture onto the first rank.
bool IsPromotion(const TGroupContext& x)
{
    return IsBlackPawnCode(x.moving) && (x.to >> 3) == 0 && x.from != x.to;
}

// The quicker-capture probe of the almost-strict edge: White wins two units within three plies
// and the position reached passes the almost-strict acceptance test. The thread's acceptance
// test is installed for the probe and put back on every exit. The last argument, the black
// king's distance from the edge, is -1 (none given): the quicker capture uses that distance
// only from 2 on, to keep the king's steps towards the edge out of Black's answers, so -1 and
// 0 give the same answer; -1 says so, where a 0 would claim a king on the edge that the probe
// never looks at.
bool QuickerCaptureAfterAlmostStrict(const TChessboard& b)
{
    TThreadInfo& info = b.GetThreadInfo();
    struct TRestore {
        TThreadInfo& info;
        bool (*previous)(TChessboard*);
        ~TRestore() { info.m_pfnQuickerCaptureTest = previous; }
    } restore{info, info.m_pfnQuickerCaptureTest};
    // Only the acceptance test is swapped and put back: the almost-strict test judges the
    // position it is given alone and reads neither the tracked square nor the capture search's
    // root plies, so those two are left as they stand.
    info.m_pfnQuickerCaptureTest = &TChessboard::IsPositionGoodForWhiteAfterAlmostStrict;
    return b.LookForQuickerCapture<0, 2, false, true>(3, 2, 0, nullptr, -1) != 0;
}

void Mark(TGroupContext& x, unsigned char bits)
{
    if (x.check.move) x.check.move->promotion |= bits;
}

// White's gain in figures (and pawns with `pawns`) against the problem's start. Black's pawns
// are those standing on the board, held ones too, as the start counts them: a pawn held by the
// no-advance mark has no piece count, and leaving it out of the node's count alone would credit
// White with a pawn it never took.
int MaterialGain(const TGroupContext& x, bool pawns, int blackFigures)
{
    const TChessboard& b = x.node;
    const TStartCounts start = StartCounts(x);
    int gain = (WhiteFigureCount(b) - blackFigures) - (start.whiteFigures - start.blackFigures);
    if (pawns)
        gain += (b.m_arPieceCount[TChessboard::PC_WP] -
                 (b.m_arPieceCount[TChessboard::PC_BP] + b.HeldBlackPawnCount())) -
                (start.whitePawns - start.blackPawns);
    return gain;
}

// The almost-strict start square while its stamp holds, else the root's black-king square.
int StartSquare(const TGroupContext& x)
{
    if (x.info && x.info->m_cAlmostStrictSquare < 64 && x.node.m_nPliesLeft <= x.info->m_shAlmostStrictPly)
        return x.info->m_cAlmostStrictSquare;
    return RootOf(x)->BlackKingSquare();
}

// The start square a king move of the almost-strict edge is measured against: the stored one
// only while its stamp holds and the square is as it was at the root and untouched since (the
// test of a kept castling right: not among the problem's moved pieces, no move of the line
// ended there); else the root's black-king square. A stored square the king has stood on in
// this line is no longer its start.
int KingMoveStartSquare(const TGroupContext& x)
{
    const int s = StartSquare(x);
    return x.node.HasKeptCastlingRight((unsigned char)s) ? s : RootOf(x)->BlackKingSquare();
}

// Black's reply put a piece between White's checking piece and the king, on a square no other
// black piece defends (the king is not counted: beside it every square would be defended):
// away from the king it passes on; next to the king it passes on unless White still attacks
// the square with the checking piece lifted (a double check always goes on). Away from the
// king the checking piece takes the block for nothing and checks again from there: Black has
// only given a piece away, and judging that reply as a breach of the rule would send the line
// back without the heuristics for a move that changes nothing. Next to the king the king takes
// the checking piece back, so there the block holds unless another white piece covers the
// square as well.
bool InterpositionPassesOn(const TGroupContext& x, int bk)
{
    const TChessboard& b = x.node;
    const unsigned char checker = x.parent ? x.parent->m_chBlackKingChecker : NO_SQUARE;
    if (checker == NO_SQUARE || x.to == checker ||
        b.IsSquareAttackedByBlack<false>((char)(x.to & 7), (char)(x.to >> 3)))
        return false;
    if (KingDistance(x.to, bk) > 1) return true;
    if (checker >= 64) return false;
    TChessboard scratch = b;
    scratch.TakePieceOff((char)checker, scratch.m_arBoard[checker]);
    unsigned char list[32];
    return !scratch.IsSquareAttackedByWhite3<TChessboard::INCL_KING, TChessboard::INCL_PINNED,
                                             TChessboard::ONE_IS_ENOUGH, TChessboard::EXCL_BATTERIES>(
        (char)(x.to & 7), (char)(x.to >> 3), list);
}

// Grants the exception of D moves to a reply handed over: marks it, sets the ply limit and passes
// on. With the pawn-only exception, Black without a figure (and, where pawns count, without a
// pawn, a held one included) gets it only while White has a pawn within D ranks of the eighth:
// else the step is doubtful (1).
signed char GrantException(TGroupContext& x)
{
    const TChessboard& b = x.node;
    const TThreadInfo& info = *x.info;
    if (info.m_bPawnOnlyException && !BlackFigureCount(b) &&
        !(info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS] && b.HasAnyBlackPawn())) {
        int s = 55;
        while (s >= 8 && b.m_arBoard[s] != WP) --s;
        if (s < 8 || 7 - (s >> 3) > info.m_shEdgeD) return 1;
    }
    // A check without the reply's move (a probe asking about the position) grants nothing:
    // the limit would open an exception window for the replies the search judges later.
    if (!x.check.move) return PASS_ON;
    Mark(x, 0x20);
    const int limit = b.m_nPliesLeft - 2 * info.m_shEdgeD;
    x.info->m_shEdgeM = (uint16_t)std::max(1, limit);
    return PASS_ON;
}

// Black's last move: the node's own on a node with White to move (the node after a black
// reply, where the check is asked), its parent's on a node with Black to move, whose own last
// move is White's.
const TMove& BlackLastMove(const TGroupContext& x)
{
    return (x.node.m_nPliesLeft & 1) || !x.parent ? x.node.m_lastMove : x.parent->m_lastMove;
}

// Under the sweeping white rook the edge rules let the king go where Black has no figure
// against a White with one, or where Black, down to one figure, has just promoted (after the
// task's first move) while White keeps a figure.
bool SweepingRookReleasesEdge(const TGroupContext& x)
{
    const TChessboard& b = x.node;
    const int bf = BlackFigureCount(b), wf = WhiteFigureCount(b);
    if (!bf && wf) return true;
    return bf == 1 && b.m_nPliesLeft != b.m_nTaskPlies && (BlackLastMove(x).promotion & PT_MASK) && wf;
}

// The extended edge's suspensions: the material one, where White one unit short of the
// threshold also counts a black figure it wins at once (the lone figure, or the piece Black has
// just promoted, attacked and undefended; or a lone figure its lone queen takes after a check)
// and then a white promotion that is sure; else the advanced-pawn one.
bool ExtEdgeSuspended(TGroupContext& x)
{
    const TThreadInfo& info = *x.info;
    const TChessboard& b = x.node;
    if (const int threshold = info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES]) {
        const int figures = BlackFigureCount(b);
        int gain = MaterialGain(x, info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS], figures);
        if (gain == threshold - 1) {
            int square = -1;
            if (figures == 1) {
                for (int s = 0; s < 64 && square < 0; ++s)
                    if (IsFigure(b.m_arBoard[s]) && (b.m_arBoard[s] & BLACK)) square = s;
            } else if (IsPromotion(x)) {
                square = x.to;
            }
            if (square >= 0) {
                const char f = (char)(square & 7), r = (char)(square >> 3);
                if (b.IsSquareAttackedByWhite<true>(f, r)) {
                    if (!b.IsSquareAttackedByBlack<true>(f, r)) ++gain;
                } else if (figures == 1 && b.m_arPieceCount[TChessboard::PC_WQ] == 1 &&
                           b.CanWhiteQueenCheckOut<true>((unsigned char)f, (unsigned char)r)) {
                    ++gain;
                }
            }
            if (gain < threshold && b.IsWhitePromotionSure_Internal<false>()) ++gain;
        }
        if (gain >= threshold) return true;
    }
    return info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN] && b.ShouldSkipEdgeHeuristicsOnAdvancedPawn();
}

// The edge rules' material (C) and advanced-pawn (A) suspensions.
bool EdgeSuspended(TGroupContext& x)
{
    const TThreadInfo& info = *x.info;
    if (info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES]) {
        int black = BlackFigureCount(x.node);
        const TMove& m = x.node.m_lastMove;
        if ((m.promotion & PT_MASK) &&
            x.node.IsSquareAttackedByWhite<true>((char)(m.to & 7), (char)(m.to >> 3)) &&
            !x.node.IsSquareAttackedByBlack<true>((char)(m.to & 7), (char)(m.to >> 3)))
            --black;
        if (MaterialGain(x, info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS], black) >=
            info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES])
            return true;
    }
    return info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN] && x.node.ShouldSkipEdgeHeuristicsOnAdvancedPawn();
}

// While the key white figure holds its line (the heuristic set where the thread's search
// started, more than half the task still to play), a king that is not on the figure's outer
// file or rank, after a white move that took nothing, is judged when it is off the edge or
// White has no check that forces it straight back.
bool KeyFigureJudgesKingStep(const TGroupContext& x, int bk, unsigned char takenByWhite)
{
    const TChessboard& b = x.node;
    const TThreadInfo& info = *x.info;
    const TChessboard* start = info.m_pThreadRootBoard ? info.m_pThreadRootBoard : RootOf(x);
    if (!(start->m_nSpecialHeuristics & TChessboard::SH_KEYWHITEFIGURE) || !info.m_bKeyWhiteFigurePinned ||
        2 * b.m_nPliesLeft <= b.m_nTaskPlies)
        return false;
    const int s = info.m_cKeyWhiteFigureSort;
    if ((takenByWhite & BLACK) || (s < 64 && ShareEdgeLine(bk, s))) return false;
    if (!OnEdge(bk)) return true;
    TMove back;
    return !b.FindMoves4WhiteThatForceMoveBack<-1, 1, false, true>(&back);
}

// Whether one of White's queens can give a safe check from a square beside the black king.
bool AnyWhiteQueenChecksSafelyBesideTheKing(const TChessboard& b)
{
    if (!b.m_arPieceCount[TChessboard::PC_WQ]) return false;
    for (int s = 0; s < 64; ++s)
        if (b.m_arBoard[s] == WQ && b.CanWhiteQueenSafelyCheckAdjacent((char)s)) return true;
    return false;
}

signed char EdgeNonStrict(TGroupContext& x)
{
    TChessboard& b = x.node;
    const TThreadInfo& info = *x.info;
    const uint32_t w = b.m_nSpecialHeuristics;
    const bool sweeping = w & TChessboard::SH_SWEEPINGWHITEROOK;
    const int bk = b.BlackKingSquare();
    const int wf = WhiteFigureCount(b), bf = BlackFigureCount(b);
    if (OnEdge(bk) && !sweeping && !info.m_bKeyWhiteFigurePinned) return PASS_ON;
    if (sweeping && SweepingRookReleasesEdge(x)) return PASS_ON;
    if (!info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] && EdgeSuspended(x)) return PASS_ON;
    // No black figure left and White a figure up: a king on the second ring that has no square
    // off the edge, or that one white move leaves with none, is no real doubt.
    if (!bf && wf >= 1 && MaterialGain(x, false, bf) > 0 && g_arDistFromEdge64[bk] == 1) {
        if (!b.HowManyNonEdgeFreeAroundBlackKing<true>()) return PASS_ON;
        if (b.m_nPliesLeft >= 7 && wf >= 2 && b.CanWhiteMakeBlackKingSurroundedOnSubedge()) return PASS_ON;
    }
    // Whether the king's step off the edge is a real doubt.
    const unsigned char takenByWhite = TakenByWhite(x);
    const bool whiteTookFigure = (takenByWhite & BLACK) && (takenByWhite & PT_MASK) != PT_PAWN;
    // In a miniature (bit 0x2) with incl.corner clear every square off the edge, the second
    // ring's corners b2, g2, b7 and g7 too, is judged as an ordinary one: the few white pieces
    // make no trap of those corners, and marking the corner there would send every such step to
    // the mate in one with checks whatever the king's room. With incl.corner a king on such a
    // corner goes to the sweeping test: the setting counts that corner with the edge.
    bool c = false, sweepTest = false;
    if (OnEdge(bk) || whiteTookFigure) {
        sweepTest = true;
    } else if (!info.m_bInclCorner && (b.m_wState & 2)) {
    } else if (OnSubedgeCorner(bk)) {
        c = true;
        const unsigned char* cnt = b.m_arPieceCount;
        if (info.m_bInclCorner) {
            sweepTest = true;
        } else if (b.m_wState & 2) {
        } else if (!cnt[TChessboard::PC_WQ]) {
            const TChessboard* two = x.parent ? x.parent->m_pParent : nullptr;
            sweepTest = two && OnEdge(two->BlackKingSquare());
        } else if (cnt[TChessboard::PC_WQ] + cnt[TChessboard::PC_WR] >= 3) {
            const int majors = b.WhiteMajorPiecesAttackingBlackKingsNeighbourhood();
            sweepTest = majors > 2 || (majors == 2 && b.WhiteMinorPiecesAttackingBlackKingsNeighbourhood() > 1);
        }
    }
    bool doubt = true;
    if (sweepTest && !KeyFigureJudgesKingStep(x, bk, takenByWhite)) {
        const int rk = RootOf(x)->BlackKingSquare();
        doubt = sweeping && OnEdge(rk) && OnEdge(bk) &&
                !ShareEdgeLine(bk, rk) && !(takenByWhite & BLACK);
    }
    // A lone black queen that White attacks is as good as lost, and the step with it. With a
    // second black figure the queen may be defended by it, or that figure carries on the
    // defence once the queen falls: releasing the step there, as a count of at most one other
    // figure would, trusts the line on White's attack alone.
    if (doubt && bf == 1 && b.m_arPieceCount[TChessboard::PC_BQ] == 1 &&
        (b.m_arPieceCount[TChessboard::PC_WQ] || b.m_arPieceCount[TChessboard::PC_WR])) {
        int q = 0;
        while (q < 64 && b.m_arBoard[q] != BQ) ++q;
        doubt = q < 64 && !b.IsSquareAttackedByWhite<true>((char)(q & 7), (char)(q >> 3));
    }
    // A running exception.
    if (b.m_wState2 & 0x100) return doubt && b.m_nPliesLeft < info.m_shEdgeM ? 1 : PASS_ON;
    if (!doubt) return PASS_ON;
    // An exception of D moves.
    if (info.m_shEdgeD && info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] &&
        !info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY]) {
        return GrantException(x);
    }
    // The short mates that settle the step.
    const unsigned char room = b.__HowManyFreeAroundBlackKing<2>();
    if (wf >= 2 && (c || room < 2 || b.IsDiscoveredAttackByWhiteOnPosPossible<true, false>((char)bk) ||
                    AnyWhiteQueenChecksSafelyBesideTheKing(b))) {
        if (b.FindMoveThatMates<0, 1, true>()) return -2;
    }
    const int heavy = b.m_arPieceCount[TChessboard::PC_WQ] + b.m_arPieceCount[TChessboard::PC_WR] +
                      (KingDistance(bk, b.WhiteKingSquare()) == 2 ? 1 : 0);
    if (heavy >= 3 && room <= 1 && CappedTwoMoveProbe<0, 0, 1>(b, 5)) return -2;
    return 1;
}

// White's last move took a black pawn that had stood on that square since four plies up: such
// a capture excuses no king move. A pawn held by the no-advance mark is such a pawn too.
bool TookPawnStandingSinceFourPliesUp(const TGroupContext& x, unsigned char taken)
{
    if (!IsBlackPawnCode(taken)) return false;
    const TChessboard* four = &x.node;
    for (int i = 0; i < 4 && four; ++i) four = four->m_pParent;
    return four && IsBlackPawnCode(four->m_arBoard[x.parent->m_lastMove.to]);
}

// The black king steps back to where it stood two plies ago, and White's move between took
// back White's move before it.
bool KingAndWhiteStepBack(const TGroupContext& x)
{
    const TChessboard* two = x.parent ? x.parent->m_pParent : nullptr;
    const TChessboard* three = two ? two->m_pParent : nullptr;
    if (!three || !three->m_pParent) return false;
    const TMove &king = two->m_lastMove, &white = x.parent->m_lastMove, &before = three->m_lastMove;
    return king.from == x.to && king.to == x.from && white.from != white.to && white.from == before.to &&
           white.to == before.from;
}

// Black has lost every queen and rook it had at the root and keeps at most one bishop or
// knight, while White still has as many queens and rooks, and as many bishops and knights, as
// at the root. "Lost" asks for a change since the root: a Black that never had a rook or queen
// has lost nothing, and its material is the one the strict edge was chosen for. Read as true
// there, the rule would let every king step along the edge pass whenever Black starts with no
// heavy piece and at most one minor figure, the strict edge then no stricter than the plain
// one, and a step off it would lose the short mates that may refute it.
// The measure is the root's material as the set-up recorded it when it analysed the problem's
// root, with no switch and no minimum counts of its own: nothing in the search or the
// heuristics dialog sets such a switch or such limits, so with the switch at 0 the rule would
// never apply, and with the limits at 0 it would trust any White, one that has lost its
// figures too. The record is the problem's root also where the node's line starts lower (the
// best-defence search, a trial search of the set-up), and it holds no heavy piece where no
// set-up analysed the root, so the rule then excuses nothing. White's figures are counted in
// two sums, as the root's material is kept: a White that promoted to a queen after losing a
// rook (or to a knight after losing a bishop) is as strong as the one the rule trusts.
bool BlackHeavyPiecesLostWhiteFiguresKept(const TChessboard& b, const TThreadInfo& info)
{
    using B = TChessboard;
    const unsigned char* c = b.m_arPieceCount;
    return info.m_nRootBlackMajors > 0 && !c[B::PC_BQ] && !c[B::PC_BR] && c[B::PC_BB] + c[B::PC_BN] <= 1 &&
           c[B::PC_WQ] + c[B::PC_WR] >= info.m_nRootWhiteMajors &&
           c[B::PC_WB] + c[B::PC_WN] >= info.m_nRootWhiteMinors;
}

// A black king on the eighth rank, walled in behind the white pawn below it: a black piece
// beside it that White attacks without that pawn, and that Black defends (its king aside) by
// no piece or by one White can take, is as good as won; the wall then hides a longer mate.
bool PocketSquareWon(const TChessboard& b, int bk)
{
    if ((bk >> 3) != 7 || b.m_arBoard[bk - 8] != WP || b.GetFreeAroundBlackKing<TChessboard::EXCL_BATTERIES>(nullptr))
        return false;
    TChessboard lifted = b;
    lifted.TakePieceOff((char)(bk - 8), WP);
    for (const int side : {bk - 1, bk + 1}) {
        if ((side >> 3) != 7 || !(lifted.m_arBoard[side] & BLACK)) continue;
        const char f = (char)(side & 7), r = 7;
        if (!lifted.IsSquareAttackedByWhite_DontUsePositions<true>(f, r)) continue;
        unsigned char defenders[32];
        const unsigned char n =
            lifted.IsSquareAttackedByBlack3<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED,
                                            TChessboard::ALL_ATTACKERS, TChessboard::INCL_BATTERIES>(f, r, defenders);
        if (n == 0) return true;
        const int d = defenders[0] & TChessboard::ATTACKER_SQUARE;
        if (n == 1 && lifted.CouldWhiteCapture((char)(d & 7), (char)(d >> 3))) return true;
    }
    return false;
}

signed char EdgeStrict(TGroupContext& x)
{
    TChessboard& b = x.node;
    TThreadInfo& info = *x.info;
    const bool almost = info.m_bKeepKingOnEdgeAlmostStrict;
    const int bk = b.BlackKingSquare();
    const unsigned char* cnt = b.m_arPieceCount;
    if (b.m_arBoard[x.to] != BK) {
        // Another piece moved.
        if (!almost) return PASS_ON;
        // With the king on its start square the move goes straight to the judgement below (an
        // interposition, the short mates, a new start square). Letting the figures' moves pass
        // while the king is home, as a looser reading of the rule would, trusts the line after
        // any black figure's move whenever the king happens to stand on its start square, and
        // the king's being home does not make the move harmless. The excuses here (a pawn blocked
        // for good, a pawn capture under the white king's eye, a kept figure given up) are for the
        // moves Black makes while its king is away.
        if (bk != StartSquare(x)) {
            // 1: the pawn is blocked for good; 2: a white pawn's rush mates after it.
            const unsigned char pawn = b.IsItMoveByUltimatelyBlockedBlackPawn<true, 2>();
            if (pawn == 1) return PASS_ON;
            if (pawn) return -2;
            if (b.IsItPawnCaptureByBlackPawnControledByWhiteKing()) return PASS_ON;
            if (b.m_nSpecialHeuristics & TChessboard::SH_DONTLETFIGUREUNBLOCK) {
                for (unsigned char q : b.m_arDLFUSquares)
                    if (q == x.to && b.IsPureEnPrise()) return PASS_ON;
            }
        }
        if (InterpositionPassesOn(x, bk)) return PASS_ON;
        if (MateInOne(b)) return -2;
        bool ranQuicker = false;
        const unsigned char taken = TakenByWhite(x);
        if ((taken & BLACK) && IsFigure(taken) && x.parent && b.m_pStack) {
            TCustomSetOfSquares<23> set;
            if (!BlackFigureCount(*x.parent) || x.parent->AreAllBlackPiecesButKingBlocked<0, false>(set)) {
                ranQuicker = true;
                if (b.LookForQuickerMate<0, 13, true, true>()) return -2;
            }
        }
        // A promotion that leaves White winning material while three white figures bear
        // on the king's field and no black figure can move does not save Black.
        if (IsPromotion(x) && b.m_nPliesLeft >= 5 && b.m_pStack && QuickerCaptureAfterAlmostStrict(b))
            return PASS_ON;
        // The mate with a check first is looked for where White has a queen and the king
        // stands off the edge two squares or less from White's king: the almost-strict rule
        // has let it leave its wall, and White's king and queen close the net at once. Asked
        // for a king on the edge instead, the probe would go where the edge still walls the
        // king in, and a figure's move that a check and mate refutes beside White's king would
        // stay doubtful, searched again without the heuristics.
        if (!ranQuicker && cnt[TChessboard::PC_WQ] && !OnEdge(bk) &&
            KingDistance(bk, b.WhiteKingSquare()) <= 2 && b.FindMoveThatMates<0, 1, true>())
            return -2;
        return b.TryChangeStartSquareForAlmostStrict() ? PASS_ON : 1;
    }
    // The king moved.
    if (almost) {
        const int s = KingMoveStartSquare(x);
        if (x.from == s || x.to == s) return PASS_ON;
    }
    // A return to the start square: early in the task (fewer than three plies played, that is
    // Black's first reply), or undoing the last pair of moves. The start square is the stored one
    // while it holds, under the almost strict edge too: that is where the rule keeps the king
    // now, and the root's king square would excuse a return to a start square given up and judge
    // the return to the new one. Counted as fewer than two plies played the excuse would never
    // apply: Black's first reply is already the task's second ply.
    const bool early = b.m_nPliesLeft + 2 >= b.m_nTaskPlies;
    const TChessboard* two = x.parent ? x.parent->m_pParent : nullptr;
    if (x.to == StartSquare(x) && (early || KingAndWhiteStepBack(x))) return PASS_ON;
    const unsigned char taken = TakenByWhite(x);
    if ((taken & BLACK) && !TookPawnStandingSinceFourPliesUp(x, taken)) {
        const unsigned char blackTook = two && two->m_pParent ? CapturedPiece(*two->m_pParent, two->m_lastMove) : 0;
        if (early || !blackTook) return PASS_ON;
        // Under the sea snake a white pawn taken before excuses the step too. A pawn is the only
        // white piece Black can take that is no figure, and a move that took nothing passed
        // above: "took a white pawn" and "took no white figure" are the same test here.
        if ((b.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE) && blackTook == WP) return PASS_ON;
    }
    if ((b.m_nSpecialHeuristics & TChessboard::SH_SWEEPINGWHITEROOK) && info.m_nQuickerMateNesting &&
        (bk >> 3) != 0 && cnt[TChessboard::PC_WQ] && g_arDistFromEdge64[bk] <= 1)
        return PASS_ON;
    // The king left the eighth rank over a white pawn, and no black piece (the king that just
    // left is not counted: it always stands beside the square) defends the square it left: a
    // step White answers by taking the square, or with Black down to one figure by coming to
    // attack it, is no real doubt.
    if ((x.from >> 3) == 7 && b.m_arBoard[x.from - 8] == WP) {
        const char f = (char)(x.from & 7), r = (char)(x.from >> 3);
        const auto canCome = [&] {
            return b.CanWhiteAttack<false, TChessboard::INCL_KING, false, false>(f, r, nullptr) != 0;
        };
        if (!b.IsSquareAttackedByBlack<false>(f, r) &&
            (b.IsSquareAttackedByWhite<true>(f, r) || (BlackFigureCount(b) < 2 && canCome())))
            return PASS_ON;
    }
    // Without its heavy pieces against White's full set of figures Black gains nothing by a
    // step along the edge; off it only a mate at once refutes the step.
    if (BlackHeavyPiecesLostWhiteFiguresKept(b, info)) {
        if (OnEdge(bk)) return PASS_ON;
        if (MateInOne(b)) return -2;
        return almost && b.TryChangeStartSquareForAlmostStrict() ? PASS_ON : 1;
    }
    // The short mates.
    if (MateInOne(b)) return -2;
    if ((b.m_nPliesLeft >= 2 && b.CanWhitePromoteImmediatelyAndThreatMate<false>()) || PocketSquareWon(b, bk)) {
        const bool mate = b.m_nPliesLeft <= 5 ? CappedTwoMoveProbe<0, 0, 2>(b, 9) : CappedTwoMoveProbe<0, 0, 3>(b, 9);
        if (mate) return -2;
    } else {
        // By material. A white pawn that promotes at once counts as the queen White lacks,
        // against a Black with figures and against one without them alike, as under the strict
        // extended edge.
        const bool blackFigures = BlackFigureCount(b) != 0;
        if (!cnt[TChessboard::PC_WQ] && !WhitePawnPromotesAtOnce(b)) {
            if (CappedTwoMoveProbe<0, 1, 0>(b, 3)) return -2;
            // Black without a queen or rook: its minor figures do not stop the rook's series.
            if (b.m_nPliesLeft >= 5 && cnt[TChessboard::PC_WR] && !cnt[TChessboard::PC_BQ] &&
                !cnt[TChessboard::PC_BR] &&
                b.FindMoveThatMatesInTwoMovesAfterSingleSafeCheckWithSingleDefence<0, -1, 0, 1>())
                return -2;
        } else if (blackFigures) {
            // The deeper five-ply probe is spent on a king that stepped off the edge two squares
            // from White's king, which can then join the net within the probe's depth. Spent on an edge king instead, it would leave that king off the
            // edge to the three-ply probe alone, and a step that a five-ply mate refutes would
            // stay doubtful, searched again without the heuristics.
            const bool mate = !OnEdge(bk) && KingDistance(bk, b.WhiteKingSquare()) == 2
                                  ? CappedTwoMoveProbe<0, 0, 2>(b, 5)
                                  : CappedTwoMoveProbe<0, -2, 0>(b, 3);
            if (mate) return -2;
        } else if (CappedTwoMoveProbe<0, 0, 2>(b, 5)) {
            return -2;
        }
    }
    if (almost && b.TryChangeStartSquareForAlmostStrict()) return PASS_ON;
    return 1;
}

}  // namespace

signed char KingsNear(TGroupContext& x)
{
    TChessboard& b = x.node;
    const unsigned char* cnt = b.m_arPieceCount;
    if (x.parent && (x.parent->m_lastMove.promotion & PT_MASK)) return PASS_ON;
    if (cnt[TChessboard::PC_WQ] && (WhiteFigureCount(b) != 1 || WhitePawnPromotesAtOnce(b))) return PASS_ON;
    const int bk = b.BlackKingSquare(), wk = b.WhiteKingSquare();
    // The slack is the quicker-mate trial's register allowance. Inside a trial the node's
    // remaining plies are the trial's lowered depth; once the trial grants an allowance it equals
    // the moves the open trials have cut from the depth (it follows the shortening at each later
    // step), so in the search that called the trial this node has that many moves more. The
    // white level below still searches only the lowered depth; what the allowance widens is the
    // register look-ups, which take mates up to that many moves longer, and in such a mate the
    // white king has those moves more to walk. Measured by the lowered depth alone, the distance
    // would call the kings too far for a reply whose register mate the trial accepts. Without an
    // allowance the trial's mates are held to its own depth, and so is the distance.
    const int extension = x.info ? x.info->m_shQuickerMateFound : 0;
    if (KingDistance(bk, wk) <= (b.m_nPliesLeft + 1) / 2 + extension + 1) return PASS_ON;
    if (b.CanSuspendAKNBecausOfFreeWhitePawn<true>()) return PASS_ON;
    // A pawn shield below a black king on the edge.
    if (OnEdge(bk) && (bk >> 3) >= 2) {
        const int f = bk & 7, r = bk >> 3, lo = r >= 6 ? r - 3 : 1;
        bool shield = false;
        for (int ff = std::max(0, f - 1); ff <= std::min(7, f + 1); ++ff)
            for (int rr = lo; rr <= r - 1; ++rr) shield |= b.m_arBoard[rr * 8 + ff] == WP;
        if (shield && b.WhiteFiguresAttackingBlackKingNeighbourhood<true, true, TChessboard::EXCL_PINNED>(nullptr) > 2)
            return PASS_ON;
    }
    // A queen against a lone rook next to an edge king.
    if (cnt[TChessboard::PC_WQ] && cnt[TChessboard::PC_BR] == 1 && BlackFigureCount(b) == 1 && OnEdge(bk)) {
        bool mate = false;
        if (!InCorner(bk)) {
            mate = MateInOne(b);
            if (!mate) return 1;
        }
        int rook = 0;
        while (rook < 64 && b.m_arBoard[rook] != BR) ++rook;
        if (rook < 64 && KingDistance(rook, bk) <= 1) return mate ? -2 : PASS_ON;
    }
    if (!InCorner(bk) && b.AnyFreeAround<true, true>((unsigned char)(bk & 7), (unsigned char)(bk >> 3))) return 1;
    return MateInOneOr(x, 1);
}

signed char NearCorner(TGroupContext& x)
{
    if (!x.info) return PASS_ON;
    const int n = x.info->m_cKingNearCornerDistance, bk = x.node.BlackKingSquare();
    const int df = g_arDistanceFromEdge[bk & 7], dr = g_arDistanceFromEdge[bk >> 3];
    const bool far = n > 0 ? df + dr > n : std::max(df, dr) > -n;
    if (far && !MateInOne(x.node)) return 1;
    return PASS_ON;
}

signed char OnTheEdge(TGroupContext& x)
{
    if (!x.info) return PASS_ON;
    const bool customFFM = (x.node.m_nSpecialHeuristics & TChessboard::SH_FINDFORCEDMATE) && x.info->m_bFFMWithOtherHeuristics;
    if (x.info->m_bKeepKingOnEdgeStrict && !(x.node.m_wState2 & 0x8000) && !customFFM) return EdgeStrict(x);
    return EdgeNonStrict(x);
}

// Under the strict extended edge, White's last move took a black piece: unless it was a black
// pawn that had stood on that square since four plies up, the king's move is excused early in
// the task (fewer than three plies played) and after a black move before the capture that
// took nothing (or passed).
namespace {

bool WhiteCaptureExcusesKingMove(const TGroupContext& x)
{
    const TChessboard& b = x.node;
    const unsigned char taken = TakenByWhite(x);
    if (!(taken & BLACK)) return false;
    if (TookPawnStandingSinceFourPliesUp(x, taken)) return false;
    if (b.m_nTaskPlies - b.m_nPliesLeft < 3) return true;
    const TChessboard* afterBlack = x.parent->m_pParent;
    const TChessboard* beforeBlack = afterBlack->m_pParent;
    if (!beforeBlack) return true;
    const TMove& previous = afterBlack->m_lastMove;
    return CapturedPiece(*beforeBlack, previous) == 0;
}

}  // namespace

signed char WithinExtendedEdge(TGroupContext& x)
{
    TChessboard& b = x.node;
    if (!x.info) return PASS_ON;
    TThreadInfo& info = *x.info;
    const int bk = b.BlackKingSquare();
    const unsigned char* cnt = b.m_arPieceCount;
    const auto extCorner = [](int s) {
        const int f = s & 7, r = s >> 3;
        return (f == 2 || f == 5) && (r == 2 || r == 5);
    };
    if ((b.m_nSpecialHeuristics & TChessboard::SH_SWEEPINGWHITEROOK) && SweepingRookReleasesEdge(x)) return PASS_ON;
    if (info.m_bExtEdgeStrict) {
        // Strict: the king may only step onto the edge.
        if (b.m_arBoard[x.to] == BK) {
            if (OnEdge(x.to)) return PASS_ON;
            const int s = StartSquare(x);
            if (x.from == s || x.to == s) return PASS_ON;
            if (WhiteCaptureExcusesKingMove(x)) return PASS_ON;
            if (MateInOne(b)) return -2;
            if (!cnt[TChessboard::PC_WQ] && !WhitePawnPromotesAtOnce(b))
                return CappedTwoMoveProbe<0, 1, 0>(b, 3) ? -2 : 1;
            if (BlackFigureCount(b)) return CappedTwoMoveProbe<0, 2, 0>(b, 3) ? -2 : 1;
            return CappedTwoMoveProbe<0, 0, 2>(b, 5) ? -2 : 1;
        }
        if (OnEdge(bk) || bk == RootOf(x)->BlackKingSquare()) return PASS_ON;
        if (InterpositionPassesOn(x, bk)) return PASS_ON;
        if (b.IsEnPrise<1>()) return PASS_ON;
        return MateInOneOr(x, 1);
    }
    // Not strict.
    if (g_arDistFromEdge64[bk] <= 1) return PASS_ON;
    if (x.parent && (x.parent->m_lastMove.promotion & PT_MASK) == PT_QUEEN) return PASS_ON;
    // The relaxation by captured figures or an advanced pawn is asked whatever the switch
    // "applicable for ext.edge version ONLY" says: that switch keeps the relaxation to the
    // extended edge, so it turns the relaxation off for the plain edge and never for this rule.
    if (ExtEdgeSuspended(x)) return PASS_ON;
    if (!BlackFigureCount(b) && WhiteFigureCount(b) >= 1 && extCorner(bk)) return PASS_ON;
    if (b.m_wState2 & 0x100) return b.m_nPliesLeft < info.m_shEdgeM ? 1 : PASS_ON;
    if (info.m_bInclCorner && extCorner(bk)) return PASS_ON;
    if (!(b.m_wState & 2) && !cnt[TChessboard::PC_WQ] && extCorner(bk)) {
        const TChessboard* two = x.parent ? x.parent->m_pParent : nullptr;
        if (two && g_arDistFromEdge64[two->BlackKingSquare()] <= 1) return PASS_ON;
    }
    // With a queen and three or more heavy figures, a king whose field more than two of them
    // attack (or two with two minor figures) is not judged here. The queen is asked for: the
    // pressure stands for a closing net only with a queen among the heavy figures, which checks
    // along diagonals as well as lines; without one, skipping by the count of heavy figures would
    // leave a king that has left the two outer rings to the search the heuristic prunes, on the
    // rooks' pressure alone.
    if (!(b.m_wState & 2) && cnt[TChessboard::PC_WQ] && cnt[TChessboard::PC_WQ] + cnt[TChessboard::PC_WR] >= 3) {
        const int pressing = b.WhiteMajorPiecesAttackingBlackKingsNeighbourhood();
        if (pressing > 2 || (pressing == 2 && b.WhiteMinorPiecesAttackingBlackKingsNeighbourhood() >= 2))
            return PASS_ON;
    }
    if (b.m_arBoard[x.to] != BK && b.IsPureEnPrise()) return PASS_ON;
    // A king with no free square two steps out has nowhere to run: not judged here.
    if (!b.HowManyFreeAroundBlackKingFurther<true>(2)) return PASS_ON;
    if (MateInOne(b)) return -2;
    // The five-ply probe only where every black figure was blocked at the root: there White's
    // heavy pieces close in on a king that no black figure can come to help, and the probe can
    // pay for itself. The position decides this, not a setting: a switch of its own would ask
    // the probe on every reply in positions where free black figures keep it from finding the
    // mate, or leave it unasked where it would refute the step.
    if (cnt[TChessboard::PC_WQ] + cnt[TChessboard::PC_WR] >= 2 &&
        (cnt[TChessboard::PC_WB] || cnt[TChessboard::PC_WN] || KingDistance(bk, b.WhiteKingSquare()) <= 2) &&
        info.m_nRootUnblockedBlackFigures == 0 && CappedTwoMoveProbe<0, 0, 1>(b, 5))
        return -2;
    if (!info.m_shEdgeD || !info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES]) return 1;
    return GrantException(x);
}

namespace {

// Whether a safe check of White's queen takes four of the black king's squares: with at least
// five black pawns in the 5x5 square around the king one of the four may already be attacked;
// without a black queen or rook the form for that material. A pawn held by the no-advance mark
// stands in the way of the queen's lines as any pawn does.
bool QueenCheckTakesFourSquares(const TChessboard& b)
{
    const int bk = b.BlackKingSquare(), kf = bk & 7, kr = bk >> 3;
    int pawns = 0;
    for (int r = std::max(0, kr - 2); r <= std::min(7, kr + 2); ++r)
        for (int f = std::max(0, kf - 2); f <= std::min(7, kf + 2); ++f)
            if (IsBlackPawnCode(b.m_arBoard[r * 8 + f])) ++pawns;
    const bool noHeavy = !b.m_arPieceCount[TChessboard::PC_BQ] && !b.m_arPieceCount[TChessboard::PC_BR];
    if (pawns >= 5)
        return noHeavy ? b.CanWhiteQueenCheckTakingFourSquares<true, true, true>()
                       : b.CanWhiteQueenCheckTakingFourSquares<true, true, false>();
    return noHeavy ? b.CanWhiteQueenCheckTakingFourSquares<true, false, true>()
                   : b.CanWhiteQueenCheckTakingFourSquares<true, false, false>();
}

// White's last move took a black bishop or knight, and Black's move before it had taken a
// white figure (an exchange White has just completed).
bool TookMinorAfterBlackTookFigure(const TGroupContext& x, unsigned char taken)
{
    if (!(taken & BLACK) || (taken != BB && taken != BN)) return false;
    const TChessboard* afterBlack = x.parent ? x.parent->m_pParent : nullptr;
    const TChessboard* beforeBlack = afterBlack ? afterBlack->m_pParent : nullptr;
    if (!beforeBlack) return false;
    const TMove& previous = afterBlack->m_lastMove;
    if (previous.from == previous.to) return false;
    const unsigned char lost = beforeBlack->m_arBoard[previous.to];
    return (lost & WHITE) && (lost & PT_MASK) != PT_PAWN && (lost & PT_MASK) != PT_KING;
}

// A white queen's safe check next to the black king (or two steps from it along a line); or,
// where Black controls none of the king's squares, a safe queen capture with check.
bool QueenChecksNextToTheKing(const TChessboard& b)
{
    if (b.CanWhiteQueenCheckSafelyInBKNeighborhood<false, 0>()) return true;
    if (!b.m_arPieceCount[TChessboard::PC_WQ] ||
        b.SquaresControlledByBlackInBlackKingsNeighborhood<false, true, false>() != 0)
        return false;
    const signed char capture = b.m_bWhiteFigureSquaresValid ? b.CanWhiteQueenSafelyCaptureWithCheck<true>()
                                                             : b.CanWhiteQueenSafelyCaptureWithCheck<false>();
    return capture != -1;
}

// Black's reply took a white knight that checked its king, the knight had come from a square
// next to the king that White did not cover before the knight's move.
bool TookCheckingKnightFromBesideTheKing(const TGroupContext& x)
{
    if (x.captured != WN || x.nullMove || !x.parent) return false;
    const TChessboard& p = *x.parent;
    const int king = p.BlackKingSquare(), df = std::abs((x.to & 7) - (king & 7)), dr = std::abs((x.to >> 3) - (king >> 3));
    if (p.m_chBlackKingChecker == NO_SQUARE || df * dr != 2) return false;
    const TMove& knight = p.m_lastMove;
    const TChessboard* before = p.m_pParent;
    if (!before || knight.to != x.to || KingDistance(knight.from, king) != 1) return false;
    return !before->IsSquareAttackedByWhite<true>((char)(knight.from & 7), (char)(knight.from >> 3));
}

// White's last move took the black queen, or it met a check right after White's move before it
// had taken the black queen.
bool QueenJustWonTheBlackQueen(const TGroupContext& x, unsigned char taken)
{
    if (taken == BQ) return true;
    const TChessboard* two = x.parent ? x.parent->m_pParent : nullptr;
    if (!two || two->m_chWhiteKingChecker == NO_SQUARE) return false;
    const TChessboard* three = two->m_pParent;
    const TChessboard* four = three ? three->m_pParent : nullptr;
    if (!four) return false;
    const TMove& earlier = three->m_lastMove;
    return earlier.from != earlier.to && four->m_arBoard[earlier.to] == BQ;
}

}  // namespace

signed char KingSurrounded(TGroupContext& x)
{
    TChessboard& b = x.node;
    if (!x.info) return PASS_ON;
    const TThreadInfo& info = *x.info;
    if ((b.m_nSpecialHeuristics & TChessboard::SH_FINDFORCEDMATE) && info.m_bFFMWithOtherHeuristics) return PASS_ON;
    // Strict: at least three flight squares and no mate in one.
    if (info.m_bAssertSurroundedParam) return b.GetFreeAroundBlackKing(nullptr) >= 3 && !MateInOne(b) ? 1 : PASS_ON;
    const unsigned char* cnt = b.m_arPieceCount;
    const int wf = WhiteFigureCount(b), bf = BlackFigureCount(b);
    // White's last capture and whether it took a black queen or rook (read only once the king's
    // room may call for them).
    const auto tookMajorIn = [](unsigned char taken) {
        return (taken & BLACK) && (taken & PT_ROOK) == PT_ROOK && (taken & PT_MASK) != PT_KNIGHT;
    };
    // The miniature's form. It is not asked once Black has only its king (bit 0x400 of the same
    // state word, which the move makers keep). The bit of the same value in the heuristics word
    // (the rule that the black king does not recede) says nothing about Black's material: read
    // there, the skip would follow a heuristic this count has nothing to do with.
    if (b.m_wState & 2) {
        if (b.m_wState & 0x400) return PASS_ON;
        const bool e = (cnt[TChessboard::PC_WQ] || cnt[TChessboard::PC_WR]) && wf > 2;
        if (!KingRoomMayExceed(b, 3)) return PASS_ON;
        if (b.HowManyFreeAroundBlackKingExt<true, false>(3, (signed char)e) >= 4 && !tookMajorIn(TakenByWhite(x)) &&
            !b.CanWhiteDoubleCheckExt<3, 0>(nullptr))
            return 1;
        return PASS_ON;
    }
    // The allowed room and the room there is.
    int a = 3;
    const int heavy = cnt[TChessboard::PC_WQ] + cnt[TChessboard::PC_WR];
    const int minor = cnt[TChessboard::PC_WB] + cnt[TChessboard::PC_WN];
    if ((!bf && wf > 2) || (!cnt[TChessboard::PC_BQ] && !cnt[TChessboard::PC_BR] &&
                            cnt[TChessboard::PC_BB] + cnt[TChessboard::PC_BN] <= 1 && heavy >= 3 && minor >= 1)) {
        const unsigned char taken = TakenByWhite(x);
        a = 4 + (taken && taken != BK ? 1 : 0) + (KingDistance(b.BlackKingSquare(), b.WhiteKingSquare()) <= 3 ? 1 : 0);
    }
    if (!KingRoomMayExceed(b, a)) return PASS_ON;
    const unsigned char taken = TakenByWhite(x);
    const bool tookMajor = tookMajorIn(taken);
    // With three queens or more the edge squares count half, whatever White's other figures;
    // one square more is allowed only while White has fewer than five figures.
    int f = b.HowManyFreeAroundBlackKingExt<true, false>((unsigned char)a, -1);
    if (cnt[TChessboard::PC_WQ] >= 3) {
        if (wf < 5) ++a;
        f = b.HowManyFreeAroundBlackKingExt<true, true>((unsigned char)a, -1);
    }
    if (f <= a) return PASS_ON;
    if (b.IsPureEnPrise()) return PASS_ON;
    // One square too many, and White's queen can check so that four of them fall.
    if (f == a + 1 && cnt[TChessboard::PC_WQ] && QueenCheckTakesFourSquares(b)) return PASS_ON;
    // White has just won material or promotes.
    if (!(b.m_wState & 0x20) && bf < 4 && !(wf == 1 && cnt[TChessboard::PC_WQ] == 1)) {
        if (tookMajor) return PASS_ON;
        // A bishop or knight taken back after Black took a white figure: the exchange Black
        // began is complete, and the king's room it opened is judged again after the next reply.
        // Two white captures in a row are no such exchange: nothing is set right by the next
        // reply, and excusing them would let the room pass whenever White has taken twice.
        if (TookMinorAfterBlackTookFigure(x, taken)) return PASS_ON;
        if (x.parent && (x.parent->m_lastMove.promotion & PT_MASK) == PT_QUEEN && cnt[TChessboard::PC_WQ])
            return PASS_ON;
        if (WhitePawnPromotesAtOnce(b)) return PASS_ON;
    }
    // A recapture that keeps the king surrounded, after Black's reply took a white piece. The
    // recapture is made on the square of Black's capture: after a capture of White's own
    // there is nothing for White to take back, so the test is asked about Black's reply only.
    if (x.captured && !x.nullMove && b.m_nPliesLeft >= 2 && b.CanWhiteRecaptureSafelyAndDefendAssertBKS())
        return PASS_ON;
    // Black has more than its king, or room beyond its neighbours, and White no double
    // check: the ways White may still close the net excuse the king's room. Otherwise only a
    // safe queen check does, and the verdicts below still apply: a bare king with little room
    // further out, or a double check at hand, is no proof that the room does not matter, and
    // passing on there would trust the mate without any check or short mate that shows it.
    const int bk = b.BlackKingSquare(), kings = KingDistance(bk, b.WhiteKingSquare());
    // Black's men are asked of the board: a pawn held by the no-advance mark has no piece count,
    // yet the king beside it is not bare.
    const bool blackHasMen = bf || b.HasAnyBlackPawn();
    bool queenTried = false;
    if ((blackHasMen || b.HowManyFreeAroundBlackKingFurther<false>(2) >= 4) && !b.CanWhiteDoubleCheckExt<3, 0>(nullptr)) {
        for (int sq = 48; sq < 56; ++sq)
            if (b.m_arBoard[sq] == WP && b.CanWhitePromoteImmediatelyWithCheck<true>((char)sq)) return PASS_ON;
        if (kings <= 3) {
            unsigned char steps[8];
            const int n = b.CanWhiteKingMakeDiscoveredCheck<true, false>(steps);
            for (int i = 0; i < n; ++i)
                if (KingDistance(steps[i], bk) == 2) return PASS_ON;
        }
        const unsigned char checker = b.m_chWhiteKingChecker;
        if (bf == 1 && checker < 64 && IsFigure(b.m_arBoard[checker]) && (b.m_arBoard[checker] & BLACK) &&
            b.CouldWhiteCapture((char)(checker & 7), (char)(checker >> 3)) &&
            b.IsWhitePromotionSureAfterCapture<false>((char)checker))
            return PASS_ON;
        if (!(b.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE) && kings == 3 &&
            b.CanWhiteKingMakeBlackKingSurrounded<true, true>())
            return PASS_ON;
        if (b.CanWhitePawnCaptureInBlackKingsNeighborhood<true>()) return PASS_ON;
        if (b.m_nPliesLeft > 1 && wf >= 2) {
            queenTried = true;
            if (QueenChecksNextToTheKing(b)) return PASS_ON;
        }
    } else if (b.m_nPliesLeft >= 2) {
        // Otherwise a safe check of a white queen excuses it.
        const bool even = b.m_nPliesLeft % 2 == 0;
        for (int sq = 0; sq < 64; ++sq) {
            if (b.m_arBoard[sq] != WQ) continue;
            if (even && (sq == b.m_chBlackKingChecker || b.m_chBlackKingChecker == 64)) continue;
            if (b.CanWhiteSafelyCheck<false, false, false, 1, false, false, false>((unsigned char)sq, nullptr))
                return PASS_ON;
        }
    }
    // Black's reply took a checking knight that had come from beside the king: the room is the
    // one that knight gave up. That excuses it only where White lacks a queen or has fewer than
    // four figures; with a queen and four figures the queen checks asked above show whether the
    // net still closes, and excusing the knight as well would pass the room where they found
    // nothing.
    if ((!cnt[TChessboard::PC_WQ] || wf < 4) && TookCheckingKnightFromBesideTheKing(x)) return PASS_ON;
    // The verdict: a short mate with many heavy pieces; a queen against no queen is excused
    // right after it took the black queen.
    if (wf >= 3) {
        if (b.m_nPliesLeft < 2) return PASS_ON;
        if (!queenTried && QueenChecksNextToTheKing(b)) return PASS_ON;
    }
    if (heavy >= 3) return CappedTwoMoveProbe<0, 1, 0>(b, 3) ? -2 : 1;
    if (cnt[TChessboard::PC_WQ] && !cnt[TChessboard::PC_BQ] && QueenJustWonTheBlackQueen(x, taken)) return PASS_ON;
    return 1;
}

}  // namespace doubtful
