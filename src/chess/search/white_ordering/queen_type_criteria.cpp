// White's criteria in the queen ending (a white queen against Black's king and a pawn close
// to promotion): the queen's moves against the advanced pawn, play against a lone black knight
// or bishop, the room the black king keeps, and the queen that already holds the pawns.
#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/square_geometry.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

using namespace white_criteria;

namespace {

using B = TChessboard;

// Whether two squares share a file, rank or diagonal with nothing between them on `b`.
bool OpenLine(const TChessboard& b, int a, int c)
{
    return board_lines::Aligned(a, c) && board_lines::EmptyBetween(b.m_arBoard, a, c);
}

// Attacked by Black with its king not counted.
bool AttackedByBlackFigures(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByBlack<false>((char)File(sq), (char)Rank(sq));
}

// The black pawns these criteria look at are pawns of either kind: one held by the no-advance
// mark stands beside the king, on the low ranks and above the queen as a plain pawn does.
int BlackPawnsOnRank(const TChessboard& b, int rank)
{
    int n = 0;
    for (int f = 0; f < 8; ++f) n += IsBlackPawnCode(b.m_arBoard[rank * 8 + f]);
    return n;
}

bool PawnCovers(const TChessboard& b, int sq)
{
    return b.BlackPawnAttacks((char)File(sq), (char)Rank(sq));
}

// The first square next to both `a` and the black king that holds no black piece and that
// White attacks on `b` with the king lifted; -1 none.
int FreeSquareBetween(const TChessboard& b, int a, bool wantAttacked)
{
    TCustomSetOfSquares<23> between{};
    const int bk = b.BlackKingSquare();
    B::GetSquaresInBetween((unsigned char)a, (unsigned char)bk, between);
    TLiftedByte lifted(b, bk);
    for (int i = 0; i < between.Size(); ++i) {
        const int s = between[i];
        if ((b.m_arBoard[s] & BLACK) && b.m_arBoard[s] != BK) continue;
        if (AttackedByWhite(b, s) == wantAttacked) return s;
    }
    return -1;
}

// The blocked edge pawns: the square beside the pawn in front of the king, towards the edge,
// covered by White.
void ScoreBlockedEdgePawns(const TChessboard& child, bool check, TWhiteMoveScore& score)
{
    const int bk = child.BlackKingSquare();
    const int sq = 8 + (File(bk) == 2 ? 1 : 6);
    bool covered;
    {
        TLiftedByte lifted(child, bk);
        covered = child.IsSquareAttackedByWhite_DontUsePositions<true>((char)File(sq), (char)Rank(sq));
    }
    if (!covered) return;
    if (Rank(bk) == 2) score.fine -= check ? 6 : 4;
    else if (child.GetFreeAroundBlackKing(nullptr) <= 2) score.fine -= 4;
}

// The queen takes the advanced pawn; no score for the trap where Black's king and pawns
// stand so that the queen keeps its attack only by staying where it was.
void ScoreQueenTakesPawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                         TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TQueenTypeFacts& q = context.facts.QueenFacts();
    const int p = q.pawn, bk = child.BlackKingSquare();
    if (!q.undefended) return;
    if (!(KingDistance(bk, p) >= 2 || AttackedByWhite(child, p)) || AttackedByBlackFigures(child, p)) return;
    if (!node.m_arPieceCount[B::PC_WP] && !score.check && KingsAcrossPawnChain(child) &&
        AnyWhiteQueen(node, [&](int queen) {
            return node.CanWhiteQueenSafelyAttackKeepingAttackOn((signed char)queen, (signed char)bk,
                                                                  (signed char)move.to);
        }))
        return;
    score.coarse -= 5;
}

