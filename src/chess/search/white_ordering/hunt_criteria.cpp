// The criteria of White's ordering that go after single black pieces: the undefended pawns
// that block White's free pawns, Black's lone figure, the knight the root's hunt found, the
// black king's way off the edge against two white figures, and the checker next to the king;
// and the quicker wins that short look-aheads find.
#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/problems/problem.h"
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

    // Blocking pawns White can now take safely, on the edge first.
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

    // Black's lone figure: attacked for good, or pinned to its king's line.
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

    // The move that wins the knight, as the root's hunt found it.
    if (!context.knightHunt.IsNull() && move == context.knightHunt) score.coarse -= 7;

    // Two white figures against the pawns: keep the king on its edge.
    const unsigned char* c = node.m_arPieceCount;
    if (facts.WhiteFigures() == 2 && !c[B::PC_WP] && facts.BlackFigures() == 0) {
        const int edge = g_arDistFromEdge64[bk];
        if (edge <= 1) {
            const bool escapes = edge == 0 ? child.CanBlackKingEscapeFromEdge() : child.CanBlackKingEscapeFromSubEdge();
            score.coarse += escapes ? 2 : -2;
        }
    }

    // Taking the rook or queen that checks from beside the black king.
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

namespace {

// A capture after whatever Black answers.
void ScoreCaptureAfterAnyAnswer(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                                TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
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

// A probe move (one that wins a black pawn within five plies): in the queen ending without
// white pawns against an undefended advanced pawn, some of them are left alone; the others come
// earlier by two fine points when they are the queen's or keep the kings apart, else by two
// coarse points, with the queen's captures next to the kings and beside the king's pawns
// weighed apart.
void ScoreProbeMove(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                    TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const TQueenTypeFacts& q = facts.QueenFacts();
    const bool alone = facts.QueenWithoutPawns();
    const int o = move.from, d = move.to, bk = node.BlackKingSquare();
    // The black pawns looked at are pawns of either kind: one held by the no-advance mark
    // stands above the queen, on the second rank and in the queen's way as a plain pawn does.
    const int p = q.pawn < 64 ? q.pawn : -1, t = p >= 0 ? p - 8 : -1;
    auto sideFile = [](int sq) { return File(sq) == 0 || File(sq) == 2 || File(sq) == 5 || File(sq) == 7; };
    bool b = false;
    if (alone && p >= 0 && q.unattacked) {
        // The black king is near enough to the square in front of its pawn.
        if (!(node.m_arBoard[t] & WHITE) && d != t && d != p && p < 24 && sideFile(t)) {
            const int queen = WhiteQueenOf(child);
            int a = 0;
            if (queen >= 0) {
                TLiftedByte lifted(child, p);
                a = child.IsSquareAttackedBy<B::INCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED, B::EXCL_BATTERIES>(
                    (unsigned char)t, (unsigned char)queen);
            }
            if (3 - a >= KingDistance(bk, t)) return;
        }
        // The queen holds a side file's first square below a black pawn.
        if (Rank(o) == 0 && sideFile(o) && node.m_arBoard[o] == WQ && IsBlackPawnCode(node.m_arBoard[o + 8])) return;
        // The capture on the square in front of the pawn, far from the black king.
        if (d == t && KingDistance(bk, t) >= 3 && !AttackedByBlack(node, o)) {
            int low = 0;
            for (int sq = 8; sq < 16; ++sq) low += IsBlackPawnCode(child.m_arBoard[sq]);
            if (low < 2) b = !child.CanBlackMoveInBetween<true, false, true>((char)o, (char)d, nullptr);
        }
    }
    if (q.optimal) {
        // The queen placed best: its moves, and moves that keep the kings apart.
        if (node.m_arBoard[o] == WQ) {
            score.fine -= 2;
            return;
        }
        const bool nearer = KingDistance(child.WhiteKingSquare(), child.BlackKingSquare()) <
                            KingDistance(node.WhiteKingSquare(), bk);
        if (!nearer) {
            // The queen stands best only on White's first two ranks, so the square above it is
            // always on the board.
            const int queen = WhiteQueenOf(node);
            if (score.gain == 0 || queen < 0 || !IsBlackPawnCode(node.m_arBoard[queen + 8])) {
                score.fine -= 2;
                return;
            }
        }
    }
    // The queen's attack on the first-rank square in front of the pawn.
    bool firstRankHeld = false;
    if (alone && t >= 0 && Rank(t) == 0 && q.unattacked && !child.m_arBoard[t] &&
        KingDistance(child.WhiteKingSquare(), t) >= 2)
        firstRankHeld = child.CanWhiteQueensAttackOnBeBlocked((signed char)t);
    if (firstRankHeld || b) {
        score.fine -= 2;
        return;
    }
    if (!alone) {
        score.coarse -= 2;
        return;
    }
    // A capture with the kings two apart on a low rank across a black pawn chain.
    if (node.m_arBoard[d] && !score.check && KingsAcrossPawnChain(child) && QueenAttacksKeepingTheKing(node, d)) {
        score.fine -= 2;
        return;
    }
    // The queen beside the black king's most advanced pawn, or below a black pawn.
    if (child.m_arBoard[d] == WQ && node.BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, true, true, 0, false>()) {
        score.fine -= 2;
        return;
    }
    score.coarse -= 2;
    if (node.m_arPieceCount[B::PC_WP] || score.gain != 0 || d >= 24 || node.m_arBoard[o] != WQ ||
        !IsBlackPawnCode(child.m_arBoard[d + 8]))
        return;
    const int firstPawn = FirstBlackPawnOf(node);
    const int first = firstPawn < 0 ? 0 : Rank(firstPawn);
    if ((t < 0 && first >= Rank(d) + 1) || (t >= 0 && Rank(d) == Rank(t))) {
        score.coarse -= 1;
        if (child.BlackKingMustRecede<true>()) score.coarse -= 1;
    }
}

// Rook and pawn against pawns on their second rank: a king or pawn move after which the
// king-and-pawn register settles the position without the rook and the black pawns comes much
// earlier, the more so the shorter the mate; a king move above its own pawn that no black pawn
// can meet comes later.
void ScoreReductionToGlobalRegister(const TWhiteCriteriaContext& context, const TChessboard& child,
                                    const TMove& move, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const unsigned char piece = node.m_arBoard[move.from];
    if (!facts.ReductionCheck() || !(piece == WK || (piece == WP && move.to < 56))) return;
    // The leading pawn must still be able to promote before the black king's rank runs out.
    const unsigned char lead = facts.MostAdvancedWhitePawn();
    if (lead >= 64) return;
    const int p = move.from == lead ? move.to : lead;
    const int bk = node.BlackKingSquare();
    if (7 - Rank(p) >= Rank(bk) - 1) return;
    // The register's distance.
    const uint16_t r = const_cast<TChessboard&>(child).CheckReductionToGlobReg_FreeWhitePawn();
    if (r) {
        const int h = r / 2;
        const int j = 20 + (560 - 20 * h) / 7;
        score.coarse -= 4 * (j / 16);
        score.fine -= j % 16;
    }
    // The king above its own pawn, the pawn's way free of black pawns.
    if (piece != WK || Rank(move.to) < 2) return;
    for (int sq = move.to - 8; Rank(sq) >= 1; sq -= 8) {
        if (IsBlackPawnCode(child.m_arBoard[sq])) return;
        if (child.m_arBoard[sq] != WP) continue;
        bool met = false;
        for (int f = std::max(File(sq) - 1, 0); f <= std::min(File(sq) + 1, 7) && !met; ++f)
            for (int rank = Rank(sq) + 1; rank <= 6 && !met; ++rank) met = IsBlackPawnCode(child.m_arBoard[rank * 8 + f]);
        if (met) continue;
        score.coarse += 1;
        if (Rank(bk) < 7) score.coarse += 1;
        return;
    }
}

}  // namespace

void ScoreQuickerWins(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                      TWhiteMoveScore& score)
{
    const TWhiteOrderingFacts& facts = context.facts;
    // A safe promotion in reach; a figure won (what it wins against what it risks).
    if (facts.SafePromotions().Contains(move)) score.coarse -= 5;
    // (Added to the wide score without cutting it to a byte: TWhiteMoveScore says why.)
    if (facts.FigureCaptures().Contains(move)) score.coarse += score.gain - score.risk - 9;

    // A probe move.
    if (facts.ProbeMoves().Contains(move)) ScoreProbeMove(context, child, move, score);

    // A quick capture of the pawn closest to promotion in the queen ending.
    if (facts.QuickCaptures().Contains(move)) score.coarse -= 3;

    // A capture after whatever Black answers.
    ScoreCaptureAfterAnyAnswer(context, child, move, score);

    // The reduction to the king-and-pawn register (the type with a free white pawn, so never
    // together with the later step).
    ScoreReductionToGlobalRegister(context, child, move, score);

    // Black with king and pawns only.
    ScoreCaptureBlackPawnsType(context, child, move, score);
}

namespace {

// The rooks' line coordinate of the black king on the edge (its rank on a side file, its file
// otherwise) or on the ring inside it; -1 in a corner of either ring or further in.
int KingLineCoordinate(int bk)
{
    const int f = File(bk), r = Rank(bk);
    const int edge = g_arDistFromEdge64[bk];
    if (edge > 1) return -1;
    const int lo = edge, hi = 7 - edge;
    if ((f == lo || f == hi) && (r == lo || r == hi)) return -1;
    return f == lo || f == hi ? r : f;
}

int RookCoordinate(int bk, int sq)
{
    const int f = File(bk), edge = g_arDistFromEdge64[bk];
    return f == edge || f == 7 - edge ? Rank(sq) : File(sq);
}

bool RooksAligned(const TChessboard& b)
{
    int a = -1, c = -1;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == WR) (a < 0 ? a : c) = sq;
    return a >= 0 && c >= 0 && (File(a) == File(c) || Rank(a) == Rank(c));
}

// Whether the black pawn on `pawn` is pinned against its advance on `b`, with the black king on
// its rank or one of its diagonals.
bool PinnedAgainstAdvance(const TChessboard& b, int pawn)
{
    const int bk = b.BlackKingSquare();
    if (File(pawn) == 0 || File(pawn) == 7) return false;
    const bool aligned = Rank(bk) == Rank(pawn) || std::abs(File(bk) - File(pawn)) == std::abs(Rank(bk) - Rank(pawn));
    return aligned && b.InternalIsBlackPinned((char)File(pawn), (char)Rank(pawn), (char)File(pawn - 8), (char)Rank(pawn - 8));
}

// White's hold on the square in front of the black pawn on its second rank: 1 when it is
// occupied or the pawn cannot advance, when White attacks it twice, or once with a piece other
// than a king Black keeps off.
int HoldInFront(const TChessboard& b, int pawn, bool& pinned, unsigned char* attackers, unsigned char& n)
{
    const int front = pawn - 8;
    pinned = false;
    n = 0;
    if (b.m_arBoard[front]) return 1;
    pinned = PinnedAgainstAdvance(b, pawn);
    TLiftedByte lifted(b, pawn);
    n = b.IsSquareAttackedByWhite3<B::INCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS, B::EXCL_BATTERIES>(
        (char)File(front), (char)Rank(front), attackers);
    if (n >= 2 || pinned) return 1;
    if (n == 0) return 0;
    return b.m_arBoard[attackers[0] & 63] == WK && AttackedByBlack(b, front) ? 0 : 1;
}

}  // namespace

