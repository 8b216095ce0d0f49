// The capture-knight search: a plain alternating search of its own, run by White's ordering at
// the root, for a line in which White wins the black knight safely and the mate search then
// proves the mate. Positions it judged go to the temporary register under the heuristic pair
// with the hunt's flag folded in, apart from those of the mate search.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/square_geometry.h"
#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/heuristics/pattern_search_stops.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;
using namespace mate_search;

// Whether White's move to `to`, which took the black knight, keeps the piece: no black pawn
// attacks the square, and Black does not attack it or White covers it.
bool IsSafeKnightCapture(const TChessboard& child, unsigned char to)
{
    const char f = (char)FileOf(to), r = (char)RankOf(to);
    if (child.BlackPawnAttacks(f, r)) return false;
    return !child.IsSquareAttackedByBlack<true>(f, r) || child.IsSquareAttackedByWhite<true>(f, r);
}

bool KingsInOpposition(const TChessboard& n)
{
    const int w = n.WhiteKingSquare(), b = n.BlackKingSquare();
    const int df = std::abs(FileOf(w) - FileOf(b)), dr = std::abs(RankOf(w) - RankOf(b));
    return df + dr == 2 && std::max(df, dr) == 2;
}

}  // namespace

signed char TChessboard::CaptureKnight_WhiteMoves(uint16_t depth, TMove& move, bool Reserved)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const uint16_t plies = m_nPliesLeft;
    const bool root = plies == m_nTaskPlies;
    const bool extended = info.m_nQuickerMateNesting != 0 && info.m_shQuickerMateFound != 0;

    // What the registers know, below the root. A global register's answer is final only when
    // it knows the position: "not known" (a negative value) and a register still loading go on
    // to the temporary register, since reading "not known" as a non-zero mate value would be a
    // wrong result. A problem that keeps the global registers out asks none. The register's
    // own answer, within the plies left: the hunt runs the same during a best-defence search,
    // and a mate longer than the plies left is no line of the hunt's depth.
    if (!root) {
        if (!problem.m_bNoGlobalRegisters)
            if (const signed char known = GlobalRegisterPlainWhiteNodeAnswer(); known >= 0) return known;
        if (m_nTaskPlies >= 10 && (plies > 2 || extended) && IsComparable()) {
            const signed char known = TempRegWhiteNodeAnswer(*this);
            if (known >= 1) return 1;
            if (known == 0) return 0;
            if (known == -1 && m_byMode < 2) return -1;
        }
    }
    // A mate in one at depth 1, or with the black king on the edge facing White's king.
    if ((depth == 1 || (g_arDistFromEdge64[BlackKingSquare()] == 0 && KingsInOpposition(*this))) &&
        FindMoveThatMates<0, 0, true>())
        return 1;

    // The candidates; the root's are ordered without starting this search again. Only the
    // hunt's own bit comes back afterwards: what the ordering changed in the word (a queen to
    // keep after a promotion, the blocked-figure rule switched) goes with the parameters it
    // computed for it, and the node's children are searched under both.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned char count = GenerateWhiteMoves(*this, moves);
    if (root || (depth >= 11 && plies >= 11)) {
        const uint32_t hunt = m_nSpecialHeuristics & SH_CAPTUREKNIGHT;
        if (root) m_nSpecialHeuristics &= ~(uint32_t)SH_CAPTUREKNIGHT;
        int mate = 0;
        unsigned char best = 0;
        count = SortWhiteMoves(count, moves, mate, best, false, nullptr);
        if (root) m_nSpecialHeuristics |= hunt;
    }
    info.m_arMoveCount[plies] = count;
    info.m_arMoveList[plies] = moves;

    // Progress point.
    if (plies % 6 == 5 && depth >= 6) {
        if (const auto progress = ProgressCallbackFor(m_pProblem)) {
            progress(this, nullptr);
            info.m_ulLastTimeMs = NowMs();
        }
    }

    // The candidates in order.
    for (unsigned char i = 0; i < count; ++i) {
        if (!ServePatternSearchStopBlock(*this, moves, count, i)) return 0;
        const TMove candidate = moves[i];
        const bool tookKnight = m_arBoard[candidate.to] == BN;
        TChessboard local;
        // Played as ordered: a move marked as leaving Black at most one answer keeps the line's
        // forcing marker.
        TChessboard* child = OrderedWhiteMoveOnCopy(*this, candidate, local);
        if (!child) continue;
        problem.m_nNodesTotal.fetch_add(1);
        info.m_arCurMoveIndex[plies] = info.m_arCurMoveIndex2[plies] = i;
        bool success = false;
        if (tookKnight && IsSafeKnightCapture(*child, candidate.to))
            success = child->FindMate_BlackMoves<false, 0>() == 1;
        if (!success && depth >= 2) success = child->CaptureKnight_BlackMoves((uint16_t)(depth - 1), Reserved) == 1;
        if (!success) continue;
        move = candidate;
        move.promotion &= 0x1F;
        TempRegInsertMate<9>(*this, (uint16_t)(info.m_bQuickerMateShorter ? plies + 2 * info.m_shQuickerMateFound : plies));
        return 1;
    }

    // Nothing found: kept as doubtful under the hunt's key, so that later depths and
    // shallow probes pass the node over.
    if (plies >= 3 && m_nTaskPlies >= 7 && StopLevelFor(problem, info.m_shThreadId) < 2 &&
        SchedulerState(info) <= 1 && !info.m_bNoDoubtfulStoreA && !info.m_chSubSearchState && IsComparable())
        TempRegInsertDoubtful<9>(*this, plies - depth == info.m_shCaptureKnightPlyBase ? plies : depth);
    return 0;
}

