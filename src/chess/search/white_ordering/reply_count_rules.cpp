// The last rules of a move's value in the reply-count pass: lines (the two rooks at the
// extended edge, the sweeping rook, rooks by blocked pawns, the watched diagonal, the two-rook
// status) and threats (mate threats behind quiet moves, the pressure on the king's zone, forks
// with check, the multipliers of the count, the highway, the check-outs).
#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/criteria_support.h"
#include "chess/search/white_ordering/reply_count_impl.h"
#include "chess/search/white_ordering/reply_counting_impl.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

using namespace white_criteria;

namespace {

using B = TChessboard;

// A black figure by its code, 0x84 and above, leaving out the pawn held by the no-advance mark
// (0xA2) that lies above them: a pawn, which the rules below would otherwise weigh as the
// figure in the rook's line or as the figure Black brought up.
bool IsBlackFigure(unsigned char piece)
{
    return piece >= BB && (piece & BLACK) && !IsHeldBlackPawnCode(piece);
}

// The rook's distance along the black king's edge: on the file next to the edge (or the edge
// file) the rank difference, on the rank the file difference; false when the king is neither
// on nor next to an edge, is in a corner, or stands on the inner corner of the second ring.
bool AlongEdgeDistance(const TChessboard& b, int rook, int& d)
{
    const int bk = b.BlackKingSquare();
    const int f = File(bk), r = Rank(bk);
    const int g = g_arDistFromEdge64[bk];
    if (g == 1) {
        if (g_arDistanceFromEdge[f] == 1 && g_arDistanceFromEdge[r] == 1) return false;
        d = f == 1 || f == 6 ? r - Rank(rook) : f - File(rook);
        return true;
    }
    if (g == 0) {
        if (!g_arDistanceFromEdge[f] && !g_arDistanceFromEdge[r]) return false;
        d = f == 0 || f == 7 ? r - Rank(rook) : f - File(rook);
        return true;
    }
    return false;
}

// Whether the two white rooks stand on one file or one rank.
bool RooksJoined(const TChessboard& b)
{
    int rooks[2], n = 0;
    for (int sq = 0; sq < 64 && n < 2; ++sq)
        if (b.m_arBoard[sq] == WR) rooks[n++] = sq;
    return n == 2 && (File(rooks[0]) == File(rooks[1]) || Rank(rooks[0]) == Rank(rooks[1]));
}

}  // namespace

int DiagonalRoomAround(const TChessboard& b, int target)
{
    const int bk = b.BlackKingSquare();
    const int df = File(bk) > File(target) ? 1 : -1, dr = Rank(bk) > Rank(target) ? 1 : -1;
    int room = 0;
    for (const int s : {1, -1}) {
        for (int f = File(target) + s * df, r = Rank(target) + s * dr; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += s * df, r += s * dr) {
            if (b.m_arBoard[r * 8 + f]) break;
            ++room;
        }
    }
    return room;
}

namespace {

// The first occupied square above `sq` on its file below the last rank; -1 none.
int FirstAbove(const TChessboard& b, int sq)
{
    for (int s = sq + 8; s < 56; s += 8)
        if (b.m_arBoard[s]) return s;
    return -1;
}

// Black's null move on a copy of the after-node: whether White then mates in one (deep: or
// within four moves). With fewer than two plies after White's move no White move is left after
// Black's pass: a mate there lies beyond the node's horizon and threatens nothing White could
// still play, and the pass copy would have no plies (with none at all the count would wrap).
bool ThreatensMate(const TChessboard& after, bool deep)
{
    if (after.m_chBlackKingChecker != NO_SQUARE || after.m_nPliesLeft < 2) return false;
    TChessboard local;
    TChessboard* pass = after.MakeChildCopy(local);
    PassTurn(*pass);
    pass->m_chWhiteKingChecker = after.m_chWhiteKingChecker;
    if (pass->FindMoveThatMates<0, 0, true>()) return true;
    if (!deep) return false;
    const uint16_t p = pass->m_nPliesLeft;
    if (p == 1) return pass->FindMoveThatMates<0, 0, true>() != 0;
    TChessboard limited;
    const TChessboard* two = p >= 4 ? reply_counting::LimitedCopy(*pass, limited, 3) : pass;
    if (two->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>()) return true;
    return pass->FindMoveThatMatesInThreeMoves<true>() || pass->FindMoveThatMatesInFourMoves<true, false>();
}

}  // namespace

