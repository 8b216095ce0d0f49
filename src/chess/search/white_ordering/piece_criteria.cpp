// The criteria of White's ordering that look at the moving piece: rook and queen moves towards
// the black king and against the black knight, the leading pawn's safety, bishop, queen and
// knight moves, pawn moves and promotions, and the white king's approach.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/square_geometry.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

namespace {

using B = TChessboard;
using namespace white_criteria;

int Sign(int v) { return (v > 0) - (v < 0); }
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }


// Whether every square strictly between `a` and `b` (on one file or rank) is empty.
bool LineOpen(const TChessboard& b, int a, int to)
{
    const int df = Sign(File(to) - File(a)), dr = Sign(Rank(to) - Rank(a));
    for (int sq = a + df + 8 * dr; sq != to; sq += df + 8 * dr)
        if (b.m_arBoard[sq]) return false;
    return true;
}

// The black pieces on the eight squares around `square`.

// The capture-knight heuristic's target: the first black knight, while the heuristic hunts it.
int HuntedKnight(const TChessboard& node)
{
    if (!(node.m_nSpecialHeuristics & B::SH_CAPTUREKNIGHT) || !node.m_arPieceCount[B::PC_BN] ||
        node.GetThreadInfo().m_bCaptureKnightParam)
        return -1;
    return FirstSquareOf(node, BN);
}

// --- Rook and queen moves, the leading pawn --------------------------------------------------

// Returns whether the leading pawn was found exposed with the larger penalty.
bool ScoreLinePiecesAndLeadingPawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                                   TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int from = move.from, to = move.to;
    const unsigned char piece = node.m_arBoard[from];
    const int bk = node.BlackKingSquare();

    if (piece & PT_ROOK) {
        // The attack on the hunted knight; a capture or an open line to it leaves out the
        // approach to the king.
        bool approach = true;
        const int knight = HuntedKnight(node);
        if (knight >= 0 && !node.IsSquareAttackedByBlack<true>((char)File(knight), (char)Rank(knight))) {
            if (to == knight) {
                score.coarse -= 3;
                approach = false;
            } else if ((File(to) == File(knight) || Rank(to) == Rank(knight)) && LineOpen(node, to, knight)) {
                score.coarse -= score.check ? 2 : 1;
                approach = false;
            }
            const int df = File(knight) + 2 * Sign(File(knight) - File(bk));
            const int dr = Rank(knight) + 2 * Sign(Rank(knight) - Rank(bk));
            const int rook = node.m_bWhiteFigureSquaresValid && node.m_arWhiteFigureSquares[B::WFS_ROOK] < 64
                                 ? node.m_arWhiteFigureSquares[B::WFS_ROOK]
                                 : FirstSquareOf(node, WR);
            if (OnBoard(df, dr) && rook >= 0 && (File(rook) == df || Rank(rook) == dr) && to == dr * 8 + df)
                score.coarse -= 1;
        }
        // The approach to the black king, in file and rank steps.
        if (approach && !facts.PromotionSure() && facts.CaptureBlackPawnsType() <= 0 && !facts.ReductionCheck()) {
            int d = (std::abs(Rank(bk) - Rank(from)) - std::abs(Rank(bk) - Rank(to))) +
                    (std::abs(File(bk) - File(from)) - std::abs(File(bk) - File(to)));
            // The rook checks from its destination also in a double check (checker byte 64): a
            // rook move can uncover only one line, so the rook is one of the two checkers.
            const bool rookChecks = child.m_chBlackKingChecker == to || child.m_chBlackKingChecker == 64;
            if (piece == WR && (facts.FreeBlackPawn() >= 64 ||
                                (rookChecks && child.GetFreeAroundBlackKing(nullptr) <= 1)))
                d += Sign(d) * std::min(std::abs(d), 4);
            score.fine -= d;
        }
        // A figure that stands in the way of a free pawn while Black threatens a figure.
        if (score.gain == 0 && facts.ThreatBefore() > 0 && facts.PromotionSure()) {
            if (KingDistance(to, bk) <= 2 && !AttackedByWhite(child, to)) {
                score.fine += 1;
            } else {
                for (int r = Rank(to) - 1; r >= 1; --r) {
                    const int sq = r * 8 + File(to);
                    if (!node.m_arBoard[sq]) continue;
                    if (node.m_arBoard[sq] == WP && node.IsWhitePawnFree((unsigned char)File(sq), (unsigned char)r))
                        score.fine += 1;
                    break;
                }
            }
        }
    }

    // The leading pawn.
    const unsigned char lead = facts.MostAdvancedWhitePawn();
    if (!node.m_arPieceCount[B::PC_WP] || lead >= 64) return false;
    bool exposedTwo = false;
    // Exposed when White must promote.
    if (node.m_wState & 0x8) {
        const int pawn = from == lead ? to : lead;
        if (!child.WhitePawnAttacks((char)File(pawn), (char)Rank(pawn))) {
            bool exposed;
            if (child.m_nPliesLeft > 2) {
                exposed = child.CanCaptureWhitePiece((char)pawn, 3);
            } else if (KingDistance(bk, pawn) == 1 && !AttackedByWhite(child, pawn)) {
                exposed = true;
            } else if (score.check) {
                exposed = false;
            } else {
                unsigned char attackers[16];
                exposed = child.IsSquareAttackedByBlack3<B::EXCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH,
                                                         B::EXCL_BATTERIES>((char)File(pawn), (char)Rank(pawn),
                                                                            attackers) > 0;
            }
            if (exposed) {
                if (node.WhiteHaveMoreThanOnePromotablePawn((char)lead)) {
                    score.coarse += 1;
                } else {
                    score.coarse += 2;
                    exposedTwo = true;
                }
            }
        }
    }
    // A piece that frees the pawn's way, while no quick win of a pawn or a figure is in
    // sight.
    if (from == lead + 8 && g_arDistFromEdge64[bk] >= 2 &&
        !(Rank(lead) <= 1 && score.gain == 0 && to == lead + 16) &&
        !node.CanWhitePawnCapture<true, true>(lead) && !BlackCouldCapture(child, to) &&
        !BlackCouldCapture(child, lead) && !facts.ProbeMoves().count && !facts.FigureCaptures().count)
        score.fine -= 2;
    return exposedTwo;
}

