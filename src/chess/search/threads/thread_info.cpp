#include "chess/search/threads/thread_info.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SLOT_ARRAYS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLOT_ARRAYS_POISONED 1
#endif
#endif
#ifdef SLOT_ARRAYS_POISONED
#include <sanitizer/asan_interface.h>
#endif

#include <unistd.h>

namespace {

uint64_t SteadyMs()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Under the address sanitizer a kept array is poisoned, so that a node of a freed stack still
// counts as freed memory.
#ifdef SLOT_ARRAYS_POISONED
void PoisonSlots(void* slots, std::size_t bytes) { __asan_poison_memory_region(slots, bytes); }
void UnpoisonSlots(void* slots, std::size_t bytes) { __asan_unpoison_memory_region(slots, bytes); }
#else
void PoisonSlots(void*, std::size_t) {}
void UnpoisonSlots(void*, std::size_t) {}
#endif

// The slot arrays of stacks gone, kept for the next stacks: a solve on several threads makes a
// stack per worker, and memory fresh from the system costs a page fault for every page the
// copy of the slots touches. At most KEPT arrays wait; more go back to the allocator.
class TSlotArrays {
public:
    static constexpr std::size_t KEPT = 64;
    static constexpr std::size_t BYTES = TChessboard::TChessboardStack::SLOTS * sizeof(TChessboard);

    TSlotArrays() { m_free.reserve(KEPT); }

    // A kept array, else a new one (zero-filled when `zeroed`); null when memory runs out.
    TChessboard* Take(bool zeroed)
    {
        void* slots = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                slots = m_free.back();
                m_free.pop_back();
            }
        }
        if (!slots) return static_cast<TChessboard*>(zeroed ? std::calloc(1, BYTES) : std::malloc(BYTES));
        UnpoisonSlots(slots, BYTES);
        if (zeroed) std::memset(slots, 0, BYTES);
        return static_cast<TChessboard*>(slots);
    }

    std::size_t Kept()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_free.size();
    }

    void Give(TChessboard* slots)
    {
        if (!slots) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_free.size() < KEPT) {
                PoisonSlots(slots, BYTES);
                m_free.push_back(slots);
                return;
            }
        }
        std::free(slots);
    }

private:
    std::mutex m_mutex;
    std::vector<void*> m_free;
};

// Never destroyed, so that stacks freed during the program's exit still find it.
TSlotArrays& SlotArrays()
{
    static TSlotArrays* arrays = new TSlotArrays;
    return *arrays;
}

}  // namespace

// Gives the fields that only the constructors set their values; everything else starts zeroed.
void TChessboard::TThreadInfo::__SetConstructorValues()
{
    std::memset(static_cast<TThreadInfoState*>(this), 0, sizeof(TThreadInfoState));
    m_zugzwangRecord.m_arQueenSquares[0] = 255;
    m_zugzwangRecord.m_arQueenSquares[3] = 255;
    m_bQueenCheckFlag = 0;
    ClearSeaSnakeRecords();
}

void TChessboard::TThreadInfo::ClearSeaSnakeRecords()
{
    m_seaSnakeInfo = TSeaSnakeInfo::None();
    m_seaSnakeInfoEx = TSeaSnakeInfoEx::None();
    for (auto* set : {&m_seaSnakeMatingPieces, &m_seaSnakeRecordedWhitePawns, &m_seaSnakePawnMateSquares,
                      &m_seaSnakeBishopBlockingPawns, &m_seaSnakeFreeBlackPieces, &m_seaSnakeReleasedPawns})
        set->Clear();
    m_seaSnakeDoomedFigures.Clear();
    m_bSeaSnakeEnabled = true;
    m_bSeaSnakeInfoGiven = false;
    m_bSeaSnakeCompletionFailed = false;
    m_bSeaSnakeLikePosition = false;
    m_bPendulumCanCheck = false;
    m_cSeaSnakeTurnBackMode = 0;
}

TChessboard::TThreadInfo::TThreadInfo()
{
    __SetConstructorValues();
    Init<false>(false);
}

TChessboard::TThreadInfo::TThreadInfo(const TThreadInfo& other)
{
    __SetConstructorValues();
    __CopyFrom(other);
}