template <bool bNoChecks>
bool TwoRookMaterial(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    const int bk = b.BlackKingSquare();
    if (bNoChecks && (b.m_chWhiteKingChecker != NO_SQUARE || b.m_chBlackKingChecker != NO_SQUARE)) return false;
    return g_arDistFromEdge64[bk] == 0 && g_arDistanceFromEdge[File(bk)] <= 1 && g_arDistanceFromEdge[Rank(bk)] <= 1 &&
           c[B::PC_WR] == 2 && !c[B::PC_WQ] && c[B::PC_WB] + c[B::PC_WN] == 1 && c[B::PC_BB] + c[B::PC_BN] == 1 &&
           !c[B::PC_BQ] && !c[B::PC_BR];
}
template bool TwoRookMaterial<false>(const TChessboard&);
template bool TwoRookMaterial<true>(const TChessboard&);

bool ReadTwoRookStatus(const TChessboard& b, TReplyCountFacts& f)
{
    // The rook that closes the rank is passed on, so that the file needs the other rook.
    char rook = -1;
    const signed char h = b.GetHLineForPSMA(rook);
    const signed char v = b.GetVLineForPSMA(rook);
    if ((h != 0 && h != 7) || (v != 0 && v != 7)) return false;
    f.twoRookStatus = true;
    f.hLine = h;
    f.vLine = v;
    f.status = b.GetPSMACurrentStatus(v, h);
    return true;
}

