// Small trial searches the automatic choice of heuristics makes at the root: a quick mate once
// Black's lowest pawn is gone, a quiet white move that keeps the black king shut in and
// threatens mate, and a short line along the moves White's ordering keeps in which the ordering
// switches the key-square heuristic on. Trial moves are made on copies in the node stack; what
// a trial changes on the root board or the thread's record is put back on every way out.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace mate_search;

namespace {


// What the key-square trial may change at the top: the root board (its words, its state words,
// its blocked-figure squares) and the thread's blocked-figure list and key square, which the
// white-move ordering of the trial's nodes rewrites when it switches the blocked-figure rule
// on, and the problem's scheduler switch that its king march sets. All of it comes back when
// the scope ends, a throw included.
class TKeySquareTrialScope {
public:
    explicit TKeySquareTrialScope(TChessboard& board)
        : m_node(board), m_info(board.GetThreadInfo()), m_problem(board.m_pProblem)
    {
        const TChessboard::TThreadInfo& i = m_info;
        m_setByOrdering = i.m_bDLFUSetByOrdering;
        m_count = i.m_nDLFUCount;
        std::copy(std::begin(i.m_arDLFUSquares), std::end(i.m_arDLFUSquares), m_listed);
        std::copy(std::begin(i.m_arDLFUOrigSquares), std::end(i.m_arDLFUOrigSquares),
                  m_origins);
        m_minors = i.m_nDLFUMinorFigures;
        m_fromRoot = i.m_bDLFUFromRoot;
        m_startPlies = i.m_shDLFUDynamicStartPlies;
        m_inclPawns = i.m_bDLFUInclPawns;
        m_additional = i.m_setAdditionalDLFU;
        m_additionalWithPawns = i.m_bAdditionalDLFUActive;
        m_keySquare = i.m_chKeySquare;
        if (m_problem) m_disableScheduler = m_problem->m_nDisableScheduler.load();
    }
    ~TKeySquareTrialScope()
    {
        TChessboard::TThreadInfo& i = m_info;
        i.m_bDLFUSetByOrdering = m_setByOrdering;
        i.m_nDLFUCount = m_count;
        std::copy(std::begin(m_listed), std::end(m_listed), i.m_arDLFUSquares);
        std::copy(std::begin(m_origins), std::end(m_origins), i.m_arDLFUOrigSquares);
        i.m_nDLFUMinorFigures = m_minors;
        i.m_bDLFUFromRoot = m_fromRoot;
        i.m_shDLFUDynamicStartPlies = m_startPlies;
        i.m_bDLFUInclPawns = m_inclPawns;
        i.m_setAdditionalDLFU = m_additional;
        i.m_bAdditionalDLFUActive = m_additionalWithPawns;
        i.m_chKeySquare = m_keySquare;
        if (m_problem) m_problem->m_nDisableScheduler = m_disableScheduler;
    }
    TKeySquareTrialScope(const TKeySquareTrialScope&) = delete;
    TKeySquareTrialScope& operator=(const TKeySquareTrialScope&) = delete;

private:
    TSavedNode m_node;
    TChessboard::TThreadInfo& m_info;
    TProblem* m_problem;
    decltype(TChessboard::TThreadInfo::m_bDLFUSetByOrdering) m_setByOrdering{};
    decltype(TChessboard::TThreadInfo::m_nDLFUCount) m_count{};
    unsigned char m_listed[8]{}, m_origins[8]{};
    decltype(TChessboard::TThreadInfo::m_nDLFUMinorFigures) m_minors{};
    decltype(TChessboard::TThreadInfo::m_bDLFUFromRoot) m_fromRoot{};
    decltype(TChessboard::TThreadInfo::m_shDLFUDynamicStartPlies) m_startPlies{};
    decltype(TChessboard::TThreadInfo::m_bDLFUInclPawns) m_inclPawns{};
    TCustomSetOfSquares<23> m_additional{};
    decltype(TChessboard::TThreadInfo::m_bAdditionalDLFUActive) m_additionalWithPawns{};
    decltype(TChessboard::TThreadInfo::m_chKeySquare) m_keySquare{};
    unsigned char m_disableScheduler{};
};

// Black to move after a white move of the key-square trial: whether Black's replies all lead on
// within depth - 1 further moves. A reply the move maker refuses is passed over; one after which
// White cannot mate any more, or that repeats a position, refutes the white move. Without a
// legal reply the white move leads on only when it mated.
bool EveryReplyLeadsOn(const TChessboard& after, short depth)
{
    TMove replies[kSideMoves];
    const int n = short_mates::GenerateReplies(after, replies);
    bool asked = false;
    const TReplySweep sweep = SweepBlackReplies(after, replies, n, [&](TChessboard& next, int) {
        if (next.CheckPositionRepetition()) return true;
        asked = true;
        return !next.WouldKeySquareHeuristicsBeSet((short)(depth - 1), false);
    });
    if (sweep != TReplySweep::Exhausted) return false;
    return asked || after.m_chBlackKingChecker != NO_SQUARE;
}

}  // namespace