// --- Bishops, queens and knights ---------------------------------------------------------------

void ScoreBishopOrQueen(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                        TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int from = move.from, to = move.to;
    const unsigned char piece = node.m_arBoard[from];
    const int bk = node.BlackKingSquare();

    // The hunted knight: captured, or watched from three squares away on its line.
    const int knight = HuntedKnight(node);
    if (knight >= 0 && g_arDistFromEdge64[bk] >= 2) {
        const auto threeAway = [knight](int sq) {
            return (File(sq) == File(knight) && std::abs(Rank(sq) - Rank(knight)) == 3) ||
                   (Rank(sq) == Rank(knight) && std::abs(File(sq) - File(knight)) == 3);
        };
        const auto weight = [](int sq) {
            return (g_arDistanceFromEdge[File(sq)] + g_arDistanceFromEdge[Rank(sq)]) / 2 + 1;
        };
        if (to == knight) {
            score.coarse -= 2;
        } else {
            if (threeAway(to)) {
                score.fine -= weight(to);
                if (score.risk > score.gain && !node.BlackPawnAttacks((char)File(to), (char)Rank(to)))
                    score.coarse -= score.balance;
            }
            if (threeAway(from)) score.fine += weight(from);
        }
        return;
    }
    // Off the diagonal of a king on the rim.
    const bool onDiagonal = std::abs(File(from) - File(bk)) == std::abs(Rank(from) - Rank(bk));
    if (g_arDistFromEdge64[bk] == 0 && onDiagonal) {
        if (std::abs(File(to) - File(bk)) == std::abs(Rank(to) - Rank(bk))) {
            score.coarse += 1;
        } else {
            const bool corner = !g_arDistanceFromEdge[File(bk)] && !g_arDistanceFromEdge[Rank(bk)];
            score.coarse += corner ? 5 : 3;
        }
        return;
    }
    // The centre and the squares the piece reaches.
    const int centre = std::max(g_arDistanceToCenter[File(to)], g_arDistanceToCenter[Rank(to)]) -
                       std::max(g_arDistanceToCenter[File(from)], g_arDistanceToCenter[Rank(from)]);
    const int mobility = child.FreeAroundWhiteBishop((unsigned char)to) - node.FreeAroundWhiteBishop((unsigned char)from);
    int t = (signed char)(centre - (mobility >= 0 ? mobility / 2 : -((-mobility + 1) / 2)));
    if (facts.KingVsPawnsType()) t /= 2;
    if (facts.QueenWithoutPawns()) {
        if (std::abs(t) >= 6) t = 4 * Sign(t);
        if (score.gain == 0 && t < 0 && !score.check && child.m_arBoard[to] == WQ &&
            node.BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, true, false, 0, false>())
            return;
    }
    if ((piece & PT_MASK) == PT_QUEEN) {
        score.fine += t / 2;
        return;
    }
    score.fine += t;
    // A bishop freed from the edge or brought to the king's neighbourhood.
    if (!node.BishopAttacksNeighborhood<3>((char)from, (char)bk) && !node.CanBishopMoveOutsideEdge<false, false>((char)from) &&
        (child.BishopAttacksNeighborhood<3>((char)to, (char)bk) || child.CanBishopMoveOutsideEdge<false, false>((char)to)) &&
        !BlackCouldCapture(child, to))
        score.coarse -= 1;
}

