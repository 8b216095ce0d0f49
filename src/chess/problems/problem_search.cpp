// What the problem keeps for the mate search: the sizing of its temporary register and the
// positions it enters there before a search.
#include "chess/problems/problem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "chess/search/threads/thread_info.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"

uint32_t TProblem::TempRegisterBucketCount(uint16_t taskPlies)
{
    if (taskPlies < 15 || g_bSearchProblemsPending.load()) return 16384;
    if (taskPlies <= 22 || g_ulMaxMemPerProblemMBs <= 8192) return 524288;
    return 4194304;
}

void TProblem::AddToSolvedPositions(const TChessboard* board, uint16_t halfMoves)
{
    m_setSolvedPositions.emplace(std::vector<unsigned char>(board->m_arBoard, board->m_arBoard + 64), halfMoves);
}

void TProblem::AddSolvedPositionsToGlobReg(TChessboard* node)
{
    TAggregatedTemporaryChessboardRegister& reg = m_tempRegister;
    TAggregatedTemporaryChessboardRegister& owner = reg.m_pAggregated ? *reg.m_pAggregated : reg;
    // Each position goes in through a scratch copy of the node, so that the register sees the
    // heuristics the search runs under: under heuristics a no-mate that contradicts the mate is
    // kept (and reported when the coherency check is on) instead of being lowered.
    TChessboard scratch = *node;
    for (const auto& [board, depth] : m_setSolvedPositions) {
        if (board.size() < 64) continue;
        // A full register is emptied first; an entry for which no room could be made is
        // skipped (while another emptying runs, the entry goes in anyway). A register not
        // sized yet has no limit.
        const uint32_t limit = reg.m_nMaxElements;
        if (limit != 0 && reg.GetElementsCount() >= limit && owner.EmptySomeDataWhenRegisterFull(false) &&
            reg.GetElementsCount() >= limit)
            continue;
        std::memcpy(scratch.m_arBoard, board.data(), 64);
        reg.Insert<false>(depth, &scratch, true);
    }
}

namespace {

// The heuristic settings the record shares with a thread record, in one list, so that saving
// and restoring cannot miss one: X(record field, thread-record field). The forced-mate pass's
// raise count m_nFFMCustomRelaxations travels with its flag m_bFFMWithOtherHeuristics (see the
// record).
#define TARNWICK_BACKUP_THREAD_FIELDS(X)                     \
    X(m_bEdgeStrict, m_bKeepKingOnEdgeStrict)                     \
    X(m_bEdgeExceptions, m_bKeepKingOnEdgeAlmostStrict)         \
    X(m_bSurroundedStrict, m_bAssertSurroundedParam)               \
    X(m_cCornerDistance, m_cKingNearCornerDistance)              \
    X(m_nDLFUCount, m_nDLFUCount)                            \
    X(m_bDLFUInclPawns, m_bDLFUInclPawns)                    \
    X(m_bDLFUFromRoot, m_bDLFUFromRoot)                      \
    X(m_shEdgeD, m_shEdgeD)              \
    X(m_shEdgeM, m_shEdgeM)        \
    X(m_shSaveQueenRookValue, m_shSaveQueenRookValue)        \
    X(m_bWhiteRookCaptured, m_bWhiteRookCaptured)            \
    X(m_nRelaxEdgeOnCaptures, m_arEdgeParams[RELAX_EDGE_ON_CAPTURES])        \
    X(m_bRelaxEdgeCountPawns, m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS])        \
    X(m_bRelaxEdgeOnAdvancedPawn, m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN]) \
    X(m_bRelaxExtEdgeOnly, m_arEdgeParams[RELAX_EXT_EDGE_ONLY])              \
    X(m_bSkipDeferIfNoBalanceChange, m_arEdgeParams[SKIP_DEFER_IF_NO_BALANCE_CHANGE]) \
    X(m_bAutoDynRelax, m_arEdgeParams[AUTO_DYN_RELAX])                      \
    X(m_bInclCorner, m_bInclCorner)                          \
    X(m_nDontLoseFiguresMode, m_nDontLoseFiguresMode)        \
    X(m_bDontLoseFiguresExtra, m_bDontLoseFiguresExtra)      \
    X(m_bRelaxAllowed, m_bRelaxAllowed)                \
    X(m_bStrictFallbackAllowed, m_bStrictFallbackAllowed)          \
    X(m_bRunPassWithoutHeuristics, m_bPassTwoAllowed) \
    X(m_nDLFUParam, m_nDLFUParam) \
    X(m_bDontLetPromotedStrict, m_bDontLetPromotedStrict)    \
    X(m_nFFMLevel, m_nFFMLevel)                              \
    X(m_nFFMExtraLevels, m_nFFMExtraLevels)                  \
    X(m_nFFMCustomRelaxations, m_nFFMCustomRelaxations)      \
    X(m_nFFMBaseLevel, m_nFFMBaseLevel)                      \
    X(m_nFFMWidth, m_nFFMWidth) \
    X(m_cFFMOtherHeuristics, m_cFFMOtherHeuristics)     \
    X(m_bFFMWithOtherHeuristics, m_bFFMWithOtherHeuristics)                            \
    X(m_bFFMExtraBit, m_bFFMExtraBit)                  \
    X(m_nSavedSHWord, m_nSavedSHWord)    \
    X(m_nRootBlockedBlackFigures, m_nRootBlockedBlackFigures) \
    X(m_cMainDiagonalSquare, m_cMainDiagonalSquare) \
    X(m_cKeyWhiteFigure2, m_cKeyWhiteFigure2)                \
    X(m_nSaveQueenRookParam, m_nSaveQueenRookParam)          \
    X(m_cSafeModeParam, m_cSafeModeParam)                    \
    X(m_bSkipPassive, m_bSkipPassiveWhiteMoves)

}  // namespace