namespace {

// A check with Black's free pawn on its second rank: one that cannot stop the pawn is worth
// something when it also covers the promotion square. Returns whether the check took the place
// of the tests on the pawn (every check outside the capture type does); `cutOffTest` is
// cleared when the king's cut-off is not looked at either.
bool ScoreCheckAgainstFreePawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                               int pawn, bool& cutOffTest, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    if (facts.CaptureBlackPawnsType() > 0 || !score.check) return false;
    if (Rank(pawn) != 1) return true;
    if (facts.FiguresStopFreeBlackPawn()) {
        if (!facts.QueenWithoutPawns()) return true;
        const int from = move.from;
        const bool onLine = File(from) == File(pawn) || Rank(from) == Rank(pawn) ||
                            std::abs(File(from) - File(pawn)) == std::abs(Rank(from) - Rank(pawn));
        if (move.to == pawn + 8 && !node.BlackPawnAttacks((char)File(pawn), (char)Rank(pawn)) && !onLine)
            score.coarse -= 2;
        cutOffTest = false;
        return true;
    }
    // The checking piece: a single checker is the one the check state names; in a double check
    // the piece that moved, except on a node without a parent, where the first checker the
    // checker search finds is taken.
    const bool doubleCheck = child.m_chBlackKingChecker >= 64;
    const int checker = !doubleCheck     ? child.m_chBlackKingChecker
                        : node.m_pParent ? move.to
                                         : child.FindWhiteCheckerPos();
    if (!doubleCheck && BlackCouldCapture(child, checker)) return true;
    score.fine -= 1;
    const int promotion = File(pawn), f = File(checker), r = Rank(checker);
    const unsigned char piece = child.m_arBoard[checker] & PT_MASK;
    const int df = std::abs(f - promotion);
    bool covers = false;
    if (piece == PT_KNIGHT) {
        covers = r * df == 2;
    } else {
        const bool straight = (piece == PT_ROOK || piece == PT_QUEEN) && (r == 0 || f == promotion);
        const bool diagonal = (piece == PT_BISHOP || piece == PT_QUEEN) && r == df;
        covers = straight || diagonal;
        if (covers && checker != promotion) {
            TLiftedByte pawnLifted(node, pawn);
            TLiftedByte kingLifted(node, node.BlackKingSquare());
            covers = board_lines::EmptyBetween(node.m_arBoard, checker, promotion);
        }
    }
    if (covers) {
        const unsigned char* left = child.m_arPieceCount;
        score.coarse -= left[B::PC_BQ] + left[B::PC_BR] + left[B::PC_BB] + left[B::PC_BN] ? 2 : 4;
    }
    return true;
}