// A check that wins the undefended pawn by force: the queen checks on the pawn's line and
// Black can neither cover both nor save the pawn.
void ScoreProbeCheck(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                     TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const TQueenTypeFacts& q = facts.QueenFacts();
    const int p = q.pawn, d = move.to, bk = child.BlackKingSquare();
    const bool withoutPawns = !node.m_arPieceCount[B::PC_WP];
    if (!q.undefended || q.sureWin || !facts.ProbeMoves().Contains(move)) return;
    if (KingDistance(bk, p) == 1 && !AttackedByWhite(child, p)) return;
    if (child.m_chBlackKingChecker != d || !OpenLine(node, d, p)) return;
    if (withoutPawns && BlackPawnsOnRank(child, 1) >= 2) return;
    if (AttackedByBlackFigures(child, p) || AttackedByBlackFigures(child, d)) return;
    if (KingDistance(bk, d) == 1 && !AttackedByWhite(child, d)) return;
    if (child.CanBlackSave((char)File(p), (char)Rank(p))) return;
    score.coarse -= facts.BlackPawnsHeldByOneFigure().Size() >= 3 ? 6 : 4;
    if (withoutPawns && child.CanBlackKingTakeAdvantageousOppositionDuringCheckout((char)p)) score.coarse += 2;
}

// The queen goes in front of the pawn.
void ScoreQueenInFront(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                       TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    if (node.m_arPieceCount[B::PC_WP]) {
        score.coarse -= 3;
        return;
    }
    const int x = context.facts.QueenFacts().pawn - 8, o = move.from;
    const bool g = (KingDistance(node.BlackKingSquare(), x) == 2 && node.CanBlackKingAssistItsPromotablePawn<false>()) ||
                   AttackedByBlack(node, o) ||
                   child.CanBlackMoveInBetween<true, false, true>((char)o, (char)move.to, nullptr);
    if (g) score.coarse -= 4;
    else score.fine += context.facts.QueenFacts().optimal ? 4 : -6;
}

// Other destinations without white pawns: lines onto the square in front of the pawn and
// the square behind it.
void ScoreQueenElsewhere(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                         TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const int p = context.facts.QueenFacts().pawn, x = p - 8, o = move.from, d = move.to;
    const int bk = node.BlackKingSquare(), cbk = child.BlackKingSquare();
    const bool wins = score.gain > 0;
    if (d != p + 8) {
        if (Rank(bk) == 2 && KingDistance(bk, p) == 1 && Rank(d) == Rank(p) && std::abs(File(d) - File(p)) == 1 &&
            BlackPawnsOnRank(child, 1) == 1 && !BlackCouldCapture(child, d)) {
            if (OpenLine(node, o, x)) score.fine -= 2;
            else score.coarse -= 3;
            return;
        }
        unsigned char dest = (unsigned char)d;
        if (child.m_arBoard[x] == BK || !OpenLine(node, d, x) ||
            child.IsStaleMateAfterCapturedPromotion((char)File(p), (char)Rank(p), &dest, 1) ||
            node.CanBlackMoveInBetween<true, false, true>((char)d, (char)x, nullptr))
            return;
        if (OpenLine(node, o, x) && !AttackedByBlack(node, o)) {
            score.fine -= node.CanBlackKingAssistItsPromotablePawn<false>() &&
                                  !child.CanBlackKingAssistItsPromotablePawn<false>()
                              ? 8
                              : 2;
            return;
        }
        if (Rank(x) == 0 && KingDistance(cbk, x) <= 2) {
            const int k = KingDistance(cbk, x);
            const int s = k <= 1 ? cbk : FreeSquareBetween(child, x, false);
            if (s >= 0 && KingDistance(child.WhiteKingSquare(), s) >= 4) {
                int pawns = 0;
                for (int df = -1; df <= 1; ++df)
                    for (int dr = -1; dr <= 1; ++dr) {
                        const int f = File(s) + df, r = Rank(s) + dr;
                        pawns += OnBoard(f, r) && IsBlackPawnCode(child.m_arBoard[Sq(f, r)]);
                    }
                if (pawns >= 2) {
                    score.fine -= 2;
                    return;
                }
            }
        }
        const bool fileOrDiagonal = File(d) == File(x) || board_lines::OnDiagonal(d, x);
        if (!fileOrDiagonal || KingDistance(d, x) <= 3 || wins || score.check) score.coarse -= 2;
        else if (KingDistance(node.WhiteKingSquare(), bk) == 2 &&
                 node.CanWhiteQueenCheckSafelyInBKNeighborhood<true, 0>())
            score.fine -= 2;
        else score.coarse -= 2;
        return;
    }
    // (b) The square behind the pawn.
    if (BlackCouldCapture(child, d) || KingDistance(bk, x) < 2 || PawnCovers(node, p)) return;
    const bool onLineWithX = board_lines::Aligned(o, x);
    if (onLineWithX && !wins) {
        score.fine -= 2;
        return;
    }
    if (onLineWithX) {
        const int k = KingDistance(cbk, p);
        if (k <= 1 || (k == 2 && FreeSquareBetween(child, p, false) >= 0)) {
            score.fine -= 2;
            return;
        }
    }
    score.fine -= board_lines::Aligned(o, p) ? 2 : 9;
}

