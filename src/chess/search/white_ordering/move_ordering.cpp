// The frames of White's move ordering: White's moves at a search node and the light ordering
// near the leaves, with the ranking arithmetic and the helpers both orderings share. Each move
// is tried on the next slot of the thread's node stack; the criteria groups (white_move_criteria.h)
// fold chess knowledge into the rankings, and equal rankings keep the generator's order.
#include "chess/search/white_ordering/move_ordering.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/online/tablebase_ordering.h"
#include "chess/problems/problem.h"
#include "chess/search/doubtful/doubtful_impl.h"
#include "chess/search/white_ordering/knight_hunt.h"
#include "chess/search/white_ordering/ordering_impl.h"
#include "chess/search/white_ordering/reply_count_pass.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/white_ordering/sort_indications.h"
#include "chess/search/threads/stop_polling.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

using namespace mate_search;

// Whether the two passes rank the moves. The program's ordering always does; the tests and the
// benchmark that set the ranked order against the generator's build this file once more, with
// a switch of their own in place of this constant (tests/seams/white_ordering_switch.cpp), so
// that no test branch runs in the program's ordering.
#ifndef TARNWICK_WHITE_ORDERING_RANKS
#define TARNWICK_WHITE_ORDERING_RANKS() true
#endif

namespace {

// Makes White's move on the next slot of `node`'s stack; null when the move is skipped as
// passive or is illegal, and the move is then ranked 127 (not searched).
TChessboard* TryWhiteMove(TChessboard& node, TMove& move, bool skipPassive, TChessboard& local)
{
    if (skipPassive && node.IsWhiteMovePassive(move)) {
        move.ranking = 127;
        return nullptr;
    }
    TChessboard* child = node.MakeChildCopy(local);
    TMove made = move;
    if (!child->MakeWhiteMove<0, false, false>(made)) {
        move.ranking = 127;
        return nullptr;
    }
    return child;
}

}  // namespace

