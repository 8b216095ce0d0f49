// The heuristic group of the kept-blocked black figures: when Black moves a figure that the
// heuristic keeps blocked, the mate holds only if the release does not matter. A release that
// changes nothing (a rook into a corner, a step next to its first square, a figure that hangs)
// is accepted; otherwise the reply is doubtful unless a series of safe checks mates.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/doubtful/doubtful_groups_impl.h"
#include "chess/search/heuristics/pass_configuration.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

namespace doubtful {

namespace {

// The moved figure hangs: a white pawn attacks it, or White attacks it and Black does not
// defend it.
bool Hangs(const TChessboard& b, int s)
{
    const char f = (char)(s & 7), r = (char)(s >> 3);
    return b.WhitePawnAttacks(f, r) ||
           (b.IsSquareAttackedByWhite<true>(f, r) && !b.IsSquareAttackedByBlack<true>(f, r));
}

// Whether an earlier move of the line arrived on `square`.
bool ReachedBefore(const TChessboard& node, int square)
{
    for (const TChessboard* n = node.m_pParent; n && n->m_pParent; n = n->m_pParent)
        if (n->m_lastMove.to == square && n->m_lastMove.from != n->m_lastMove.to) return true;
    return false;
}

// White's figure balance against the problem's start; with `bonus`, raised by one for a sure
// promotion when it is 0 or 1. A balance below the start's is left as it is: a promotion that
// is only coming does not make good a figure already lost. Raised, a figure down would count
// as even material, sending a walled-in king's release to the searches made for a White that
// has kept its material.
int MaterialGain(const TGroupContext& x, bool bonus = true)
{
    const TChessboard& b = x.node;
    const TStartCounts start = StartCounts(x);
    int g = (WhiteFigureCount(b) - BlackFigureCount(b)) - (start.whiteFigures - start.blackFigures);
    if (bonus && (g == 0 || g == 1) && b.IsWhitePromotionSure_Internal<false>()) ++g;
    return g;
}

// White's pieces other than pawns in the box of `radius` around the black king.
int WhitePiecesNearBlackKing(const TChessboard& b, int radius)
{
    const int bk = b.BlackKingSquare();
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if ((b.m_arBoard[s] & WHITE) && b.m_arBoard[s] != WP && KingDistance(s, bk) <= radius) ++n;
    return n;
}

// White's pieces crowd the king: two next to it and a third within two squares.
bool WhitePiecesCrowdBlackKing(const TChessboard& b)
{
    return WhitePiecesNearBlackKing(b, 1) >= 2 && WhitePiecesNearBlackKing(b, 2) >= 3;
}

void MarkReply(TGroupContext& x)
{
    if (x.check.move) x.check.move->promotion |= 0x80;
}

// A black king in a corner behind a white battery: a white rook on the square diagonally next
// to the king, backed on its file or rank by another rook or queen, with a white bishop or queen
// behind it on the same diagonal. The rook's move uncovers a check, so a released figure does
// not save the king.
bool BlackKingFacesBattery(const TChessboard& b)
{
    const int bk = b.BlackKingSquare();
    const unsigned char* c = b.m_arPieceCount;
    if (!InCorner(bk) || c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] < 2) return false;
    const int df = (bk & 7) == 0 ? 1 : -1, dr = (bk >> 3) == 0 ? 1 : -1;
    int f = (bk & 7) + df, r = (bk >> 3) + dr;
    if (b.m_arBoard[f + 8 * r] != WR || !b.WhiteRookLikeOnLineOrOnePieceBetween((char)f, (char)r)) return false;
    for (f += df, r += dr; OnBoard(f, r); f += df, r += dr) {
        const unsigned char p = b.m_arBoard[f + 8 * r];
        if (p) return p == WB || p == WQ;
    }
    return false;
}

// With a white queen on the board, a promotion that outweighs the release: a safe promotion
// with check; one that only the check on the white king prevents, with a second pawn beside
// the promoting one and a king move that leaves Black no safe check; or a promotion sure once
// White takes the figure on `to`.
bool PromotionOutweighsRelease(const TChessboard& b, int to)
{
    if (!b.m_arPieceCount[TChessboard::PC_WQ]) return false;
    if (b.CanWhitePromoteSafelyWithCheck()) return true;
    if (b.m_chWhiteKingChecker != NO_SQUARE) {
        const int s = b.CouldWhitePromoteSafelyWithCheckIfItWereNotUnderCheck();
        if (s && !b.IsSquareAttackedByBlack<true>((char)(s & 7), (char)(s >> 3))) {
            // A pawn beside the square on the same rank, on either side. The square one number
            // lower is not always beside it: on the a-file it is the h-file of the rank below,
            // and a pawn there would pass for the promoting pawn's neighbour.
            const int f = s & 7;
            const bool pawnBeside = (f > 0 && b.m_arBoard[s - 1] == WP) || (f < 7 && b.m_arBoard[s + 1] == WP);
            if (pawnBeside && b.CanWhiteKingEscapePreventingSafeCheck()) return true;
        }
    }
    return b.IsWhitePromotionSureAfterCapture<true>((char)to);
}

// The white figures bearing on the black king's neighbourhood, one more with the kings at
// most three squares apart, and (with `corner`) one more for a king in a corner.
int PressureOnBlackKing(const TChessboard& b, bool corner)
{
    const int bk = b.BlackKingSquare();
    int w = b.WhiteFiguresAttackingBlackKingNeighbourhood<false, true, TChessboard::EXCL_PINNED>(nullptr);
    if (KingDistance(bk, b.WhiteKingSquare()) <= 3) ++w;
    if (corner && InCorner(bk)) ++w;
    return w;
}

// What a mate found by one of the chain's searches means for the entry. The two-move search
// marks the check with a partial short mate either way (the mark is the check's, and stays
// until the check returns).
enum class EOnMate {
    NextEntry,      // the release is accepted
    PartialOrMate,  // with the check marked the release is accepted; else the mate stands (-2)
};

// The end of a released figure's chain: a series of safe checks that mates, a two-move mate,
// the figure forced back, (minor figures) a short forced mate, or a series of threats, each
// accepting the release; else the reply is doubtful. CheckSafety and Fallback select the
// checking-move search, CandidateSet and DepthForm the two-move candidates; `onChecks` and
// `onTwoMoves` say what their mates mean.
template <unsigned char CheckSafety, signed char Fallback, signed char CandidateSet,
          unsigned char DepthForm>
signed char ForcingChain(TGroupContext& x, signed char index, EOnMate onChecks, EOnMate onTwoMoves,
                         bool shortForcedMate)
{
    TChessboard& b = x.node;
    if (b.FindMateAfterCheckingMovesWithSingleDefence<CheckSafety, true, 0, Fallback>(7)) {
        if (onChecks == EOnMate::NextEntry || x.check.partial) return PASS_ON;
        return -2;
    }
    // The two-move search sets the check's mark itself. A mate it finds while the check is
    // marked, by this figure or an earlier one, only accepts the release: a reply whose release
    // was answered only in part is kept in the search (ranked early) rather than dropped as
    // refuted.
    if (b.FindMoveThatMatesInTwoMovesWrapper<0, CandidateSet, DepthForm>(x.check.partial, index)) {
        if (onTwoMoves == EOnMate::NextEntry || x.check.partial) return PASS_ON;
        return -2;
    }
    if (b.__CanWhiteForceDLFUReturn((signed char)x.to)) return PASS_ON;
    // A released minor figure that no longer guards the king's surroundings: a short forced
    // mate against every defence keeps the line.
    if (shortForcedMate && b.ShouldRunShortFFMinIMD() &&
        b.FindForcedMate<false, false, 3, 1, 3, 0, false, false>(4))
        return PASS_ON;
    if (b.FindMateAfterMateThreatWithSingleDefence<false, true, true, true, 0>(65535)) return PASS_ON;
    return 1;
}

// The two-move search with the wider candidates when nearly every black figure is kept blocked
// and White presses hard on the king's neighbourhood.
template <unsigned char CheckSafety, signed char Fallback>
signed char ForcingChainByPressure(TGroupContext& x, signed char index, int pressure,
                                   EOnMate onChecks, EOnMate onTwoMoves)
{
    const bool wide = BlackFigureCount(x.node) <= x.info->m_nDLFUCount + 1 && pressure >= 4;
    return wide ? ForcingChain<CheckSafety, Fallback, 0, 129>(x, index, onChecks, onTwoMoves, true)
                : ForcingChain<CheckSafety, Fallback, 0, 128>(x, index, onChecks, onTwoMoves, true);
}

// A released rook or queen: a corner or a step next to its first square changes nothing, nor
// does a capture that leaves it hanging; with material to spare the king's neighbourhood
// decides which searches may settle the line.
signed char ReleasedHeavyFigure(TGroupContext& x, int i, int home)
{
    TChessboard& b = x.node;
    const TThreadInfo& info = *x.info;
    const bool tookWhiteFigure = (x.captured & WHITE) && IsFigure(x.captured);
    const char tf = (char)(x.to & 7), tr = (char)(x.to >> 3);
    // A corner or a step next to its first square.
    if (InCorner(x.to) && !tookWhiteFigure) return PASS_ON;
    if (home < 64 && KingDistance(x.to, home) <= 1) return PASS_ON;
    // A further blocked figure that only steps back and forth beside its first square, while
    // the set of further blocked figures is switched on.
    if (home < 64 && info.m_bAdditionalDLFUActive && info.m_setAdditionalDLFU.Contains((unsigned char)home) &&
        KingDistance(x.from, home) <= 1)
        return PASS_ON;
    if (BlackKingFacesBattery(b)) return PASS_ON;
    // A figure left where White wins it: a quiet move, or a capture by the only black heavy
    // piece that White takes back with a promotion.
    const unsigned char* c = b.m_arPieceCount;
    if (!tookWhiteFigure || (c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] == 1 &&
                             b.CanWhiteCaptureWithPromo<true>((char)x.to))) {
        const bool attacked = b.IsSquareAttackedByWhite<true>(tf, tr);
        const bool defended = b.IsSquareAttackedByBlack<true>(tf, tr);
        if (b.WhitePawnAttacks(tf, tr) || (attacked && !defended) ||
            (attacked && defended && b.CanWhitePromoteSafelyAfterExchangeOn((char)x.to))) {
            MarkReply(x);
            return PASS_ON;
        }
    }
    if (PromotionOutweighsRelease(b, x.to)) return PASS_ON;
    // With more material than at the root.
    const int g = MaterialGain(x);
    if (g > 0 && !(g == 1 && b.GetFreeAroundBlackKing(nullptr) >= 2)) {
        if (g >= 2 && (b.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE)) {
            MarkReply(x);
            return PASS_ON;
        }
        // White's pieces crowding a king that no black figure shields leave the release
        // harmless; otherwise, black figures beside the king or not, only a short mate (or
        // the figure forced back) keeps the line.
        if (b.BlackFiguresInBlackKingNeighborhood<1, false>((char)x.to) == 0 && WhitePiecesCrowdBlackKing(b))
            return PASS_ON;
        if (b.FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, 0>(7)) return PASS_ON;
        if (b.FindMoveThatMatesInTwoMovesWrapper<0, 0, 128>(x.check.partial, (signed char)i))
            return x.check.partial ? PASS_ON : -2;
        if (b.__CanWhiteForceDLFUReturn((signed char)x.to)) return PASS_ON;
        if (b.m_nPliesLeft < 5 || c[TChessboard::PC_WQ] < 2) return 1;
        int pressure = 0;
        for (int s = 0; s < 64; ++s)
            if (b.m_arBoard[s] == WQ) pressure += b.QueenAttacksBlackKingsNeighborhood((char)s);
        if (pressure < 2) return 1;
        return b.FindMoveThatMatesInThreeMoves<false>() ? PASS_ON : 1;
    }
    return ForcingChain<2, 0, 2, 128>(x, (signed char)i, EOnMate::NextEntry, EOnMate::PartialOrMate, false);
}

