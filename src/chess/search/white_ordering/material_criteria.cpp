// The material criteria of White's ordering: what a move wins, what it leaves en prise, the
// threats on White's figures it removes or creates, and the undefended black figures a check
// leaves behind.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

namespace {

using B = TChessboard;
using namespace white_criteria;

bool IsWhite(unsigned char piece) { return (piece & WHITE) != 0; }
bool IsBlack(unsigned char piece) { return (piece & BLACK) != 0; }
bool IsWhiteFigure(unsigned char piece) { return IsWhite(piece) && piece != WK && piece != WP; }
// A black knight, bishop, rook or queen, by type: a pawn held by the no-advance mark is a pawn
// to these criteria, as it is to Black's figure count they weigh together with it.
bool IsBlackFigure(unsigned char piece)
{
    return IsBlack(piece) && piece != BK && (piece & PT_MASK) != PT_PAWN;
}
int Value(unsigned char piece) { return s_arFigureValues[piece & PT_MASK]; }

int Figures(const TChessboard& b, int colour)
{
    const unsigned char* c = b.m_arPieceCount;
    return c[B::PC_WQ + colour] + c[B::PC_WR + colour] + c[B::PC_WB + colour] + c[B::PC_WN + colour];
}


// Whether the piece on `from` attacks `target` by its movement.
bool PieceAttacks(const TChessboard& b, int from, int target)
{
    return b.IsSquareAttackedBy<B::INCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED, B::EXCL_BATTERIES>(
        (unsigned char)target, (unsigned char)from);
}

// The pawn crowd below a target on the sixth rank or higher: Black has at least two pawns, its
// lowest pawn stands below the fourth rank, and three or more black pawns stand from the second
// rank up to the rank below the target. Pawns held by the no-advance mark crowd the ranks as
// plain ones do, and the pawn count, which leaves them out, is made up by the board's.
bool IsPawnCrowd(const TChessboard& b, int target)
{
    if (target < 40 || BlackPawnsOnBoard(b) < 2) return false;
    int lowest = -1;
    for (int sq = 0; sq < 64 && lowest < 0; ++sq)
        if (IsBlackPawnCode(b.m_arBoard[sq])) lowest = sq;
    if (lowest >= 24) return false;
    int crowd = 0;
    for (int sq = 8; sq < (target & ~7); ++sq)
        if (IsBlackPawnCode(b.m_arBoard[sq])) ++crowd;
    return crowd >= 3;
}

// The support test below a black pawn White takes: a white pawn or king on the files from
// `file` - 1 to `file` + 1 from `topRank` down to the first rank, or a blocked white figure
// there (one off the file only when it attacks a square of the file below `topRank` + 1).
bool HasSupportBelow(const TChessboard& b, int file, int topRank)
{
    for (int r = topRank; r >= 0; --r)
        for (int f = std::max(0, file - 1); f <= std::min(7, file + 1); ++f) {
            const int sq = r * 8 + f;
            const unsigned char p = b.m_arBoard[sq];
            if (p == WP || p == WK) return true;
            if (!IsWhiteFigure(p) || !b.IsWhiteFigureBlocked((char)sq)) continue;
            if (f == file) return true;
            for (int rr = topRank; rr >= 0; --rr)
                if (PieceAttacks(b, sq, rr * 8 + file)) return true;
        }
    return false;
}

// The value of the most valuable white figure Black can win on `b`, 0 when none or when it
// stands on `except`.
int ThreatOn(const TChessboard& b, int except)
{
    const int sq = b.GetMostValuableCapturableWhiteFigure<false, false>(nullptr);
    return sq < 0 || sq >= 64 || sq == except ? 0 : Value(b.m_arBoard[sq]);
}

// The single undefended black piece that stops a white promotion; none while White has a safe
// promotion in reach anyway.
unsigned char SingleBlocker(const TWhiteOrderingFacts& facts)
{
    const unsigned char blocker = facts.SingleBlocker();
    return blocker < 64 && facts.SafePromotions().count ? (unsigned char)NO_SQUARE : blocker;
}

// The pawn target of the queen ending: the square in front of Black's advanced pawn (-1 none).
int PawnTarget(const TWhiteOrderingFacts& facts)
{
    const unsigned char pawn = facts.QueenFacts().pawn;
    return pawn < 64 ? pawn - 8 : -1;
}

// Whether the black king is near enough to the pawn target `t` (pawn on `p`): three steps, two
// when the piece on the child's queen square attacks `t` with the pawn lifted.
bool KingNearPawnTarget(const TChessboard& child, int t, int p)
{
    const int queen = WhiteQueenOf(child);
    int reach = 3;
    if (queen >= 0) {
        TLiftedByte lifted(child, p);
        if (PieceAttacks(child, queen, t)) reach = 2;
    }
    return reach >= KingDistance(child.BlackKingSquare(), t);
}

// The cases in which a capture by White's only piece is not worth three times its value: the
// queen stands best and the kings do not come closer with no black pawn in front of the queen;
// the queen alone against the undefended pawn on a side file whose king is near the square in
// front of it (or the queen's hold on that square on the first rank can be blocked); a capture
// the quick look-ahead did not find; the pawn crowd.
bool GainStaysSingle(const TChessboard& node, const TChessboard& child, const TMove& move,
                     const TWhiteOrderingFacts& facts)
{
    const int to = move.to;
    if (facts.QueenFacts().optimal &&
        KingDistance(child.WhiteKingSquare(), child.BlackKingSquare()) >=
            KingDistance(node.WhiteKingSquare(), node.BlackKingSquare())) {
        const int queen = WhiteQueenOf(child);
        if (queen < 0 || queen >= 56 || !IsBlackPawnCode(child.m_arBoard[queen + 8])) return true;
    }
    const int t = PawnTarget(facts);
    if (facts.QueenWithoutPawns() && t >= 0 && facts.QueenFacts().unattacked) {
        const int p = t + 8, file = File(t);
        if (!IsWhite(node.m_arBoard[t]) && to != t && to != p && p < 24 &&
            (file == 0 || file == 2 || file == 5 || file == 7) &&
            (KingNearPawnTarget(child, t, p) || (t < 8 && child.CanWhiteQueensAttackOnBeBlocked((signed char)t))))
            return true;
    }
    const TMoveList& quick = facts.QuickCaptures();
    if (quick.count && !quick.Contains(move)) return true;
    return facts.QueenAgainstKingAndPawns() && IsPawnCrowd(node, to);
}

// After a figure's or the king's capture of a pawn far from the black king in the queen ending
// without white pawns: the gain comes down to one pawn when another pawn next but one to the
// black king and far from White's king can be taken safely instead (the first such pawn that
// can, in square order).
bool AnotherPawnNearTheKing(const TChessboard& child, const TMove& move)
{
    if (File(move.from) == File(move.to) && Rank(move.to) > Rank(move.from))
        return child.CanWhiteSafelyCaptureBlackPawnNearBlackKingFarFromWhiteKing((char)(Rank(move.to) + 1));
    if (!child.HasAnyBlackPawn()) return false;
    const int bk = child.BlackKingSquare(), wk = child.WhiteKingSquare();
    for (int sq = 8; sq < 56; ++sq)
        if (IsBlackPawnCode(child.m_arBoard[sq]) && KingDistance(sq, bk) == 2 && KingDistance(sq, wk) >= 3 &&
            child.CanWhiteCaptureSafely<true>((char)File(sq), (char)Rank(sq)))
            return true;
    return false;
}

// Whether a black piece can step onto a square between the black king and a line piece that
// checks from two or more files or ranks away.
bool CheckCanBeBlocked(const TChessboard& child)
{
    const unsigned char checker = child.m_chBlackKingChecker;
    if (checker >= 64) return false;
    const int bk = child.BlackKingSquare();
    const int df = File(checker) - File(bk), dr = Rank(checker) - Rank(bk);
    if ((std::abs(df) < 2 && std::abs(dr) < 2) || !board_lines::Aligned(bk, checker)) return false;
    const int step = board_lines::StepTowards(bk, checker);
    TPos found[16];
    for (int sq = bk + step; sq != checker; sq += step)
        if (child.WhoIsSquareApproachableBy_Black<true, true, true>((char)File(sq), (char)Rank(sq), found))
            return true;
    return false;
}

// A figure's or the king's capture of a pawn next but one to the black king in the queen ending
// without white pawns, with check or with the queen on the path of Black's advanced pawns: the
// king cannot come back to its pawns in time.
bool CaptureKeepsTheKingAway(const TChessboard& child, const TMove& move, bool check)
{
    const int to = move.to;
    bool held = check;
    for (int sq = 0; sq < 64 && !held; ++sq)
        held = child.m_arBoard[sq] == WQ && child.WhiteQueenControlsMostAdvancedBlackPawnsPath((char)sq);
    return held && KingDistance(to, child.BlackKingSquare()) == 2 &&
           child.CanBlackKingApproachNotSurrounded<true>((char)to) && !BlackCouldCapture(child, to) &&
           !CheckCanBeBlocked(child) && child.BlackKingsDistanceToBlackPawnBeforePromo() >= 4;
}

}  // namespace