TChessboard::TThreadInfo& TChessboard::TThreadInfo::operator=(const TThreadInfo& other)
{
    if (this != &other) {
        // The destination keeps its own moves log: the backup that is assigned back must not
        // take over or drop a file this record still writes to.
        std::FILE* ownLog = m_pMovesLog;
        uint8_t ownLogOwner = m_bMovesLogOwner;
        int32_t ownLogThread = m_nMovesLogThreadId;
        __CopyFrom(other);
        m_pMovesLog = ownLog;
        m_bMovesLogOwner = ownLogOwner;
        m_nMovesLogThreadId = ownLogThread;
    }
    return *this;
}

void CopyThreadInfoState(TThreadInfoState& to, const TThreadInfoState& from)
{
    constexpr std::size_t first = offsetof(TThreadInfoState, m_nSchedulerState);
    constexpr std::size_t last = offsetof(TThreadInfoState, m_bExtraThreadTaken);
    static_assert(last - first + 1 == 8, "the bytes other threads write stand together");
    auto* dst = reinterpret_cast<unsigned char*>(&to);
    const auto* src = reinterpret_cast<const unsigned char*>(&from);
    std::memcpy(dst, src, first);
    for (std::size_t i = first; i <= last; ++i)
        std::atomic_ref<unsigned char>(dst[i]).store(
            std::atomic_ref<unsigned char>(const_cast<unsigned char&>(src[i])).load(std::memory_order_relaxed),
            std::memory_order_relaxed);
    std::memcpy(dst + last + 1, src + last + 1, sizeof(TThreadInfoState) - last - 1);
}

void TChessboard::TThreadInfo::__CopyFrom(const TThreadInfo& other)
{
    m_solutionMoves = other.m_solutionMoves;
    m_bSolutionMovesFlag = other.m_bSolutionMovesFlag;
    {
        // A scheduler of the source's thread may erase its entry meanwhile (under the lock);
        // the destination's own map is locked too, for a record assigned back while in use.
        std::scoped_lock maps(other.m_csThreadInfo, m_csThreadInfo);
        m_mapSchedulers = other.m_mapSchedulers;
    }
    m_seaSnakeKingPath = other.m_seaSnakeKingPath;
    CopyThreadInfoState(*this, other);
    for (TMove*& list : m_arMoveList) list = nullptr;
    m_bMovesLogOwner = 0;
}

std::atomic<TThreadInfo*> g_pLastProgressCallbackThreadInfo{nullptr};
std::atomic<unsigned char> g_mtxLastProgressCallbackThreadInfo{0};

namespace {

void LockLastProgress()
{
    while (g_mtxLastProgressCallbackThreadInfo.exchange(1, std::memory_order_acquire))
        std::this_thread::yield();
}

void UnlockLastProgress()
{
    g_mtxLastProgressCallbackThreadInfo.store(0, std::memory_order_release);
}

}  // namespace

void SetLastProgressCallbackThreadInfo(TThreadInfo* info)
{
    LockLastProgress();
    g_pLastProgressCallbackThreadInfo.exchange(info);
    UnlockLastProgress();
}

TChessboard::TThreadInfo::~TThreadInfo()
{
    if (g_pLastProgressCallbackThreadInfo.load() == this) {
        LockLastProgress();
        TThreadInfo* expected = this;
        g_pLastProgressCallbackThreadInfo.compare_exchange_strong(expected, nullptr);
        UnlockLastProgress();
    }
    if (m_pMovesLog && m_bMovesLogOwner && m_shScheduledDepth == 0) std::fclose(m_pMovesLog);
    m_pMovesLog = nullptr;
}