void TSpecialHeuristicsBackup::Save(const TChessboard& board, bool fromReachedPosition)
{
    *this = TSpecialHeuristicsBackup{};
    m_cOrigin = fromReachedPosition ? -1 : 1;
    std::memcpy(m_arBoard, board.m_arBoard, 64);
    m_nHeuristics = board.m_nSpecialHeuristics;
    m_nHeuristicsParams = board.m_nHeuristicsParams;
    if (board.m_pStack) {
        const TThreadInfo& info = board.GetThreadInfo();
#define TARNWICK_SAVE_FIELD(mine, theirs) mine = info.theirs;
        TARNWICK_BACKUP_THREAD_FIELDS(TARNWICK_SAVE_FIELD)
#undef TARNWICK_SAVE_FIELD
        for (unsigned i = 0; i < 8; ++i) {
            const bool used = i < info.m_nDLFUCount;
            m_arDLFUSquares[i] = used ? info.m_arDLFUSquares[i] : 255;
            m_arDLFUOrigins[i] = used ? info.m_arDLFUOrigSquares[i] : 255;
        }
        m_nKeyWhiteFigureSquare = (unsigned char)info.m_cKeyWhiteFigure;
    }
    if (const TProblem* problem = board.m_pProblem) {
        m_nKeyLine = problem->m_nKeyLine;
        m_nKeyDiagonal = problem->m_nKeyDiagonal;
        m_bSafeMode = problem->m_bSafeMode;
        m_shLFQMDepthForPassTwo = problem->m_shLookForQuickerMateDepth;
    }
}