void ScoreKnight(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                 TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int from = move.from, to = move.to;
    const int bk = node.BlackKingSquare();
    const unsigned char* c = node.m_arPieceCount;
    const bool heavy = c[B::PC_WQ] || c[B::PC_WR];
    const TCustomSetOfSquares<23>& free = facts.FreeBlackPawns();
    const TCustomSetOfSquares<23>& held = facts.BlackPawnsHeldByOneFigure();
    const bool pawnSets = free.Size() || held.Size();

    // The approach to the black king.
    int a = KingDistance(bk, from) - KingDistance(bk, to);
    if (!(score.gain > 0 && free.Contains((unsigned char)to))) a = (signed char)(a * (heavy ? 8 : 7));
    const bool directionOnly =
        child.m_arPieceCount[B::PC_BR] || child.m_arPieceCount[B::PC_BQ] || (pawnSets && !heavy) ||
        (from == facts.ThreatenedWhiteFigure() && child.GetMostValuableCapturableWhiteFigure<false, true>(nullptr) < 0);
    score.fine -= directionOnly ? Sign(a) : a;

    // The knight against Black's pawns.
    if (heavy) return;
    const unsigned char pawn = facts.FreeBlackPawn();
    if (pawn < 64 || pawnSets)
        score.fine += 3 * ((int)node.IsWhiteKnightLocatedProperlyToDealWithBlackPawns((char)from, (char)pawn, free, held) -
                           (int)child.IsWhiteKnightLocatedProperlyToDealWithBlackPawns((char)to, (char)pawn, free, held));
    if (facts.FarFreePawnRace() && KingDistance(from, pawn) >= 4)
        score.coarse += KingDistance(to, pawn) - KingDistance(from, pawn);
}

// --- Pawn moves --------------------------------------------------------------------------------

void ScorePawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
               TWhiteMoveScore& score, bool leadExposed)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int from = move.from, to = move.to;
    const int bk = node.BlackKingSquare();
    if (score.risk != 0 || (leadExposed && from == facts.MostAdvancedWhitePawn())) return;

    // Promotions.
    if (Rank(from) == 6) {
        if (move.PromotionType() != PT_QUEEN) {
            score.coarse -= 3;
            return;
        }
        score.coarse -= 8;
        if (node.m_nPliesLeft > (node.m_byMode == 2 ? 13 : 5) &&
            child.LookForQuickerCaptureAfterAnyBlackResponse<0, 3, true>(5, 2, (signed char)g_arDistFromEdge64[bk]))
            score.coarse -= 1;
        return;
    }
    // Other pawn moves, when the pawn can still promote in the moves left.
    if ((node.m_nPliesLeft + 1) / 2 < 7 - Rank(from)) return;
    const bool free = child.IsWhitePawnFree((unsigned char)File(from), (unsigned char)Rank(from),
                                            (unsigned char)File(to), (unsigned char)Rank(to));
    const bool race = facts.FarFreePawnRace();
    if (free) {
        // A free pawn, weighed by the black king's distance to its promotion square.
        const int b = (node.m_wState & 0x10) || race ? 2 : 5;
        const int k = std::max(7 - Rank(bk), std::abs(File(bk) - File(to)));
        const int p = 7 - Rank(from);
        int cc = -b, ff;
        if (p >= k) {
            ff = 6 - Rank(to);
        } else {
            ff = (k - p == 1 ? 5 : 4) - Rank(to);
            if (k - p == 1 && from == facts.MostAdvancedWhitePawn() &&
                !node.IsThereEquallyAdvancedFreeWhitePawnFurtherFromBlackKing((char)from))
                cc = -b - 1;
        }
        if (!race) {
            bool otherFree = false;
            for (int sq = (Rank(from) + 1) * 8; sq < 64 && !otherFree; ++sq)
                otherFree = node.m_arBoard[sq] == WP &&
                            node.IsWhitePawnFree((unsigned char)File(sq), (unsigned char)Rank(sq));
            if (!otherFree) cc -= node.CanPawnGoToPromoAndPreventPromo((char)from, (char)to) ? 1 : 0;
        }
        if (facts.AdvantageousCapture() && Rank(to) < 5) {
            score.fine += (signed char)(4 * cc + ff) / 4;
        } else {
            score.coarse += cc;
            score.fine += ff;
        }
    } else {
        // A pawn that is not free.
        score.coarse -= (node.m_wState & 0x10) || Rank(to) < 4 ? 1 : 2;
    }
    // The double step is preferred; in the capture type the king must be nearer.
    if (Rank(from) == 1 && Rank(to) == 2 && File(from) == File(to)) score.fine += free ? 2 : 1;
    if (facts.CaptureBlackPawnsType() > 0) {
        const int w = KingDistance(node.WhiteKingSquare(), to), k = KingDistance(bk, to);
        if (w < k || (w == 1 && k == 1)) score.fine -= 6;
    }
}

// --- King moves --------------------------------------------------------------------------------

// The white king checked by a black rook: taking it, or stepping where it cannot check again.
void ScoreKingAgainstRookCheck(const TChessboard& node, const TChessboard& child, const TMove& move,
                               TWhiteMoveScore& score)
{
    const unsigned char checker = node.m_chWhiteKingChecker;
    if (checker >= 64 || node.m_arBoard[checker] != BR || node.m_arPieceCount[B::PC_BQ] ||
        node.m_arPieceCount[B::PC_BB] || node.m_arPieceCount[B::PC_BN])
        return;
    if (move.to == checker) {
        score.fine -= 1;
    } else if (!score.check) {
        const int again = child.CanBlackRookCheckAgain((char)File(checker), (char)Rank(checker), (char)File(move.to),
                                                       (char)Rank(move.to));
        if (again == 2) score.fine += 1;
        else if (again == 0) score.fine -= 3;
    } else {
        score.coarse -= 1;
    }
}

// The lone white rook against Black's pawns (a doubled file and another pawn it can reach): the
// king keeps below the black king, outside the files between the two pawns, away from the black
// king's file, and takes on the two files. True when the type holds: the king's other criteria
// are left out then.
bool ScoreKingInRookAgainstPawnsType(const TChessboard& node, const TMove& move, TWhiteMoveScore& score)
{
    const unsigned char* c = node.m_arPieceCount;
    // Black's pawns here and below are pawns of either kind: a pawn held by the no-advance mark
    // is out of the piece counts but stands, blocks and is taken as a plain pawn.
    if (c[B::PC_WR] != 1 || c[B::PC_WQ] || c[B::PC_WB] || c[B::PC_WN] || !node.HasAnyBlackPawn() ||
        c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN])
        return false;
    unsigned char files[2];
    if (!node.IsWhiteRookVsBlackPawnsPosType(files)) return false;
    const int bk = node.BlackKingSquare(), to = move.to;
    // The type itself has the black king above the white one: the destination's rank counts.
    if (Rank(bk) <= Rank(to)) return true;
    const int lo = std::min(files[0], files[1]), hi = std::max(files[0], files[1]);
    if (node.m_arBoard[to] && (File(to) == files[0] || File(to) == files[1])) score.coarse -= 4;
    if (File(to) < lo || File(to) > hi)
        score.coarse += Rank(to) + 2 >= Rank(bk) ? 3 : 1;
    else
        score.coarse -= 2;
    if (std::abs(File(to) - File(bk)) <= 1) score.coarse -= 2;
    return true;
}