bool ApplyLineRules(const TChessboard& node, const TMove& move, const TChessboard::THowManyAnswersInfo& rec,
                    int& a, int figures, int pawns, const TReplyCountFacts& f, const TWhiteOrderingFacts& facts)
{
    TChessboard& after = *rec.m_pAfterMove;
    const unsigned char piece = node.m_arBoard[move.from];
    const unsigned char captured = node.m_arBoard[move.to];
    const unsigned char* c = node.m_arPieceCount;
    const uint32_t word = node.m_nSpecialHeuristics;
    const bool check = after.m_chBlackKingChecker != NO_SQUARE;
    const int o = move.from, t = move.to;
    const int bk = node.BlackKingSquare();
    const int bkf = File(bk), bkr = Rank(bk);

    // Two rooks holding the king within the extended edge: a rook that stays near the king
    // along the edge, or that joins the other rook, comes earlier.
    int d0 = 0, d1 = 0;
    if ((word & B::SH_KEEPKINGWITHINEXTEDGE) && piece == WR && c[B::PC_WR] == 2 && !c[B::PC_WQ] &&
        c[B::PC_WB] + c[B::PC_WN] <= 1 && AlongEdgeDistance(node, o, d0) && AlongEdgeDistance(after, t, d1)) {
        const int plus = RooksJoined(after) + (std::abs(d0) < 2);
        const int minus = (std::abs(d1) < 3) + RooksJoined(node);
        if (plus != minus) a = plus - minus < 1 ? 2 * a : a / 2;
    }

    // The sweeping rook.
    if (piece == WR && (word & B::SH_SWEEPINGWHITEROOK)) {
        // Black pawns of either kind: a pawn held by the no-advance mark is a black pawn White
        // takes or finds on a file, and the pawn count, which leaves it out, is made up by the
        // board's.
        if ((!check || captured) && (!captured || IsBlackPawnCode(captured))) {
            if (IsBlackPawnCode(captured)) {
                bool done = false;
                if (t >= 8 && node.m_arBoard[t - 8] == WP && BlackPawnsOnBoard(node) >= 2) {
                    bool clear = true;
                    for (const int side : {-1, 1}) {
                        if (File(t) + side < 0 || File(t) + side > 7) continue;
                        if ((node.m_arBoard[t - 8 + side] & WHITE) || (node.m_arBoard[t + side] & BLACK)) clear = false;
                    }
                    if (clear) {
                        a *= 2;
                        done = true;
                    }
                }
                if (!done) {
                    const int low = FirstBlackPawnOf(after);
                    if (low >= 0 && low < 16 && !check && !ThreatensMate(after, false)) done = true;
                }
                if (!done && !after.IsEnPrise<0>()) {
                    bool above = false;
                    if (t >= 32 && t < 48)
                        for (int s = t + 8; s < 56 && !above; s += 8) above = IsBlackPawnCode(after.m_arBoard[s]);
                    a = above ? a / 6 : a / 10;
                }
            }
            if (f.sweepPawnAttacks >= 1 && File(t) == bkf && !check) {
                int between = 0, last = -1;
                for (int s = t + (bkr > Rank(t) ? 8 : -8); s != bk; s += bkr > Rank(t) ? 8 : -8)
                    if (after.m_arBoard[s]) {
                        ++between;
                        last = s;
                    }
                if (between == 1 && IsBlackFigure(node.m_arBoard[last]) && AttackedByBlack(node, last))
                    a *= 4;
            }
            if (!node.IsRoot()) {
                const TChessboard* b = &node;
                for (int step = 0; step < 9 && b && b->m_nPliesLeft < b->m_nTaskPlies; ++step) {
                    const int s = b->m_lastMove.to;
                    if (!b->m_lastMove.IsNull() && s < 64 && IsBlackFigure(b->m_arBoard[s])) {
                        if (node.m_arBoard[s] == b->m_arBoard[s] && s != t &&
                            after.IsSquareAttackedBy<B::EXCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED,
                                                     B::EXCL_BATTERIES>((unsigned char)s, (unsigned char)t) &&
                            !after.IsBlackFigureAbsolutelyPinned((char)File(s), (char)Rank(s)))
                            a = a + after.HowManyPossibleMovesByBlackPawns() - pawns + 1;
                        break;
                    }
                    b = b->m_pParent && b->m_pParent->m_pParent ? b->m_pParent->m_pParent : nullptr;
                }
            }
            if (bkr != 0) {
                if (!rec.m_bLosesMaterial && Rank(t) == 0 && after.CanWhiteRookSafelyAttackBlackKingsNeighborhoodInSWR<true>((char)t))
                    a /= 2;
                if (File(t) != bkf && Rank(t) != bkr && f.sweepPawnAttacks >= 0 && File(t) != File(o)) {
                    const int above = FirstAbove(after, t);
                    if (above >= 0 && IsBlackPawnCode(after.m_arBoard[above]) && after.IsBlackPawnCapturableInSweepingWhiteRook((char)above))
                        a /= 3;
                }
                if ((File(o) == bkf || Rank(o) == bkr) && File(t) != bkf && Rank(t) != bkr && KingDistance(o, t) == 2)
                    a += 1 + (figures < 2 ? 4 : 0);
                if (!f.undefendedBlackFigure && Rank(o) < bkr - 1 && File(t) != bkf) {
                    bool empty = true;
                    for (int ff = std::min(File(o), bkf) + 1; ff < std::max(File(o), bkf); ++ff)
                        if (node.m_arBoard[Rank(o) * 8 + ff]) empty = false;
                    if (empty) {
                        const int above = FirstAbove(after, t);
                        if (above >= 0 && IsBlackPawnCode(after.m_arBoard[above]) &&
                            after.IsBlackPawnCapturableInSweepingWhiteRook((char)above) && a >= 1)
                            --a;
                        if (Rank(t) < Rank(o)) ++a;
                    }
                }
            } else if (Rank(t) == 0 && rec.m_cCapturesOfMovedPiece == 0) {
                a /= 12;
            } else if (BlackCouldCapture(after, t)) {
                a *= 12;
            }
        } else if (check && !captured) {
            a = rec.m_cKingAnswers ? 2 * a : f.sweepPawnAttacks < 1 ? 4 * a : a / 6;
        }
    }

    // Blocked black pawns.
    if (node.m_wState & 0x4000) {
        const unsigned char promotion = move.PromotionType();
        if (promotion && promotion != PT_QUEEN) a /= 2;
        const int ff = File(t);
        if (piece == WR && ((ff > 0 && node.IsThereBlackBlockedPawnAtLine((char)(ff - 1))) ||
                            (ff < 7 && node.IsThereBlackBlockedPawnAtLine((char)(ff + 1))))) {
            const int R = Rank(t);
            int h = a / 2;
            int passed = 0;
            for (int r = R - 1; r >= 0; --r) {
                const unsigned char q = node.m_arBoard[r * 8 + ff];
                if (q == WP || IsBlackPawnCode(q)) {
                    h = r == 0 ? a / 2 : r >= 3 ? a / 4 + passed : r == 2 ? (a / 4 + passed) / 2 : (a / 4 + passed) / 4;
                    break;
                }
                if (q) passed = 1;
            }
            if (node.BlackPawnAttacks((char)ff, (char)R)) {
                bool below = false;
                if (R > 0)
                    for (const int side : {-1, 1})
                        if (ff + side >= 0 && ff + side < 8 && (node.m_arBoard[(R - 1) * 8 + ff + side] & WHITE)) below = true;
                a = h + (below ? 2 : 1);
            } else {
                a = h;
            }
        }
    }

    // The black piece watched on its diagonal with the black king.
    if (f.diagonalTarget >= 0) {
        const int T = f.diagonalTarget;
        if (t == T) {
            a /= 2;
        } else {
            const int room = DiagonalRoomAround(after, T);
            const int d = room - f.diagonalRoom;
            if (d > 0) {
                a = d + 244;
            } else if (d < 0) {
                a = room;
            } else if (piece == WR && std::abs(File(t) - File(T)) == 1) {
                const int toward = File(after.BlackKingSquare()) > File(T) ? 1 : -1;
                if (File(t) == File(T) + toward) a = 8;
            } else {
                a = std::min(a, 235) + 9;
            }
        }
    }

    // A capture that saves the queen or the rook ends the value.
    if (facts.QueenType() != 0 && captured &&
        ((word & B::SH_SAVEQUEENROOK) ||
         ((word & B::SH_KEEPKINGONTHEEDGE) && node.GetThreadInfo().m_bKeepKingOnEdgeStrict))) {
        a = IsBlackPawnCode(captured) ? std::min(a, 2) : std::min(a, 1);
        return true;
    }

    // The two-rook status: a move that brings the minor piece's status down comes earlier.
    if (f.twoRookStatus) {
        const int s1 = after.GetPSMACurrentStatus(f.vLine, f.hLine);
        const int d = s1 - f.status;
        const auto up1 = [&a] { a = std::max(std::min(a, 1), 2 * a / 3); };
        switch (d) {
        case -2: a *= 3; break;
        case -1: a = 3 * a / 2; break;
        case 1: up1(); break;
        case 2: a = std::max(std::min(a, 1), a / 3); break;
        case 0:
            if (s1 == 2 && rec.m_bDiscoveredCheck && piece == WB && (File(o) == f.vLine || Rank(o) == f.hLine) &&
                (File(t) == f.vLine || Rank(t) == f.hLine))
                up1();
            break;
        default: break;
        }
        if (rec.m_bLosesMaterial) a *= 16;
    }
    return false;
}