bool RepetitionIsHint(const TChessboard& node, const TThreadInfo& info)
{
    const unsigned char figures = node.m_arPieceCount[TChessboard::PC_WQ] +
                                  node.m_arPieceCount[TChessboard::PC_WR] +
                                  node.m_arPieceCount[TChessboard::PC_WB] +
                                  node.m_arPieceCount[TChessboard::PC_WN];
    return node.m_byMode > 1 || node.m_pProblem->m_bSafeMode ||
           ((node.m_nSpecialHeuristics & TChessboard::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict &&
            info.m_bKeepKingOnEdgeAlmostStrict && figures < 2) ||
           (node.m_nSpecialHeuristics & TChessboard::SH_FINDFORCEDMATE);
}

void SortByRanking(TMove* moves, int count)
{
    // Short lists by insertion, which is stable and touches nothing beside the list.
    if (count <= 12) {
        for (int i = 1; i < count; ++i) {
            const TMove move = moves[i];
            int j = i;
            for (; j > 0 && TMove::RankingComparerLess(move, moves[j - 1]); --j) moves[j] = moves[j - 1];
            moves[j] = move;
        }
        return;
    }
    if (count > 512) {
        std::stable_sort(moves, moves + count, TMove::RankingComparerLess);
        return;
    }
    // Longer lists (Black's replies often number fifty and more) by counting, in the order of
    // RankingComparerLess: the ranking byte,
    // read as signed and shifted to 0 ... 255, picks a bucket; the buckets in rising order
    // receive their moves in list order, which is the stable order. Only the values present are
    // visited when the buckets' starts are summed.
    uint16_t start[256] = {};
    uint64_t present[4] = {};
    const auto key = [](const TMove& move) { return (unsigned)(unsigned char)move.ranking ^ 0x80u; };
    for (int i = 0; i < count; ++i) {
        const unsigned k = key(moves[i]);
        ++start[k];
        present[k >> 6] |= uint64_t{1} << (k & 63);
    }
    unsigned sum = 0;
    for (int w = 0; w < 4; ++w)
        for (uint64_t bits = present[w]; bits; bits &= bits - 1) {
            const int k = 64 * w + std::countr_zero(bits);
            const unsigned n = start[k];
            start[k] = (uint16_t)sum;
            sum += n;
        }
    TMove sorted[512];
    for (int i = 0; i < count; ++i) sorted[start[key(moves[i])]++] = moves[i];
    std::copy(sorted, sorted + count, moves);
}

// --- White's moves near the leaves -------------------------------------------------------------

bool TChessboard::IsWhiteMovePassive(const TMove& move) const
{
    // Not in check, no capture.
    if (m_chWhiteKingChecker != NO_SQUARE || m_arBoard[move.to] != 0) return false;
    const unsigned char piece = m_arBoard[move.from];
    const int ff = move.from & 7, fr = move.from >> 3, tf = move.to & 7, tr = move.to >> 3;
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;

    // The move must be legal: a king goes to a square Black does not attack, a piece on a
    // line with its king is tested for a pin unless it keeps to that line.
    if (piece == WK) {
        if (IsSquareAttackedByBlack<true>((char)tf, (char)tr)) return false;
    } else {
        const int df = ff - kf, dr = fr - kr;
        const bool aligned = df == 0 || dr == 0 || std::abs(df) == std::abs(dr);
        if (aligned) {
            const int mf = tf - kf, mr = tr - kr;
            const bool alongLine =
                (long)df * mr == (long)dr * mf && (df == 0 || mf == 0 || (df > 0) == (mf > 0)) &&
                (dr == 0 || mr == 0 || (dr > 0) == (mr > 0));
            const bool onEdge = OnEdge(ff, fr);
            const bool pinnerFits = !onEdge || ShareEdgeLine(ff, fr, kf, kr);
            if (!alongLine && pinnerFits && InternalIsWhitePinned((char)ff, (char)fr, 0, 0))
                return false;
        }
    }

    // The kings on their home sides; White has a queen or rook and more material.
    if (kr > 1 || m_posBlackKing.y < 6) return false;
    if (!m_arPieceCount[PC_WQ] && !m_arPieceCount[PC_WR]) return false;
    // Material from the piece counts, which leave out a pawn held by the no-advance mark.
    const auto material = [this](int colour) {
        return (uint16_t)((unsigned char)(9 * m_arPieceCount[PC_WQ + colour]) +
                          (unsigned char)(5 * m_arPieceCount[PC_WR + colour]) +
                          3 * m_arPieceCount[PC_WB + colour] + 3 * m_arPieceCount[PC_WN + colour] +
                          m_arPieceCount[PC_WP + colour]);
    };
    if (material(0) <= material(1)) return false;

    // No check.
    if (WillWhiteMoveCheck<true>(move)) return false;

    // The passive kinds.
    if (piece == WK && std::abs(tf - ff) <= 1 && std::abs(tr - fr) <= 1) return true;
    if (tr <= 3 && tr < fr) return true;
    if (piece == WR && tr == fr && tr <= 2 && tr < 7 && m_arBoard[move.to + 8] == WP) return true;
    return piece == WP && fr == 1 && tr == 2;
}

unsigned char TChessboard::SortWhiteMovesInLFQMD(int count, TMove* moves)
{
    TThreadInfo& info = GetThreadInfo();
    const bool skip = (m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) && info.m_bSkipPassiveWhiteMoves;
    if (count <= 0) return 0;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        TMove& move = moves[i];
        // Passive and illegal moves are dropped.
        TChessboard local;
        TChessboard* child = TryWhiteMove(*this, move, skip, local);
        if (!child) continue;
        // Check, else a mate threat after Black passes. The pass needs a ply for White's
        // mate after it: with one ply left the passed node would have none (its unsigned ply
        // count would wrap and index the thread's per-ply counters out of range), and there is no
        // threat to find.
        int v = 0;
        if (child->m_chBlackKingChecker != NO_SQUARE) {
            v = -8;
        } else if (child->m_nPliesLeft >= 2) {
            TChessboard local2;
            TChessboard* pass = child->MakeChildCopy(local2);
            const unsigned char k = child->BlackKingSquare();
            pass->m_lastMove = TMove{k, k, 0, 0};
            pass->m_nPliesLeft = (uint16_t)(child->m_nPliesLeft - 1);
            info.m_arRepetitionDepth[pass->m_nPliesLeft] = 0;
            pass->m_chWhiteKingChecker = child->m_chWhiteKingChecker;
            if (pass->FindMoveThatMates<0, 0, true>()) v = -4;
        }
        // Safety of the moved piece.
        const int tf = move.to & 7, tr = move.to >> 3;
        if (move.PromotionType() == PT_QUEEN) {
            if (!child->CouldBlackCapture<false, 0, false>((char)tf, (char)tr)) v -= 4;
        } else if (child->m_arBoard[move.to] >= WB && (child->m_arBoard[move.to] & WHITE) &&
                   child->CouldBlackCapture<false, 0, false>((char)tf, (char)tr)) {
            v |= 2;
        }
        ++kept;
        // A move after which Black promotes safely comes later.
        if (child->CanBlackPromoteSafely<false>()) v += 4;
        // Captures, weighed more on the squares the blocked-figure heuristic guards.
        if (m_arBoard[move.to] != 0) {
            const unsigned char type = m_arBoard[move.to] & PT_MASK;
            int p = s_arFigureValues[type];
            if (type == PT_PAWN) p = move.to < 9 ? 3 : 1;
            int l = p == 3 ? 1 : p == 5 ? 2 : p == 9 ? 3 : 0;
            if ((m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) && info.m_nDLFUCount > 0) {
                for (int k = 0; k < info.m_nDLFUCount && k < 8; ++k)
                    if (m_arDLFUSquares[k] == move.to) {
                        l = l ? 2 * l : 1;
                        break;
                    }
            }
            v -= l;
        }
        move.ranking = (signed char)v;
    }
    SortByRanking(moves, count);
    return (unsigned char)kept;
}

// --- White's moves at a search node ------------------------------------------------------------

unsigned char WhiteOrderingResult(int kept, bool skipWorst, bool skipPassive)
{
    if (skipWorst && !skipPassive && kept >= 25) return (unsigned char)std::max(25, 4 * kept / 5);
    return (unsigned char)kept;
}