template <bool bKeepRootAnalysis>
void TChessboard::TThreadInfo::Init(bool bKeepRoots)
{
    if (!bKeepRoots) {
        m_pThreadRootBoard = nullptr;
        m_pSearchRootBoard = nullptr;
    }
    // The moves log keeps its handle: its opener closes it when the record goes, and clearing
    // the handle here would leave an open file behind.
    m_shThreadId = 0;
    m_nThreadsPerLevel = 1;
    m_bLastResultOnLastSquare = 0;

    m_shBlockBlackPawnsLevel = -1;
    m_nDLFUParam = 1;
    // An empty blocked-figure list: every slot 255, as the list keeps the slots it does not
    // use (a fresh record's 0 would name a1 to the readers of all eight slots).
    m_nDLFUCount = 0;
    std::memset(m_arDLFUSquares, 255, sizeof(m_arDLFUSquares));
    std::memset(m_arDLFUOrigSquares, 255, sizeof(m_arDLFUOrigSquares));
    m_bDLFURelaxed = 0;
    m_bDLFUFlag = 1;
    m_bKeySquareSet = 0;
    std::memset(m_arKeySquareFlags, 0, sizeof(m_arKeySquareFlags));
    std::memset(m_arMiniatureFlags, 0, sizeof(m_arMiniatureFlags));
    m_bDLFUApplied = 0;
    m_chDLFUIndexUnderTest = -1;
    m_setBlockedSquares.Clear();
    m_cKingBlockedBishop = 255;
    m_bBlockedSecondPass = 0;
    m_bRootBlockedAnalysis = 0;
    m_nDLFUMinorFigures = 0;
    m_cSafeModeParam = -1;
    m_bMiniature = 0;
    m_cEdgeParam = 255;
    m_bKeepKingOnEdgeStrict = 1;
    m_bKeepKingOnEdgeAlmostStrict = 0;
    m_cAlmostStrictSquare = 255;
    m_shAlmostStrictPly = 0;
    m_bExtEdgeStrict = 0;
    m_bAssertSurroundedParam = 0;
    m_cKingNearCornerDistance = 0;
    m_bSkipPassiveWhiteMoves = 0;
    m_cKeyWhiteFigure = -1;
    m_cKeyWhiteFigure2 = 255;
    m_cKeyWhiteFigureSort = 255;
    m_bKeyWhiteFigurePinned = 0;
    m_bKeyWhiteFigureTestRunning = 0;
    m_bRelaxed = 0;
    m_bRelaxed2 = 0;
    m_nFreeAroundBlackKing = 0;
    m_shHowManyAnswersDepth = 1;
    m_shQuickerMateDoubtfulDepth = 0;
    m_bPromotedQueenTrigger = 0;
    m_bDefaultHeuristicsFound = 0;
    m_bAdditionalDLFUActive = 0;

    m_nDoubtfulNesting = 0;
    m_nQuickerMateNesting = 0;
    m_pQuickerMateRoot = nullptr;
    m_shQuickerMateStartPly = 0;
    m_shQuickerMateFound = 0;
    m_bLFQMLoneFigureRule = 0;
    m_bQuickerMateShorter = 0;
    m_shQuickerMateDepth = 0;
    m_nQuickerMateDoubtfulNesting = 0;
    m_pQuickerMateDoubtfulRoot = nullptr;
    m_nSortWhiteMovesNesting = 0;
    m_nSortBlackMovesNesting = 0;
    m_pSortBlackMovesOuterBoard = nullptr;
    m_nTopLevelOrderingNesting = 0;
    m_bWhiteOrderingByAnswers = 0;
    m_bSortIndicationsOff = 0;

    m_nSchedulerCuts = 0;
    m_cLastZugzwangSquare = -1;
    m_shLastZugzwangPly = 0;
    m_chZugzwangLonePawn = 0;
    m_moveZugzwangReturn = TMove{0, 0, 0, 0};
    m_shSaveQueenRookValue = 0;
    m_bWhiteRookCaptured = 0;
    m_shEdgeD = 0;
    m_shEdgeM = 0;
    m_bPawnOnlyException = 0;
    static constexpr uint8_t kEdgeParams[EDGE_PARAMS] = {0, 0, 1, 0, 1, 1};
    std::memcpy(m_arEdgeParams, kEdgeParams, sizeof(kEdgeParams));
    m_bInclCorner = 0;
    m_nDontLoseFiguresMode = 0;
    m_bDontLoseFiguresExtra = 0;
    m_bCaptureKnightParam = 0;
    m_bCaptureKnightDoubtful = 0;
    m_shCaptureKnightPlyBase = 0;
    m_shCaptureKnightDepth = 0;

    ResetSearchTables();
    for (TMove*& list : m_arMoveList) list = nullptr;

    m_bRelaxAllowed = 1;
    m_bStrictFallbackAllowed = 1;
    m_nStrictFallbackNesting = 0;
    m_bPassTwoAllowed = 1;
    m_shScheduledDepth = 0;
    m_pParentThreadInfo = nullptr;
    m_pParentBoards = nullptr;
    m_bScheduledCopy = 0;
    m_bScheduledCopy2 = 1;
    m_bWhiteMovesFlag = 0;
    m_nSchedulerState = 0;
    m_nRelaxationPass = 0;
    m_bPrepared = 0;
    static constexpr unsigned char kSqmTargets[4] = {255, 0, 0, 0};
    std::memcpy(m_arSingleQueenMateTargets, kSqmTargets, sizeof(kSqmTargets));
    m_cSingleQueenMateState = -1;
    m_cMainDiagonalSquare = 255;
    m_bDLFUEff = 0;
    m_bDLFUEffRead = 0;
    m_bDLFUInclPawns = 0;
    m_bDLFUFromRoot = 1;
    m_shDLFUDynamicStartPlies = 0;
    m_nDroppedDLFUMajors = 0;
    m_nDLFUCountBeforeShrink = 0;
    m_bMayShrinkDLFU = 0;
    m_bDLFUSetByOrdering = 0;
    m_nDLFUApplyCount = 0;
    m_bDLFUSuspended = 0;
    m_bSwapDLFUWithKeyWhiteFigure = 0;
    m_setDLFUReleasedWithAssertBKS.Clear();
    m_bRelaxOnCapture = 0;
    m_bRelaxEdge = 0;
    m_bRelaxEdgeNearKings = 0;
    m_bNoQueenPromotionRelax = 0;
    m_bSingleQueenMateBlocked1 = 0;
    m_bSingleQueenMateBlocked2 = 0;
    m_chKeySquare = 255;
    m_nSingleQueenMateMode = 0;
    m_bDontLetPromotedStrict = 0;
    m_bFFMExtraBit = 0;
    m_nSavedSHWord = 0;
    m_nFFMBaseLevel = 2;
    m_nFFMExtraLevels = 0;
    m_nFFMCustomRelaxations = 0;
    m_nRelaxationSteps = 0;
    m_bStrictEdgeWithFlight = 0;
    m_bEdgeHeuristicSuitable = 0;
    m_bRelaxDLPQMFirst = 0;
    m_bStrictEdgeNotMaintainable = 0;
    m_setZugzwangTriangles.Clear();
    m_setSeaSnakeUndefendedUnmovable.Clear();
    m_chMaintainTestMode = 0;
    m_bMaintainableAtLongerDepth = 0;
    m_nAllowExcTestNesting = 0;
    m_nFFMLevel = 2;
    m_bFFMPartiallyWithOther = 0;
    m_keyMoveFFM = TMove{0, 0, 0, 0};
    m_nFFMWidth = 1;
    m_cFFMOtherHeuristics = -1;
    m_bPromotedQueenParam = 0;
    m_nOriginalSHWord = 0;
    m_bTopLevelSorted = 0;
    m_bNoExtraChecks = 0;
    m_bRegisterRootSet = 0;
    m_bPositionTypeFlag = 0;
    m_nHandOverMode = 0;
    m_bExtraThreadAllowed = m_bExtraThreadTaken = 0;
    m_arPositionTypeFlags[0] = m_arPositionTypeFlags[1] = 0;
    m_pfnQuickerCaptureTest = nullptr;
    m_cQuickerCaptureSquare = 255;
    m_shQuickerCaptureDepth = 0;

    m_bLogMoves = 1;
    m_nStopReason = 0;
    m_ulCheckTimeMs = SteadyMs();
    m_bCountedAsMainThread = 0;
    std::atomic_ref<uint8_t>(m_bLeftMainThreads).exchange(0);
    m_bHeuristicsChecked2 = 0;
    m_shUnwindDepth = -1;
    m_cUnwindCode = -2;
    m_nLeftForNextMoveDepth = 0;

    // Every search starts without a sea snake, the mate search from a reached position too:
    // the squares held here belong to the position the last search set up, for that search
    // another position (the solve's root, or an earlier reached position), and the heuristics
    // it restores carry no squares of their own. Its set-up finds a sea snake again on its
    // own position; under restored heuristics the move generation, finding no squares, gives
    // the heuristic up and tries every move, where old squares would steer White's king by
    // another position's pendulum. A zigzagging pendulum's area is read only with its flag
    // and stays; the user's squares come after this from the heuristics dialog.
    {
        const TCustomSetOfSquares<23> area = m_seaSnakeInfo.m_pendulumArea;
        m_seaSnakeInfo = TSeaSnakeInfo::None();
        m_seaSnakeInfo.m_pendulumArea = area;
    }
    m_bSeaSnakeInfoGiven = false;
    m_bSeaSnakeCompletionFailed = false;
    m_bSeaSnakeLikePosition = false;
    m_bPendulumCanCheck = false;
    m_cSeaSnakeTurnBackMode = 0;

    if constexpr (!bKeepRootAnalysis) {
        m_keyMove.from = m_keyMove.to = m_keyMove.promotion = 0;
        for (signed char& count : m_arBlockedBlackFigures) count = -1;
        m_cPromotedQueenParam = 255;
        std::memset(m_arPositionTypeResults, 0, sizeof(m_arPositionTypeResults));
        m_nBlockedSquaresExtra = 0;
        m_bAlmostStrictStartChanged = 0;
        m_nRootUnblockedBlackFigures = 0;
        m_nRootBlockedBlackFigures = 0;
        m_nRootMovableBlackPieces = 0;
        // The root's material goes with the rest of its analysis: a search whose root the
        // set-up does not analyse (fewer than six plies, a brute-force pass) would otherwise
        // judge the black king's steps by the material of a position analysed before.
        m_nRootBlackMajors = 0;
        m_nRootWhiteMajors = 0;
        m_nRootWhiteMinors = 0;
        m_nBlockedWhiteFigures = 0;
        // The user's choice of the sea snake holds for one solve; the mate search from a
        // reached position keeps it with the root analysis.
        m_bSeaSnakeEnabled = true;
        m_chBlackPawnDuoFile = 255;
        m_chStalemateSquarePiece = 0;
        m_nStalemateDLFUCount = 0;
    }
}