namespace {

// White's moves before the node, the latest first: w[0] led to the node's parent, w[1] and
// w[2] are the ones before it (null: not in the line). Black's last two moves tell whether a
// black pawn moved in between.
struct TWhiteHistory {
    TMove w[3]{};
    bool known[3]{};
    bool kingMoved1 = false;  // the white king made w[0]
    bool blackPawnMoved = false;
};

bool IsBlackPawnMove(const TChessboard* after)
{
    const TMove m = after->m_lastMove;
    return !m.IsNull() && (m.PromotionType() || IsBlackPawnCode(after->m_arBoard[m.to]));
}

TWhiteHistory ReadWhiteHistory(const TChessboard& node)
{
    TWhiteHistory h;
    h.blackPawnMoved = IsBlackPawnMove(&node);
    const TChessboard* b = node.m_pParent;
    for (int i = 0; i < 3 && b; ++i) {
        if (!b->m_lastMove.IsNull()) {
            h.w[i] = b->m_lastMove;
            h.known[i] = true;
            if (i == 0) h.kingMoved1 = b->m_arBoard[h.w[0].to] == WK;
        }
        const TChessboard* black = b->m_pParent;  // White to move, after Black's move before
        if (!black) break;
        if (i == 0 && IsBlackPawnMove(black)) h.blackPawnMoved = true;
        b = black->m_pParent;
    }
    return h;
}

// Whether `next` starts where `prev` ended and steps back next to `prev`'s origin.
bool StepsBack(const TMove& prev, const TMove& next)
{
    return next.from == prev.to && KingDistance(next.to, prev.from) == 1;
}

}  // namespace