// In the queen ending with 17 or more plies left, after a quiet move that does not take Black's
// minor figure, a bishop: the moves it needs to reach its king's neighbourhood on the child
// with the white queen lifted; 255 otherwise.
unsigned char BishopApproach(const TChessboard& node, const TChessboard& child, const TMove& move,
                             const TWhiteOrderingFacts& facts)
{
    const unsigned char minor = facts.BlackMinorFigure();
    if (facts.QueenType() <= 0 || node.m_nPliesLeft < 17 || child.m_chBlackKingChecker != NO_SQUARE ||
        minor >= 64 || node.m_arBoard[minor] != BB || move.to == minor)
        return 255;
    const int queen = FirstSquareOf(child, WQ);
    if (queen < 0) return child.HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop<2>((char)minor);
    TLiftedByte lifted(child, queen);
    return child.HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop<2>((char)minor);
}

void ScoreMaterialBalance(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                          TWhiteMoveScore& score)
{
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int from = move.from, to = move.to;
    const unsigned char piece = node.m_arBoard[from];
    const unsigned char captured = node.m_arBoard[to];
    const bool check = child.m_chBlackKingChecker != NO_SQUARE;
    const int bk = node.BlackKingSquare();
    int& c = score.coarse;
    int& f = score.fine;
    score.check = check;
    score.captured = captured;
    score.risk = child.IsWhiteEnPrise(true);
    const int risk = score.risk;
    const bool queenType = facts.QueenType() > 0;

    // A queen promotion; Black's safe promotion with check after the move.
    if (move.PromotionType() == PT_QUEEN) f -= 1;
    if (child.CanBlackPromoteSafelyWithCheck()) c += 5;

    int gain = 0;
    if (!IsBlack(captured)) {
        // A quiet move pays for what it leaves en prise.
        c += risk;
        score.balance = risk;
    } else {
        // What the capture wins; tripled when White has one piece besides the king and
        // leaves nothing en prise, unless Black's pawns crowd the ranks below the target.
        gain = Value(captured);
        const int whiteMen = Figures(node, 0) + node.m_arPieceCount[B::PC_WP];
        if (risk == 0 && whiteMen <= 1 && !GainStaysSingle(node, child, move, facts)) gain *= 3;

        // A check that takes a pawn near the pawn target while the queen's line to it is
        // shut comes later.
        const int t = queenType ? PawnTarget(facts) : -1;
        if (check && t >= 0 && gain == 1 && !node.m_arPieceCount[B::PC_WP] && to < 32 &&
            std::abs(File(to) - File(t)) <= 2 && KingDistance(bk, t) <= 2 && from != t) {
            const int queen = WhiteQueenOf(child);
            if (queen < 0 || !board_lines::Aligned(queen, t) || !board_lines::EmptyBetween(child.m_arBoard, queen, t))
                f -= 10;
        }

        // A pawn held by the no-advance mark is taken as a pawn: it is no figure of Black's.
        if ((captured & PT_MASK) != PT_PAWN) {
            // Captures of black figures.
            const unsigned char blocker = SingleBlocker(facts);
            if (blocker == to) {
                if (KingDistance(bk, to) >= 2) {
                    c -= 3;
                } else {
                    unsigned char attackers[32];
                    const int n = node.IsSquareAttackedByWhite3<B::INCL_KING, B::INCL_PINNED, B::ALL_ATTACKERS,
                                                                B::INCL_BATTERIES>((char)(to & 7), (char)(to >> 3),
                                                                                   attackers);
                    if (n >= 2 || (n == 1 && (attackers[0] & 63) != from)) c -= 3;
                }
            }
            if (!facts.PromotionSure() &&
                (child.IsWhitePromotionSure_Internal<false>() ||
                 child.IsThereFreeWhitePawnAfterAnyBlackMove<true, false, true, true, true>()))
                c -= 2;
            if (queenType && to == facts.BlackMinorFigure()) {
                const bool capturable = BlackCouldCapture(child, to);
                if (IsWhiteFigure(piece) && capturable) {
                } else if ((piece & PT_MASK) == PT_QUEEN) {
                    f -= 2;
                } else {
                    const int queen = FirstSquareOf(node, WQ);
                    if (queen >= 0 && !BlackCouldCapture(child, queen)) f -= 2;
                }
            }
            if (facts.PromotablePawn() < 64 && !move.PromotionType() &&
                child.CanWhitePromoteImmediatelyAfterAnyResponse())
                c -= 2;
            if (Figures(node, 1) == 1) f -= 2;
        } else {
            // Captures of black pawns: those that block a free white pawn.
            bool escape = false;
            if (node.m_arPieceCount[B::PC_WQ] && to < 32) {
                escape = facts.PromotionSure() || (queenType && facts.PromotionWithoutFigure());
                // The king's room in the queen ending: boxed in now, it gets out after the capture.
                if (!escape && queenType && to != facts.QueenFacts().pawn && facts.QueenFacts().area == 1 &&
                    node.m_arPieceCount[B::PC_WP] && facts.KingApproach() < 6)
                    escape = BlackKingArea(child) >= 2;
            }
            const TCustomSetOfSquares<23>& blocking = facts.BlockingPawns();
            if (blocking.Contains((unsigned char)to)) {
                if (escape) {
                    f += 1;
                } else if (facts.BlackMinorFigure() >= 64 || !queenType || !facts.AdvantageousCapture()) {
                    c -= 2;
                    const int file = to & 7;
                    if ((file == 0 || file == 7) && !facts.PromotionSure() && queenType &&
                        !facts.AdvantageousCapture() &&
                        (facts.BlackMinorFigure() == 0 || BishopApproach(node, child, move, facts) == 255))
                        c -= 1;
                } else {
                    f -= 2;
                }
            } else if (escape) {
                f += 1;
            }
            score.escape = escape;

            if ((piece & PT_MASK) != PT_PAWN) {
                // A figure or the king takes the pawn: more when nothing of White's stands
                // below it and Black's pawns do not crowd the ranks.
                const int tr = to >> 3;
                const bool supported = tr > 0 ? HasSupportBelow(node, to & 7, tr - 1)
                                              : KingDistance(node.WhiteKingSquare(), to) <= 1;
                const int target = facts.QueenWithoutPawns() ? PawnTarget(facts) : -1;
                // The queen alone: the black king near the empty square in front of its pawn, or
                // the kings across a black pawn chain the queen can keep in view.
                const bool kingNearTarget = target >= 0 && to != target + 8 && !node.m_arBoard[target] &&
                                            (AttackedByWhite(child, target) ? 2 : 3) >=
                                                KingDistance(bk, target);
                const bool pawnWall = facts.QueenWithoutPawns() && !check && KingsAcrossPawnChain(child) &&
                                      QueenAttacksKeepingTheKing(node, to);
                if (!supported && !kingNearTarget && !pawnWall && !IsPawnCrowd(node, to) &&
                    !node.CanCaptureOfAdvancedBlackPawnBePostponedBecauseOfAnotherCapture(move)) {
                    if (to >= 24) {
                        gain += 1;
                    } else if (Figures(node, 0) && risk == 0 && !AttackedByBlack(child, to) &&
                               child.CanBlackAttack<B::ANSWER_ONLY, 0, false, false, false>(
                                   (char)(to & 7), (char)tr, nullptr, -1)) {
                        gain += 4;
                    } else {
                        gain += 2;
                    }
                }
                // Under one-colour play the capture waits. The queen alone: a pawn far from
                // the black king counts one when another next to it can be taken instead; one
                // next but one to the king that keeps the king from its pawns comes first.
                if (node.m_byFlags & 3) f -= 10;
                if (facts.QueenWithoutPawns()) {
                    if (gain >= 4 && KingDistance(bk, to) >= 4 &&
                        !child.CanBlackAttack<B::ANSWER_ONLY, 0, false, false, false>((char)(to & 7), (char)tr,
                                                                                      nullptr, -1) &&
                        AnotherPawnNearTheKing(child, move))
                        gain = 1;
                    if (CaptureKeepsTheKingAway(child, move, check)) c -= 4;
                }
            } else {
                // A pawn takes the pawn: more when no white support stands below both files.
                const int tr = to >> 3, ff = from & 7;
                const bool below = tr >= 2 && HasSupportBelow(node, to & 7, tr - 2) &&
                                   HasSupportBelow(node, ff, tr - 2);
                const int wk = node.WhiteKingSquare();
                const bool kingBehind = tr == 1 && KingDistance(wk, to & 7) <= 1 && KingDistance(wk, ff) <= 1;
                if (!below && !kingBehind) {
                    gain += to < 24 ? 2 : 1;
                    if (!IsBlackPawnCode(node.m_arBoard[tr * 8 + ff]) && facts.PromotionMoreThanSure()) c -= 4;
                }
            }
        }

        // Promotion criteria of every capture.
        if (facts.PromotionSureNow()) {
            if (Figures(child, 1) == 0 && child.IsWhitePromotionSure_Internal<false>() &&
                (IsBlackFigure(captured) || (to < 16 && !AttackedByWhite(node, to))))
                c -= 6;
        } else if (queenType && !facts.PromotionSure() && node.m_nPliesLeft >= 17 &&
                   child.IsThereFreeWhitePawnAfterAnyBlackMove<true, false, true, true, true>()) {
            f -= 6;
        }
        const int blockedBefore = facts.BlockedWhiteFigures();
        if (blockedBefore > 0 && CountBlockedWhiteFigures(child) < blockedBefore &&
            !(IsWhiteFigure(piece) && BlackCouldCapture(child, to)))
            c -= 3;
        if (!facts.BlockingPawns().Contains((unsigned char)to) && child.m_arPieceCount[B::PC_WP]) {
            const bool pawnMoved = piece == WP;
            for (int sq = 8; sq < 64; ++sq) {
                if (child.m_arBoard[sq] != WP) continue;
                const bool moved = pawnMoved && sq == to;
                const int before = moved ? from : sq;
                if (node.WhitePawnWouldHaveFreePathToPromoIfCapture((char)before, (char)to) &&
                    (!moved || child.WhitePawnHasFreePathToPromo((char)to))) {
                    c -= 3;
                    break;
                }
            }
        }

        // Gain against risk: a capture that loses more than it wins counts one pawn.
        if (risk >= 2 && gain != 0) {
            const bool sureNow = facts.PromotionSureNow();
            const int g = gain > risk || (sureNow && gain >= 2) ? gain : 1;
            gain = sureNow && g > 2 ? g + 2 : g;
            // The black king alone on the child: a pawn held by the no-advance mark, which the
            // pawn count leaves out, is a black piece beside him.
            if (Figures(child, 1) == 0 && !child.HasAnyBlackPawn()) {
                const bool heavyMover = (piece & PT_MASK) == PT_ROOK || (piece & PT_MASK) == PT_QUEEN;
                const int heavy = child.m_arPieceCount[B::PC_WQ] + child.m_arPieceCount[B::PC_WR];
                const int minors = child.m_arPieceCount[B::PC_WB] + child.m_arPieceCount[B::PC_WN] - (heavy ? 0 : 1);
                const bool bishopMover = (piece & PT_MASK) == PT_BISHOP;
                bool advanced = false;
                for (int sq = 8; sq < 56 && !advanced; ++sq)
                    advanced = node.m_arBoard[sq] == WP && node.CanWhitePawnBeConsideredAdvanced<0>((char)sq);
                const bool keep = heavy == (heavyMover ? 1 : 0) &&
                                  (minors < 2 || node.m_arPieceCount[B::PC_WB] == (bishopMover ? 1 : 0)) &&
                                  !advanced;
                if (!keep) gain = risk + 1;
            }
        }
        // The balance.
        score.balance = risk - gain;
        if (score.escape) f += score.balance;
        else c += score.balance;
    }
    score.gain = gain;

    // The single blocker attacked together with a blocking pawn other than the target (the
    // single blocker itself, when it is one of them).
    const unsigned char blocker = SingleBlocker(facts);
    if (blocker < 64 && to != blocker && PieceAttacks(child, to, blocker)) {
        const TCustomSetOfSquares<23>& blocking = facts.BlockingPawns();
        for (int i = 0; i < blocking.Size(); ++i)
            if (blocking[i] != to && PieceAttacks(child, to, blocking[i])) {
                f -= 7;
                break;
            }
    }

    const int t0 = facts.ThreatBefore();
    const unsigned char threatSquare = facts.ThreatenedWhiteFigure();
    if (!check) {
        // The threat on a white figure the move removes or creates.
        const int t = ThreatOn(child, to);
        c += t - t0;
        if (t0 >= 2 && move.PromotionType() && Figures(child, 1) == 1 && threatSquare < 64) {
            unsigned char attackers[32];
            const int n = child.IsSquareAttackedByBlack3<B::INCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS,
                                                         B::INCL_BATTERIES>(
                (char)(threatSquare & 7), (char)(threatSquare >> 3), attackers);
            const int attacker = n == 1 ? (attackers[0] & 63) : -1;
            if (attacker >= 0 && IsBlackFigure(child.m_arBoard[attacker])) {
                bool covers;
                {
                    TLiftedByte lifted(child, attacker);
                    covers = PieceAttacks(child, to, threatSquare);
                }
                if (covers) {
                    unsigned char guards[32];
                    const int g = child.IsSquareAttackedByBlack3<B::INCL_KING, B::INCL_PINNED, B::ALL_ATTACKERS,
                                                                 B::INCL_BATTERIES>((char)(to & 7), (char)(to >> 3),
                                                                                    guards);
                    bool safe = g == 0;
                    if (g == 1 && IsBlackFigure(child.m_arBoard[guards[0] & 63])) {
                        TLiftedByte lifted(child, guards[0] & 63);
                        safe = child.IsSquareAttackedByWhite_DontUsePositions<true>((char)(to & 7), (char)(to >> 3));
                    }
                    if (safe) c -= std::min(t, Value(child.m_arBoard[to]));
                }
            }
        }
    } else {
        // A check that saves a threatened figure.
        if (t0 && threatSquare < 64) {
            if (KingDistance(child.BlackKingSquare(), threatSquare) >= 2) {
                c -= t0;
            } else {
                TLiftedByte lifted(child, child.BlackKingSquare());
                if (AttackedByWhite(child, threatSquare)) c -= t0;
            }
        }
        // A check that leaves a black figure undefended for good.
        if (risk < 2) {
            unsigned char squares[16], flags[16];
            unsigned char n;
            {
                TLiftedByte lifted(child, child.BlackKingSquare());
                n = child.FindUndefendedBlackFigures<B::ALL_ATTACKERS>(squares, flags);
            }
            const bool quiet = !IsBlack(captured);
            const bool dlfu = (child.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) != 0;
            // Whether the moving piece already attacked the figure and Black leaves it so
            // without the moving piece.
            const auto alreadyAttacked = [&](int sq) {
                if (!PieceAttacks(node, from, sq)) return false;
                TLiftedByte lifted(child, to);
                return !AttackedByBlack(child, sq);
            };
            int chosen = -1;
            for (int i = 0; i < n && i < 16; ++i) {
                const int sq = squares[i];
                if (dlfu && std::find(std::begin(child.m_arDLFUSquares), std::end(child.m_arDLFUSquares), sq) !=
                                std::end(child.m_arDLFUSquares))
                    continue;
                if (child.CanBlackDefend<true>((char)sq)) continue;
                if (quiet && alreadyAttacked(sq) && child.CanBlackKingImprovePosition()) continue;
                if (chosen < 0 || Value(child.m_arBoard[sq]) > Value(child.m_arBoard[chosen])) chosen = sq;
            }
            if (chosen >= 0) {
                const int v = Value(child.m_arBoard[chosen]);
                if (quiet && alreadyAttacked(chosen)) f -= 2 * v;
                else c -= v;
            }
        }
    }
}