// White's cover of the squares on the free pawn's way down file `file` (ranks `rank` - 2
// to 0): the white king beside the promotion square when the pawn stands on its second rank;
// higher up, a white king or pawn in the box of files `first` to `last` below the pawn, or a
// blocked white figure there that stands on the file or attacks the way.
bool WayCovered(const TChessboard& b, int file, int rank, int first, int last)
{
    if (rank == 1) return KingDistance(b.WhiteKingSquare(), file) <= 1;
    for (int r = rank - 2; r >= 0; --r)
        for (int f = std::max(first, 0); f <= std::min(last, 7); ++f) {
            const int sq = r * 8 + f;
            const unsigned char piece = b.m_arBoard[sq];
            if (!(piece & WHITE)) continue;
            if (piece == WK || piece == WP) return true;
            if (!b.IsWhiteFigureBlocked((char)sq)) continue;
            if (f == file) return true;
            for (int w = rank - 2; w >= 0; --w)
                if (b.IsSquareAttackedBy<B::INCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED, B::EXCL_BATTERIES>(
                        (unsigned char)(w * 8 + file), (unsigned char)sq))
                    return true;
        }
    return false;
}

// The capture of the white piece diagonally in front of the pawn towards `side` (-1, +1):
// 0 when there is none or White covers the pawn's way after it, else the weight of the threat.
int UncoveredCapture(const TChessboard& child, int pawn, int side)
{
    const int f = File(pawn), r = Rank(pawn), to = pawn - 8 + side, target = f + side;
    if (target < 0 || target > 7 || !(child.m_arBoard[to] & WHITE)) return 0;
    const int bk = child.BlackKingSquare();
    const int df = File(bk) - f, dr = Rank(bk) - r;
    const bool captureDiagonal = df && df == -side * dr;
    const bool aligned = !df || !dr || std::abs(df) == std::abs(dr);
    if (aligned && !captureDiagonal &&
        child.InternalIsBlackPinned((char)f, (char)r, (char)File(to), (char)Rank(to)))
        return 0;
    bool covered = WayCovered(child, target, r, side < 0 ? f - 2 : f, side < 0 ? f : f + 2);
    if (!covered) {
        TLiftedByte lifted(child, pawn);
        for (int w = 0; w < r && !covered; ++w)
            covered = child.IsSquareAttackedByWhite_DontUsePositions<true>((char)target, (char)w);
    }
    if (covered) return 0;
    return (side < 0 ? 3 : 2) + (r == 1);
}