// A queen move in the queen ending.
void ScoreQueenMove(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                    TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TQueenTypeFacts& q = context.facts.QueenFacts();
    const bool withoutPawns = !node.m_arPieceCount[B::PC_WP];
    const int o = move.from, d = move.to, bk = node.BlackKingSquare();

    // The blocked edge pawns.
    if (q.blockedEdgePawns) ScoreBlockedEdgePawns(child, score.check, score);

    // The advanced pawn.
    const int p = q.pawn;
    if (p < 64) {
        const int x = p - 8;
        if (o != x) {
            if (d == p) ScoreQueenTakesPawn(context, child, move, score);
            else ScoreProbeCheck(context, child, move, score);
            if (d == x) ScoreQueenInFront(context, child, move, score);
            else if (d != p) {
                if (withoutPawns) ScoreQueenElsewhere(context, child, move, score);
                else {
                    unsigned char dest = (unsigned char)d;
                    if (OpenLine(node, d, x) &&
                        !child.IsStaleMateAfterCapturedPromotion((char)File(p), (char)Rank(p), &dest, 1))
                        score.coarse -= 2;
                }
            }
        }
        // Behind the pawn, on its file.
        if (File(d) == File(p) && d > p && withoutPawns && score.gain <= 0 && Rank(d) >= Rank(o) &&
            KingDistance(bk, p) == 2 && !PawnCovers(node, x) && !PawnCovers(node, p) &&
            node.IsAnySquareBeforeOnLineSafelyAvailableForWhiteQueen((char)o, (char)d))
            score.fine += 5;
        // The queen leaves the square in front of the pawn.
        if (o == x && d != p) score.coarse += 1;
    }

    // Pawns on both sides of a king off the edge: the queen two ranks below it.
    if (Rank(bk) >= 2 && File(bk) != 0 && File(bk) != 7 && withoutPawns && IsBlackPawnCode(child.m_arBoard[bk - 1]) &&
        IsBlackPawnCode(child.m_arBoard[bk + 1]) && FirstBlackPawnOf(child) >= 0 && Rank(FirstBlackPawnOf(child)) == Rank(bk) &&
        d == bk - 16)
        score.coarse -= 4;
}

// The pawn target of the checks in the queen ending: the square in front of the advanced pawn;
// without one, the square of a lone queen on the first rank right below Black's only pawn
// under the third rank.
struct TPawnTarget {
    int target = -1, pawn = -1;
    bool undefended = false;
};

TPawnTarget PawnTargetOf(const TChessboard& node, const TWhiteOrderingFacts& facts)
{
    TPawnTarget t;
    const int p = facts.QueenFacts().pawn;
    if (p < 64) {
        t.target = p - 8;
        t.pawn = p;
        t.undefended = !AttackedByBlack(node, p);
        return t;
    }
    const int queen = WhiteQueenOf(node);
    if (facts.WhiteFigures() != 1 || queen < 0 || queen >= 8 || !IsBlackPawnCode(node.m_arBoard[queen + 8])) return t;
    int low = 0;
    for (int sq = 8; sq < 16; ++sq) low += IsBlackPawnCode(node.m_arBoard[sq]);
    if (low != 1) return t;
    t.target = queen;
    t.pawn = queen + 8;
    t.undefended = !AttackedByBlack(node, queen);
    return t;
}

int BlackPawnsBelow(const TChessboard& b, int square)
{
    int n = 0;
    for (int sq = 8; sq < square; ++sq) n += IsBlackPawnCode(b.m_arBoard[sq]);
    return n;
}