signed char WhiteRanking(int coarse, int fine, int base, int tablebase)
{
    // The fine score with the indication base is a signed byte's worth: held at its bounds
    // rather than wrapped, for the reason the scores are held wide (TWhiteMoveScore).
    const int r = std::clamp(fine + base, -128, 127) + 4 * coarse + tablebase;
    return (signed char)(r >= 126 ? 125 : r <= -127 ? -127 : r);
}

signed char IndicationRanking(signed char indicated, unsigned char maxPositionPieces)
{
    if (indicated == 1) return -128;
    if (indicated >= 2) return (signed char)(maxPositionPieces - indicated - 127);
    return 125;
}

namespace {

// A white node reached by promotions corrects its heuristics: a lone white queen against a
// single black figure that was just promoted to a knight needs no rule that keeps the promoted
// figure or the king in place; a queen White just promoted, safe from Black and with the black
// king free to move, is to be kept.
void AdjustHeuristicsAfterPromotion(TChessboard& node)
{
    using B = TChessboard;
    const unsigned char* count = node.m_arPieceCount;
    const int whiteFigures = count[B::PC_WQ] + count[B::PC_WR] + count[B::PC_WB] + count[B::PC_WN];
    if (node.m_byMode > 1 || whiteFigures != 1 || !node.m_pParent || !node.m_pParent->m_pParent)
        return;
    const uint32_t word = node.m_nSpecialHeuristics;
    // A. After Black's promotion to a knight.
    const int blackFigures = count[B::PC_BQ] + count[B::PC_BR] + count[B::PC_BB] + count[B::PC_BN];
    constexpr uint32_t relieved = B::SH_DONTLETPROMOTEDFIGUREMOVE | B::SH_KEEPKINGWITHINEXTEDGE;
    if (node.m_lastMove.PromotionType() == PT_KNIGHT && !count[B::PC_WP] &&
        (node.m_nSpecialHeuristics & relieved) && count[B::PC_WQ] && blackFigures == 1)
        node.m_nSpecialHeuristics &= ~relieved;
    // B. After White's promotion to a queen: with a flight square (a single one only while a
    // black pawn can still move) and the queen safe, the queen is to be kept.
    const TMove promoted = node.m_pParent->m_lastMove;
    if (promoted.PromotionType() == PT_QUEEN && !(node.m_nSpecialHeuristics & B::SH_SAVEQUEENROOK) &&
        node.m_lastMove.to != promoted.to) {
        const unsigned char flight = node.GetFreeAroundBlackKing(nullptr);
        if (flight && (flight > 1 || node.AreThereUnblockedBlackPawns()) &&
            !node.IsSquareAttackedByBlack<true>((char)(promoted.to & 7), (char)(promoted.to >> 3)))
            node.m_nSpecialHeuristics |= B::SH_SAVEQUEENROOK;
    }
    if (node.m_nSpecialHeuristics != word)
        node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
}

// What the set-up of White's ordering prepares for the move loop and the passes.
struct TWhiteOrderingSetUp {
    TMove stalemateMove{0, 0, 0, 0};       // the stalemate-type move; all zero none
    unsigned char keyFigure = 255;         // the key white figure's square
    bool keyFigureAttacked = false;        // Black attacks it
    signed char highwaySquare = -1;        // the white king's next square towards the black king
    TMove highwayReopening{0, 0, 0, 0};    // a blocked figure's move that reopens the highway
    TMove knightHuntMove{0, 0, 0, 0};      // the first move of the root's knight hunt; all zero none
};

// The square on the white king's highway that the blocked figure on `figure` may free: the
// figure stands beside the king and guards it, and the first square of the box the two span
// (widened to three files or ranks when they share one) that is neither's and Black does not
// attack is the candidate. It counts when the highway, with the figure lifted, leads over the
// figure's square. -1 when there is none.
signed char HighwaySquareFreedByLifting(const TChessboard& node, int figure)
{
    const int king = node.WhiteKingSquare();
    if (KingDistance(king, figure) != 1 ||
        !node.IsSquareAttackedBy<TChessboard::INCL_PINNED, false, TChessboard::INCL_KING,
                                 TChessboard::EXCL_PINNED, TChessboard::EXCL_BATTERIES>(
            (unsigned char)king, (unsigned char)figure))
        return -1;
    const auto span = [](int a, int b, int& lo, int& hi) {
        if (a != b) {
            lo = std::min(a, b);
            hi = std::max(a, b);
        } else {
            lo = a == 0 ? 0 : a == 7 ? 6 : a - 1;
            hi = a == 0 ? 1 : a == 7 ? 7 : a + 1;
        }
    };
    int f0, f1, r0, r1;
    span(king & 7, figure & 7, f0, f1);
    span(king >> 3, figure >> 3, r0, r1);
    for (int f = f0; f <= f1; ++f)
        for (int r = r0; r <= r1; ++r) {
            const int sq = r * 8 + f;
            if (sq == king || sq == figure || node.IsSquareAttackedByBlack<true>((char)f, (char)r))
                continue;
            TLiftedByte lifted(node, figure);
            const bool over = node.GetNextSquareForWhiteKingInHighwayToBlack<2>() == figure;
            return over ? (signed char)sq : -1;
        }
    return -1;
}

// The set-up steps of White's ordering that prepare the move loop: the stalemate-type move,
// the key white figure, and the white king's highway to the black king, which is dropped when
// White just took a figure the blocked-figure rule held, and otherwise gives the king's next
// square or, when blocked white figures bar the way, the square or move that reopens it.
void PrepareWhiteOrdering(TChessboard& node, TWhiteOrderingSetUp& setUp)
{
    using B = TChessboard;
    const uint32_t word = node.m_nSpecialHeuristics;
    const TThreadInfo& info = node.GetThreadInfo();

    // C. The stalemate position type, recognised at the root with a white bishop as White's
    // movable piece, and White still with one bishop.
    if ((node.m_wState2 & 0x8) && info.m_chStalemateSquarePiece == WB && node.m_arPieceCount[B::PC_WB] == 1)
        node.FillMoveInPutBlackKingInStalematePosTypeWithBishop(setUp.stalemateMove);

    // D. The key white figure.
    if (word & B::SH_KEYWHITEFIGURE) {
        const unsigned char key = (unsigned char)node.__GetKeyWhiteFigure();
        if (key < 64) {
            setUp.keyFigure = key;
            setUp.keyFigureAttacked = node.IsSquareAttackedByBlack<true>((char)(key & 7), (char)(key >> 3));
        }
    }

    // E. The highway.
    if (!(node.m_wState2 & 0x4000)) return;
    const unsigned char keySquare = info.m_chKeySquare;
    if ((word & B::SH_KEYSQUARE) && keySquare < 64 && keySquare != node.BlackKingSquare()) return;
    if (node.m_nPliesLeft != node.m_nTaskPlies && !(word & B::SH_DONTLETFIGUREUNBLOCK)) return;
    const TChessboard* parent = node.m_pParent;
    const TChessboard* grand = parent ? parent->m_pParent : nullptr;
    if (grand && (parent->m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK)) {
        const TMove white = parent->m_lastMove;
        if (!white.IsNull() && grand->m_arBoard[white.to])
            for (unsigned char held : grand->m_arDLFUSquares)
                if (held == white.to) {
                    node.m_wState2 &= (uint16_t)~0x4000;
                    return;
                }
    }
    setUp.highwaySquare = node.GetNextSquareForWhiteKingInHighwayToBlack<2>();
    if (setUp.highwaySquare >= 0) return;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char piece = node.m_arBoard[sq];
        if (piece != WB && piece != WR && piece != WQ && piece != WN) continue;
        if (!node.IsWhiteFigureBlocked((char)sq)) continue;
        if ((setUp.highwaySquare = HighwaySquareFreedByLifting(node, sq)) >= 0) return;
        TMove moves[32];
        const unsigned char n = node.FindMoves4WhiteByIndex<false, false>((unsigned char)sq, moves);
        const auto reopens = [&](TChessboard& child, int i) {
            if (child.GetNextSquareForWhiteKingInHighwayToBlack<2>() < 0) return false;
            setUp.highwayReopening = TMove{moves[i].from, moves[i].to, 0, 0};
            return true;
        };
        if (AnyWhiteMovePicked(node, moves, n, reopens)) return;
    }
}