// The queen ending without white pawns: the king's steps against the black king on its first
// ranks and a black pawn about to promote.
void ScoreKingInQueenEnding(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                            TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const TQueenTypeFacts& q = facts.QueenFacts();
    const int bk = node.BlackKingSquare(), wk = node.WhiteKingSquare(), from = move.from, to = move.to;
    const int c0 = KingDistance(wk, bk), c1 = KingDistance(to, bk);
    const bool listValid = node.m_bWhiteFigureSquaresValid;
    const int queen = listValid ? node.m_arWhiteFigureSquares[B::WFS_QUEEN] : 255;
    const auto pawnsOnRank1 = [](const TChessboard& b) {
        int n = 0;
        for (int sq = 8; sq < 16; ++sq) n += IsBlackPawnCode(b.m_arBoard[sq]);
        return n;
    };
    const bool probe = facts.ProbeMoves().Contains(move);

    // The king one step nearer the black king on its first rank, its lone pawn in front.
    if (Rank(bk) == 0 && IsBlackPawnCode(child.m_arBoard[bk + 8]) && !child.BlackPawnAttacks((char)File(bk), 1) &&
        c1 + 1 == c0 && pawnsOnRank1(child) == 1 && !q.blockedEdgePawns) {
        score.coarse -= 5;
        if (!child.CanBlackCheck()) score.fine -= 6;
    }
    // The king down towards the pawn about to promote, the queen on the first rank or gone.
    if (Rank(to) < Rank(from) && Rank(to) != 0 && listValid && (queen >= 64 || Rank(queen) == 0) &&
        Rank(bk) == 2 && pawnsOnRank1(child) && node.BlackPawnBeforePromoBeforeWhiteKing()) {
        if (!child.CanBlackKingAssistItsPromotablePawn<true>()) {
            score.coarse -= 4;
        } else {
            const unsigned char p = (unsigned char)child.GetPromotableBlackPawnNearBlackKing();
            const bool behind = queen < 64 && p < 64 && KingDistance(to, p) == 2 && KingDistance(to, p + 8) == 1 &&
                                KingDistance(bk, p + 8) == 1 && !AttackedByWhite(node, p + 8);
            if (behind) score.coarse -= 4;
            else score.fine -= 1;
        }
    }
    // The king along the first ranks to two squares from the black king, the queen aimed at
    // the square two ranks above it.
    if (Rank(bk) <= 1 && listValid && queen < 64 && Rank(from) <= 1 && Rank(to) <= 1 && c0 >= 3 && c1 == 2) {
        const int above = bk + 16;
        int pawns = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (OnBoard(File(bk) + df, Rank(bk) + dr) && IsBlackPawnCode(child.m_arBoard[bk + df + 8 * dr])) ++pawns;
        if (queen != above && board_lines::Aligned(queen, above) && board_lines::EmptyBetween(node.m_arBoard, queen, above) &&
            !node.BlackPawnAttacks((char)File(above), (char)Rank(above)) && pawns == 1)
            score.fine -= 2;
    }
    // The queen on its holding square: the king's approach counts.
    if (q.optimal) score.coarse += c1 - c0;
    // The king onto the second rank below the black king, beside a black pawn.
    if (Rank(to) == 1 && bk == to + 16) {
        int pawn = -1;
        if (File(to) > 0 && IsBlackPawnCode(child.m_arBoard[to - 1])) pawn = to - 1;
        else if (File(to) < 7 && IsBlackPawnCode(child.m_arBoard[to + 1])) pawn = to + 1;
        if (pawn >= 0 && !AttackedByBlack(child, pawn - 8) &&
            !child.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1))
            score.coarse -= probe ? 7 : 2;
    }
    // Out of check upwards, still two from the black king, into a safe check.
    if (node.m_chWhiteKingChecker != NO_SQUARE && c0 == 2 && Rank(to) > Rank(from) && c1 == 2 &&
        child.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1))
        score.fine += 6;
    // A step below a black pawn, or a pawn capture, that risks stalemate.
    if (((Rank(to) < 6 && IsBlackPawnCode(child.m_arBoard[to + 8])) || IsBlackPawnCode(node.m_arBoard[to])) &&
        child.IsStalemateRiskInWhiteQueenPosType())
        score.fine += 14;
    // The approach to the single advanced pawn on its second rank.
    if (q.pawn < 64 && Rank(q.pawn) == 1 && !facts.QuickCaptures().count) {
        const int d0 = KingDistance(wk, q.pawn), d1 = KingDistance(to, q.pawn);
        const bool approaches = d1 < d0 || (d1 == d0 && WalkingDistance(to, q.pawn) < WalkingDistance(wk, q.pawn));
        if (approaches && child.BlackPawnsInFirstHalfOfChessboard() == 1 &&
            child.CanWhiteKingApproachBlackPawnAfterAnyBlackResponse<true>((char)q.pawn, 2))
            score.coarse -= 3;
    }
    // A king move that wins a pawn within the look-ahead.
    if (probe) {
        if (pawnsOnRank1(child) >= 2) {
            bool beside = false;
            for (int f = std::max(File(to) - 1, 0); f <= std::min(File(to) + 1, 7); ++f) beside |= IsBlackPawnCode(child.m_arBoard[8 + f]);
            if (Rank(to) <= 2 && beside) score.coarse -= 1;
        } else if (score.gain > 0 && Rank(to) <= 1) {
            score.coarse -= 1;
        }
    }
}