void ScoreChecks(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                 TWhiteMoveScore& score)
{
    if (child.m_chBlackKingChecker == NO_SQUARE) return;
    const TChessboard& node = context.node;
    const TWhiteOrderingFacts& facts = context.facts;
    const int bk = node.BlackKingSquare(), wk = node.WhiteKingSquare();
    const int checker = child.m_chBlackKingChecker < 64 ? child.m_chBlackKingChecker : move.to;

    // The queen against Black's pawns.
    const EQueenEndingCheck queenEnding = ScoreQueenEndingChecks(context, child, move, checker, score);

    // In the queen ending with a pawn target, unless the check wins the pawn: a check from
    // two files away on the king's rank with the white king two away nearly boxes the black
    // king in, unless White has a capture with check anyway.
    if (queenEnding == EQueenEndingCheck::Target && g_arDistFromEdge64[bk] && KingDistance(wk, bk) == 2 && Rank(checker) == Rank(bk) &&
        std::abs(File(checker) - File(bk)) == 2 &&
        !node.BlackPawnAttacks((char)File(checker), (char)Rank(checker)) &&
        !(move.from < 8 && IsBlackPawnCode(node.m_arBoard[move.from + 8])) && child.GetFreeAroundBlackKing(nullptr) < 2 &&
        !node.CanWhiteCaptureWithCheck<false, false, false, true>(-1, false))
        score.fine -= 10;

    // In a pawn ending a pawn's check that drives the king back.
    const unsigned char piece = node.m_arBoard[move.from];
    if (facts.WhiteFigures() == 0 && facts.BlackFigures() == 0 && piece == WP && KingDistance(wk, bk) == 2 &&
        child.BlackKingMustRecede<false>())
        score.fine -= 2;

    // In the queen ending with the promotion sure, a queen check beside the king that a pawn
    // covers.
    if (facts.QueenType() > 0 && facts.PromotionSure() && piece == WQ && KingDistance(move.to, bk) == 1 &&
        child.WhitePawnAttacks((char)File(move.to), (char)Rank(move.to)))
        score.coarse -= KingDistance(wk, bk) == 2 ? 2 : 1;

    // In the second pass every check comes earlier.
    if (context.secondPass) score.coarse -= 3;
}

void ScoreWhiteMove(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                    TWhiteMoveScore& score)
{
    ScoreMaterialBalance(context, child, move, score);
    ScoreChecks(context, child, move, score);
    ScoreHunts(context, child, move, score);
    ScorePieceMove(context, child, move, score);
    ScoreGeneralTests(context, child, move, score);
    ScoreQueenType(context, child, move, score);
    ScoreRooksAndFreePawn(context, child, move, score);
    ScoreKingAndFreePawnRun(context, child, move, score);
    ScoreQuickerWins(context, child, move, score);
}