int KingShuffleValue(const TChessboard& node, const TMove& w2, int a)
{
    const TWhiteHistory h = ReadWhiteHistory(node);
    if (h.blackPawnMoved || !h.known[0]) return a;
    const TMove& w1 = h.w[0];
    const TMove& w0 = h.w[1];
    const TMove& wm1 = h.w[2];
    const bool back2 = StepsBack(w1, w2);
    const bool back1 = h.known[1] && StepsBack(w0, w1);
    if (back1 && back2) a *= 4;
    else if (back2) a /= 4;
    if (back2 && h.known[1] && w1.from == w0.to && w2.to == w0.from) a /= 4;
    if (h.kingMoved1 && back1 && h.known[2] && w0.from == wm1.to && w1.to == wm1.from &&
        KingDistance(w2.to, w0.to) <= 1)
        a *= 4;
    return a;
}

bool ApplyThreatRules(TChessboard& node, const TMove& move, const TChessboard::THowManyAnswersInfo& rec, int& a,
                      TReplyCountFacts& f, const TWhiteOrderingFacts& facts, const TReplyCountCall& call,
                      const TCountVerdict& verdict)
{
    TChessboard& after = *rec.m_pAfterMove;
    TThreadInfo& info = node.GetThreadInfo();
    const unsigned char piece = node.m_arBoard[move.from];
    const unsigned char captured = node.m_arBoard[move.to];
    const unsigned char* c = node.m_arPieceCount;
    const uint32_t word = node.m_nSpecialHeuristics;
    const bool check = after.m_chBlackKingChecker != NO_SQUARE;
    const int o = move.from, t = move.to;
    const int bk = node.BlackKingSquare();
    unsigned char list[16];

    // A move that sets up the two-rook status: the pass starts again with it. The node may
    // have White in check (a move out of check can set the status up); the after-node has
    // neither king in check.
    if (!f.twoRookStatus && TwoRookMaterial<false>(node) && TwoRookMaterial<true>(after) &&
        after.WhiteRooksControllingLineInBlackKingNeighborhood<true>() && ReadTwoRookStatus(after, f)) {
        node.m_wState2 |= 0x200;
        return false;
    }

    // Threats behind moves that leave Black several answers.
    if (a >= 2) {
        // A rook onto a freer line among many black pawns.
        if (piece == WR && (node.m_wState & 0x20) && BlackPawnsOnBoard(node) >= 5 &&
            !rec.m_bLosesMaterial) {
            const unsigned char g = after.IsRookOnFreeLine<3, true>((char)File(t), (char)Rank(t));
            if (g & 3) {
                bool reached = KingDistance(o, bk) <= 1;
                if (!reached) {
                    const bool byFile = std::abs(File(o) - File(bk)) <= 1;
                    const bool byRank = !byFile && std::abs(Rank(o) - Rank(bk)) <= 1;
                    if (byFile || byRank) {
                        const int step = byFile ? (Rank(bk) > Rank(o) ? 8 : -8) : (File(bk) > File(o) ? 1 : -1);
                        for (int s = o + step; s >= 0 && s < 64; s += step) {
                            if (byFile ? std::abs(Rank(s) - Rank(bk)) <= 1 : std::abs(File(s) - File(bk)) <= 1) {
                                reached = true;
                                break;
                            }
                            if (node.m_arBoard[s]) break;
                        }
                    }
                }
                if (!reached || ((g & 3) == 3 && !verdict.blockedCapture)) {
                    const unsigned char h = node.IsRookOnFreeLine<3, true>((char)File(o), (char)Rank(o));
                    if ((h & 3) < (g & 3) && !((g & 3) == 2 && (h & 3) == 1)) {
                        const unsigned char n = g & (unsigned char)~h;
                        if (n & 0x0C) a = (n & 0x30) && (n & 0xC0) ? a / 6 : a / 3;
                        else a /= 2;
                        a = std::max(1, a);
                    }
                }
            }
        }
        // A mate threat after the two rooks swapped their lines.
        if (f.swapA >= 0 && o != f.swapA && o != f.swapB && node.m_pParent && node.m_pParent->m_pParent) {
            TMove probe = move;
            if (!node.WasWhiteMovePossible(node.m_pParent->m_pParent, probe) && ThreatensMate(after, true) &&
                !(BlackCouldCapture(after, t) && !after.IsQuickMateAfterBlackCaptureOn<3, true>((signed char)t)))
                a = std::max(1, a / 6);
        }
        // A king move that helps a promotion.
        if (piece == WK && !rec.m_bCheckAnswer && after.MoveByWhiteKingHelpsPromote<false>()) a /= 2;
        // A bishop onto a long diagonal aimed at the king's zone.
        if (piece == WB && (g_arIsMainDiagonal[Rank(t)] & (1u << File(t))) &&
            ((File(t) + Rank(t)) & 1) == ((File(bk) + Rank(bk)) & 1) &&
            after.WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false, false>((char)File(t), (char)Rank(t)) &&
            !after.WhiteBishopBlocksAttackOnBlackKingsNeighborhood((char)File(t), (char)Rank(t))) {
            const bool fresh =
                !(g_arIsMainDiagonal[Rank(o)] & (1u << File(o))) &&
                !node.WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false, false>((char)File(o), (char)Rank(o));
            const bool capt = captured && (captured & PT_MASK) != PT_PAWN;
            if ((fresh || capt) && !node.FreeAroundBlackKingMoreThan<false>(0) && !check) {
                const bool threat = ThreatensMate(after, true);
                const bool refuted = BlackCouldCapture(after, t) && !after.IsQuickMateAfterBlackCaptureOn<3, true>((signed char)t);
                if ((threat || capt) && !refuted) a = threat ? std::max(1, a / 3) : std::max(1, a / 2);
            }
        }
        // A pawn that attacks the white pawn covering the king's zone.
        if (piece == WP && f.freeSquares >= 2 && !f.safeCheck && t < 56 &&
            after.WhitePawnAttacksWhitePawnThatAttacksBlackKingNeighborhood<true, true>((char)t) && !after.m_arBoard[t + 8]) {
            bool queen = false;
            for (int s = t - 8; s >= 0 && !queen; s -= 8)
                queen = after.m_arBoard[s] == WQ && !BlackCouldCapture(after, s);
            a = queen ? a / 2 : 3 * a / 4;
        }
    }

    // A quiet move onto a line of the mutual-zugzwang square that threatens mate while
    // White keeps the king on the edge by checks.
    const int q = info.m_cLastZugzwangSquare;
    if ((node.m_wState & 0x200) && q >= 0 && q < 64 && !check && !g_arDistFromEdge64[bk] && (t == q || board_lines::Aligned(t, q)) &&
        !after.IsSquareAttackedByBlack3<B::EXCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH, B::EXCL_BATTERIES>(
            (char)File(t), (char)Rank(t), list) &&
        ThreatensMate(after, false) &&
        after.CanKeepKingOnEdgeOrCaptureFigureInZT(2, KingDistance(after.WhiteKingSquare(), after.BlackKingSquare()) == 2))
        a /= 2;

    // The queen against the pinned bishop: the queen on the last rank keeps its diagonal.
    const int queen = node.m_bWhiteFigureSquaresValid ? node.m_arWhiteFigureSquares[B::WFS_QUEEN] : FirstSquareOf(node, WQ);
    if (facts.QueenVsBishopZugzwang() && queen >= 0 && queen < 64 && Rank(queen) == 7) {
        int x = -1;
        if (queen == 63) {
            for (int s = 0; s < 64 && x < 0; s += 9)
                if (node.m_arBoard[s] & BLACK) x = s;
        } else {
            for (int s = 7; s <= 56 && x < 0; s += 7)
                if (node.m_arBoard[s] & BLACK) x = s;
        }
        if (x >= 0) {
            if (t == x) a /= 16;
        } else if (piece == WQ && std::abs(File(t) - File(o)) == std::abs(Rank(t) - Rank(o)) && KingDistance(o, t) <= 2) {
            a /= 16;
        } else if (t == 56 + File(o)) {
            a /= 16;
        }
    }

    // The white king's walk under "Are kings near?": a longer walk comes later.
    constexpr uint32_t near = B::SH_AREKINGSNEAR | B::SH_ONECOLORPLAYPOSSIBLE;
    if ((word & near) == near) {
        if (captured) {
            a *= 2;
        } else {
            const int k = f.kingWalk;
            const uint16_t r = after.GetNextSquareForWhiteKingInSHAreKingsNear();
            if ((r & 0xFF) == 0xFF) {
                a = k < 1 ? 4 * a : 16 * a;
            } else if (k >= 0) {
                const int h = (signed char)(r >> 8);
                a = h >= k ? 4 * a * (h + 1 - k) : 4 * a / (k + 1 - h);
            }
        }
    }

    // Bishops of one colour against an edge pawn: a bishop onto the pawn's promotion file.
    if ((word & B::SH_KEEPKINGNEARCORNER) || (node.IsRoot() && node.IsSingleColoredBishopsVsEdgePawnPosType())) {
        if (node.IsSingleColoredBishopsVsEdgePawnPosType()) {
            const int low = FirstBlackPawnOf(node);
            const int F = low < 0 ? 7 : File(low);
            if (t == F && piece == WB &&
                node.IsSquareAttackedByWhite3<B::EXCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS, B::INCL_BATTERIES>(
                    (char)F, 0, list) >= 3)
                a /= 2;
        }
    }

    // The pressure on the king's zone: more attacks from a safe square bring the move forward.
    if ((!(word & B::SH_FINDFORCEDMATE) || node.m_chWhiteKingChecker != NO_SQUARE) && facts.WhiteFigures() >= 4 &&
        !check && (c[B::PC_WQ] || c[B::PC_WR])) {
        const int d = after.HowManyAttacksInBlackKingNeighborhood<B::EXCL_PINNED, B::INCL_BATTERIES, 0>() - f.baseAttacks;
        if (d != 0) {
            if (after.IsSquareAttackedByBlack<false>((char)File(t), (char)Rank(t)) ||
                (KingDistance(t, bk) == 1 && !AttackedByWhite(after, t))) {
                a = std::max(std::max(1, a / 2), a - d);
            } else {
                if (d < 0) {
                    a = 5 * a / 4;
                } else {
                    const unsigned char type = piece & PT_MASK;
                    const bool light = type != PT_ROOK && type != PT_QUEEN;
                    if (light && !captured && g_arDistFromEdge64[bk] <= 1 &&
                        after.HowManyAttacksInBlackKingNeighborhood<B::EXCL_PINNED, B::INCL_BATTERIES, 2>() <= f.kingZoneAttacks)
                        a = std::max(1, 9 * a / 10);
                    else
                        a = std::max(1, 3 * a / 4);
                }
                if (std::abs(a) >= 2) {
                    a = d > 0 ? a + d - 1 : a + d + 1;
                    if (a <= 0) a = 1;
                }
            }
        }
    }

    // A check that failed to stay safe deeper.
    if (verdict.deepKnown && !verdict.deepCheck) a = 2 * a + (a >= 0 ? a / 2 : -((-a + 1) / 2));

    // A pawn's double step beside a pawn that Black's last answer passed.
    if (piece == WP && t - o == 16 && verdict.forcing && !check) {
        const int s = rec.m_lastAnswer.from;
        if (Rank(s) == Rank(t) && std::abs(File(s) - File(t)) == 1) {
            const int side = File(s) - File(t);
            const int beside = o + side;
            // The squares in front are seen after the answer: its origin is free then, and the
            // square it went to holds the answering piece. (In the node the origin always holds
            // that piece: it stands two squares in front of the pawn beside.)
            const int landed = rec.m_lastAnswer.to;
            const auto empty = [&](int sq) { return sq == s || (!node.m_arBoard[sq] && sq != landed); };
            if (File(o) + side >= 0 && File(o) + side < 8 && node.m_arBoard[beside] == WP && beside + 16 < 64 &&
                empty(beside + 8) && empty(beside + 16))
                a /= 2;
        }
    }

    // A fork of Black's last figure given with check.
    const unsigned char* left = after.m_arPieceCount;
    if (check && left[B::PC_BQ] + left[B::PC_BR] + left[B::PC_BB] + left[B::PC_BN] == 1) {
        const int x = after.GetFirstBlackFigure();
        const int df = std::abs(File(x) - File(t)), dr = std::abs(Rank(x) - Rank(t));
        bool attacks = false;
        switch (piece & PT_MASK) {
        case PT_PAWN: attacks = after.WhitePawnAttacks((char)File(x), (char)Rank(x)); break;
        case PT_BISHOP: attacks = df == dr; break;
        case PT_ROOK: attacks = !df || !dr; break;
        case PT_QUEEN: attacks = df == dr || !df || !dr; break;
        case PT_KNIGHT: attacks = df && dr && df + dr == 3; break;
        default: break;
        }
        if (x < 64 && attacks &&
            !after.IsSquareAttackedByBlack3<B::EXCL_KING, B::INCL_PINNED, B::ONE_IS_ENOUGH, B::INCL_BATTERIES>(
                (char)File(t), (char)Rank(t), list) &&
            (KingDistance(t, bk) >= 2 ||
             after.IsSquareAttackedByWhite3<B::INCL_KING, B::INCL_PINNED, B::ONE_IS_ENOUGH, B::EXCL_BATTERIES>(
                 (char)File(t), (char)Rank(t), list)) &&
            !after.IsSquareAttackedByBlack3<B::INCL_KING, B::INCL_PINNED, B::ONE_IS_ENOUGH, B::EXCL_BATTERIES>(
                (char)File(x), (char)Rank(x), list)) {
            const int king = after.BlackKingSquare();
            const int e = KingDistance(x, king);
            bool covered = e == 2;
            for (int sq = 0; sq < 64 && covered; ++sq)
                if (KingDistance(sq, x) == 1 && KingDistance(sq, king) == 1 && !AttackedByWhite(after, sq)) covered = false;
            if (e >= 3 || covered) a /= 2;
        }
    }

    // The multipliers of the count.
    if (rec.m_bQueenChaserImproved) a *= 2;
    if (rec.m_cEscapingBlockedFigures && !(word & B::SH_SWEEPINGWHITEROOK)) a *= rec.m_cEscapingBlockedFigures + 1;

    // The white king's highway to the black king.
    if (node.m_wState2 & 0x4000) {
        if (captured && KingDistance(t, after.BlackKingSquare()) <= 3 && !BlackCouldCapture(after, t)) {
            a /= 3;
        } else {
            if ((word & B::SH_KEYSQUARE) && after.CanBlackPawnAdjacentToBlackKingMoveWithoutImmediateMate<65>()) a *= 2;
            if (call.highwaySquare < 0) {
                if (!check) a *= 2;
            } else if (rec.m_bCheckAnswer) {
                a *= 4;
            } else if (piece == WK && t == call.highwaySquare) {
                a = 0;
            } else {
                ++a;
            }
        }
    }

    // A checking capture White has next.
    if (f.freeSquares >= 2 && !f.safeCheck && node.m_nPliesLeft >= 14 && !check && !BlackCouldCapture(after, t) &&
        after.CanWhiteSafelyCheckWithCapture<false>())
        a = 7 * a / 10;

    // A check-out that wins the most vulnerable black figure.
    for (int i = 0; i < f.checkOutCount; ++i)
        if (f.checkOut[i].from == move.from && f.checkOut[i].to == move.to &&
            f.checkOut[i].PromotionType() == move.PromotionType()) {
            a /= 2;
            break;
        }

    // While White's pieces only block: captures first, squares a black pawn attacks late,
    // the return to the zugzwang early, and the king's shuffles weighed by what White's last
    // moves already walked.
    if (info.m_bSeaSnakeLikePosition) {
        if (captured) a /= 8;
        if (after.BlackPawnAttacks((char)File(t), (char)Rank(t))) a *= 8;
        if (!f.seaSnakeReturn.IsNull() && f.seaSnakeReturn.from == move.from && f.seaSnakeReturn.to == move.to &&
            f.seaSnakeReturn.PromotionType() == move.PromotionType())
            a /= 2;
        if (piece == WK) a = KingShuffleValue(node, move, a);
    }

    // The sweeping bishop's order: it takes the pawn Black just moved; the king keeps the
    // opposition against a rook.
    if (info.m_bSweepingWhiteBishopSortInd) {
        if (piece == WB && IsBlackPawnCode(captured) && t == node.m_lastMove.to) a /= 4;
        if (piece == WK && !c[B::PC_WQ] && c[B::PC_WR]) {
            const int wk = node.WhiteKingSquare();
            const bool opposed = (File(wk) == File(bk) && std::abs(Rank(wk) - Rank(bk)) == 2) ||
                                 (Rank(wk) == Rank(bk) && std::abs(File(wk) - File(bk)) == 2);
            if (opposed && KingDistance(after.WhiteKingSquare(), after.BlackKingSquare()) == 2) a /= 2;
        }
    }
    return true;
}
