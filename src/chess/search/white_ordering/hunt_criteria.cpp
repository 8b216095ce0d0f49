// The criteria of White's ordering that go after single black pieces: the undefended pawns
// that block White's free pawns, Black's lone figure, the knight the root's hunt found, the
// black king's way off the edge against two white figures, and the checker next to the king;
// and the quicker wins that short look-aheads find.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

using B = TChessboard;
using namespace white_criteria;

void ScoreHunts(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int bk = node.BlackKingSquare();

    // 1. Blocking pawns White can now take safely, on the edge first.
    if (facts.BlockerHunt()) {
        const TCustomSetOfSquares<23>& blocking = facts.BlockingPawns();
        bool any = false;
        for (int i = 0; i < blocking.Size(); ++i) {
            const int sq = blocking[i];
            if (!child.CanWhiteCaptureSafely<true>((char)File(sq), (char)Rank(sq))) continue;
            if (!g_arDistFromEdge64[sq]) {
                score.coarse -= 2;
                score.fine -= 2;
                any = false;
                break;
            }
            any = true;
        }
        if (any) {
            score.coarse -= 1;
            score.fine -= 1;
        }
    }

    // 2. Black's lone figure: attacked for good, or pinned to its king's line.
    const unsigned char lone = facts.LoneFigure();
    if (score.gain == 0 && score.risk == 0 && lone < 64 && child.m_arBoard[lone] == node.m_arBoard[lone]) {
        const int effect = facts.LoneFigureAttacked() ? 1 : 7;
        bool attacked;
        {
            TLiftedByte lifted(child, child.BlackKingSquare());
            attacked = AttackedByWhite(child, lone);
        }
        if (attacked && !AttackedByBlack(child, lone)) {
            score.coarse -= effect;
        } else if (!score.check && KingDistance(lone, bk) >= 3) {
            TLiftedByte lifted(child, lone);
            if (AttackedByWhite(child, bk)) score.coarse -= effect;
        }
    }

    // 3. The move that wins the knight, as the root's hunt found it.
    if (!context.knightHunt.IsNull() && move == context.knightHunt) score.coarse -= 7;

    // 4. Two white figures against the pawns: keep the king on its edge.
    const unsigned char* c = node.m_arPieceCount;
    if (facts.WhiteFigures() == 2 && !c[B::PC_WP] && facts.BlackFigures() == 0) {
        const int edge = g_arDistFromEdge64[bk];
        if (edge <= 1) {
            const bool escapes = edge == 0 ? child.CanBlackKingEscapeFromEdge() : child.CanBlackKingEscapeFromSubEdge();
            score.coarse += escapes ? 2 : -2;
        }
    }

    // 5. Taking the rook or queen that checks from beside the black king.
    const unsigned char checker = node.m_chWhiteKingChecker;
    if (checker < 64 && move.to == checker && KingDistance(checker, bk) == 1) {
        const unsigned char taken = node.m_arBoard[checker];
        const unsigned char mover = node.m_arBoard[move.from];
        if ((taken == BR || taken == BQ) && (mover == WR || mover == WQ)) {
            // The corner of the move's rectangle on the capturing piece's file: held by White,
            // the capture is worth what it brings the king towards the edge.
            const int corner = Rank(move.to) * 8 + File(move.from);
            if (corner != move.from && AttackedByWhite(node, corner)) {
                const int closer = g_arDistFromEdge64[bk] - g_arDistFromEdge64[checker];
                score.fine -= closer;
                if (mover == WQ) score.coarse -= closer;
            } else {
                score.coarse -= s_arFigureValues[taken & PT_MASK];
            }
        }
    }
}

void ScoreQuickerWins(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                      TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    // 1-2. A safe promotion in reach; a figure won (what it wins against what it risks).
    if (facts.SafePromotions().Contains(move)) score.coarse -= 5;
    if (facts.FigureCaptures().Contains(move)) score.coarse = (signed char)(score.coarse + score.gain - score.risk - 9);

    // 5. A capture after whatever Black answers.
    if ((node.m_byFlags & 3) || facts.AdvantageousCapture() || node.m_pProblem->m_bBruteForcePass ||
        move.PromotionType() == PT_QUEEN)
        return;
    const signed char edge = (signed char)g_arDistFromEdge64[node.BlackKingSquare()];
    const TChessboard* parent = node.m_pParent;
    const bool queenJustPromoted = parent && parent->m_lastMove.PromotionType() == PT_QUEEN;
    const int plies = queenJustPromoted ? facts.QuickerCaptureFirst() : 1;
    if (!child.LookForQuickerCaptureAfterAnyBlackResponse<0, 3, true>((unsigned char)plies, 2, edge)) return;
    const unsigned char* c = child.m_arPieceCount;
    const int left = c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN];
    score.coarse -= queenJustPromoted || left == 1 ? 4 : 2;
}
