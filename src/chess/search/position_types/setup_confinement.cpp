// The black king's confinement chosen by the automatic set-up's main path: keep the king on
// the edge (strictly, with the strict rule's exceptions, or loosely), within the extended
// edge, or surrounded; don't lose any figures; and whether a key white figure pins a black
// figure. A strict form stays only where White looks able to keep it.
#include <algorithm>

#include "chess/board/core/square_geometry.h"
#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/position_types/setup_heuristic_trials.h"
#include "chess/search/position_types/setup_main_path.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;
using namespace setup_path;

bool InCorner(int sq) { return g_arDistanceFromEdge[FileOf(sq)] == 0 && g_arDistanceFromEdge[RankOf(sq)] == 0; }

// A null map and an empty map give the same answer, false, so callers need not tell the two apart.
bool HasZugzwangPositions(const TChessboard& b)
{
    const TProblem& p = *b.m_pProblem;
    return p.m_pMapZugzwangPositions && !p.m_pMapZugzwangPositions->empty();
}

// Scans squares 8 to 55, ranks 2 to 7, the only ones a pawn can stand on, and stops at the first
// advanced pawn.
bool AnyAdvancedWhitePawn(const TChessboard& b)
{
    for (int sq = 8; sq < 56; ++sq)
        if (b.m_arBoard[sq] == WP && b.CanWhitePawnBeConsideredAdvanced<0>((char)sq)) return true;
    return false;
}

// The white pieces that attack the squares next to the black king, each once: only plain
// attackers (neither pinned nor behind another piece), no pawn. An entry without marks is the
// attacker's square, and every square is taken, h8 included: a piece on h8 that attacks the
// king's field is an attacker like any other, and leaving that square out would drop it from
// the set, which would then miss a piece that attacks the field and count the attackers short.
TCustomSetOfSquares<23> UniqueAttackers(const TChessboard& b)
{
    TCustomSetOfSquares<23> set{};
    const int bk = b.BlackKingSquare();
    unsigned char list[32];
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r)) continue;
            const unsigned char n = b.IsSquareAttackedByWhite3<B::INCL_KING, B::INCL_PINNED, B::ALL_ATTACKERS,
                                                               B::INCL_BATTERIES>((char)f, (char)r, list);
            for (unsigned char i = 0; i < n; ++i) {
                const unsigned char sq = list[i];
                // The mark test has to come before the board lookup: a marked entry is no plain
                // square number, and the short circuit keeps it from being used as an index into
                // m_arBoard.
                if ((sq & (B::ATTACKER_PINNED | B::ATTACKER_BATTERY)) || b.m_arBoard[sq] == WP) continue;
                set.Insert(sq);
            }
        }
    return set;
}

// Works out the confinement for one position. Run goes through three stages that talk to each
// other through the board's heuristics word, the thread's edge flags and the state s, so a later
// stage may overrule an earlier one. The king's square and its edge and corner facts are taken
// once in the constructor, so an object serves only as long as the black king stays where it was.
class TConfinement {
public:
    TConfinement(TChessboard& board, const TSetUpRoot& root, TSetUpState& state, TMaintainabilityCache* probes)
        : b(board), r(root), s(state), cache(probes), info(board.GetThreadInfo()), bk(board.BlackKingSquare()),
          onEdge(g_arDistFromEdge64[bk] == 0), corner(InCorner(bk))
    {
    }

    void Run()
    {
        // The stage for a king off the edge is passed over for an edge king, and also when the
        // state is analysed and r.BQ is at least 1. The other two stages run in every case, and
        // EdgeBlock must come before MiddlePart because it fills in eb.
        if (!onEdge && !(s.analysed && r.BQ >= 1)) NotOnTheEdge();
        EdgeBlock();
        MiddlePart();
    }

private:
    TChessboard& b;
    const TSetUpRoot& r;
    TSetUpState& s;
    TMaintainabilityCache* cache;
    B::TThreadInfo& info;
    // Members are initialised in the order of declaration, so bk has to stay above onEdge and
    // corner, which are computed from it.
    const int bk;
    const bool onEdge, corner;
    // Set by EdgeBlock, even when that stage returns early, and read by MiddlePart.
    bool eb = false;

    // True when at least one of the given bits is set. A negated call with two bits therefore asks
    // that neither of them is on.
    bool Has(uint32_t bits) const { return (b.m_nSpecialHeuristics & bits) != 0; }
    void Set(uint32_t bits) { b.m_nSpecialHeuristics |= bits; }
    void Clear(uint32_t bits) { b.m_nSpecialHeuristics &= ~bits; }
    char KF() const { return (char)FileOf(bk); }
    char KR() const { return (char)RankOf(bk); }
    bool Plies9() const { return b.m_nPliesLeft >= 9; }
    signed char FigMove1x0s() const { return b.HowManyBlackFiguresCanMove<false, 1, 0, false, 1, false, false, 0>(); }
    int Free() const { return b.GetFreeAroundBlackKing(nullptr); }
    unsigned char WFNeighTF() const { return b.WhiteFiguresAttackingBlackKingNeighbourhood<true, false, B::EXCL_PINNED>(nullptr); }
    unsigned char WFNeighTT() const { return b.WhiteFiguresAttackingBlackKingNeighbourhood<true, true, B::EXCL_PINNED>(nullptr); }