template void TChessboard::TThreadInfo::Init<false>(bool);
template void TChessboard::TThreadInfo::Init<true>(bool);

void TChessboard::TThreadInfo::ResetSearchTables()
{
    std::memset(m_arCurMoveIndex, 255, sizeof(m_arCurMoveIndex));
    std::memset(m_arCurMoveIndex2, 255, sizeof(m_arCurMoveIndex2));
    std::memset(m_arMoveCount, 0, sizeof(m_arMoveCount));
}

TChessboard::TChessboardStack::TChessboardStack(TChessboard* root)
{
    m_threadInfo.m_pSearchRootBoard = root;
    m_pBoards = SlotArrays().Take(true);
    if (!m_pBoards) throw std::runtime_error("Cannot allocate memory");
}

TChessboard::TChessboardStack::TChessboardStack(TChessboard* root, TUnfilledSlots)
{
    m_threadInfo.m_pSearchRootBoard = root;
    m_pBoards = SlotArrays().Take(false);
    if (!m_pBoards) throw std::runtime_error("Cannot allocate memory");
}

TChessboard::TChessboardStack::~TChessboardStack() { SlotArrays().Give(m_pBoards); }

TChessboard::TChessboardStack* TChessboard::TChessboardStack::Copy(TChessboard* newRoot) const
{
    std::unique_ptr<TChessboardStack> copy(Unfilled(newRoot));
    copy->FillFrom(*this);
    return copy.release();
}

