// The heuristic groups about material: White keeps its queen or rook and its figures, a
// promoted black queen or figure stays still and does not check twice, the black knight is to
// be taken, the key white figure survives.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/doubtful/doubtful_groups_impl.h"
#include "chess/search/threads/thread_info.h"

namespace doubtful {

namespace {

void Mark(TGroupContext& x, unsigned char bits)
{
    if (x.check.move) x.check.move->promotion |= bits;
}

bool WhitePawnPromotesAtOnce(const TChessboard& b)
{
    for (int s = 48; s < 56; ++s)
        if (b.m_arBoard[s] == WP && b.CanWhitePromoteImmediately<true, false, false>((char)s)) return true;
    return false;
}

// The node `n` plies above the reply's node, or null.
const TChessboard* Up(const TChessboard& node, int n)
{
    const TChessboard* p = &node;
    for (int i = 0; i < n && p; ++i) p = p->m_pParent;
    return p;
}

// Follows the black figure that left `square` back up the line, two plies a step (at most 33
// steps): whether it came from a black pawn's move (a promotion).
bool CameFromPawn(const TGroupContext& x, unsigned char square)
{
    const TChessboard* n = x.parent ? x.parent->m_pParent : nullptr;
    for (int step = 0; n && n->m_pParent && step < 33; ++step) {
        const TMove& m = n->m_lastMove;
        if (m.to == square && m.from != m.to) {
            if (IsBlackPawnCode(n->m_pParent->m_arBoard[m.from])) return true;
            square = m.from;
        }
        n = n->m_pParent->m_pParent;
    }
    return false;
}

}  // namespace

signed char SaveQueenRook(TGroupContext& x)
{
    TChessboard& b = x.node;
    if (!x.info) return PASS_ON;
    TThreadInfo& info = *x.info;
    const unsigned char* c = b.m_arPieceCount;
    const uint16_t r = b.m_nPliesLeft;

    if (info.m_nSaveQueenRookParam) {
        // A recapture is pending.
        if (b.m_wState2 & 0x20) {
            const uint16_t L = info.m_shSaveQueenRookValue;
            if (r >= L) return PASS_ON;
            if (L - r < 3) {
                const bool lost = info.m_bWhiteRookCaptured ? !c[TChessboard::PC_WQ] && !c[TChessboard::PC_WR]
                                                            : !c[TChessboard::PC_WQ];
                return lost && !b.IsMateByRegister<false>() ? 1 : PASS_ON;
            }
            b.m_wState2 &= (uint16_t)~0x20u;
            b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
            if (x.parent) {
                x.parent->m_wState2 &= (uint16_t)~0x20u;
                x.parent->m_nHeuristicsParams = x.parent->CalcHeuristicsParams<false>();
            }
        }
        // The queen, or the last rook, has just been lost.
        const bool parentQueen = x.parent && x.parent->m_arPieceCount[TChessboard::PC_WQ];
        if (c[TChessboard::PC_WQ] || (c[TChessboard::PC_WR] && !parentQueen)) return PASS_ON;
        const bool tookMajor = (x.captured & WHITE) && (x.captured & PT_ROOK) == PT_ROOK &&
                               (x.captured & PT_MASK) != PT_KNIGHT;
        if (!tookMajor && !(b.m_wState2 & 0x40)) return PASS_ON;
        // A king in a tight net may be mated at once, or by force unless a promotion is
        // sure anyway.
        if (b.GetFreeAroundBlackKing(nullptr) <= 2) {
            if (MateInOne(b)) return -2;
            if (!b.IsWhitePromotionSure_Internal<false>() &&
                b.FindForcedMate<false, false, 0, 1, 0, 0, false, true>(10))
                return -2;
        }
        // The registers prove the mate after White's recapture: the parent needs the rule
        // no longer.
        if (b.IsMateByRegisterAfterRecapture(7)) {
            if (x.parent) {
                x.parent->m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_SAVEQUEENROOK;
                x.parent->m_nHeuristicsParams = x.parent->CalcHeuristicsParams<false>();
            }
            return PASS_ON;
        }
        // A single black move after the recapture keeps the line under watch.
        if (b.BlackHaveSingleMoveAfterRecapture<true, true>()) {
            if (!(b.m_wState2 & 0x40)) {
                Mark(x, 0x20);
                info.m_shSaveQueenRookValue = 0;
            }
            return PASS_ON;
        }
        // A likely promotion makes up for the loss if it comes in time: the recapture is
        // awaited until then. Without one the line is doubtful.
        unsigned char moves = b.IsPromotionVeryLikely(r >= 4);
        if (moves == 255) moves = b.IsPromotionVeryLikelyAfterCaptureOn((char)x.to);
        if (moves == 255) return 1;
        info.m_bWhiteRookCaptured = x.captured == WR;
        Mark(x, 0x20);
        info.m_shSaveQueenRookValue = r > 2 * moves ? (uint16_t)(r - 2 * moves) : (uint16_t)1;
        return PASS_ON;
    }

    // Switched on by the set-up: a lost queen or rook.
    if (!x.captured) return PASS_ON;
    const bool parentQueen = x.parent && x.parent->m_arPieceCount[TChessboard::PC_WQ];
    if ((parentQueen && x.captured == WQ) || (!parentQueen && x.captured == WR))
        return b.FindMoveThatMates<0, 1, true>() || b.IsMateByRegisterAfterRecapture(7) ? END_NOT_DOUBTFUL : 1;
    // The sweeping bishop itself, lost while Black still has figures or room to use the time.
    if (x.captured == WB && !parentQueen && info.m_bSweepingWhiteBishopSortInd &&
        (BlackFigureCount(b) >= 2 || b.GetFreeAroundBlackKing(nullptr) >= 2))
        return b.FindMoveThatMates<0, 1, true>() || b.IsMateByRegisterAfterRecapture(7) ? -2 : 1;
    return PASS_ON;
}

signed char PromotedQueen(TGroupContext& x)
{
    TChessboard& b = x.node;
    if (!(b.m_wState2 & 3) || b.m_arBoard[x.to] != BQ || IsBlackPawnCode(x.moving)) return PASS_ON;
    // With black queens at the start, only a queen that came from a promotion.
    if (StartCounts(x).blackQueens && !b.IsItPromotedBlackFigure<true, -1>((char)x.to))
        return PASS_ON;
    if (KingDistance(x.to, b.BlackKingSquare()) < 2 && WhiteFigureCount(b) > 1) return PASS_ON;
    return b.ShouldTriggerDontLetPromotedQueenMove(x.check.move) ? 1 : PASS_ON;
}

signed char PromotedFigure(TGroupContext& x)
{
    TChessboard& b = x.node;
    if (!(b.m_wState2 & 3) || !(x.moving & BLACK) || !IsFigure(x.moving)) return PASS_ON;
    // At the task's first reply only in an auxiliary mate, played on from a reached position.
    if (b.m_nPliesLeft == b.m_nTaskPlies && !(x.parent && b.m_pProblem && b.m_pProblem->m_bAuxMate)) return PASS_ON;
    if (!CameFromPawn(x, x.from)) return PASS_ON;
    if (KingDistance(x.to, b.BlackKingSquare()) <= 1 && WhiteFigureCount(b) > 1) return PASS_ON;
    // A queen: the promoted-queen rule decides.
    if (b.m_arBoard[x.to] == BQ) {
        if (!b.ShouldTriggerDontLetPromotedQueenMove(x.check.move)) return PASS_ON;
        x.reason = TChessboard::SH_DONTLETPROMOTEDQUEENMOVE;
        return 1;
    }
    // Another figure.
    const char tf = (char)(x.to & 7), tr = (char)(x.to >> 3);
    if (b.IsSquareAttackedByWhite<true>(tf, tr) && !((x.captured & WHITE) && IsFigure(x.captured))) {
        // The figure is let go with a mark under the heuristic's "strict" parameter or the
        // sweeping white rook. The mark is read when White's next move is checked, and only
        // under strict: White must then take the figure at once, or its move breaks the
        // heuristic. Without strict (the sweeping rook's case) the mark binds White to
        // nothing, and the reply passes on as it does unmarked.
        if (x.info && (x.info->m_bDontLetPromotedStrict ||
                       (x.info->m_nOriginalSHWord & TChessboard::SH_SWEEPINGWHITEROOK)))
            Mark(x, 0x80);
        return PASS_ON;
    }
    // A White promotion at hand answers the figure, unless a promotion was sure from the start
    // and so cannot excuse the move.
    if (!(x.info && x.info->m_bRootWhitePromotionSure)) {
        if (b.m_arPieceCount[TChessboard::PC_WQ] && (b.m_wState2 & 0x80)) return PASS_ON;
        if (WhitePawnPromotesAtOnce(b)) return PASS_ON;
    }
    return MateInOneOr(x, 1);
}

signed char QueenChecksTwice(TGroupContext& x)
{
    TChessboard& b = x.node;
    // The queen checks again after checking from the square it has just left.
    const TChessboard* two = Up(b, 2);
    if (b.m_chWhiteKingChecker == NO_SQUARE || b.m_arBoard[x.to] != BQ || !Up(b, 3)) return PASS_ON;
    if (two->m_chWhiteKingChecker != 64 && two->m_chWhiteKingChecker != x.from) return PASS_ON;
    if (g_arDistFromEdge64[x.to] == 0 && KingDistance(x.from, x.to) < 2) return PASS_ON;
    // With more white queens or the kings close, White must have been in check a move
    // earlier too.
    const int kings = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare());
    if (b.m_arPieceCount[TChessboard::PC_WQ] > 1 || kings <= 2) {
        const TChessboard* four = Up(b, 4);
        if (!four || !four->m_pParent || four->m_chWhiteKingChecker == NO_SQUARE) return PASS_ON;
    }
    // Near White's own mating net the queen must have checked from the square it then left
    // on each of its two moves before as well. Each of those moves was a queen's: the node it
    // led to holds a black queen on its to-square (this node cannot, the queen has moved on
    // from there), so a check another piece discovered breaks the chain. Each of those checks
    // must also have been given by a black move of this line, as the check two plies up is
    // (the node above it exists) and as the check four plies up is above: the node that shows
    // it has a parent. A check standing in the search's start position, which no black move
    // of the line gave, is no link of the chain.
    if (b.WhiteVeryNearMate()) {
        for (int up = 4; up <= 6; up += 2) {
            const TChessboard* n = Up(b, up);
            const TChessboard* after = Up(b, up - 2);
            if (after->m_arBoard[after->m_lastMove.to] != BQ) return PASS_ON;
            const unsigned char left = after->m_lastMove.from;
            if (!n || !n->m_pParent || (n->m_chWhiteKingChecker != 64 && n->m_chWhiteKingChecker != left))
                return PASS_ON;
        }
    }
    if (b.IsBlackQueenEnPrise()) return PASS_ON;
    unsigned char list[32];
    if (b.m_arPieceCount[TChessboard::PC_WQ] >= 2 &&
        b.IsSquareAttackedByWhite3<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED, TChessboard::ONE_IS_ENOUGH,
                                   TChessboard::EXCL_BATTERIES>((char)(x.to & 7), (char)(x.to >> 3), list))
        return PASS_ON;
    return 1;
}

