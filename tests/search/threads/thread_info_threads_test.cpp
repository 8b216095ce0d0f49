// A thread record is copied (for a level thread or a scheduled thread) while a scheduler of the
// source's thread adds and erases its entries in the record's scheduler map under the record's
// lock: every copy is a whole map, taken under the same lock (ThreadSanitizer reports the read
// otherwise).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "chess/search/threads/thread_info.h"

namespace {

TEST(ThreadInfoSchedulerMap, ACopyTakesTheMapUnderTheRecordsLock)
{
    TThreadInfo source;
    auto* first = reinterpret_cast<TChessboard::TScheduler*>(0x10);
    auto* second = reinterpret_cast<TChessboard::TScheduler*>(0x20);
    auto* toggled = reinterpret_cast<TChessboard::TScheduler*>(0x30);
    {
        std::lock_guard<std::recursive_mutex> lock(source.m_csThreadInfo);
        source.m_mapSchedulers[21] = first;
        source.m_mapSchedulers[9] = second;
    }
    std::atomic<bool> done{false};
    std::thread scheduler([&] {
        for (unsigned i = 0; !done.load(); ++i) {
            std::lock_guard<std::recursive_mutex> lock(source.m_csThreadInfo);
            const uint16_t plies = (uint16_t)(11 + 2 * ((i / 2) % 2));
            if (i % 2) source.m_mapSchedulers.erase(plies);
            else source.m_mapSchedulers[plies] = toggled;
        }
    });
    TThreadInfo assigned;
    for (int copies = 0; copies < 3000; ++copies) {
        const TThreadInfo copy(source);
        assigned = source;
        const TThreadInfo* records[] = {&copy, &assigned};
        for (const TThreadInfo* record : records) {
            ASSERT_EQ(record->m_mapSchedulers.at(21), first);
            ASSERT_EQ(record->m_mapSchedulers.at(9), second);
            ASSERT_LE(record->m_mapSchedulers.size(), 3u);
        }
    }
    done = true;
    scheduler.join();
}

// The bytes that a scheduler, a level-thread spawner, the threads a record's thread started
// or a trial search's owner write from their own threads are read by every copy of the
// record while they write them: the copy takes each as a whole byte, and the rest of the
// record as it was.
TEST(ThreadInfoSharedBytes, ACopyReadsWhatOtherThreadsWriteWithoutARace)
{
    TThreadInfo source;
    source.m_shThreadId = 17;
    source.m_shRootWhiteMaterial = 0x1234;
    uint8_t TThreadInfoState::*const shared[] = {
        &TThreadInfoState::m_nSchedulerState,         &TThreadInfoState::m_nSchedulerCuts,
        &TThreadInfoState::m_nStopReason,            &TThreadInfoState::m_bLeftMainThreads,
        &TThreadInfoState::m_bDLFUEffRead,         &TThreadInfoState::m_bEasyMultithreadingStop,
        &TThreadInfoState::m_bExtraThreadAllowed,  &TThreadInfoState::m_bExtraThreadTaken,
    };
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (unsigned i = 0; !done.load(); ++i)
            for (auto field : shared) std::atomic_ref<uint8_t>(source.*field).store((uint8_t)(1 + i % 2));
    });
    TThreadInfo assigned;
    auto state = std::make_unique<TThreadInfoState>();
    for (int copies = 0; copies < 2000; ++copies) {
        const TThreadInfo copy(source);
        assigned = source;
        CopyThreadInfoState(*state, source);
        const TThreadInfoState* records[] = {&copy, &assigned, state.get()};
        for (const TThreadInfoState* record : records) {
            ASSERT_EQ(record->m_shThreadId, 17);
            ASSERT_EQ(record->m_shRootWhiteMaterial, 0x1234);
            for (auto field : shared) ASSERT_LE(record->*field, 2);
        }
    }
    done = true;
    writer.join();
}

}  // namespace