bool TSpecialHeuristicsBackup::operator==(const TSpecialHeuristicsBackup& o) const
{
    using B = TChessboard;
    if (m_nHeuristics != o.m_nHeuristics) return false;
    const uint32_t w = m_nHeuristics;
    if (w & B::SH_KEEPKINGONTHEEDGE) {
        if (m_bEdgeStrict != o.m_bEdgeStrict || m_bEdgeExceptions != o.m_bEdgeExceptions ||
            m_shEdgeD != o.m_shEdgeD || m_shEdgeM != o.m_shEdgeM ||
            m_bInclCorner != o.m_bInclCorner)
            return false;
        // Captured pawns count only where captures relax the rule at all.
        if (m_nRelaxEdgeOnCaptures != 0 && m_bRelaxEdgeCountPawns != o.m_bRelaxEdgeCountPawns) return false;
    }
    if (w & (B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE)) {
        if (m_nRelaxEdgeOnCaptures != o.m_nRelaxEdgeOnCaptures ||
            m_bRelaxEdgeOnAdvancedPawn != o.m_bRelaxEdgeOnAdvancedPawn ||
            m_bRelaxExtEdgeOnly != o.m_bRelaxExtEdgeOnly)
            return false;
    }
    if ((w & B::SH_ASSERTBLACKKINGSURROUNDED) && m_bSurroundedStrict != o.m_bSurroundedStrict) return false;
    if ((w & B::SH_KEEPKINGNEARCORNER) && m_cCornerDistance != o.m_cCornerDistance) return false;
    if ((w & B::SH_DONTLETFIGUREUNBLOCK) &&
        (m_nDLFUCount != o.m_nDLFUCount || m_bDLFUInclPawns != o.m_bDLFUInclPawns))
        return false;
    if ((w & B::SH_SAVEQUEENROOK) &&
        (m_shSaveQueenRookValue != o.m_shSaveQueenRookValue || m_bWhiteRookCaptured != o.m_bWhiteRookCaptured ||
         m_nSaveQueenRookParam != o.m_nSaveQueenRookParam))
        return false;
    if ((w & B::SH_DONTLOSEANYFIGURES) &&
        (m_nDontLoseFiguresMode != o.m_nDontLoseFiguresMode || m_bDontLoseFiguresExtra != o.m_bDontLoseFiguresExtra))
        return false;
    if ((w & B::SH_FINDFORCEDMATE) &&
        (m_nFFMLevel != o.m_nFFMLevel || m_nFFMExtraLevels != o.m_nFFMExtraLevels ||
         m_nFFMCustomRelaxations != o.m_nFFMCustomRelaxations || m_nFFMBaseLevel != o.m_nFFMBaseLevel ||
         m_nFFMWidth != o.m_nFFMWidth ||
         m_cFFMOtherHeuristics != o.m_cFFMOtherHeuristics ||
         m_bFFMWithOtherHeuristics != o.m_bFFMWithOtherHeuristics || m_bFFMExtraBit != o.m_bFFMExtraBit))
        return false;
    return m_bSafeMode == o.m_bSafeMode;
}

bool TSpecialHeuristicsBackup::AreEqual(const TSpecialHeuristicsBackup& other, bool mirrored) const
{
    if (!(*this == other)) return false;
    if (!(m_nHeuristics & TChessboard::SH_KEYWHITEFIGURE)) return true;
    const unsigned char theirs = other.m_nKeyWhiteFigureSquare;
    return m_nKeyWhiteFigureSquare == (mirrored ? (unsigned char)(theirs ^ 7) : theirs);
}

namespace {

// Where the black figure kept on `square` at the root stands on `board`: the moves from the root
// to the board, oldest first, carry it along; a move that ends on it captured it (255).
unsigned char FollowKeptSquare(const TChessboard& board, unsigned char square)
{
    const TChessboard* line[600];
    unsigned n = 0;
    for (const TChessboard* node = &board; node->m_pParent && n < 600; node = node->m_pParent)
        line[n++] = node;
    while (n-- > 0 && square != 255) {
        const TMove& move = line[n]->m_lastMove;
        if (move.from == square) square = move.to;
        else if (move.to == square) square = 255;
    }
    return square;
}

}  // namespace

bool TSpecialHeuristicsBackup::Restore(TChessboard& board) const
{
    if (m_cOrigin == 0) return false;
    TProblem* problem = board.m_pProblem;
    if (problem) {
        problem->m_bSafeMode = m_bSafeMode;
        problem->m_shLookForQuickerMateDepth = m_shLFQMDepthForPassTwo;
        const TChessboard* initial = problem->GetChessboard();
        if (initial && std::memcmp(initial->m_arBoard, m_arBoard, 64) != 0) return false;
    }
    board.m_nSpecialHeuristics = m_nHeuristics;
    board.m_nHeuristicsParams = m_nHeuristicsParams;
    if (board.m_pStack) {
        TThreadInfo& info = board.GetThreadInfo();
#define TARNWICK_RESTORE_FIELD(mine, theirs) info.theirs = mine;
        TARNWICK_BACKUP_THREAD_FIELDS(TARNWICK_RESTORE_FIELD)
#undef TARNWICK_RESTORE_FIELD
        std::memcpy(info.m_arDLFUSquares, m_arDLFUSquares, 8);
        std::memcpy(info.m_arDLFUOrigSquares, m_arDLFUOrigins, 8);
        info.m_cKeyWhiteFigure = (signed char)m_nKeyWhiteFigureSquare;
        if (m_nHeuristics & TChessboard::SH_KEYWHITEFIGURE)
            info.m_bKeyWhiteFigurePinned =
                m_nKeyWhiteFigureSquare < 64 && board.m_arBoard[m_nKeyWhiteFigureSquare] == WR;
    }
    if (problem) {
        problem->m_nKeyLine = m_nKeyLine;
        problem->m_nKeyDiagonal = m_nKeyDiagonal;
    }
    for (unsigned i = 0; i < 8; ++i) board.m_arDLFUSquares[i] = FollowKeptSquare(board, m_arDLFUSquares[i]);
    return true;
}