signed char TChessboard::CaptureKnight_BlackMoves(uint16_t depth, bool Reserved)
{
    TThreadInfo& info = GetThreadInfo();
    TMove moves[MOVE_LIST_CAPACITY + 1];
    int count = GenerateBlackMoves(*this, moves);
    const bool inCheck = m_chBlackKingChecker != NO_SQUARE;
    if (!inCheck && (m_byFlags & 3)) {
        const unsigned char king = BlackKingSquare();
        moves[count++] = TMove{king, king, 0, 0};
    }
    bool dropped = false;
    count = SortBlackMoves<false, 0, true>(count, moves, dropped);
    if (count < 0) return 0;
    info.m_arMoveCount[m_nPliesLeft] = (unsigned char)count;
    info.m_arMoveList[m_nPliesLeft] = moves;
    bool answered = dropped;
    for (unsigned char i = 0; i < count; ++i) {
        if (!ServePatternSearchStopBlock(*this, moves, (unsigned char)count, i, ERearm::Yielding)) return 0;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        // The reply as ordered: an exception the doubtful-mate check in the ordering granted
        // (the mark beside the promotion type) goes on with the line below it.
        TMove reply = moves[i];
        const signed char made = child->MakeBlackMove<0, false, false>(reply, false);
        if (made < 0) return 0;
        if (made == 0) continue;
        m_pProblem->m_nNodesTotal.fetch_add(1);
        info.m_arCurMoveIndex[m_nPliesLeft] = info.m_arCurMoveIndex2[m_nPliesLeft] = i;
        TMove unused{0, 0, 0, 0};
        bool met = false;
        if (depth > 3) {
            // Shallow probes first: a short line often settles the reply.
            const TChessboard saved = *child;
            for (uint16_t p = 1; p <= std::min<int>(depth - 3, 7) && !met; p = (uint16_t)(p + 2)) {
                met = child->CaptureKnight_WhiteMoves(p, unused, Reserved) == 1;
                *child = saved;
            }
        }
        if (!met && child->CaptureKnight_WhiteMoves((uint16_t)(depth - 1), unused, Reserved) < 1) return 0;
        answered = true;
    }
    return answered || inCheck ? 1 : 0;
}