// A pure pawn ending with undefended black pawns: the king's way to the nearest of them, and,
// when that does not decide, to its own undefended pawns. True when the ending holds: the
// approach to the black king is left out then.
bool ScoreKingInPawnEnding(const TChessboard& node, const TMove& move, TWhiteMoveScore& score)
{
    const unsigned char* c = node.m_arPieceCount;
    if (c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN] + c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN])
        return false;
    TCustomSetOfSquares<64> black{}, white{};
    black.Clear();
    white.Clear();
    char blackKingKey = 0;
    const int key = node.FillUndefendedBlackPawns<true>(black, &blackKingKey);
    if (!black.Size()) return false;
    const int whiteKey = node.FillUndefendedWhitePawns<true>(white);
    const int to = move.to;
    int t = 127;
    for (int i = 0; i < black.Size(); ++i) t = std::min(t, KingDistanceKey(to, black[i]));
    score.coarse += t / 16 - key / 16;
    score.fine += t % 16 - key % 16;
    if (t / 16 >= key / 16 || blackKingKey / 16 != key / 16 + 1) {
        int u = -1;
        for (int i = 0; i < white.Size(); ++i) u = std::max(u, KingDistanceKey(to, white[i]));
        if (whiteKey > u) score.fine -= 1;
        else if (whiteKey < u) score.fine += 1;
    }
    return true;
}

// Whether a black rook, queen or knight checks the white king: the checker, or in a double
// check one of the two checkers.
bool CheckedByRookQueenOrKnight(const TChessboard& node)
{
    const unsigned char checker = node.m_chWhiteKingChecker;
    if (checker == NO_SQUARE) return false;
    const auto heavy = [](unsigned char piece) { return piece == BR || piece == BQ || piece == BN; };
    if (checker < 64) return heavy(node.m_arBoard[checker]);
    const int wk = node.WhiteKingSquare();
    unsigned char checkers[16];
    const int n = node.IsSquareAttackedByBlack3<B::EXCL_KING, B::INCL_PINNED, B::ALL_ATTACKERS, B::EXCL_BATTERIES>(
        (char)File(wk), (char)Rank(wk), checkers);
    // A checker pinned to its own king still checks; its entry carries the pin flag above the
    // square bits.
    for (int i = 0; i < n; ++i)
        if (heavy(node.m_arBoard[checkers[i] & B::ATTACKER_SQUARE])) return true;
    return false;
}