TChessboard::TChessboardStack* TChessboard::TChessboardStack::Unfilled(TChessboard* newRoot)
{
    return new TChessboardStack(newRoot, TUnfilledSlots{});
}

void TChessboard::TChessboardStack::FillFrom(const TChessboardStack& source)
{
    TChessboard* const newRoot = m_threadInfo.m_pSearchRootBoard;
    // Every slot is overwritten by the copy.
    std::memcpy(static_cast<void*>(m_pBoards), source.m_pBoards, SLOTS * sizeof(TChessboard));
    for (int i = 0; i < SLOTS; ++i) m_pBoards[i].m_pStack = this;
    m_threadInfo = source.m_threadInfo;
    // The new thread writes to the same moves log as its parent but never closes it.
    m_threadInfo.m_pMovesLog = source.m_threadInfo.m_pMovesLog;
    m_threadInfo.m_nMovesLogThreadId = source.m_threadInfo.m_nMovesLogThreadId;
    m_threadInfo.m_pThreadRootBoard = newRoot;
    m_threadInfo.m_pSearchRootBoard = newRoot;
}

std::size_t KeptSlotArrays() { return SlotArrays().Kept(); }

void PrepareSlotArrays(std::size_t n, const std::atomic<bool>& enough)
{
    TSlotArrays& arrays = SlotArrays();
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t step = page > 0 ? (std::size_t)page : 4096;
    while (!enough.load(std::memory_order_relaxed) && arrays.Kept() < n) {
        auto* slots = static_cast<TChessboard*>(std::malloc(TSlotArrays::BYTES));
        if (!slots) return;
        // One write a page brings the page in; what is written does not matter, a stack
        // made on the array overwrites every slot.
        auto* bytes = reinterpret_cast<volatile unsigned char*>(slots);
        for (std::size_t i = 0; i < TSlotArrays::BYTES; i += step) bytes[i] = 0;
        arrays.Give(slots);
    }
}

std::unique_ptr<TChessboard::TChessboardStack> MakeChessboardStack(TChessboard* root)
{
    return std::make_unique<TChessboard::TChessboardStack>(root);
}