// The pawn's own advance: 0 when its way is blocked, held or covered, else its weight.
int UncoveredAdvance(const TChessboard& child, int pawn)
{
    const int f = File(pawn), r = Rank(pawn);
    if (child.m_arBoard[pawn - 8]) return 0;
    {
        TLiftedByte lifted(child, pawn);
        if (child.AreSquaresAttackedByWhiteAndNotByBlack<true>((char)f, 0, (char)f, (char)(r - 1))) return 0;
    }
    if (WayCovered(child, f, r, f - 1, f + 1)) return 0;
    return 2 + (r == 1);
}

// (a) The queen ending without white pawns, the black king beside its pawn on the first
// rank: the queen promotion is answered by a mate in one.
bool PromotionRunsIntoMate(const TWhiteCriteriaContext& context, const TChessboard& child, int pawn)
{
    const int bk = child.BlackKingSquare();
    const unsigned char* left = child.m_arPieceCount;
    if (!context.facts.QueenWithoutPawns() || Rank(bk) != 0 || KingDistance(bk, pawn) != 1 ||
        KingDistance(child.WhiteKingSquare(), bk) != 2 || left[B::PC_BQ] + left[B::PC_BR] + left[B::PC_BB] + left[B::PC_BN])
        return false;
    if (!AnyWhiteQueen(child, [&](int queen) { return child.QueenAttacksBlackKingsNeighborhood((char)queen); }))
        return false;
    TMove moves[16];
    const int n = child.FindMoves4BlackByIndex<false>(pawn, moves);
    for (int i = 0; i < n; ++i) {
        if (moves[i].to != pawn - 8 || moves[i].PromotionType() != PT_QUEEN) continue;
        TChessboard local;
        TChessboard* next = child.MakeChildCopy(local);
        TMove made = moves[i];
        return next->MakeBlackMove<0, false, false>(made, false) != 0 && next->FindMoveThatMates<0, 0, true>();
    }
    return false;
}