// The black pieces other than pawns that stand next to the black king.
int BlackFiguresBesideTheKing(const TChessboard& node)
{
    const int kf = node.m_posBlackKing.x, kr = node.m_posBlackKing.y;
    int count = 0;
    for (int f = std::max(0, kf - 1); f <= std::min(7, kf + 1); ++f)
        for (int r = std::max(0, kr - 1); r <= std::min(7, kr + 1); ++r) {
            const unsigned char p = node.m_arBoard[r * 8 + f];
            if ((p & BLACK) && (p & PT_MASK) != PT_PAWN && (p & PT_MASK) != PT_KING) ++count;
        }
    return count;
}

// Switches the blocked-figure rule on at a node of the pass with heuristics (whose second state
// word carries bit 2, as a problem's board does from the start) where one of the rules that
// hem the black king in holds and Black's figures have just closed in on their king
// (or the white king's march calls for it) so that they block each other: the black figures
// found blocked are kept so. Its gates:
// - the thread may add blocked figures during the search (m_nDLFUParam, which
//   the relaxation clears when it drops the rule);
// - this is the outermost node ordering of the thread (its nesting count is 1; the root
//   ordering keeps its own count) and no root ordering is running: an ordering called from
//   another ordering's probes, or the root ordering's probes, leave the thread's list alone;
// - the sort indications are not switched off for the thread.
// After a king move of Black the most valuable listed figure that guards the king's square
// makes that square the key square, and without a white knight it stays the only entry. When
// the king's march with the rule applies, the march is switched on too; when instead it
// applies after a forcing move, the switch is undone. True when the node's heuristics changed.
bool SwitchOnBlockedFigureRule(TChessboard& node, TWhiteOrderingSetUp& setUp)
{
    using B = TChessboard;
    TThreadInfo& info = node.GetThreadInfo();
    const uint32_t word = node.m_nSpecialHeuristics;
    const unsigned char* c = node.m_arPieceCount;
    constexpr uint32_t kingRules = B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE |
                                   B::SH_SAVEQUEENROOK | B::SH_ASSERTBLACKKINGSURROUNDED;
    if (!(node.m_wState2 & 0x4) || node.m_byMode != 1 || (word & B::SH_DONTLETFIGUREUNBLOCK)) return false;
    if (!(word & kingRules) || !info.m_nDLFUParam) return false;
    if (c[B::PC_WQ] + c[B::PC_WR] >= 3) return false;
    const int white = 9 * c[B::PC_WQ] + 5 * c[B::PC_WR] + 3 * (c[B::PC_WB] + c[B::PC_WN]) + c[B::PC_WP];
    // Black's material on the board, a pawn held by the no-advance mark included: the piece
    // counts leave such a pawn out by rule (it has no count of its own), yet it stands on the
    // board as a pawn's worth, guarding and capturing as any pawn, though it cannot advance.
    const int black = 5 * c[B::PC_BR] + 3 * (c[B::PC_BB] + c[B::PC_BN]) + c[B::PC_BP] + node.HeldBlackPawnCount();
    if (!c[B::PC_BQ] && black <= white) return false;
    if (node.m_chWhiteKingChecker != NO_SQUARE || !node.m_pParent || node.m_nPliesLeft >= node.m_nTaskPlies)
        return false;
    // Only an ordering that runs inside no other node ordering: the root ordering's share of
    // the nesting count does not count.
    if (info.m_nSortWhiteMovesNesting - info.m_nTopLevelOrderingNesting != 1 ||
        info.m_bTopLevelSorted || info.m_bSortIndicationsOff)
        return false;

    // Figures that closed in on the king, a king with at most one flight square, no safe
    // capture with a mate threat, and blocked figures among which a rook or queen (a queen when
    // it is the only one).
    const bool closedIn = BlackFiguresBesideTheKing(node) > BlackFiguresBesideTheKing(*node.m_pParent);
    if (!closedIn && !node.ShouldUseHighwayToBlackKing(false)) return false;
    if (node.GetFreeAroundBlackKing(nullptr) >= 2 || node.CanWhiteSafelyCaptureAndThreatMate<true>()) return false;
    unsigned char list[8]{};
    const unsigned char n = node.FindBlockedBlackFigures(list, true);
    if (n == 0) return false;
    bool major = false;
    for (unsigned char i = 0; i < n; ++i) {
        const unsigned char p = node.m_arBoard[list[i]];
        major = major || p == BR || p == BQ;
    }
    if (n == 1 ? node.m_arBoard[list[0]] != BQ : !major) return false;

    // The rule on, with the blocked figures as the thread's list.
    node.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
    info.m_nDLFUCount = n;
    std::fill(std::begin(info.m_arDLFUSquares), std::end(info.m_arDLFUSquares), (unsigned char)255);
    std::fill(std::begin(info.m_arDLFUOrigSquares), std::end(info.m_arDLFUOrigSquares), (unsigned char)255);
    std::copy(list, list + n, info.m_arDLFUSquares);
    node.ApplyDontLetFigureUnblock();
    info.m_bDLFUSetByOrdering = 1;

    // After a king move: the key square, and the single entry without a white knight.
    uint32_t undo = B::SH_DONTLETFIGUREUNBLOCK;
    const TMove last = node.m_lastMove;
    const unsigned char king = node.BlackKingSquare();
    if (!last.IsNull() && last.to == king && (node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) &&
        !(node.m_nSpecialHeuristics & B::SH_KEYSQUARE)) {
        int chosen = -1;
        for (int i = 0; i < 8; ++i) {
            const unsigned char sq = node.m_arDLFUSquares[i];
            if (sq >= 64) continue;
            if (chosen < 0 || s_arFigureValues[node.m_arBoard[sq] & PT_MASK] >
                                  s_arFigureValues[node.m_arBoard[node.m_arDLFUSquares[chosen]] & PT_MASK])
                chosen = i;
        }
        if (chosen >= 0) {
            const unsigned char figure = node.m_arDLFUSquares[chosen];
            if (node.IsSquareAttackedBy<B::INCL_PINNED, false, B::INCL_KING, B::EXCL_PINNED, B::EXCL_BATTERIES>(
                    king, figure)) {
                node.m_nSpecialHeuristics |= B::SH_KEYSQUARE;
                info.m_chKeySquare = king;
                undo |= B::SH_KEYSQUARE;
            }
            if (!c[B::PC_WN]) {
                const unsigned char listed = info.m_arDLFUSquares[chosen];
                const unsigned char origin = info.m_arDLFUOrigSquares[chosen];
                std::fill(std::begin(node.m_arDLFUSquares), std::end(node.m_arDLFUSquares), (unsigned char)255);
                std::fill(std::begin(info.m_arDLFUSquares), std::end(info.m_arDLFUSquares),
                          (unsigned char)255);
                std::fill(std::begin(info.m_arDLFUOrigSquares), std::end(info.m_arDLFUOrigSquares),
                          (unsigned char)255);
                node.m_arDLFUSquares[0] = figure;
                info.m_arDLFUSquares[0] = listed;
                info.m_arDLFUOrigSquares[0] = origin;
                info.m_nDLFUCount = 1;
            }
            node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
        }
    }

    // The king's march switched on with the rule, or the switch undone.
    if (node.ShouldUseHighwayToBlackKing(true)) {
        node.m_wState2 |= 0x4000;
        node.FillSquaresExcludedFromPathInHighwayToBlackKing();
        setUp.highwaySquare = node.GetNextSquareForWhiteKingInHighwayToBlack<2>();
        // The move scheduler goes off for the problem, unless this thread is one the scheduler
        // started for a move other than its first.
        const bool laterScheduledMove =
            info.m_pParentThreadInfo && info.m_shScheduledDepth != 0 && !info.m_bScheduledCopy;
        if (!laterScheduledMove) node.m_pProblem->m_nDisableScheduler = 1;
    } else if (node.ShouldUseHighwayToBlackKingAfterForcedMove(1)) {
        node.m_nSpecialHeuristics &= ~undo;
        info.m_bDLFUSetByOrdering = 0;
        info.m_nDLFUCount = 0;
        std::fill(std::begin(node.m_arDLFUSquares), std::end(node.m_arDLFUSquares), (unsigned char)255);
        std::fill(std::begin(info.m_arDLFUSquares), std::end(info.m_arDLFUSquares), (unsigned char)255);
        node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
        return false;
    }
    return true;
}