// The check wins the undefended pawn: the checker sees the pawn square, nothing of Black's
// covers it, the king cannot come to its help, and Black can neither take the checker nor
// interpose. Returns whether the score changed.
bool ScoreCheckWinningThePawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                              int checker, const TPawnTarget& t, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TMoveList& probes = context.facts.ProbeMoves();
    const int bk = child.BlackKingSquare();
    if (probes.count && !probes.Contains(move)) return false;
    if (checker != t.pawn) {
        if (!board_lines::Aligned(checker, t.pawn) || PawnCovers(child, t.pawn)) return false;
        TLiftedByte lifted(child, bk);
        if (!board_lines::EmptyBetween(child.m_arBoard, checker, t.pawn)) return false;
    }
    if (BlackPawnsBelow(child, 16) >= 2) return false;
    if (KingDistance(bk, t.pawn) <= 2) {
        if (KingDistance(bk, t.pawn) != 2 || FreeSquareBetween(child, t.pawn, false) >= 0) return false;
    }
    if (child.CouldBlackCapture<false, 0, false>((char)File(checker), (char)Rank(checker)) ||
        child.CanBlackMoveInBetween<false, false, false>((char)checker, (char)bk, nullptr))
        return false;
    int change = 4;
    const int above = t.pawn + 8;
    if (t.target < 8 && Rank(bk) >= 2 && IsBlackPawnCode(child.m_arBoard[above]) && move.to == t.target &&
        OpenLine(node, move.from, above) && !AttackedByBlack(node, above) && KingDistance(bk, t.target) >= 3)
        change = 2;
    score.coarse -= change;
    score.promotionStop = true;
    return true;
}

// The pawn target in front of the king: a check that drives the king back from its pawn.
void ScoreCheckAgainstPawnBeforeKing(const TWhiteCriteriaContext& context, const TChessboard& child,
                                     const TMove& move, const TPawnTarget& t, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const int bk = child.BlackKingSquare();
    if (!(Rank(t.target) == Rank(bk) - 2 || Rank(bk) == Rank(t.target) + 3) || KingDistance(t.pawn, bk) > 2 ||
        !child.BlackKingMustRecede<false>())
        return;
    score.coarse -= 3;
    if (node.m_arBoard[move.from] != WQ) return;
    if (Rank(bk) < 7 && child.WhiteQueenAttacksUndefendedBlackPawnOnHorizLine((char)move.to, (char)(Rank(bk) + 1)) &&
        child.CanWhiteCaptureWithCheckAfterAnyBlackResponse(-1, false))
        score.coarse -= 3;
    const int above = t.pawn + 8;
    if (t.target >= 8 || !IsBlackPawnCode(child.m_arBoard[above]) || !OpenLine(node, move.to, above)) return;
    if (Rank(above) < Rank(bk) && !PawnCovers(child, above) && BlackPawnsBelow(child, 16) < 2 &&
        BlackPawnsOnRank(child, 2) < 2) {
        score.coarse -= 3;
        if (node.CanWhiteCaptureSafely<false>((char)File(t.pawn), (char)Rank(t.pawn))) score.coarse -= 2;
    }
}

// Whether a black pawn on its second rank stays safe: a pawn covers its promotion square, or
// the white king is far and White does not hold that square.
bool SecondRankPawnSafe(const TChessboard& child)
{
    for (int sq = 8; sq < 16; ++sq) {
        if (!IsBlackPawnCode(child.m_arBoard[sq])) continue;
        if (PawnCovers(child, sq - 8)) return true;
        if (KingDistance(child.WhiteKingSquare(), sq) < 3) continue;
        TLiftedByte lifted(child, sq);
        if (!child.IsSquareAttackedByWhite_DontUsePositions<true>((char)File(sq - 8), 0)) return true;
    }
    return false;
}

}  // namespace

EQueenEndingCheck ScoreQueenEndingChecks(const TWhiteCriteriaContext& context, const TChessboard& child,
                                         const TMove& move, int checker, TWhiteMoveScore& score)
{
    const TWhiteOrderingFacts& facts = context.facts;
    if (!facts.QueenWithoutPawns()) return EQueenEndingCheck::NoTarget;
    const TPawnTarget t = PawnTargetOf(context.node, facts);
    const bool won = t.target >= 0 && t.undefended && ScoreCheckWinningThePawn(context, child, move, checker, t, score);
    if (t.target >= 0) ScoreCheckAgainstPawnBeforeKing(context, child, move, t, score);
    if (child.BlackKingMustLeaveHisAdvancedPawns() && !SecondRankPawnSafe(child)) score.coarse -= 3;
    if (!facts.QueenFacts().optimal &&
        child.BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, false, false, 0, false>())
        score.coarse -= child.BlackKingMustRecede<false>() ? 4 : 3;
    return won ? EQueenEndingCheck::PawnWon : t.target >= 0 ? EQueenEndingCheck::Target : EQueenEndingCheck::NoTarget;
}