// The approach of the white king to the black king.
void ScoreKingApproach(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                       TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    if (facts.ReductionCheck() || facts.KingVsPawnsType()) return;
    const unsigned char freePawn = facts.FreeBlackPawn();
    const bool pawnCapture = facts.FreePawnSurelyCaptured();
    if (freePawn < 64 && !facts.FiguresStopFreeBlackPawn() && !pawnCapture) return;
    // The parent's king square and its two distances to the black king are facts of the whole
    // ordering call, shared by every king move: read them from the record.
    const int bk = node.BlackKingSquare(), wk = facts.WhiteKing(), to = move.to;
    const int c0 = facts.KingsDistance(), m0 = facts.KingsWalkingDistance();
    const int c1 = KingDistance(to, bk), m1 = WalkingDistance(to, bk);
    const unsigned char d0 = facts.KingApproach();
    const unsigned char d1 = WhiteKingApproach(child, node.m_nPliesLeft);
    const int t = d0 == 255 && d1 == 255 ? 0 : d1 == 255 ? 6 : d0 == 255 ? -6 : d1 - d0;
    const unsigned char* c = node.m_arPieceCount;
    const bool queenType = facts.QueenType() > 0;
    const bool near = KingApproachNearMode(node, facts);

    if (near) {
        // Near mode: the path length decides.
        // The black king close enough to the square in front of the advanced pawn: the
        // approach waits.
        const unsigned char advanced = facts.QueenFacts().pawn;
        if (!c[B::PC_WP] && advanced < 64 && to != advanced && !node.m_arBoard[advanced - 8] &&
            KingDistance(bk, advanced - 8) <= 3 - (int)AttackedByWhite(child, advanced - 8))
            return;
        bool formF = false;
        const bool captureType = facts.CaptureBlackPawnsType() > 0;
        const auto setTest = [&] {
            const TCustomSetOfSquares<23>& held = facts.BlackPawnsHeldByOneFigure();
            if (held.Size() >= 2 && !held.Contains((unsigned char)to)) return true;
            const int queen = FirstSquareOf(node, WQ);
            return queen >= 0 && queen < 8 && IsBlackPawnCode(child.m_arBoard[queen + 8]);
        };
        if (queenType && facts.MostAdvancedWhitePawn() < 64 && facts.BlackFigures() >= 1)
            formF = KingDistance(wk, facts.MostAdvancedWhitePawn()) == 1 || ((captureType && freePawn < 64) && setTest());
        else if (freePawn < 64 && captureType)
            formF = setTest();
        const bool queenAlone = facts.QueenWithoutPawns();
        if (formF) {
            score.fine += 2 * t;
            if (queenAlone && (t < 0 || score.gain == 0) &&
                node.BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<true, false, false, 0, false>())
                score.coarse += t;
        } else {
            score.coarse += t;
            score.fine += 2 * t;
            // A quiet step away from the black pawn beside its king on the second rank.
            if (queenAlone && score.gain == 0 && !score.check) {
                const int first = FirstBlackPawnOf(child);
                if (first >= 0 && Rank(first) == 1 && KingDistance(first, bk) == 1 &&
                    KingDistance(wk, first) < KingDistance(to, first))
                    score.fine += 2;
            }
        }
        return;
    }

    // Weighted mode: king distance and walking distance, weighed by the material.
    int m = m1, k = c1;
    if (score.captured && score.risk == 0 && !score.escape) {
        unsigned char attackers[32];
        const int n = node.IsSquareAttackedByWhite3<B::EXCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS, B::EXCL_BATTERIES>(
            (char)File(to), (char)Rank(to), attackers);
        if (node.m_chWhiteKingChecker != NO_SQUARE || n == 0) {
            m = m0 - 2;
            k = c0 - 1;
            // A small gain with listed black pawns: the true distances count unless the lowest
            // listed pawn left stands no lower than the destination.
            const TCustomSetOfSquares<23> listed = ListedBlackPawns(facts);
            if (score.gain < 3 && listed.Size()) {
                int low = -1;
                for (int i = 0; i < listed.Size(); ++i)
                    if (IsBlackPawnCode(child.m_arBoard[listed[i]]) && (low < 0 || Rank(listed[i]) < Rank(low))) low = listed[i];
                if (low < 0 || Rank(low) < Rank(to)) {
                    m = m1;
                    k = c1;
                }
            }
        }
    }
    int u = 0, v = 0;
    const bool loneKing = LoneKing(node, facts);
    if (CheckedByRookQueenOrKnight(node) ||
        ((freePawn >= 64 || !pawnCapture) &&
         (loneKing || (facts.BlackPawnsHeldByOneFigure().Size() && node.WillFigureLossBeHighForWhite())))) {
        v = (k - c0) - (m0 - m) / 2;
    } else if (facts.PromotionSure() || (facts.BlackFigures() >= 2 && c[B::PC_WQ] && c[B::PC_WP])) {
        u = (k - c0) - (m0 - m) / 2;
    } else if (node.m_wState & 0x100) {
        v = 5 * (k - c0) - (5 * (m0 - m)) / 2;
    } else {
        u = (m - m0) + 2 * (k - c0);
    }
    // The path length wins when it disagrees with the distances.
    if (node.m_nPliesLeft >= 17) {
        const int x = (signed char)(4 * u + v);
        if (x && t && Sign(x) != Sign(t)) {
            u = t;
            v = 0;
        }
    }
    // A long approach into a crowd of black pawns counts only when the king's walk gets
    // there in time.
    if (node.m_nPliesLeft >= 23 && (signed char)(4 * u + v) < -8) {
        int pawns = 0;
        const int f0 = std::max(File(to), 2) - 2, r0 = std::max(Rank(to), 2) - 2;
        for (int f = f0; f <= std::min(File(to), 5) + 2; ++f)
            for (int r = r0; r <= std::min(Rank(to), 5) + 2; ++r)
                if (IsBlackPawnCode(child.m_arBoard[r * 8 + f])) ++pawns;
        if (pawns >= 3) {
            const uint16_t walk = child.GetNextSquareForWhiteKingInSHAreKingsNear();
            const int steps = walk == 0xFFFF ? 0 : walk >> 8;
            if (steps <= 0 || steps >= KingDistance(child.WhiteKingSquare(), child.BlackKingSquare()) + 2) u = v = 0;
        }
    }
    score.coarse += u;
    score.fine += v;
    // Crowding by black pieces around the new square.
    const int n0 = position_types::BlackPiecesNextTo(node, wk), n1 = position_types::BlackPiecesNextTo(node, to);
    if (n1 > n0) score.fine -= 1;
    else if (n1 < n0) score.fine += 1;
}

}  // namespace

