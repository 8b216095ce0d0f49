#include "chess/problems/problem.h"

#include <chrono>
#include <cstring>

#include "chess/util/cpu_count.h"
#include "chess/problems/problem_services.h"
#include "chess/search/threads/thread_info.h"

namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


// A board node in the default state with a node stack of its own whose root it is.
TChessboard* NewBoardWithStack()
{
    TChessboard* board = new TChessboard;
    problem_board::InitNode(*board);
    try {
        board->m_pStack = MakeChessboardStack(board).release();
    } catch (...) {
        delete board;
        throw;
    }
    return board;
}

// One solution, multithreaded when there is more than one CPU.
unsigned char NewProblemSolutionMode(uint64_t cpus)
{
    return cpus > 1 ? (SM_ONE_SOLUTION | SM_MULTITHREADED) : SM_ONE_SOLUTION;
}

// Makes the board the root of its node stack (the thread's root and the search root).
void SetStackRoot(TChessboard* board)
{
    if (!board->m_pStack) return;
    board->m_pStack->m_threadInfo.m_pThreadRootBoard = board;
    board->m_pStack->m_threadInfo.m_pSearchRootBoard = board;
}


}  // namespace

TProblem::TProblem(TChessboard* board)
{
    m_pChessboard = board;
    m_tempRegister.m_pProblem = this;
    __CreateOwnBoard();
    m_nHalfMoves = m_nOrigHalfMoves = 3;
    m_pChessboard->m_pProblem = this;
    m_pChessboard->m_nPliesLeft = m_pChessboard->m_nTaskPlies = 5;
    SetStackRoot(m_pChessboard);
    m_pCurrentChessboard = m_pChessboard;
    // Settings that the program's options give every new problem.
    m_bSafeMode = !g_bOptionAddRepPosToRegister;
    m_nSchedulerLevels = SchedulerLevelsInRange(g_nOptionSchedulerLevels);
    m_bCustomScheduler = g_bOptionCustomScheduler;
    m_nSortIndicationsFromVariants = g_bOptionUseMainVariantAsSortIndications ? 1 : 0;
    m_nSolutionDetailsMoves = g_nSolutionDetailsMoves;
    m_pMapZugzwangPositions = new TZugzwangPositions;
    m_nStartTimeMs = NowMs();
}

// Thread fields and solution mode by the CPU count; a board of its own unless one is given.
// The own board is a plain node even for a multithreaded problem: a run builds its key-move
// pool over it for the length of the run (Solve), and the record frees its board through a
// plain node pointer, which a derived node could not be freed through.
void TProblem::__CreateOwnBoard()
{
    uint64_t cpus = GetCPUs(false, true);
    bool multithreaded = cpus > 1;
    m_nThreads = multithreaded ? static_cast<unsigned char>(cpus > 255 ? 255 : cpus) : 1;
    // 0, not the count just set: the field keeps the count that a forced thread count replaced,
    // which the splits read through GetOrigNumOfThreads as their cap, and 0 tells them that no
    // count was forced (the key-move pool is made anew for every run, so the problem keeps the
    // count for it).
    m_nOrigThreads = 0;
    m_nSolutionMode = NewProblemSolutionMode(cpus);
    m_nMultithreadingLevels = g_nOptionMultithreadingLevels;
    m_nThreadsCompleted = 0;
    if (!m_pChessboard) m_pChessboard = NewBoardWithStack();
    if (m_pChessboard != g_pChessboardForLazyBoardCreation) m_pOwnStack = m_pChessboard->m_pStack;
}

TProblem::TProblem(const char* fen, uint16_t fullMoves) : TProblem(static_cast<TChessboard*>(nullptr))
{
    InitByFENAndStipulation(fen, fullMoves);
    m_nOrigHalfMoves = 255;
    m_tempRegister.SetBucketCount(16384);
}

void TProblem::InitByFENAndStipulation(const char* fen, uint16_t fullMoves)
{
    uint16_t plies = static_cast<uint16_t>(2 * fullMoves - 1);
    m_nHalfMoves = plies;
    m_bRunStarted = 0;
    m_nSolutionMode = SM_ALL_SOLUTIONS | SM_MULTITHREADED | SM_KEEP;
    m_pChessboard->m_nPliesLeft = m_pChessboard->m_nTaskPlies = plies;
    SetStackRoot(m_pChessboard);
    // A placement that the rebuild refuses leaves the board as it was; a valid one starts
    // without heuristics.
    m_pChessboard->FromFEN(fen ? fen : "", nullptr, nullptr, false);
    m_pChessboard->FillKingInfo<false, true>(true);
}

