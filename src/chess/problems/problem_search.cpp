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

namespace {

// Search-thread ids have a place in the parent table from 0 to 32,767.
constexpr int PARENT_THREAD_TABLE_SIZE = 32768;
// Node statistics that could not be recorded for want of memory.
std::atomic<uint64_t> s_nNodesAnalyzedLost{0};

}  // namespace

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

void TProblem::AddSolvedPositionsToGlobReg(TChessboard*)
{
    for (const auto& [board, depth] : m_setSolvedPositions)
        if (board.size() >= 64) m_tempRegister.Insert<true>(depth, board.data(), true);
}

void TSpecialHeuristicsBackup::Save(const TChessboard& board, bool fromReachedPosition)
{
    *this = TSpecialHeuristicsBackup{};
    m_cOrigin = fromReachedPosition ? -1 : 1;
    std::memcpy(m_arBoard, board.m_arBoard, 64);
    m_nHeuristics = board.m_nSpecialHeuristics;
    m_nHeuristicsParams = board.m_nHeuristicsParams;
    if (board.m_pStack) {
        const TThreadInfo& info = board.GetThreadInfo();
        m_bEdgeStrict = info.m_bDontLetKingMove;
        m_bEdgeExceptions = info.m_bDontLetKingMoveAllowExc;
        m_bSurroundedStrict = info.m_bAssertBKSStrict;
        m_cCornerDistance = info.m_chMaxDistFromCorner;
        m_nDLFUCount = info.m_nDLFUCount;
        for (unsigned i = 0; i < 8; ++i) {
            const bool used = i < info.m_nDLFUCount;
            m_arDLFUSquares[i] = used ? info.m_arDLFUListedSquares[i] : 255;
            m_arDLFUOrigins[i] = used ? info.m_arDLFUOrigSquares[i] : 255;
        }
        m_nKeyWhiteFigureSquare = (unsigned char)info.m_cKeyWhiteFigure;
        m_nFFMLevel = info.m_nFFMLevel;
        m_cFFMOtherHeuristics = info.m_chFFMWithOtherHeuristics;
        m_bSkipPassive = info.m_bSkipPassiveWhiteMoves;
    }
    if (const TProblem* problem = board.m_pProblem) {
        m_nKeyLine = problem->m_nKeyLine;
        m_nKeyDiagonal = problem->m_nKeyDiagonal;
        m_bSafeMode = problem->m_bDontAddRepPosToRegister;
        m_shLFQMDepthForPassTwo = problem->m_shLFQMDepthForPassTwo;
    }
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
        problem->m_bDontAddRepPosToRegister = m_bSafeMode;
        problem->m_shLFQMDepthForPassTwo = m_shLFQMDepthForPassTwo;
        const TChessboard* initial = problem->GetChessboard();
        if (initial && std::memcmp(initial->m_arBoard, m_arBoard, 64) != 0) return false;
    }
    board.m_nSpecialHeuristics = m_nHeuristics;
    board.m_nHeuristicsParams = m_nHeuristicsParams;
    if (board.m_pStack) {
        TThreadInfo& info = board.GetThreadInfo();
        info.m_bDontLetKingMove = m_bEdgeStrict;
        info.m_bDontLetKingMoveAllowExc = m_bEdgeExceptions;
        info.m_bAssertBKSStrict = m_bSurroundedStrict;
        info.m_chMaxDistFromCorner = m_cCornerDistance;
        info.m_nDLFUCount = m_nDLFUCount;
        std::memcpy(info.m_arDLFUListedSquares, m_arDLFUSquares, 8);
        std::memcpy(info.m_arDLFUOrigSquares, m_arDLFUOrigins, 8);
        info.m_cKeyWhiteFigure = (signed char)m_nKeyWhiteFigureSquare;
        info.m_nFFMLevel = m_nFFMLevel;
        info.m_chFFMWithOtherHeuristics = m_cFFMOtherHeuristics;
        info.m_bSkipPassiveWhiteMoves = m_bSkipPassive;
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

bool TProblem::RestoreHeuristicsWhenMateFound(TChessboard* board)
{
    if (m_heuristicsWhenMateFound.m_cOrigin == 0) return false;
    m_heuristicsWhenMateFound.Restore(*board);
    return true;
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
    }
}

template bool TProblem::UpdateNodesAnalyzed<0>(uint16_t, const unsigned char*, uint32_t, uint32_t);
template bool TProblem::UpdateNodesAnalyzed<1>(uint16_t, const unsigned char*, uint32_t, uint32_t);
template bool TProblem::UpdateNodesAnalyzed<2>(uint16_t, const unsigned char*, uint32_t, uint32_t);

void TProblem::RegisterNodesAnalyzed(uint16_t, const unsigned char* board, uint32_t heuristics,
                                     uint32_t params, uint64_t nodes)
{
    try {
        TChessboardRegisterItem__<true> key;
        std::memcpy(key.m_arBoard, board, 64);
        std::lock_guard<std::mutex> lock(m_csNodesAnalyzed);
        m_mapNodesAnalyzed[TAggregatedTemporaryChessboardRegister::HeuristicsKey(heuristics, params)][key] = nodes;
    } catch (const std::bad_alloc&) {
        // Not recorded: the position is searched again when it comes back.
        s_nNodesAnalyzedLost.fetch_add(1);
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
            table = new (std::nothrow) int16_t[PARENT_THREAD_TABLE_SIZE];
            if (!table) return;
            std::fill(table, table + PARENT_THREAD_TABLE_SIZE, (int16_t)-1);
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
    move.GetMoveDescription(text, piece, capture);
    m_pfnBlackMoveCallback(move, text, m_nId, m_wsDescription.c_str());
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
    m_setTimeDependentRelaxations.insert({heuristics, params});
    ++m_nRelaxationPasses;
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
