// White's criteria on the white king's march to Black's undefended pawns and on the run of
// Black's free pawn after the move.
#include <algorithm>

#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

using namespace white_criteria;

namespace {

using B = TChessboard;

// The king's step measure to the pawn on `pawn` from `king`: the king distance, except that two
// counts as three when Black covers every square between them that holds no white piece.
int Steps(const TChessboard& node, int king, int pawn)
{
    const int d = KingDistance(king, pawn);
    if (d != 2) return d;
    TCustomSetOfSquares<23> between{};
    B::GetSquaresInBetween((unsigned char)king, (unsigned char)pawn, between);
    for (int i = 0; i < between.Size(); ++i) {
        const int q = between[i];
        if (!(node.m_arBoard[q] & WHITE) && !AttackedByBlack(node, q)) return 2;
    }
    return 3;
}

// The white king against undefended black pawns.
void ScoreKingAgainstUndefendedPawns(const TWhiteCriteriaContext& context, const TMove& move, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TKingPawnPaths& paths = context.facts.UndefendedPawnPaths();
    const int from = move.from, to = move.to;
    const auto blocking = [&](int pawn) { return paths.blocking.Contains((unsigned char)pawn); };
    // A capture: its own value, and nothing from the paths (both sums stay 0).
    const bool capture = node.m_arBoard[to] != 0;
    if (capture) score.coarse -= blocking(to) && paths.many ? 1 : 6;
    int u = 0, v = 0;
    const auto scoreSet = [&](const TCustomSetOfSquares<23>& set, bool setB) {
        bool any = false;
        for (int i = 0; i < set.Size(); ++i) {
            const int b = set[i];
            const bool light = blocking(b) && paths.many;
            const int change = Steps(node, to, b) - Steps(node, from, b);
            if (paths.first[b] >= 0) {
                any = true;
                if (to == paths.first[b]) u += light ? -2 : -4;
                else u += light ? change : 2 * change;
            }
            if (paths.second[b] >= 0) {
                any = true;
                if (to == paths.second[b]) u -= (setB ? blocking(b) : light) ? 1 : 2;
                else if (light) v += 2 * change;
                else u += change;
            }
        }
        return any;
    };
    if (!capture && !scoreSet(paths.b, true)) scoreSet(paths.a, false);
    score.coarse += u;
    score.fine += v;
    // Next to a black figure it was not next to.
    if (node.IsNearBlackFigure((char)File(to), (char)Rank(to)) >= 0 &&
        node.IsNearBlackFigure((char)File(from), (char)Rank(from)) == -1) {
        score.coarse -= 1;
        if (4 * u + v > 0) {
            score.coarse -= u;
            score.fine -= v;
        }
    }
}

// In the queen ending without white pawns, Black's free pawn close to promotion: a move after
// which the queen holds the pawn's path and cuts the far king off from it comes first.
void ScoreQueenHoldsFreePawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                             int pawn, TWhiteMoveScore& score)
{
    if (!context.facts.QueenWithoutPawns() || move.to == pawn || !child.m_arPieceCount[B::PC_WQ]) return;
    if (!AnyWhiteQueen(child, [&](int queen) { return child.WhiteQueenControlsMostAdvancedBlackPawnsPath((char)queen); }))
        return;
    if (KingDistance(child.BlackKingSquare(), pawn) >= 3 &&
        child.IsBlackKingCutOffFromInWhiteQueenPosType<true>((char)pawn))
        score.coarse -= score.gain > 0 ? 4 : 1;
}

// The run of Black's free pawn after the move: a move that lets it through comes later.
void ScoreFreePawnRun(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                      TWhiteMoveScore& score)
{
    const TWhiteOrderingFacts& facts = context.facts;
    const unsigned char before = facts.FreeBlackPawn();
    if (before < 64 && Rank(before) < 3) return ScoreQueenHoldsFreePawn(context, child, move, before, score);
    const unsigned char pawn = child.GetFreeBlackPawn();
    if (pawn >= 64) return;
    if (before < 64 && !facts.FiguresStopFreeBlackPawn() && Rank(pawn) >= Rank(before)) return;
    TMove moves[16];
    const int n = child.FindMoves4BlackByIndex<false>(pawn, moves);
    for (int i = 0; i < n; ++i) {
        const unsigned char type = moves[i].PromotionType();
        if (type && type != PT_QUEEN) continue;
        TChessboard local;
        TChessboard* next = child.MakeChildCopy(local);
        TMove made = moves[i];
        const signed char r = next->MakeBlackMove<0, false, false>(made, false);
        if (r < 0) {
            score.coarse += 8;
            return;
        }
        if (r == 0) continue;
        const int to = moves[i].to;
        if (type && !next->CouldWhiteCapture((char)File(to), (char)Rank(to))) {
            score.coarse += 3;
            return;
        }
        if (!type && !next->CanWhiteFiguresStopBlackPawn<false>((char)to)) {
            score.coarse += 2;
            return;
        }
    }
}

}  // namespace

void ScoreKingAndFreePawnRun(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                             TWhiteMoveScore& score)
{
    if (context.node.m_arBoard[move.from] == WK && context.facts.KingVsPawnsType())
        ScoreKingAgainstUndefendedPawns(context, move, score);
    ScoreFreePawnRun(context, child, move, score);
}