    // Switches to the strict edge and drops the surrounded king, its rival. The extended edge bit
    // and the almost-strict flag keep their values.
    void EdgeOn()
    {
        Set(B::SH_KEEPKINGONTHEEDGE);
        Clear(B::SH_ASSERTBLACKKINGSURROUNDED);
        info.m_bKeepKingOnEdgeStrict = 1;
        s.open = false;
    }
    // The counterpart of EdgeOn: it exchanges the two heuristic bits but leaves the strict flag in
    // the thread info and s.open as they are.
    void AssertOn()
    {
        Clear(B::SH_KEEPKINGONTHEEDGE);
        Set(B::SH_ASSERTBLACKKINGSURROUNDED);
    }
    void AssertOnStar()
    {
        AssertOn();
        Clear(B::SH_KEEPKINGWITHINEXTEDGE);
    }
    // The member hides the free function of the same name, so the setup_path qualifier is needed;
    // without it the call would not reach the namespace function.
    bool EdgeTest(uint8_t allowExc) { return setup_path::EdgeTest(b, allowExc, cache); }
    bool CachedEdgeTest() { return setup_path::CachedEdgeTest(b, s, cache); }
    // The tests run from left to right, so the maintainability probe is made only with nine or
    // more plies left and no black figure counted as able to move.
    bool AlmostStrict() { return Plies9() && FigMove1x0s() == 0 && b.DoesAlmostStrictLookMaintainable(cache); }

    // A king off the edge.
    void NotOnTheEdge()
    {
        // More than two free squares, or two with a wider count above three, rules out the edge
        // forms of this stage, and only the late tests remain.
        const int free = r.free;
        if (free > 2 || (free == 2 && b.HowManyFreeAroundBlackKing_Two<0, false, false>() > 3)) return Late();
        if (b.GetAttackedWhitePiecesSurroundingBlackKing<true>(true).m_nCount == 0) {
            if (AlmostStrict()) {
                Set(B::SH_KEEPKINGONTHEEDGE);
                info.m_bKeepKingOnEdgeStrict = 1;
                info.m_bKeepKingOnEdgeAlmostStrict = 1;
                // The number of free squares grades the result: with none, only the almost-strict
                // edge is set; with one, the flight flag is added; with two, the surrounded king
                // is dropped as well. With none or one, the surrounded-king bit may stay beside
                // the edge bit.
                if (free >= 1) info.m_bStrictEdgeWithFlight = 1;
                if (free >= 2) Clear(B::SH_ASSERTBLACKKINGSURROUNDED);
                s.open = false;
            } else if (free == 0) {
                StrictByAttackers();
            }
        }
        // StrictByAttackers may just have turned the edge on, so the bit is looked at again. Past
        // this line free is 0 or 1.
        if (Has(B::SH_KEEPKINGONTHEEDGE) || free > 1) return Late();
        if (r.WQ >= 2) EdgeOn();
        if (b.GetUnblockedBlackFigures() == 0 && info.m_nRootMovableBlackPieces >= 2 && !HasZugzwangPositions(b)) {
            Set(B::SH_KEEPKINGONTHEEDGE);
            info.m_bKeepKingOnEdgeStrict = 1;
            if (CachedEdgeTest()) {
                Clear(B::SH_ASSERTBLACKKINGSURROUNDED);
                s.open = false;
            } else {
                // Only the heuristic bit is withdrawn. CachedEdgeTest leaves the strict flag at 1
                // even when it fails, but without this bit no edge heuristic is active.
                Clear(B::SH_KEEPKINGONTHEEDGE);
            }
        }
        // Black figures kept blocked next to their own king.
        if (free == 0 && r.B >= r.W && Has(B::SH_DONTLETFIGUREUNBLOCK)) {
            // Adds up the values of the recorded black figures that stand next to their king and
            // are attacked from its square by White's rules or guarded as the call counts it; at
            // most eight entries are read, and one that is no board square is skipped.
            int sum = 0;
            for (int i = 0; i < std::min<int>(info.m_nDLFUCount, 8); ++i) {
                const unsigned char sq = b.m_arDLFUSquares[i];
                if (sq >= 64 || KingDistance(sq, bk) != 1) continue;
                if (b.IsSquareAttackedBy<B::INCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED, B::EXCL_BATTERIES>(
                        (unsigned char)bk, sq))
                    sum += s_arFigureValues[b.m_arBoard[sq] & PT_MASK];
            }
            // A total of at least 5 with no more than two figures counted as able to move brings
            // in the strict edge.
            if (sum >= 5 && b.HowManyBlackFiguresCanMove<true, 3, 1, false, 1, false, false, 0>() <= 2) EdgeOn();
        }
        Late();
    }