// True only when the record was applied. A record refused as one of another position leaves
// the board as it came, and a caller told otherwise would take the heuristics for restored:
// a record saved by a search from a position reached on the board (it holds that position's
// squares, which never equal the problem's own) is refused every time, yet the search from
// the next reached position would skip its own choice of heuristics and run under whatever
// word its copy of the shown node carries, with no set-up behind it and, that word not being
// empty, without the pass that needs none.
bool TProblem::RestoreHeuristicsWhenMateFound(TChessboard* board)
{
    if (m_heuristicsWhenMateFound.m_cOrigin == 0) return false;
    return m_heuristicsWhenMateFound.Restore(*board);
}

void TProblem::SetHeuristicsWhenMateFound(TChessboard* board)
{
    std::lock_guard<std::recursive_mutex> lock(g_csSetHeuristicsWhenMateFound);
    const signed char origin = m_bSearchFromReachedPosition ? -1 : 1;
    const TSpecialHeuristicsBackup& kept = m_heuristicsWhenMateFound;
    if (kept.m_cOrigin == 0 || origin > kept.m_cOrigin ||
        (origin == kept.m_cOrigin && std::memcmp(board->m_arBoard, kept.m_arBoard, 64) != 0))
        m_heuristicsWhenMateFound.Save(*board, m_bSearchFromReachedPosition != 0);
}

template <int mode>
bool TProblem::UpdateNodesAnalyzed(uint16_t, const unsigned char* board, uint32_t heuristics,
                                   uint32_t params)
{
    try {
        TChessboardRegisterItem__<true> key;
        std::memcpy(key.m_arBoard, board, 64);
        uint64_t nodes;
        {
            std::lock_guard<std::mutex> lock(m_csNodesAnalyzed);
            auto& positions = m_mapNodesAnalyzed[TAggregatedTemporaryChessboardRegister::HeuristicsKey(heuristics, params)];
            const auto it = positions.find(key);
            if (it == positions.end()) return false;
            nodes = it->second;
        }
        m_nNodesTotal.fetch_add(nodes);
        if constexpr (mode != 0) m_nNodesAnalyzed.fetch_add(nodes);
        return true;
    } catch (const std::bad_alloc&) {
        ReportBadAlloc();
        return false;
    } catch (...) {
        return false;
    }
}

template bool TProblem::UpdateNodesAnalyzed<0>(uint16_t, const unsigned char*, uint32_t, uint32_t);
template bool TProblem::UpdateNodesAnalyzed<1>(uint16_t, const unsigned char*, uint32_t, uint32_t);
template bool TProblem::UpdateNodesAnalyzed<2>(uint16_t, const unsigned char*, uint32_t, uint32_t);

void TProblem::RegisterNodesAnalyzed(uint16_t, const unsigned char* board, uint32_t heuristics,
                                     uint32_t params, uint64_t nodes)
{
    // A position that cost nothing is no credit: it is searched again when it comes back.
    if (nodes == 0) return;
    try {
        TChessboardRegisterItem__<true> key;
        std::memcpy(key.m_arBoard, board, 64);
        std::lock_guard<std::mutex> lock(m_csNodesAnalyzed);
        m_mapNodesAnalyzed[TAggregatedTemporaryChessboardRegister::HeuristicsKey(heuristics, params)][key] = nodes;
    } catch (const std::bad_alloc&) {
        // Not recorded: the position is searched again when it comes back.
        ReportBadAlloc();
    }
}