signed char DontLoseFigures(TGroupContext& x)
{
    TChessboard& b = x.node;
    const int bk = b.BlackKingSquare();
    const auto anyFree = [&] { return b.AnyFreeAround<true, true>((unsigned char)(bk & 7), (unsigned char)(bk >> 3)) != 0; };
    // A marked earlier loss.
    if (b.m_wState2 & 0x2000) {
        if (anyFree()) return 1;
        return PASS_ON;
    }
    // A white loss that counts.
    if (!(x.captured & WHITE)) return PASS_ON;
    const int variant = x.info ? x.info->m_nDontLoseFiguresMode : 0;
    const bool pawn = (x.captured & PT_MASK) == PT_PAWN;
    if (pawn) {
        if (!(variant == 1 || (variant == 2 && (x.to >> 3) >= 5))) return PASS_ON;
    } else if (variant == 0) {
        const int lost = StartCounts(x).whiteFigures - WhiteFigureCount(b);
        if (lost <= (x.info ? x.info->m_bDontLoseFiguresExtra : 0)) return PASS_ON;
    }
    // An exchange: White had taken a black figure on that square.
    const TChessboard* two = x.parent ? x.parent->m_pParent : nullptr;
    if (two && (two->m_arBoard[x.to] & BLACK) && IsFigure(two->m_arBoard[x.to])) return PASS_ON;
    if (MateInOne(b)) return -2;
    // A quicker mate under the plain edge rule. The quicker-mate search plays its moves in
    // the node stack's slots: a bare node (see TGroupContext::info) has none to lend.
    const int blackFigures = BlackFigureCount(b);
    if (b.m_pStack) {
        if (!pawn) {
            bool lone = blackFigures == 0;
            if (blackFigures == 1) {
                const unsigned char f = b.GetFirstBlackFigure();
                lone = f < 64 && b.CouldWhiteCapture((char)(f & 7), (char)(f >> 3));
            }
            if (lone && b.RunLFQMFromDontLoseAnyFigures<9>()) return -2;
        } else if (b.m_arPieceCount[TChessboard::PC_WQ] || b.m_arPieceCount[TChessboard::PC_WR]) {
            if (!blackFigures) return PASS_ON;
            if (b.RunLFQMFromDontLoseAnyFigures<11>()) return -2;
        }
    }
    // A king without room that White still holds, or a safe check against a king with
    // one square, accepts the loss.
    const unsigned char* c = b.m_arPieceCount;
    const int figures = WhiteFigureCount(b);
    const unsigned char free = b.GetFreeAroundBlackKing(nullptr);
    if (free == 0 && figures &&
        (c[TChessboard::PC_WQ] || c[TChessboard::PC_WR] || c[TChessboard::PC_WB] + c[TChessboard::PC_WN] >= 2 ||
         c[TChessboard::PC_WP] >= 2)) {
        Mark(x, 0x80);
        return PASS_ON;
    }
    if (free <= 1 && figures >= 2 &&
        b.CanWhiteSafelyCheck<false, true, false, 1, false, true, false>(NO_SQUARE, nullptr)) {
        Mark(x, 0x80);
        return PASS_ON;
    }
    return 1;
}