    // A king without flight squares.
    void StrictByAttackers()
    {
        const int nb = r.nb8;
        const int a = b.HowManyAroundAttackedByWhite(KF(), KR());
        const int k = b.IsKingSurroundedByWhiteKingAndPawnsPosType<true>() ? 1 : 0;
        // Gives up when nb exceeds k + 2 while a + k is below 7. With k = 0, nb = 3 and a = 6 it
        // stops (3 > 2, 6 < 7); with k = 1 and the same nb it goes on, since 3 > 3 fails.
        if (nb > k + 2 && a + k < 7) return;
        const TCustomSetOfSquares<23> A = UniqueAttackers(b);
        int rooks = 0, nonRestricted = 0, lines = 0;
        // Queens count as rooks here, and lines adds the bishops, so rooks is never larger than
        // lines.
        for (unsigned char i = 0; i < A.m_nCount; ++i) {
            const unsigned char p = b.m_arBoard[A.m_arSquares[i]];
            if (p == WR || p == WQ) ++rooks;
            if (p == WB || p == WR || p == WQ) ++lines;
        }
        // With fewer than two such attackers nonRestricted stays 0, which the choice of from below
        // reads as "fewer than two".
        if (rooks >= 2)
            for (unsigned char i = 0; i < A.m_nCount; ++i) {
                const unsigned char p = b.m_arBoard[A.m_arSquares[i]];
                if ((p == WR || p == WQ) && b.IsNonrestrictedWhiteRookAttacker((char)A.m_arSquares[i])) ++nonRestricted;
            }
        // Set before the early returns, so each of them leaves the question open for MiddlePart;
        // only EdgeOn closes it.
        s.open = true;
        if (r.WN + k < 2) return;
        if (r.WR + r.WQ == 0 && r.WN + r.WB + 2 * k <= 3 &&
            !b.CanWhiteSafelyCheck<false, true, false, (char)1, false, true, false>(255, nullptr) &&
            !b.CanWhiteSafelyThreatMate<0, false, true, 0, 0>(nullptr))
            return;
        // The value decides where the remaining tests begin: 1 tries the strict edge at once, 2
        // asks for at least two attackers first, 3 skips that demand. With k = 0, a = 7 and nb = 3
        // the sum is 10, so four attackers give 2; five attackers with nonRestricted = 1 give 3;
        // five with nonRestricted = 2 and lines = 4 give 1.
        int from = 1;
        if (k == 0 && a + nb <= 10) from = A.m_nCount < 5 ? 2 : nonRestricted < 2 ? 3 : lines > 3 ? 1 : 2;
        // The function runs on after this block. If the edge was turned on here, the returns
        // further down do not take it back.
        if (from == 1) {
            if (s.analysed && !EdgeTest(0))
                s.open = true;
            else
                EdgeOn();
        }
        if (from <= 2 && A.m_nCount < 2) return;
        if (!b.PairOfWhitePawnsInFrontOf<true>(KF(), KR())) return;
        unsigned char list[32];
        // One attacker that fails is enough to give up: none may be attacked by an unpinned black
        // piece other than the king.
        for (unsigned char i = 0; i < A.m_nCount; ++i) {
            const int sq = A.m_arSquares[i];
            if (b.IsSquareAttackedByBlack3<B::EXCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH, B::EXCL_BATTERIES>(
                    (char)FileOf(sq), (char)RankOf(sq), list))
                return;
            // The test above leaves the black king out, so an attacker next to the king must be
            // covered by White, or the king could simply take it.
            if (KingDistance(sq, bk) == 1 && !b.IsSquareAttackedByWhite<true>((char)FileOf(sq), (char)RankOf(sq)))
                return;
        }
        if (s.analysed && !EdgeTest(0)) return;
        EdgeOn();
    }

