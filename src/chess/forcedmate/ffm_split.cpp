// The thread split of a forced-mate node: the spawner routine shared by every node instance and
// the procedure of its level threads, made for the engine's level-thread search, and the thread
// count and numbering rules.
#include "chess/forcedmate/ffm_split.h"

#include <algorithm>
#include <limits>

#include "chess/forcedmate/ffm_split_impl.h"
#include "chess/search/threads/thread_registry.h"

std::recursive_mutex g_csFindMate_FindForcedMate_MultiThread_StopThreads[300];
std::atomic<uint64_t> g_nFFMLevelThreadsStarted{0};

unsigned FFMSplitThreadCount(unsigned nMoves, unsigned perLevel, unsigned origThreads, bool auxMate,
                             uint64_t threads, bool bruteForce)
{
    unsigned n;
    if (auxMate) {
        n = (unsigned)std::min<uint64_t>(threads, 255);
    } else {
        n = std::min(nMoves, perLevel);
        if (origThreads >= 2 && origThreads < n) n = origThreads;
    }
    if (bruteForce) n = std::min(n, 2u);
    return std::min<unsigned>(n, (unsigned)ThreadCreator::ThreadNotificationData::MAX_THREADS);
}

int64_t FFMFirstChildNumber(int16_t parent, unsigned perLevel, unsigned origThreads, unsigned played,
                            bool auxMate, bool bruteForce, unsigned threads)
{
    constexpr int64_t OVERFLOW = std::numeric_limits<int64_t>::max();
    // The series takes one step less than the full moves played, in both modes; with the
    // auxiliary-search flag and no move played it would wrap round the 16-bit range.
    if (auxMate && played == 0) return OVERFLOW;
    const int64_t steps = (int64_t)played - 1;
    int64_t f = bruteForce ? 2 : (origThreads > 1 && origThreads < perLevel) ? origThreads : perLevel;
    if (auxMate) f = std::max<int64_t>(f, threads);
    int64_t cur = perLevel, prev = 0;
    for (int64_t j = 0; j < steps; ++j) {
        prev = cur;
        cur *= f + 1;
        if (cur > (1 << 20)) return OVERFLOW;  // far beyond every thread number
    }
    return f * ((int64_t)parent - prev) + cur;
}

bool FFMChildNumbersFit(int64_t first, unsigned count)
{
    return first >= 0 && first <= (int64_t)FIRST_ADDITIONAL_LEVEL_THREAD_ID - (int64_t)count;
}

TChessboard::TThreadInfoForMultithreadingLevelsFFM::~TThreadInfoForMultithreadingLevelsFFM()
{
    if (m_pRootChessboard) {
        delete m_pRootChessboard->m_pStack;
        delete m_pRootChessboard;
        m_pRootChessboard = nullptr;
    }
    m_pChessboard = nullptr;
    m_hThread = 0;
    m_dwThreadId = 0;
    m_pSharedMoves = nullptr;
}

namespace {

using TRecordFFM = TChessboard::TThreadInfoForMultithreadingLevelsFFM;

}  // namespace

uint32_t TChessboard::FindMateMultithreadingLevelThreadProcFFM(void* record)
{
    return __FindMateMultithreadingLevelThreadProcFFM(*static_cast<TRecordFFM*>(record));
}

uint32_t TChessboard::__FindMateMultithreadingLevelThreadProcFFM(TRecordFFM& record)
{
    return __FindMateMultithreadingLevelThreadProcFFMWith<TFFMNodeSearch>(record);
}

char TChessboard::__FindForcedMateSplit(unsigned char nMoves, TMove* moves, const TFFMSwitches& switches)
{
    return __FindForcedMateSplitWith<TFFMNodeSearch>(nMoves, moves, switches);
}