bool TChessboard::IsQuickMateWithoutMostAdvancedBlackPawn()
{
    if (m_nPliesLeft <= 13) return false;
    // Black's lowest pawn, alone on its second rank and away from its king.
    int lowest = -1;
    for (int sq = 8; sq < 56 && lowest < 0; ++sq)
        if (IsBlackPawnCode(m_arBoard[sq])) lowest = sq;
    if (lowest < 0 || lowest >= 16 || KingDistance(lowest, BlackKingSquare()) <= 2) return false;
    for (int sq = lowest + 1; sq < 56; ++sq)
        if (IsBlackPawnCode(m_arBoard[sq])) {
            if (sq < 16) return false;
            break;
        }
    // The position without it is built on a copy, so the node itself is never touched; the
    // copy's children go to the same stack slots as the node's would.
    TChessboard without = *this;
    without.m_arBoard[lowest] = 0;
    if (!without.FillKingInfo<false, true>(false) || without.m_chBlackKingChecker != NO_SQUARE)
        return false;
    return without.FindMoveThatMatesInThreeMoves<false>();
}

template <bool Reserved>
bool TChessboard::IsThereADirectThreatThatKeepsBlackKingBlocked()
{
    static_assert(Reserved, "the only form");
    // White's move, Black's pass and White's mate need three plies.
    if (m_nPliesLeft < 3) return false;
    TMove moves[kSideMoves];
    const int n = GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        const TChessboard* after = WhiteMoveOnCopy(*this, moves[i], local);
        if (!after || after->m_chBlackKingChecker != NO_SQUARE) continue;
        // A quiet move that leaves the king no flight square and stands where Black cannot take.
        if (after->AnyFreeAround<true, true>((unsigned char)after->m_posBlackKing.x,
                                             (unsigned char)after->m_posBlackKing.y))
            continue;
        const unsigned char to = moves[i].to;
        if (after->IsSquareAttackedByBlack<true>((char)(to & 7), (char)(to >> 3))) continue;
        // Black passes: does the move threaten mate in one?
        TChessboard passLocal;
        TChessboard* pass = after->MakeChildCopy(passLocal);
        PassTurn(*pass);
        if (pass->FindMoveThatMates<0, 0, true>()) return true;
    }
    return false;
}

bool TChessboard::WouldKeySquareHeuristicsBeSet(short depth, bool top)
{
    // A quick mate settles it.
    if (top ? FindMoveThatMates<0, 0, true>() != 0 : LookForQuickerMate<0, 7, true, true>())
        return true;

    // At the top the trial runs with assert-black-king-surrounded, one of the rules under
    // which the ordering may switch the blocked-figure rule (and with it the key square) on.
    TThreadInfo& info = GetThreadInfo();
    std::optional<TKeySquareTrialScope> scope;
    if (top) {
        scope.emplace(*this);
        m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
    }

    // White's moves as the ordering keeps them.
    TMove moves[kSideMoves];
    const int n = GenerateWhiteMoves(*this, moves);
    int mate = 0;
    unsigned char best = 0;
    const int kept = std::min<int>(n, SortWhiteMoves(n, moves, mate, best, false, nullptr));
    if (m_nSpecialHeuristics & SH_KEYSQUARE) return true;
    if (depth <= 0 || kept == 0) return false;

    // The first white move after which every reply leads on decides.
    // The moves are played as the ordering left them: a move it marked as leaving Black at
    // most one answer keeps the line's forcing marker, which the ordering below reads.
    for (int i = 0; i < kept; ++i) {
        TChessboard local;
        const TChessboard* after = OrderedWhiteMoveOnCopy(*this, moves[i], local);
        if (!after || !EveryReplyLeadsOn(*after, depth)) continue;
        // The answer is read before the scope puts the thread's switch back.
        return top ? info.m_bDLFUSetByOrdering != 0 : true;
    }
    return false;
}

template bool TChessboard::IsThereADirectThreatThatKeepsBlackKingBlocked<true>();