void TProblem::SetParentThreadOf(int16_t parent, int16_t child)
{
    if (child < 0) return;
    // The table is made once, by the first spawner, and published to the others atomically.
    std::atomic_ref<int16_t*> published(m_pParentThreadOf);
    int16_t* table = published.load(std::memory_order_acquire);
    if (!table) {
        static std::recursive_mutex s_csParentTable;
        std::lock_guard<std::recursive_mutex> lock(s_csParentTable);
        table = published.load(std::memory_order_acquire);
        if (!table) {
            table = new (std::nothrow) int16_t[TProblem::PARENT_THREAD_TABLE_SIZE];
            if (!table) return;
            std::fill(table, table + TProblem::PARENT_THREAD_TABLE_SIZE, (int16_t)-1);
            published.store(table, std::memory_order_release);
        }
    }
    // Read by the spawners of other threads while they stop their children.
    std::atomic_ref<int16_t>(table[child]).store(parent, std::memory_order_relaxed);
}

namespace {

bool SameAnswer(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to && a.PromotionType() == b.PromotionType();
}

}  // namespace

void TProblem::AddBlacksAnswer(const TMove& move, bool byStatistics)
{
    for (TBlacksAnswer& known : m_vecBlacksAnswers) {
        if (!SameAnswer(known.move, move)) continue;
        // A listed answer keeps its place; a statistics mark gives way when the answer is
        // found again by the search itself, never the other way round.
        if (known.byStatistics) known.byStatistics = byStatistics;
        return;
    }
    m_vecBlacksAnswers.push_back({move, byStatistics});
}

void TProblem::InsertBlacksAnswerFirst(const TMove& move)
{
    for (const TBlacksAnswer& known : m_vecBlacksAnswers)
        if (SameAnswer(known.move, move)) return;
    m_vecBlacksAnswers.insert(m_vecBlacksAnswers.begin(), {move, false});
}

void TProblem::ReportBlacksAnswer(const TMove& move, unsigned char piece, bool capture)
{
    AddBlacksAnswer(move, false);
    if (!m_pfnBlackMoveCallback) return;
    char text[16];
    // A pawn that changes file onto an empty square takes en passant.
    const bool enPassant = (piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7);
    move.GetMoveDescription(text, piece, capture || enPassant);
    m_pfnBlackMoveCallback(move, text, m_nId, m_wstrDescription.c_str());
}

bool TProblem::IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(const TMove& move,
                                                                        bool remove)
{
    for (std::size_t i = 0; i < m_vecBlacksAnswers.size(); ++i) {
        if (!SameAnswer(m_vecBlacksAnswers[i].move, move)) continue;
        if (!m_vecBlacksAnswers[i].byStatistics) return false;
        if (remove) m_vecBlacksAnswers.erase(m_vecBlacksAnswers.begin() + (std::ptrdiff_t)i);
        return true;
    }
    return false;
}

void TProblem::AddTimeDependentRelaxation(uint32_t heuristics, uint32_t params)
{
    std::lock_guard<std::recursive_mutex> lock(m_csTimeDependentRelaxations);
    if (m_setTimeDependentRelaxations.insert({heuristics, params}).second) ++m_nRelaxationPasses;
}

bool TProblem::IsInMapZugzwangPositions(const TMove& key) const
{
    return m_pMapZugzwangPositions && m_pMapZugzwangPositions->count(key) != 0;
}

void TProblem::RegisterZugzwangPosition(TChessboard* board, TMove move,
                                        TCustomSetOfSquares<23>& squares)
{
    if (!m_pMapZugzwangPositions) m_pMapZugzwangPositions = new TZugzwangPositions;
    TChessboard local;
    TChessboard* after = board;
    if (!move.IsNull()) {
        after = board->MakeChildCopy(local);
        // The move is made without the marks the root ordering put on it: the move rules read
        // the few-replies mark (it keeps the single-reply mark of the state word), and the
        // stored node is the position the move itself reaches, whatever the ordering noted on
        // the move in this pass.
        TMove made = move;
        made.promotion &= 0x1F;
        after->MakeWhiteMove<0, false, false>(made);
    }
    TMove key = move;
    key.promotion &= 0x1F;
    key.ranking = 0;
    (*m_pMapZugzwangPositions)[key] = {*after, squares};
}

bool TProblem::AreThereZugzwangPositionsAfterFakeMove() const
{
    if (!m_pMapZugzwangPositions) return false;
    for (const auto& entry : *m_pMapZugzwangPositions)
        if (entry.first.IsNull()) return true;
    return false;
}