// White's means against the free pawn after the move: a capture it could make or its own
// advance that White does not cover is weighed by `w`.
void ScoreMeansAgainstFreePawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                               int pawn, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int f = File(pawn), r = Rank(pawn);
    const int bk = child.BlackKingSquare();
    // Pinned against its advance.
    const bool aligned = Rank(bk) == r || std::abs(File(bk) - f) == std::abs(Rank(bk) - r);
    if (aligned && child.InternalIsBlackPinned((char)f, (char)r, (char)f, (char)(r - 1))) return;
    // The threats.
    int w = f > 0 ? UncoveredCapture(child, pawn, -1) : 0;
    if (!w && f < 7) w = UncoveredCapture(child, pawn, +1);
    if (!w) w = UncoveredAdvance(child, pawn);
    if (!w) return;
    // Scoring.
    if (r == 1 && !score.check) {
        if (PromotionRunsIntoMate(context, child, pawn)) {
            score.coarse -= 2;
            return;
        }
        if (move.PromotionType() == PT_QUEEN && node.IsWhitePromotionMoreThanSure<false>()) {
            if (node.CanWhitePreventPromotion((char)f, (char)r)) w += 3;
            // The test may have used the child's stack slot: the move is made there again.
            TChessboard local;
            TChessboard* again = node.MakeChildCopy(local);
            TMove made = move;
            if (again == &child) again->MakeWhiteMove<0, false, false>(made);
        }
        score.fine += 2;
    }
    if (score.check) {
        const int checker = child.m_chBlackKingChecker < 64 ? child.m_chBlackKingChecker : move.to;
        if (facts.QueenWithoutPawns() && KingDistance(child.WhiteKingSquare(), bk) == 2 &&
            KingDistance(checker, bk) == 2 && Rank(bk) == Rank(move.to))
            return;
        if (facts.QueenWithoutPawns() &&
            (facts.QueenFacts().defendedRank1Pawn < 64 ||
             (score.gain > 0 && !child.CanBlackKingAssistItsPromotablePawn<false>())))
            return;
        if (!AttackedByBlack(child, pawn) && AttackedByWhite(child, pawn) &&
            !child.CanBlackAttack<B::ANSWER_ONLY, 0, false, false, false>((char)f, (char)r, nullptr, -1))
            return;
    }
    if (pawn < 24) score.coarse += w;
    else score.fine += 2 * w;
}