    // An outweighed White with a king that has no flight square.
    void Late()
    {
        // The division is in whole numbers: r.W = 21 gives 63 / 2 = 31, so r.B must be at least
        // 32.
        if (r.W >= 21 && !Has(B::SH_KEEPKINGONTHEEDGE) && r.free == 0 && 3 * r.W / 2 < r.B &&
            b.IsThereADirectThreatThatKeepsBlackKingBlocked<true>())
            EdgeOn();
        // A second chance without the lower bound of 21 but with a steeper ratio: r.W = 10 needs
        // r.B of at least 21, along with a check to the white king now or a safe one to come.
        if (!Has(B::SH_KEEPKINGONTHEEDGE) && r.free == 0 && 2 * r.W < r.B &&
            (b.m_chWhiteKingChecker != NO_SQUARE || b.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1)))
            EdgeOn();
    }

    // A king on the edge, or blocked as if it stood there.
    void EdgeBlock()
    {
        eb = b.IsBlackKingBlockedAsIfOnEdge();
        if (!onEdge && !eb) return;
        // Leaves the heuristics untouched, but eb keeps its value for MiddlePart.
        if (r.WR + r.WQx >= 3 && b.WhiteMajorFigureAttacksBlackKingsNeighborhood<false>() &&
            !b.IsBlackKingNearAdvancedBlackPawn())
            return;
        Set(B::SH_KEEPKINGONTHEEDGE);
        bool loose = false;
        if (!corner && r.majorsWx == 0 && !r.promoSure) {
            // The bar is 2, or 3 when a black figure is under attack. Both the figures left after
            // taking off those blocked at the root and the figures counted as able to move must
            // reach it. Four figures with two blocked leave 2, which is enough for a bar of 2 but
            // not for 3.
            const int t = (b.IsAnyBlackFigureUnderAttack(false) ? 1 : 0) + 2;
            if (t <= r.BR + r.BQ + r.BB + r.BN - info.m_nRootBlockedBlackFigures &&
                t <= b.HowManyBlackFiguresCanMove<true, 127, 1, false, 0, false, false, 2>() && !HasZugzwangPositions(b)) {
                info.m_bKeepKingOnEdgeStrict = 0;
                loose = true;
            }
        }
        if (!loose) {
            info.m_bKeepKingOnEdgeStrict = 1;
            if (!CachedEdgeTest()) {
                if (AlmostStrict()) {
                    info.m_bKeepKingOnEdgeAlmostStrict = 1;
                    // Any verdict but 0 and 255 reads as a pass, so with the almost-strict flag
                    // on, later calls of CachedEdgeTest accept this edge without running a trial.
                    s.strictEdgeVerdict = 2;
                } else {
                    info.m_bKeepKingOnEdgeStrict = 0;
                }
            }
        }
        // Off the edge only a strict form may stay. A loose one is removed again, and the
        // surrounded and extended-edge bits are then left alone.
        if (!onEdge) {
            if (info.m_bKeepKingOnEdgeStrict)
                Clear(B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_KEEPKINGWITHINEXTEDGE);
            else
                Clear(B::SH_KEEPKINGONTHEEDGE);
            return;
        }
        Clear(B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_KEEPKINGWITHINEXTEDGE);
        // A loose edge is raised to almost strict when at most one square is free and no black
        // figure is counted as able to move. Unlike the branch above, this one does not ask the
        // maintainability probe.
        if (!info.m_bKeepKingOnEdgeStrict && Plies9() && Free() <= 1 && FigMove1x0s() == 0) {
            info.m_bKeepKingOnEdgeStrict = 1;
            info.m_bKeepKingOnEdgeAlmostStrict = 1;
        }
    }

    // The surrounded king and don't lose any figures.
    void SurroundedOrDontLose(int c3, bool m)
    {
        if (onEdge || AnyAdvancedWhitePawn(b)) return;
        // In these sums m counts as 0 or 1, so m + 1 >= r.WR allows one rook, or two when many
        // black pieces stand around.
        bool to21 = (r.majorsWx == 0 && r.WB + r.WN < 4) || (r.WQx == 0 && m + 1 >= r.WR && r.WB + r.WN <= 2);
        if (to21) {
            bool to23 = r.majorsWx > 1;
            if (!to23 && r.free == 0 && r.figsWx != 1 && r.BR + r.BQ <= 1)
                to23 = WhitePawnsNearBlackKing(b, 2, 2) >= c3;
            if (!to23 && !s.havePromo) {
                // With r.figsWx at 3 or more and r.kd at most 3, the heuristic is withheld when at
                // least four white pawns are near and one in the king's neighbourhood is defended.
                if (r.figsWx >= 3 && r.kd <= 3) {
                    if (WhitePawnsNearBlackKing(b, 3, 3) < 4 || !b.WhiteDefendedPawnInBlackKingNeighbourhood())
                        Set(B::SH_DONTLOSEANYFIGURES);
                } else {
                    Set(B::SH_DONTLOSEANYFIGURES);
                }
            }
            // An edge form that is already settled wins over the surrounded king; with s.open
            // still true the bit alone does not prevent the exchange.
            if (r.free <= 2 && (s.open || !Has(B::SH_KEEPKINGONTHEEDGE))) AssertOn();
            // A pawn held by the no-advance mark still promotes by a capture, and the piece
            // count leaves it out.
            if (r.BP + b.HeldBlackPawnCount() >= 1) Set(B::SH_DONTLETPROMOTEDQUEENMOVE);
            return;
        }
        if (!s.open && Has(B::SH_KEEPKINGONTHEEDGE)) return;
        const bool to26 = r.WR + r.WQx == 0 && r.WB + r.WN < 5;  // no advanced pawn: checked above
        if (!to26) {
            if (r.WQx != 0 || m + 1 < r.WR) return;
            if (r.WN + r.WB >= 4) {
                // With r.WR = 0, m false and five knights and bishops, the left side is 1 plus the
                // black figures, so four black figures are needed to reach 5.
                if (r.free <= 2 && (m + 1 - r.WR) + (r.BR + r.BQ + r.BB + r.BN) >= r.WN + r.WB) AssertOn();
                return;
            }
        }
        if (r.free <= 2) AssertOn();
    }

    // The steps form a graph without cycles: no step leads back to one already visited, and every
    // path passes through one of the two FINISH steps. A new transition must keep this, or the
    // walk would not end.
    enum EStep { WEIGH_MATERIAL, KING_ON_FIRST_RANK, HEAVY_PIECES, CLOSE_BOX, SURROUNDED_OR_EDGE, CORNER_ROOK_LINE, SHOOT_OUT, FINISH_SURROUNDED, FINISH_ROOMY, DONE };

    // The confinement of the king once the edge tests are done: the surrounded king, don't
    // lose any figures, the choice among the edge forms, the key white figure and the closing
    // adjustments.
    void MiddlePart()
    {
        // The pawn threshold falls as r.figsWx grows: 3 up to two, then 2 for three, 1 for four
        // and 0 for five, where any pawn count meets it.
        const int c3 = 3 - std::max(r.figsWx - 2, 0);
        const bool big = r.nonPawn > 6 && !eb;
        // Black's pieces, the king and a pawn held by the no-advance mark included (the piece
        // counts leave the held pawn out, and a king with a figure and such a pawn has three).
        const int blackPieces = 1 + r.BQ + r.BR + r.BB + r.BN + r.BP + b.HeldBlackPawnCount();
        // True when Black has at most one man besides the king and the king has no free square.
        // The detection of a key white figure is then skipped.
        const bool fewBlocked = blackPieces < 3 && r.free == 0;
        bool second = false;
        // Runs once, or twice when the key figure costs a king off the edge its strict form;
        // second prevents a third pass.
        for (;;) {
            const bool m = b.AreThereManyBlackPiecesInclAroundKing(true);
            SurroundedOrDontLose(c3, m);
            // Queen and knight far from the king.
            if (!onEdge && r.figsWx == 2 && r.kd >= 5 && r.WP == 0 && !s.havePromo && r.WN == 1 && r.WQ == 1 &&
                r.nb8 <= 1 && !m && 3 * r.W / 2 < r.B)
                Set(B::SH_DONTLOSEANYFIGURES);
            // Don't lose any figures with a pawn near promotion.
            s.dontLoseSet = false;
            bool pawnHigh = false;
            for (int sq = 48; sq < 64; ++sq) pawnHigh |= b.m_arBoard[sq] == WP;
            // The walk below still follows. Since both edge bits are cleared here, its
            // FINISH_SURROUNDED step can switch the surrounded king on again when r.free is at
            // most 1.
            if (r.kd <= 3 && r.majorsW == 1 && r.figsW == 1 && pawnHigh && r.WP <= 2 && r.B > r.W) {
                Clear(B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE | B::SH_SAVEQUEENROOK |
                      B::SH_DONTLETBLACKQUEENCHECKTWICE | B::SH_ASSERTBLACKKINGSURROUNDED);
                Set(B::SH_DONTLOSEANYFIGURES);
                info.m_nDontLoseFiguresMode = 2;
                b.m_pProblem->m_bSafeMode = 1;
                s.dontLoseSet = true;
            }
            // The choice among the edge and surrounded-king forms, walked as a sequence of states.
            EStep step = s.open ? KING_ON_FIRST_RANK : WEIGH_MATERIAL;
            bool keyStep = false;
            while (step != DONE) {
                switch (step) {
                // r.W may exceed r.B by one and still lead to the choice: 10 against 9 goes there,
                // 10 against 8 goes straight to the finish.
                case WEIGH_MATERIAL: step = r.B + 1 >= r.W ? SURROUNDED_OR_EDGE : FINISH_SURROUNDED; break;
                case KING_ON_FIRST_RANK:
                    if (r.free == 0 && RankOf(bk) == 0) {
                        const int pawns = BlackPawnsAround(b, 2);
                        s.open = false;
                        step = r.nonPawn < 7 || pawns > 2 || eb ? WEIGH_MATERIAL : HEAVY_PIECES;
                    } else {
                        step = big ? HEAVY_PIECES : CLOSE_BOX;
                    }
                    break;
                case HEAVY_PIECES:
                    // The way to CLOSE_BOX needs all three: r.W no more than half of r.B, a white
                    // rook or queen by the counts, and r.BQ equal to the first blocked count, with
                    // a negative count taken as 0.
                    step = 2 * r.W > r.B || r.WR + r.WQ == 0 || r.BQ != std::max<int>(0, info.m_arBlockedBlackFigures[0]) ? CORNER_ROOK_LINE : CLOSE_BOX;
                    break;
                case CLOSE_BOX:
                    s.open = false;
                    // Weighs the material as WEIGH_MATERIAL does, but with s.open cleared first,
                    // so SurroundedOrEdge leaves a king on the edge as it is.
                    step = r.B + 1 < r.W ? FINISH_SURROUNDED : SURROUNDED_OR_EDGE;
                    break;
                case SURROUNDED_OR_EDGE: step = SurroundedOrEdge(); break;
                case CORNER_ROOK_LINE: {
                    step = SHOOT_OUT;
                    if (corner && r.figsW >= 4 && b.WhiteRookControlsLineNearBlackKing<true, true>()) {
                        // Counts White's men other than pawns within four files and four ranks of
                        // the black king. The white king counts too, so it and a single figure
                        // reach the two that are needed.
                        int near = 0;
                        for (int sq = 0; sq < 64; ++sq) {
                            const unsigned char p = b.m_arBoard[sq];
                            near += (p & WHITE) && (p & PT_MASK) != PT_PAWN && std::abs(FileOf(sq) - FileOf(bk)) <= 4 &&
                                    std::abs(RankOf(sq) - RankOf(bk)) <= 4;
                        }
                        s.open = false;
                        if (near < 2) step = CLOSE_BOX;
                    }
                    break;
                }
                case SHOOT_OUT: step = ShootOut(); break;
                case FINISH_SURROUNDED:
                    s.f = r.free < 2;
                    // The surrounded king is the fallback here: it is set only when neither edge
                    // form is active.
                    if (r.free <= 1 && !Has(B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE))
                        Set(B::SH_ASSERTBLACKKINGSURROUNDED);
                    keyStep = Plies9();
                    step = DONE;
                    break;
                case FINISH_ROOMY:
                    s.f = false;
                    keyStep = Plies9();
                    step = DONE;
                    break;
                case DONE: break;
                }
            }
            // The key white figure; a strict edge it makes unmaintainable goes.
            if (keyStep) {
                if (!fewBlocked) b.DetectKeyWhiteFigure();
                if (Has(B::SH_KEYWHITEFIGURE) && Has(B::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict) {
                    // The stored verdict was reached before the key figure was taken into account.
                    // Resetting it to 255 makes CachedEdgeTest run a fresh trial when the
                    // almost-strict flag is off.
                    s.edgeVerdict = 255;
                    if (!CachedEdgeTest()) {
                        // On the edge the form merely becomes loose. Off the edge it is removed
                        // altogether, and the first time this happens the whole choice is repeated
                        // without it.
                        info.m_bKeepKingOnEdgeStrict = 0;
                        if (!onEdge) {
                            Clear(B::SH_KEEPKINGONTHEEDGE);
                            if (!second) {
                                second = true;
                                continue;
                            }
                        }
                    }
                }
            }
            break;
        }
        Closing();
    }

    // Only more than four free squares lead to FINISH_ROOMY. The other returns go to
    // FINISH_SURROUNDED, and what differs between them is the bits and the strict flag changed on
    // the way.
    EStep SurroundedOrEdge()
    {
        if (r.free > 4) return FINISH_ROOMY;
        if (info.m_nRootMovableBlackPieces < 2 || b.BlackMajorFiguresAttackingWhiteKingsNeighborhood<B::INCL_BATTERIES>() > 1)
            return FINISH_SURROUNDED;
        if (!onEdge) {
            if (Has(B::SH_SINGLEQUEENMATE) || (!s.open && Has(B::SH_KEEPKINGONTHEEDGE))) return FINISH_SURROUNDED;
            // With a single white figure and more than two free squares, four pawns are needed: 1
            // + 4 + 1 is above 5, while 1 + 3 + 1 is not.
            if (r.figsW > 1 || r.figsW + r.WP + 1 > 5 || Free() <= 2) AssertOn();
            return FINISH_SURROUNDED;
        }
        if (r.free > 3 || !s.open) return FINISH_SURROUNDED;
        // A corner square has three neighbours and another edge square five, so this compares
        // r.nb8 with the full number of them.
        if (r.nb8 == (corner ? 3 : 5)) return FINISH_SURROUNDED;
        if (r.figsWx <= 2) {
            if (r.majorsWx != 2) return FINISH_SURROUNDED;
            if (b.GetUnblockedBlackMajorFigures() >= 2 &&
                b.HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<true, 2, false, false>() <= 1)
                return FINISH_SURROUNDED;
        } else if (r.majorsWx == 0 && b.HowManyFreeAroundBlackKingFurther<false>(2) != 0) {
            return FINISH_SURROUNDED;
        }
        if (BlackPiecesAround(b, 2) - 1 == 0 && WFNeighTF() > 2) return FINISH_SURROUNDED;
        if (SurroundedKingSuits()) AssertOnStar();
        else info.m_bKeepKingOnEdgeStrict = 0;
        return FINISH_SURROUNDED;
    }

    // Whether the surrounded king (true) or the loose edge (false) suits the position.
    bool SurroundedKingSuits()
    {
        const unsigned char two = b.HowManyFreeAroundBlackKing_Two<255, false, false>();
        if (r.W < r.B && r.WR >= 2 && r.figsWx == r.WR) return false;
        // A lone queen that attacks the king's neighbourhood, or can get to do so, settles the
        // matter. One that does not decides nothing, and the tests below go on.
        if (r.WQ == 1) {
            bool attacks = false;
            if (b.m_bWhiteFigureSquaresValid && b.m_arWhiteFigureSquares[B::WFS_QUEEN] < 64) {
                attacks = b.QueenAttacksBlackKingsNeighborhood((char)b.m_arWhiteFigureSquares[B::WFS_QUEEN]);
            } else {
                // The recorded queen square is not always valid, so the board is searched instead
                // when it cannot be used.
                for (int sq = 0; sq < 64 && !attacks; ++sq)
                    attacks = b.m_arBoard[sq] == WQ && b.QueenAttacksBlackKingsNeighborhood((char)sq);
            }
            const unsigned char* q = std::find(b.m_arBoard, b.m_arBoard + 64, (unsigned char)WQ);
            if (attacks || (q != b.m_arBoard + 64 && b.CanWhitePieceAttackBlackKingsNeighborhood<false>((char)(q - b.m_arBoard))))
                return true;
        } else if (r.WQ >= 2) {
            return true;
        }
        if (WFNeighTT() <= 1 && Free() >= 3 && b.HowManyFreeAroundBlackKing_NotEdge() >= 2 && r.nb8 >= 2) return true;
        // The order of these returns matters: much room around the king or more than three black
        // pawns near it turns the answer to the loose edge before r.kd is looked at.
        if (two >= 4 && !Has(B::SH_FINDFORCEDMATE)) return false;
        if (BlackPawnsAround(b, 2) > 3) return false;
        if (r.kd < 5) return true;
        TCustomSetOfSquares<23> set{};
        b.WhiteFiguresAttackingBlackKingNeighbourhood<false, false, B::EXCL_PINNED>(&set);
        // Adds the figures that can give a safe check to those already bearing on the king's
        // neighbourhood. Fewer than three in all favours the surrounded king; with more, it is
        // chosen only if black figures guard that neighbourhood.
        for (int sq = 0; sq < 64; ++sq) {
            const unsigned char p = b.m_arBoard[sq];
            if ((p & WHITE) && (p & PT_MASK) != PT_PAWN && (p & PT_MASK) != PT_KING &&
                b.CanWhiteSafelyCheck<true, false, false, (char)1, false, false, false>((unsigned char)sq, nullptr))
                set.Insert((unsigned char)sq);
        }
        if (set.m_nCount < 3) return true;
        TCustomSetOfSquares<23> defenders{};
        return b.BlackFiguresAttackingBlackKingNeighbourhood<false>(defenders) != 0;
    }

    // The next step is WEIGH_MATERIAL in every case; what is decided here is s.open, and through
    // it whether an edge king's form may still change.
    EStep ShootOut()
    {
        if (const TChessboard* out = b.IsShootOutPosition()) {
            // The free squares are counted on the board that the call returned, not on the current
            // one.
            const int free = out->GetFreeAroundBlackKing(nullptr);
            s.open = free != 0;
            if (free == 0 || r.W >= r.B) return WEIGH_MATERIAL;
        } else {
            s.open = true;
            if (r.W >= r.B) return WEIGH_MATERIAL;
        }
        s.open = true;
        if (r.WQ + r.WR + r.WB + (r.promoSure ? 1 : 0) > 1 || r.figsW > 3) return WEIGH_MATERIAL;
        // Reached only with r.W below r.B and few white figures, for instance one rook and two
        // knights: the sum is 1, as knights are not in it, and r.figsW is 3. The form then stays
        // open only with more than two attackers.
        s.open = WFNeighTT() > 2;
        return WEIGH_MATERIAL;
    }

    // The closing adjustments of the edge heuristics.
    void Closing()
    {
        // A key rook on the king's edge line.
        const int key = (unsigned char)info.m_cKeyWhiteFigure;
        // A negative key square turns into 128 or more through the unsigned cast, so key < 64 must
        // be tested before the board is read.
        if (Has(B::SH_KEYWHITEFIGURE) && Has(B::SH_ASSERTBLACKKINGSURROUNDED) && key < 64 && b.m_arBoard[key] == WR &&
            ((FileOf(key) == FileOf(bk) && (FileOf(bk) == 0 || FileOf(bk) == 7)) ||
             (RankOf(key) == RankOf(bk) && (RankOf(bk) == 0 || RankOf(bk) == 7)))) {
            Clear(B::SH_ASSERTBLACKKINGSURROUNDED);
            Set(B::SH_KEEPKINGONTHEEDGE);
        }
        if (Has(B::SH_ASSERTBLACKKINGSURROUNDED) &&
            !(r.WP + r.WR + r.WB == 0 && r.WQ == 1 && r.WN == 1 && r.nb8 <= 2))
            Clear(B::SH_DONTRECEDEBLACKKING);
        // The edge outside the corners with many white figures.
        if (onEdge && !corner && Has(B::SH_KEEPKINGONTHEEDGE) && s.open) {
            // A key figure is taken off the count when White has neither rook nor queen, so four
            // figures with a key one among them make 3 and fall short.
            const int t = Has(B::SH_KEYWHITEFIGURE) && r.WR + r.WQ == 0 ? 1 : 0;
            if (r.free <= 2 && r.figsWx - t >= 4) EdgeAmongFigures();
        }
        if (r.majorsWx <= 2 && r.free == 0 && !Has(B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE))
            Set(B::SH_ASSERTBLACKKINGSURROUNDED);
    }

    void EdgeAmongFigures()
    {
        TCustomSetOfSquares<23> movers{};
        // If the only black man that can move is a rook or queen and the king has no free square,
        // the edge form stays as it is.
        if (b.HowManyBlackPiecesCanMove<false, true, false, 0, 0, true>(true, &movers) == 1 && movers.m_nCount == 1) {
            const unsigned char p = b.m_arBoard[movers.m_arSquares[0]];
            if ((p == BR || p == BQ) && !b.AnyFreeAround<true, true>((unsigned char)KF(), (unsigned char)KR())) return;
        }
        if (r.BR + r.BQ == 0) {
            // With r.B = 3 and r.W = 10 the first part holds (9 < 10) and the mate tests are
            // skipped. Otherwise, unless more than two figures attack, White must threaten mate
            // and have two rooks or queens.
            if (!(3 * r.B < r.W || WFNeighTF() > 2)) {
                if (!b.CanWhiteThreatMate<1, false, false>()) return;
                if (r.WR + r.WQ < 2) return;
            }
        }
        if (BlackPiecesAround(b, 2) - 1 > 0 || WFNeighTF() <= 2)
            AssertOn();
        else
            info.m_bKeepKingOnEdgeStrict = 0;
    }
};

}  // namespace