signed char CaptureKnight(TGroupContext& x)
{
    return x.node.IsCaptureKnightDoubtful() ? 1 : PASS_ON;
}

// Where the key figure stood before Black's reply: the square the black-move ordering keeps for
// the node it orders (255 while that node does not follow the figure).
signed char KeyWhiteFigure(TGroupContext& x)
{
    TChessboard& b = x.node;
    if (!x.info) return PASS_ON;
    const int k = x.info->m_cKeyWhiteFigureSort;
    // No key figure kept: the figure has just left its line. Black taking it where it went,
    // with a pawn or on a square White does not cover, is doubtful unless White mates at once.
    if (k >= 64) {
        const TChessboard* two = x.parent ? x.parent->m_pParent : nullptr;
        if (!x.captured || !two || !two->m_pStack || !(two->m_nSpecialHeuristics & TChessboard::SH_KEYWHITEFIGURE))
            return PASS_ON;
        const TMove& white = x.parent->m_lastMove;
        if (white.to != x.to || white.from == white.to || (two->__GetKeyWhiteFigure() & 0xFF) != white.from)
            return PASS_ON;
        if (!IsBlackPawnCode(x.moving) && b.IsSquareAttackedByWhite<true>((char)(x.to & 7), (char)(x.to >> 3))) return PASS_ON;
        return MateInOneOr(x, 1);
    }
    const auto verdict = [&]() -> signed char {
        if (b.FindMoveThatMates<0, 1, true>()) return -2;
        if (b.FindMateAfterCheckingMovesWithSingleDefence<0, true, 0, 0>(5)) return -2;
        return 1;
    };
    // Black takes the key figure.
    if (x.to == k) return MateInOneOr(x, 1);
    // A black piece steps between the key figure and the black king.
    const int k2 = x.info->m_cKeyWhiteFigure2;
    if (x.to == k2 || !TChessboard::IsSquareBetween(x.to, (unsigned char)k, b.BlackKingSquare()))
        return PASS_ON;
    if (k2 < 64 && b.m_arBoard[k2] == b.m_arBoard[x.to]) return PASS_ON;
    unsigned char list[32];
    const char tf = (char)(x.to & 7), tr = (char)(x.to >> 3);
    const unsigned char n = b.IsSquareAttackedByBlack3<TChessboard::INCL_KING, TChessboard::EXCL_PINNED,
                                                       TChessboard::ALL_ATTACKERS, TChessboard::EXCL_BATTERIES>(tf, tr, list);
    if (n == 0) return PASS_ON;
    if (n == 1 && (b.m_nPliesLeft < 2 ||
                   !b.CanBlackCaptureAfterWhiteCapture<true>((char)k, (char)x.to, (char)(list[0] & 63))))
        return PASS_ON;
    if (k2 < 64 && (b.m_arBoard[k2] & BLACK) && !b.IsSquareAttackedByBlack<true>((char)(k2 & 7), (char)(k2 >> 3)))
        return PASS_ON;
    return verdict();
}

}  // namespace doubtful