// Under the strict edge: more black rooks and queens than the kept-blocked ones and those left
// out on purpose, so the released figure is not what frees Black.
bool MoreBlackHeavyFiguresThanKept(const TChessboard& b, const TThreadInfo& info)
{
    int kept = 0;
    for (int k = 0; k < std::min<int>(info.m_nDLFUCount, 8); ++k) {
        const unsigned char s = b.m_arDLFUSquares[k];
        if (s < 64 && (b.m_arBoard[s] == BR || b.m_arBoard[s] == BQ)) ++kept;
    }
    const unsigned char* c = b.m_arPieceCount;
    return c[TChessboard::PC_BR] + c[TChessboard::PC_BQ] > kept + info.m_nDroppedDLFUMajors;
}

// White's last move took a black rook or queen that Black had not just promoted. A piece taken
// right after its promotion is no piece Black had: White won a pawn, whatever the pawn became.
// Excusing only a queen promotion would count a rook just promoted and taken as a rook won,
// and let the release pass as if Black had lost a heavy figure. A pawn held by the no-advance
// mark that promoted by a capture is a pawn as well.
bool WhiteTookUnpromotedHeavyFigure(const TGroupContext& x)
{
    const unsigned char taken = TakenByWhite(x);
    if (taken != BR && taken != BQ) return false;
    const TChessboard& before = *x.parent->m_pParent;
    const TMove& black = before.m_lastMove;
    const bool promoted = before.m_pParent && black.to == x.parent->m_lastMove.to && black.from != black.to &&
                          IsBlackPawnCode(before.m_pParent->m_arBoard[black.from]);
    return !promoted;
}