// Whether White's moves at the node are ranked by the answers they leave Black (the reply-count
// pass) rather than by the chess criteria: the criteria take the endings they know (a queen
// ending, Black's pawns to be taken, the white king alone against pawns, other non-forcing
// types, one-colour play, few white figures), the answers the rest. A black promotion to a rook
// or queen that White leaves alone while bits 1 and 2 of the state word are set clears bit 2,
// and the test is made again.
bool PrefersReplyCount(TChessboard& node, bool preferAnswerCount)
{
    using B = TChessboard;
    const uint32_t word = node.m_nSpecialHeuristics;
    const unsigned char* c = node.m_arPieceCount;
    const int whiteFigures = c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN];
    const int blackFigures = c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN];
    if ((word & B::SH_FINDFORCEDMATE) && (node.m_nPliesLeft < node.m_nTaskPlies || whiteFigures >= 3))
        return true;
    const int kf = node.m_posBlackKing.x, kr = node.m_posBlackKing.y;
    const bool kingOffEdge = kf > 0 && kf < 7 && kr > 0 && kr < 7;
    constexpr uint32_t kingRules =
        B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE | B::SH_ASSERTBLACKKINGSURROUNDED;
    for (;;) {
        const bool bothMarks = (node.m_wState & 0x6) == 0x6;
        int usableQueens = c[B::PC_WQ];
        if (node.m_chWhiteKingChecker != NO_SQUARE) {
            bool exchangeOnly = false;
            usableQueens = bothMarks && node.IsWhiteQueenToBeCaptured<false>(exchangeOnly) ? c[B::PC_WQ] - 1 : 1;
        }
        const auto flight = [&node] { return node.GetFreeAroundBlackKing(nullptr); };
        const bool criteria =
            whiteFigures == 0 || (bothMarks && usableQueens == 0) || (word & B::SH_CAPTUREKNIGHT) ||
            (node.m_wState & 0x8) || (node.m_wState2 & 0x1000) ||
            ((node.m_wState & 0x100) && !c[B::PC_WQ] && kingOffEdge &&
             c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN] <= 1 && flight() > 1) ||
            ((node.m_wState & 0x2) && !c[B::PC_WR] && !c[B::PC_WQ] &&
             ((blackFigures == 0 && !(word & kingRules)) || (kingOffEdge && flight() > 2))) ||
            (preferAnswerCount && c[B::PC_WR] + c[B::PC_WQ] < 2) ||
            (node.m_byFlags & 3) + node.IsWhiteQueenPositionType() > 0 ||
            node.IsCaptureBlackPawnsPosType(-1) != 0 || node.IsCaptureBlackPawnsPosTypeAfterSomeMove() ||
            node.IsWhiteKingVsBlackPawnsPosType() || node.IsItOtherNonForcingPositionType();
        if (!criteria) return true;
        const TMove last = node.m_lastMove;
        if (node.m_pParent && (last.promotion & 0x08) && bothMarks && !c[B::PC_WR] && !c[B::PC_WQ] &&
            !node.IsSquareAttackedByWhite<true>((char)(last.to & 7), (char)(last.to >> 3))) {
            node.m_wState &= (uint16_t)~0x4;
            continue;
        }
        // A white bishop with a white edge pawn goes by the answers after all.
        return node.IsItWhiteBishopAndWhiteEdgePawnPosType();
    }
}

}  // namespace