// The white king in front of the free pawn White's figures cannot stop.
void ScoreKingInFrontOfFreePawn(const TWhiteCriteriaContext& context, const TChessboard& child, int pawn,
                                TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const int front = pawn - 8, f = File(pawn);
    if (KingDistance(child.WhiteKingSquare(), front) > 1 || AttackedByBlack(child, front)) return;
    if (f != 0 && (node.m_arBoard[front - 1] & WHITE)) return;
    if (f == 7 || !(node.m_arBoard[front + 1] & WHITE)) score.coarse -= 3;
}

// The white king's way to the pawns a single white figure holds.
void ScoreHeldPawnsApproach(const TWhiteCriteriaContext& context, const TChessboard& child, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TCustomSetOfSquares<23>& held = context.facts.BlackPawnsHeldByOneFigure();
    bool lowPawn = false;
    for (int sq = 8; sq < 16 && !lowPawn; ++sq) lowPawn = IsBlackPawnCode(child.m_arBoard[sq]);
    for (int i = 0; i < held.Size(); ++i) {
        const int s = held[i];
        if (context.facts.QueenWithoutPawns() && s > 40 && !lowPawn) continue;
        const int change = WalkingDistance(node.WhiteKingSquare(), s) - WalkingDistance(child.WhiteKingSquare(), s);
        score.fine -= child.BlackPawnAttacks((char)File(s), (char)Rank(s)) ? change / 2 : change;
    }
}

// Whether the black king is cut off from the listed pawns on `b`, with White's single figure
// taken off when White has exactly one; `walk` receives the king's last walk when given.
bool KingCutOff(const TChessboard& b, const TCustomSetOfSquares<23>& listed, signed char* walk)
{
    const unsigned char* c = b.m_arPieceCount;
    int figure = -1;
    if (c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN] == 1)
        for (int sq = 0; sq < 64 && figure < 0; ++sq)
            if ((b.m_arBoard[sq] & WHITE) && b.m_arBoard[sq] != WK && b.m_arBoard[sq] != WP) figure = sq;
    if (figure < 0)
        return walk ? b.IsBlackKingCutOffFromHisMostAdvancedPawns<true, true>(listed, walk) == 1
                    : b.IsBlackKingCutOffFromHisMostAdvancedPawns<true, false>(listed, nullptr) == 1;
    TTakenOff taken(b, figure);
    return walk ? b.IsBlackKingCutOffFromHisMostAdvancedPawns<true, true>(listed, walk) == 1
                : b.IsBlackKingCutOffFromHisMostAdvancedPawns<true, false>(listed, nullptr) == 1;
}