TProblem::TProblem(const TProblem& source, TChessboard* board)
{
    m_nStartTimeMs = NowMs();
    m_tempRegister.m_pProblem = this;
    // Fields the copy does not take start as a new problem's do.
    m_nSolutionMode = NewProblemSolutionMode(GetCPUs(false, true));
    m_nSolutionDetailsMoves = g_nSolutionDetailsMoves;
    CopyFieldsFrom(source, board);
}

void TProblem::CopyFieldsFrom(const TProblem& s, TChessboard* board)
{
    m_nType = s.m_nType;
    m_nId = s.m_nId;
    m_nHalfMoves = s.m_nHalfMoves;
    m_nOrigHalfMoves = s.m_nOrigHalfMoves;
    m_nThreads = s.m_nThreads;
    m_nMultithreadingLevels = s.m_nMultithreadingLevels;
    m_nOrigThreads = s.m_nOrigThreads;
    m_nThreadsCompleted = s.m_nThreadsCompleted.load();
    m_answer = s.m_answer;
    m_expectedSortWhiteMoves = s.m_expectedSortWhiteMoves;
    m_bMirrored = s.m_bMirrored;
    m_nOptions = s.m_nOptions;
    m_nOptThreads = s.m_nOptThreads;
    m_nOptMultithreadingLevels = s.m_nOptMultithreadingLevels;
    m_shOptSchedulerLevels = s.m_nSchedulerLevels;
    m_nOptLichessLevels = s.m_nOptLichessLevels;
    m_nOptGlobRegMB = s.m_nOptGlobRegMB;
    m_bStopRelaxHeuristicsOnFirstSolution = s.m_bStopRelaxHeuristicsOnFirstSolution;
    m_nRequestedThreads = s.m_nRequestedThreads;
    m_bStopRelaxingHeuristics = s.m_bStopRelaxingHeuristics.load();
    m_mapBlacksAnswerNodes = s.m_mapBlacksAnswerNodes;
    m_nGuiCheckDepth = s.m_nGuiCheckDepth;
    m_solutions = s.m_solutions;
    m_setSolvedPositions = s.m_setSolvedPositions;
    m_setForcingBoards = s.m_setForcingBoards;
    m_mapHardcodedHeuristics = s.m_mapHardcodedHeuristics;
    m_setRequires = s.m_setRequires;
    m_setAllSolutionsRequires = s.m_setAllSolutionsRequires;
    m_nDisableScheduler = s.m_nDisableScheduler.load();
    m_pSolutionSlot = s.m_pSolutionSlot;
    m_nKeyMovesSearched = s.m_nKeyMovesSearched.load();
    m_nRelaxationPasses = s.m_nRelaxationPasses.load();
    m_bSearchStartFlag = s.m_bSearchStartFlag;
    m_nProgress = s.m_nProgress.load();
    m_setTimeDependentRelaxations = s.m_setTimeDependentRelaxations;
    m_bStopRequested = s.m_bStopRequested.load();
    m_bRunStarted = s.m_bRunStarted.load();
    m_bRunFlag = s.m_bRunFlag;
    m_nStopLevel = s.m_nStopLevel.load();
    m_shStopThread = s.m_shStopThread.load();
    m_nRequestDepth = s.m_nRequestDepth;
    m_nKeyLine = s.m_nKeyLine;
    m_nKeyDiagonal = s.m_nKeyDiagonal;
    m_nRunResult = s.m_nRunResult;
    std::memcpy(m_arHeuristicBytes, s.m_arHeuristicBytes, sizeof m_arHeuristicBytes);
    m_bSafeMode = s.m_bSafeMode.load();
    m_nSchedulerLevels = s.m_nSchedulerLevels;
    m_bCustomScheduler = s.m_bCustomScheduler;
    m_bBestDefenceFlag = s.m_bBestDefenceFlag;
    m_bAuxMate = s.m_bAuxMate;
    m_bSearchFromReachedPosition = s.m_bSearchFromReachedPosition;
    m_heuristicsWhenMateFound = s.m_heuristicsWhenMateFound;
    m_nRequiredHeuristics = s.m_nRequiredHeuristics;
    m_nSortIndicationsFromVariants = s.m_nSortIndicationsFromVariants;
    m_seaSnakeTurnBackMaps = s.m_seaSnakeTurnBackMaps;
    m_seaSnakeOnlyAfter = s.m_seaSnakeOnlyAfter;
    m_seaSnakeSecondMoves = s.m_seaSnakeSecondMoves;
    m_seaSnakeAvailableSquares = s.m_seaSnakeAvailableSquares;
    delete m_pMapZugzwangPositions;
    m_pMapZugzwangPositions =
        s.m_pMapZugzwangPositions ? new TZugzwangPositions(*s.m_pMapZugzwangPositions) : nullptr;
    m_setKeywords = s.m_setKeywords;
    m_sortIndications = s.m_sortIndications;
    m_sortIndications2 = s.m_sortIndications2;
    std::memcpy(m_arSortSquares, s.m_arSortSquares, sizeof m_arSortSquares);
    std::memcpy(m_arSortSquareValues, s.m_arSortSquareValues, sizeof m_arSortSquareValues);
    m_nSortSquare = s.m_nSortSquare;
    m_nRelaxTime = s.m_nRelaxTime;
    m_nRelaxTime2 = s.m_nRelaxTime2;
    std::memcpy(m_arRelaxationCounts, s.m_arRelaxationCounts, sizeof m_arRelaxationCounts);
    m_pfnPartialSolutionCallback = s.m_pfnPartialSolutionCallback;
    m_pfnHeuristicsDialogCallback = s.m_pfnHeuristicsDialogCallback;
    m_pfnBoardChangedCallback = s.m_pfnBoardChangedCallback;
    // The castling and en-passant data of the position go with it: a copy is made to search
    // the source's position, and with a new problem's values it would search another one, in
    // which kings that count as moved (a generated position's) may castle and a pawn that has
    // just made its double step (kept through a shift of the position) cannot be taken en
    // passant.
    m_nMovedPieces = s.m_nMovedPieces;
    std::memcpy(m_arMovedPieces, s.m_arMovedPieces, sizeof m_arMovedPieces);
    m_nEnPassantSquare = s.m_nEnPassantSquare;

    // The copy gets a plain board of its own (a copy of the source's node and its stack).
    if (board) {
        // The given board becomes the copy's own, with its node stack.
        m_pChessboard = board;
        if (board != g_pChessboardForLazyBoardCreation) m_pOwnStack = board->m_pStack;
    } else {
        const TChessboard* src = s.GetChessboard();
        m_pChessboard = new TChessboard(*src);
        try {
            m_pChessboard->m_pStack = src->m_pStack ? src->m_pStack->Copy(m_pChessboard)
                                                    : MakeChessboardStack(m_pChessboard).release();
            m_pOwnStack = m_pChessboard->m_pStack;
        } catch (...) {
            delete m_pChessboard;
            m_pChessboard = nullptr;
            throw;
        }
    }
    m_pChessboard->m_pProblem = this;
    m_pChessboard->m_pParent = nullptr;
    SetStackRoot(m_pChessboard);
    m_pCurrentChessboard = m_pChessboard;
    m_pMovesLogFile = nullptr;
    m_nNodesTotal = 0;
    m_nLeavesVisited = 0;
    m_nNodesAnalyzed = 0;
    m_tempRegister.SetBucketCount(TempRegisterBucketCount(GetChessboard()->m_nTaskPlies));
    m_csStop = 0;
}

