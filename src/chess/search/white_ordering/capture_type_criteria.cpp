// White's criteria when Black has king and pawns only and White must win them: the queen
// beside Black's defended pawn on its second rank, the queen's hold on the square in front of
// the advanced pawn, the weaknesses of Black's pawns after the move, a white figure left en
// prise, the sweeping rook's king capture, the king beside blocked pawns and the queen's first
// rank.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

using namespace white_criteria;

namespace {

using B = TChessboard;

// Whether the piece on `from` of `b` attacks `target`, pinned pieces and the king counted.
bool PieceAttacks(const TChessboard& b, int from, int target)
{
    return b.IsSquareAttackedBy<B::INCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED, B::EXCL_BATTERIES>(
        (unsigned char)target, (unsigned char)from);
}

bool OnSideFile(int sq)
{
    const int f = File(sq);
    return f == 0 || f == 2 || f == 5 || f == 7;
}

// The queen beside Black's defended pawn `q` on its second rank: nearer the black king, and
// where the king has no flight beside the pawn.
void ScoreQueenBesideSecondRankPawn(const TChessboard& node, const TChessboard& child, const TMove& move, int q,
                                    TWhiteMoveScore& score)
{
    const int d = move.to, k = node.BlackKingSquare();
    score.fine += KingDistance(d, k) - 1;
    if (Rank(k) == Rank(q) && std::abs(k - q) == 1) {
        if (d == k + 16 && !node.m_arBoard[k + 8] &&
            (g_arDistFromEdge64[q] == 0 || !node.IsSquareAvailableForWhiteQueen((char)(2 * q - k))))
            score.fine -= 3;
        return;
    }
    const int cbk = child.BlackKingSquare();
    for (const int side : {-1, +1}) {
        if ((side < 0 && File(q) == 0) || (side > 0 && File(q) == 7)) continue;
        const int s = q + side;
        if ((child.m_arBoard[s] & BLACK) || KingDistance(cbk, s) != 1) continue;
        bool attacked;
        if (score.check) {
            TLiftedByte lifted(child, cbk);
            attacked = child.IsSquareAttackedByWhite_DontUsePositions<true>((char)File(s), (char)Rank(s));
        } else {
            attacked = AttackedByWhite(child, s);
        }
        if (!attacked) return;
    }
    score.coarse -= 2;
}

}  // namespace

void ScoreCaptureBlackPawnsType(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                                TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    if (facts.CaptureBlackPawnsType() <= 0) return;
    const TCaptureTypeData& data = facts.CaptureTypeData();
    const TQueenTypeFacts& q = facts.QueenFacts();
    const bool alone = facts.QueenWithoutPawns();
    const int o = move.from, d = move.to;
    const unsigned char piece = node.m_arBoard[o];
    const int pawn = q.pawn < 64 ? q.pawn : -1, t = pawn >= 0 ? pawn - 8 : -1;
    const bool undefended = pawn >= 0 && q.unattacked;

    // The queen beside Black's defended pawn on its second rank.
    const int second = data.secondRankTarget < 64 ? data.secondRankTarget : -1;
    if (piece == WQ && second >= 0 && alone && !node.m_arBoard[second - 8])
        ScoreQueenBesideSecondRankPawn(node, child, move, second, score);

    // The queen holding the square in front of the undefended pawn on its second rank.
    bool held = false;
    if (alone && undefended) {
        if (Rank(o) == 0 && OnSideFile(o) && piece == WQ && IsBlackPawnCode(node.m_arBoard[o + 8])) return;
        held = Rank(pawn) == 1 && !score.check && d != pawn && d != t && score.gain == 0 && o != t &&
               KingDistance(node.WhiteKingSquare(), t) >= 3 && PieceAttacks(node, o, t) && PieceAttacks(child, d, t);
        if (held) score.fine += 2;
    }
    // The two sorters add their changes to signed bytes; they are handed bytes that start at 0
    // and their changes are added to the wide scores, which a byte would cut (TWhiteMoveScore).
    signed char coarse = 0, fine = 0;
    if (!held && second < 0 && !score.promotionStop) {
        const TMoveList& quick = facts.QuickCaptures();
        bool sure[64];
        std::copy(std::begin(data.sureCapture), std::end(data.sureCapture), sure);
        node.SortWhiteMoves_CaptureBlackPawnsPosType(
            const_cast<TChessboard*>(&child), coarse, fine, move, facts.FreeBlackPawns(),
            facts.BlackPawnsHeldByOneFigure(), data.listed, data.advanced, data.attackers, data.attacked,
            data.capturable, data.nearDistance, data.anyDistance, data.lowAttacked, data.lowCapturable,
            data.unprotectable, data.twoPawnsFile != 0, data.figuresTakeCare, sure, true,
            alone && undefended ? (char)pawn : (char)-1, !quick.count ? 0 : quick.Contains(move) ? 2 : 1);
    }
    if (data.twoPawnsFile)
        node.SortWhiteMoves_CaptureTwoAdvancedBlackPawnsWithRookPosType(const_cast<TChessboard*>(&child), coarse, fine,
                                                                        data.twoPawnsFile, move);
    score.coarse += coarse;
    score.fine += fine;

    // A white figure left where Black can take it.
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char p = child.m_arBoard[sq];
        if ((p == WB || p == WR || p == WQ || p == WN) && BlackCouldCapture(child, sq)) {
            score.coarse += 5;
            break;
        }
    }

    // The sweeping rook: the king's capture between two black pawns of a file that Black
    // no longer covers. The bounds on the target keep the squares below and above it on the
    // board: a black pawn never stands on the first or the last rank, so they change no
    // answer, and without them a target on an edge rank would read outside the board.
    // Black pawns of either kind: a pawn held by the no-advance mark stands on its file as the
    // plain one does.
    if ((node.m_nSpecialHeuristics & B::SH_SWEEPINGWHITEROOK) && piece == WK && IsBlackPawnCode(node.m_arBoard[d]) &&
        node.m_arPieceCount[B::PC_WR] && d >= 8 && d < 56 && IsBlackPawnCode(node.m_arBoard[d - 8]) &&
        IsBlackPawnCode(node.m_arBoard[d + 8]) && !AttackedByBlack(child, d - 8) && !AttackedByBlack(child, d + 8))
        score.coarse += 3;

    // The king sideways beside blocked pawns: the file beyond already White's.
    const int s = File(d) - File(o);
    if (piece == WK && Rank(d) >= 2 && !node.m_arBoard[d] && s) {
        const int g = File(d) + s;
        if (g >= 0 && g < 8 && IsBlackPawnCode(child.m_arBoard[(Rank(d) - 1) * 8 + g])) {
            const int beside = Rank(d) * 8 + File(o);
            if (IsBlackPawnCode(child.m_arBoard[beside]) && !AttackedByBlack(node, beside) &&
                child.AreSquaresAttackedByWhiteAndNotByBlack<true>((char)g, 0, (char)g, (char)(Rank(d) - 2)))
                score.coarse += 1;
        }
    }

    // The queen's first rank in front of the pawn on its second rank.
    if (alone && t >= 0 && Rank(t) == 0 && !node.m_arBoard[t] && !score.check && !AttackedByBlack(child, t) &&
        Rank(d) == 0 && !BlackCouldCapture(child, d) && (d == t || child.BlackKingMustRecede<true>()) &&
        !(Rank(o) == 0 && node.BlackKingMustRecede<true>()))
        score.coarse -= 1;
}