// The black king cut off from its pawns by the move, or let back to them: weighed by who is
// nearer to the pawn that matters.
void ScoreKingCutOff(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                     const TCustomSetOfSquares<23>& listed, TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int bk = node.BlackKingSquare();
    if (facts.ReductionCheck()) {
        const unsigned char lead = facts.MostAdvancedWhitePawn();
        const int sq = move.from == lead ? move.to : lead;
        if (lead < 64 && 8 - Rank(sq) < Rank(bk) - 1) return;
    }
    const bool k0 = KingCutOff(node, listed, nullptr);
    signed char walk[64];
    std::fill(std::begin(walk), std::end(walk), (signed char)-1);
    bool k1 = KingCutOff(child, listed, walk);
    const bool kingCapture = node.m_arBoard[move.from] == WK && node.m_arBoard[move.to];
    if (!k1 && k0 && kingCapture) {
        const int d = KingDistance(move.from, bk);
        if (d >= 3) {
            k1 = true;
        } else if (d == 2) {
            TCustomSetOfSquares<23> between{};
            B::GetSquaresInBetween((unsigned char)move.from, (unsigned char)bk, between);
            TLiftedByte lifted(child, child.BlackKingSquare());
            k1 = true;
            for (int i = 0; i < between.Size() && k1; ++i)
                k1 = (child.m_arBoard[between[i]] & BLACK) || AttackedByWhite(child, between[i]);
        } else {
            k1 = KingDistance(child.WhiteKingSquare(), child.BlackKingSquare()) >= 3 &&
                 const_cast<TChessboard&>(child)
                     .IsBlackKingSureToBeCutOffFromHisMostAdvancedPawnsIfTakeOffTheOnlyWhiteFigure<true>(listed, walk);
        }
    }
    const int h = (int)k1 - (int)k0;
    if (!h) return;
    int target = facts.FreeBlackPawn() < 64 ? facts.FreeBlackPawn() : -1;
    if (target < 0)
        for (int i = 0; i < listed.Size(); ++i)
            if (IsBlackPawnCode(child.m_arBoard[listed[i]]) && (target < 0 || Rank(listed[i]) < Rank(target))) target = listed[i];
    if (target < 0) return;
    const int king = k1 ? node.WhiteKingSquare() : child.WhiteKingSquare();
    const int s = WalkingDistance(king, target) + KingDistance(king, target);
    const int cbk = child.BlackKingSquare();
    const int s2 = WalkingDistance(cbk, target) + KingDistance(cbk, target);
    const bool captures = node.m_arBoard[move.to] != 0;
    if (s >= s2) score.coarse -= 8 * h;
    else if (facts.CaptureBlackPawnsType() > 0 && node.IsCaptureTwoAdvancedBlackPawnsWithRookPosType(listed) &&
             Rank(node.WhiteKingSquare()) < Rank(bk))
        score.fine -= h;
    else if (s < s2 - 3 && (!captures || KingDistance(move.to, bk) != 2)) score.fine -= 4 * h;
    else score.fine -= 20 * h;
}

void ScoreHoldOnPromotionSquare(const TWhiteCriteriaContext& context, const TChessboard& child, int pawn, int held,
                                TWhiteMoveScore& score);

// White's hold on the square in front of Black's free pawn: on its second rank, and
// whether the pawn, held, is attacked.
void ScoreHoldInFront(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move, int pawn,
                      TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const unsigned char* c = node.m_arPieceCount;
    const int bk = node.BlackKingSquare();
    bool pinnedBefore;
    unsigned char before[16], nBefore;
    // Higher up only a blocked or pinned pawn counts as held.
    const int held = Rank(pawn) == 1 ? HoldInFront(node, pawn, pinnedBefore, before, nBefore)
                                     : node.m_arBoard[pawn - 8] || PinnedAgainstAdvance(node, pawn);
    if (Rank(pawn) == 1) ScoreHoldOnPromotionSquare(context, child, pawn, held, score);
    if (score.endFirstPass) return;

    // The pawn attacked for the first time, far from its king and defended by nothing else;
    // in the queen ending against the undefended advanced pawn only with the black king near the
    // square in front of that pawn.
    const TQueenTypeFacts& q = facts.QueenFacts();
    if (q.pawn < 64 && q.undefended && !c[B::PC_WP] && KingDistance(bk, q.pawn - 8) > 2) return;
    if (held == 1 && !AttackedByWhite(node, pawn) && AttackedByWhite(child, pawn) && KingDistance(bk, pawn) >= 3) {
        int next = -1;
        for (int sq = pawn + 1; sq < 64 && next < 0; ++sq)
            if (IsBlackPawnCode(node.m_arBoard[sq])) next = sq;
        unsigned char defenders[16];
        const int n = child.IsSquareAttackedByBlack3<B::EXCL_KING, B::INCL_PINNED, B::ONE_IS_ENOUGH, B::INCL_BATTERIES>(
            (char)File(pawn), (char)Rank(pawn), defenders);
        if ((next < 0 || next >= 24) && n == 0) score.coarse -= 2;
    }
}