// The trial puts back both edge flags, the heuristics word with its parameters and the
// almost-strict fields, not only the nesting count and safe mode: flags left behind would
// disagree with the parameters word, and a failed strict test would leave the strict flag on
// for the later choices that turn the edge on.
bool setup_path::EdgeTest(TChessboard& b, uint8_t allowExc, TMaintainabilityCache* cache)
{
    // The trial has to be a named local: it then lives until the probe's result has been computed.
    // An unnamed temporary would end with its own statement, before the probe runs.
    TEdgeTrial trial(b, 1, allowExc, allowExc == 1);
    return b.DoesHeuristicsLookMaintainable(B::SH_KEEPKINGONTHEEDGE, cache, 0);
}

bool setup_path::CachedEdgeTest(TChessboard& b, TSetUpState& s, TMaintainabilityCache* cache)
{
    B::TThreadInfo& info = b.GetThreadInfo();
    const uint8_t allowExc = info.m_bKeepKingOnEdgeAlmostStrict;
    // The strict and almost-strict forms have separate verdicts, so an answer for one is never
    // taken for the other. The value 255 means not tried yet.
    uint8_t& verdict = allowExc ? s.strictEdgeVerdict : s.edgeVerdict;
    if (verdict == 255) verdict = EdgeTest(b, allowExc, cache) ? 1 : 0;
    // The strict flag is set whatever the verdict, so a caller that turns the edge down but keeps
    // its bit must clear the flag itself, as EdgeBlock and MiddlePart do.
    info.m_bKeepKingOnEdgeStrict = 1;
    return verdict != 0;
}

void ChooseConfinement(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache)
{
    // Must be set before Run, whose stages only narrow or reopen it. Nothing is returned: the
    // result lies in the heuristics word, the thread info and s.
    s.open = true;
    TConfinement(b, r, s, cache).Run();
}