namespace {


// Black's undefended minor piece, the bishop driven to the edge, and the bishop's reach.
void ScoreMinorPiece(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                     unsigned char b1, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int m = facts.BlackMinorFigure();
    if (m >= 64) return;
    const bool bishop = node.m_arBoard[m] == BB;
    if (!AttackedByBlack(node, m)) {
        if (move.to == m) {
            score.coarse -= 7;
        } else {
            const int q = WhiteQueenOf(child);
            bool hits = false;
            if (q >= 0) {
                const unsigned char piece = child.m_arBoard[q];
                // In a double check the checker byte names no square: the queen is one of the
                // two checkers when its line to the black king is open.
                const unsigned char checker = child.m_chBlackKingChecker;
                const bool queenChecks =
                    checker == q || (checker == 64 && OpenLine(child, q, child.BlackKingSquare()));
                hits = (score.check && queenChecks && board_lines::Aligned(q, m)) ||
                       (score.check && AttackedByWhite(child, m)) ||
                       ((piece == WQ || piece == WR || piece == WB) &&
                        child.DoesItPinUndefendedBlackPiece_Internal<false, true>((char)q));
            }
            if (hits && !BlackCouldCapture(child, q) && !child.CanBlackSave((char)File(m), (char)Rank(m)))
                score.coarse -= 5;
        }
    }
    if (bishop && KingDistance(node.WhiteKingSquare(), node.BlackKingSquare()) <= 3 && node.m_nPliesLeft >= 19 &&
        child.IsBlackKingForcedToMoveToEdge<4, true>())
        score.fine -= 2;
    const TQueenTypeFacts& q = facts.QueenFacts();
    if (bishop && q.loneBishop >= 8 && node.m_nPliesLeft >= 17 && move.to != m && b1 < 5) {
        const unsigned char d0 = facts.KingApproach(), d1 = WhiteKingApproach(child, node.m_nPliesLeft);
        if (!(d1 < d0 && KingApproachNearMode(node, facts))) score.fine += 18;
    }
}

// The room the black king keeps after the move; a pawn move far from the king is left alone.
void ScoreKingRoom(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                   unsigned char b1, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const TQueenTypeFacts& q = facts.QueenFacts();
    const unsigned char* c = node.m_arPieceCount;
    const int bk = node.BlackKingSquare(), to = move.to;
    const unsigned char piece = node.m_arBoard[move.from], taken = node.m_arBoard[to];
    if (node.m_nPliesLeft < 17 || q.defendedRank1Pawn < 64 || facts.KingApproach() >= 32 || (taken && !IsBlackPawnCode(taken)))
        return;
    if (piece == WP && KingDistance(to, bk) > 2) return;
    int e = BlackKingArea(child) - q.area;
    if (!c[B::PC_WP]) e = score.gain > 0 && score.check ? std::min(e, 0) : e / 2;
    const bool freeHand = facts.AdvantageousCapture() ||
                          ((facts.KingApproach() >= 5 && !q.loneBishopMade && !facts.PromotionSure())) ||
                          KingApproachNearMode(node, facts);
    const bool fine = freeHand || (b1 < q.loneBishop && e < 0) ||
                      (e > 0 && c[B::PC_WQ] && child.GetFreeAroundBlackKing(nullptr) < node.GetFreeAroundBlackKing(nullptr) &&
                       child.BlackKingMustRecede<true>());
    (fine ? score.fine : score.coarse) += e;

    if (!c[B::PC_WP] && piece == WQ) {
        // The queen onto a free line to the promotion square of Black's single second-rank pawn,
        // alone on its rank where Black cannot take it.
        const int first = FirstBlackPawnOf(node);
        if (Rank(bk) >= 3 && Rank(to) >= 2 && first >= 0 && Rank(first) == 1 &&
            node.BlackPawnsInFirstHalfOfChessboard() == 1 && OpenLine(node, to, first - 8) &&
            !BlackCouldCapture(child, to)) {
            int onRank = 0;
            for (int f = 0; f < 8; ++f) onRank += node.m_arBoard[Rank(to) * 8 + f] != 0;
            if (onRank == 1) score.coarse -= 3;
        }
    } else if (c[B::PC_WP]) {
        // No square around the black king left to it.
        const int cbk = child.BlackKingSquare(), kf = File(cbk), kr = Rank(cbk);
        TLiftedByte lifted(child, cbk);
        bool any = false;
        for (int df = kf >= 2 ? -1 : 0; df <= (kf < 6 ? 1 : 0) && !any; ++df)
            for (int dr = kr >= 2 ? -1 : 0; dr <= (kr < 6 ? 1 : 0) && !any; ++dr) {
                if (!df && !dr) continue;
                const int s = Sq(kf + df, kr + dr);
                any = !(child.m_arBoard[s] & BLACK) && !AttackedByWhite(child, s);
            }
        if (!any) score.fine -= 1;
    }
}

// Without white pawns: the queen that holds the pawns from its square, or goes there.
void ScoreHoldingQueen(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                       TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const unsigned char piece = node.m_arBoard[move.from];
    const int from = move.from, to = move.to, bk = node.BlackKingSquare(), wk = node.WhiteKingSquare();
    if (context.facts.QueenFacts().optimal) {
        if (piece == WK && node.m_bWhiteFigureSquaresValid) {
            const int queen = node.m_arWhiteFigureSquares[B::WFS_QUEEN];
            if (queen < 64 && KingDistance(queen, to) < KingDistance(queen, from)) score.fine -= 2;
            return;
        }
        if (piece != WQ) return;
        if (!score.check) {
            score.coarse += 1;
            return;
        }
        int s = -1;
        if (Rank(from) == 0 && IsBlackPawnCode(child.m_arBoard[from + 8])) s = from + 8;
        else if (Rank(from) == 1 && File(from) > 0 && IsBlackPawnCode(node.m_arBoard[from - 1])) s = from - 1;
        else if (Rank(from) == 1 && File(from) < 7 && IsBlackPawnCode(node.m_arBoard[from + 1])) s = from + 1;
        const int cwk = child.WhiteKingSquare();
        if (s < 0 || KingDistance(child.BlackKingSquare(), cwk) != 2 || PawnCovers(node, to)) {
            score.coarse += 1;
        } else if (KingDistance(cwk, s) <= 2 && child.BlackKingMustGoAwayFromWhenChecked((char)s)) {
            score.coarse -= KingDistance(to, bk) == 1 && KingDistance(to, wk) == 1 ? 2 : 1;
        } else if (bk == to - 16 && Rank(s) == Rank(bk) && std::abs(File(s) - File(bk)) == 1) {
            score.coarse -= 2;
        } else if (Rank(to) != 0) {
            score.coarse += 1;
        } else {
            const bool opposition = (File(wk) == File(bk) && std::abs(Rank(wk) - Rank(bk)) == 2) ||
                                    (Rank(wk) == Rank(bk) && std::abs(File(wk) - File(bk)) == 2);
            score.coarse += opposition && BlackPawnsOnRank(node, 1) >= 2 && !child.CanBlackKingGoSouth<false>() ? -2 : 1;
        }
        return;
    }
    if (piece != WQ || !child.IsWhiteQueenPosOptimalInWQPosType()) return;
    if (Rank(to) == 0) {
        score.fine -= 6;
    } else if (KingDistance(wk, bk) != 2 && node.m_arPieceCount[B::PC_WQ]) {
        if (AnyWhiteQueen(node, [&](int queen) { return node.WhiteQueenPinsBlackPawnBeforePromo<true>((char)queen); }))
            score.fine -= 6;
        else
            score.coarse -= 4;
    } else {
        score.coarse -= 4;
    }
}

}  // namespace

void ScoreQueenType(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                    TWhiteMoveScore& score)
{
    if (context.facts.QueenType() <= 0) return;
    const TChessboard& node = context.node;
    if (node.m_arBoard[move.from] == WQ) ScoreQueenMove(context, child, move, score);
    const unsigned char b1 = BishopApproach(node, child, move, context.facts);
    ScoreMinorPiece(context, child, move, b1, score);
    ScoreKingRoom(context, child, move, b1, score);
    if (!node.m_arPieceCount[B::PC_WP]) ScoreHoldingQueen(context, child, move, score);
}