bool LoneFigureRuleAt(const TChessboard& node)
{
    const int figures = node.m_arPieceCount[TChessboard::PC_WQ] + node.m_arPieceCount[TChessboard::PC_WR] +
                        node.m_arPieceCount[TChessboard::PC_WB] + node.m_arPieceCount[TChessboard::PC_WN];
    return node.IsRoot() && figures > 2;
}

int TChessboard::SortWhiteMoves(int nMoves, TMove* moves, int& nMateFound, unsigned char& nFewReplies,
                                bool bPreferAnswerCount, bool* pbHeuristicsChanged)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;

    // Entry; the nesting counter is released on every exit.
    struct TNesting {
        TThreadInfo& info;
        explicit TNesting(TThreadInfo& i) : info(i) { ++info.m_nSortWhiteMovesNesting; }
        ~TNesting() { --info.m_nSortWhiteMovesNesting; }
    } nesting(info);
    // For the span of the ranking, the thread's quicker-mate searches take the lone-figure rule
    // of their register allowance when this node is the problem's root with more than two white
    // figures, and the general rule at every other node; the caller's setting comes back on
    // every exit, so a ranking nested in the root's look-aheads leaves the root's rule in force.
    struct TLoneFigureRule {
        TThreadInfo& info;
        const uint8_t saved;
        TLoneFigureRule(TThreadInfo& i, bool on) : info(i), saved(i.m_bLFQMLoneFigureRule)
        {
            info.m_bLFQMLoneFigureRule = on ? 1 : 0;
        }
        ~TLoneFigureRule() { info.m_bLFQMLoneFigureRule = saved; }
    } loneFigureRule(info, LoneFigureRuleAt(*this));
    nFewReplies = 0;
    nMateFound = 0;

    // The node's heuristics after a promotion just played.
    AdjustHeuristicsAfterPromotion(*this);

    // Near the root the online tablebase orders the moves; it proves nothing by itself.
    bool tablebaseUsed = false;
    if (OrderWhiteMovesByTablebase(*this, moves, nMoves, nMateFound, &tablebaseUsed)) return nMoves;
    // The moves' tablebase values, kept before the rankings are written.
    std::unique_ptr<TMoveList> tablebase;
    if (tablebaseUsed) {
        tablebase = std::make_unique<TMoveList>();
        tablebase->count = std::min(nMoves, 256);
        std::copy(moves, moves + tablebase->count, tablebase->moves);
    }

    // The capture mark of a node reached by a capture that thins the material out.
    if (!(m_wState & 0x2) && m_nPliesLeft < m_nTaskPlies && m_pParent) {
        unsigned char captured = 0;
        const TChessboard* parent = m_pParent;
        if (!m_lastMove.IsNull() && parent->m_arBoard[m_lastMove.to])
            captured = parent->m_arBoard[m_lastMove.to];
        else if (parent->m_pParent && !parent->m_lastMove.IsNull() &&
                 parent->m_pParent->m_arBoard[parent->m_lastMove.to])
            captured = parent->m_pParent->m_arBoard[parent->m_lastMove.to];
        if (captured) {
            // The men on the board besides the kings, a pawn held by the no-advance mark among
            // them though it has no piece count.
            int men = HeldBlackPawnCount();
            for (unsigned char c : m_arPieceCount) men += c;
            const int all = men + 2;
            const unsigned char type = captured & PT_MASK;
            const bool figure = type == PT_KNIGHT || type == PT_BISHOP || type == PT_ROOK ||
                                type == PT_QUEEN;
            const auto side = [this](int colour) {
                return m_arPieceCount[PC_WQ + colour] + m_arPieceCount[PC_WR + colour] +
                       m_arPieceCount[PC_WB + colour] + m_arPieceCount[PC_WN + colour];
            };
            const bool heavy = m_arPieceCount[PC_WQ] || m_arPieceCount[PC_BQ] ||
                               m_arPieceCount[PC_WR] || m_arPieceCount[PC_BR];
            const bool qualifies =
                men <= 5 ||
                (figure && all <= 12 && (all < 8 || (side(0) <= 2 && side(1) <= 2 && !heavy)));
            if (qualifies &&
                AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y) &&
                !IsWhitePromotionSure_Internal<false>())
                m_wState |= 0x2;
        }
    }

    // The set-up of the node's heuristics and of the move loop.
    TWhiteOrderingSetUp setUp;
    PrepareWhiteOrdering(*this, setUp);
    if (SwitchOnBlockedFigureRule(*this, setUp) && pbHeuristicsChanged) *pbHeuristicsChanged = true;

    // The choice of pass. Both passes share the frame below until their criteria exist;
    // the thread's flag says which one ranks the node.
    info.m_bWhiteOrderingByAnswers = PrefersReplyCount(*this, bPreferAnswerCount) ? 1 : 0;
    // The position facts the criteria share; each is worked out when a criterion first reads it.
    const TWhiteOrderingFacts facts(*this);

    // The indication base.
    const TSortIndications& indications = problem.m_sortIndications2;
    const int16_t moveNumber = WhiteMoveNumber(*this);
    const bool useIndications = !info.m_bSortIndicationsOff && info.m_nQuickerMateNesting == 0 &&
                                indications.AppliesAt(moveNumber);
    // The problem's preferred moves are marked by the node's state word.
    const bool preferredTable = (m_wState & 0x8000) && !info.m_bSortIndicationsOff;
    const int base = useIndications ? 1 + indications.m_cMaxPositionPieces : preferredTable ? 1 : 0;
    const bool checkRepetition = RepetitionIsHint(*this, info);
    const bool skipPassive =
        (m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) && info.m_bSkipPassiveWhiteMoves;
    bool indicated = false;

    // The reply-count pass ranks its nodes itself, or hands a long flat list back to the
    // criteria.
    if (info.m_bWhiteOrderingByAnswers && TARNWICK_WHITE_ORDERING_RANKS()) {
        TReplyCountCall call;
        call.keyFigure = setUp.keyFigure;
        call.keyFigureAttacked = setUp.keyFigureAttacked;
        call.stalemateMove = setUp.stalemateMove;
        call.indications = &indications;
        call.useIndications = useIndications;
        call.moveNumber = moveNumber;
        call.preferredTable = preferredTable;
        call.base = base;
        call.skipPassive = skipPassive;
        call.checkRepetition = checkRepetition;
        call.highwaySquare = setUp.highwaySquare;
        call.highwayReopening = setUp.highwayReopening;
        call.tablebase = tablebase.get();
        int result = 0;
        if (RankByReplyCount(*this, nMoves, moves, call, facts, nFewReplies, result)) return result;
        info.m_bWhiteOrderingByAnswers = 0;
    }
    // Ranked by the criteria at the root, chosen at once or handed back by the reply count:
    // the knight hunt looks for the move that wins the black knight.
    if (!info.m_bWhiteOrderingByAnswers && ShouldHuntKnightAtRoot(*this))
        setUp.knightHuntMove = HuntKnightAtRoot(*this);
    const bool criteria = !info.m_bWhiteOrderingByAnswers && TARNWICK_WHITE_ORDERING_RANKS();

    // The move loop runs at most twice: a criterion may end the first pass, and the second
    // rescores every move with the criteria that know it is the second.
    int kept = nMoves;
    for (bool secondPass = false;; secondPass = true) {
        kept = nMoves;
        indicated = false;
        // Set by the criterion that finds a promotion Black can only take into stalemate; it ends
        // the first pass at once.
        bool endFirstPass = false;
        const TWhiteCriteriaContext context{*this, facts, secondPass, setUp.knightHuntMove};
        for (int i = 0; i < nMoves && !endFirstPass; ++i) {
            TMove& move = moves[i];
            // A stop of all threads leaves the list as it is. A stop of this thread alone is
            // served by the search at its next poll; the ordering finishes its list for it.
            if (StopOfAllThreadsHolds(problem)) return nMoves;
            // Passive and illegal moves.
            TChessboard local;
            TChessboard* child = TryWhiteMove(*this, move, skipPassive, local);
            if (!child) {
                --kept;
                continue;
            }
            // Early verdicts.
            if (checkRepetition && child->CheckPositionRepetition()) {
                move.ranking = 126;
                continue;
            }
            // The registers are asked about the node two plies on; with fewer than 3 plies left
            // that depth would wrap below 0 (an unsigned count), and no answer is stored there.
            if (!(m_byFlags & 3) && m_nPliesLeft >= 3) {
                const int16_t known =
                    child->IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(
                        (uint16_t)(m_nPliesLeft - 2));
                if (known > 0) {
                    move.ranking = -127;
                    continue;
                }
                if (known == 0) {
                    move.ranking = 125;
                    continue;
                }
            }
            if (useIndications) {
                const signed char r = indications.IsIndicated(moveNumber, move, child);
                if (r != 0) {
                    move.ranking = IndicationRanking(r, indications.m_cMaxPositionPieces);
                    indicated = true;
                    continue;
                }
            }
            if (preferredTable && base && IsPreferredMove(*this, move)) {
                move.ranking = -128;
                indicated = true;
                continue;
            }
            if ((m_wState2 & 0x8) && !setUp.stalemateMove.IsNull() && move == setUp.stalemateMove) {
                move.ranking = -127;
                continue;
            }
            // The criteria on the coarse and fine scores.
            TWhiteMoveScore score;
            if (criteria) ScoreWhiteMove(context, *child, move, score);
            if (score.endFirstPass) {
                endFirstPass = true;
                break;
            }
            const unsigned char t = tablebase ? TablebaseValue(*tablebase, move) : 255;
            move.ranking = WhiteRanking(score.coarse, score.fine, base, t == 255 ? 0 : t - 5);
        }
        if (!endFirstPass || secondPass) break;
    }

    // Without any indicated move the base comes off again.
    if (base && !indicated && !tablebase)
        for (int i = 0; i < nMoves; ++i) moves[i].ranking = (signed char)(moves[i].ranking - 1);

    // The sort (equal rankings in any order; this one keeps them) and the count.
    SortByRanking(moves, nMoves);
    return WhiteOrderingResult(kept, (m_nSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) != 0,
                               skipPassive);
}
