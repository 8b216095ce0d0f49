// The general tests of White's criteria after the piece branches: the white king's path under
// one-colour play, a pawn move that risks material, the black bishop's colour, the pair of
// passed black pawns, the leading pawn on the seventh rank and the leading pawn attacked.
#include <algorithm>
#include <cstdlib>

#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

using namespace white_criteria;

namespace {

using B = TChessboard;

// Whether a black pawn stands on the file on some rank from `from` up to rank index 6.
bool BlackPawnFrom(const TChessboard& b, int file, int from)
{
    for (int r = std::max(from, 0); r <= 6; ++r)
        if (IsBlackPawnCode(b.m_arBoard[r * 8 + file])) return true;
    return false;
}

// The white king's path in one-colour play, for the moves of the other pieces.
void ScoreKingPathInOneColourPlay(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                                  TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    if (node.m_arBoard[move.from] == WK || score.gain != 0 || !(node.m_byFlags & 3)) return;
    const unsigned char d0 = facts.KingApproach();
    if (!KingApproachNearMode(node, facts) || facts.SafeCaptureInOneColourPlay()) return;
    const unsigned char d1 = WhiteKingApproach(child, node.m_nPliesLeft);
    const int t = d0 == 255 && d1 == 255 ? 0 : d1 == 255 ? 6 : d0 == 255 ? -6 : d1 - d0;
    score.fine += 2 * t;
    const TCustomSetOfSquares<23>& held = facts.BlackPawnsHeldByOneFigure();
    if (!(facts.FreeBlackPawn() < 64 && facts.CaptureBlackPawnsType() > 0 && held.Size() >= 2 &&
          !held.Contains(move.to)))
        score.coarse += t;
}

// The leading pawn on the seventh rank, and the leading pawn Black attacks.
void ScoreLeadingPawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                      TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int lead = facts.MostAdvancedWhitePawn();
    if (lead >= 64) return;
    const int from = move.from, to = move.to;
    unsigned char attackers[32];
    if (Rank(lead) == 6) {
        const int promotion = lead + 8;
        int n, p0;
        {
            TLiftedByte lifted(node, lead);
            n = node.IsSquareAttackedByBlack3<B::INCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS, B::EXCL_BATTERIES>(
                (char)File(promotion), (char)Rank(promotion), attackers);
            p0 = AttackedByWhite(node, promotion);
        }
        const bool inFront = (node.m_arBoard[promotion] & WHITE) && from == promotion;
        const int balance = score.balance > 0 ? std::max(score.balance, 5) : 0;
        if (n >= 1) {
            int p1;
            {
                TLiftedByte emptied(child, lead);
                p1 = AttackedByWhite(child, promotion);
            }
            score.coarse += p0 - p1;
            if (!AttackedByBlack(node, lead) && from != lead) {
                TLiftedByte lifted(child, lead);
                if (!AttackedByBlack(child, promotion) && (to == attackers[0] || AttackedByWhite(child, to)))
                    score.coarse -= 2;
            }
            if (inFront && score.check) score.coarse -= 1 + balance;
        } else if (inFront) {
            score.coarse -= 1;
            if (score.check) score.coarse -= 1 + balance;
        }
    }
    if (AttackedByBlack(node, lead) && !AttackedByWhite(node, lead) && node.m_arPieceCount[B::PC_WP] == 1 &&
        !LoneKing(node, facts)) {
        const int square = from == lead ? to : lead;
        if (AttackedByWhite(child, square)) score.coarse -= 3;
        if (!AttackedByBlack(child, square)) score.coarse -= from == lead ? 4 : 1;
    }
}

}  // namespace

void ScoreGeneralTests(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                       TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const unsigned char* c = node.m_arPieceCount;
    const unsigned char piece = node.m_arBoard[move.from];
    const int to = move.to;

    ScoreKingPathInOneColourPlay(context, child, move, score);

    // A pawn move that risks material while a lone minor piece cannot stop a free pawn.
    const int figures = facts.WhiteFigures();
    if (score.risk != 0 && piece == WP && c[B::PC_WP] >= 2 && !facts.PromotionSure() &&
        (figures == 0 || (figures == 1 && c[B::PC_WB] + c[B::PC_WN] == 1)) && child.WillWhiteHaveFreePawn<true>((char)to))
        score.coarse -= score.risk + 2;

    // The black bishop's colour, when the position analysis marked it.
    if (node.m_wState & 0x10) {
        const int bishop = FirstSquareOf(node, BB);
        if (bishop >= 0) {
            const bool same = ((File(to) + Rank(to)) & 1) == ((File(bishop) + Rank(bishop)) & 1);
            if (!same) {
                if (piece != WB) score.coarse -= 2;
            } else {
                score.coarse += piece == WP && !move.PromotionType() && to + 8 < 64 && node.m_arBoard[to + 8] ? 4 : 1;
            }
        }
    }

    // The pair of passed black pawns on files f and f + 1: a move onto those files in front of
    // both comes earlier.
    const unsigned char duo = node.GetThreadInfo().m_chBlackPawnDuoFile;
    if ((node.m_wState & 0x40) && duo < 7 && (File(to) == duo || File(to) == duo + 1) && Rank(to) < 7) {
        const int r0 = Rank(to) + (Rank(to) < 6 ? 1 : 0);
        const auto both = [&](int r) { return BlackPawnFrom(node, duo, r) && BlackPawnFrom(node, duo + 1, r); };
        if (r0 <= 6 && both(r0)) {
            const int of = File(move.from);
            if (of == duo || of == duo + 1) {
                const int r1 = Rank(move.from) + (Rank(move.from) != 7 ? 1 : 0);
                if (!both(r1)) score.fine -= 22;
            } else {
                score.fine -= 22;
            }
        }
    }

    ScoreLeadingPawn(context, child, move, score);
}