// White has a capture of the released figure after which every black answer allows a mate in
// one (the first such capture ends the search).
bool EveryAnswerToTheRecaptureMates(const TChessboard& b, int to)
{
    TMove captures[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned n = b.m_bWhiteFigureSquaresValid ? b.FindCaptureMoves4White<false, true>(captures, (char)to)
                                                    : b.FindCaptureMoves4White<false, false>(captures, (char)to);
    return AnyWhiteMovePicked(b, captures, (int)n, [](TChessboard& next, int) {
        return next.IsImmediateMateAfterAnyBlackAnswer<0>();
    });
}

// A released bishop, knight or pawn: a step next to its first square changes nothing, nor does
// a figure left hanging without a capture; otherwise the material and the king's room decide
// which forcing searches may settle the line.
signed char ReleasedMinorFigure(TGroupContext& x, int i, int home)
{
    TChessboard& b = x.node;
    const TThreadInfo& info = *x.info;
    const unsigned char* c = b.m_arPieceCount;
    const int bk = b.BlackKingSquare();
    const bool strictEdge = (b.m_nSpecialHeuristics & TChessboard::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict;
    // Under the strict edge a black rook or queen that runs free, or one White has just taken,
    // matters more than this figure.
    if (strictEdge && (MoreBlackHeavyFiguresThanKept(b, info) || WhiteTookUnpromotedHeavyFigure(x))) return PASS_ON;
    // A capture that keeps the figure safe and was not forced.
    const bool tookWhiteFigure = (x.captured & WHITE) && IsFigure(x.captured);
    TMove move = b.m_lastMove;
    const bool a = tookWhiteFigure && !b.IsLastBlackFigureUnderAttack((char)x.to) &&
                   x.parent && !x.parent->IsItTheOnlyValidMoveForBlackWhenNotChecked<true>(move);
    if (!a && OnEdge(x.to) && !(b.m_nSpecialHeuristics & TChessboard::SH_SWEEPINGWHITEROOK)) return PASS_ON;
    // A step next to its first square changes nothing; nor does a step of the only defender
    // of the figure the key white figure pins onto the key line between that figure and the
    // king: the defender takes the pinned figure's place on the line and leaves it undefended.
    if (home < 64 && KingDistance(x.to, home) <= 1) return PASS_ON;
    if (b.IsItReplacementOfPinnedInKeyWhiteFigure()) return PASS_ON;
    // A king on the edge with no black rook or queen free, against a white queen and a second
    // figure: once White is a figure up the release does not matter, and after a quiet white
    // move the parent's later replies no longer keep this figure blocked.
    if (c[TChessboard::PC_WQ] && WhiteFigureCount(b) >= 2 && OnEdge(bk) && !b.GetUnblockedBlackMajorFigures() &&
        MaterialGain(x, false) > 0) {
        if (x.parent && !TakenByWhite(x)) x.parent->m_arDLFUSquares[i] = 255;
        return PASS_ON;
    }
    // A hanging figure, or one whose every recapture leads to a mate in one.
    if (Hangs(b, x.to)) {
        if (!a) {
            MarkReply(x);
            return PASS_ON;
        }
        if (b.m_nPliesLeft >= 2 && EveryAnswerToTheRecaptureMates(b, x.to)) return PASS_ON;
    }
    if (BlackKingFacesBattery(b)) return PASS_ON;
    // A knight that left the king's side under the strict edge, when White can force it back.
    if ((x.moving & PT_MASK) == PT_KNIGHT && KingDistance(x.from, bk) <= 1 && strictEdge) {
        TMove back{};
        if (b.FindMoves4WhiteThatForceMoveBack<-2, 1, false, true>(&back)) return PASS_ON;
    }
    if (PromotionOutweighsRelease(b, x.to)) return PASS_ON;
    // Material: g figures more than at the root, d black figures beside the king.
    const int g = MaterialGain(x);
    const int d = g <= 0 ? -1 : b.BlackFiguresInBlackKingNeighborhood<1, false>((char)x.to);
    if (g >= 2 && (b.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE)) return PASS_ON;
    const signed char index = (signed char)i;
    // More material than the king's room and its guards can absorb.
    if (d < g && b.GetFreeAroundBlackKing(nullptr) < g - d) {
        if (d == 0 && WhitePiecesCrowdBlackKing(b)) return PASS_ON;
        return ForcingChainByPressure<1, 0>(x, index, PressureOnBlackKing(b, true), EOnMate::PartialOrMate,
                                            EOnMate::PartialOrMate);
    }
    const bool edge = OnEdge(bk);
    if (c[TChessboard::PC_WQ]) {
        if (g >= 1 && WhiteFigureCount(b) >= 2 && b.HowManyFreeAroundBlackKing_NotEdge() <= 1) {
            if (b.m_nPliesLeft < 2) return PASS_ON;
            if (b.CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(NO_SQUARE, nullptr)) return PASS_ON;
        }
        if (!edge || a)
            return ForcingChain<1, 0, 2, 128>(x, index, EOnMate::NextEntry, EOnMate::PartialOrMate, true);
        return ForcingChainByPressure<1, -1>(x, index, PressureOnBlackKing(b, false), EOnMate::NextEntry,
                                             EOnMate::NextEntry);
    }
    // No white queen: after a white capture against a king on the edge only the narrow
    // two-move candidates.
    if (edge && TakenByWhite(x))
        return ForcingChain<1, 0, 0, 128>(x, index, EOnMate::NextEntry, EOnMate::PartialOrMate, true);
    return ForcingChain<1, 0, 2, 128>(x, index, EOnMate::NextEntry, EOnMate::PartialOrMate, true);
}

}  // namespace

signed char KeptBlockedFigures(TGroupContext& x)
{
    TChessboard& b = x.node;
    if (!x.info) return PASS_ON;
    TThreadInfo& info = *x.info;
    // Under the sweeping white bishop's pattern a nearly bare, boxed-in king is left alone, and
    // a boxed-in king with few pawns may release its pawns freely.
    bool skipPawns = false;
    if (info.m_bSweepingWhiteBishopSortInd) {
        const int free = b.GetFreeAroundBlackKing(nullptr);
        if (BlackFigureCount(b) <= 1 && free < 2) return PASS_ON;
        // A pawn held by the no-advance mark is one of Black's pawns; the piece count leaves
        // it out, so it is added, as the other doubtful-mate tests that count Black's pawns do.
        skipPawns = b.m_arPieceCount[TChessboard::PC_BP] + b.HeldBlackPawnCount() <= 4 && free < 2;
    }
    // White without figures: only a far advanced pawn keeps the heuristic's promise. This holds
    // for every reply, Black's pass in one-colour play too: the pass moves no figure, but White's
    // lack of material is there all the same.
    if (!WhiteFigureCount(b)) {
        int top = -1;
        for (int s = 63; s >= 0 && top < 0; --s)
            if (b.m_arBoard[s] == WP) top = s;
        if (top < 0 || (top >> 3) <= 3) return 1;
        // A pawn on the fifth rank is no promise while a black figure (or the king) can still
        // move to stop it. With every black figure stuck nothing can reach the pawn, and the
        // kept figures stay blocked by themselves: the tests below judge what Black releases.
        // Distrusting the mate only then would turn the promise round, trusting a pawn that a
        // free figure can still run down.
        if ((top >> 3) == 4 &&
            b.HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>() > 0)
            return 1;
    }
    const int n = std::min<int>(info.m_nDLFUCount, 8);
    if (n == 0) return PASS_ON;
    NoteDLFUEffRead(info);
    const bool tookWhiteFigure = (x.captured & WHITE) && IsFigure(x.captured);

    // The heuristic's EFF parameter says how a kept figure is followed: to the square it stands
    // on now (the list the moves carry along), or by the square it was first kept on. It is
    // folded into the heuristic parameters, so register entries made under one form are never
    // read under the other. Where the list came from (set before the search or grown during it)
    // is another matter: a list set before the search is followed either way, as a relaxation
    // step chose, and choosing the form by the list's origin would judge a figure otherwise than
    // the parameters its line's entries are stored under say.
    // A figure's first square is the square it was listed on: it is kept from that moment,
    // and the moves it made before (when it was listed during the search) are no release.
    // Its square at the root would count such a figure as one that left its place already.
    for (int i = 0; i < n; ++i) {
        const int home = info.m_arDLFUSquares[i];
        if (!info.m_bDLFUEff) {
            // Mode B: the figure leaves its first square for the first time.
            if (x.from != home || ReachedBefore(b, home)) continue;
            if (b.FindMateAfterCheckingMovesWithSingleDefence<1, false, 0, 0>(7)) return -2;
            const char tf = (char)(x.to & 7), tr = (char)(x.to >> 3);
            if (tookWhiteFigure || b.IsSquareAttackedByBlack<true>(tf, tr) || !b.IsSquareAttackedByWhite<true>(tf, tr))
                return 1;
            continue;
        }
        // Mode A: the figure now stands on the reply's destination.
        const unsigned char sq = b.m_arDLFUSquares[i];
        if (sq == 255 || sq != x.to) continue;
        // The thread record names the entry under examination for the searches below (the
        // tolerant mate in two watches that figure); it stays set when the check returns.
        info.m_chDLFUIndexUnderTest = (signed char)i;
        const unsigned char piece = b.m_arBoard[x.to];
        if ((piece & PT_MASK) == PT_PAWN && skipPawns) continue;
        const signed char v = (piece & PT_ROOK) == PT_ROOK && (piece & PT_MASK) != PT_KNIGHT
                                  ? ReleasedHeavyFigure(x, i, home)
                                  : ReleasedMinorFigure(x, i, home);
        if (v != PASS_ON) return v;
    }
    return PASS_ON;
}

}  // namespace doubtful