TProblem::~TProblem()
{
    // An answer that arrives later must not find this problem.
    LeaveLichessWaitingList(this);
    __FreeOwnBoard();
    if (m_pMovesLogFile) std::fclose(m_pMovesLogFile);
    delete m_pMapZugzwangPositions;
    delete[] m_pParentThreadOf;
}

void TProblem::__FreeOwnBoard()
{
    if (HasOwnBoard() && !g_bClosingApp.load()) {
        TChessboard* expected = m_pChessboard;
        g_pCurrentChessboard.compare_exchange_strong(expected, nullptr);
        delete m_pOwnStack;
        delete m_pChessboard;
    }
    m_pOwnStack = nullptr;
    m_pChessboard = m_pCurrentChessboard = nullptr;
}

void TProblem::__BindPlaceholder() const
{
    TChessboard* board = m_pChessboard;
    std::memcpy(board->m_arBoard, m_arSavedPosition, 64);
    board->m_pProblem = const_cast<TProblem*>(this);
    board->m_nPliesLeft = board->m_nTaskPlies = m_nHalfMoves;
    const_cast<TProblem*>(this)->m_pCurrentChessboard = board;
}

TChessboard* TProblem::GetChessboard() const
{
    if (m_pChessboard && m_pChessboard == g_pChessboardForLazyBoardCreation) __BindPlaceholder();
    return m_pChessboard;
}