void ScorePieceMove(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                    TWhiteMoveScore& score)
{
    const bool leadExposed = ScoreLinePiecesAndLeadingPawn(context, child, move, score);
    // The white king's walk under "Are kings near?": a move that shortens it comes earlier.
    const TChessboard& node = context.node;
    constexpr uint32_t both = B::SH_AREKINGSNEAR | B::SH_ONECOLORPLAYPOSSIBLE;
    if ((node.m_nSpecialHeuristics & both) == both && !context.facts.SafeCaptureInOneColourPlay()) {
        const uint16_t r = child.GetNextSquareForWhiteKingInSHAreKingsNear();
        const signed char before = context.facts.KingWalk();
        if ((signed char)(r & 0xFF) >= 0)
            score.fine += (signed char)(unsigned char)(8 * ((r >> 8) - (before < 0 ? 12 : before)));
        else if (before > 0)
            score.fine += 96 - 8 * before;
    }
    const unsigned char piece = node.m_arBoard[move.from];
    switch (piece & PT_MASK) {
    case PT_BISHOP:
    case PT_QUEEN: ScoreBishopOrQueen(context, child, move, score); break;
    case PT_KNIGHT: ScoreKnight(context, child, move, score); break;
    case PT_PAWN: ScorePawn(context, child, move, score, leadExposed); break;
    case PT_KING:
        if (ScoreKingInRookAgainstPawnsType(context.node, move, score)) break;
        if (context.facts.QueenWithoutPawns()) ScoreKingInQueenEnding(context, child, move, score);
        ScoreKingAgainstRookCheck(context.node, child, move, score);
        if (ScoreKingInPawnEnding(context.node, move, score)) break;
        ScoreKingApproach(context, child, move, score);
        break;
    default: break;
    }
}