// White's hold on the square in front of the free pawn on its second rank, after the move
// against `held` before it.
void ScoreHoldOnPromotionSquare(const TWhiteCriteriaContext& context, const TChessboard& child, int pawn, int held,
                                TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const unsigned char* c = node.m_arPieceCount;
    bool pinnedAfter;
    unsigned char after[16], nAfter;
    int g = HoldInFront(child, pawn, pinnedAfter, after, nAfter);
    if (g == 1 && !pinnedAfter && !child.m_arBoard[pawn - 8] &&
        child.IsStaleMateAfterCapturedPromotion((char)File(pawn), (char)Rank(pawn), after, nAfter)) {
        if (!context.secondPass) {
            score.endFirstPass = true;
            return;
        }
        g = 0;
    }
    const int d = g - held;
    if (!(d < 0 && (score.promotionStop || (score.check && !AttackedByBlack(child, pawn) &&
                                           AttackedByWhite(child, pawn))))) {
        // A new hold of the queen on the first-rank square in front of the advanced pawn that
        // Black can block counts in the fine score only.
        const unsigned char x = facts.QueenFacts().pawn < 64 ? facts.QueenFacts().pawn - 8 : NO_SQUARE;
        const bool blockable = d == 1 && g == 1 && !c[B::PC_WP] && x < 8 &&
                               KingDistance(node.BlackKingSquare(), x) >= 2 &&
                               child.CanWhiteQueensAttackOnBeBlocked((signed char)x);
        (blockable ? score.fine : score.coarse) -= d;
        const unsigned char* left = child.m_arPieceCount;
        if (!(left[B::PC_BQ] + left[B::PC_BR] + left[B::PC_BB] + left[B::PC_BN]) &&
            (facts.WhiteFigures() >= 2 || c[B::PC_WP]))
            score.fine -= 6 * d;
    }
}

}  // namespace

void ScoreRooksAndFreePawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                           TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const unsigned char* c = node.m_arPieceCount;
    const int bk = node.BlackKingSquare();

    // Two rooks keep the king within the extended edge: a rook that leaves the king's line
    // while the rooks stay apart comes first, one that comes close while they line up last.
    if ((node.m_nSpecialHeuristics & B::SH_KEEPKINGWITHINEXTEDGE) && node.m_arBoard[move.from] == WR &&
        c[B::PC_WR] == 2 && !c[B::PC_WQ]) {
        const int k = KingLineCoordinate(bk);
        if (k >= 0) {
            const int a = std::abs(k - RookCoordinate(bk, move.from)) < 2;
            const int b = std::abs(k - RookCoordinate(bk, move.to)) < 3;
            const int z = (a + RooksAligned(child)) - (b + RooksAligned(node));
            if (z > 0) score.coarse -= 4;
            else if (z < 0) score.coarse += 4;
        }
    }

    // The rest is about Black's free pawn and the pawns White's figures hold.
    if (facts.KingVsPawnsType()) return;
    const unsigned char pawn = facts.FreeBlackPawn();
    const TCustomSetOfSquares<23> listed = ListedBlackPawns(facts);
    if (pawn >= 64 && !listed.Size()) return;
    bool cutOffTest = !facts.QueenWithoutPawns();
    // A check against the pawn is scored also when the checking move takes it; White's means
    // against the pawn, its hold and the approach are not asked of a move that takes it.
    if (pawn < 64 && !ScoreCheckAgainstFreePawn(context, child, move, pawn, cutOffTest, score) && move.to != pawn) {
        if (!score.promotionStop) ScoreMeansAgainstFreePawn(context, child, move, pawn, score);
        if (!facts.FiguresStopFreeBlackPawn()) ScoreKingInFrontOfFreePawn(context, child, pawn, score);
        ScoreHoldInFront(context, child, move, pawn, score);
        ScoreHeldPawnsApproach(context, child, score);
    }
    if (cutOffTest) ScoreKingCutOff(context, child, move, listed, score);
}