TChessboard* TProblem::GetCurrentChessboard()
{
    if (m_pCurrentChessboard && m_pCurrentChessboard == g_pChessboardForLazyBoardCreation &&
        m_pChessboard == m_pCurrentChessboard && m_pChessboard->m_pProblem != this)
        __BindPlaceholder();
    return m_pCurrentChessboard;
}

void TProblem::SavePositionForLazyBoardCreation()
{
    std::memcpy(m_arSavedPosition, m_pChessboard->m_arBoard, 64);
}

bool TProblem::LazyChessboardCreation()
{
    TChessboard* placeholder = g_pChessboardForLazyBoardCreation;
    if (HasOwnBoard()) {
        TChessboard* expected = placeholder;
        if (placeholder) g_pCurrentChessboard.compare_exchange_strong(expected, m_pChessboard);
        return false;
    }
    // The own board is set up whole before the problem names it: another thread that reads
    // the problem meanwhile meets the placeholder or the finished board, never a missing one.
    TChessboard* board = NewBoardWithStack();
    board->m_pProblem = this;
    board->m_nPliesLeft = board->m_nTaskPlies = m_nHalfMoves;
    SetStackRoot(board);
    std::memcpy(board->m_arBoard, m_arSavedPosition, 64);
    m_pChessboard = m_pCurrentChessboard = board;
    __CreateOwnBoard();
    // The moves of a "Moves:" section are made again; the move makers need the kings' squares.
    if (!m_vecMovesFromFile.empty()) {
        problem_board::FillKingInfo(*m_pChessboard, false);
        __PlayMovesFromFile();
    }
    TChessboard* expected = placeholder;
    if (placeholder) g_pCurrentChessboard.compare_exchange_strong(expected, m_pChessboard);
    return true;
}

TChessboard* TProblem::CreateChessboard(const char* text)
{
    TChessboard* board = NewBoardWithStack();
    SetStackRoot(board);
    try {
        board->FromString(text ? text : "", false);
    } catch (...) {
        delete board->m_pStack;
        delete board;
        throw;
    }
    return board;
}

void TProblem::SetKings()
{
    m_pChessboard->m_arBoard[4] = WK;
    m_pChessboard->m_arBoard[60] = BK;
}

void TProblem::AddMove(int fullMoves)
{
    int h = m_nHalfMoves + 2 * fullMoves;
    if (h < 1) h = 1;
    if (h > 599) h = 599;
    m_nHalfMoves = m_nOrigHalfMoves = static_cast<uint16_t>(h);
    if (m_pChessboard) m_pChessboard->m_nPliesLeft = m_pChessboard->m_nTaskPlies = m_nHalfMoves;
}

void TProblem::IncThreadsCompleted()
{
    std::lock_guard<std::recursive_mutex> lock(g_csIncThreadsCompleted);
    ++m_nThreadsCompleted;
}

bool TProblem::GetDisableScheduler(const TChessboard* board) const
{
    if (m_nDisableScheduler == 0) return false;
    if (m_nDisableScheduler == 1) return true;
    if (board->m_byMode == 2) return true;
    // Otherwise the scheduler runs only while the thread may relax heuristics or run its pass
    // without heuristics.
    if (!board->m_pStack) return true;
    const auto& info = board->m_pStack->m_threadInfo;
    return !(info.m_bRelaxAllowed || info.m_bPassTwoAllowed);
}
